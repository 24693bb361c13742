#pragma once

#include <QColor>
#include <QTextEdit>

// Selectable plain text that wraps onto as many lines as it needs: at word boundaries, and
// inside a word (a long path or name) only when the word alone is wider than the line, so
// no text is ever cut or pushes its page wider. As tall as its lines at its width.
class WrappingText final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrappingText)

public:
    WrappingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
