#include "Views/WindowFrameWatch.h"

#include <QEvent>
#include <QWidget>

WindowFrameWatch::WindowFrameWatch(QWidget *window, Place place)
    : QObject(window), m_window(window), m_place(std::move(place))
{
    m_window->installEventFilter(this);
}

void WindowFrameWatch::place()
{
    placeWith(frameMargins(m_window));
}

QMargins WindowFrameWatch::frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void WindowFrameWatch::placeWith(const QMargins &frame)
{
    m_placedWith = frame;
    m_place(frame);
}

bool WindowFrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager frames the window around its first showing; Qt announces the new
    // margins with no event of their own, so they are read again at what follows.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate:
        if (watched == m_window && m_placedWith && m_placedWith->isNull() &&
            !frameMargins(m_window).isNull()) {
            // Not inside the event itself: a paint is no place to move the window.
            m_placedWith = frameMargins(m_window);
            QMetaObject::invokeMethod(this, &WindowFrameWatch::place, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
