/*
 * Shows a compact scan summary with its actions, either as a borderless pop-up near an anchor or
 * as a framed window. The constructor builds the widgets once, ties each data source to a show
 * function and runs these for the first values; later signals run them again. m_windowed decides
 * the window flags, the painting and whether Escape or lost activation hides the panel. Both ways
 * of showing set that form first, then size and place the panel, because a change of flags hides
 * it and makes a new native window. The time stored when lost activation closes the pop-up is what
 * toggleNear checks before opening it again.
 */
#include "Views/MenuBarSnapshotView.h"

#include "Models/DisplayFormat.h"
#include "Models/VisualStyle.h"
#include "Services/AppUpdateService.h"
#include "Services/ScanHistoryStore.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/CheckBoxStyle.h"
#include "Views/ElidedLabel.h"
#include "Views/SegmentedPicker.h"
#include "Views/SymbolIcons.h"
#include "Views/TerminologyGuideView.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"
#include "Views/WindowFrameWatch.h"
#include "Views/WindowPlacement.h"

#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The colours are computed during static initialisation, so Theme::white has to work before the
// application object exists.
const QColor primary = Theme::white(0.92);
const Qt::WindowFlags panelPopupFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
// CustomizeWindowHint turns off the default decorations, leaving those listed. There is no
// maximise button, which suits a panel of fixed size.
const Qt::WindowFlags panelWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;
const QColor secondary = Theme::white(0.6);
// How soon after the pop-up closed on lost activation a toggle counts as the same click.
constexpr qint64 sameClickMs = 300;

QLabel *lineLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    return Theme::label(text, font, color, parent);
}

// A text of at most two lines across the panel, ending in an ellipsis when there is more.
ElidedLabel *twoLines(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setFont(font);
    label->setColor(color);
    label->setMaximumLines(2);
    // The panel's width of 380 less its margins of 12 on either side.
    label->setFixedWidth(356);
    return label;
}

// Makes a group that can be hidden as one, and a hidden group takes no room in the panel. The
// layout comes back through the reference and belongs to the returned widget.
QWidget *block(QWidget *parent, QVBoxLayout *&lines)
{
    auto *widget = new QWidget(parent);
    lines = new QVBoxLayout(widget);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    return widget;
}

} // namespace

