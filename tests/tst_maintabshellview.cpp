/*
 * Drives a real MainTabShellView, widget by widget, and checks tab choice, page building, the
 * extra tabs menu, accessibility roles, layout limits, automatic scans and the backdrop style.
 * Before a test, init() builds a fresh coordinator and update service; makeShell() hands both to a
 * new shell, with an environment that can name the starting tab. A test then clicks buttons or
 * triggers menu actions and reads the outcome back from the shell, the coordinator or the rendered
 * pixels. Each shell lives in a local unique_ptr, so it is gone before cleanup() deletes the two
 * objects it points to.
 */
#include "PictureFixture.h"
#include "ViewFixture.h"
#include "Views/AppBackdropView.h"
#include "Views/CapsuleView.h"
#include "Views/DashboardView.h"
#include "Views/DiagnosticsDomainView.h"
#include "Views/ElidedLabel.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SystemStatusView.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// Qt Test runs init() and cleanup() around every test function, and again around every row that a
// matching _data slot supplies. No row therefore sees the selected tab or scan state of another.
// Only private slots are run as tests, which is why makeShell() sits in a separate private
// section.
class TestMainTabShellView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void demoTabRule_data();
    void demoTabRule();
    void demoTabOpensThatPage();
    void extraTabLabelAndCapsules();
    void extraTabMenuIsDarkLikeTheWindow();
    void primaryTabButtonsSelect();
    void capsulesAnnounceTheirRoles_data();
    void capsulesAnnounceTheirRoles();
    void choosingTheShownTabChangesNothing();
    void pagesStartAfresh();
    void detailPagesOfTheirTabs_data();
    void detailPagesOfTheirTabs();
    void buildLabelAndLongStatusLine();
    void minimumSizeAndScrollingTabs();
    void tabStripScrollsOnlyToATabOutOfView();
    void everyShowingStartsAutoRefresh();
    void styleChangeSwapsTheBackdropLook();

private:
    MainTabShellView *makeShell(const QString &demoTab = {}, bool setDemoTab = false);

    FileFixture::TemporaryDir m_dir;
    // This object and the update service are owned through plain pointers: init() creates them and
    // cleanup() deletes them. A shell kept beyond its test function would be left pointing at
    // deleted objects.
    DashboardViewModel *m_coordinator = nullptr;
    AppUpdateService *m_updates = nullptr;
};

void TestMainTabShellView::init()
{
    ViewFixture::clearSettings();
    // Written after clearSettings(), which would otherwise wipe it, and before a shell exists.
    // styleChangeSwapsTheBackdropLook() relies on it when it expects the backdrop to have motion
    // off.
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
    m_updates = ViewFixture::makeUpdateService();
}

void TestMainTabShellView::cleanup()
{
    // The order matters: a scan may still be running here, as after
    // everyShowingStartsAutoRefresh(), so the coordinator has to go idle before it is deleted. The
    // directory it was given goes last.
    ViewFixture::waitIdle(m_coordinator);
    delete m_updates;
    delete m_coordinator;
    m_dir.reset();
}

MainTabShellView *TestMainTabShellView::makeShell(const QString &demoTab, bool setDemoTab)
{
    // Starts out empty instead of inheriting from the process, so a SYNCWARDEN_DEMO_TAB set on the
    // developer's machine can't change the starting tab. The separate flag lets a caller tell an
    // unset variable from one set to an empty string.
    QProcessEnvironment environment;
    if (setDemoTab)
        environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, demoTab);
    return new MainTabShellView(m_coordinator, m_updates, nullptr, environment);
}

