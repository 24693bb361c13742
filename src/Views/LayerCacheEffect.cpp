#include "Views/LayerCacheEffect.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>

namespace {

// Qt keeps the pictures in its pixmap cache; its default 10 MB would not hold the
// cards of one page, and an evicted card is drawn afresh on every frame.
constexpr int pictureCacheKb = 64 * 1024;

} // namespace

LayerCacheEffect::LayerCacheEffect(QObject *parent) : QGraphicsEffect(parent)
{
    QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), pictureCacheKb));
}

// sourcePixmap() hands each picture it takes to Qt's pixmap cache, and Qt removes it
// from there as soon as anything inside the widget is marked for repainting. While the
// cache holds it, the picture is shared; once it stands alone it is out of date.
void LayerCacheEffect::draw(QPainter *painter)
{
    const QRectF bounds = sourceBoundingRect();
    if (bounds.width() * bounds.height() > largestCachedArea) {
        m_picture = QPixmap();
        drawSource(painter);
        return;
    }
    if (m_picture.isNull() || m_picture.isDetached())
        m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, NoPad);
    // One rectangle of the region to repaint at a time: Qt blends an image clipped to a
    // plain rectangle on this thread, but hands a taller region's rows to its thread pool.
    const QRegion region = painter->paintEngine()->systemClip();
    if (region.isEmpty()) {
        painter->drawPixmap(m_offset, m_picture);
        return;
    }
    const QTransform toLogical = painter->deviceTransform().inverted();
    for (const QRect &part : region) {
        painter->save();
        painter->setClipRect(toLogical.mapRect(part), Qt::IntersectClip);
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }
}