// The view model, its history store and the update service are used without a null check and are
// not deleted here, so they must outlive the panel. The clock is passed in, so the timing in
// toggleNear does not depend on the system time directly.
MenuBarSnapshotView::MenuBarSnapshotView(DashboardViewModel *viewModel, AppUpdateService *updateService,
                                         QWidget *parent, Clock clock)
    : QWidget(parent), m_viewModel(viewModel), m_updateService(updateService), m_clock(std::move(clock))
{
    setObjectName(u"menuBarPanel"_s);
    setWindowTitle(tr("Syncwarden"));
    setWindowFlags(panelPopupFlags);
    // Needed for the pop-up's rounded corners: the pixels outside the painted shape stay
    // transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(380);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    // Ties the window to the layout's size, so the panel shrinks or grows by itself when a block
    // is hidden or shown.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    m_headerSymbol = new QLabel(this);
    m_headerSymbol->setObjectName(u"panelHeaderSymbol"_s);
    m_headerSymbol->setFixedSize(16, 16);
    m_headerText = lineLabel({}, Theme::font(Theme::TextStyle::headline), primary, this);
    m_headerText->setObjectName(u"panelHeaderText"_s);
    m_score = lineLabel({}, Theme::font(Theme::TextStyle::title2, QFont::Bold), primary, this);
    m_score->setObjectName(u"panelScore"_s);
    m_score->setAccessibleName(tr("Upload trust score"));
    header->addWidget(m_headerSymbol);
    header->addWidget(m_headerText);
    header->addStretch(1);
    header->addWidget(m_score);
    stack->addLayout(header);

    m_verdict = lineLabel({}, Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold), primary, this);
    m_verdict->setObjectName(u"panelVerdict"_s);
    stack->addWidget(m_verdict);
    m_scores = lineLabel({}, Theme::font(Theme::TextStyle::caption), secondary, this);
    m_scores->setObjectName(u"panelScores"_s);
    stack->addWidget(m_scores);

    // Each call to block points this at a new layout, so the rows added after a call belong to
    // that block.
    QVBoxLayout *lines = nullptr;
    m_topBlockerBlock = block(this, lines);
    m_topBlockerBlock->setObjectName(u"panelTopBlocker"_s);
    // Labels are created with the panel as parent, but move into the block when its layout takes
    // them, so they hide along with it.
    lines->addWidget(lineLabel(tr("Top blocker"), Theme::font(Theme::TextStyle::caption), secondary, this));
    m_topBlocker = twoLines(Theme::font(Theme::TextStyle::subheadline), primary, this);
    lines->addWidget(m_topBlocker);
    stack->addWidget(m_topBlockerBlock);

    m_lastFailedBlock = block(this, lines);
    m_lastFailedBlock->setObjectName(u"panelLastFailed"_s);
    lines->addWidget(
        lineLabel(tr("Last failed scan"), Theme::font(Theme::TextStyle::caption), secondary, this));
    m_lastFailedTime = lineLabel({}, Theme::font(Theme::TextStyle::subheadline), primary, this);
    m_lastFailedReason = lineLabel({}, Theme::font(Theme::TextStyle::caption), secondary, this);
    m_lastFailedPath = new ElidedLabel(this);
    m_lastFailedPath->setSelectable(true);
    m_lastFailedPath->setFont(Theme::font(Theme::TextStyle::caption2));
    m_lastFailedPath->setColor(secondary);
    // Shortening in the middle keeps both the start of the path and the file name in sight.
    m_lastFailedPath->setElideMode(Qt::ElideMiddle);
    m_lastFailedPath->setFixedWidth(356);
    lines->addWidget(m_lastFailedTime);
    lines->addWidget(m_lastFailedReason);
    lines->addWidget(m_lastFailedPath);
    stack->addWidget(m_lastFailedBlock);

    auto *divider = Theme::divider(this);
    stack->addWidget(divider);

    // Each segment pairs the raw value, used as its tag, with the title shown to the user.
    QList<SegmentedPicker::Segment> segments;
    for (VisualStyle style : allVisualStyles)
        segments.append({rawValue(style), title(style)});
    m_themePicker = new SegmentedPicker(tr("Theme"), segments, this);
    m_themePicker->setObjectName(u"themePicker"_s);
    // The choice goes to the shared settings, whose change signal runs showSettings, so the picker
    // also follows a change made elsewhere.
    connect(m_themePicker, &SegmentedPicker::tagChosen, &ViewSettings::instance(),
            &ViewSettings::setVisualStyleRaw);
    stack->addWidget(m_themePicker);

    const QString buttonStyle = Theme::tintedButtonStyle(0.14);
    auto *actions = new QHBoxLayout;
    m_rescan = new QPushButton(tr("Rescan"), this);
    m_rescan->setObjectName(u"panelRescan"_s);
    m_rescan->setToolTip(tr("Rescan (Ctrl+R)"));
    m_rescan->setStyleSheet(buttonStyle);
    connect(m_rescan, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    // Runs the same slot as the button, and works while the panel is the active window.
    auto *rescanShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(rescanShortcut, &QShortcut::activated, m_viewModel, &DashboardViewModel::refresh);
    m_export = new QPushButton(tr("Export Proof"), this);
    m_export->setObjectName(u"panelExport"_s);
    m_export->setStyleSheet(buttonStyle);
    connect(m_export, &QPushButton::clicked, m_viewModel, &DashboardViewModel::exportProofPacket);
    actions->addWidget(m_rescan);
    actions->addWidget(m_export);
    actions->addStretch(1);
    stack->addLayout(actions);

    m_checkForUpdates = new QPushButton(tr("Check for Updates"), this);
    m_checkForUpdates->setObjectName(u"panelCheckForUpdates"_s);
    m_checkForUpdates->setStyleSheet(buttonStyle);
    connect(m_checkForUpdates, &QPushButton::clicked, m_updateService, &AppUpdateService::checkForUpdates);
    stack->addWidget(m_checkForUpdates, 0, Qt::AlignLeft);

    QWidget *buildBlock = block(this, lines);
    m_build = lineLabel({}, Theme::font(Theme::TextStyle::caption2, QFont::DemiBold), primary, this);
    m_build->setObjectName(u"panelBuild"_s);
    m_updateStatus = twoLines(Theme::font(Theme::TextStyle::caption2), secondary, this);
    m_updateStatus->setObjectName(u"panelUpdateStatus"_s);
    lines->addWidget(m_build);
    lines->addWidget(m_updateStatus);
    stack->addWidget(buildBlock);

    m_terminologyToggle = new QCheckBox(tr("Show terminology in dashboard"), this);
    m_terminologyToggle->setObjectName(u"panelTerminologyToggle"_s);
    m_terminologyToggle->setFont(Theme::font(Theme::TextStyle::caption));
    // The desktop's own box may draw a light tick on a light box over this dark panel.
    m_terminologyToggle->setStyle(CheckBoxStyle::shared());
    // The palette is copied, changed in one role and set back, so the other colours stay as they
    // were.
    QPalette togglePalette = m_terminologyToggle->palette();
    togglePalette.setColor(QPalette::WindowText, Theme::white(0.92));
    m_terminologyToggle->setPalette(togglePalette);
    // toggled also fires when code changes the box, which is why showSettings blocks it.
    connect(m_terminologyToggle, &QCheckBox::toggled, &ViewSettings::instance(),
            &ViewSettings::setShowTerminologyOnDashboard);
    stack->addWidget(m_terminologyToggle);

    m_guideButton = new QPushButton(tr("Terminology Guide"), this);
    m_guideButton->setObjectName(u"panelTerminologyGuide"_s);
    m_guideButton->setStyleSheet(buttonStyle);
    connect(m_guideButton, &QPushButton::clicked, this, &MenuBarSnapshotView::presentTerminologyGuide);
    stack->addWidget(m_guideButton, 0, Qt::AlignLeft);

    connect(m_viewModel, &DashboardViewModel::reportChanged, this, &MenuBarSnapshotView::showReport);
    connect(m_viewModel->historyStore(), &ScanHistoryStore::snapshotsChanged, this,
            &MenuBarSnapshotView::showLastFailedScan);
    connect(m_updateService, &AppUpdateService::updateStatusLineChanged, this,
            &MenuBarSnapshotView::showUpdateState);
    ViewSettings &settings = ViewSettings::instance();
    connect(&settings, &ViewSettings::visualStyleChanged, this, &MenuBarSnapshotView::showSettings);
    connect(&settings, &ViewSettings::showTerminologyOnDashboardChanged, this,
            &MenuBarSnapshotView::showSettings);
    // Fills the panel before any signal has come, so it can be shown straight after construction.
    showReport();
    showLastFailedScan();
    showUpdateState();
    showSettings();
}

