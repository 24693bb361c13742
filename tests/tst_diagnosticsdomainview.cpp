/*
 * Drives the page that lists the diagnostic findings of one domain, alone and inside the tab
 * shell. A coordinator built on a fixture machine runs a refresh and publishes findings; the page
 * turns them into cards, and the tests compare those cards with the coordinator's own list and
 * with fixed texts. For every test, init() prepares settings, a temporary folder and the update
 * service, the test calls makeCoordinator(), and cleanup() takes it all down. Pages and shells are
 * locals of the test, so they are gone before the coordinator they point to is deleted.
 */
#include "MachineFixture.h"
#include "PictureFixture.h"
#include "ViewFixture.h"
#include "Views/CapsuleView.h"
#include "Views/DiagnosticsDomainView.h"
#include "Views/ElidedLabel.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using MachineFixture::Machine;

namespace {

// What one finding card shows: title and badge.
using Shown = QList<std::pair<QString, QString>>;

QString childText(QWidget *card, const QString &name)
{
    if (auto *label = card->findChild<QLabel *>(name))
        return label->text();
    if (auto *text = card->findChild<ElidedLabel *>(name))
        return text->text();
    return u"<none>"_s;
}

// Gathers labels at any depth below the widget, in the order findChildren() returns them.
// Comparing the whole list therefore also fails when a label is added or moved.
QStringList texts(QWidget *widget)
{
    QStringList all;
    for (QLabel *label : widget->findChildren<QLabel *>())
        all.append(label->text());
    return all;
}

} // namespace

class TestDiagnosticsDomainView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void beforeFirstRefresh_data();
    void beforeFirstRefresh();
    void findingsOfTheDomainInOrder_data();
    void findingsOfTheDomainInOrder();
    void publishingReplacesTheCards();
    void rescanStartsOneRefresh();
    void longDetailWrapsAtTheMinimumWidth();
    void pictures_data();
    void pictures();

private:
    // Call it once per test, after init(): it needs m_dir, and it overwrites m_coordinator without
    // deleting an earlier one. A non-empty home is a path below the temporary folder.
    void makeCoordinator(Machine machine, const QString &home = {});

    FileFixture::TemporaryDir m_dir;
    // Null until a test makes one, which cleanup() relies on.
    DashboardViewModel *m_coordinator = nullptr;
    AppUpdateService *m_updates = nullptr;
};

void TestDiagnosticsDomainView::initTestCase()
{
    // Times are compared as "3:04:05 PM", which depends on the locale. Fixing the default once,
    // before any page exists, keeps the texts independent of the machine that runs the tests.
    QLocale::setDefault(QLocale(u"en_US"_s));
}

void TestDiagnosticsDomainView::init()
{
    // Clearing comes first; done after the next line, it could wipe the motion setting again.
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    m_updates = ViewFixture::makeUpdateService();
}

void TestDiagnosticsDomainView::cleanup()
{
    // This also runs after a failed check, which leaves the test at once and may do so with a
    // refresh still in progress. Waiting first keeps the coordinator from being deleted in the
    // middle of it.
    if (m_coordinator)
        ViewFixture::waitIdle(m_coordinator);
    delete m_coordinator;
    // Without this, a following test that ends before it makes a coordinator would have the old
    // pointer deleted a second time.
    m_coordinator = nullptr;
    delete m_updates;
    // The folder goes last, because the coordinator was given a path in it.
    m_dir.reset();
}

void TestDiagnosticsDomainView::makeCoordinator(Machine machine, const QString &home)
{
    const QString dir = home.isEmpty() ? m_dir->path() : m_dir->path() + u'/' + home;
    // Creates all levels at once, so home may itself hold a slash, as the long-path test uses.
    QDir().mkpath(dir);
    m_coordinator = MachineFixture::makeCoordinator(dir, machine);
}

