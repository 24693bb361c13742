#include "Views/IncidentListView.h"

#include "Views/IncidentCardDelegate.h"
#include "Views/ViewSettings.h"

#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

IncidentListView::IncidentListView(QWidget *parent)
    : QListView(parent), m_delegate(new IncidentCardDelegate(this))
{
    setObjectName(u"incidentList"_s);
    setItemDelegate(m_delegate);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The rows' buttons take the keyboard; the list itself is read, not focused.
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // One sheet for every row button, parsed once.
    setStyleSheet(IncidentCardDelegate::buttonStyleSheet());
    setAccessibleName(tr("Incidents"));
    connect(m_delegate, &IncidentCardDelegate::buttonPressed, this, [this](QPushButton *button) {
        // The button stands inside its row.
        if (const QModelIndex index = indexAt(button->geometry().center()); index.isValid())
            emit buttonPressed(index);
    });
    connect(&ViewSettings::instance(), &ViewSettings::visualStyleChanged, viewport(),
            qOverload<>(&QWidget::update));
}

QPushButton *IncidentListView::rowButton(int row) const
{
    return model() ? qobject_cast<QPushButton *>(indexWidget(model()->index(row, 0))) : nullptr;
}

int IncidentListView::heightForWidth(int width) const
{
    // Layouts also ask at widths they never give the list, for their own size hints. Once
    // placed, the list answers those with its height at its own width, and measures its rows
    // only for the widths it is given: a new width lays the rows out and asks again.
    if (m_sized && width != this->width())
        width = this->width();
    if (m_height.first == width)
        return m_height.second;
    int height = 0;
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        height += m_delegate->cardLayout(model()->index(row, 0), width).height;
    height += qMax(0, rows - 1) * IncidentCardDelegate::cardGap;
    m_height = {width, height};
    return height;
}

QSize IncidentListView::sizeHint() const
{
    // Before the page has placed the list, its width says nothing about the rows' height.
    return {QListView::sizeHint().width(), m_sized ? heightForWidth(width()) : 0};
}

void IncidentListView::rowsChanged()
{
    m_height.first = -1;
    updateGeometry();
}

void IncidentListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A new width wraps the cards anew at once rather than after a frame at the old one.
    if (event->size().width() != event->oldSize().width()) {
        doItemsLayout();
        rowsChanged();
    }
    // The first width the page gives the list is the first worth laying the rows out for.
    if (!m_sized && event->size().width() > 0) {
        m_sized = true;
        if (model())
            openButtons(0, model()->rowCount() - 1);
    }
}

void IncidentListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    rowsChanged();
    if (!parent.isValid())
        openButtons(start, end);
}

void IncidentListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    rowsChanged();
}

void IncidentListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A changed text may change the card's height.
    scheduleDelayedItemsLayout();
    rowsChanged();
}

void IncidentListView::reset()
{
    QListView::reset();
    rowsChanged();
    if (model())
        openButtons(0, model()->rowCount() - 1);
}

void IncidentListView::openButtons(int first, int last)
{
    // Opening a button lays the rows out, which waits for the list's own width.
    if (first > last || !m_sized)
        return;
    for (int row = first; row <= last; ++row)
        openPersistentEditor(model()->index(row, 0));
    chainButtons();
}

void IncidentListView::chainButtons()
{
    QWidget *previous = m_predecessor;
    for (int row = 0; row < model()->rowCount(); ++row) {
        QWidget *button = rowButton(row);
        if (!button)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
}
