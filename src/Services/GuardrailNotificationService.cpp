/*
 * Compares the verdict before a refresh with the new one and posts a notification when they
 * differ. The availability check and the post report back through callbacks, and each path through
 * them ends in one transitionHandled().
 */
#include "Services/GuardrailNotificationService.h"

#include "Services/UserDefaults.h"

using namespace Qt::StringLiterals;

GuardrailNotificationService::GuardrailNotificationService(std::unique_ptr<NotificationCenter> center,
                                                           QObject *parent)
    : QObject(parent), m_center(std::move(center))
{
}

GuardrailNotificationService::~GuardrailNotificationService() = default;

QString GuardrailNotificationService::title(bool nowSafe)
{
    return nowSafe ? u"Syncwarden is now safe"_s : u"Syncwarden needs attention"_s;
}

QString GuardrailNotificationService::body(const SyncHealthReport &report)
{
    if (report.safeToClose)
        return u"All core criteria are passing. Safe to close is now green."_s;
    // The scan engine sorts the heaviest blocker first, so the first one is the top issue. The
    // global title() must be qualified because the member of that name hides it. A report can be
    // unsafe with no blocker, when only errors were counted.
    const QString topIssue =
        report.blockers.isEmpty() ? u"Blocking issue"_s : ::title(report.blockers.first().reason);
    return u"Safe to close is now red/yellow. Top issue: "_s + topIssue + u'.';
}

void GuardrailNotificationService::storeVerdict(bool safe)
{
    UserDefaults::setLastKnownSafeToClose(safe);
}

void GuardrailNotificationService::notifyStatusTransition(std::optional<bool> previousSafe,
                                                          const SyncHealthReport &report)
{
    if (!UserDefaults::notificationsEnabled()) {
        // Switched off: the stored verdict stays what it was.
        emit transitionHandled();
        return;
    }
    const bool nowSafe = report.safeToClose;
    // Text and verdict are copied into the callbacks, since the referenced report may be gone when
    // they run.
    const QString body = GuardrailNotificationService::body(report);
    m_center->checkAvailable(this, [this, previousSafe, nowSafe, body](bool available) {
        if (!available || !previousSafe) {
            // No centre, or the first verdict ever seen: only remember it.
            storeVerdict(nowSafe);
            emit transitionHandled();
            return;
        }
        // The stored verdict already equals the new one, so nothing needs writing.
        if (*previousSafe == nowSafe) {
            emit transitionHandled();
            return;
        }
        m_center->post(title(nowSafe), body, this, [this, nowSafe] {
            // A refused notification is not retried; the verdict moves on regardless.
            storeVerdict(nowSafe);
            emit transitionHandled();
        });
    });
}
