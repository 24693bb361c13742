#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

// Text on one line (or wrapped onto at most a given number of lines), cut with an ellipsis
// where it does not fit; the whole text stays in the tooltip and the accessible name.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    // A text that wraps onto as many lines as its width needs and is never cut, as wide
    // as its row allows.
    static ElidedLabel *wrapping(const QString &text, const QFont &font, const QColor &color,
                                 QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // Above one, the text wraps (at word boundaries, or anywhere in a word too long for a
    // line) and the last allowed line ends with an ellipsis when text is left over; with
    // ElideMiddle it begins with one and keeps the end of the text instead.
    void setMaximumLines(int lines);
    // What is drawn at the current width, lines joined by newlines.
    QString displayedText() const;
    // A selectable text takes focus from a click or Tab and is then shown selected; Ctrl+C
    // or its context menu's "Copy" puts the whole text, not the cut one, on the clipboard.
    // Every label offers "Copy" in its context menu.
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    void copy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The lines drawn at the width, worked out once for each width, font and text.
    const QStringList &shownLines(int width) const;
    QStringList layOutLines(int width) const;
    void invalidateLines() const;

    QString m_text;
    QColor m_color = Qt::white;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_maximumLines = 1;
    bool m_selectable = false;
    // Layouts ask at the natural width, at it with their margins and at the given one.
    struct LaidOut
    {
        int width = -1;
        QStringList lines;
    };
    mutable std::array<LaidOut, 4> m_laidOut;
    mutable QFont m_cachedFont;
};
