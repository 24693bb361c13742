/*
 * Builds the main window's fixed tab bar once and swaps one page at a time beneath it. A tab
 * button, the extra-tabs menu or an outside caller enters through selectTab, which replaces the
 * page and then has showSelection repaint the bar from m_selectedTab and queue the scroll that
 * keeps the choice in view. The tab bar and the page holder must exist before the first selectTab,
 * because it fills both. Signals from the view settings and the update service feed the backdrop
 * and the status line on their own, without rebuilding the page.
 */
#include "Views/MainTabShellView.h"

#include "Services/AppUpdateService.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/AppBackdropView.h"
#include "Views/CapsuleView.h"
#include "Views/DashboardView.h"
#include "Views/DiagnosticsDomainView.h"
#include "Views/ElidedLabel.h"
#include "Views/FAQView.h"
#include "Views/IncidentCenterView.h"
#include "Views/LayerCacheEffect.h"
#include "Views/SafetyExplainerView.h"
#include "Views/SymbolIcons.h"
#include "Views/SystemStatusView.h"
#include "Views/Theme.h"
#include "Views/ToolsView.h"
#include "Views/ViewSettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tab bar's translucent black strip.
class TabBarStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints black at a quarter opacity over the whole strip, so the backdrop behind it stays
    // visible.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.25f));
    }
};

// Chooses between two strengths of white: whiteFill(true, 0.24, 0.12) gives 0.24, and false gives
// 0.12.
QColor whiteFill(bool bright, qreal brightOpacity, qreal dimOpacity)
{
    return Theme::white(bright ? brightOpacity : dimOpacity);
}

} // namespace

// Both services are kept as plain pointers that this class does not delete. They are used without
// a null check, so they must be valid and stay alive as long as the shell. The backdrop starts
// with the style and motion set at this moment; the connections below bring later changes.
MainTabShellView::MainTabShellView(DashboardViewModel *viewModel, AppUpdateService *updateService,
                                   QWidget *parent, const QProcessEnvironment &environment)
    : QWidget(parent), m_viewModel(viewModel), m_updateService(updateService),
      m_selectedTab(initialTab(environment)),
      m_backdrop(new AppBackdropView(ViewSettings::instance().visualStyle(),
                                     ViewSettings::instance().motionEnabled(), this))
{
    setObjectName(u"mainTabShell"_s);
    setMinimumSize(860, 700);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildTabBar());
    auto *divider = Theme::divider(this);
    divider->setObjectName(u"tabDivider"_s);
    stack->addWidget(divider);
    // Holds just the page, so selectTab can replace it without touching the bar or the divider.
    // Its stretch of 1 gives it the height they leave.
    m_pageHolder = new QVBoxLayout;
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_pageHolder, 1);
    // The backdrop is in no layout and must lie under its siblings, or it would cover the bar and
    // the page. The resize and show handlers give it its size.
    m_backdrop->lower();

    // The settings object is shared and can outlive this window; passing this as context drops the
    // connections when the shell is destroyed.
    ViewSettings &settings = ViewSettings::instance();
    connect(&settings, &ViewSettings::visualStyleChanged, this,
            [this] { m_backdrop->setStyle(ViewSettings::instance().visualStyle()); });
    connect(&settings, &ViewSettings::motionEnabledChanged, this,
            [this] { m_backdrop->setMotionEnabled(ViewSettings::instance().motionEnabled()); });
    connect(m_updateService, &AppUpdateService::updateStatusLineChanged, this,
            &MainTabShellView::showUpdateStatus);
    // The signal reports later changes only, so the present line is read once here.
    showUpdateStatus();
    // m_page is still null, which lets this call past the same-tab check in selectTab and builds
    // the first page.
    selectTab(m_selectedTab);
}

AppTab MainTabShellView::initialTab(const QProcessEnvironment &environment)
{
    const QString key = u"SYNCWARDEN_DEMO_TAB"_s;
    if (!environment.contains(key))
        return AppTab::overview;
    // A value that names no tab gives an empty optional, so it ends at the overview just as an
    // unset variable does.
    return appTabFromRawValue(environment.value(key)).value_or(AppTab::overview);
}

