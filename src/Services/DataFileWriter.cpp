/*
 * Queues write jobs and runs them on one pool thread. enqueue() adds or replaces an entry and
 * starts drain() when none is running; drain() takes entries from the front until the queue is
 * empty. m_mutex guards m_queue and m_draining but is not held while a job runs, so a slow disk
 * does not block enqueue().
 */
#include "Services/DataFileWriter.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

void finishPendingWrites()
{
    DataFileWriter::instance().waitForIdle();
}

} // namespace

DataFileWriter &DataFileWriter::instance()
{
    static DataFileWriter writer;
    static const bool hooked = [] {
        // Quitting through the event loop (the menus, the tray, SIGTERM) finishes the
        // writes while everything is still there; the post routine covers an application
        // ended without exec().
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &finishPendingWrites,
                             Qt::DirectConnection);
        qAddPostRoutine(&finishPendingWrites);
        return true;
    }();
    Q_UNUSED(hooked);
    return writer;
}

DataFileWriter::DataFileWriter()
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("DataFileWriter"));
}

DataFileWriter::~DataFileWriter()
{
    waitForIdle();
}

void DataFileWriter::enqueue(const QString &key, Job job)
{
    const std::lock_guard lock(m_mutex);
    if (!key.isEmpty()) {
        const auto waiting = std::find_if(m_queue.begin(), m_queue.end(),
                                          [&key](const Entry &entry) { return entry.key == key; });
        if (waiting != m_queue.end()) {
            // A job that drain() has already taken is no longer in the queue, so a later one for
            // the same key is appended instead.
            waiting->job = std::move(job);
            return;
        }
    }
    m_queue.push_back({key, std::move(job)});
    if (!m_draining) {
        m_draining = true;
        m_pool.start([this] { drain(); });
    }
}

void DataFileWriter::drain()
{
    for (;;) {
        Job job;
        {
            const std::lock_guard lock(m_mutex);
            // The empty test and the flag change share one lock; otherwise a job added between
            // them would see m_draining still true and start no drain().
            if (m_queue.empty()) {
                m_draining = false;
                return;
            }
            job = std::move(m_queue.front().job);
            m_queue.pop_front();
        }
        job();
    }
}

void DataFileWriter::waitForIdle()
{
    m_pool.waitForDone();
}
