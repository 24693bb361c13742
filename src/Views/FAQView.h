#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <map>

class QAbstractButton;
class QLabel;

// The "FAQ" tab: seven fixed questions, each in a card whose answer the user opens and
// closes. Any number of answers can be open; they stay open as long as the page is shown.
class FAQView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FAQView)

public:
    struct FAQItem
    {
        QUuid id;
        QString question;
        QString answer;

        bool operator==(const FAQItem &) const = default;
    };

    explicit FAQView(QWidget *parent = nullptr);

    const QList<FAQItem> &items() const { return m_items; }
    // The open state of one item's card, as its disclosure control shows it.
    bool isExpanded(const QUuid &id) const { return m_expanded.contains(id); }
    void setExpanded(const QUuid &id, bool expanded);
    QAbstractButton *disclosure(const QUuid &id) const;
    QLabel *answerLabel(const QUuid &id) const;

private:
    struct Card
    {
        QAbstractButton *disclosure;
        QLabel *answer;
    };

    QList<FAQItem> m_items;
    QSet<QUuid> m_expanded;
    std::map<QUuid, Card> m_cards;
};
