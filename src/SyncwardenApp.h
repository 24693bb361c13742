#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class AppUpdateService;
class QAction;
class DashboardViewModel;
class MainTabShellView;
class MenuBarSnapshotView;
class QMainWindow;
class QMenu;
class QTimer;
class TrayPresence;
class WindowFrameWatch;

// The application: one coordinator and one update service for the whole process, the
// main window with the tab shell and its menu, and the tray icon with its panel. The
// icon follows the report's health state.
class SyncwardenApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncwardenApp)

public:
    // Null collaborators are made with their defaults. trayAvailable tells whether the
    // desktop has a tray now, without waiting; it is asked again from time to time, since a
    // tray can come and go during the session. Without one, the desktop's tray presence
    // answers, and its announcements are followed at once.
    explicit SyncwardenApp(DashboardViewModel *viewModel = nullptr, AppUpdateService *updateService = nullptr,
                           std::function<bool()> trayAvailable = {}, QObject *parent = nullptr);
    ~SyncwardenApp() override;

    // Shows the main window and, where the desktop has a tray, the tray icon.
    void start();
    // The first showing sizes and places the window to fit the screen's free area.
    void showMainWindow();

    DashboardViewModel *viewModel() const { return m_viewModel; }
    AppUpdateService *updateService() const { return m_updateService; }
    QMainWindow *mainWindow() const { return m_mainWindow.get(); }
    MainTabShellView *tabShell() const { return m_shell; }
    MenuBarSnapshotView *panel() const { return m_panel.get(); }
    // Null until the desktop has had a tray; hidden while the tray is gone.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    // "Show Panel" of the application menu, shown only while there is no tray.
    QAction *showPanelAction() const { return m_showPanel; }
    // Opens the panel in a small window of its own, over the main window.
    void showPanelWindow();
    // Where a tray has appeared since, its icon takes over from "Show Panel"; where the
    // tray has gone, "Show Panel" takes over from the icon.
    void checkForTray();
    // The symbol name of the tray icon for the current report.
    QString menuBarSymbol() const;

private:
    void buildMainWindow();
    void buildTray();
    void placeMainWindow(const QMargins &frame);
    void showTrayState();

    DashboardViewModel *m_viewModel;
    AppUpdateService *m_updateService;
    std::unique_ptr<QMainWindow> m_mainWindow;
    MainTabShellView *m_shell = nullptr;
    std::unique_ptr<MenuBarSnapshotView> m_panel;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon *m_trayIcon = nullptr;
    std::unique_ptr<TrayPresence> m_trayPresence;
    std::function<bool()> m_trayAvailable;
    QAction *m_showPanel = nullptr;
    QTimer *m_trayWatch = nullptr;
    WindowFrameWatch *m_mainWindowPlacement = nullptr;
    QSize m_shellMinimum;
    bool m_started = false;
};
