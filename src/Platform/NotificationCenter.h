#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The desktop's notification centre. Answers arrive later, on the thread of the
// context object, and never as errors.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;

    // Whether there is a centre to post to right now.
    virtual void checkAvailable(QObject *context, std::function<void(bool)> answer) = 0;
    // Posts one new notification with the default sound; done runs once the
    // centre has answered, whatever it answered.
    virtual void post(const QString &title, const QString &body, QObject *context,
                      std::function<void()> done) = 0;
};
