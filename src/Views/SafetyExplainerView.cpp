/*
 * Builds three cards once and refills them from the coordinator's report. The constructor makes
 * the verdict, checklist and blocker cards, then connects reportChanged to showReport() and calls
 * it once for the report already there. showReport() rewrites the texts of the fixed labels, but
 * deletes and remakes the checklist rows. The path of the blocker on show is kept in m_revealPath,
 * which the button reads when clicked.
 */
#include "Views/SafetyExplainerView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    // The pixmap is rendered for the label's pixel ratio, while the fixed size is in logical
    // pixels, so a symbol of size 14 takes 14 by 14 in the layout on a high-density screen too.
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(symbol, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

SafetyExplainerView::SafetyExplainerView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_scaffold(new PremiumTabScaffold(
          tr("Why This Verdict"), tr("Clear proof of why this device is safe or unsafe to pause right now."),
          this))
{
    setObjectName(u"safetyExplainer"_s);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scaffold);

    QVBoxLayout *content = m_scaffold->contentLayout();
    m_verdictCard = buildVerdictCard();
    content->addWidget(m_verdictCard);
    m_checklistCard = buildChecklistCard();
    content->addWidget(m_checklistCard);
    m_blockerCard = buildBlockerCard();
    content->addWidget(m_blockerCard);

    connect(m_viewModel, &DashboardViewModel::reportChanged, this, &SafetyExplainerView::showReport);
    // Fills the cards at once instead of leaving them blank until the next signal. All three have
    // to be built first, since showReport() writes to their labels without null checks.
    showReport();
}

PremiumCard *SafetyExplainerView::buildVerdictCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"verdictCard"_s);
    QVBoxLayout *column = card->contentLayout();
    column->addWidget(Theme::cardTitle(tr("Safe to Close"), card));
    // Left empty here; showReport() sets both the word and its colour.
    m_verdict = Theme::label(QString(), Theme::systemFont(46, QFont::Black), Theme::white(), card);
    m_verdict->setObjectName(u"verdict"_s);
    column->addWidget(m_verdict);
    // Shown as it is, not looked up.
    column->addWidget(ElidedLabel::wrapping(u"Safe to Close means the device can safely sleep, shut down, or "
                                            u"disconnect from network risk based on "
                                            u"currently observable sync signals."_s,
                                            Theme::font(Theme::TextStyle::subheadline), Theme::white(0.78),
                                            card));
    m_lastEvaluation =
        Theme::label(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.62), card);
    m_lastEvaluation->setObjectName(u"lastEvaluation"_s);
    column->addWidget(m_lastEvaluation);
    return card;
}

PremiumCard *SafetyExplainerView::buildChecklistCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"checklistCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(Theme::cardTitle(tr("Checklist"), card));
    // The stretch pushes the note to the right edge. It also makes the card's content expand
    // horizontally, which PremiumCard::followContentWidth() answers by letting the card fill its
    // column instead of shrinking to its content.
    header->addStretch(1);
    header->addWidget(Theme::label(tr("All must pass"),
                                   Theme::font(Theme::TextStyle::caption, QFont::DemiBold), Theme::white(0.7),
                                   card));
    card->contentLayout()->addLayout(header);
    // The rows get a layout of their own, so showReport() can empty it without touching the
    // header.
    m_criteria = new QVBoxLayout;
    m_criteria->setContentsMargins(0, 0, 0, 0);
    m_criteria->setSpacing(12);
    card->contentLayout()->addLayout(m_criteria);
    return card;
}

PremiumCard *SafetyExplainerView::buildBlockerCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"blockerCard"_s);
    QVBoxLayout *column = card->contentLayout();
    column->addWidget(Theme::cardTitle(tr("Top Blocking Reason"), card));
    m_blockerReason = Theme::label(QString(), Theme::font(Theme::TextStyle::headline),
                                   Theme::named(Theme::NamedColor::orange), card);
    m_blockerReason->setObjectName(u"blockerReason"_s);
    column->addWidget(m_blockerReason);
    m_blockerPath = new ElidedLabel(card);
    m_blockerPath->setObjectName(u"blockerPath"_s);
    m_blockerPath->setSelectable(true);
    m_blockerPath->setFont(Theme::font(Theme::TextStyle::caption));
    m_blockerPath->setColor(Theme::white(0.72));
    // Cutting in the middle keeps both the start of a long path and the file name at its end
    // readable within the two lines.
    m_blockerPath->setElideMode(Qt::ElideMiddle);
    m_blockerPath->setMaximumLines(2);
    column->addWidget(m_blockerPath);
    m_blockerDetails = ElidedLabel::wrapping(QString(), Theme::font(Theme::TextStyle::subheadline),
                                             Theme::white(0.74), card);
    m_blockerDetails->setObjectName(u"blockerDetails"_s);
    column->addWidget(m_blockerDetails);
    m_reveal = new QPushButton(u"Reveal in Finder"_s, card);
    m_reveal->setObjectName(u"revealButton"_s);
    m_reveal->setStyleSheet(Theme::tintedButtonStyle(0.2));
    // The path is read at the moment of the click, not captured here, so this one connection
    // serves each later report.
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_viewModel->revealInFinder(m_revealPath); });
    column->addWidget(m_reveal, 0, Qt::AlignLeft);
    return card;
}

