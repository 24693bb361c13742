/*
 * Assembles the dashboard page from a header card and six content cards, and keeps them in step
 * with the view model and the view settings. Changes take two routes: the status capsule, the
 * rescan button and the settings controls are updated directly in their slots, while the content
 * cards wait for one queued redraw. Showing the page asks the view model to refresh, and its
 * signals then drive both routes. The header controls write to the settings, whose signals bring
 * the stored values back to the controls.
 */
#include "Views/DashboardView.h"

#include "Models/VisualStyle.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/AuditTimelineCardView.h"
#include "Views/AwarenessCardView.h"
#include "Views/BlockersCardView.h"
#include "Views/CapsuleView.h"
#include "Views/NextActionsCardView.h"
#include "Views/PremiumCard.h"
#include "Views/ProgressSpinner.h"
#include "Views/SegmentedPicker.h"
#include "Views/SymbolIcons.h"
#include "Views/TerminologyGuideView.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"
#include "Views/TrustCardView.h"
#include "Views/ViewSettings.h"
#include "Views/WatchlistCardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Cards appear on the page in the order they are added here. The header must be built before the
// three show calls at the end, which write to its widgets; those calls give the controls their
// first values, since the signals report only later changes.
DashboardView::DashboardView(DashboardViewModel *viewModel, QWidget *parent, Clock clock)
    : PremiumTabScaffold(parent), m_viewModel(viewModel)
{
    setObjectName(u"dashboard"_s);
    m_headerCard = buildHeaderCard();
    addCard(m_headerCard);
    m_trust = new TrustCardView(m_viewModel);
    addCard(wrapCard(m_trust));
    m_awareness = new AwarenessCardView(m_viewModel);
    addCard(wrapCard(m_awareness));
    // The clock is moved into this card, so nothing below may use the parameter again.
    m_blockers = new BlockersCardView(m_viewModel, std::move(clock));
    addCard(wrapCard(m_blockers));
    m_actions = new NextActionsCardView(m_viewModel);
    addCard(wrapCard(m_actions));
    m_watchlistCard = new WatchlistCardView(m_viewModel);
    addCard(wrapCard(m_watchlistCard));
    m_timeline = new AuditTimelineCardView(m_viewModel);
    addCard(wrapCard(m_timeline));

    connect(m_viewModel, &DashboardViewModel::reportChanged, this, &DashboardView::showStatus);
    connect(m_viewModel, &DashboardViewModel::isScanningChanged, this, &DashboardView::showScanning);
    // The history is recorded after the report is published, in the same step: the cards
    // are drawn once that step has ended, so they show the new report and its snapshot
    // together.
    connect(m_viewModel, &DashboardViewModel::reportChanged, this, &DashboardView::scheduleCardRedraw);
    connect(m_viewModel, &DashboardViewModel::isScanningChanged, this, &DashboardView::scheduleCardRedraw);
    connect(m_viewModel, &DashboardViewModel::exportNoteChanged, this, &DashboardView::scheduleCardRedraw);
    ViewSettings &settings = ViewSettings::instance();
    connect(&settings, &ViewSettings::visualStyleChanged, this, &DashboardView::showSettings);
    connect(&settings, &ViewSettings::motionEnabledChanged, this, &DashboardView::showSettings);
    connect(&settings, &ViewSettings::showTerminologyOnDashboardChanged, this, &DashboardView::showSettings);
    // The motion setting has two listeners: showSettings for the switch itself and this one for
    // the content cards.
    connect(&settings, &ViewSettings::motionEnabledChanged, this, &DashboardView::scheduleCardRedraw);
    showStatus();
    showScanning();
    showSettings();
}

