#pragma once

#include "Models/Domain.h"
#include "Views/TerminologyGuideView.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>

class CapsuleView;
class DashboardViewModel;
class PremiumCard;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SegmentedPicker;

class ToggleSwitch;

// The overview tab: a scrolling column of cards, at most 980 wide, topped by the header
// card with the status capsule, Rescan, the Style picker, the optional Terminology
// button and the Motion switch. Every showing asks the coordinator for a refresh.
class DashboardView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardView)

public:
    explicit DashboardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Puts a further card at the end of the column; a card narrower than the column is centred.
    void addCard(PremiumCard *card);
    QWidget *column() const { return m_column; }
    PremiumCard *headerCard() const { return m_headerCard; }
    CapsuleView *statusCapsule() const { return m_statusCapsule; }
    QPushButton *rescanButton() const { return m_rescan; }
    ProgressSpinner *rescanSpinner() const { return m_spinner; }
    SegmentedPicker *stylePicker() const { return m_stylePicker; }
    QPushButton *terminologyButton() const { return m_terminology; }
    ToggleSwitch *motionSwitch() const { return m_motion; }
    // How long the change of a new report takes with motion on.
    static constexpr int reportSpringMs = 520;

    // The open terminology sheet, or null.
    TerminologyGuideView *terminologyGuide() const { return m_guide; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PremiumCard *buildHeaderCard();
    void showStatus();
    void showScanning();
    void showSettings();
    void presentTerminologyGuide();

    DashboardViewModel *m_viewModel;
    QWidget *m_column;
    QVBoxLayout *m_cards;
    PremiumCard *m_headerCard = nullptr;
    CapsuleView *m_statusCapsule = nullptr;
    QPushButton *m_rescan = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    SegmentedPicker *m_stylePicker = nullptr;
    QPushButton *m_terminology = nullptr;
    ToggleSwitch *m_motion = nullptr;
    QPointer<TerminologyGuideView> m_guide;
    // The report the page shows, to tell a new one from a repeat.
    std::optional<SyncHealthReport> m_shownReport;
};