void TestMainTabShellView::demoTabRule_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<AppTab>("tab");
    // The value has to equal a tab's raw value exactly, with case respected and no trimming:
    // "tools" opens the tools tab, while "Tools", "faq " and the displayed title "FAQ" all fall
    // back to the overview, as do an empty and an unset variable.
    QTest::newRow("unset") << false << QString() << AppTab::overview;
    QTest::newRow("tools") << true << u"tools"_s << AppTab::tools;
    QTest::newRow("iCloud") << true << u"iCloud"_s << AppTab::iCloud;
    QTest::newRow("Tools") << true << u"Tools"_s << AppTab::overview;
    QTest::newRow("empty") << true << QString() << AppTab::overview;
    QTest::newRow("trailing space") << true << u"faq "_s << AppTab::overview;
    QTest::newRow("title not raw value") << true << u"FAQ"_s << AppTab::overview;
}

void TestMainTabShellView::demoTabRule()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(AppTab, tab);
    QProcessEnvironment environment;
    if (set)
        environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, value);
    QCOMPARE(MainTabShellView::initialTab(environment), tab);
}

void TestMainTabShellView::demoTabOpensThatPage()
{
    std::unique_ptr<MainTabShellView> shell(makeShell(u"tools"_s, true));
    QCOMPARE(shell->selectedTab(), AppTab::tools);
    QCOMPARE(shell->currentPage()->objectName(), u"page-tools"_s);
    // The menu button's fill tells whether an extra tab is selected: white at 0.2 when one is,
    // 0.08 when a primary tab is.
    QCOMPARE(shell->extraMenuButton()->fill(), Theme::white(0.2));
    // The shell is never shown here, so isVisible() would be false for every child. isHidden()
    // reports only whether the label itself is hidden, which works without a window.
    QVERIFY(!shell->extraTabLabel()->isHidden());
    QCOMPARE(shell->extraTabLabel()->text(), u"Tools"_s);
}

void TestMainTabShellView::extraTabLabelAndCapsules()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    // The number counts the entries of the menu, seven in the list below, and not the tabs left to
    // choose. It stays "+7" after one of them is selected.
    QCOMPARE(shell->extraMenuButton()->text(), u"+7"_s);
    QCOMPARE(shell->extraMenuButton()->trailingSymbol(), u"chevron.down"_s);
    QCOMPARE(shell->extraMenuButton()->fill(), Theme::white(0.08));
    QVERIFY(shell->extraTabLabel()->isHidden());

    const QList<QAction *> items = shell->extraMenu()->actions();
    QStringList titles;
    for (QAction *item : items)
        titles.append(item->text());
    QCOMPARE(titles, (QStringList{u"System"_s, u"Network"_s, u"Storage"_s, u"Power"_s, u"Performance"_s,
                                  u"FAQ"_s, u"Tools"_s}));
    // Index 4 is Performance in the order just compared, so a reordered menu fails at the title
    // list before it can pick another tab here.
    items[4]->trigger();
    QCOMPARE(shell->selectedTab(), AppTab::performance);
    QVERIFY(shell->extraTabLabel()->isVisible());
    QCOMPARE(shell->extraTabLabel()->text(), u"Performance"_s);
    QCOMPARE(shell->extraMenuButton()->fill(), Theme::white(0.2));
    QCOMPARE(shell->extraMenuButton()->text(), u"+7"_s);
    // With an extra tab selected no primary button may keep the selected fill of 0.24; all of them
    // show the resting 0.12.
    for (AppTab tab : primaryTabs)
        QCOMPARE(shell->tabButton(tab)->fill(), Theme::white(0.12));

    QTest::mouseClick(shell->tabButton(AppTab::why), Qt::LeftButton);
    QCOMPARE(shell->selectedTab(), AppTab::why);
    QVERIFY(shell->extraTabLabel()->isHidden());
    QCOMPARE(shell->extraMenuButton()->fill(), Theme::white(0.08));
}

