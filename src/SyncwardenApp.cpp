#include "SyncwardenApp.h"

#include "Platform/TerminationSignal.h"
#include "Platform/TrayPresence.h"
#include "Services/AppUpdateService.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/MainTabShellView.h"
#include "Views/MenuBarSnapshotView.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/WindowFrameWatch.h"
#include "Views/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// How often the desktop is asked again whether it has a tray.
constexpr int trayWatchMs = 3000;
// The main window's first size, where the screen holds it.
constexpr QSize wantedMainWindowSize(1100, 800);

} // namespace

SyncwardenApp::SyncwardenApp(DashboardViewModel *viewModel, AppUpdateService *updateService,
                             std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent), m_viewModel(viewModel ? viewModel : new DashboardViewModel),
      m_updateService(updateService ? updateService : new AppUpdateService),
      m_trayAvailable(std::move(trayAvailable))
{
    m_viewModel->setParent(this);
    m_updateService->setParent(this);
    buildMainWindow();
    m_panel = std::make_unique<MenuBarSnapshotView>(m_viewModel, m_updateService);
    if (!m_trayAvailable) {
        // Qt's own isSystemTrayAvailable() waits for the session bus on every call where the
        // desktop has a StatusNotifierWatcher; the presence keeps what the bus announced.
        m_trayPresence = systemTrayPresence();
        connect(m_trayPresence.get(), &TrayPresence::changed, this, &SyncwardenApp::checkForTray);
        m_trayAvailable = [presence = m_trayPresence.get()] { return presence->isAvailable(); };
    }
    // Without a tray the panel, its guide, its toggle and its export are reached through
    // the application menu, for as long as there is none.
    m_trayWatch = new QTimer(this);
    m_trayWatch->setInterval(trayWatchMs);
    connect(m_trayWatch, &QTimer::timeout, this, &SyncwardenApp::checkForTray);
    m_trayWatch->start();
    checkForTray();
}

SyncwardenApp::~SyncwardenApp()
{
    // The windows observe the coordinator, so they go before it.
    delete m_trayIcon;
    m_trayIcon = nullptr;
    m_panel.reset();
    m_mainWindow.reset();
}

void SyncwardenApp::buildMainWindow()
{
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setObjectName(u"mainWindow"_s);
    m_mainWindow->setWindowTitle(tr("Syncwarden"));
    m_mainWindow->setWindowIcon(
        SymbolIcons::icon(u"checkmark.seal.fill"_s, Theme::named(Theme::NamedColor::teal)));
    m_shell = new MainTabShellView(m_viewModel, m_updateService);
    m_mainWindow->setCentralWidget(m_shell);
    m_mainWindow->resize(wantedMainWindowSize);
    m_shellMinimum = m_shell->minimumSize();

    // The window is dark in both looks; a light menu strip above it would glare.
    m_mainWindow->menuBar()->setStyleSheet(Theme::menuStyle());
    QMenu *menu = m_mainWindow->menuBar()->addMenu(tr("Syncwarden"));
    menu->setObjectName(u"applicationMenu"_s);
    QAction *about = menu->addAction(tr("About Syncwarden"));
    about->setObjectName(u"aboutAction"_s);
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(m_mainWindow.get(), tr("About Syncwarden"),
                           tr("Syncwarden\n%1").arg(m_updateService->versionLabel()));
    });
    QAction *check = menu->addAction(tr("Check for Updates..."));
    check->setObjectName(u"checkForUpdatesAction"_s);
    check->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(check, &QAction::triggered, m_updateService, &AppUpdateService::checkForUpdates);
    QAction *notes = menu->addAction(tr("Open Release Notes"));
    notes->setObjectName(u"openReleaseNotesAction"_s);
    connect(notes, &QAction::triggered, m_updateService, &AppUpdateService::openReleaseNotes);
    m_showPanel = menu->addAction(tr("Show Panel"));
    m_showPanel->setObjectName(u"showPanelAction"_s);
    connect(m_showPanel, &QAction::triggered, this, &SyncwardenApp::showPanelWindow);
    menu->addSeparator();
    QAction *quit = menu->addAction(tr("Quit Syncwarden"));
    quit->setObjectName(u"quitAction"_s);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void SyncwardenApp::buildTray()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setObjectName(u"trayIcon"_s);
    m_trayMenu = std::make_unique<QMenu>();
    QAction *open = m_trayMenu->addAction(tr("Open Syncwarden"));
    open->setObjectName(u"trayOpenAction"_s);
    connect(open, &QAction::triggered, this, &SyncwardenApp::showMainWindow);
    QAction *quit = m_trayMenu->addAction(tr("Quit Syncwarden"));
    quit->setObjectName(u"trayQuitAction"_s);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click also sends a Trigger for its first press; toggling on both would
        // close the panel it just opened.
        if (reason == QSystemTrayIcon::Trigger)
            m_panel->toggleNear(m_trayIcon->geometry());
    });
    connect(m_viewModel, &DashboardViewModel::reportChanged, this, &SyncwardenApp::showTrayState);
    showTrayState();
}

void SyncwardenApp::start()
{
    // The coordinator and its timer outlive the main window, as a tray application does.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM quits like "Quit Syncwarden": through the event loop, so waiting writes finish.
    connect(new TerminationSignal(this), &TerminationSignal::received, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    m_started = true;
    showMainWindow();
    checkForTray();
}

void SyncwardenApp::showPanelWindow()
{
    m_panel->showAsWindow(m_mainWindow->isVisible() ? m_mainWindow->frameGeometry() : QRect());
}

void SyncwardenApp::checkForTray()
{
    const bool available = m_trayAvailable && m_trayAvailable();
    if (available && !m_trayIcon)
        buildTray();
    if (m_trayIcon && m_trayIcon->isVisible() != (available && m_started))
        m_trayIcon->setVisible(available && m_started);
    m_showPanel->setVisible(!available);
}

void SyncwardenApp::placeMainWindow(const QMargins &frame)
{
    const QScreen *screen = m_mainWindow->screen();
    if (!screen)
        return;
    // The menu strip sits above the shell inside the window.
    const QSize chrome(0, m_mainWindow->menuBar()->sizeHint().height());
    const WindowPlacement::Fit fit = WindowPlacement::mainWindow(
        wantedMainWindowSize, m_shellMinimum + chrome, screen->availableGeometry(), frame);
    // Where the screen is smaller than the shell's minimum, its pages scroll instead.
    m_shell->setMinimumSize(fit.minimum - chrome);
    // The window takes the new minimum now, not at its next layout, or the old one would
    // keep it from shrinking to the geometry.
    m_mainWindow->layout()->activate();
    m_mainWindow->setGeometry(fit.geometry);
}

void SyncwardenApp::showMainWindow()
{
    if (!m_mainWindowPlacement) {
        m_mainWindowPlacement = new WindowFrameWatch(
            m_mainWindow.get(), [this](const QMargins &frame) { placeMainWindow(frame); });
        m_mainWindowPlacement->place();
    }
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

QString SyncwardenApp::menuBarSymbol() const
{
    return Theme::stateSymbol(m_viewModel->report().status);
}

void SyncwardenApp::showTrayState()
{
    const HealthState state = m_viewModel->report().status;
    m_trayIcon->setIcon(SymbolIcons::icon(menuBarSymbol(), Theme::stateColor(state)));
    // The words say what the colour says.
    m_trayIcon->setToolTip(tr("Syncwarden: %1 %2").arg(Theme::colorWord(state), Theme::stateLabel(state)));
}