void SafetyExplainerView::showReport()
{
    const SyncHealthReport &report = m_viewModel->report();
    const bool safe = report.safeToClose;
    m_verdict->setText(safe ? tr("YES") : tr("NO"));
    Theme::setTextColor(m_verdict, Theme::named(safe ? Theme::NamedColor::green : Theme::NamedColor::red));
    m_lastEvaluation->setText(tr("Last evaluation: ") + DisplayFormat::timeOfDay(report.generatedAt));

    // The checklist is read anew, so its rows are built afresh.
    while (QLayoutItem *item = m_criteria->takeAt(0)) {
        // takeAt() only detaches the item: the row is still a child of the card and has to be
        // deleted itself, before the item that leads to it. Deleting at once, not through
        // deleteLater(), keeps old rows from lingering beside the new ones. The loop ends when
        // takeAt() returns null.
        delete item->widget();
        delete item;
    }
    for (const SafetyCriterion &criterion : m_viewModel->safetyCriteria()) {
        auto *row = new DashboardPanel(0.05, QMargins(10, 10, 10, 10), 0, m_checklistCard);
        row->setObjectName(u"criterion"_s);
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->setAlignment(Qt::AlignTop);
        QLabel *mark =
            criterion.isPassing
                ? symbolLabel(u"checkmark.circle.fill"_s, Theme::named(Theme::NamedColor::green), 14, row)
                : symbolLabel(u"xmark.octagon.fill"_s, Theme::named(Theme::NamedColor::red), 14, row);
        mark->setObjectName(u"criterionMark"_s);
        // A pixmap does not tell which symbol it was drawn from, so the name is kept as a property
        // on the label. The accessible name puts the same result into words for screen readers.
        mark->setProperty("symbol",
                          criterion.isPassing ? u"checkmark.circle.fill"_s : u"xmark.octagon.fill"_s);
        mark->setAccessibleName(criterion.isPassing ? tr("Passing") : tr("Failing"));
        auto *markColumn = new QVBoxLayout;
        // The top margin of 2 lowers the mark towards the title's text line, and the stretch below
        // holds it there when the detail wraps onto more lines.
        markColumn->setContentsMargins(0, 2, 0, 0);
        markColumn->addWidget(mark);
        markColumn->addStretch(1);
        line->addLayout(markColumn);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        QLabel *title =
            Theme::label(criterion.title, Theme::font(Theme::TextStyle::headline), Theme::white(), row);
        title->setObjectName(u"criterionTitle"_s);
        texts->addWidget(title);
        ElidedLabel *detail = ElidedLabel::wrapping(
            criterion.detail, Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74), row);
        detail->setObjectName(u"criterionDetail"_s);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        row->contentLayout()->addLayout(line);
        m_criteria->addWidget(row);
    }

    m_blockerCard->setVisible(!report.blockers.isEmpty());
    // first() needs a list that is not empty, so the method leaves here without blockers. The
    // labels keep their old texts inside the hidden card, but the path is cleared so that no
    // earlier file stays behind the button.
    if (report.blockers.isEmpty()) {
        m_revealPath.clear();
        return;
    }
    // Only the first blocker is shown, in the order the report gives; nothing is sorted here.
    const SyncBlocker &first = report.blockers.first();
    // title() is a function applied to the reason. The label of the same name exists only inside
    // the loop above and does not hide it here.
    m_blockerReason->setText(title(first.reason));
    m_blockerPath->setText(first.filePath);
    m_blockerDetails->setText(first.details);
    m_revealPath = first.filePath;
}