void TestMainTabShellView::extraTabMenuIsDarkLikeTheWindow()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    QTest::mouseClick(shell->extraMenuButton(), Qt::LeftButton);
    QMenu *menu = shell->extraMenu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage picture = menu->grab().toImage();
    QVERIFY(PictureFixture::saveImage(picture, u"extra-tabs-menu"_s));
    // The ground between the items and the titles on it.
    qreal darkest = 1;
    qreal lightest = 0;
    qreal total = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const qreal value = ViewFixture::luminance(picture.pixelColor(x, y));
            darkest = qMin(darkest, value);
            lightest = qMax(lightest, value);
            total += value;
        }
    }
    const QRect last = menu->actionGeometry(menu->actions().last());
    // Samples four pixels in from the right edge of the last entry, at half its height. The entry
    // is the short title "Tools", so this spot is expected to show bare background and not a
    // letter.
    const QColor ground = picture.pixelColor(last.right() - 4, last.center().y());
    QVERIFY2(ViewFixture::luminance(ground) < 0.05, qPrintable(ground.name()));
    // The mean covers the whole picture, so a mostly light menu fails even if the one sampled
    // pixel happens to be dark.
    QVERIFY(total / (picture.width() * picture.height()) < 0.1);
    // White titles and symbols on it.
    QVERIFY(ViewFixture::contrast(ground, Qt::white) > 10);
    // The contrast above is worked out against a constant white and says nothing about what was
    // drawn. This asks for at least one really bright pixel, so a menu with dark or missing titles
    // fails.
    QVERIFY(lightest > 0.8);
    menu->hide();
}

void TestMainTabShellView::primaryTabButtonsSelect()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    QStringList labels;
    for (AppTab tab : primaryTabs) {
        CapsuleView *button = shell->tabButton(tab);
        labels.append(button->text());
        QCOMPARE(button->leadingSymbol(), sfSymbol(tab));
        QCOMPARE(button->accessibleName(), title(tab));
    }
    QCOMPARE(labels,
             (QStringList{u"Overview"_s, u"Why"_s, u"Incidents"_s, u"Status"_s, u"iCloud"_s, u"Finder"_s}));
    // tabButton() gives null for a tab that lives in the extra menu, so its result may be used
    // unchecked only for primary tabs.
    QVERIFY(!shell->tabButton(AppTab::system));
    QCOMPARE(shell->tabButton(AppTab::overview)->fill(), Theme::white(0.24));
    QCOMPARE(shell->tabButton(AppTab::status)->fill(), Theme::white(0.12));
    // The selected fill has to move and not just appear: status goes from 0.12 to 0.24 while
    // overview drops from 0.24 to 0.12.
    shell->tabButton(AppTab::status)->click();
    QCOMPARE(shell->tabButton(AppTab::status)->fill(), Theme::white(0.24));
    QCOMPARE(shell->tabButton(AppTab::overview)->fill(), Theme::white(0.12));
}

void TestMainTabShellView::capsulesAnnounceTheirRoles_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("tab button") << u"tab-status"_s << QAccessible::Button << u"Status"_s;
    QTest::newRow("extra tabs menu") << u"extraTabsMenu"_s << QAccessible::Button << u"More tabs"_s;
    QTest::newRow("chosen extra tab") << u"extraTabLabel"_s << QAccessible::StaticText << u"Tools"_s;
    // The name stays empty because the expected text holds the version label, and data functions
    // run before init() has created the update service. The test puts the text together itself
    // when it finds an empty name.
    QTest::newRow("build label") << u"buildLabel"_s << QAccessible::StaticText << QString();
}

