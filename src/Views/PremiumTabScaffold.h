#pragma once

#include <QScrollArea>
#include <QString>

class QLabel;
class QVBoxLayout;

// The page frame of every detail tab: a scrolling column at most 980 wide, padded by 22,
// with a large title, a subtitle, then the page's own content. It looks the same in both
// styles; the backdrop shows through around it.
class PremiumTabScaffold final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumTabScaffold)

public:
    PremiumTabScaffold(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // Where the page adds its views, below the heading (spacing 16).
    QVBoxLayout *contentLayout() const { return m_content; }
    QWidget *column() const { return m_column; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    static constexpr int maximumColumnWidth = 980;

private:
    QWidget *m_column;
    QLabel *m_title;
    QLabel *m_subtitle;
    QVBoxLayout *m_content;
};
