#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

// Text on one line (or wrapped onto at most a given number of lines), cut with an ellipsis
// where it does not fit; the whole text stays in the tooltip and the accessible name.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Above one, the text wraps (at word boundaries, or anywhere in a word too long for a
    // line) and the last allowed line ends with an ellipsis when text is left over; in the
    // middle mode the ellipsis stands in the middle of the text instead.
    void setMaximumLines(int lines);
    // What is drawn at the current width, lines joined by newlines.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList shownLines(int width) const;

    QString m_text;
    QColor m_color = Qt::white;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_maximumLines = 1;
};
