#pragma once

#include "Models/Clock.h"
#include "Views/TerminologyGuideView.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class AppUpdateService;
class DashboardViewModel;
class ElidedLabel;
class QCheckBox;
class QLabel;
class QPushButton;
class SegmentedPicker;
class WindowFrameWatch;

// The tray panel: the verdict at a glance (state, score, both scores, top blocker, last
// failed scan), the theme picker, Rescan (Ctrl+R), Export Proof, the update check and
// build status, the dashboard terminology toggle and the terminology guide. 380 wide;
// every showing starts the coordinator's automatic refresh. Shown by the tray icon, it
// closes like the desktop's other tray pop-ups: on Escape and when it loses activation.
class MenuBarSnapshotView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarSnapshotView)

public:
    // The clock times the closing on lost activation against the icon's toggle.
    MenuBarSnapshotView(DashboardViewModel *viewModel, AppUpdateService *updateService,
                        QWidget *parent = nullptr, Clock clock = systemNow);

    // Shows the panel as the tray's frameless pop-up near the icon's rectangle, or at the
    // pointer when that is empty.
    void showNear(const QRect &anchor);
    // Hides the pop-up when shown, else shows it. A click on the icon first takes the
    // activation from the pop-up, which closes it; the toggle that click then sends comes
    // within a moment of that closing and leaves the pop-up closed.
    void toggleNear(const QRect &anchor);
    // Shows the panel in a small framed window of its own, at the top right of the given
    // window's rectangle: the way to it where the desktop has no tray.
    void showAsWindow(const QRect &over);
    bool isWindowed() const { return m_windowed; }

    QLabel *headerSymbol() const { return m_headerSymbol; }
    QString headerSymbolName() const { return m_headerSymbolName; }
    QLabel *headerText() const { return m_headerText; }
    QLabel *scoreText() const { return m_score; }
    QLabel *verdictText() const { return m_verdict; }
    QLabel *scoresText() const { return m_scores; }
    QWidget *topBlockerBlock() const { return m_topBlockerBlock; }
    ElidedLabel *topBlockerText() const { return m_topBlocker; }
    QWidget *lastFailedBlock() const { return m_lastFailedBlock; }
    QLabel *lastFailedTime() const { return m_lastFailedTime; }
    QLabel *lastFailedReason() const { return m_lastFailedReason; }
    ElidedLabel *lastFailedPath() const { return m_lastFailedPath; }
    SegmentedPicker *themePicker() const { return m_themePicker; }
    QPushButton *rescanButton() const { return m_rescan; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *checkForUpdatesButton() const { return m_checkForUpdates; }
    QLabel *buildText() const { return m_build; }
    ElidedLabel *updateStatusText() const { return m_updateStatus; }
    QCheckBox *terminologyToggle() const { return m_terminologyToggle; }
    QPushButton *terminologyGuideButton() const { return m_guideButton; }
    TerminologyGuideView *terminologyGuide() const { return m_guide; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showReport();
    void showLastFailedScan();
    void showUpdateState();
    void showSettings();
    void presentTerminologyGuide();
    void setWindowed(bool windowed);
    QRect availableGeometryAt(const QPoint &point) const;

    DashboardViewModel *m_viewModel;
    AppUpdateService *m_updateService;
    QLabel *m_headerSymbol = nullptr;
    QString m_headerSymbolName;
    QLabel *m_headerText = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_verdict = nullptr;
    QLabel *m_scores = nullptr;
    QWidget *m_topBlockerBlock = nullptr;
    ElidedLabel *m_topBlocker = nullptr;
    QWidget *m_lastFailedBlock = nullptr;
    QLabel *m_lastFailedTime = nullptr;
    QLabel *m_lastFailedReason = nullptr;
    ElidedLabel *m_lastFailedPath = nullptr;
    SegmentedPicker *m_themePicker = nullptr;
    QPushButton *m_rescan = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_checkForUpdates = nullptr;
    QLabel *m_build = nullptr;
    ElidedLabel *m_updateStatus = nullptr;
    QCheckBox *m_terminologyToggle = nullptr;
    QPushButton *m_guideButton = nullptr;
    QPointer<TerminologyGuideView> m_guide;
    WindowFrameWatch *m_windowPlacement = nullptr;
    QRect m_windowOver;
    Clock m_clock;
    QDateTime m_closedOnDeactivation;
    bool m_windowed = false;
};
