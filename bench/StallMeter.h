#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest time the GUI event loop goes without running a 1 ms timer: a timer that
// ticks whenever the loop is free, so a long gap between ticks is a stall.
class StallMeter final
{
public:
    StallMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestGapNs = std::max(m_longestGapNs, now - m_lastTickNs);
            m_lastTickNs = now;
        });
    }

    // Starts the clock and the ticks anew.
    void start()
    {
        m_clock.start();
        m_lastTickNs = 0;
        m_longestGapNs = 0;
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }
    // Forgets the gaps so far; the clock runs on.
    void resetGap()
    {
        m_lastTickNs = m_clock.nsecsElapsed();
        m_longestGapNs = 0;
    }

    bool isStarted() const { return m_clock.isValid(); }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }
    qint64 longestGapNs() const { return m_longestGapNs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    qint64 m_longestGapNs = 0;
};
