#pragma once

// A notification centre of the test's own: there or not as the test says, recording
// what is posted. Like the desktop's, it answers later, on the context's thread.

#include "Platform/NotificationCenter.h"

#include <QList>
#include <QMetaObject>

#include <memory>

class FakeNotificationCenter final : public NotificationCenter
{
public:
    struct Posted
    {
        QString title;
        QString body;
        bool operator==(const Posted &) const = default;
    };
    struct State
    {
        bool available = false;
        QList<Posted> posted;
    };

    explicit FakeNotificationCenter(std::shared_ptr<State> state = std::make_shared<State>())
        : m_state(std::move(state))
    {
    }

    void checkAvailable(QObject *context, std::function<void(bool)> answer) override
    {
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer), available = m_state->available] { answer(available); },
            Qt::QueuedConnection);
    }

    void post(const QString &title, const QString &body, QObject *context,
              std::function<void()> done) override
    {
        m_state->posted.append({title, body});
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
    }

private:
    std::shared_ptr<State> m_state;
};
