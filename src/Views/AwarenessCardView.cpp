/*
 * Shows a handful of scan signals as stacked panels, with wording chosen from the view model's
 * report and history each time showValues() runs. Most panels are made once in the constructor and
 * only get new text. The failed-scan panel is different: its set of lines depends on the snapshot,
 * so it is deleted and built again when its reason, path or folder changes, and otherwise just
 * gets a new time and score. The constructor ends with showValues(), and later changes appear only
 * when it is called again.
 */
#include "Views/AwarenessCardView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString formattedDateTime(const QDateTime &moment)
{
    return DisplayFormat::monthDayTime(moment, true);
}

} // namespace

AwarenessCardView::AwarenessCardView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(u"awarenessCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_stability = Theme::label(QString(), Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                               Theme::white(0.75), this);
    m_stability->setObjectName(u"stability"_s);
    DashboardPanel::addCardHeader(content, tr("Signals You Might Miss"), m_stability);

    m_lastScan = awarenessRow(u"Last Scan Result"_s, content);
    // A layout of its own holds the place between the first row and the last safe scan. The failed
    // panel can then be deleted and replaced without working out an index in the card's layout.
    m_failedSlot = new QVBoxLayout;
    m_failedSlot->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_failedSlot);
    m_lastSafe = awarenessRow(u"Last Confirmed Safe Scan"_s, content);
    m_coverage = awarenessRow(u"Coverage Gaps"_s, content);
    m_cloudOnly = awarenessRow(u"Cloud-Only Files"_s, content);
    showValues();
}

// A panel of a title over a wrapping detail; gives the detail label.
QLabel *AwarenessCardView::awarenessRow(const QString &title, QVBoxLayout *into)
{
    auto *panel = new DashboardPanel(0.06, QMargins(12, 12, 12, 12), 4, this);
    panel->setObjectName(u"awarenessRow"_s);
    panel->contentLayout()->addWidget(
        Theme::label(title, Theme::font(Theme::TextStyle::headline), Theme::white(), panel));
    // Only the detail is handed back, as the title never changes. showValues() finds the panel
    // again through the detail's parentWidget().
    QLabel *detail =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.86), panel);
    panel->contentLayout()->addWidget(detail);
    into->addWidget(panel);
    return detail;
}

void AwarenessCardView::showValues()
{
    const SyncHealthReport &report = m_viewModel->report();
    m_stability->setText(m_viewModel->recentStabilityText());
    m_lastScan->setText((report.safeToClose ? u"Safe at "_s : u"Unsafe at "_s) +
                        formattedDateTime(report.generatedAt) + u'.');

    const std::optional<ScanSnapshot> failed = m_viewModel->lastFailedSnapshot();
    // A newer failed scan of the same file keeps the panel and refills its first line: a
    // path's lines are laid out once, not at every scan.
    const auto samePanel = [](const std::optional<ScanSnapshot> &a, const std::optional<ScanSnapshot> &b) {
        // Two missing snapshots count as the same, since both give the empty state; the
        // has_value() test comes first so that b is read only when it holds a value. Time and
        // score are left out on purpose: if the score goes from 70 to 65 with the same reason,
        // path and folder, the panel stays and one label is rewritten.
        return a.has_value() == b.has_value() && (!a || (a->topBlockerReason == b->topBlockerReason &&
                                                         a->topBlockerFilePath == b->topBlockerFilePath &&
                                                         a->topBlockerFolderName == b->topBlockerFolderName));
    };
    if (!m_failed || !samePanel(failed, m_failedShown)) {
        // On the first call m_failed is null and the delete does nothing. Later it also takes the
        // old panel out of m_failedSlot, so the slot never holds two.
        delete m_failed;
        m_failed = failed ? lastFailedPanel()
                          : DashboardPanel::emptyState(
                                u"No failed scans in history"_s,
                                u"This can mean stable sync, or simply not enough scan history yet."_s, this);
        m_failedSlot->addWidget(m_failed);
        // Made after the rows below it, it is still read where it stands: second.
        m_failed->stackUnder(m_lastSafe->parentWidget());
    } else if (failed) {
        // This branch needs a failed scan both now and at the last call, so the panel came from
        // lastFailedPanel() and has this label. The object name here must match the one set there.
        m_failed->findChild<QLabel *>(u"failedWhen"_s)->setText(failedWhenText(*failed));
    }
    // Stored only after the comparison above, which needs the previous snapshot.
    m_failedShown = failed;

    const std::optional<ScanSnapshot> safe = m_viewModel->lastSafeSnapshot();
    m_lastSafe->setText(safe ? formattedDateTime(safe->timestamp) : u"None yet in current history."_s);
    // A count of 0 picks a sentence of its own; 3 gives "3 items are outside iCloud or
    // unavailable, so trust is reduced." The cloud-only row below works the same way.
    const qsizetype gaps = m_viewModel->coverageGapCount();
    m_coverage->setText(gaps == 0 ? u"No watchlist coverage gaps detected."_s
                                  : QString::number(gaps) +
                                        u" items are outside iCloud or unavailable, so trust is reduced."_s);
    const qint64 cloudOnly = report.metrics.notDownloaded;
    m_cloudOnly->setText(cloudOnly == 0
                             ? u"No cloud-only files currently detected."_s
                             : QString::number(cloudOnly) +
                                   u" files are cloud-only on this device. They can still be safely "
                                   u"in iCloud, but may be unavailable offline."_s);
}

