/*
 * Builds a page for one diagnostic domain and keeps it in step with the view model. The
 * constructor lays out a fixed card with the publication time and a rescan button, then a separate
 * layout for the changing cards. Two signals drive the redrawing: one rewrites the time, the other
 * deletes the finding cards and builds new ones from the domain's current list. The button calls
 * the view model directly, so a click changes nothing here until a signal comes back.
 */
#include "Views/DiagnosticsDomainView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/CapsuleView.h"
#include "Views/ElidedLabel.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The symbol is drawn at the size of the default text.
constexpr int symbolPixels = 14;

} // namespace

DiagnosticsDomainView::DiagnosticsDomainView(DiagnosticDomain domain, DashboardViewModel *viewModel,
                                             QWidget *parent)
    : QWidget(parent), m_domain(domain), m_viewModel(viewModel),
      m_scaffold(new PremiumTabScaffold(
          pageTitle(domain),
          tr("Signals beyond file-level blockers to explain system conditions affecting trust."), this))
{
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scaffold);

    // This must come before showUpdatedAt, which writes to the label created in here. The builder
    // also connects to m_viewModel, so that has to be set by then and must not be null.
    m_lastUpdatedCard = buildLastUpdatedCard();
    m_scaffold->contentLayout()->addWidget(m_lastUpdatedCard);
    // The changing cards have a layout of their own inside the page column, so replacing them
    // leaves the last-updated card in place above.
    m_findings = new QVBoxLayout;
    m_findings->setSpacing(16);
    m_scaffold->contentLayout()->addLayout(m_findings);

    connect(m_viewModel, &DashboardViewModel::diagnosticsUpdatedAtChanged, this,
            &DiagnosticsDomainView::showUpdatedAt);
    connect(m_viewModel, &DashboardViewModel::diagnosticsChanged, this, &DiagnosticsDomainView::showFindings);
    // The connections deliver later signals only, so both parts are filled once by hand; a page
    // created after a publication would otherwise show no time and no cards until the next one.
    showUpdatedAt();
    showFindings();
}

DiagnosticsDomainView::SeverityLook DiagnosticsDomainView::severityLook(DiagnosticSeverity severity)
{
    using C = Theme::NamedColor;
    switch (severity) {
    case DiagnosticSeverity::info:
        return {u"info.circle.fill"_s, C::cyan, tr("Info")};
    case DiagnosticSeverity::ok:
        return {u"checkmark.seal.fill"_s, C::green, tr("OK")};
    case DiagnosticSeverity::warning:
        return {u"exclamationmark.triangle.fill"_s, C::orange, tr("Warning")};
    case DiagnosticSeverity::error:
        return {u"xmark.octagon.fill"_s, C::red, tr("Error")};
    }
    // Reached only when the value matches none of the enumerators, for example after a cast from a
    // number; it then looks like info.
    return {u"info.circle.fill"_s, C::cyan, tr("Info")};
}

QString DiagnosticsDomainView::pageTitle(DiagnosticDomain domain)
{
    return tr("%1 Diagnostics").arg(rawValue(domain));
}

PremiumCard *DiagnosticsDomainView::buildLastUpdatedCard()
{
    auto *card = new PremiumCard;
    card->setObjectName(u"lastUpdatedCard"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(
        Theme::label(tr("Last Updated"), Theme::font(Theme::TextStyle::headline), Theme::white(), card));
    // The stretch takes the spare width, which keeps the time and the button at the right edge.
    row->addStretch(1);
    m_updatedAt =
        Theme::label(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.76), card);
    m_updatedAt->setObjectName(u"updatedAt"_s);
    row->addWidget(m_updatedAt);
    m_rescan = new QPushButton(tr("Rescan"), card);
    m_rescan->setObjectName(u"rescanButton"_s);
    m_rescan->setStyleSheet(Theme::tintedButtonStyle(0.2));
    connect(m_rescan, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    row->addWidget(m_rescan);
    card->contentLayout()->addLayout(row);
    return card;
}

PremiumCard *DiagnosticsDomainView::buildEmptyCard()
{
    auto *card = new PremiumCard;
    card->setObjectName(u"emptyCard"_s);
    // The card's own spacing would set the two texts further apart than one under the other.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(Theme::label(tr("No diagnostics in this category yet"),
                                  Theme::font(Theme::TextStyle::headline), Theme::white(), card));
    texts->addWidget(Theme::label(tr("Run a scan to populate diagnostics."),
                                  Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74), card));
    card->contentLayout()->addLayout(texts);
    return card;
}