void TestMainTabShellView::capsulesAnnounceTheirRoles()
{
    QFETCH(QString, objectName);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    // Starting on an extra tab gives the extraTabLabel capsule its text, "Tools", which that row
    // expects as its accessible name.
    std::unique_ptr<MainTabShellView> shell(makeShell(u"tools"_s, true));
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    auto *capsule = shell->findChild<CapsuleView *>(objectName);
    QVERIFY(capsule);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(capsule);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name),
             name.isEmpty() ? u"Build "_s + m_updates->versionLabel() : name);
    // Called for every row, so a capsule that can't be pressed must still supply an action
    // interface, one that lists no actions.
    const QStringList actions = accessible->actionInterface()->actionNames();
    // The role alone decides the rest: a Button must offer the press action and be focusable, a
    // StaticText must be neither.
    const bool pressable = role == QAccessible::Button;
    QCOMPARE(actions.contains(QAccessibleActionInterface::pressAction()), pressable);
    QCOMPARE(accessible->state().focusable, pressable);
    if (!pressable) {
        QVERIFY(actions.isEmpty());
        return;
    }
    // Pressing through assistive technology does what a click does.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    if (objectName == u"tab-status"_s) {
        QCOMPARE(shell->selectedTab(), AppTab::status);
    } else {
        QTRY_VERIFY(shell->extraMenu()->isVisible());
        shell->extraMenu()->hide();
    }
}

void TestMainTabShellView::choosingTheShownTabChangesNothing()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    // Showing the shell starts a scan of its own. Unless that one has finished, the isScanning()
    // check below couldn't tell it from a scan caused by the click.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QWidget *dashboard = shell->currentPage();
    shell->tabButton(AppTab::overview)->click();
    // The same pointer means that the page was kept and not rebuilt, so whatever state it holds
    // survives a repeated choice.
    QCOMPARE(shell->currentPage(), dashboard);
    QVERIFY(!m_coordinator->isScanning());

    shell->extraMenu()->actions().last()->trigger();
    QWidget *tools = shell->currentPage();
    shell->extraMenu()->actions().last()->trigger();
    QCOMPARE(shell->currentPage(), tools);
}

void TestMainTabShellView::pagesStartAfresh()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    QVERIFY(qobject_cast<DashboardView *>(shell->currentPage()));

    // Leaving and coming back builds the page again.
    QPointer<QWidget> firstDashboard;
    shell->tabButton(AppTab::overview)->click();
    firstDashboard = shell->currentPage();
    shell->tabButton(AppTab::why)->click();
    shell->tabButton(AppTab::overview)->click();
    QVERIFY(shell->currentPage() != firstDashboard.data());
    // A QPointer turns null when its widget is destroyed, so this checks that the old page is
    // really gone and not merely replaced. The retry keeps the event loop running, which a
    // deferred deletion needs.
    QTRY_VERIFY(!firstDashboard);
}

void TestMainTabShellView::detailPagesOfTheirTabs_data()
{
    QTest::addColumn<AppTab>("tab");
    QTest::addColumn<QString>("title");
    // Absent for the status page.
    QTest::addColumn<std::optional<DiagnosticDomain>>("domain");
    using D = DiagnosticDomain;
    QTest::newRow("status") << AppTab::status << u"Live Status"_s << std::optional<D>();
    QTest::newRow("iCloud") << AppTab::iCloud << u"iCloud Diagnostics"_s << std::optional(D::iCloud);
    QTest::newRow("finder") << AppTab::finder << u"Finder Diagnostics"_s << std::optional(D::finder);
    QTest::newRow("system") << AppTab::system << u"System Diagnostics"_s << std::optional(D::system);
    QTest::newRow("network") << AppTab::network << u"Network Diagnostics"_s << std::optional(D::network);
    QTest::newRow("storage") << AppTab::storage << u"Storage Diagnostics"_s << std::optional(D::storage);
    QTest::newRow("power") << AppTab::power << u"Power Diagnostics"_s << std::optional(D::power);
    QTest::newRow("performance") << AppTab::performance << u"Performance Diagnostics"_s
                                 << std::optional(D::performance);
}

