#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/TerminologyGuideView.h"

#include <QPointer>

#include <optional>

class CapsuleView;
class AuditTimelineCardView;
class AwarenessCardView;
class BlockersCardView;
class DashboardViewModel;
class NextActionsCardView;
class PremiumCard;
class ProgressSpinner;
class QLabel;
class QPushButton;
class SegmentedPicker;
class ToggleSwitch;
class TrustCardView;
class WatchlistCardView;

// The overview tab: the page frame without a heading, holding a column of cards: the header card with
// the status capsule, Rescan, the Style picker, the optional Terminology button and the
// Motion switch, then the trust, awareness, blockers, next-actions, watchlist and
// audit-timeline cards. Every showing asks the coordinator for a refresh. The clock
// gives the blockers' ages.
class DashboardView final : public PremiumTabScaffold
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardView)

public:
    explicit DashboardView(DashboardViewModel *viewModel, QWidget *parent = nullptr, Clock clock = systemNow);

    // Puts a further card at the end of the column; a card narrower than the column is centred.
    void addCard(PremiumCard *card);
    PremiumCard *headerCard() const { return m_headerCard; }
    CapsuleView *statusCapsule() const { return m_statusCapsule; }
    QPushButton *rescanButton() const { return m_rescan; }
    ProgressSpinner *rescanSpinner() const { return m_spinner; }
    SegmentedPicker *stylePicker() const { return m_stylePicker; }
    QPushButton *terminologyButton() const { return m_terminology; }
    ToggleSwitch *motionSwitch() const { return m_motion; }
    TrustCardView *trustCard() const { return m_trust; }
    AwarenessCardView *awarenessCard() const { return m_awareness; }
    BlockersCardView *blockersCard() const { return m_blockers; }
    NextActionsCardView *actionsCard() const { return m_actions; }
    WatchlistCardView *watchlistCard() const { return m_watchlistCard; }
    AuditTimelineCardView *timelineCard() const { return m_timeline; }
    // The seven cards in their column order.
    QList<PremiumCard *> cards() const;
    // How long the change of a new report takes with motion on.
    static constexpr int reportSpringMs = 520;

    // The open terminology sheet, or null.
    TerminologyGuideView *terminologyGuide() const { return m_guide; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PremiumCard *buildHeaderCard();
    PremiumCard *wrapCard(QWidget *content);
    // Redraws the cards once, after the coordinator's current publishing step has ended.
    void scheduleCardRedraw();
    void redrawCards();
    void showStatus();
    void showScanning();
    void showSettings();
    void presentTerminologyGuide();

    DashboardViewModel *m_viewModel;
    PremiumCard *m_headerCard = nullptr;
    CapsuleView *m_statusCapsule = nullptr;
    QPushButton *m_rescan = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    SegmentedPicker *m_stylePicker = nullptr;
    QPushButton *m_terminology = nullptr;
    ToggleSwitch *m_motion = nullptr;
    TrustCardView *m_trust = nullptr;
    AwarenessCardView *m_awareness = nullptr;
    BlockersCardView *m_blockers = nullptr;
    NextActionsCardView *m_actions = nullptr;
    WatchlistCardView *m_watchlistCard = nullptr;
    AuditTimelineCardView *m_timeline = nullptr;
    bool m_redrawPending = false;
    QPointer<TerminologyGuideView> m_guide;
    // The report the page shows, to tell a new one from a repeat.
    std::optional<SyncHealthReport> m_shownReport;
};
