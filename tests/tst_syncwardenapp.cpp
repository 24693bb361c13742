/*
 * Runs a whole SyncwardenApp and checks how its tray icon, main window, application menu and panel
 * work together. An app is built from a fixture coordinator, a fixture update service and a
 * callback that says whether the desktop has a tray, so a test decides that answer and can change
 * it while the app lives. A coordinator scans in the background, and showing a window or the panel
 * can start a scan. The tests therefore wait for idle before they expect a new scan or a new
 * report. Settings and the temporary directory are made fresh before a test and shared by its
 * steps.
 */
#include "PictureFixture.h"
#include "SyncwardenApp.h"
#include "ViewFixture.h"
#include "Views/MainTabShellView.h"
#include "Views/MenuBarSnapshotView.h"
#include "Views/SymbolIcons.h"
#include "Views/TerminologyGuideView.h"
#include "Views/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;
using ViewFixture::Scenario;

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each test, also when a check in the test fails.
class TestSyncwardenApp final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void trayIconFollowsTheReport();
    void mainWindowAndItsMenu();
    void trayMenuOpensAndQuits();
    void closingTheMainWindowKeepsTheCoordinator();
    void noTrayStillRunsTheMainWindow();
    void noTrayOffersThePanelInAWindow();
    void aTrayThatAppearsLaterTakesOver();
    void aTrayThatGoesAwayHandsBackToShowPanel();
    void mainWindowFitsItsScreen();

private:
    std::unique_ptr<SyncwardenApp> makeApp(bool tray = true);

    // Directory given to the coordinator and to the watched scenarios. init replaces it, so no
    // test sees files of the one before.
    FileFixture::TemporaryDir m_dir;
};

void TestSyncwardenApp::init()
{
    // Clearing comes first: done the other way round, it would wipe the motion setting written on
    // the next line.
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
}

void TestSyncwardenApp::cleanup()
{
    // The app is a local of the test function, so it is already destroyed when the directory it
    // worked in is let go.
    m_dir.reset();
}

// The callback takes the flag by value because the app keeps asking after this function has
// returned; a reference to the parameter would dangle. Tests that change the answer midway build
// the app themselves.
std::unique_ptr<SyncwardenApp> TestSyncwardenApp::makeApp(bool tray)
{
    return std::make_unique<SyncwardenApp>(ViewFixture::makeCoordinator(m_dir->path()),
                                           ViewFixture::makeUpdateService(), [tray] { return tray; });
}

