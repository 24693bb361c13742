/*
 * Creates the card's fixed parts once, then refreshes them from the view model through
 * showValues(), which the constructor calls last. Nothing here listens for changed scans or notes,
 * so showValues() has to be called again to pick them up. The note and chart are updated at every
 * call, but the scan lines only when the list of scan ids changes. Lines are made empty by
 * timelineRow(), filled by fillRow() and kept in a pool that grows and never shrinks.
 */
#include "Views/AuditTimelineCardView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/ScoreTimelineChartView.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AuditTimelineCardView::AuditTimelineCardView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(u"timelineCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_export = new QPushButton(SymbolIcons::icon(u"square.and.arrow.up"_s, Theme::white()),
                               tr("Export Proof Packet"), this);
    m_export->setObjectName(u"exportButton"_s);
    m_export->setAccessibleName(tr("Export Proof Packet"));
    m_export->setIconSize(QSize(12, 12));
    m_export->setStyleSheet(Theme::tintedButtonStyle(0.2));
    connect(m_export, &QPushButton::clicked, m_viewModel, &DashboardViewModel::exportProofPacket);
    DashboardPanel::addCardHeader(content, tr("Audit Timeline"), m_export);

    m_note = Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::caption),
                                 Theme::named(Theme::NamedColor::mint), this);
    m_note->setObjectName(u"exportNote"_s);
    content->addWidget(m_note);
    m_empty = DashboardPanel::emptyState(u"No scan history yet"_s,
                                         u"Run scans over time to build an evidence timeline."_s, this);
    content->addWidget(m_empty);
    m_chart = new ScoreTimelineChartView({}, false, this);
    content->addWidget(m_chart);
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    content->addLayout(m_list);
    // Has to stay last: it writes to the note, the empty state, the chart and the list, so all of
    // them must exist by now.
    showValues();
}

QColor AuditTimelineCardView::scoreColor(HealthState status)
{
    return Theme::stateColor(status);
}

QColor AuditTimelineCardView::badgeColor(bool safeToClose)
{
    return Theme::named(safeToClose ? Theme::NamedColor::green : Theme::NamedColor::orange);
}

void AuditTimelineCardView::showValues()
{
    const std::optional<QString> &note = m_viewModel->exportNote();
    m_note->setVisible(note.has_value());
    m_note->setText(note.value_or(QString()));

    const QList<ScanSnapshot> history = m_viewModel->recentHistory();
    m_empty->setVisible(history.isEmpty());
    m_chart->setVisible(!history.isEmpty());
    // Comes before the early return below, so the chart follows a changed motion setting even when
    // the scans are the same. An empty history is passed on too.
    m_chart->setSnapshots(history, ViewSettings::instance().motionEnabled());

    QList<QUuid> ids;
    for (const ScanSnapshot &snapshot : history)
        ids.append(snapshot.id);
    // Lines are tied to ids, not contents: a scan needs a new id, or a new place in the list, for
    // the lines to be filled again. The first call passes because m_built is still false.
    if (m_built && ids == m_shownIds)
        return;
    m_built = true;
    m_shownIds = ids;
    // The line widgets are made once and filled again, so a new scan costs one relayout.
    while (m_lines.size() < history.size())
        m_lines.append(timelineRow());
    m_rows.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i < history.size()) {
            fillRow(m_lines.at(i), history.at(i));
            m_rows.append(m_lines.at(i).row);
        }
        m_lines.at(i).row->setVisible(i < history.size());
    }
}

