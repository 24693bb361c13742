#pragma once

#include <QWidget>

class DashboardViewModel;
class ElidedLabel;
class PremiumCard;
class PremiumTabScaffold;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "Why" page: the "Safe to Close" verdict and when it was reached, the five-line
// checklist behind it and, while the latest scan has blockers, the first of them with a
// button that shows its file. Keeps nothing of the coordinator's state; every publication
// of a report redraws it.
class SafetyExplainerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SafetyExplainerView)

public:
    explicit SafetyExplainerView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    PremiumTabScaffold *scaffold() const { return m_scaffold; }
    PremiumCard *verdictCard() const { return m_verdictCard; }
    QLabel *verdictLabel() const { return m_verdict; }
    QLabel *lastEvaluationLabel() const { return m_lastEvaluation; }
    PremiumCard *checklistCard() const { return m_checklistCard; }
    PremiumCard *blockerCard() const { return m_blockerCard; }
    QLabel *blockerReasonLabel() const { return m_blockerReason; }
    ElidedLabel *blockerPathLabel() const { return m_blockerPath; }
    ElidedLabel *blockerDetailsLabel() const { return m_blockerDetails; }
    QPushButton *revealButton() const { return m_reveal; }

private:
    PremiumCard *buildVerdictCard();
    PremiumCard *buildChecklistCard();
    PremiumCard *buildBlockerCard();
    void showReport();

    DashboardViewModel *m_viewModel;
    PremiumTabScaffold *m_scaffold;
    PremiumCard *m_verdictCard = nullptr;
    QLabel *m_verdict = nullptr;
    QLabel *m_lastEvaluation = nullptr;
    PremiumCard *m_checklistCard = nullptr;
    QVBoxLayout *m_criteria = nullptr;
    PremiumCard *m_blockerCard = nullptr;
    QLabel *m_blockerReason = nullptr;
    ElidedLabel *m_blockerPath = nullptr;
    ElidedLabel *m_blockerDetails = nullptr;
    QPushButton *m_reveal = nullptr;
    QString m_revealPath;
};