void TestSyncwardenApp::trayIconFollowsTheReport()
{
    auto app = makeApp();
    QSystemTrayIcon *tray = app->trayIcon();
    QVERIFY(tray);
    // Nothing has been started or refreshed yet, so this is what the tray shows before the first
    // report: the warning symbol, not an empty icon.
    QCOMPARE(app->menuBarSymbol(), u"exclamationmark.triangle.fill"_s);
    QCOMPARE(tray->toolTip(), u"Syncwarden: Yellow Needs Attention"_s);
    // QImage comparison also takes the pixel format into account. Both lambdas therefore convert
    // to the same format and use the same size, 32, so that a difference can only come from the
    // drawing or its colour.
    const auto iconImage = [tray] {
        return tray->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto symbolImage = [](const QString &name, HealthState state) {
        return SymbolIcons::image(name, Theme::stateColor(state), 32).convertToFormat(QImage::Format_ARGB32);
    };
    QCOMPARE(iconImage(), symbolImage(u"exclamationmark.triangle.fill"_s, HealthState::warning));

    // No user action: a refresh publishes a safe report and the icon turns.
    ViewFixture::watch(app->viewModel(), m_dir->path(), Scenario::safe);
    // The wait ends after the refresh, so the checks below can read the report and the icon
    // directly, without polling.
    QVERIFY(ViewFixture::refreshAndWait(app->viewModel()));
    QCOMPARE(app->viewModel()->report().status, HealthState::safe);
    QCOMPARE(app->menuBarSymbol(), u"checkmark.seal.fill"_s);
    QCOMPARE(tray->toolTip(), u"Syncwarden: Green Safe"_s);
    QCOMPARE(iconImage(), symbolImage(u"checkmark.seal.fill"_s, HealthState::safe));

    // A second change, from safe to danger, shows that the icon keeps following the report and is
    // not just set once.
    ViewFixture::watch(app->viewModel(), m_dir->path(), Scenario::danger);
    QVERIFY(ViewFixture::refreshAndWait(app->viewModel()));
    QCOMPARE(app->menuBarSymbol(), u"xmark.octagon.fill"_s);
    QCOMPARE(iconImage(), symbolImage(u"xmark.octagon.fill"_s, HealthState::danger));
}

void TestSyncwardenApp::mainWindowAndItsMenu()
{
    auto app = makeApp();
    QMainWindow *window = app->mainWindow();
    QCOMPARE(window->windowTitle(), u"Syncwarden"_s);
    QCOMPARE(window->centralWidget(), app->tabShell());
    const QList<QAction *> menus = window->menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QStringList items;
    QList<QKeySequence> shortcuts;
    // Texts and shortcuts are collected in step, so an index means the same item in both lists: 1
    // is the update check, 2 the release notes. The list comparison below ends the test on a
    // mismatch, which keeps those indexes in range.
    for (QAction *item : menus.first()->menu()->actions()) {
        // "Show Panel" is there only while the desktop has no tray.
        if (item->isSeparator() || !item->isVisible())
            continue;
        items.append(item->text());
        shortcuts.append(item->shortcut());
    }
    QCOMPARE(items, (QStringList{u"About Syncwarden"_s, u"Check for Updates..."_s, u"Open Release Notes"_s,
                                 u"Quit Syncwarden"_s}));
    QCOMPARE(shortcuts[1], QKeySequence(Qt::CTRL | Qt::Key_U));
    QVERIFY(shortcuts[2].isEmpty());

    // Ctrl+U in the active main window checks for updates.
    app->start();
    // A window shortcut fires only while its window is active; being visible is not enough.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The spy must exist before the key press or it could miss the signal. The count is then
    // polled, as the change need not come within the key event.
    QSignalSpy status(app->updateService(), &AppUpdateService::updateStatusLineChanged);
    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);
    QTRY_COMPARE(status.count(), 1);
    QVERIFY(app->updateService()->updateStatusLine().startsWith(u"Opened downloads page at "_s));
}

void TestSyncwardenApp::trayMenuOpensAndQuits()
{
    auto app = makeApp();
    QMenu *menu = app->trayIcon()->contextMenu();
    QVERIFY(menu);
    QStringList items;
    for (QAction *item : menu->actions())
        items.append(item->text());
    QCOMPARE(items, (QStringList{u"Open Syncwarden"_s, u"Quit Syncwarden"_s}));
    // The app was built but not started, so the window is still hidden and its showing below can
    // only come from the menu item.
    QVERIFY(!app->mainWindow()->isVisible());
    menu->actions().first()->trigger();
    QVERIFY(app->mainWindow()->isVisible());
    ViewFixture::waitIdle(app->viewModel());

    // Activating the icon toggles the panel.
    emit app->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(app->panel()->isVisible());
    emit app->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!app->panel()->isVisible());
    // A double click presses twice: the first press opens the panel, the second is no toggle.
    emit app->trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit app->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(app->panel()->isVisible());
    QVERIFY(ViewFixture::waitIdle(app->viewModel()));
}

void TestSyncwardenApp::closingTheMainWindowKeepsTheCoordinator()
{
    auto app = makeApp();
    // A QPointer turns null when its object is deleted. That lets the check after the close tell a
    // living coordinator from a destroyed one, where a plain pointer would dangle.
    QPointer<DashboardViewModel> coordinator = app->viewModel();
    app->start();
    QVERIFY(QTest::qWaitForWindowExposed(app->mainWindow()));
    // The scan begun by start has to end here; otherwise the scanning check after the panel is
    // shown could pass on that old scan.
    QVERIFY(ViewFixture::waitIdle(coordinator));
    // With Qt's default of true, closing the only open window would end the application and leave
    // the tray icon with nothing behind it.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    app->mainWindow()->close();
    QVERIFY(!app->mainWindow()->isVisible());
    QVERIFY(coordinator);
    // The panel still works and its showing still refreshes.
    ViewFixture::watch(coordinator, m_dir->path(), Scenario::safe);
    app->panel()->show();
    // No events are processed between show and this check, so the scan must begin within the show
    // call itself.
    QVERIFY(coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(coordinator));
    QCOMPARE(coordinator->report().status, HealthState::safe);
}

