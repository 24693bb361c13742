#pragma once

#include <QMargins>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

// A rounded panel (corner radius 12) filled with white at a low opacity, holding a column
// of content: the dashboard's tiles, awareness rows, blocker rows and empty states, the
// incident counters and the safety checklist rows.
class DashboardPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardPanel)

public:
    DashboardPanel(qreal fillOpacity, const QMargins &padding, int spacing, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_content; }
    qreal fillOpacity() const { return m_fillOpacity; }

    // The panel of a card with nothing to list: a title and a wrapping subtitle, as wide as
    // the card. Shown verbatim.
    static DashboardPanel *emptyState(const QString &title, const QString &subtitle,
                                      QWidget *parent = nullptr);

    // A card's header line at the top of its content column: the title (over a caption
    // when one is given), then the trailing widget, if any, at the far end.
    static void addCardHeader(QBoxLayout *content, const QString &title, QWidget *trailing,
                              const QString &caption = QString());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content;
    qreal m_fillOpacity;
};