// Lays out the titles on the left and two right-aligned rows of controls, and connects the
// controls. The texts and states that vary are left to showStatus, showScanning and showSettings.
PremiumCard *DashboardView::buildHeaderCard()
{
    auto *card = new PremiumCard;
    card->setObjectName(u"headerCard"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        Theme::label(tr("Syncwarden"), Theme::systemFont(32, QFont::Bold), Theme::white(), card));
    titles->addWidget(Theme::label(tr("Proof-driven sync confidence"),
                                   Theme::font(Theme::TextStyle::subheadline), Theme::white(0.8), card));
    titles->addStretch(1);
    row->addLayout(titles);
    row->addSpacing(12);
    row->addStretch(1);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addStretch(1);
    m_statusCapsule = new CapsuleView(card);
    m_statusCapsule->setObjectName(u"statusCapsule"_s);
    m_statusCapsule->setInteractive(false);
    m_statusCapsule->setTextFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    m_statusCapsule->setSymbolSize(11);
    m_statusCapsule->setPadding(12, 8);
    first->addWidget(m_statusCapsule);

    m_rescan = new QPushButton(card);
    m_rescan->setObjectName(u"rescanButton"_s);
    m_rescan->setAccessibleName(tr("Rescan"));
    m_rescan->setStyleSheet(Theme::tintedButtonStyle(0.14));
    m_rescan->setIconSize(QSize(12, 12));
    // The button gets a layout of its own to keep the spinner centred on it. The spinner shares
    // that space with the button's text and icon, which is why showScanning clears both while it
    // is visible.
    auto *spinnerLayout = new QHBoxLayout(m_rescan);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ProgressSpinner(m_rescan);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_rescan, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    first->addWidget(m_rescan);
    controls->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    second->addStretch(1);
    QList<SegmentedPicker::Segment> segments;
    // The raw value serves as the segment's tag. It goes to setVisualStyleRaw when chosen and
    // comes back through visualStyleRaw in showSettings, so both sides must use the same form.
    for (VisualStyle style : allVisualStyles)
        segments.append({rawValue(style), title(style)});
    m_stylePicker = new SegmentedPicker(tr("Style"), segments, card);
    m_stylePicker->setObjectName(u"stylePicker"_s);
    m_stylePicker->setFixedWidth(230);
    connect(m_stylePicker, &SegmentedPicker::tagChosen, &ViewSettings::instance(),
            &ViewSettings::setVisualStyleRaw);
    second->addWidget(m_stylePicker);

    m_terminology =
        new QPushButton(SymbolIcons::icon(u"text.book.closed"_s, Theme::white()), tr("Terminology"), card);
    m_terminology->setObjectName(u"terminologyButton"_s);
    m_terminology->setStyleSheet(Theme::tintedButtonStyle(0.2));
    m_terminology->setIconSize(QSize(12, 12));
    connect(m_terminology, &QPushButton::clicked, this, &DashboardView::presentTerminologyGuide);
    second->addWidget(m_terminology);

    m_motion = new ToggleSwitch(card);
    m_motion->setObjectName(u"motionSwitch"_s);
    m_motion->setAccessibleName(tr("Motion"));
    m_motion->setToolTip(tr("Motion"));
    connect(m_motion, &ToggleSwitch::toggled, &ViewSettings::instance(), &ViewSettings::setMotionEnabled);
    second->addWidget(m_motion);
    QLabel *motionCaption =
        Theme::label(tr("Motion"), Theme::font(Theme::TextStyle::caption), Theme::white(0.76), card);
    motionCaption->setBuddy(m_motion);
    second->addWidget(motionCaption);
    controls->addLayout(second);

    row->addLayout(controls);
    card->contentLayout()->addLayout(row);
    return card;
}

// The frame's name is derived from the content's, so the content must have its object name before
// it gets here. The new card becomes the content's parent and so its owner.
PremiumCard *DashboardView::wrapCard(QWidget *content)
{
    auto *card = new PremiumCard;
    card->setObjectName(content->objectName() + u"Frame"_s);
    content->setParent(card);
    card->contentLayout()->addWidget(content);
    return card;
}