void TestDiagnosticsDomainView::beforeFirstRefresh_data()
{
    QTest::addColumn<DiagnosticDomain>("domain");
    QTest::addColumn<QString>("title");
    QTest::newRow("iCloud") << DiagnosticDomain::iCloud << u"iCloud Diagnostics"_s;
    QTest::newRow("finder") << DiagnosticDomain::finder << u"Finder Diagnostics"_s;
    QTest::newRow("network") << DiagnosticDomain::network << u"Network Diagnostics"_s;
    QTest::newRow("storage") << DiagnosticDomain::storage << u"Storage Diagnostics"_s;
    QTest::newRow("power") << DiagnosticDomain::power << u"Power Diagnostics"_s;
    QTest::newRow("performance") << DiagnosticDomain::performance << u"Performance Diagnostics"_s;
    QTest::newRow("system") << DiagnosticDomain::system << u"System Diagnostics"_s;
}

void TestDiagnosticsDomainView::beforeFirstRefresh()
{
    QFETCH(DiagnosticDomain, domain);
    QFETCH(QString, title);
    // No refresh is asked for here, so the page has to show its state without any findings.
    makeCoordinator(Machine::everyValue);
    DiagnosticsDomainView page(domain, m_coordinator);
    page.show();
    // Waiting until the window is really on screen gives the page its chance to react to being
    // shown; the check at the end, that no scan is running, would prove little before that.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.scaffold()->titleLabel()->text(), title);
    QCOMPARE(page.scaffold()->subtitleLabel()->text(),
             u"Signals beyond file-level blockers to explain system conditions affecting trust."_s);
    QVERIFY(texts(page.lastUpdatedCard()).contains(u"Last Updated"_s));
    QCOMPARE(page.updatedAtLabel()->text(), u"Not yet"_s);
    QCOMPARE(page.rescanButton()->text(), u"Rescan"_s);
    // The two states exclude each other: no finding cards means the empty card exists, and after a
    // refresh with findings emptyCard() is null.
    QVERIFY(page.findingCards().isEmpty());
    QVERIFY(page.emptyCard());
    QCOMPARE(texts(page.emptyCard()), (QStringList{u"No diagnostics in this category yet"_s,
                                                   u"Run a scan to populate diagnostics."_s}));
    // Showing the page does not scan by itself; the tab shell does.
    QVERIFY(!m_coordinator->isScanning());
}

void TestDiagnosticsDomainView::findingsOfTheDomainInOrder_data()
{
    QTest::addColumn<DiagnosticDomain>("domain");
    QTest::addColumn<Shown>("shown");
    // Each row lists its cards in descending severity: Error, Warning, Info, OK. Titles of equal
    // severity are not alphabetical; in the iCloud row "cloudd daemon" stands before "No watchlist
    // configured" but after "iCloud account session unavailable".
    const QString error = u"Error"_s, warning = u"Warning"_s, info = u"Info"_s, ok = u"OK"_s;
    QTest::newRow("iCloud") << DiagnosticDomain::iCloud
                            << Shown{{u"iCloud account session unavailable"_s, warning},
                                     {u"cloudd daemon"_s, warning},
                                     {u"No watchlist configured"_s, warning},
                                     {u"iCloud storage path accessible"_s, ok},
                                     {u"bird daemon"_s, ok},
                                     {u"fileproviderd"_s, ok},
                                     {u"Pending uploads"_s, ok}};
    QTest::newRow("finder") << DiagnosticDomain::finder
                            << Shown{{u"Finder/Files diagnostic scope"_s, info},
                                     {u"Finder process"_s, ok},
                                     {u"Watchlist paths"_s, ok}};
    QTest::newRow("network") << DiagnosticDomain::network
                             << Shown{{u"DNS resolution"_s, warning},
                                      {u"Network scope"_s, info},
                                      {u"Default route"_s, ok},
                                      {u"iCloud host reachability"_s, ok}};
    QTest::newRow("storage") << DiagnosticDomain::storage
                             << Shown{{u"Disk capacity"_s, error},
                                      {u"SMART tooling"_s, warning},
                                      {u"Swap usage"_s, info}};
    QTest::newRow("power") << DiagnosticDomain::power
                           << Shown{{u"Battery level"_s, warning},
                                    {u"Charging"_s, info},
                                    {u"Low Power Mode"_s, ok}};
    QTest::newRow("performance") << DiagnosticDomain::performance
                                 << Shown{{u"CPU load average"_s, warning},
                                          {u"CPU usage sample"_s, info},
                                          {u"Temperature probe"_s, info},
                                          {u"Thermal state"_s, ok}};
    QTest::newRow("system") << DiagnosticDomain::system
                            << Shown{{u"Diagnostic scope"_s, info},
                                     {u"Scan freshness"_s, ok},
                                     {u"Sleep/shutdown risk"_s, ok}};
}

