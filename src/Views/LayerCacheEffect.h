#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPoint>

// Draws the widget it is set on, children included, from a picture of it kept between
// paints, so that repainting what lies behind (the drifting backdrop) only copies that
// picture. Qt drops the picture whenever the widget or anything inside it is marked for
// repainting (an update, a repaint, a move, a resize, a show or hide); the next paint then
// takes a new one. Widgets larger than largestCachedArea pixels are drawn afresh each time.
class LayerCacheEffect final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LayerCacheEffect)

public:
    explicit LayerCacheEffect(QObject *parent = nullptr);

    static constexpr qreal largestCachedArea = 2'000'000;

protected:
    void draw(QPainter *painter) override;

private:
    QPixmap m_picture;
    QPoint m_offset; // where the picture stands, as sourcePixmap() gave it
};
