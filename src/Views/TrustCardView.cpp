/*
 * Shows the health report as a verdict with its summary, a score dial and a grid of number tiles.
 * The constructor builds the widgets once with placeholder texts, and one function then fills them
 * from the view model's current report and can be called again for a later one. Tiles, value
 * labels and shown numbers sit in parallel lists whose index follows the list of titles. With
 * motion enabled, a changed number counts up or down to its new value.
 */
#include "Views/TrustCardView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/AdaptiveGridLayout.h"
#include "Views/DashboardPanel.h"
#include "Views/ScoreDialView.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// The position of a title is the tile's index throughout, so its order must match the array of
// values built when the report is shown. A title added here needs a value at the same place there.
const QStringList tileTitles{u"Files"_s,     u"Pending"_s,     u"Conflicts"_s, u"Errors"_s,
                             u"Watchlist"_s, u"Local Ready"_s, u"Cloud-Only"_s};

} // namespace

// The view model must not be null: its report is read during construction. The card keeps a plain
// pointer, so the model has to outlive each later refresh.
TrustCardView::TrustCardView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(u"trustCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    auto *verdictBlock = new QVBoxLayout;
    verdictBlock->setSpacing(10);
    verdictBlock->addWidget(
        Theme::label(tr("Safe to Close"), Theme::font(Theme::TextStyle::headline), Theme::white(0.85), this));
    m_verdict = Theme::label(QString(), Theme::systemFont(44, QFont::Black), Theme::white(), this);
    m_verdict->setObjectName(u"verdict"_s);
    verdictBlock->addWidget(m_verdict);
    m_summary =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.75), this);
    m_summary->setObjectName(u"summary"_s);
    verdictBlock->addWidget(m_summary);
    m_scores =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.68), this);
    m_scores->setObjectName(u"scores"_s);
    verdictBlock->addWidget(m_scores);
    m_updated = Theme::label(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.6), this);
    m_updated->setObjectName(u"updated"_s);
    verdictBlock->addWidget(m_updated);
    row->addLayout(verdictBlock, 1);
    const SyncHealthReport &report = m_viewModel->report();
    m_dial = new ScoreDialView(report.score, report.status, ViewSettings::instance().motionEnabled(), 148, 12,
                               12, this);
    row->addWidget(m_dial, 0, Qt::AlignVCenter);
    content->addLayout(row);

    QFrame *rule = Theme::divider(this);
    // Replaces the divider's own 0.16 white with a fainter one. The frame already fills itself
    // from the Window role, so changing the palette is enough.
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Theme::white(0.12));
    rule->setPalette(palette);
    content->addWidget(rule);

    // The grid's minimum is its height in one column. The page is as tall as its cards at
    // the width they get, so the grid asks for no height of its own beyond that.
    auto *tiles = new QWidget(this);
    tiles->setObjectName(u"tiles"_s);
    // An explicit minimum above zero takes precedence over the one the layout reports, whereas
    // zero would count as not set.
    tiles->setMinimumHeight(1);
    m_grid = new AdaptiveGridLayout(120, 12, 10, tiles);
    m_grid->setContentsMargins(0, 0, 0, 0);
    for (const QString &title : tileTitles) {
        QWidget *tile = metricPill(title);
        // metricPill() has already appended the value label and its number, so this third append
        // must happen once per title to keep the lists in step.
        m_tiles.append(tile);
        m_grid->addWidget(tile);
    }
    content->addWidget(tiles);
    // Needs the tile lists complete. With motion enabled, the tiles count from 0 to their first
    // values.
    showValues();
}

