#pragma once

#include <QMargins>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

// Places a framed top-level window again once the window manager has framed it. Its frame
// margins read zero until then, so a placement made when it is shown can put the title bar
// above the screen. A placement made before the frame was known runs again, once, when the
// margins first read other than zero.
class WindowFrameWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowFrameWatch)

public:
    // The placement is given the frame's margins as far as they are known.
    using Place = std::function<void(const QMargins &frame)>;

    // Owned by the window it watches.
    WindowFrameWatch(QWidget *window, Place place);

    // Places the window now and watches for its frame.
    void place();

    // The frame around a top-level widget's client area, as far as it is known yet.
    static QMargins frameMargins(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWith(const QMargins &frame);

    QWidget *m_window;
    Place m_place;
    std::optional<QMargins> m_placedWith;
};
