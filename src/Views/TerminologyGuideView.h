#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QVBoxLayout;

// The glossary sheet: what each trust signal, status colour, blocker reason and audit
// feature means. Static text; Close, Escape and Ctrl+W dismiss it.
class TerminologyGuideView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminologyGuideView)

public:
    struct Entry
    {
        QString term;
        QString definition;
    };
    struct Section
    {
        QString title;
        QList<Entry> entries;
    };

    explicit TerminologyGuideView(QWidget *parent = nullptr);

    // The four sections in display order.
    static const QList<Section> &sections();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addSection(QVBoxLayout *glossary, const Section &section);
};
