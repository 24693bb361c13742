/*
 * Carries SIGTERM from a signal handler into the event loop through a non-blocking pipe whose read
 * end a socket notifier watches. The pipe and the instance count are shared by the whole process:
 * the first instance installs the handler, the last restores the old one, and the pipe stays open
 * for later instances.
 */
#include "Platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The handler may only write to a pipe; the event loop reads the other end.
int wakeFds[2] = {-1, -1};
int instances = 0;
struct sigaction previousAction
{
};

void onTerminate(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    if (wakeFds[0] < 0 && ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    if (instances++ == 0) {
        struct sigaction action
        {
        };
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previousAction);
    }
    m_notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Empties the pipe, so several signals waiting together give one received().
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
}

TerminationSignal::~TerminationSignal()
{
    if (m_notifier && --instances == 0)
        ::sigaction(SIGTERM, &previousAction, nullptr);
}
