#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (a logout, a shutdown, `kill`) into received() on the thread that made
// it, so the program quits through its event loop and finishes what it was writing
// instead of dying halfway. While any instance lives, SIGTERM no longer ends the process
// by itself; the last one gone puts the previous handling back.
class TerminationSignal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignal)

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    QSocketNotifier *m_notifier = nullptr;
};
