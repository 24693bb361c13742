/*
 * Wraps items into rows of equally wide columns, as many as the width allows. arrange() both
 * measures and places: heightForWidth() runs it without moving anything and setGeometry() runs it
 * again to place the items, so both use the same arithmetic. The layout owns its items until
 * takeAt() hands one over.
 */
#include "Views/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing,
                                       QWidget *parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_columnSpacing(columnSpacing),
      m_rowSpacing(rowSpacing)
{
    // arrange() uses the whole rectangle and subtracts no margins.
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    qDeleteAll(m_items);
}

int AdaptiveGridLayout::columnCount(int width) const
{
    // N columns have N-1 gaps, so one gap is added to the width. With minimum 200 and spacing 10,
    // 620 gives 630 / 210 = 3, 619 gives 2.
    return std::max(1, (width + m_columnSpacing) / (m_minimumColumnWidth + m_columnSpacing));
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // Measured at one column.
    const int width = m_minimumColumnWidth;
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    return sizeHint();
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Lays the items out in rect (when apply) and gives the height they need.
int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        // Hidden items leave no hole.
        if (!item->isEmpty())
            shown.append(item);
    }
    if (shown.isEmpty())
        return 0;
    const int columns = columnCount(rect.width());
    // Leftover pixels stay at the right: 640 wide, 3 columns, spacing 10 gives 206 each, 2 unused.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * m_columnSpacing) / columns);
    int y = rect.y();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        int rowHeight = 0;
        for (qsizetype i = first; i < std::min<qsizetype>(first + columns, shown.size()); ++i) {
            QLayoutItem *item = shown.at(i);
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (qsizetype i = first; i < std::min<qsizetype>(first + columns, shown.size()); ++i) {
                const int column = int(i - first);
                shown.at(i)->setGeometry(
                    QRect(rect.x() + column * (columnWidth + m_columnSpacing), y, columnWidth, rowHeight));
            }
        }
        y += rowHeight + m_rowSpacing;
    }
    // Removes the gap after the last row: heights 40 and 60 with spacing 8 give 108.
    return y - m_rowSpacing - rect.y();
}
