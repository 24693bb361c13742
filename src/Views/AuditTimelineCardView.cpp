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
    auto *header = new QHBoxLayout;
    header->addWidget(Theme::label(
        tr("Audit Timeline"), Theme::font(Theme::TextStyle::title3, QFont::DemiBold), Theme::white(), this));
    header->addStretch(1);
    m_export = new QPushButton(SymbolIcons::icon(u"square.and.arrow.up"_s, Theme::white()),
                               tr("Export Proof Packet"), this);
    m_export->setObjectName(u"exportButton"_s);
    m_export->setAccessibleName(tr("Export Proof Packet"));
    m_export->setIconSize(QSize(12, 12));
    m_export->setStyleSheet(Theme::tintedButtonStyle(0.2));
    connect(m_export, &QPushButton::clicked, m_viewModel, &DashboardViewModel::exportProofPacket);
    header->addWidget(m_export);
    content->addLayout(header);

    m_note = Theme::label(QString(), Theme::font(Theme::TextStyle::caption),
                          Theme::named(Theme::NamedColor::mint), this);
    m_note->setObjectName(u"exportNote"_s);
    m_note->setWordWrap(true);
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
    m_chart->setSnapshots(history, ViewSettings::instance().motionEnabled());

    QList<QUuid> ids;
    for (const ScanSnapshot &snapshot : history)
        ids.append(snapshot.id);
    if (m_built && ids == m_shownIds)
        return;
    m_built = true;
    m_shownIds = ids;
    m_rows.clear();
    delete m_rowHolder;
    // Built before it is shown, so the page lays out once for all lines.
    m_rowHolder = new QWidget;
    auto *rows = new QVBoxLayout(m_rowHolder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const ScanSnapshot &snapshot : history) {
        QWidget *row = timelineRow(snapshot, m_rowHolder);
        m_rows.append(row);
        rows->addWidget(row);
    }
    m_list->addWidget(m_rowHolder);
}

QWidget *AuditTimelineCardView::timelineRow(const ScanSnapshot &snapshot, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"timelineRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->setAlignment(Qt::AlignTop);

    QLabel *time = Theme::label(DisplayFormat::timeOfDay(snapshot.timestamp),
                                Theme::font(Theme::TextStyle::caption), Theme::white(0.7), row);
    time->setObjectName(u"timelineTime"_s);
    time->setMinimumWidth(94);
    line->addWidget(time, 0, Qt::AlignTop);
    QLabel *score = Theme::label(tr("Score ") + QString::number(snapshot.score),
                                 Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold),
                                 scoreColor(snapshot.status), row);
    score->setObjectName(u"timelineScore"_s);
    score->setMinimumWidth(84);
    line->addWidget(score, 0, Qt::AlignTop);

    const QColor badge = badgeColor(snapshot.safeToClose);
    QLabel *verdict = Theme::label(snapshot.safeToClose ? tr("Safe") : tr("Hold"),
                                   Theme::font(Theme::TextStyle::caption, QFont::DemiBold), badge, row);
    verdict->setObjectName(u"timelineBadge"_s);
    const int badgeHeight = verdict->fontMetrics().height() + 8;
    verdict->setFixedHeight(badgeHeight);
    verdict->setStyleSheet(
        u"QLabel { background: rgba(%1,%2,%3,51); border-radius: %4px; padding: 0px 8px; }"_s.arg(badge.red())
            .arg(badge.green())
            .arg(badge.blue())
            .arg(badgeHeight / 2));
    line->addWidget(verdict, 0, Qt::AlignTop);

    QLabel *blockers = Theme::label(QString::number(snapshot.blockerCount) + tr(" blockers"),
                                    Theme::font(Theme::TextStyle::caption), Theme::white(0.68), row);
    blockers->setObjectName(u"timelineBlockers"_s);
    line->addWidget(blockers, 0, Qt::AlignTop);
    if (snapshot.localAvailabilityScore) {
        QLabel *local = Theme::label(tr("Local ") + QString::number(*snapshot.localAvailabilityScore),
                                     Theme::font(Theme::TextStyle::caption2), Theme::white(0.55), row);
        local->setObjectName(u"timelineLocal"_s);
        line->addWidget(local, 0, Qt::AlignTop);
    }
    line->addStretch(1);
    if (snapshot.topBlockerReason) {
        auto *reason = new ElidedLabel(row);
        reason->setObjectName(u"timelineReason"_s);
        reason->setFont(Theme::font(Theme::TextStyle::caption));
        reason->setColor(Theme::white(0.62));
        reason->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        reason->setText(title(*snapshot.topBlockerReason));
        line->addWidget(reason, 0, Qt::AlignTop);
    }
    return row;
}
