#pragma once

#include "Models/Domain.h"
#include "Platform/NotificationCenter.h"

#include <QObject>

#include <memory>
#include <optional>

// Tells the user when the "Safe to Close" verdict turns between two refreshes,
// and remembers the last verdict in the settings ("lastKnownSafeToClose").
// Lives on the GUI thread; never blocks it.
class GuardrailNotificationService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardrailNotificationService)

public:
    explicit GuardrailNotificationService(
        std::unique_ptr<NotificationCenter> center = systemNotificationCenter(), QObject *parent = nullptr);
    ~GuardrailNotificationService() override;

    // previousSafe: the verdict stored before the refresh began (absent if none).
    // Posts at most one notification, then stores the new verdict as the rules
    // say; transitionHandled() follows when all of that is done.
    void notifyStatusTransition(std::optional<bool> previousSafe, const SyncHealthReport &report);

    static QString title(bool nowSafe);
    static QString body(const SyncHealthReport &report);

signals:
    void transitionHandled();

private:
    static void storeVerdict(bool safe);

    std::unique_ptr<NotificationCenter> m_center;
};