// Rewrites the summary from the current report. The status alone picks the symbol, the words and
// the colour shared by the header and the score.
void MenuBarSnapshotView::showReport()
{
    const SyncHealthReport &report = m_viewModel->report();
    const QColor colour = Theme::stateColor(report.status);
    m_headerSymbolName = Theme::stateSymbol(report.status);
    // The pixel ratio is read at each report, so the picture is made for the scale the panel has
    // at that moment.
    m_headerSymbol->setPixmap(SymbolIcons::pixmap(m_headerSymbolName, colour, 16, devicePixelRatioF()));
    // A picture has no text of its own, so the name serves a screen reader and the tooltip serves
    // the pointer.
    m_headerSymbol->setAccessibleName(Theme::stateLabel(report.status));
    m_headerSymbol->setToolTip(Theme::stateLabel(report.status));
    m_headerText->setText(Theme::colorWord(report.status) + u' ' + Theme::stateLabel(report.status));
    Theme::setTextColor(m_headerText, colour);
    m_score->setText(QString::number(report.score));
    // The name says what the number is; the number itself follows it.
    m_score->setAccessibleDescription(m_score->text());
    Theme::setTextColor(m_score, colour);
    // The verdict follows safeToClose alone, not the score or the status shown beside it.
    m_verdict->setText(report.safeToClose ? tr("Safe to close now") : tr("Do not close yet"));
    // Both numbers are filled in by one call: a score of 82 and a local score of 95 read "Upload
    // Trust 82 · Local 95".
    m_scores->setText(
        tr("Upload Trust %1 · Local %2")
            .arg(QString::number(report.score), QString::number(report.localAvailabilityScore)));

    // With no blockers the block is hidden, and its old text stays unseen until the next report
    // that has one. The first entry counts as the top one; no sorting is done here.
    m_topBlockerBlock->setVisible(!report.blockers.isEmpty());
    if (!report.blockers.isEmpty()) {
        const SyncBlocker &top = report.blockers.first();
        // A path ending in a slash has no file name: "/data/docs/" gives an empty string, so the
        // whole path is shown, while "/data/docs/a.txt" gives "a.txt".
        QString fileName = QFileInfo(top.filePath).fileName();
        if (fileName.isEmpty())
            fileName = top.filePath;
        m_topBlocker->setText(title(top.reason) + u": "_s + fileName);
    }
    // The failed-scan block reads the history, which the same refresh records after the report.
    showLastFailedScan();
}

