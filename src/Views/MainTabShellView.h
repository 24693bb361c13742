#pragma once

#include "Models/AppTab.h"

#include <QProcessEnvironment>
#include <QWidget>

#include <map>
#include <optional>

class AppBackdropView;
class AppUpdateService;
class CapsuleView;
class DashboardViewModel;
class ElidedLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The main window's root: the backdrop, the tab bar (six tab buttons, the "+7" menu,
// the build label, Rescan, the update status line), a divider and the selected page.
// Every showing starts the coordinator's automatic refresh.
class MainTabShellView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTabShellView)

public:
    // The environment is read once, for SYNCWARDEN_DEMO_TAB.
    MainTabShellView(DashboardViewModel *viewModel, AppUpdateService *updateService,
                     QWidget *parent = nullptr,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // The tab a window opens on: the demo tab when it names one exactly, else the overview.
    static AppTab initialTab(const QProcessEnvironment &environment);

    AppTab selectedTab() const { return m_selectedTab; }
    void selectTab(AppTab tab);
    QWidget *currentPage() const { return m_page; }
    AppBackdropView *backdrop() const { return m_backdrop; }
    CapsuleView *tabButton(AppTab tab) const;
    CapsuleView *extraMenuButton() const { return m_extraMenuButton; }
    QMenu *extraMenu() const { return m_extraMenu; }
    CapsuleView *extraTabLabel() const { return m_extraTabLabel; }
    CapsuleView *buildLabel() const { return m_buildLabel; }
    QPushButton *rescanButton() const { return m_rescan; }
    ElidedLabel *updateStatusLine() const { return m_statusLine; }
    QScrollArea *tabScroller() const { return m_tabScroller; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTabBar();
    QWidget *contentView(AppTab tab);
    void showSelection();
    void keepSelectionInView();
    void showUpdateStatus();

    DashboardViewModel *m_viewModel;
    AppUpdateService *m_updateService;
    AppTab m_selectedTab;
    AppBackdropView *m_backdrop;
    QVBoxLayout *m_pageHolder = nullptr;
    QWidget *m_page = nullptr;
    std::map<AppTab, CapsuleView *> m_tabButtons;
    CapsuleView *m_extraMenuButton = nullptr;
    QMenu *m_extraMenu = nullptr;
    CapsuleView *m_extraTabLabel = nullptr;
    CapsuleView *m_buildLabel = nullptr;
    QPushButton *m_rescan = nullptr;
    ElidedLabel *m_statusLine = nullptr;
    QScrollArea *m_tabScroller = nullptr;
};
