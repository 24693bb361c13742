#pragma once

#include "Models/Incident.h"

#include <QHash>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class QPushButton;

// Draws one row of an incident list as a card: the severity symbol, the title with its
// Active or Resolved badge, the last detail wrapped in full, the occurrence line, and room
// for the row's Mark Resolved or Reopen button, a real button the delegate makes as the
// row's persistent editor. Row heights are kept by the row's record and the width, so a
// long list lays out again without measuring its texts again; the laid-out texts of the
// rows last measured or drawn are kept too, so that drawing does not shape them anew.
class IncidentCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentCardDelegate)

public:
    // Where the parts of a card stand, from the card's top.
    struct CardLayout
    {
        int height = 0;
        int detailTop = 0;
        int occurrencesTop = 0;
        int buttonTop = 0;
        int detailLines = 0;
    };

    // Room between two cards.
    static constexpr int cardGap = 16;
    // The sheet of the row buttons, set once on the list that holds them.
    static QString buttonStyleSheet();

    explicit IncidentCardDelegate(QObject *parent = nullptr);
    ~IncidentCardDelegate() override;

    CardLayout cardLayout(const QModelIndex &index, int width) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // The button of a row was pressed; the list finds its row.
    void buttonPressed(QPushButton *button);

protected:
    // The row buttons take Tab, Return and focus as any button does, not as an editor.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeightKey
    {
        // Every text of the card follows from the record.
        IncidentRecord incident;
        int width;
        friend bool operator==(const HeightKey &, const HeightKey &) = default;
        friend size_t qHash(const HeightKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.incident, key.width);
        }
    };

    struct CardTexts;
    struct CardFonts;

    int buttonHeight() const;
    const CardFonts &fonts() const;
    CardLayout layOut(CardTexts &texts, const QModelIndex &index, int width) const;
    // The card's texts laid out for the width, made once and kept for the next draws.
    std::shared_ptr<const CardTexts> texts(const HeightKey &key, const QModelIndex &index) const;

    mutable QHash<HeightKey, CardLayout> m_layouts;
    mutable QHash<HeightKey, std::shared_ptr<const CardTexts>> m_texts;
    mutable int m_buttonHeight = -1;
    mutable QHash<QString, int> m_buttonWidths;
    mutable std::unique_ptr<CardFonts> m_fonts;
};