// Runs after a report and whenever the history changes. Without a failed scan the whole block
// goes; with one, the reason and the path are hidden separately if the snapshot lacks them.
void MenuBarSnapshotView::showLastFailedScan()
{
    const std::optional<ScanSnapshot> failed = m_viewModel->lastFailedSnapshot();
    m_lastFailedBlock->setVisible(failed.has_value());
    if (!failed)
        return;
    m_lastFailedTime->setText(DisplayFormat::timeOfDay(failed->timestamp));
    m_lastFailedReason->setVisible(failed->topBlockerReason.has_value());
    if (failed->topBlockerReason)
        m_lastFailedReason->setText(title(*failed->topBlockerReason));
    m_lastFailedPath->setVisible(failed->topBlockerFilePath.has_value());
    if (failed->topBlockerFilePath)
        m_lastFailedPath->setText(*failed->topBlockerFilePath);
}

// Reads both texts afresh, so the signal needs to carry no value.
void MenuBarSnapshotView::showUpdateState()
{
    m_build->setText(tr("Build %1").arg(m_updateService->versionLabel()));
    m_updateStatus->setText(m_updateService->updateStatusLine());
}

void MenuBarSnapshotView::showSettings()
{
    const ViewSettings &settings = ViewSettings::instance();
    m_themePicker->setSelectedTag(settings.visualStyleRaw());
    // Without the blocker, setChecked would emit toggled and write the value just read back into
    // the settings.
    const QSignalBlocker blocker(m_terminologyToggle);
    m_terminologyToggle->setChecked(settings.showTerminologyOnDashboard());
}

// While a guide exists the call does nothing, so repeated clicks do not stack windows.
void MenuBarSnapshotView::presentTerminologyGuide()
{
    if (m_guide)
        return;
    // A window of its own: a dialog owned by the tray panel (a tool window) never
    // becomes the active window, so its keys would not reach it.
    m_guide = new TerminologyGuideView;
    m_guide->setAttribute(Qt::WA_DeleteOnClose);
    // The guide has no parent to delete it, so the panel's destruction is tied to it by hand.
    // Otherwise it goes when it is closed.
    connect(this, &QObject::destroyed, m_guide.data(), &QObject::deleteLater);
    // Over the panel, but whole on the panel's screen, title bar included: a panel at the
    // top edge would otherwise push the sheet's title and Close button above the screen.
    const QRect panel = geometry();
    // The screen is chosen by the panel's centre, so a panel lying across two screens uses the one
    // that holds its middle.
    const QRect available = availableGeometryAt(panel.center());
    TerminologyGuideView *guide = m_guide;
    // Taken before placement, which may make the guide smaller; a size read later could be the
    // reduced one. The lambda copies this and both rectangles, so placing again uses the values
    // from opening.
    const QSize wanted = guide->size();
    auto *placement = new WindowFrameWatch(guide, [guide, panel, available, wanted](const QMargins &frame) {
        guide->setGeometry(WindowPlacement::sheet(panel, wanted, guide->minimumSize(), available, frame));
    });
    // Placed before it opens, so it does not first appear somewhere else and then jump.
    placement->place();
    m_guide->open();
    // Its keys (Escape, Ctrl+W) work only once it is the active window.
    m_guide->raise();
    m_guide->activateWindow();
}

// The available area leaves out taskbars and docks. A point on no screen, such as a gap between
// monitors, falls back to the panel's own screen, then the primary one, and finally to a fixed
// rectangle, so callers need no null check.
QRect MenuBarSnapshotView::availableGeometryAt(const QPoint &point) const
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

void MenuBarSnapshotView::setWindowed(bool windowed)
{
    // An unchanged form returns early, which spares a visible panel from being hidden and its
    // native window from being replaced.
    if (windowed == m_windowed)
        return;
    // Set before the flags, so an event raised while they change already sees the new form.
    m_windowed = windowed;
    // New flags make a new native window; the panel is hidden until shown again.
    setWindowFlags(windowed ? panelWindowFlags : panelPopupFlags);
    // The two forms are painted differently, so the old picture cannot be kept.
    update();
}

