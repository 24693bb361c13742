#pragma once

#include "Models/VisualStyle.h"

#include <QWidget>

class QPainter;
class QVBoxLayout;

// A card around a column of content (spacing 12, padding 16), drawn in the current
// look: it reads "visualStyle" itself and redraws when it changes. It is as wide as its
// content plus 32, unless the content wants all the width it gets.
class PremiumCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumCard)

public:
    explicit PremiumCard(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_content; }
    // Where a card narrower than its column sits in it: leading by default; the
    // dashboard centres its cards.
    void setNarrowAlignment(Qt::Alignment alignment);
    VisualStyle visualStyle() const { return m_style; }

    // The background of a card in the given look, filling rect.
    static void paintCardBackground(QPainter &painter, const QRectF &rect, VisualStyle style);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followContentWidth();

    QVBoxLayout *m_content;
    VisualStyle m_style;
    Qt::Alignment m_narrowAlignment = Qt::AlignLeft;
};