// The line may have shown another scan before, so every part is set anew; an optional value that
// is absent hides its label and clears the text.
void AuditTimelineCardView::fillRow(const Line &line, const ScanSnapshot &snapshot)
{
    line.time->setText(DisplayFormat::timeOfDay(snapshot.timestamp));
    line.score->setText(tr("Score ") + QString::number(snapshot.score));
    Theme::setTextColor(line.score, scoreColor(snapshot.status));
    line.badge->setText(snapshot.safeToClose ? tr("Safe") : tr("Hold"));
    // A new badge has no "safe" property, and the invalid QVariant differs from both true and
    // false, so the first fill always sets the style. Later the style sheet is replaced only when
    // the verdict flips.
    if (line.badge->property("safe") != QVariant(snapshot.safeToClose)) {
        line.badge->setProperty("safe", snapshot.safeToClose);
        // The colour is part of the style sheet: each repolish puts back the palette of the
        // first polish, so a colour set through the palette would stay the first one.
        const QColor badge = badgeColor(snapshot.safeToClose);
        // The colour is used twice: solid for the text and at alpha 51 of 255, a fifth, for the
        // background. The radius is half the fixed height from timelineRow(), so a badge 22 pixels
        // high gets 11 and fully round ends.
        line.badge->setStyleSheet(u"QLabel { color: rgb(%1,%2,%3); background: rgba(%1,%2,%3,51);"
                                  u" border-radius: %4px; padding: 0px 8px; }"_s.arg(badge.red())
                                      .arg(badge.green())
                                      .arg(badge.blue())
                                      .arg(line.badge->height() / 2));
    }
    line.blockers->setText(QString::number(snapshot.blockerCount) + tr(" blockers"));
    line.local->setVisible(snapshot.localAvailabilityScore.has_value());
    line.local->setText(snapshot.localAvailabilityScore
                            ? tr("Local ") + QString::number(*snapshot.localAvailabilityScore)
                            : QString());
    line.reason->setVisible(snapshot.topBlockerReason.has_value());
    line.reason->setText(snapshot.topBlockerReason ? title(*snapshot.topBlockerReason) : QString());
}

// One empty line: time, score, verdict badge, blocker count, local score, spacer, reason.
AuditTimelineCardView::Line AuditTimelineCardView::timelineRow()
{
    // Holds plain pointers, so copying a Line copies no widgets; those belong to the row, and the
    // row to the card.
    Line line{};
    auto *row = new QWidget(this);
    row->setObjectName(u"timelineRow"_s);
    line.row = row;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop);

    line.time = Theme::label(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.7), row);
    line.time->setObjectName(u"timelineTime"_s);
    line.time->setMinimumWidth(94);
    layout->addWidget(line.time, 0, Qt::AlignTop);
    line.score = Theme::label(QString(), Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold),
                              Theme::white(), row);
    line.score->setObjectName(u"timelineScore"_s);
    line.score->setMinimumWidth(84);
    layout->addWidget(line.score, 0, Qt::AlignTop);
    line.badge =
        Theme::label(QString(), Theme::font(Theme::TextStyle::caption, QFont::DemiBold), Theme::white(), row);
    line.badge->setObjectName(u"timelineBadge"_s);
    // Fixing the height also resizes the label at once, so fillRow() can derive the corner radius
    // from it before any layout has run.
    line.badge->setFixedHeight(line.badge->fontMetrics().height() + 8);
    layout->addWidget(line.badge, 0, Qt::AlignTop);
    line.blockers = Theme::label(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.68), row);
    line.blockers->setObjectName(u"timelineBlockers"_s);
    layout->addWidget(line.blockers, 0, Qt::AlignTop);
    line.local = Theme::label(QString(), Theme::font(Theme::TextStyle::caption2), Theme::white(0.55), row);
    line.local->setObjectName(u"timelineLocal"_s);
    layout->addWidget(line.local, 0, Qt::AlignTop);
    layout->addStretch(1);
    line.reason = new ElidedLabel(row);
    line.reason->setObjectName(u"timelineReason"_s);
    line.reason->setSelectable(true);
    line.reason->setFont(Theme::font(Theme::TextStyle::caption));
    line.reason->setColor(Theme::white(0.62));
    line.reason->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(line.reason, 0, Qt::AlignTop);
    m_list->addWidget(row);
    return line;
}