void TestDiagnosticsDomainView::findingsOfTheDomainInOrder()
{
    QFETCH(DiagnosticDomain, domain);
    QFETCH(Shown, shown);
    makeCoordinator(Machine::everyValue);
    // The refresh ends before the page is built, so this covers a page that fills itself from
    // existing findings. publishingReplacesTheCards() covers a page that is already open.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    DiagnosticsDomainView page(domain, m_coordinator);
    QCOMPARE(page.updatedAtLabel()->text(), u"3:04:05 PM"_s);
    QVERIFY(!page.emptyCard());

    const QList<DiagnosticFinding> findings = m_coordinator->diagnostics(domain);
    const QList<PremiumCard *> cards = page.findingCards();
    // Guards the loop, which uses one index for both lists, and ties card number i to finding
    // number i.
    QCOMPARE(cards.size(), findings.size());
    Shown seen;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        PremiumCard *card = cards[i];
        const DiagnosticFinding &finding = findings[i];
        auto *badge = card->findChild<CapsuleView *>(u"findingBadge"_s);
        QVERIFY(badge);
        seen.append({childText(card, u"findingTitle"_s), badge->text()});
        // The card carries the id of its finding as a property, which proves that it shows this
        // finding and not another with the same words.
        QCOMPARE(card->property("findingId").toUuid(), finding.id);
        QCOMPARE(childText(card, u"findingDetail"_s), finding.detail);
        QCOMPARE(childText(card, u"findingTime"_s), u"3:04:05 PM"_s);

        // The badge and the symbol in the colour of the severity.
        const auto look = DiagnosticsDomainView::severityLook(finding.severity);
        const QColor colour = Theme::named(look.color);
        QCOMPARE(badge->foreground(), colour);
        QColor fill = colour;
        // The fill is the severity colour at 22% opacity; only alpha changes, so the colour parts
        // stay equal to the foreground.
        fill.setAlphaF(0.22f);
        QCOMPARE(badge->fill(), fill);
        QCOMPARE(badge->accessibleName(), badge->text());
        auto *symbol = card->findChild<QLabel *>(u"findingSymbol"_s);
        const QImage drawn = symbol->pixmap().toImage();
        // The edges of a drawn symbol are blended and have other colours or partial alpha. One
        // fully opaque pixel in exactly the severity colour is enough to show the tint, and the
        // loops stop at the first one.
        bool tinted = false;
        for (int y = 0; y < drawn.height() && !tinted; ++y)
            for (int x = 0; x < drawn.width() && !tinted; ++x)
                tinted =
                    drawn.pixelColor(x, y).alpha() == 255 && drawn.pixelColor(x, y).rgb() == colour.rgb();
        QVERIFY2(tinted, qPrintable(look.symbol));
    }
    // Compared as a whole after the loop, so a wrong order shows up as well as a wrong title or
    // badge.
    QCOMPARE(seen, shown);
}