void TestSyncwardenApp::noTrayStillRunsTheMainWindow()
{
    auto app = makeApp(false);
    // Without a tray there is no icon object at all, so callers of trayIcon have to expect null.
    QVERIFY(!app->trayIcon());
    app->start();
    QVERIFY(QTest::qWaitForWindowExposed(app->mainWindow()));
    QVERIFY(app->viewModel()->isScanning());
    QVERIFY(ViewFixture::waitIdle(app->viewModel()));
}

void TestSyncwardenApp::noTrayOffersThePanelInAWindow()
{
    auto app = makeApp(false);
    QVERIFY(app->showPanelAction()->isVisible());
    QCOMPARE(app->showPanelAction()->text(), u"Show Panel"_s);
    // The action belongs to the application menu, the same one that holds About and Quit, and is
    // not a loose action of the window.
    QCOMPARE(app->showPanelAction()->parent(), app->mainWindow()->menuBar()->actions().first()->menu());
    app->start();
    QVERIFY(QTest::qWaitForWindowExposed(app->mainWindow()));
    QVERIFY(ViewFixture::waitIdle(app->viewModel()));

    QMenu *menu = app->mainWindow()->menuBar()->actions().first()->menu();
    // popup returns at once, while exec would block the test until the menu closes. The position
    // is just below the menu bar.
    menu->popup(app->mainWindow()->mapToGlobal(QPoint(0, app->mainWindow()->menuBar()->height())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // An action can count as visible and still have no row; a height above zero proves that the
    // shown menu laid it out.
    QVERIFY(menu->actionGeometry(app->showPanelAction()).height() > 0);
    QVERIFY(PictureFixture::saveImage(menu->grab().toImage(), u"application-menu-no-tray"_s));
    // An open popup holds the mouse, so it is hidden before the panel is used.
    menu->hide();

    // The same panel, in a framed window of its own, on screen; its showing refreshes.
    app->showPanelAction()->trigger();
    MenuBarSnapshotView *panel = app->panel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(panel->isWindowed());
    // The frame hint and the window type are separate parts of the flags. Checking both rules out
    // a frameless window as well as a popup or tool window.
    QVERIFY(!(panel->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(panel->windowType(), Qt::Window);
    QVERIFY(app->viewModel()->isScanning());
    // The frame geometry includes the title bar and borders, so these must lie on the screen too.
    // The long message gives both sizes when they do not.
    const QRect screen = panel->screen()->availableGeometry();
    QVERIFY2(screen.contains(panel->frameGeometry()),
             qPrintable(u"%1,%2 %3x%4 on %5x%6"_s.arg(panel->frameGeometry().x())
                            .arg(panel->frameGeometry().y())
                            .arg(panel->frameGeometry().width())
                            .arg(panel->frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // The panel has to open over or partly over the main window, not in some far corner of a large
    // screen.
    QVERIFY(app->mainWindow()->frameGeometry().intersects(panel->frameGeometry()));
    QVERIFY(ViewFixture::waitIdle(app->viewModel()));
    QVERIFY(PictureFixture::saveImage(panel->grab().toImage(), u"panel-window"_s));

    // What only the panel offers is reached from there: the guide and the dashboard toggle.
    QTest::mouseClick(panel->terminologyGuideButton(), Qt::LeftButton);
    QVERIFY(panel->terminologyGuide());
    QVERIFY(QTest::qWaitForWindowExposed(panel->terminologyGuide()));
    panel->terminologyGuide()->close();
    panel->terminologyToggle()->click();
    // init cleared the settings and a missing key reads as false, so a toggle that is not stored
    // fails here.
    QVERIFY(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"showTerminologyOnDashboard"_s).toBool());

    // Choosing it again while open brings the same window forward.
    app->showPanelAction()->trigger();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isWindowed());
}

void TestSyncwardenApp::aTrayThatAppearsLaterTakesOver()
{
    // The callback holds this variable by reference, so the test can switch the tray on later. It
    // is declared before the app and thus outlives it.
    bool tray = false;
    SyncwardenApp app(ViewFixture::makeCoordinator(m_dir->path()), ViewFixture::makeUpdateService(),
                      [&tray] { return tray; });
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QVERIFY(ViewFixture::waitIdle(app.viewModel()));
    // Asking while the answer is still no must leave everything as it was: no icon, and the menu
    // item still there.
    app.checkForTray();
    QVERIFY(!app.trayIcon());
    QVERIFY(app.showPanelAction()->isVisible());
    // The panel is left open as a window on purpose, so that the tray takes over while it is
    // showing.
    app.showPanelAction()->trigger();
    QVERIFY(app.panel()->isWindowed());
    QVERIFY(ViewFixture::waitIdle(app.viewModel()));

    tray = true;
    app.checkForTray();
    QSystemTrayIcon *icon = app.trayIcon();
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QVERIFY(!app.showPanelAction()->isVisible());
    QCOMPARE(icon->toolTip(), u"Syncwarden: Yellow Needs Attention"_s);
    // The icon toggles the panel as usual: first it closes the open window, then it opens
    // the frameless panel by the icon.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!app.panel()->isVisible());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(app.panel()->isVisible());
    // The change from framed window to frameless panel shows at this next opening, after the icon
    // has closed the old window.
    QVERIFY(!app.panel()->isWindowed());
    QVERIFY(app.panel()->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(ViewFixture::waitIdle(app.viewModel()));
    // Asking again changes nothing.
    app.checkForTray();
    // The same pointer means that no second icon was made for a tray that is already in use.
    QCOMPARE(app.trayIcon(), icon);
}

void TestSyncwardenApp::aTrayThatGoesAwayHandsBackToShowPanel()
{
    bool tray = true;
    SyncwardenApp app(ViewFixture::makeCoordinator(m_dir->path()), ViewFixture::makeUpdateService(),
                      [&tray] { return tray; });
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QVERIFY(ViewFixture::waitIdle(app.viewModel()));
    // This pointer is used again after the tray has gone. The app must therefore hide the icon and
    // keep the object; deleting it would leave the pointer dangling here.
    QSystemTrayIcon *icon = app.trayIcon();
    QVERIFY(icon && icon->isVisible());
    QVERIFY(!app.showPanelAction()->isVisible());

    tray = false;
    app.checkForTray();
    QVERIFY(!icon->isVisible());
    QVERIFY(app.showPanelAction()->isVisible());
    app.showPanelAction()->trigger();
    QVERIFY(app.panel()->isWindowed());
    QVERIFY(QTest::qWaitForWindowExposed(app.panel()));
    QVERIFY(ViewFixture::waitIdle(app.viewModel()));

    // And back: the same icon again.
    tray = true;
    app.checkForTray();
    QCOMPARE(app.trayIcon(), icon);
    QVERIFY(icon->isVisible());
    QVERIFY(!app.showPanelAction()->isVisible());
}

void TestSyncwardenApp::mainWindowFitsItsScreen()
{
    auto app = makeApp();
    app->start();
    QMainWindow *window = app->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(ViewFixture::waitIdle(app->viewModel()));
    // The test platform's screen is smaller than the window's usual 1100x800.
    const QRect available = window->screen()->availableGeometry();
    // A precondition of the test: on a screen that holds the full window nothing would need to
    // shrink, and the checks below would prove little.
    QVERIFY(available.width() < 1100 || available.height() < 800);
    const auto text = [](const QRect &r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(text(window->frameGeometry()) + u" on "_s + text(available)));
    QVERIFY(window->minimumSize().width() <= available.width());
    QVERIFY(window->minimumSizeHint().height() <= available.height());
    // The smallest width is 860 where the screen holds it, else the screen's, frame included.
    const int frameWidth = window->frameGeometry().width() - window->width();
    QCOMPARE(window->minimumSizeHint().width(), qMin(860, available.width() - frameWidth));
    QVERIFY(PictureFixture::saveImage(window->grab().toImage(), u"main-window-small-screen"_s));
}

// Widgets need a full QApplication, which this macro creates. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSyncwardenApp)
#include "tst_syncwardenapp.moc"