// Creates and wires the controls but lights none of them; showSelection does that once the first
// page exists. The scrolling tabs take the spare width, and the column with build label, Rescan
// and status line keeps its own.
QWidget *MainTabShellView::buildTabBar()
{
    auto *bar = new TabBarStrip(this);
    bar->setObjectName(u"tabBar"_s);
    // Drawn from a picture while only the backdrop behind it moves.
    bar->setGraphicsEffect(new LayerCacheEffect);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 10);
    row->setSpacing(12);

    auto *tabs = new QWidget;
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(8);
    // The captured tab is a copy, so each button keeps its own value after the loop ends. The map
    // entry lets showSelection and tabButton find the button again.
    for (AppTab tab : primaryTabs) {
        auto *button = new CapsuleView(tabs);
        button->setObjectName(u"tab-"_s + rawValue(tab));
        button->setContent(sfSymbol(tab), title(tab));
        button->setTextFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        button->setSymbolSize(10);
        button->setSpacing(6);
        button->setPadding(12, 7);
        button->setForeground(Theme::white());
        button->setToolTip(title(tab));
        connect(button, &CapsuleView::clicked, this, [this, tab] { selectTab(tab); });
        tabRow->addWidget(button);
        m_tabButtons[tab] = button;
    }

    m_extraMenuButton = new CapsuleView(tabs);
    m_extraMenuButton->setObjectName(u"extraTabsMenu"_s);
    // The number follows the list: seven extra tabs read "+7".
    m_extraMenuButton->setContent({}, u"+"_s + QString::number(extraTabs.size()), u"chevron.down"_s);
    m_extraMenuButton->setTextFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    m_extraMenuButton->setSymbolSize(9);
    m_extraMenuButton->setSpacing(4);
    m_extraMenuButton->setPadding(12, 8);
    m_extraMenuButton->setForeground(Theme::white());
    m_extraMenuButton->setAccessibleName(tr("More tabs"));
    m_extraMenuButton->setToolTip(tr("More tabs"));
    m_extraMenu = new QMenu(this);
    m_extraMenu->setObjectName(u"extraTabsMenuItems"_s);
    // Dark like the window it drops over, and like the application menu.
    m_extraMenu->setStyleSheet(Theme::menuStyle());
    for (AppTab tab : extraTabs) {
        QAction *action =
            m_extraMenu->addAction(SymbolIcons::icon(sfSymbol(tab), Theme::white()), title(tab));
        action->setObjectName(u"extra-"_s + rawValue(tab));
        connect(action, &QAction::triggered, this, [this, tab] { selectTab(tab); });
    }
    // popup returns at once instead of blocking until a choice is made. The menu opens 4 pixels
    // below the button: with a button 30 high, its top is at y = 34 in the button's coordinates,
    // mapped to the screen.
    connect(m_extraMenuButton, &CapsuleView::clicked, this, [this] {
        m_extraMenu->popup(m_extraMenuButton->mapToGlobal(QPoint(0, m_extraMenuButton->height() + 4)));
    });
    tabRow->addWidget(m_extraMenuButton);

    // Names the chosen extra tab, since the menu button shows just a count. showSelection fills
    // it, and hides it for a primary tab.
    m_extraTabLabel = new CapsuleView(tabs);
    m_extraTabLabel->setObjectName(u"extraTabLabel"_s);
    m_extraTabLabel->setInteractive(false);
    m_extraTabLabel->setTextFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    m_extraTabLabel->setPadding(10, 6);
    m_extraTabLabel->setFill(Theme::white(0.08));
    m_extraTabLabel->setForeground(Theme::white(0.88));
    tabRow->addWidget(m_extraTabLabel);
    tabRow->addStretch(1);

    m_tabScroller = new QScrollArea(bar);
    m_tabScroller->setObjectName(u"tabScroller"_s);
    m_tabScroller->setFrameShape(QFrame::NoFrame);
    m_tabScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip widens with the viewport, and the stretch at the end of its row takes the surplus,
    // so the buttons stay together at the left.
    m_tabScroller->setWidgetResizable(true);
    m_tabScroller->viewport()->setAutoFillBackground(false);
    m_tabScroller->setWidget(tabs);
    // This must follow setWidget, which turns the background fill on; set earlier, it would be
    // undone and the strip would hide the translucent bar.
    tabs->setAutoFillBackground(false);
    // The height is taken once, after the controls are in the row. A taller control added later
    // would be cut off, as the vertical scroll bar is switched off.
    m_tabScroller->setFixedHeight(tabs->sizeHint().height());
    m_tabScroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tabScroller->setMinimumWidth(0);
    // When the strip is wider than the window leaves it, the selected tab's button, or the
    // menu of a selected extra tab, is kept in view.
    tabs->installEventFilter(this);
    // The two filters cover different causes: the strip resizes when its contents change, the
    // viewport when the window does.
    m_tabScroller->viewport()->installEventFilter(this);
    row->addWidget(m_tabScroller, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *topRight = new QHBoxLayout;
    topRight->setSpacing(8);
    topRight->addStretch(1);
    m_buildLabel = new CapsuleView(bar);
    m_buildLabel->setObjectName(u"buildLabel"_s);
    m_buildLabel->setInteractive(false);
    m_buildLabel->setContent({}, tr("Build %1").arg(m_updateService->versionLabel()));
    m_buildLabel->setTextFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    m_buildLabel->setPadding(8, 4);
    m_buildLabel->setFill(Theme::white(0.12));
    m_buildLabel->setForeground(Theme::white(0.95));
    topRight->addWidget(m_buildLabel);
    m_rescan = new QPushButton(SymbolIcons::icon(u"arrow.clockwise"_s, Theme::white()), tr("Rescan"), bar);
    m_rescan->setObjectName(u"shellRescanButton"_s);
    m_rescan->setIconSize(QSize(11, 11));
    m_rescan->setStyleSheet(Theme::tintedButtonStyle(0.2));
    // Goes straight to the view model; this class does not touch the page on a rescan.
    connect(m_rescan, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    topRight->addWidget(m_rescan);
    right->addLayout(topRight);
    m_statusLine = new ElidedLabel(bar);
    m_statusLine->setObjectName(u"updateStatusLine"_s);
    m_statusLine->setFont(Theme::font(Theme::TextStyle::caption2));
    m_statusLine->setColor(Theme::white(0.78));
    // Caps the right column, so a long status is shortened with an ellipsis instead of squeezing
    // the tabs.
    m_statusLine->setMaximumWidth(300);
    m_statusLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(m_statusLine, 0, Qt::AlignRight);
    row->addLayout(right, 0);
    return bar;
}

// Returns null for an extra tab, because buildTabBar stores buttons for the primary tabs alone.
CapsuleView *MainTabShellView::tabButton(AppTab tab) const
{
    const auto found = m_tabButtons.find(tab);
    return found == m_tabButtons.end() ? nullptr : found->second;
}

void MainTabShellView::selectTab(AppTab tab)
{
    // Choosing the tab already shown changes nothing; it neither rebuilds nor refreshes the page.
    if (m_page && tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    // Each visit builds the page afresh, so it starts from its initial state.
    if (m_page) {
        // Hidden first, because deletion waits for the event loop and the old page would otherwise
        // share the space with the new one until then. The delay also lets a handler still running
        // inside the old page return to a live object.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = contentView(tab);
    m_page->setObjectName(u"page-"_s + rawValue(tab));
    m_pageHolder->addWidget(m_page);
    // Comes after m_selectedTab is set, since the bar is painted from that field.
    showSelection();
}

// Makes a new page on each call, with the shell as parent; nothing is cached. The domain tabs
// share one view class and differ in the domain passed to it.
QWidget *MainTabShellView::contentView(AppTab tab)
{
    switch (tab) {
    case AppTab::overview:
        return new DashboardView(m_viewModel, this);
    case AppTab::why:
        return new SafetyExplainerView(m_viewModel, this);
    case AppTab::incidents:
        return new IncidentCenterView(m_viewModel, this);
    case AppTab::status:
        return new SystemStatusView(m_viewModel, this);
    case AppTab::iCloud:
        return new DiagnosticsDomainView(DiagnosticDomain::iCloud, m_viewModel, this);
    case AppTab::finder:
        return new DiagnosticsDomainView(DiagnosticDomain::finder, m_viewModel, this);
    case AppTab::system:
        return new DiagnosticsDomainView(DiagnosticDomain::system, m_viewModel, this);
    case AppTab::network:
        return new DiagnosticsDomainView(DiagnosticDomain::network, m_viewModel, this);
    case AppTab::storage:
        return new DiagnosticsDomainView(DiagnosticDomain::storage, m_viewModel, this);
    case AppTab::power:
        return new DiagnosticsDomainView(DiagnosticDomain::power, m_viewModel, this);
    case AppTab::performance:
        return new DiagnosticsDomainView(DiagnosticDomain::performance, m_viewModel, this);
    case AppTab::faq:
        return new FAQView(this);
    case AppTab::tools:
        return new ToolsView(this);
    }
    // Reaching this point is undefined behaviour, so a new tab needs its own case above. Leaving
    // out a default lets the compiler warn about a missing one.
    Q_UNREACHABLE();
    return nullptr;
}

// With an extra tab chosen, the primary buttons all take the dim 0.12, the menu button rises from
// 0.08 to 0.2 and the title label appears. The accessible description says in words what the fill
// shows by brightness.
void MainTabShellView::showSelection()
{
    for (const auto &[tab, button] : m_tabButtons) {
        const bool selected = tab == m_selectedTab;
        button->setFill(whiteFill(selected, 0.24, 0.12));
        button->setAccessibleDescription(selected ? tr("Selected") : QString());
    }
    const bool extra = isExtraTab(m_selectedTab);
    m_extraMenuButton->setFill(whiteFill(extra, 0.2, 0.08));
    m_extraTabLabel->setVisible(extra);
    if (extra)
        m_extraTabLabel->setContent({}, title(m_selectedTab));
    // Queued because showing or hiding the label moves the strip's contents later, through the
    // event loop; measured now, the positions would be the old ones.
    QMetaObject::invokeMethod(this, &MainTabShellView::keepSelectionInView, Qt::QueuedConnection);
}

bool MainTabShellView::eventFilter(QObject *watched, QEvent *event)
{
    // Queued: the scroll area sets its new scroll range only after the resize.
    if (event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MainTabShellView::keepSelectionInView, Qt::QueuedConnection);
    // The resize is observed, not consumed, so the watched widget still handles it.
    return QWidget::eventFilter(watched, event);
}

void MainTabShellView::keepSelectionInView()
{
    // The selected tab's control: its button, or for an extra tab the menu that shows it
    // lit. One already in view stays where it is, so the strip does not shift under the
    // pointer with each choice.
    const bool extra = isExtraTab(m_selectedTab);
    // tabButton gives a button here because a tab that is not extra has one in the map; a tab in
    // neither list would give null and fail on the next line.
    QWidget *control = extra ? m_extraMenuButton : tabButton(m_selectedTab);
    // Positions are compared in viewport coordinates, which include the current scroll offset. A
    // button 90 wide mapped to x = 350 in a viewport 400 wide ends at 440, so the test fails and
    // the strip scrolls.
    const QRect shown(control->mapTo(m_tabScroller->viewport(), QPoint()), control->size());
    if (m_tabScroller->viewport()->rect().contains(shown))
        return;
    // Scrolling anyway: the chosen extra tab's title too, where the strip leaves room.
    if (extra)
        m_tabScroller->ensureWidgetVisible(m_extraTabLabel, 0, 0);
    // The control goes last, so it wins where it and the title do not fit together.
    m_tabScroller->ensureWidgetVisible(control, 0, 0);
}

void MainTabShellView::showUpdateStatus()
{
    m_statusLine->setText(m_updateService->updateStatusLine());
}

// The backdrop is outside the layout, so it has to be stretched by hand.
void MainTabShellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

void MainTabShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_backdrop->setGeometry(rect());
    // Spontaneous shows come from the window system, such as a restore from the taskbar, and are
    // passed over.
    if (!event->spontaneous())
        m_viewModel->startAutoRefreshIfNeeded();
}