void TestDiagnosticsDomainView::publishingReplacesTheCards()
{
    makeCoordinator(Machine::everyValue);
    // The page exists before the first refresh, so its cards can only come from what the
    // coordinator publishes later.
    DiagnosticsDomainView page(DiagnosticDomain::storage, m_coordinator);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.emptyCard());
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QVERIFY(!page.emptyCard());
    QCOMPARE(page.findingCards().size(), 3);
    QCOMPARE(page.updatedAtLabel()->text(), u"3:04:05 PM"_s);
    // Kept as a plain value and not as a card pointer, because the next refresh replaces the
    // cards.
    const QUuid first = page.findingCards().first()->property("findingId").toUuid();

    // The next refresh's findings replace the last ones; none is added twice.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(page.findingCards().size(), 3);
    // Counts the cards in the widget tree itself. Old cards that were merely hidden or dropped
    // from the page's list would still be children and make this 6 instead of 3.
    QCOMPARE(page.findChildren<PremiumCard *>(u"findingCard"_s).size(), 3);
    // The same finding gets a new id in each refresh, so a different id proves that the card was
    // really renewed.
    QVERIFY(page.findingCards().first()->property("findingId").toUuid() != first);
    QCOMPARE(page.findingCards().first()->property("findingId").toUuid(),
             m_coordinator->diagnostics(DiagnosticDomain::storage).first().id);
}

void TestDiagnosticsDomainView::rescanStartsOneRefresh()
{
    makeCoordinator(Machine::everyValue);
    DiagnosticsDomainView page(DiagnosticDomain::network, m_coordinator);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    // The one control of the page; the badges only show.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    // Forgets the signal of the preparing refresh, so the count at the end covers only what the
    // button started.
    reports.clear();
    QList<QAbstractButton *> controls;
    // Buttons that take no focus are left out, since they cannot be reached by keyboard.
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>())
        if (button->focusPolicy() != Qt::NoFocus)
            controls.append(button);
    QCOMPARE(controls, QList<QAbstractButton *>{page.rescanButton()});

    // Reached by the keyboard: the first stop of the page, pressed with the space bar.
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.setFocus();
    // The number of tab presses is bounded, so a button that cannot be reached fails the next
    // check and does not hang the test. The focused widget is asked for anew each time, because
    // each press may move it.
    for (int i = 0; i < 3 && QApplication::focusWidget() != page.rescanButton(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page.rescanButton());
    QCOMPARE(page.rescanButton()->text(), u"Rescan"_s);
    QTest::keyClick(page.rescanButton(), Qt::Key_Space);
    // Checked without returning to the event loop, so the press must start the refresh directly
    // and not by a queued call.
    QVERIFY(m_coordinator->isScanning());
    // Pressed again while the refresh runs: dropped, no second cycle follows.
    page.rescanButton()->click();
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // Gives a wrongly queued second refresh time to start; without the pause the idle check could
    // pass just before it began.
    QTest::qWait(50);
    QVERIFY(!m_coordinator->isScanning());
    // One refresh gives one report signal, so 2 here would mean that the second click was kept.
    QCOMPARE(reports.count(), 1);
    QCOMPARE(page.findingCards().size(), 4);
}

void TestDiagnosticsDomainView::longDetailWrapsAtTheMinimumWidth()
{
    // The cloud drive's path is the detail of one iCloud finding; a home folder with long
    // names makes it longer than a line, with one name longer than a line by itself.
    const QString longName = u"a folder whose name goes on and on "_s.repeated(4);
    const QString unbroken = QString(160, u'x');
    makeCoordinator(Machine::everyValue, longName + u'/' + unbroken);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));

    QProcessEnvironment environment;
    // The start tab is chosen through an environment made for this shell, and the variables of the
    // test process stay untouched.
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"iCloud"_s);
    MainTabShellView shell(m_coordinator, m_updates, nullptr, environment);
    shell.resize(860, 700);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    // Showing the shell starts a refresh of its own. Card pointers must be taken after it has
    // ended, because publishing replaces the cards and would leave the pointers below dangling.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    auto *page = qobject_cast<DiagnosticsDomainView *>(shell.currentPage());
    QVERIFY(page);
    ElidedLabel *detail = nullptr;
    for (PremiumCard *card : page->findingCards()) {
        if (childText(card, u"findingTitle"_s) == "iCloud storage path accessible"_L1)
            detail = card->findChild<ElidedLabel *>(u"findingDetail"_s);
    }
    QVERIFY(detail);
    QVERIFY(detail->text().contains(unbroken));
    QWidget *viewport = page->scaffold()->viewport();
    // Wrapping settles when the layout runs in the event loop, so the height is polled. More than
    // three lines shows that the text is wrapped and not shortened to one line.
    QTRY_VERIFY(detail->height() > 3 * detail->fontMetrics().lineSpacing());
    // Nothing reaches past the page: every card and the detail end inside the viewport.
    for (PremiumCard *card : page->findChildren<PremiumCard *>()) {
        // QRect::right() is the last column inside the card, hence the strict comparison. In a
        // viewport 800 wide, 799 is the last allowed value. The check on the detail further down
        // uses the edge just past the label, where 800 is still inside.
        const QRect shown(card->mapTo(viewport, QPoint()), card->size());
        QVERIFY2(shown.right() < viewport->width(), qPrintable(childText(card, u"findingTitle"_s)));
    }
    QVERIFY(detail->mapTo(viewport, QPoint(detail->width(), 0)).x() <= viewport->width());
    // The label is tall enough for every line of its text at its width.
    QVERIFY(detail->height() >= detail->heightForWidth(detail->width()));
    QVERIFY(PictureFixture::saveWindow(&shell, u"diagnostics-iCloud-long-detail-860x700"_s));
}