void MenuBarSnapshotView::showNear(const QRect &anchor)
{
    // Comes first, since switching from the framed form hides the panel and would undo an earlier
    // show.
    setWindowed(false);
    adjustSize();
    const QPoint pointer = QCursor::pos();
    // An empty anchor has no useful centre, so the pointer picks the screen instead.
    const QRect available = availableGeometryAt(anchor.isEmpty() ? pointer : anchor.center());
    // Takes the larger value in each direction: a hint of 370 by 520 with a minimum of 380 by 400
    // gives 380 by 520.
    const QSize size = sizeHint().expandedTo(minimumSize());
    move(WindowPlacement::popupNear(anchor, pointer, size, available).topLeft());
    show();
    raise();
    // A window that was never active gets no WindowDeactivate, so without this a click elsewhere
    // would not close the pop-up.
    activateWindow();
}

void MenuBarSnapshotView::showAsWindow(const QRect &over)
{
    // A framed window already on screen is just brought forward, so it stays where the user has
    // moved it.
    if (isVisible() && m_windowed) {
        raise();
        activateWindow();
        return;
    }
    hide();
    setWindowed(true);
    adjustSize();
    // Kept in a field because the placement callback is made once and reused; it reads the
    // rectangle given by the latest call.
    m_windowOver = over;
    if (!m_windowPlacement) {
        // The screen and the size are worked out inside the callback, so each placement uses
        // current values, with the frame's margins passed in.
        m_windowPlacement = new WindowFrameWatch(this, [this](const QMargins &frame) {
            const QRect available =
                availableGeometryAt(m_windowOver.isEmpty() ? QCursor::pos() : m_windowOver.center());
            const QSize size = sizeHint().expandedTo(minimumSize());
            setGeometry(WindowPlacement::besideWindow(m_windowOver, size, available, frame));
        });
    }
    // The native window first, so that its frame is known where the platform knows it.
    winId();
    // Before show, so the window appears in its place.
    m_windowPlacement->place();
    show();
    raise();
    activateWindow();
}

// Hides the panel in either form if it is visible, and otherwise opens the pop-up.
void MenuBarSnapshotView::toggleNear(const QRect &anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    // Clicking the tray icon first takes activation away, so event hides the pop-up, and the
    // toggle may follow 120 ms later. That is under 300, so it is ignored and the panel stays
    // closed; at 300 ms or more it opens. Before the first such closing the time is invalid and
    // the check is skipped.
    if (m_closedOnDeactivation.isValid() && m_closedOnDeactivation.msecsTo(m_clock()) < sameClickMs)
        return;
    showNear(anchor);
}

bool MenuBarSnapshotView::event(QEvent *event)
{
    // Like the desktop's tray pop-ups: a click elsewhere closes it. The framed window stays.
    if (event->type() == QEvent::WindowDeactivate && !m_windowed && isVisible()) {
        // Stamped for this kind of closing only. After Escape or a toggle the panel is already
        // hidden when the deactivation arrives, so the time is left alone and the next toggle
        // opens it at once.
        m_closedOnDeactivation = m_clock();
        hide();
    }
    // The base class still gets the event, as its own handling of activation is needed too.
    return QWidget::event(event);
}

void MenuBarSnapshotView::keyPressEvent(QKeyEvent *event)
{
    // QWidget closes on Escape by itself only for Qt::Popup windows, and this one is Qt::Tool. In
    // the framed form the key goes on to the base class.
    if (event->key() == Qt::Key_Escape && !m_windowed) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarSnapshotView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows made by the program count; those from the window system, such as a restore after
    // minimising, do not.
    if (!event->spontaneous())
        m_viewModel->startAutoRefreshIfNeeded();
}

void MenuBarSnapshotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_windowed) {
        // Framed by the window manager: square and opaque to its edges.
        painter.fillRect(rect(), Theme::srgb(0.10, 0.12, 0.16));
        return;
    }
    QPainterPath panel;
    // Half a pixel inward, because a pen 1 wide is centred on its path. At a width of 380 the side
    // lines run at 0.5 and 379.5 and fill the outermost pixel columns, where an outline on the
    // edge would be half cut off.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Slightly see-through, which relies on the translucent attribute set in the constructor. The
    // border is drawn afterwards so that the fill does not cover it.
    painter.fillPath(panel, Theme::srgb(0.10, 0.12, 0.16, 0.97));
    painter.setPen(QPen(Theme::white(0.18), 1));
    painter.drawPath(panel);
}
