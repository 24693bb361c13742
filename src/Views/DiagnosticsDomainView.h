#pragma once

#include "Models/Diagnostics.h"
#include "Views/Theme.h"

#include <QList>
#include <QWidget>

class DashboardViewModel;
class PremiumCard;
class PremiumTabScaffold;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The page of one diagnostic domain: when the findings were last published, with Rescan,
// then one card per finding of the domain in the coordinator's order, or a card saying
// there are none yet. Keeps no findings of its own; it redraws whenever the coordinator
// publishes.
class DiagnosticsDomainView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsDomainView)

public:
    DiagnosticsDomainView(DiagnosticDomain domain, DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // How a severity is shown here and on incident cards: its symbol and colour, and the
    // word on its badge.
    struct SeverityLook
    {
        QString symbol;
        Theme::NamedColor color;
        QString badge;
    };
    static SeverityLook severityLook(DiagnosticSeverity severity);
    // "iCloud Diagnostics", "Network Diagnostics", ...
    static QString pageTitle(DiagnosticDomain domain);

    DiagnosticDomain domain() const { return m_domain; }
    PremiumTabScaffold *scaffold() const { return m_scaffold; }
    PremiumCard *lastUpdatedCard() const { return m_lastUpdatedCard; }
    QLabel *updatedAtLabel() const { return m_updatedAt; }
    QPushButton *rescanButton() const { return m_rescan; }
    // Null while findings are shown.
    PremiumCard *emptyCard() const { return m_emptyCard; }
    // In the order shown.
    QList<PremiumCard *> findingCards() const { return m_findingCards; }

private:
    PremiumCard *buildLastUpdatedCard();
    PremiumCard *buildEmptyCard();
    PremiumCard *buildFindingCard(const DiagnosticFinding &finding);
    void showUpdatedAt();
    void showFindings();

    DiagnosticDomain m_domain;
    DashboardViewModel *m_viewModel;
    PremiumTabScaffold *m_scaffold;
    PremiumCard *m_lastUpdatedCard = nullptr;
    QLabel *m_updatedAt = nullptr;
    QPushButton *m_rescan = nullptr;
    QVBoxLayout *m_findings = nullptr;
    PremiumCard *m_emptyCard = nullptr;
    QList<PremiumCard *> m_findingCards;
};
