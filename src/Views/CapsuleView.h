#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

class QVariantAnimation;

// A label or button on a continuous capsule: an optional symbol, a text, an optional
// trailing symbol. Used for the status capsule, the tab buttons, the extra-tab menu,
// the build label and the selected extra tab's title.
class CapsuleView final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapsuleView)

public:
    explicit CapsuleView(QWidget *parent = nullptr);

    void setContent(const QString &leadingSymbol, const QString &text, const QString &trailingSymbol = {});
    QString leadingSymbol() const { return m_leadingSymbol; }
    QString trailingSymbol() const { return m_trailingSymbol; }

    void setTextFont(const QFont &font);
    // Symbols are drawn at this height (the caption or subheadline size).
    void setSymbolSize(int pixels);
    void setForeground(const QColor &color);
    void setFill(const QColor &color);
    QColor fill() const { return m_fill; }
    QColor foreground() const { return m_foreground; }
    // Moves both colours to the new ones over durationMs (at once when 0).
    void animateColors(const QColor &foreground, const QColor &fill, int durationMs);
    bool isAnimating() const;
    // The colours drawn at this moment.
    QColor shownForeground() const;
    QColor shownFill() const;
    void setPadding(int horizontal, int vertical);
    void setSpacing(int spacing);
    // A capsule that only shows something takes no clicks or focus, and assistive
    // technology meets it as a label rather than a button.
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_leadingSymbol;
    QString m_trailingSymbol;
    QColor m_foreground = Qt::white;
    QColor m_fill = QColor(255, 255, 255, 30);
    QColor m_fromForeground;
    QColor m_fromFill;
    qreal m_progress = 1;
    QVariantAnimation *m_transition = nullptr;
    int m_symbolSize = 10;
    int m_paddingH = 12;
    int m_paddingV = 8;
    int m_spacing = 6;
    bool m_interactive = true;
};