void TestDiagnosticsDomainView::pictures_data()
{
    // The tab name goes into both the environment variable and the picture's file name, while the
    // domain is what the opened page must report.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<DiagnosticDomain>("domain");
    QTest::newRow("iCloud") << u"iCloud"_s << DiagnosticDomain::iCloud;
    QTest::newRow("finder") << u"finder"_s << DiagnosticDomain::finder;
    QTest::newRow("system") << u"system"_s << DiagnosticDomain::system;
    QTest::newRow("network") << u"network"_s << DiagnosticDomain::network;
    QTest::newRow("storage") << u"storage"_s << DiagnosticDomain::storage;
    QTest::newRow("power") << u"power"_s << DiagnosticDomain::power;
    QTest::newRow("performance") << u"performance"_s << DiagnosticDomain::performance;
}

void TestDiagnosticsDomainView::pictures()
{
    QFETCH(QString, tab);
    QFETCH(DiagnosticDomain, domain);
    makeCoordinator(Machine::everyValue);
    QProcessEnvironment environment;
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, tab);
    MainTabShellView shell(m_coordinator, m_updates, nullptr, environment);
    shell.resize(860, 700);

    // Before the first refresh has finished: "Not yet" and the empty card.
    auto *page = qobject_cast<DiagnosticsDomainView *>(shell.currentPage());
    QVERIFY(page);
    QCOMPARE(page->domain(), domain);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    // The first picture is of use only while the refresh is still running; this fails the test if
    // the refresh has already ended.
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(PictureFixture::saveWindow(&shell, u"diagnostics-"_s + tab + u"-before-refresh"_s));

    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QVERIFY(!page->findingCards().isEmpty());
    // Lets pending layout and paint events run, so that the picture shows the new cards in place.
    // The same holds after each resize below.
    QTest::qWait(0);
    QVERIFY(PictureFixture::saveWindow(&shell, u"diagnostics-"_s + tab + u"-860x700"_s));
    shell.resize(1200, 820);
    QTest::qWait(0);
    QVERIFY(PictureFixture::saveWindow(&shell, u"diagnostics-"_s + tab + u"-1200x820"_s));
    // Back to the narrow width, since the last picture takes the content at the width it then has.
    shell.resize(860, 700);
    QTest::qWait(0);
    // Takes the widget inside the scroll area and not the window, so cards below the visible part
    // are in the picture too.
    QVERIFY(PictureFixture::saveWhole(page->scaffold()->widget(), u"diagnostics-"_s + tab + u"-whole"_s));
}

// Builds a QApplication, which the widgets here need, unlike the tests that run without a GUI.
QTEST_MAIN(TestDiagnosticsDomainView)
#include "tst_diagnosticsdomainview.moc"
