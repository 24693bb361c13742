/*
 * Measures and paints a pill-shaped button holding a symbol, a text and a second symbol, and
 * describes it to assistive technology. Setters store values and ask for a new layout or a
 * repaint; sizeHint and paintEvent then walk the same parts with the same symbol size, padding and
 * spacing, so a change to one must be matched in the other. Painting takes its colours from
 * shownForeground and shownFill, which blend old and new while animateColors runs.
 */
#include "Views/CapsuleView.h"

#include "Views/SymbolIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// A capsule reads as a push button while it can be pressed and as static text while it
// only shows something; the role follows the flag whenever it is asked.
class CapsuleAccessible final : public QAccessibleWidget
{
public:
    explicit CapsuleAccessible(CapsuleView *capsule) : QAccessibleWidget(capsule, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        return capsule()->isInteractive() ? QAccessible::Button : QAccessible::StaticText;
    }

    // Corrects the base widget's state in step with the role: a pressable capsule reports whether
    // it is held down, the other kind loses focusable and becomes read-only.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (capsule()->isInteractive()) {
            state.pressed = capsule()->isDown();
        } else {
            state.focusable = false;
            state.readOnly = true;
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = capsule()->text();
        return text;
    }

    QStringList actionNames() const override
    {
        if (!capsule()->isInteractive())
            return {};
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    // A press asked for by assistive technology goes through click(), so it emits the same signals
    // as a mouse click. A disabled capsule ignores all actions.
    void doAction(const QString &actionName) override
    {
        if (!capsule()->isEnabled())
            return;
        if (actionName == pressAction() && capsule()->isInteractive())
            capsule()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    CapsuleView *capsule() const { return static_cast<CapsuleView *>(widget()); }
};

// Qt offers each factory a class name in turn; null means this one has no answer and the search
// goes on.
QAccessibleInterface *capsuleAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(CapsuleView::staticMetaObject.className())) {
        if (auto *capsule = qobject_cast<CapsuleView *>(object))
            return new CapsuleAccessible(capsule);
    }
    return nullptr;
}

} // namespace

CapsuleView::CapsuleView(QWidget *parent) : QAbstractButton(parent)
{
    // The static initialiser runs once, with the first capsule, so later capsules don't install
    // the same factory again.
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(&capsuleAccessible);
        return true;
    }();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Also overwrites the accessible name, so a caller that wants a different one must set it after
// this call. The symbols count in sizeHint but are unknown to the button base class, hence the
// explicit updateGeometry.
void CapsuleView::setContent(const QString &leadingSymbol, const QString &text, const QString &trailingSymbol)
{
    m_leadingSymbol = leadingSymbol;
    m_trailingSymbol = trailingSymbol;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleView::setTextFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
}

void CapsuleView::setSymbolSize(int pixels)
{
    m_symbolSize = pixels;
    updateGeometry();
}

void CapsuleView::setForeground(const QColor &color)
{
    m_foreground = color;
    update();
}

namespace {

// Blends each channel in a straight line, alpha included: an alpha going from 0.2 to 0.6 stands at
// 0.3 when t is 0.25.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    auto blend = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

} // namespace

void CapsuleView::animateColors(const QColor &foreground, const QColor &fill, int durationMs)
{
    // Read before the targets change: a call in mid-transition then starts from the colours on
    // screen, not from the former target, and nothing jumps.
    m_fromForeground = shownForeground();
    m_fromFill = shownFill();
    m_foreground = foreground;
    m_fill = fill;
    if (m_transition)
        m_transition->stop();
    if (durationMs <= 0) {
        // At 1 the shown colours are the targets themselves, and the stored start colours are not
        // read.
        m_progress = 1;
        update();
        return;
    }
    if (!m_transition) {
        m_transition = new QVariantAnimation(this);
        m_transition->setStartValue(0.0);
        m_transition->setEndValue(1.0);
        // A well-damped spring: quick start, a soft settle without visible overshoot.
        m_transition->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            update();
        });
    }
    m_progress = 0;
    m_transition->setDuration(durationMs);
    m_transition->start();
}

bool CapsuleView::isAnimating() const
{
    return m_transition && m_transition->state() == QAbstractAnimation::Running;
}

QColor CapsuleView::shownForeground() const
{
    return m_progress >= 1 ? m_foreground : mix(m_fromForeground, m_foreground, m_progress);
}

QColor CapsuleView::shownFill() const
{
    return m_progress >= 1 ? m_fill : mix(m_fromFill, m_fill, m_progress);
}

void CapsuleView::setFill(const QColor &color)
{
    m_fill = color;
    update();
}

void CapsuleView::setPadding(int horizontal, int vertical)
{
    m_paddingH = horizontal;
    m_paddingV = vertical;
    updateGeometry();
}

void CapsuleView::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void CapsuleView::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Adds up the parts that are present, with one gap between neighbours. With the default sizes, a
// leading symbol and a text 40 wide give 10 + 40 + 6 = 56, plus 12 at either end: 80. With no
// parts at all the gap count stays at 0, not -1, and only the padding is left across.
QSize CapsuleView::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int parts = text().isEmpty() ? 0 : 1;
    for (const QString *symbol : {&m_leadingSymbol, &m_trailingSymbol}) {
        if (!symbol->isEmpty()) {
            width += m_symbolSize;
            ++parts;
        }
    }
    width += m_spacing * qMax(0, parts - 1);
    const int height = qMax(metrics.height(), m_symbolSize);
    return {width + 2 * m_paddingH, height + 2 * m_paddingV};
}

void CapsuleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on every side, so the one-pixel focus line, centred on this edge, stays
    // inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    const QColor fill = shownFill();
    const QColor foreground = shownForeground();
    painter.fillPath(capsule, isDown() ? fill.lighter(130) : fill);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter.drawPath(capsule);
    }

    const QFontMetrics metrics(font());
    qreal x = m_paddingH;
    const qreal centreY = height() / 2.0;
    auto drawSymbol = [&](const QString &name) {
        SymbolIcons::paint(&painter, name,
                           QRectF(x, centreY - m_symbolSize / 2.0, m_symbolSize, m_symbolSize), foreground);
        x += m_symbolSize + m_spacing;
    };
    if (!m_leadingSymbol.isEmpty())
        drawSymbol(m_leadingSymbol);
    if (!text().isEmpty()) {
        painter.setPen(foreground);
        painter.setFont(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // The rectangle has a spare pixel, but x moves on by the measured width alone, so the
        // trailing symbol lands where sizeHint counted it.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + m_spacing;
    }
    if (!m_trailingSymbol.isEmpty())
        drawSymbol(m_trailingSymbol);
}