void TestMainTabShellView::detailPagesOfTheirTabs()
{
    QFETCH(AppTab, tab);
    QFETCH(QString, title);
    QFETCH(std::optional<DiagnosticDomain>, domain);
    // The tab goes in through the environment as its raw value, so each row also checks that
    // rawValue() and the parsing in initialTab() agree.
    std::unique_ptr<MainTabShellView> shell(makeShell(rawValue(tab), true));
    QWidget *page = shell->currentPage();
    auto *scaffold = page->findChild<PremiumTabScaffold *>();
    QVERIFY(scaffold);
    QCOMPARE(scaffold->titleLabel()->text(), title);
    auto *diagnostics = qobject_cast<DiagnosticsDomainView *>(page);
    // A page must be exactly one of the two kinds. For status the domain is empty, so the first
    // cast must succeed and the second fail; for power it is the other way round. The dereference
    // further down relies on this, since a failed comparison ends the test.
    QCOMPARE(qobject_cast<SystemStatusView *>(page) != nullptr, !domain.has_value());
    QCOMPARE(diagnostics != nullptr, domain.has_value());
    if (domain)
        QCOMPARE(diagnostics->domain(), *domain);
}

void TestMainTabShellView::buildLabelAndLongStatusLine()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    shell->resize(1000, 720);
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    QCOMPARE(shell->buildLabel()->text(), u"Build "_s + m_updates->versionLabel());
    QCOMPARE(shell->rescanButton()->text(), u"Rescan"_s);
    const int barWidth = shell->width();
    m_updates->checkForUpdates();
    // Compared right after the call, with no waiting, so the label has to follow the service's
    // status line at once.
    QCOMPARE(shell->updateStatusLine()->text(), m_updates->updateStatusLine());
    ElidedLabel *line = shell->updateStatusLine();
    // No status text of the service is this long; the line must still keep its limit.
    line->setText(QString(400, u'x'));
    QTRY_VERIFY(line->width() <= 300);
    // The ellipsis belongs only to the displayed text. Below, text() must still return all 400
    // characters, and the window must not have grown to make room for them.
    QVERIFY(line->displayedText().endsWith(QChar(0x2026)));
    QCOMPARE(shell->width(), barWidth);
    QCOMPARE(line->text(), QString(400, u'x'));
}

void TestMainTabShellView::minimumSizeAndScrollingTabs()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    QCOMPARE(shell->minimumSize(), QSize(860, 700));
    // Asks for less than the minimum on purpose; the window must come out at 860 by 700 or larger.
    shell->resize(400, 300);
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    QVERIFY(shell->width() >= 860 && shell->height() >= 700);
    // The right part keeps its place; the tabs scroll when they do not fit.
    const QRect rescan = shell->rescanButton()->geometry();
    // The button's position is mapped to the shell because geometry() is relative to the direct
    // parent. The scroller must end to the left of the button, so the tabs give way and not the
    // right part.
    QVERIFY(shell->tabScroller()->geometry().right() <
            shell->rescanButton()->mapTo(shell.get(), QPoint()).x());
    QVERIFY(rescan.width() > 0);

    // At the narrowest the primary tabs and the menu fit: choosing extra tabs, whose titles
    // do not all fit beside them, leaves the strip where it is.
    QScrollArea *scroller = shell->tabScroller();
    CapsuleView *overview = shell->tabButton(AppTab::overview);
    CapsuleView *menu = shell->extraMenuButton();
    const auto inView = [scroller](QWidget *widget) {
        // The widget's whole rectangle must lie within the viewport, so a tab that is cut at the
        // edge counts as out of view.
        return scroller->viewport()->rect().contains(
            QRect(widget->mapTo(scroller->viewport(), QPoint()), widget->size()));
    };
    QVERIFY(inView(menu));
    const int menuX = menu->mapTo(scroller->viewport(), QPoint()).x();
    for (QAction *item : shell->extraMenu()->actions()) {
        item->trigger();
        // Once the strip has taken the title's width.
        QWidget *strip = scroller->widget();
        // Every title has another width and the layout is applied later by the event loop. Until
        // the strip has its new width, the positions below would still be those of the previous
        // title.
        QTRY_COMPARE(strip->width(), strip->sizeHint().width());
        // The checks below expect that nothing moves, and they would pass at once even if a scroll
        // were still to come. The pause gives a late one time to show.
        QTest::qWait(20);
        QCOMPARE(scroller->horizontalScrollBar()->value(), 0);
        QCOMPARE(overview->mapTo(scroller->viewport(), QPoint()).x(), 0);
        QCOMPARE(menu->mapTo(scroller->viewport(), QPoint()).x(), menuX);
    }
}

