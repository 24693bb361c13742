#pragma once

#include "Models/Incident.h"
#include "Models/VisualStyle.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <optional>

class QPushButton;

// One incident of the incident centre as a card: the severity symbol, the title with its
// Active or Resolved badge, the last detail wrapped in full, the occurrence line and the
// Mark Resolved or Reopen button. The texts are drawn by the card itself and measured once
// per width, so a register of hundreds of cards lays out and scrolls without stalls; a
// screen reader reads them from the card's accessible name and description.
class IncidentCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentCardView)

public:
    explicit IncidentCardView(QWidget *parent = nullptr);

    void setIncident(const IncidentRecord &incident, const QString &occurrenceLine);
    const std::optional<IncidentRecord> &incident() const { return m_incident; }
    QPushButton *button() const { return m_button; }

    QString titleText() const { return m_title.text(); }
    QString detailText() const { return m_detail.text(); }
    QString occurrenceText() const { return m_occurrences.text(); }
    QString badgeText() const;
    QColor badgeColor() const;
    QString symbolName() const;
    QColor symbolColor() const;
    // The drawn lines of the detail at the current width.
    int detailLineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    bool isMeasuredFor(int width) const { return m_heights.contains(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void buttonPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the texts out for the card width; cheap when the width has not changed.
    void layOut(int width) const;
    int badgeWidth() const;

    std::optional<IncidentRecord> m_incident;
    QPushButton *m_button;
    VisualStyle m_style;
    mutable QTextLayout m_title;
    mutable QTextLayout m_detail;
    mutable QTextLayout m_occurrences;
    mutable int m_laidOutWidth = -1;
    // Heights by width: layouts ask for a few widths over and over.
    mutable QHash<int, int> m_heights;
    mutable int m_height = 0;
    mutable int m_detailTop = 0;
    mutable int m_occurrencesTop = 0;
    mutable int m_buttonTop = 0;
};
