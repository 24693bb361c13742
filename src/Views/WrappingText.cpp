/*
 * Shows the text in a text edit stripped of frame, margin and scroll bars, and tells the layout
 * how large it must be to show everything. Sizes are measured on clones of the document, so asking
 * for them leaves the layout of the visible one alone.
 */
#include "Views/WrappingText.h"

#include <QTextDocument>

#include <cmath>
#include <memory>

WrappingText::WrappingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Like a label: selectable with the mouse, not a stop on the way through the page.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    document()->setDocumentMargin(0);
    setFont(font);
    document()->setDefaultFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void WrappingText::setText(const QString &text)
{
    setPlainText(text);
    setAccessibleName(text);
    // The size answers depend on the text, so the parent layout has to be told to ask again.
    updateGeometry();
}

int WrappingText::heightForWidth(int width) const
{
    std::unique_ptr<QTextDocument> laidOut(document()->clone());
    // A negative text width would mean no wrapping at all to QTextDocument, so the width is held
    // at 1 or more.
    laidOut->setTextWidth(qMax(1, width));
    // Rounded up, since a height of 40.2 cut to 40 would clip the last line; empty text still gets
    // one line.
    return qMax(fontMetrics().height(), int(std::ceil(laidOut->size().height())));
}

QSize WrappingText::sizeHint() const
{
    // As wide as the text on one line; the layout narrows it and heightForWidth adds lines.
    std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setTextWidth(-1);
    // The spare pixel keeps the text from wrapping at its own hinted width.
    const int oneLine = int(std::ceil(laidOut->size().width())) + 1;
    return {oneLine, heightForWidth(oneLine)};
}

QSize WrappingText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}