// A tile: the title over its value on a faint rounded panel filling its column.
QWidget *TrustCardView::metricPill(const QString &title)
{
    auto *tile = new DashboardPanel(0.08, QMargins(12, 8, 12, 8), 3, this);
    tile->setObjectName(u"tile"_s);
    tile->contentLayout()->addWidget(
        Theme::label(title, Theme::font(Theme::TextStyle::caption), Theme::white(0.8), tile));
    QLabel *value =
        Theme::label(u"0"_s, Theme::font(Theme::TextStyle::title3, QFont::Bold), Theme::white(), tile);
    value->setObjectName(u"tileValue"_s);
    tile->contentLayout()->addWidget(value);
    m_tileValues.append(value);
    // Matches the "0" the label starts with, so a first value of 0 needs no animation.
    m_shownValues.append(0);
    tile->setAccessibleName(title + u' ' + value->text());
    return tile;
}

QString TrustCardView::tileValue(const QString &title) const
{
    const qsizetype index = tileTitles.indexOf(title);
    // Returns the number the tile is heading for, which during a count differs from the digits on
    // screen. An unknown title gives an empty string.
    return index < 0 ? QString() : QString::number(m_shownValues.at(index));
}

void TrustCardView::setTileValue(int index, qint64 value, bool animate)
{
    QLabel *label = m_tileValues.at(index);
    // Read before the new number is stored. If a count from 40 to 100 is interrupted by 120, the
    // next one starts at 100, the earlier target, and not at the digits then visible.
    const qint64 from = m_shownValues.at(index);
    m_shownValues[index] = value;
    // Set to the final number at once, so assistive tools do not get the intermediate digits.
    m_tiles.at(index)->setAccessibleName(tileTitles.at(index) + u' ' + QString::number(value));
    auto *running = label->findChild<QVariantAnimation *>();
    // Removed before any text is set, as a count still running would write its old digits over the
    // new ones. Deleting null does nothing when no count is running.
    delete running;
    if (!animate || from == value) {
        label->setText(QString::number(value));
        return;
    }
    // The digits count towards the new value.
    auto *count = new QVariantAnimation(label);
    // Qt interpolates doubles but has no built-in interpolation for 64-bit integers, hence the
    // conversion and the rounding of each step.
    count->setStartValue(double(from));
    count->setEndValue(double(value));
    count->setDuration(countUpMs);
    count->setEasingCurve(QEasingCurve::OutCubic);
    connect(count, &QVariantAnimation::valueChanged, label,
            [label](const QVariant &shown) { label->setText(QString::number(qRound64(shown.toDouble()))); });
    // Writes the exact integer at the end, so the final text does not depend on the trip through
    // double.
    connect(count, &QVariantAnimation::finished, label,
            [label, value] { label->setText(QString::number(value)); });
    // The animation deletes itself at its end, so the lookup above finds a child only while a
    // count is in progress.
    count->start(QAbstractAnimation::DeleteWhenStopped);
}

void TrustCardView::showValues()
{
    const SyncHealthReport &report = m_viewModel->report();
    const bool motion = ViewSettings::instance().motionEnabled();
    m_verdict->setText(report.safeToClose ? tr("Yes") : tr("No"));
    Theme::setTextColor(m_verdict,
                        Theme::named(report.safeToClose ? Theme::NamedColor::green : Theme::NamedColor::red));
    m_summary->setText(report.summary);
    m_scores->setText(tr("Upload Trust Score: ") + QString::number(report.score) +
                      tr(" · Local Availability: ") + QString::number(report.localAvailabilityScore));
    m_updated->setText(tr("Updated ") + DisplayFormat::timeOfDay(report.generatedAt));
    m_dial->setValues(report.score, report.status, motion);

    const ScanMetrics &metrics = report.metrics;
    // In the order of the titles: index 4 is the number of watched folders and index 5 is a score,
    // while the other entries are counts from the scan.
    const qint64 values[] = {metrics.totalFiles,
                             metrics.pendingUploads,
                             metrics.unresolvedConflicts,
                             metrics.errors,
                             qint64(m_viewModel->watchlist()->folders().size()),
                             report.localAvailabilityScore,
                             metrics.notDownloaded};
    for (int i = 0; i < int(std::size(values)); ++i)
        setTileValue(i, values[i], motion);
}