void TestMainTabShellView::tabStripScrollsOnlyToATabOutOfView()
{
    std::unique_ptr<MainTabShellView> shell(makeShell());
    shell->resize(860, 700);
    shell->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    // The longest status line narrows the strip until the last tabs and the menu are cut.
    shell->updateStatusLine()->setText(QString(400, u'x'));
    QScrollArea *scroller = shell->tabScroller();
    const auto inView = [scroller](QWidget *widget) {
        return scroller->viewport()->rect().contains(
            QRect(widget->mapTo(scroller->viewport(), QPoint()), widget->size()));
    };
    CapsuleView *finder = shell->tabButton(AppTab::finder);
    CapsuleView *menu = shell->extraMenuButton();
    // Both must be cut off first, or the scrolling checked below would prove nothing. The retry
    // waits for the layout to take in the long status line.
    QTRY_VERIFY(!inView(finder));
    QVERIFY(!inView(menu));

    // A tab out of view scrolls into it.
    finder->click();
    QTRY_VERIFY(inView(finder));
    const int scrolled = scroller->horizontalScrollBar()->value();
    QVERIFY(scrolled > 0);
    // One in view leaves the strip alone.
    shell->tabButton(AppTab::status)->click();
    QTest::qWait(20);
    // Status is already in view at this offset, so selecting it must not shift the strip by even a
    // pixel, neither to centre it nor to align it.
    QCOMPARE(scroller->horizontalScrollBar()->value(), scrolled);
    // An extra tab brings its menu into view.
    shell->extraMenu()->actions().first()->trigger();
    QTRY_VERIFY(inView(menu));
    shell->tabButton(AppTab::overview)->click();
    // Overview is the first tab and starts at the strip's left edge, so it is wholly in view only
    // when the strip is back at offset 0.
    QTRY_COMPARE(scroller->horizontalScrollBar()->value(), 0);
}

void TestMainTabShellView::everyShowingStartsAutoRefresh()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), ViewFixture::Scenario::safe);
    std::unique_ptr<MainTabShellView> shell(makeShell(u"faq"_s, true));
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    // Building a shell starts no scan; only showing it does. The check after show() doesn't wait,
    // so the scan must have begun by the time show() returns.
    QVERIFY(!m_coordinator->isScanning());
    shell->show();
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QCOMPARE(reports.count(), 1);
    shell->hide();
    shell->show();
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // One report for each showing: 1 after the first, 2 after hiding and showing again. A higher
    // count would mean that a single showing had scanned more than once.
    QCOMPARE(reports.count(), 2);
    // The Rescan button of the bar.
    shell->rescanButton()->click();
    QVERIFY(m_coordinator->isScanning());
}

void TestMainTabShellView::styleChangeSwapsTheBackdropLook()
{
    std::unique_ptr<MainTabShellView> shell(makeShell(u"faq"_s, true));
    QCOMPARE(shell->backdrop()->style(), VisualStyle::liquid);
    QVERIFY(!shell->backdrop()->motionEnabled());
    // The shell is already built, so the backdrop has to follow a settings change while it lives
    // and not only read the style when constructed.
    ViewSettings::instance().setVisualStyleRaw(u"classic"_s);
    QCOMPARE(shell->backdrop()->style(), VisualStyle::classic);
    // Style names respect case just as tab names do: "classic" is recognised, while "CLASSIC" is
    // not and falls back to liquid, the style used when nothing is set.
    ViewSettings::instance().setVisualStyleRaw(u"CLASSIC"_s);
    QCOMPARE(shell->backdrop()->style(), VisualStyle::liquid);
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the class definition; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestMainTabShellView)
#include "tst_maintabshellview.moc"
