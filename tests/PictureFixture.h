#pragma once

// Pictures of views for a person to look at, saved under the test's build folder in
// pictures/. Saving fails the test when no picture can be made.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace PictureFixture {

using namespace Qt::StringLiterals;

inline QString folder()
{
    return QCoreApplication::applicationDirPath() + u"/pictures"_s;
}

inline bool saveImage(const QImage &image, const QString &name)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    if (!QDir().mkpath(folder()))
        return false;
    return image.save(folder() + u'/' + name + u".png"_s);
}

// The widget with its children drawn on a ground colour.
inline bool saveOnGround(QWidget *widget, const QColor &ground, const QString &name)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(ground);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return saveImage(image, name);
}

// The window as shown.
inline bool saveWindow(QWidget *window, const QString &name)
{
    return saveImage(window->grab().toImage(), name);
}

// The widget at its current size once pending layout work is done, drawn on the dark
// ground of the backdrop, as a page that does not draw its own ground is seen.
inline bool saveRendered(QWidget *widget, const QString &name)
{
    widget->ensurePolished();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    if (widget->size().isEmpty())
        return false;
    return saveOnGround(widget, QColor::fromRgbF(0.04f, 0.05f, 0.10f), name);
}

// A widget at its width and its full height, however much of it a scroll area shows,
// drawn on the dark ground of the backdrop.
inline bool saveWhole(QWidget *widget, const QString &name)
{
    const int width = widget->width();
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    widget->resize(width, std::max(height, widget->minimumSizeHint().height()));
    if (widget->layout())
        widget->layout()->activate();
    return saveOnGround(widget, QColor::fromRgbF(0.03f, 0.07f, 0.12f), name);
}

} // namespace PictureFixture