PremiumCard *DiagnosticsDomainView::buildFindingCard(const DiagnosticFinding &finding)
{
    const SeverityLook look = severityLook(finding.severity);
    const QColor colour = Theme::named(look.color);
    auto *card = new PremiumCard;
    card->setObjectName(u"findingCard"_s);
    // Lets a card be matched to its finding, since the finding cards share one object name.
    card->setProperty("findingId", finding.id);

    // Top alignment comes from the symbol; aligning the row itself would lay the wrapping
    // detail out at its one-line width.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *symbol = new QLabel(card);
    symbol->setObjectName(u"findingSymbol"_s);
    symbol->setPixmap(SymbolIcons::pixmap(look.symbol, colour, symbolPixels, 2));
    symbol->setContentsMargins(0, 2, 0, 0);
    symbol->setAlignment(Qt::AlignTop);
    // A pixmap has no text to read out, so the severity's word stands in for it.
    symbol->setAccessibleName(look.badge);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *stack = new QVBoxLayout;
    stack->setSpacing(4);
    auto *heading = new QHBoxLayout;
    // Shown as the probe wrote it; it names the check, so it is not translated.
    QLabel *title =
        Theme::wrappedLabel(finding.title, Theme::font(Theme::TextStyle::headline), Theme::white(), card);
    title->setObjectName(u"findingTitle"_s);
    // The title takes the spare width and may wrap; the badge keeps its own width beside the first
    // line.
    heading->addWidget(title, 1);
    heading->addStretch(0);
    auto *badge = new CapsuleView(card);
    badge->setObjectName(u"findingBadge"_s);
    badge->setInteractive(false);
    badge->setContent({}, look.badge);
    badge->setTextFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    badge->setPadding(8, 3);
    // Only this copy is made translucent, so the badge's text keeps the full colour over a faint
    // tint of it.
    QColor fill = colour;
    fill.setAlphaF(0.22f);
    badge->setFill(fill);
    badge->setForeground(colour);
    heading->addWidget(badge, 0, Qt::AlignTop);
    stack->addLayout(heading);

    auto *detail = ElidedLabel::wrapping(finding.detail, Theme::font(Theme::TextStyle::subheadline),
                                         Theme::white(0.76), card);
    detail->setObjectName(u"findingDetail"_s);
    detail->setSelectable(true);
    stack->addWidget(detail);
    QLabel *time = Theme::label(DisplayFormat::timeOfDay(finding.observedAt),
                                Theme::font(Theme::TextStyle::caption2), Theme::white(0.54), card);
    time->setObjectName(u"findingTime"_s);
    stack->addWidget(time);
    // The stack gets the width the symbol leaves, and the detail wraps to that.
    row->addLayout(stack, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

void DiagnosticsDomainView::showUpdatedAt()
{
    const std::optional<QDateTime> &updatedAt = m_viewModel->diagnosticsUpdatedAt();
    // With no time set the label reads "Not yet", so an empty optional is not dereferenced.
    m_updatedAt->setText(updatedAt ? DisplayFormat::timeOfDay(*updatedAt) : tr("Not yet"));
}

void DiagnosticsDomainView::showFindings()
{
    // Every publication replaces the cards; nothing of the last one is kept.
    for (PremiumCard *card : std::as_const(m_findingCards))
        delete card;
    // Deleting a widget also takes it out of its layout, so only the pointers are left to clear;
    // findingCards() would otherwise hand out dangling ones.
    m_findingCards.clear();
    // Deleting null does nothing, so this also holds when findings were shown before. The pointer
    // is reset because the next call deletes it again.
    delete m_emptyCard;
    m_emptyCard = nullptr;

    const QList<DiagnosticFinding> findings = m_viewModel->diagnostics(m_domain);
    // Going from three findings to none deletes three cards, leaves m_findingCards empty and adds
    // the empty card; if two findings then arrive, that card is deleted and two are added.
    if (findings.isEmpty()) {
        m_emptyCard = buildEmptyCard();
        m_findings->addWidget(m_emptyCard);
        return;
    }
    for (const DiagnosticFinding &finding : findings) {
        PremiumCard *card = buildFindingCard(finding);
        m_findings->addWidget(card);
        m_findingCards.append(card);
    }
}