// Used both when the panel is built and when it is refreshed, so the line reads the same either
// way.
QString AwarenessCardView::failedWhenText(const ScanSnapshot &snapshot)
{
    return formattedDateTime(snapshot.timestamp) + tr(" · score ") + QString::number(snapshot.score);
}

QWidget *AwarenessCardView::lastFailedPanel()
{
    // Call this only while the view model has a failed snapshot, as showValues() checks first:
    // dereferencing an empty optional is undefined.
    const ScanSnapshot snapshot = *m_viewModel->lastFailedSnapshot();
    auto *panel = new DashboardPanel(0.05, QMargins(12, 12, 12, 12), 6, this);
    panel->setObjectName(u"lastFailedPanel"_s);
    QVBoxLayout *lines = panel->contentLayout();
    lines->addWidget(
        Theme::label(tr("Last Failed Sync"), Theme::font(Theme::TextStyle::headline), Theme::white(), panel));
    QLabel *when = Theme::label(failedWhenText(snapshot), Theme::font(Theme::TextStyle::subheadline),
                                Theme::named(Theme::NamedColor::orange), panel);
    when->setObjectName(u"failedWhen"_s);
    lines->addWidget(when);
    // The line is simply left out when there is no reason. It need not be hidden or shown later,
    // because a changed reason builds a new panel.
    if (snapshot.topBlockerReason) {
        QLabel *reason = Theme::label(tr("Reason: ") + title(*snapshot.topBlockerReason),
                                      Theme::font(Theme::TextStyle::subheadline), Theme::white(0.82), panel);
        reason->setObjectName(u"failedReason"_s);
        lines->addWidget(reason);
    }
    if (snapshot.topBlockerFilePath) {
        auto *path = new ElidedLabel(panel);
        path->setObjectName(u"failedPath"_s);
        path->setSelectable(true);
        path->setFont(Theme::font(Theme::TextStyle::caption));
        path->setColor(Theme::white(0.72));
        path->setMaximumLines(2);
        // Cutting in the middle keeps both the start of the path and the file name readable; the
        // button's tooltip has the path in full.
        path->setElideMode(Qt::ElideMiddle);
        path->setText(*snapshot.topBlockerFilePath);
        lines->addWidget(path);
        auto *folderLine = new QHBoxLayout;
        QLabel *folder =
            Theme::label(snapshot.topBlockerFolderName ? tr("Folder: ") + *snapshot.topBlockerFolderName
                                                       : tr("Folder unknown"),
                         Theme::font(Theme::TextStyle::caption2), Theme::white(0.56), panel);
        folder->setObjectName(u"failedFolder"_s);
        folderLine->addWidget(folder);
        folderLine->addStretch(1);
        auto *reveal = new QPushButton(u"Reveal in Finder"_s, panel);
        reveal->setObjectName(u"revealButton"_s);
        reveal->setAccessibleName(u"Reveal in Finder"_s);
        reveal->setAccessibleDescription(*snapshot.topBlockerFilePath);
        reveal->setToolTip(*snapshot.topBlockerFilePath);
        reveal->setStyleSheet(Theme::tintedButtonStyle(0.2));
        reveal->setFont(Theme::font(Theme::TextStyle::caption));
        // The lambda outlives the local snapshot, so it captures its own copy of the path. That
        // copy cannot go stale, as a different path means a new panel and a new button.
        const QString filePath = *snapshot.topBlockerFilePath;
        connect(reveal, &QPushButton::clicked, m_viewModel,
                [viewModel = m_viewModel, filePath] { viewModel->revealInFinder(filePath); });
        folderLine->addWidget(reveal);
        lines->addLayout(folderLine);
    } else {
        QLabel *unavailable = Theme::wrappedLabel(
            tr("Location unavailable because older snapshots did not capture file paths."),
            Theme::font(Theme::TextStyle::caption), Theme::white(0.65), panel);
        unavailable->setObjectName(u"failedLocationUnavailable"_s);
        lines->addWidget(unavailable);
    }
    return panel;
}
