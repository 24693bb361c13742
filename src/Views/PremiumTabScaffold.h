#pragma once

#include <QScrollArea>
#include <QString>

class QLabel;
class QVBoxLayout;

// The page frame of every tab: a scrolling column at most 980 wide, padded by 22, with a
// large title, a subtitle, then the page's own content. The overview uses the frame
// without the heading. It looks the same in both styles; the backdrop shows through
// around it.
class PremiumTabScaffold : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumTabScaffold)

public:
    PremiumTabScaffold(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    // The frame alone: no title or subtitle label.
    explicit PremiumTabScaffold(QWidget *parent = nullptr);

    // Where the page adds its views, below the heading (spacing 16).
    QVBoxLayout *contentLayout() const { return m_content; }
    QWidget *column() const { return m_column; }
    // Null for the frame alone.
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    static constexpr int maximumColumnWidth = 980;

private:
    PremiumTabScaffold(const QString &title, const QString &subtitle, bool withHeading, QWidget *parent);

    QWidget *m_column;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QVBoxLayout *m_content;
};