// Read from the layout rather than from a list of its own, so the order is that of the page.
// Spacers and other widgets fail the cast and are left out.
QList<PremiumCard *> DashboardView::cards() const
{
    QList<PremiumCard *> cards;
    for (int i = 0; i < contentLayout()->count(); ++i) {
        if (auto *card = qobject_cast<PremiumCard *>(contentLayout()->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}

// Merges requests: if the report and the scanning flag both change before control returns to the
// event loop, the second call finds the flag set and the cards are drawn once.
void DashboardView::scheduleCardRedraw()
{
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QMetaObject::invokeMethod(this, &DashboardView::redrawCards, Qt::QueuedConnection);
}

void DashboardView::redrawCards()
{
    // Cleared before the cards are drawn, so a change that arrives during the drawing can queue
    // another redraw instead of being lost.
    m_redrawPending = false;
    m_trust->showValues();
    m_awareness->showValues();
    m_blockers->showValues();
    m_actions->showValues();
    m_watchlistCard->showValues();
    m_timeline->showValues();
}

void DashboardView::addCard(PremiumCard *card)
{
    contentLayout()->addWidget(card);
    card->setNarrowAlignment(Qt::AlignHCenter);
}

void DashboardView::showEvent(QShowEvent *event)
{
    PremiumTabScaffold::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and start no refresh. Those caused by the program, such as the page being shown
    // again after it was hidden, do.
    if (!event->spontaneous())
        m_viewModel->refresh();
}

// The colours glide only when an earlier report was shown, the new one differs from it and motion
// is on. The first call, from the constructor, has no earlier report and therefore passes 0 ms.
void DashboardView::showStatus()
{
    const HealthState state = m_viewModel->report().status;
    const QColor colour = Theme::stateColor(state);
    m_statusCapsule->setContent(Theme::stateSymbol(state), Theme::colorWord(state));
    QColor fill = colour;
    fill.setAlphaF(0.2f);
    // A new report moves the page with a short spring when motion is on.
    const bool animate = m_shownReport.has_value() && *m_shownReport != m_viewModel->report() &&
                         ViewSettings::instance().motionEnabled();
    m_statusCapsule->animateColors(colour, fill, animate ? reportSpringMs : 0);
    // Stored only after the comparison above; any earlier and the report would be compared with
    // itself and never animate.
    m_shownReport = m_viewModel->report();
    // Must follow setContent, which sets the accessible name to the colour word alone.
    m_statusCapsule->setAccessibleName(Theme::colorWord(state) + u' ' + Theme::stateLabel(state));
    m_statusCapsule->setToolTip(Theme::stateLabel(state));
}

void DashboardView::showScanning()
{
    const bool scanning = m_viewModel->isScanning();
    if (!scanning) {
        m_rescan->setText(tr("Rescan"));
        m_rescan->setIcon(SymbolIcons::icon(u"arrow.clockwise"_s, Theme::white()));
        // Measured while the text and icon are in place. The width stays as a minimum during a
        // scan, when both are gone, so the button doesn't shrink and shift its neighbours.
        m_rescan->setMinimumWidth(m_rescan->sizeHint().width());
    } else {
        m_rescan->setText(QString());
        m_rescan->setIcon(QIcon());
    }
    m_rescan->setToolTip(scanning ? tr("Scanning") : tr("Rescan"));
    m_spinner->setVisible(scanning);
}

void DashboardView::showSettings()
{
    const ViewSettings &settings = ViewSettings::instance();
    m_stylePicker->setSelectedTag(settings.visualStyleRaw());
    m_terminology->setVisible(settings.showTerminologyOnDashboard());
    // setChecked would otherwise emit toggled, which is connected to setMotionEnabled, and send
    // the value just read back to the settings. With the signals blocked, the repaint is asked for
    // explicitly.
    const QSignalBlocker blocker(m_motion);
    m_motion->setChecked(settings.motionEnabled());
    m_motion->update();
}

void DashboardView::presentTerminologyGuide()
{
    // A second press while the guide exists does nothing, so there is one guide at most.
    if (m_guide)
        return;
    m_guide = new TerminologyGuideView(window());
    m_guide->setAttribute(Qt::WA_DeleteOnClose);
    // Set before opening, since a change of modality has no effect on a window already visible. It
    // blocks input to this window and not to the whole application; open() returns at once.
    m_guide->setWindowModality(Qt::WindowModal);
    m_guide->open();
    // Its keys (Escape, Ctrl+W) work only once it is the active window.
    m_guide->raise();
    m_guide->activateWindow();
}
