/*
 * Drives the dashboard view and its cards the way a user would, and compares texts, colours, sizes
 * and signals with fixed expectations. Around each test or data row, init prepares cleared
 * settings, a new directory and a coordinator, and cleanup lets a running scan finish before it
 * deletes them. Tests that need known files swap in a coordinator which scans an in-memory listing
 * at one fixed moment. A view observes its coordinator, so it must be destroyed before that
 * coordinator is deleted. Showing a view starts a scan, so tests that must keep the current report
 * build the view without showing it.
 */
#include "Models/DisplayFormat.h"
#include "Models/JsonCodec.h"
#include "PictureFixture.h"
#include "Services/DataFile.h"
#include "ViewFixture.h"
#include "Views/AdaptiveGridLayout.h"
#include "Views/AppBackdropView.h"
#include "Views/AuditTimelineCardView.h"
#include "Views/AwarenessCardView.h"
#include "Views/BlockersCardView.h"
#include "Views/CapsuleView.h"
#include "Views/DashboardPanel.h"
#include "Views/DashboardView.h"
#include "Views/ElidedLabel.h"
#include "Views/NextActionsCardView.h"
#include "Views/PremiumCard.h"
#include "Views/ProgressSpinner.h"
#include "Views/ScoreDialView.h"
#include "Views/ScoreTimelineChartView.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"
#include "Views/TrustCardView.h"
#include "Views/ViewSettings.h"
#include "Views/WatchlistCardView.h"
#include "fakes/FakeFilePanels.h"
#include "fakes/FakeFileReveal.h"
#include "fakes/ListedFileSystem.h"

#include <QAccessible>
#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Qt::StringLiterals;
using ViewFixture::Scenario;

namespace {

// Thursday 17 December 2026, 3:04:05 PM UTC: the moment every fixture scan happens.
const QDateTime fixedNow(QDate(2026, 12, 17), QTime(15, 4, 5), Qt::UTC);

QString cloudRoot()
{
    return ViewFixture::cloudDriveRoot();
}

// Baseline of a problem-free file in the cloud drive: uploaded, with no error, conflict or
// download status set. Scenarios start from it and change the one or two fields that turn a file
// into a blocker, so a bad value set here would spoil the plain filler files as well.
CloudItemValues cloudFile(const QDateTime &modified)
{
    CloudItemValues values;
    values.isDirectory = false;
    values.isUbiquitousItem = true;
    values.isUploaded = true;
    values.contentModificationDate = modified;
    return values;
}

// The optional arguments at the end are the details a snapshot may lack; left out, they stay
// nullopt and the cards have to do without them. The id is drawn anew on each call, so two
// snapshots with equal values still carry different ids.
ScanSnapshot snapshot(const QDateTime &when, qint64 score, HealthState status, bool safe, qint64 blockers,
                      std::optional<qint64> local = std::nullopt,
                      std::optional<BlockerReason> reason = std::nullopt,
                      std::optional<QString> path = std::nullopt,
                      std::optional<QString> folder = std::nullopt)
{
    return ScanSnapshot{
        QUuid::createUuid(), when, score, status, safe, blockers, 0, local, reason, path, folder};
}

// Encodes the snapshots in the form the coordinator loads, so it must run before the coordinator
// that is to show them is created. Callers pass the newest snapshot first. It returns false when
// the write fails, hence the QVERIFY around each call.
bool writeHistory(const QString &dir, const QList<ScanSnapshot> &snapshots)
{
    return DataFile::writeAtomically(dir + u"/history.json"_s,
                                     JsonCodec::encodePretty(encodeRecordList(snapshots)));
}

// The texts of the named widgets that are not hidden.
template <typename T> QStringList texts(QWidget *within, const QString &name)
{
    // An empty result means that no widget of this name exists or that all of them are hidden.
    // Tests compare with an empty list to prove that a line is absent.
    QStringList found;
    for (T *widget : within->findChildren<T *>(name)) {
        // isHidden asks about the widget itself and not about its ancestors. isVisible would be
        // false for everything in a view that was never shown, and most of the card tests read
        // such views.
        if (!widget->isHidden())
            found.append(widget->text());
    }
    return found;
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, and init and cleanup run
// around every row, not just around every function. A test may therefore change settings, the
// default locale or the coordinator without undoing it. After makeListedCoordinator, pointers
// taken from the earlier coordinator are dangling.
class TestDashboardView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capsuleBeforeTheFirstScan();
    void capsuleFollowsTheReport_data();
    void capsuleFollowsTheReport();
    void newReportMovesWithMotionOnly_data();
    void newReportMovesWithMotionOnly();
    void rescanShowsOnlyTheSpinnerWhileScanning();
    void everyShowingRequestsOneRefresh();
    void stylePickerBindsBothWays_data();
    void stylePickerBindsBothWays();
    void terminologyButtonFollowsTheSetting();
    void motionSwitchWritesTheSetting();
    void terminologySheetOpensAndCloses();
    void columnStaysCentredAndCapped();
    void cardsStandInTheirOrder();
    void pageEndsBelowItsLastCard_data();
    void pageEndsBelowItsLastCard();
    void dialClampsTheArcButNotTheNumber_data();
    void dialClampsTheArcButNotTheNumber();
    void dialSpringsOnlyForAScoreWithMotion_data();
    void dialSpringsOnlyForAScoreWithMotion();
    void chartOrdersByTimeKeepingTies();
    void chartKeepsItsScaleAndDrawsDotsOnTheCurve_data();
    void chartKeepsItsScaleAndDrawsDotsOnTheCurve();
    void chartTimeMarksFollowTheLocale_data();
    void chartTimeMarksFollowTheLocale();
    void chartFreesEverythingItMade();
    void trustCardBeforeTheFirstScan();
    void trustCardCountsTheReport();
    void tileGridWrapsByWidth_data();
    void tileGridWrapsByWidth();
    void ageTexts_data();
    void ageTexts();
    void blockersCardListsTheFirstFive();
    void blockerIconsFollowTheReason_data();
    void blockerIconsFollowTheReason();
    void revealButtonsAskTheCoordinator();
    void emptyReportShowsEveryEmptyState();
    void awarenessFailedPanel_data();
    void awarenessFailedPanel();
    void timelineShowsTheNewestEight();
    void timelineLineKeepsItsBadgeColourWhenRefilled();
    void exportNoteAppearsAfterAnExport();
    void addFolderUsesThePanel();
    void removeThenRefresh();
    void removeWhileScanningStartsNoSecondScan();
    void sameReportAgainChangesNoCard();
    void everyButtonHasANameAndTakesFocus();
    void pictures_data();
    void pictures();

private:
    // A coordinator whose scans see a listed file system at the fixed moment.
    DashboardViewModel *makeListedCoordinator(std::shared_ptr<ListedFileSystem> fileSystem);
    // Every blocker reason across three folders, 11 older snapshots in the history.
    void buildFullScenario();
    // Twelve uploaded files in one cloud drive folder, scanned once, so that the page shows a
    // report without blockers.
    void buildSafeScenario();

    // Holds the watchlist, the history and the exported packets. It has to outlive the coordinator
    // working in it, so cleanup resets it last.
    FileFixture::TemporaryDir m_dir;
    // Owned by the fixture through a raw pointer: cleanup and whichever helper or test replaces it
    // must delete it.
    DashboardViewModel *m_coordinator = nullptr;
    // Borrowed from the coordinator, which owns the panels. It is null until makeListedCoordinator
    // runs, so tests that script a panel answer must call that first.
    FakeFilePanels *m_panels = nullptr;
    // FakeFileReveal writes into this list through a pointer, so a test reads here which paths
    // were asked to be shown. The list has to stay alive as long as the coordinator holding the
    // fake.
    QStringList m_revealed;
};

void TestDashboardView::init()
{
    // Cleared before anything reads the settings, so each row starts from the defaults: liquid
    // style, motion on, no terminology button.
    ViewFixture::clearSettings();
    // The expected texts, such as "3:04:05 PM" and "Dec 17", are in the US English form. Setting
    // the locale here also undoes the change that chartTimeMarksFollowTheLocale leaves behind.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_revealed.clear();
    m_panels = nullptr;
    m_dir = ViewFixture::makeTemporaryDir();
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
}

// Replaces the fixture's coordinator with one that reads `fileSystem` instead of the disk and
// answers file panels from a script. The caller may keep its shared pointer and edit the listing
// between scans. Views and cards built on the earlier coordinator must be gone before this call.
// The directory stays the same, so files written into it earlier are there for the new coordinator
// to load.
DashboardViewModel *TestDashboardView::makeListedCoordinator(std::shared_ptr<ListedFileSystem> fileSystem)
{
    // Deleted first, so that two coordinators never work on the same directory at once.
    delete m_coordinator;
    // The panels answer within the call instead of waiting for an event loop turn, so a click on a
    // button has its effect before mouseClick returns.
    auto panels = std::make_unique<FakeFilePanels>(FakeFilePanels::Answering::atOnce);
    // Taken before the move below; afterwards `panels` is empty and the coordinator is the owner.
    m_panels = panels.get();
    // The engine and the coordinator both get the fixed clock. With a real clock in either of
    // them, the ages, the "Updated" text and the order against the prepared history would change
    // from run to run.
    m_coordinator = ViewFixture::makeCoordinator(
        m_dir->path(),
        std::make_unique<ICloudScanEngine>(
            1200, [] { return fixedNow; }, std::move(fileSystem)),
        std::move(panels), std::make_unique<FakeFileReveal>(&m_revealed), [] { return fixedNow; });
    return m_coordinator;
}

void TestDashboardView::buildFullScenario()
{
    // Built in a strict order: listing, history file, coordinator, watchlist, scan, export. Each
    // step relies on the one before it, and the history in particular must be on disk before the
    // coordinator is created.
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString work = cloudRoot() + u"/Client Work"_s;
    const QString outside = m_dir->path() + u"/Invoices Outside"_s;
    const QString missing = m_dir->path() + u"/Old Drive"_s;
    // `missing` is left out on purpose. It is watched below but does not exist in the listing,
    // which gives the scan an unavailable folder.
    fileSystem->existing = {work, outside};
    // The uses of this reference end before the entry for `outside` is created further down,
    // because adding a key can move the values of some containers.
    QList<ListedFileSystem::Item> &items = fileSystem->items[work];
    // Forty files without a problem. With the six added one by one below and the three in the
    // outside folder they make the 49 that the Files tile must show.
    for (int i = 0; i < 40; ++i)
        items.append(
            {QFile::encodeName(work + u"/Done/file-%1.txt"_s.arg(i)), cloudFile(fixedNow.addDays(-3))});
    // Appends one file to the work folder: the baseline values at the given age, then the change
    // that makes it a blocker. The change runs after the date is set, so it could override the
    // date too.
    auto add = [&](const QString &relative, const std::function<void(CloudItemValues &)> &change,
                   qint64 ageSeconds) {
        CloudItemValues values = cloudFile(fixedNow.addSecs(-ageSeconds));
        change(values);
        items.append({QFile::encodeName(work + u'/' + relative), values});
    };
    // The only file with a conflict, so the Conflicts tile reads 1. The nested folder and the
    // brackets in the name also give the path label something less plain to show.
    add(
        u"Contracts/2026/Retainer agreement (signed).pdf"_s,
        [](CloudItemValues &v) { v.hasUnresolvedConflicts = true; }, 3600);
    add(
        u"Billing/INV-0042.pdf"_s,
        [](CloudItemValues &v) { v.uploadingError = u"The network connection was lost."_s; }, 7200);
    add(
        u"Shared/Brief.key"_s,
        [](CloudItemValues &v) { v.downloadingError = u"The file could not be downloaded."_s; }, 90000);
    // The age is 2 days, 3 hours and 20 minutes, which ageTexts expects as "2d 3h old". Together
    // with the file uploading below, this gives the two pending uploads the trust card must count.
    add(
        u"Drafts/Proposal.docx"_s, [](CloudItemValues &v) { v.isUploaded = false; },
        2 * 86400 + 3 * 3600 + 1200);
    // A deep path with a long file name, so the path label has a text much longer than its row,
    // above all in the narrow pictures.
    add(
        u"Projects/Harbour Renovation/Phase 2/Site Survey/Drone Footage/Raw Captures/"
        u"north-elevation-flight-03-very-long-file-name-for-testing.mov"_s,
        [](CloudItemValues &v) {
            v.isUploaded = false;
            v.isUploading = true;
        },
        5400);
    // The one file not held locally. It is uploaded, so it adds to the Cloud-Only tile and not to
    // the pending uploads.
    add(
        u"Archive/Photos/IMG_0001.heic"_s,
        [](CloudItemValues &v) { v.downloadingStatus = u"notDownloaded"_s; }, 40 * 86400);
    // These files exist but are not cloud items, so their folder stands for one outside the cloud
    // drive.
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        CloudItemValues plain;
        plain.isDirectory = false;
        plain.isUbiquitousItem = false;
        fileSystem->items[outside].append(
            {QFile::encodeName(outside + u'/' + QLatin1StringView(name)), plain});
    }

    // Filled from the newest hour back to the oldest, the same newest-first order the other
    // history tests write.
    QList<ScanSnapshot> history;
    for (int hour = 1; hour <= 11; ++hour) {
        // True for the hours 4 and 8 only, so the history mixes two safe snapshots with nine
        // unsafe ones.
        const bool safe = hour % 4 == 0;
        // Unsafe scores run from 60 to 89 and differ from hour to hour: hour 1 gives 60 + 7 = 67,
        // hour 3 gives 60 + 21 = 81, hour 5 gives 60 + 35 % 30 = 65. The chart therefore has a
        // curve to draw.
        const qint64 score = safe ? 100 : 60 + (hour * 7) % 30;
        // Of the unsafe hours only the third reaches 80, with 81, and becomes a warning; the other
        // eight are danger. All three states thus occur among the newest eight lines.
        const HealthState status =
            safe ? HealthState::safe : (score >= 80 ? HealthState::warning : HealthState::danger);
        // Hour 3 has no local score, so the timeline must leave that part of the line out. The
        // others count down from 89 at hour 1 to 79 at hour 11.
        std::optional<qint64> local = hour == 3 ? std::nullopt : std::optional<qint64>(90 - hour);
        // Safe hours have no blocker to name, and hour 5 stands for an unsafe snapshot that did
        // not record its reason. The path and folder below follow the reason: all three are set or
        // none is.
        std::optional<BlockerReason> reason =
            safe || hour == 5 ? std::nullopt : std::optional<BlockerReason>(BlockerReason::notUploaded);
        // The blocker count is hour % 3 + 1, so hours 3, 6 and 9 have exactly one blocker and the
        // wording for a single one is covered. A safe hour has none.
        history.append(snapshot(
            fixedNow.addSecs(-hour * 3600), score, status, safe, safe ? 0 : hour % 3 + 1, local, reason,
            reason ? std::optional<QString>(work + u"/Drafts/Proposal.docx"_s) : std::nullopt,
            reason ? std::optional<QString>(u"Client Work"_s) : std::nullopt));
    }
    QVERIFY(writeHistory(m_dir->path(), history));
    makeListedCoordinator(fileSystem);
    for (const QString &folder : {work, outside, missing})
        m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(folder));
    // The scan adds its own snapshot to the eleven written above, which makes the twelve that
    // timelineShowsTheNewestEight expects.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    // The answer must be in place before the export asks for it. The panel replies at once, so the
    // note can be checked on the very next line.
    m_panels->nextSave = QUrl::fromLocalFile(m_dir->path() + u"/syncwarden-proof-2026-12-17-1504.json"_s);
    m_coordinator->exportProofPacket();
    QVERIFY(m_coordinator->exportNote().has_value());
}

// Needs the listed file system for the same reason as the full scenario: the pictures must show
// the same times and counts in every run.
void TestDashboardView::buildSafeScenario()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString work = cloudRoot() + u"/Client Work"_s;
    fileSystem->existing = {work};
    for (int i = 0; i < 12; ++i)
        fileSystem->items[work].append(
            {QFile::encodeName(work + u"/file-%1.txt"_s.arg(i)), cloudFile(fixedNow.addDays(-1))});
    makeListedCoordinator(fileSystem);
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(work));
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
}

// Runs after the test's own views have left their scope, so the coordinator has no observer left
// when it is deleted.
void TestDashboardView::cleanup()
{
    // Some tests end with a scan still running. This waits at most 600 times 100 ms, one minute,
    // so that the scan is not cut off and does not write into a directory already removed.
    for (int i = 0; i < 600 && m_coordinator->isScanning(); ++i)
        QTest::qWait(100);
    delete m_coordinator;
    m_coordinator = nullptr;
    m_dir.reset();
}

void TestDashboardView::capsuleBeforeTheFirstScan()
{
    // Built but not shown, so no scan starts and the capsule shows the state of the empty report,
    // which is a warning and not a failure.
    DashboardView view(m_coordinator);
    CapsuleView *capsule = view.statusCapsule();
    QCOMPARE(capsule->text(), u"Yellow"_s);
    QCOMPARE(capsule->leadingSymbol(), u"exclamationmark.triangle.fill"_s);
    QCOMPARE(capsule->foreground(), Theme::named(Theme::NamedColor::yellow));
    // The background is the text colour at one fifth of its opacity. It is worked out from the
    // theme and not written as a literal, so a change of the yellow alone does not break the test.
    QColor fill = Theme::named(Theme::NamedColor::yellow);
    fill.setAlphaF(0.2f);
    QCOMPARE(capsule->fill(), fill);
    QCOMPARE(capsule->accessibleName(), u"Yellow Needs Attention"_s);
    // It only shows the state: a label to assistive technology, with nothing to press.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(capsule);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), u"Yellow Needs Attention"_s);
    // A button in its place would offer a press action here, and a screen reader would announce
    // something that can be pressed but does nothing.
    QVERIFY(accessible->actionInterface()->actionNames().isEmpty());
}

void TestDashboardView::capsuleFollowsTheReport_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("symbol");
    // The theme colour travels as an int and is cast back in the test, so the enum needs no
    // registration as a column type.
    QTest::addColumn<int>("colour");
    QTest::newRow("safe") << Scenario::safe << u"Green"_s << u"checkmark.seal.fill"_s
                          << int(Theme::NamedColor::green);
    QTest::newRow("warning") << Scenario::warning << u"Yellow"_s << u"exclamationmark.triangle.fill"_s
                             << int(Theme::NamedColor::yellow);
    QTest::newRow("danger") << Scenario::danger << u"Red"_s << u"xmark.octagon.fill"_s
                            << int(Theme::NamedColor::red);
}

void TestDashboardView::capsuleFollowsTheReport()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, word);
    QFETCH(QString, symbol);
    QFETCH(int, colour);
    // The view exists before the scan, so the test covers the update through the coordinator's
    // signal and not only the first fill in the constructor.
    DashboardView view(m_coordinator);
    ViewFixture::watch(m_coordinator, m_dir->path(), scenario);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(view.statusCapsule()->text(), word);
    QCOMPARE(view.statusCapsule()->leadingSymbol(), symbol);
    QCOMPARE(view.statusCapsule()->foreground(), Theme::named(Theme::NamedColor(colour)));
}

void TestDashboardView::newReportMovesWithMotionOnly_data()
{
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion off") << false;
}

// The capsule takes its new colour at once as a target, and with motion on the painted colour
// follows over a short time. foreground is the target and shownForeground the colour being drawn,
// so the two differ only while the animation runs.
void TestDashboardView::newReportMovesWithMotionOnly()
{
    QFETCH(bool, motion);
    ViewSettings::instance().setMotionEnabled(motion);
    DashboardView view(m_coordinator);
    CapsuleView *capsule = view.statusCapsule();
    QVERIFY(!capsule->isAnimating());
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::danger);
    // The test waits for the report itself and not for the end of the scan. With a later wake-up
    // the animation might be over before isAnimating is read.
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    m_coordinator->refresh();
    QVERIFY(reports.wait(60000));
    const QColor red = Theme::named(Theme::NamedColor::red);
    QCOMPARE(capsule->foreground(), red);
    if (motion) {
        QVERIFY(capsule->isAnimating());
        // The first frames are still near the yellow of the empty report. Equal colours here would
        // mean that the capsule jumped.
        QVERIFY(capsule->shownForeground() != red);
        QTRY_VERIFY(!capsule->isAnimating());
    } else {
        QVERIFY(!capsule->isAnimating());
    }
    // Reached on both paths: at once without motion, after the animation with it. The end colour
    // must be the same exact red.
    QCOMPARE(capsule->shownForeground(), red);
    // The report can arrive before the coordinator counts as idle, so the scan is allowed to
    // finish while the view still exists.
    ViewFixture::waitIdle(m_coordinator);
}

// The first scan is the one started by showing the view. While it runs the button must give up its
// text and icon for the spinner and ignore presses.
void TestDashboardView::rescanShowsOnlyTheSpinnerWhileScanning()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    DashboardView view(m_coordinator);
    QPushButton *rescan = view.rescanButton();
    QCOMPARE(rescan->text(), u"Rescan"_s);
    QVERIFY(!rescan->icon().isNull());

    // The spies are connected before the view is shown; otherwise the change to scanning would be
    // missed and the count below would be 1.
    QSignalSpy scanning(m_coordinator, &DashboardViewModel::isScanningChanged);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(rescan->text().isEmpty());
    QVERIFY(rescan->icon().isNull());
    QVERIFY(view.rescanSpinner()->isVisible());
    // A press during the scan starts nothing more.
    QTest::mouseClick(rescan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->isScanning(), 60000);
    QCOMPARE(reports.count(), 1);
    // One change into scanning and one out of it. A second scan set off by the press would bring
    // this to 4.
    QCOMPARE(scanning.count(), 2);
    QCOMPARE(rescan->text(), u"Rescan"_s);
    QVERIFY(!view.rescanSpinner()->isVisible());
    // Gives a press that was queued instead of dropped the time to start its scan, which the next
    // line would catch.
    QTest::qWait(200);
    QVERIFY(!m_coordinator->isScanning());

    // Proves that the button was blocked for the scan only. This scan is still running when the
    // test returns, and cleanup waits for it.
    QTest::mouseClick(rescan, Qt::LeftButton);
    QVERIFY(m_coordinator->isScanning());
}

// The refresh hangs on the show event, not on the constructor: nothing runs before show, and the
// second showing of the same view scans again, so the report count equals the number of showings.
void TestDashboardView::everyShowingRequestsOneRefresh()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    DashboardView view(m_coordinator);
    QCOMPARE(reports.count(), 0);
    QVERIFY(!m_coordinator->isScanning());
    for (int showing = 1; showing <= 2; ++showing) {
        view.show();
        QVERIFY(m_coordinator->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->isScanning(), 60000);
        QCOMPARE(reports.count(), showing);
        view.hide();
    }
}

void TestDashboardView::stylePickerBindsBothWays_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("look");
    QTest::newRow("nothing stored") << QVariant() << u"liquid"_s << int(VisualStyle::liquid);
    QTest::newRow("classic") << QVariant(u"classic"_s) << u"classic"_s << int(VisualStyle::classic);
    // The stored word is compared with its exact case. "Classic" matches no segment, so the picker
    // selects nothing, while the card falls back to the liquid look as it does for an unknown
    // word.
    QTest::newRow("Classic") << QVariant(u"Classic"_s) << QString() << int(VisualStyle::liquid);
    QTest::newRow("unknown word") << QVariant(u"sepia"_s) << QString() << int(VisualStyle::liquid);
}

void TestDashboardView::stylePickerBindsBothWays()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, selected);
    QFETCH(int, look);
    // An invalid variant means that the key is not written at all, which is a different start from
    // a key holding a wrong word. The write must come before the view is built, because the first
    // checks read what the view found at its start.
    if (stored.isValid())
        QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"visualStyle"_s, stored);
    DashboardView view(m_coordinator);
    SegmentedPicker *picker = view.stylePicker();
    QCOMPARE(picker->selectedTag(), selected);
    QCOMPARE(int(view.headerCard()->visualStyle()), look);
    // The picker has a fixed width, independent of the length of its segment titles.
    QCOMPARE(picker->width(), 230);
    QCOMPARE(picker->segment(u"liquid"_s)->text(), u"Liquid Glass"_s);
    QCOMPARE(picker->segment(u"classic"_s)->text(), u"Classic"_s);

    // Choosing a segment stores a valid value, whatever was stored before.
    QTest::mouseClick(picker->segment(u"classic"_s), Qt::LeftButton);
    // Read back through a new QSettings object, so the test sees the stored value and not a copy
    // kept by the view.
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"visualStyle"_s).toString(), u"classic"_s);
    QCOMPARE(view.headerCard()->visualStyle(), VisualStyle::classic);
    QCOMPARE(picker->selectedTag(), u"classic"_s);

    // A write from elsewhere (the panel's picker) reaches this picker at once.
    ViewSettings::instance().setVisualStyleRaw(u"liquid"_s);
    QCOMPARE(picker->selectedTag(), u"liquid"_s);
    QCOMPARE(view.headerCard()->visualStyle(), VisualStyle::liquid);
}

void TestDashboardView::terminologyButtonFollowsTheSetting()
{
    DashboardView view(m_coordinator);
    // Wide enough for the header's controls to stand in one row, which the comparison of their x
    // positions below needs.
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.terminologyButton()->isVisible());
    ViewSettings::instance().setShowTerminologyOnDashboard(true);
    QVERIFY(view.terminologyButton()->isVisible());
    QCOMPARE(view.terminologyButton()->text(), u"Terminology"_s);
    // Between the picker and the switch.
    QTRY_VERIFY(view.terminologyButton()->x() > view.stylePicker()->x());
    QVERIFY(view.terminologyButton()->x() < view.motionSwitch()->x());
    ViewSettings::instance().setShowTerminologyOnDashboard(false);
    QVERIFY(!view.terminologyButton()->isVisible());
}

void TestDashboardView::motionSwitchWritesTheSetting()
{
    DashboardView view(m_coordinator);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Nothing is stored after init, so this also checks that motion is on by default.
    QVERIFY(view.motionSwitch()->isChecked());
    QTest::mouseClick(view.motionSwitch(), Qt::LeftButton);
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"motionEnabled"_s).toBool(), false);
    QVERIFY(!ViewSettings::instance().motionEnabled());
    // The way back, from the setting to the switch, without a click.
    ViewSettings::instance().setMotionEnabled(true);
    QVERIFY(view.motionSwitch()->isChecked());
}

// terminologyGuide is null while no sheet is open, so the pointer itself tells the state. The
// sheet closes on Escape and on Ctrl+W, and both ways must leave the view ready to open a new one.
void TestDashboardView::terminologySheetOpensAndCloses()
{
    // Without this setting the button stays hidden and could not be pressed.
    ViewSettings::instance().setShowTerminologyOnDashboard(true);
    DashboardView view(m_coordinator);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.terminologyGuide());
    QTest::mouseClick(view.terminologyButton(), Qt::LeftButton);
    QVERIFY(view.terminologyGuide());
    // Key presses go to the sheet only once its window is active, so the wait has to come before
    // keyClick.
    QVERIFY(QTest::qWaitForWindowActive(view.terminologyGuide()));
    QTest::keyClick(view.terminologyGuide(), Qt::Key_Escape);
    // The pointer may be cleared only after some event loop turns, which is why this is polled
    // rather than read once.
    QTRY_VERIFY(!view.terminologyGuide());
    // It can be opened again after closing.
    QTest::mouseClick(view.terminologyButton(), Qt::LeftButton);
    QVERIFY(view.terminologyGuide());
    QVERIFY(QTest::qWaitForWindowActive(view.terminologyGuide()));
    QTest::keyClick(view.terminologyGuide(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!view.terminologyGuide());
}

void TestDashboardView::columnStaysCentredAndCapped()
{
    DashboardView view(m_coordinator);
    // Wider than the 980 pixel cap on purpose, so there is room left over at both sides to be
    // shared out.
    view.resize(1400, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.column()->width(), 980);
    // Centred in the page beside the scroll bar.
    QCOMPARE(view.column()->mapTo(view.viewport(), QPoint()).x(), (view.viewport()->width() - 980) / 2);
    // The header card holds a spacer, so it fills the column inside the padding.
    QCOMPARE(view.headerCard()->width(), 980 - 44);
    // A narrower card sits in the middle of the column.
    auto *narrow = new PremiumCard;
    auto *label = new QLabel(u"Short"_s);
    narrow->contentLayout()->addWidget(label);
    view.addCard(narrow);
    // Without a stretching child the card is as wide as its content plus 32 pixels of its own
    // padding, and the column does not pull it to full width.
    QTRY_COMPARE(narrow->width(), label->sizeHint().width() + 32);
    // One pixel is allowed for rounding. A card 75 pixels wide placed at x = 452 has its middle at
    // 489.5, half a pixel from the column's 490.
    QVERIFY(qAbs(narrow->x() + narrow->width() / 2.0 - 980 / 2.0) <= 1);
}

void TestDashboardView::cardsStandInTheirOrder()
{
    DashboardView view(m_coordinator);
    QStringList names;
    for (PremiumCard *card : view.cards())
        names.append(card->objectName());
    // The names are those of the frames, from top to bottom. pageEndsBelowItsLastCard takes the
    // last entry as the lowest card, so it depends on this order too.
    QCOMPARE(names, (QStringList{u"headerCard"_s, u"trustCardFrame"_s, u"awarenessCardFrame"_s,
                                 u"blockersCardFrame"_s, u"actionsCardFrame"_s, u"watchlistCardFrame"_s,
                                 u"timelineCardFrame"_s}));
    view.resize(1100, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Every card fills the column inside its padding.
    for (PremiumCard *card : view.cards())
        QTRY_COMPARE(card->width(), view.column()->width() - 44);
}

void TestDashboardView::pageEndsBelowItsLastCard_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QSize>("size");
    QTest::newRow("full") << u"full"_s << QSize(1100, 800);
    QTest::newRow("empty") << u"empty"_s << QSize(1100, 800);
    // A narrow page makes texts wrap and tiles move to new rows. The column then gets taller for
    // its width, which is where a page height worked out for another width would show as a wrong
    // gap.
    QTest::newRow("full, narrow") << u"full"_s << QSize(860, 800);
}

void TestDashboardView::pageEndsBelowItsLastCard()
{
    QFETCH(QString, scenario);
    QFETCH(QSize, size);
    // The "empty" rows keep the plain coordinator from init, whose watchlist is empty.
    if (scenario == u"full"_s)
        buildFullScenario();
    // QVERIFY inside a helper returns from the helper only. Without this check the test would go
    // on with a half-built scenario and report misleading failures.
    if (QTest::currentTestFailed())
        return;
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The showing starts a refresh; the page is measured once it has been drawn.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // Layout requests climb the nested layouts one event turn at a time, so a loaded
    // machine may need several turns before the scroll range holds the whole column.
    const PremiumCard *last = view.cards().last();
    // Scrolls to the very end, then measures from the bottom edge of the last card to the bottom
    // of the viewport. If the card ends at y = 778 in a viewport 800 high, the gap is 22. A larger
    // value means empty space below the page, a smaller or negative one means content that cannot
    // be reached.
    const auto gapBelowLastCard = [&] {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        return view.viewport()->height() - last->mapTo(view.viewport(), QPoint(0, last->height())).y();
    };
    // The function is called again at every poll, so the scroll bar follows a range that is still
    // growing.
    QTRY_COMPARE(gapBelowLastCard(), 22);
}

// The number shows the score as given, while the arc is limited to the range from 0 to 1: a score
// of 130 reads "130" on a full ring and -5 reads "-5" on an empty one.
void TestDashboardView::dialClampsTheArcButNotTheNumber_data()
{
    QTest::addColumn<qint64>("score");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("number");
    QTest::newRow("negative") << qint64(-5) << 0.0 << u"-5"_s;
    QTest::newRow("zero") << qint64(0) << 0.0 << u"0"_s;
    QTest::newRow("half") << qint64(50) << 0.5 << u"50"_s;
    QTest::newRow("full") << qint64(100) << 1.0 << u"100"_s;
    QTest::newRow("above") << qint64(130) << 1.0 << u"130"_s;
}

void TestDashboardView::dialClampsTheArcButNotTheNumber()
{
    QFETCH(qint64, score);
    QFETCH(double, progress);
    QFETCH(QString, number);
    ScoreDialView dial(score, HealthState::warning, false);
    QCOMPARE(dial.size(), QSize(176, 176));
    QCOMPARE(dial.progress(), progress);
    // Built without motion, so the drawn arc is at its target from the start and can be compared
    // right away.
    QCOMPARE(dial.shownProgress(), progress);
    QCOMPARE(dial.scoreLabel()->text(), number);
    QCOMPARE(dial.captionLabel()->text(), u"Upload Trust"_s);

    // The picture: twelve o'clock holds the arc from the first colour on, except at 0.
    QImage image(dial.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without the window background leaves the pixels outside the drawing
    // transparent, so the alpha values below tell whether the arc covers a point.
    dial.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The dial is 176 pixels wide, so its middle is at 88, and the samples lie 74 pixels out from
    // it. The top sample sits 4 pixels to the right because the arc starts at twelve o'clock and
    // runs clockwise; exactly at the start its edge could blur the result.
    const QColor top = image.pixelColor(88 + 4, 88 - 74);
    const QColor bottom = image.pixelColor(88, 88 + 74);
    const QColor left = image.pixelColor(88 - 74, 88);
    if (progress == 0) {
        // With no arc only the faint track is left, so the alpha has to stay low.
        QVERIFY(top.alpha() < 60);
    } else {
        // Yellow at 0.65 near the start.
        QVERIFY2(top.red() > 200 && top.green() > 150 && top.blue() < 120,
                 qPrintable(top.name(QColor::HexArgb)));
    }
    // Half a ring reaches six o'clock (clockwise through three) but not nine.
    QCOMPARE(left.alpha() > 100, progress == 1.0);
    if (progress >= 0.5)
        QVERIFY(bottom.alpha() > 100);
}

void TestDashboardView::dialSpringsOnlyForAScoreWithMotion_data()
{
    QTest::addColumn<bool>("motion");
    QTest::addColumn<qint64>("next");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("springs");
    // Each row starts from a dial at 40 with a warning. Only a change of the drawn arc may start
    // the spring, and only with motion on; a new status alone changes the colours and nothing
    // moves.
    QTest::newRow("new score, motion on") << true << qint64(80) << int(HealthState::warning) << true;
    QTest::newRow("new score, motion off") << false << qint64(80) << int(HealthState::warning) << false;
    QTest::newRow("status alone, motion on") << true << qint64(40) << int(HealthState::safe) << false;
    QTest::newRow("beyond the clamp, motion on") << true << qint64(40) << int(HealthState::warning) << false;
}

void TestDashboardView::dialSpringsOnlyForAScoreWithMotion()
{
    QFETCH(bool, motion);
    QFETCH(qint64, next);
    QFETCH(int, status);
    QFETCH(bool, springs);
    ScoreDialView dial(40, HealthState::warning, motion);
    // This row brings its own values. The first call moves the arc to its limit without motion;
    // the second raises the score from 130 to 150, which the clamp maps to the same full ring. The
    // number must change, but there is nothing to animate.
    if (QTest::currentDataTag() == QByteArray("beyond the clamp, motion on")) {
        dial.setValues(130, HealthState::warning, false);
        dial.setValues(150, HealthState::warning, true);
        QVERIFY(!dial.isAnimating());
        QCOMPARE(dial.scoreLabel()->text(), u"150"_s);
        return;
    }
    dial.setValues(next, HealthState(status), motion);
    // The number and the colours change at once.
    QCOMPARE(dial.scoreLabel()->text(), QString::number(next));
    QCOMPARE(dial.status(), HealthState(status));
    QCOMPARE(dial.isAnimating(), springs);
    if (springs) {
        // Read directly after the call, while the arc is still on its way from 0.4 to 0.8.
        QVERIFY(dial.shownProgress() < 0.8);
        QTRY_VERIFY(!dial.isAnimating());
    }
    // The arc has to come to rest exactly on the score, on the spring path as well as on the
    // direct one.
    QCOMPARE(dial.shownProgress(), double(next) / 100.0);
}

void TestDashboardView::chartOrdersByTimeKeepingTies()
{
    const QDateTime t = fixedNow;
    const ScanSnapshot newest = snapshot(t, 90, HealthState::safe, true, 0);
    // tieA and tieB share one time but have the scores 40 and 70, so their order can be read from
    // the chart's dots further down.
    const ScanSnapshot tieA = snapshot(t.addSecs(-60), 40, HealthState::danger, false, 3);
    const ScanSnapshot tieB = snapshot(t.addSecs(-60), 70, HealthState::warning, false, 1);
    const ScanSnapshot oldest = snapshot(t.addSecs(-600), 20, HealthState::danger, false, 5);
    // Newest first, as the history delivers it. Simply reversing this list would put tieB before
    // tieA, so the expected result needs a sort by time that keeps equal times in their given
    // order.
    const QList<ScanSnapshot> given{newest, tieA, tieB, oldest};
    const QList<ScanSnapshot> ascending = ScoreTimelineChartView::ascendingSnapshots(given);
    QCOMPARE(ascending, (QList<ScanSnapshot>{oldest, tieA, tieB, newest}));
    // The other tie order is kept too.
    QCOMPARE(ScoreTimelineChartView::ascendingSnapshots({tieB, tieA}), (QList<ScanSnapshot>{tieB, tieA}));

    ScoreTimelineChartView chart(given, false);
    QCOMPARE(chart.height(), 140);
    const QList<QPointF> dots = chart.pointSeries()->points();
    QCOMPARE(dots.size(), 4);
    // The y values of the dots show that the chart used the sorted list and not the list it was
    // given.
    QList<qreal> scores;
    for (const QPointF &dot : dots)
        scores.append(dot.y());
    QCOMPARE(scores, (QList<qreal>{20, 40, 70, 90}));
    QVERIFY(dots.first().x() < dots.last().x());
}

// The overview builds a new chart at every visit: whatever it made must go with it.
void TestDashboardView::chartFreesEverythingItMade()
{
    // Held in a unique_ptr so the test can destroy the chart at a chosen moment and look at the
    // leftovers afterwards.
    auto chart = std::make_unique<ScoreTimelineChartView>(
        QList<ScanSnapshot>{snapshot(fixedNow.addSecs(-60), 40, HealthState::danger, false, 3),
                            snapshot(fixedNow, 90, HealthState::safe, true, 0)},
        false);
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // reset. The two edge series are listed beside the area series because the end of the area
    // alone would not prove that they went as well.
    const QList<QPointer<QObject>> made{chart->chart(),
                                        chart->lineSeries(),
                                        chart->areaSeries(),
                                        chart->areaSeries()->upperSeries(),
                                        chart->areaSeries()->lowerSeries(),
                                        chart->pointSeries(),
                                        chart->timeAxis(),
                                        chart->scoreAxis()};
    chart.reset();
    // On a failure the message names the class of the object that was left behind.
    for (const QPointer<QObject> &object : made)
        QVERIFY2(object.isNull(), object ? object->metaObject()->className() : "");
}

void TestDashboardView::chartKeepsItsScaleAndDrawsDotsOnTheCurve_data()
{
    QTest::addColumn<QList<qint64>>("scores");
    // The rows cover the cases where a curve tends to go wrong: too few points for a line, a
    // narrow band that might stretch the scale, and flat runs at 0 or 100 next to a steep change,
    // where a smooth curve could swing past the limit.
    QTest::newRow("empty") << QList<qint64>{};
    QTest::newRow("one") << QList<qint64>{55};
    QTest::newRow("narrow band") << QList<qint64>{48, 52, 50, 51};
    QTest::newRow("both ends") << QList<qint64>{0, 100, 0, 100, 35};
    QTest::newRow("two zeros before a rise") << QList<qint64>{0, 0, 100};
    QTest::newRow("two full scores before a fall") << QList<qint64>{100, 100, 0};
}

void TestDashboardView::chartKeepsItsScaleAndDrawsDotsOnTheCurve()
{
    QFETCH(QList<qint64>, scores);
    QList<ScanSnapshot> snapshots;
    // Prepending makes the list newest first although the scores are given in order of time. The
    // extra 70 seconds on every second snapshot make the gaps uneven, 370 and 230 seconds in turn,
    // so a curve that assumed equal steps would be tested too.
    for (qsizetype i = 0; i < scores.size(); ++i)
        snapshots.prepend(
            snapshot(fixedNow.addSecs(i * 300 + (i % 2) * 70), scores.at(i), HealthState::warning, false, 1));
    ScoreTimelineChartView chart(snapshots, false);
    chart.resize(700, 140);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // The same score scale whatever the data, marked from 0 to 100.
    QCOMPARE(chart.scoreAxis()->min(), -ScoreTimelineChartView::scorePadding);
    QCOMPARE(chart.scoreAxis()->max(), 100 + ScoreTimelineChartView::scorePadding);
    QCOMPARE(chart.scoreAxis()->tickAnchor(), 0.0);
    QCOMPARE(chart.scoreAxis()->tickInterval(), 25.0);
    QCOMPARE(chart.timeAxis()->tickCount(), 4);
    QCOMPARE(chart.pointSeries()->count(), scores.size());
    // Every dot is drawn whole inside the plot, the newest and the oldest too.
    const QRectF plot = chart.chart()->plotArea();
    // Half a marker on each side: a dot whose centre lies inside the shrunken plot is not cut off
    // at the edge.
    const qreal radius = chart.pointSeries()->markerSize() / 2;
    for (const QPointF &dot : chart.pointSeries()->points()) {
        const QPointF at = chart.chart()->mapToPosition(dot, chart.pointSeries());
        QVERIFY2(plot.adjusted(radius, radius, -radius, -radius).contains(at),
                 qPrintable(u"dot at %1,%2 in %3,%4 %5x%6"_s.arg(at.x())
                                .arg(at.y())
                                .arg(plot.x())
                                .arg(plot.y())
                                .arg(plot.width())
                                .arg(plot.height())));
    }
    const QList<QPointF> line = chart.lineSeries()->points();
    // The curve never leaves the scores' range.
    for (const QPointF &point : line)
        QVERIFY2(point.y() >= 0 && point.y() <= 100, qPrintable(QString::number(point.y())));
    // On the page's dark ground, where its white dots and labels show.
    QImage picture(chart.size(), QImage::Format_ARGB32);
    picture.fill(QColor(18, 24, 34));
    // The cast picks QWidget's own render, which draws the widget into an image. A class in
    // between may declare another render and so hide this one, as QGraphicsView does.
    static_cast<QWidget &>(chart).render(&picture);
    QVERIFY(PictureFixture::saveImage(
        picture, u"dashboard-chart-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    // One curve for the line and the area's upper edge.
    QCOMPARE(chart.areaSeries()->upperSeries()->points(), line);
    // With no or one snapshot there is nothing to join: the dot alone is drawn and the line stays
    // empty. The checks below would read beyond the end of the list.
    if (scores.size() < 2) {
        QVERIFY(line.isEmpty());
        return;
    }
    // Each gap between two dots is cut into stepsPerSegment pieces and neighbouring gaps share a
    // dot, so five scores give 4 * stepsPerSegment + 1 points.
    QCOMPARE(line.size(), (scores.size() - 1) * ScoreTimelineChartView::stepsPerSegment + 1);
    for (const QPointF &dot : chart.pointSeries()->points())
        QVERIFY2(line.contains(dot), qPrintable(QString::number(dot.y())));
    // Strictly smooth between the dots: not the straight chord.
    const QPointF middle = line.at(ScoreTimelineChartView::stepsPerSegment / 2);
    const QPointF a = line.first();
    const QPointF b = line.at(ScoreTimelineChartView::stepsPerSegment);
    // The height a straight line from a to b would have at the middle point's time. If the curve
    // is bent there, its own point lies above or below this value.
    const qreal chord = a.y() + (b.y() - a.y()) * (middle.x() - a.x()) / (b.x() - a.x());
    // Skipped where the first two scores are equal, since a flat stretch that follows the straight
    // chord is right there.
    if (scores.size() > 2 && scores.at(0) != scores.at(1))
        QVERIFY(qAbs(middle.y() - chord) > 0.01);
}

void TestDashboardView::chartTimeMarksFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("spanSeconds");
    QTest::addColumn<QString>("format");
    // The span of the data picks the form: hours and minutes for three hours, seconds added for 90
    // seconds, day and month for three days. The order and the 12 or 24 hour clock come from the
    // locale.
    QTest::newRow("en-US hours") << u"en_US"_s << 3 * 3600 << u"h:mm AP"_s;
    QTest::newRow("en-US seconds") << u"en_US"_s << 90 << u"h:mm:ss AP"_s;
    // The short time form of C holds seconds already: none are added twice.
    QTest::newRow("C hours") << u"C"_s << 3 * 3600 << u"HH:mm"_s;
    QTest::newRow("C seconds") << u"C"_s << 90 << u"HH:mm:ss"_s;
    QTest::newRow("en-GB days") << u"en_GB"_s << 3 * 86400 << u"d MMM"_s;
    QTest::newRow("ja-JP days") << u"ja_JP"_s << 3 * 86400 << u"M月d日"_s;
}

void TestDashboardView::chartTimeMarksFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, spanSeconds);
    QFETCH(QString, format);
    // Set before the chart is built, because the format is read right after construction. init
    // puts the US locale back before the next row.
    QLocale::setDefault(QLocale(locale));
    const ScoreTimelineChartView chart(
        {snapshot(fixedNow, 90, HealthState::safe, true, 0),
         snapshot(fixedNow.addSecs(-spanSeconds), 40, HealthState::danger, false, 2)},
        false);
    QCOMPARE(chart.timeAxis()->format(), format);
}

// A folder is watched but nothing has been scanned. The card must show the empty report with zeros
// and a "No", while the Watchlist tile alone already reads 1, since it counts the list and not the
// report.
void TestDashboardView::trustCardBeforeTheFirstScan()
{
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(m_dir->path()));
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    TrustCardView *card = view.trustCard();
    QCOMPARE(card->verdictLabel()->text(), u"No"_s);
    QCOMPARE(card->verdictLabel()->palette().color(QPalette::WindowText),
             Theme::named(Theme::NamedColor::red));
    QCOMPARE(card->summaryLabel()->text(), u"Add a critical folder and run your first scan."_s);
    QCOMPARE(card->scoresLabel()->text(), u"Upload Trust Score: 0 · Local Availability: 0"_s);
    // Worked out with the same formatter from the empty report's own time. This moment does not
    // come from the fixed clock, so a literal text would not fit here.
    QCOMPARE(card->updatedLabel()->text(),
             u"Updated "_s + DisplayFormat::timeOfDay(SyncHealthReport::empty().generatedAt));
    QCOMPARE(card->dial()->score(), 0);
    QCOMPARE(card->dial()->status(), HealthState::warning);
    for (const QString &title :
         {u"Files"_s, u"Pending"_s, u"Conflicts"_s, u"Errors"_s, u"Local Ready"_s, u"Cloud-Only"_s})
        QCOMPARE(card->tileValue(title), u"0"_s);
    QCOMPARE(card->tileValue(u"Watchlist"_s), u"1"_s);
}

void TestDashboardView::trustCardCountsTheReport()
{
    buildFullScenario();
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    const SyncHealthReport &report = m_coordinator->report();
    TrustCardView *card = view.trustCard();
    QCOMPARE(card->verdictLabel()->text(), u"No"_s);
    // The fixed moment is 15:04:05 UTC and the expected text is the same time of day, so the
    // formatted time has to come out in UTC.
    QCOMPARE(card->updatedLabel()->text(), u"Updated 3:04:05 PM"_s);
    QCOMPARE(card->scoresLabel()->text(),
             u"Upload Trust Score: %1 · Local Availability: %2"_s.arg(report.score)
                 .arg(report.localAvailabilityScore));
    // 40 filler files, 6 blocker files and 3 files in the folder outside the drive. The folder
    // that does not exist adds none.
    QCOMPARE(card->tileValue(u"Files"_s), u"49"_s);
    QCOMPARE(card->tileValue(u"Pending"_s), QString::number(report.metrics.pendingUploads));
    // Compared with the report first and with the literal second. The first shows that the tile
    // follows the report, the second that the scan counted the two files not yet uploaded.
    QCOMPARE(card->tileValue(u"Pending"_s), u"2"_s);
    QCOMPARE(card->tileValue(u"Conflicts"_s), u"1"_s);
    QCOMPARE(card->tileValue(u"Errors"_s), u"3"_s);
    QCOMPARE(card->tileValue(u"Watchlist"_s), u"3"_s);
    QCOMPARE(card->tileValue(u"Local Ready"_s), QString::number(report.localAvailabilityScore));
    QCOMPARE(card->tileValue(u"Cloud-Only"_s), u"1"_s);
    QCOMPARE(card->dial()->score(), report.score);
    QCOMPARE(card->dial()->status(), report.status);
}

void TestDashboardView::tileGridWrapsByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // 904 is what the grid gets in a column of full width: 980 less 44 of page padding less 32 of
    // card padding. That is 8 pixels short of the 912 that seven tiles need, so the usual page
    // shows six tiles and wraps one.
    QTest::newRow("full column 904") << 904 << 6;
    QTest::newRow("seven need 912") << 912 << 7;
    QTest::newRow("narrow 300") << 300 << 2;
    // Even where one tile does not fit, the grid must answer 1. With 0 columns there would be no
    // place for the tiles.
    QTest::newRow("below one column") << 100 << 1;
}

void TestDashboardView::tileGridWrapsByWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    TrustCardView card(m_coordinator);
    AdaptiveGridLayout *grid = card.tileGrid();
    QCOMPARE(grid->columnCount(width), columns);
    // Laid out by hand at the wanted width, so the test needs no window and no event loop.
    grid->setGeometry(QRect(0, 0, width, grid->heightForWidth(width)));
    const QList<QWidget *> tiles = card.tiles();
    QCOMPARE(tiles.size(), 7);
    // The first row holds `columns` tiles of one width; the rest wrap below, leading.
    const int rowY = tiles.first()->geometry().y();
    for (int i = 0; i < tiles.size(); ++i) {
        // Both directions at once: the first `columns` tiles share the top row, and the others
        // must not.
        QCOMPARE(tiles.at(i)->geometry().y() == rowY, i < columns);
        QCOMPARE(tiles.at(i)->geometry().width(), tiles.first()->geometry().width());
    }
    // Index `columns` is the first tile that wraps, and it must start at the left edge. For seven
    // columns nothing wraps, and 7 % 7 leads back to tile 0, which starts there too.
    QCOMPARE(tiles.at(columns % 7)->geometry().x(), 0);
    if (columns < 7)
        QCOMPARE(tiles.at(columns)->geometry().y(), rowY + tiles.first()->geometry().height() + 10);
}

void TestDashboardView::ageTexts_data()
{
    QTest::addColumn<std::optional<QDateTime>>("modified");
    QTest::addColumn<QString>("text");
    QTest::newRow("no date") << std::optional<QDateTime>() << u"Unknown age"_s;
    // 2 * 86400 + 3 * 3600 + 1200 seconds are 2 days, 3 hours and 20 minutes. The text keeps the
    // two largest units and drops the minutes.
    QTest::newRow("2d 3h 20m") << std::optional<QDateTime>(fixedNow.addSecs(-(2 * 86400 + 3 * 3600 + 1200)))
                               << u"2d 3h old"_s;
    QTest::newRow("whole hour") << std::optional<QDateTime>(fixedNow.addSecs(-3600)) << u"1h old"_s;
    // Rounded down: 59 seconds are 0 minutes, not 1.
    QTest::newRow("under a minute") << std::optional<QDateTime>(fixedNow.addSecs(-59)) << u"0m old"_s;
    // An optional that holds an invalid date is a different case from an empty optional. Both must
    // give the same text, not an age counted from an invalid date.
    QTest::newRow("invalid date") << std::optional<QDateTime>(QDateTime()) << u"Unknown age"_s;
}

void TestDashboardView::ageTexts()
{
    QFETCH(std::optional<QDateTime>, modified);
    QFETCH(QString, text);
    QCOMPARE(BlockersCardView::ageText(modified, fixedNow), text);
}

void TestDashboardView::blockersCardListsTheFirstFive()
{
    buildFullScenario();
    {
        // The view goes before the coordinator it observes is replaced.
        DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
        const QList<SyncBlocker> &blockers = m_coordinator->report().blockers;
        // The scenario must have more blockers than the card has rows, or the limit of five would
        // not be tested.
        QVERIFY(blockers.size() > 5);
        BlockersCardView *card = view.blockersCard();
        // The count names all blockers of the report, not only the five listed below it.
        QCOMPARE(card->countLabel()->text(), QString::number(blockers.size()) + u" total"_s);
        QCOMPARE(card->rows().size(), 5);
        QVERIFY(!card->emptyState());
        for (int i = 0; i < 5; ++i) {
            // Row i has to show blocker i. The card keeps the report's order and does not sort the
            // blockers again.
            QWidget *row = card->rows().at(i);
            QCOMPARE(row->findChild<QLabel *>(u"blockerReason"_s)->text(), title(blockers.at(i).reason));
            QCOMPARE(row->findChild<ElidedLabel *>(u"blockerPath"_s)->text(), blockers.at(i).filePath);
            QCOMPARE(row->findChild<QLabel *>(u"blockerFileName"_s)->text(),
                     BlockersCardView::fileName(blockers.at(i).filePath));
            QCOMPARE(row->findChild<ElidedLabel *>(u"blockerDetails"_s)->text(), blockers.at(i).details);
            QCOMPARE(row->findChild<QLabel *>(u"blockerFolder"_s)->text(), blockers.at(i).folderName);
            QCOMPARE(row->findChild<QLabel *>(u"blockerAge"_s)->text(),
                     BlockersCardView::ageText(blockers.at(i).lastModified, fixedNow));
        }
        QCOMPARE(BlockersCardView::fileName(u"/a/b/report.pdf"_s), u"report.pdf"_s);
        // A trailing slash must not lead to an empty name, and the root has no name before its
        // slash, so the slash itself is shown.
        QCOMPARE(BlockersCardView::fileName(u"/a/folder/"_s), u"folder"_s);
        QCOMPARE(BlockersCardView::fileName(u"/"_s), u"/"_s);
        // A new scan fills the rows again with its own blockers; no more rows are made.
        QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
        // findChildren also finds hidden widgets, so rows that were left over or made twice would
        // raise this number above five.
        QTRY_COMPARE(card->findChildren<QWidget *>(u"blockerRow"_s).size(), 5);
        QCOMPARE(card->rows().size(), 5);
        QCOMPARE(card->rows().last()->findChild<ElidedLabel *>(u"blockerPath"_s)->text(),
                 m_coordinator->report().blockers.at(4).filePath);
    }

    // Fewer blockers hide the rows left over; none shows the empty state.
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString missing = m_dir->path() + u"/Gone"_s;
    makeListedCoordinator(fileSystem);
    // The new coordinator works on the same directory, so the three folders of the full scenario
    // can still be on its list. They are removed until the list is empty, and the list is asked
    // anew each time because every removal changes it.
    while (!m_coordinator->watchlist()->folders().isEmpty())
        m_coordinator->watchlist()->removeFolder(m_coordinator->watchlist()->folders().first().id);
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(missing));
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    DashboardView other(m_coordinator, nullptr, [] { return fixedNow; });
    // The only watched folder does not exist in the listing, so the report has the single blocker
    // for an unavailable folder.
    QCOMPARE(other.blockersCard()->rows().size(), 1);
    QCOMPARE(other.blockersCard()->countLabel()->text(), u"1 total"_s);
    QVERIFY(!other.blockersCard()->emptyState());
}

void TestDashboardView::blockerIconsFollowTheReason_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("colour");
    const std::pair<BlockerReason, Theme::NamedColor> table[] = {
        {BlockerReason::unavailableFolder, Theme::NamedColor::red},
        {BlockerReason::outsideICloud, Theme::NamedColor::orange},
        {BlockerReason::unresolvedConflict, Theme::NamedColor::red},
        {BlockerReason::uploadError, Theme::NamedColor::red},
        {BlockerReason::downloadError, Theme::NamedColor::red},
        {BlockerReason::stalledUpload, Theme::NamedColor::orange},
        {BlockerReason::notUploaded, Theme::NamedColor::orange},
        {BlockerReason::notDownloaded, Theme::NamedColor::yellow},
    };
    // Each row is named after the raw value of its reason, so a failure names the reason
    // concerned.
    for (const auto &[reason, colour] : table)
        QTest::newRow(qPrintable(rawValue(reason))) << int(reason) << int(colour);
}

void TestDashboardView::blockerIconsFollowTheReason()
{
    QFETCH(int, reason);
    QFETCH(int, colour);
    QCOMPARE(BlockersCardView::iconColor(BlockerReason(reason)), Theme::named(Theme::NamedColor(colour)));
}

void TestDashboardView::revealButtonsAskTheCoordinator()
{
    // A folder outside the cloud drive that exists on disk, and a missing one.
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString outside = m_dir->path() + u"/Outside"_s;
    const QString missing = m_dir->path() + u"/Missing"_s;
    // Made on the real disk as well as in the listing: the scan asks the listing, while the check
    // before revealing a path needs a folder that is really there.
    QVERIFY(QDir().mkpath(outside));
    fileSystem->existing = {outside};
    makeListedCoordinator(fileSystem);
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(outside));
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(missing));
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    view.resize(1000, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Showing the view started another scan, and its report fills the rows again. The buttons are
    // searched only after that, and the event loop turn that follows lets pending updates run
    // before the clicks.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QTest::qWait(0);
    QCOMPARE(view.blockersCard()->rows().size(), 2);
    for (QWidget *row : view.blockersCard()->rows()) {
        auto *reveal = row->findChild<QPushButton *>(u"revealButton"_s);
        QCOMPARE(reveal->text(), u"Reveal in Finder"_s);
        QTest::mouseClick(reveal, Qt::LeftButton);
    }
    // Only the path that exists is shown; the missing one does nothing.
    QTRY_COMPARE(m_revealed, QStringList{outside});
    // A reveal of the missing path could arrive late, so the list is compared once more after a
    // short wait.
    QTest::qWait(100);
    QCOMPARE(m_revealed, QStringList{outside});
}

void TestDashboardView::emptyReportShowsEveryEmptyState()
{
    // Not shown, because the scan started by showing would replace the empty report before its
    // texts are read.
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    BlockersCardView *blockers = view.blockersCard();
    QCOMPARE(blockers->countLabel()->text(), u"0 total"_s);
    QVERIFY(blockers->rows().isEmpty());
    QVERIFY(blockers->emptyState());
    QCOMPARE(texts<QLabel>(blockers->emptyState(), u"emptyStateTitle"_s),
             QStringList{u"No blockers detected"_s});
    QCOMPARE(texts<QLabel>(blockers->emptyState(), u"emptyStateSubtitle"_s),
             QStringList{u"Your watched folders currently show no obvious sync blockers."_s});
    // The empty report has no actions: the header alone.
    QVERIFY(view.actionsCard()->rows().isEmpty());

    AwarenessCardView *awareness = view.awarenessCard();
    QCOMPARE(awareness->stabilityLabel()->text(), u"Not enough scans yet."_s);
    // Formatted from the empty report's time like the text on the trust card, so no moment is
    // written into the test.
    QCOMPARE(awareness->lastScanDetail()->text(),
             u"Unsafe at "_s + DisplayFormat::monthDayTime(SyncHealthReport::empty().generatedAt, true) +
                 u'.');
    QCOMPARE(texts<QLabel>(awareness->failedPanel(), u"emptyStateTitle"_s),
             QStringList{u"No failed scans in history"_s});
    QCOMPARE(texts<QLabel>(awareness->failedPanel(), u"emptyStateSubtitle"_s),
             QStringList{u"This can mean stable sync, or simply not enough scan history yet."_s});
    QCOMPARE(awareness->lastSafeDetail()->text(), u"None yet in current history."_s);
    QCOMPARE(awareness->coverageDetail()->text(), u"No watchlist coverage gaps detected."_s);
    QCOMPARE(awareness->cloudOnlyDetail()->text(), u"No cloud-only files currently detected."_s);

    WatchlistCardView *watchlist = view.watchlistCard();
    QVERIFY(watchlist->rows().isEmpty());
    QCOMPARE(watchlist->addButton()->text(), u"Add Folder"_s);
    QCOMPARE(texts<QLabel>(watchlist->emptyState(), u"emptyStateTitle"_s),
             QStringList{u"No folders tracked"_s});
    QCOMPARE(texts<QLabel>(watchlist->emptyState(), u"emptyStateSubtitle"_s),
             QStringList{u"Add at least one critical folder to activate trust scoring."_s});

    AuditTimelineCardView *timeline = view.timelineCard();
    // The timeline creates its note, chart and empty state once and hides what does not apply, so
    // it is checked with isHidden. The other cards' empty states are tested as pointers.
    QVERIFY(timeline->exportNote()->isHidden());
    QVERIFY(timeline->chart()->isHidden());
    QVERIFY(!timeline->emptyState()->isHidden());
    QVERIFY(timeline->rows().isEmpty());
    QCOMPARE(texts<QLabel>(timeline->emptyState(), u"emptyStateTitle"_s),
             QStringList{u"No scan history yet"_s});
    QCOMPARE(texts<QLabel>(timeline->emptyState(), u"emptyStateSubtitle"_s),
             QStringList{u"Run scans over time to build an evidence timeline."_s});

    // After a scan of the empty watchlist the engine's one action shows.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QTRY_COMPARE(view.actionsCard()->rows().size(), 1);
    QCOMPARE(texts<QLabel>(view.actionsCard()->rows().first(), u"actionRank"_s), QStringList{u"1."_s});
    QCOMPARE(texts<QLabel>(view.actionsCard()->rows().first(), u"actionTitle"_s),
             QStringList{u"Add a critical folder"_s});
}

void TestDashboardView::awarenessFailedPanel_data()
{
    QTest::addColumn<std::optional<BlockerReason>>("reason");
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<std::optional<QString>>("folder");
    QTest::addColumn<QStringList>("reasonLines");
    QTest::addColumn<QStringList>("folderLines");
    QTest::addColumn<bool>("unavailableLine");
    const QString file = u"/Users/me/Client Work/Drafts/Proposal.docx"_s;
    // The three rows are the three forms of the panel: all details known, a file whose folder was
    // not recorded, and a snapshot without any location, which gets a sentence of explanation
    // instead.
    QTest::newRow("everything") << std::optional(BlockerReason::uploadError) << std::optional(file)
                                << std::optional(u"Client Work"_s) << QStringList{u"Reason: Upload Error"_s}
                                << QStringList{u"Folder: Client Work"_s} << false;
    QTest::newRow("path without folder")
        << std::optional(BlockerReason::notDownloaded) << std::optional(file) << std::optional<QString>()
        << QStringList{u"Reason: Cloud-Only (Not Local)"_s} << QStringList{u"Folder unknown"_s} << false;
    QTest::newRow("older snapshot") << std::optional<BlockerReason>() << std::optional<QString>()
                                    << std::optional<QString>() << QStringList() << QStringList() << true;
}

void TestDashboardView::awarenessFailedPanel()
{
    QFETCH(std::optional<BlockerReason>, reason);
    QFETCH(std::optional<QString>, path);
    QFETCH(std::optional<QString>, folder);
    QFETCH(QStringList, reasonLines);
    QFETCH(QStringList, folderLines);
    QFETCH(bool, unavailableLine);
    const ScanSnapshot failed =
        snapshot(fixedNow.addSecs(-3600), 64, HealthState::danger, false, 2, 80, reason, path, folder);
    const ScanSnapshot safe = snapshot(fixedNow.addSecs(-7200), 100, HealthState::safe, true, 0, 100);
    // Two of the three snapshots are safe, and 2 / 3 is shown as 66%, rounded down and not to 67%.
    // The newest is safe as well, so the panel has to look further back for the failed one.
    const ScanSnapshot newest = snapshot(fixedNow, 100, HealthState::safe, true, 0, 100);
    QVERIFY(writeHistory(m_dir->path(), {newest, failed, safe}));
    // The coordinator from init was created before the history file was written. A new one has to
    // load it, and the view then shows it without any scan.
    delete m_coordinator;
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    AwarenessCardView *card = view.awarenessCard();
    QCOMPARE(card->stabilityLabel()->text(), u"66% safe in last 3 scans"_s);
    // The last safe scan is the newest snapshot at the fixed moment, and not the older safe one
    // two hours before it.
    QCOMPARE(card->lastSafeDetail()->text(), u"Dec 17, 3:04:05 PM"_s);
    QWidget *panel = card->failedPanel();
    QCOMPARE(panel->objectName(), u"lastFailedPanel"_s);
    QCOMPARE(texts<QLabel>(panel, u"failedWhen"_s), QStringList{u"Dec 17, 2:04:05 PM · score 64"_s});
    QCOMPARE(texts<QLabel>(panel, u"failedReason"_s), reasonLines);
    QCOMPARE(texts<QLabel>(panel, u"failedFolder"_s), folderLines);
    QCOMPARE(texts<ElidedLabel>(panel, u"failedPath"_s), path ? QStringList{*path} : QStringList());
    // Without a path there is nothing to reveal, so the button must be missing altogether.
    QCOMPARE(panel->findChildren<QPushButton *>(u"revealButton"_s).size(), path ? 1 : 0);
    QCOMPARE(texts<QLabel>(panel, u"failedLocationUnavailable"_s),
             unavailableLine
                 ? QStringList{u"Location unavailable because older snapshots did not capture file "
                               u"paths."_s}
                 : QStringList());
}

void TestDashboardView::timelineShowsTheNewestEight()
{
    buildFullScenario();
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    AuditTimelineCardView *card = view.timelineCard();
    const QList<ScanSnapshot> recent = m_coordinator->recentHistory();
    // Eleven written snapshots and the scenario's own scan. The card shows eight of the twelve:
    // this scan and the hours 1 to 7.
    QCOMPARE(m_coordinator->fullHistory().size(), 12);
    QCOMPARE(recent.size(), 8);
    QVERIFY(!card->chart()->isHidden());
    QVERIFY(card->emptyState()->isHidden());
    QCOMPARE(card->chart()->pointSeries()->count(), 8);
    QCOMPARE(card->rows().size(), 8);
    for (int i = 0; i < 8; ++i) {
        const ScanSnapshot &shown = recent.at(i);
        QWidget *row = card->rows().at(i);
        QCOMPARE(texts<QLabel>(row, u"timelineTime"_s),
                 QStringList{DisplayFormat::timeOfDay(shown.timestamp)});
        QCOMPARE(texts<QLabel>(row, u"timelineScore"_s),
                 QStringList{u"Score "_s + QString::number(shown.score)});
        QCOMPARE(row->findChild<QLabel *>(u"timelineScore"_s)->palette().color(QPalette::WindowText),
                 Theme::stateColor(shown.status));
        QCOMPARE(texts<QLabel>(row, u"timelineBadge"_s),
                 QStringList{shown.safeToClose ? u"Safe"_s : u"Hold"_s});
        QCOMPARE(row->findChild<QLabel *>(u"timelineBadge"_s)->palette().color(QPalette::WindowText),
                 AuditTimelineCardView::badgeColor(shown.safeToClose));
        // The wording has no singular form, so a line with one blocker reads "1 blockers".
        QCOMPARE(texts<QLabel>(row, u"timelineBlockers"_s),
                 QStringList{QString::number(shown.blockerCount) + u" blockers"_s});
        // Where the snapshot has no local score the label must be hidden or missing; a "Local 0"
        // would claim a measurement that was not made.
        QCOMPARE(texts<QLabel>(row, u"timelineLocal"_s),
                 shown.localAvailabilityScore
                     ? QStringList{u"Local "_s + QString::number(*shown.localAvailabilityScore)}
                     : QStringList());
        QCOMPARE(texts<ElidedLabel>(row, u"timelineReason"_s),
                 shown.topBlockerReason ? QStringList{title(*shown.topBlockerReason)} : QStringList());
    }
    // The newest line comes first: this scan, at the fixed moment.
    QCOMPARE(texts<QLabel>(card->rows().first(), u"timelineTime"_s), QStringList{u"3:04:05 PM"_s});
    // The fixture holds a line of one blocker and one without a local score.
    QStringList blockerTexts;
    for (QWidget *row : card->rows())
        blockerTexts += texts<QLabel>(row, u"timelineBlockers"_s);
    QVERIFY(blockerTexts.contains(u"1 blockers"_s));
}

// The hue of the most saturated pixel: the colour of a label's text.
static float textHue(QWidget *label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Invalid until the first pixel is read, which is then taken whatever its colour.
    QColor strongest;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Saturation times opacity favours the solid middle of a letter over its blurred edges
            // and the background: a pixel with 0.9 and full opacity beats the same colour at half
            // opacity, which counts 0.45. On a tie the earlier pixel stays.
            if (!strongest.isValid() ||
                pixel.hsvSaturationF() * pixel.alphaF() > strongest.hsvSaturationF() * strongest.alphaF())
                strongest = pixel;
        }
    }
    // The hue comes as a fraction of the circle, so 0.33 becomes about 119 degrees. A label
    // without any colour gives a negative number, which is far from each expected hue.
    return strongest.hsvHueF() * 360;
}

void TestDashboardView::timelineLineKeepsItsBadgeColourWhenRefilled()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString work = cloudRoot() + u"/Client Work"_s;
    fileSystem->existing = {work};
    fileSystem->items[work].append({QFile::encodeName(work + u"/a.txt"_s), cloudFile(fixedNow.addDays(-1))});
    makeListedCoordinator(fileSystem);
    m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(work));
    // The card stands alone, without the dashboard view that otherwise holds it. The test
    // therefore calls showValues itself after every scan.
    AuditTimelineCardView card(m_coordinator);
    card.resize(700, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The newest line is filled again for every scan: safe, then unsafe, then safe.
    for (const bool safe : {true, false, true}) {
        // The listing is shared with the engine, so this changes what the next scan sees. No scan
        // is running at this point, because the one before was waited for.
        fileSystem->items[work].first().values->isUploaded = safe;
        QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
        QCOMPARE(m_coordinator->report().safeToClose, safe);
        card.showValues();
        QLabel *badge = card.rows().first()->findChild<QLabel *>(u"timelineBadge"_s);
        QCOMPARE(badge->text(), safe ? u"Safe"_s : u"Hold"_s);
        const float expected = AuditTimelineCardView::badgeColor(safe).hsvHueF() * 360;
        const float shown = textHue(badge);
        // Within 12 degrees of the theme colour, since smoothing and rounding to 8 bits shift the
        // painted hue a little.
        QVERIFY2(qAbs(shown - expected) < 12, qPrintable(u"hue %1, expected %2"_s.arg(shown).arg(expected)));
    }
}

void TestDashboardView::exportNoteAppearsAfterAnExport()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    makeListedCoordinator(fileSystem);
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    QLabel *note = view.timelineCard()->exportNote();
    QVERIFY(note->isHidden());
    // A cancelled panel leaves no note.
    QTest::mouseClick(view.timelineCard()->exportButton(), Qt::LeftButton);
    QTest::qWait(0);
    QVERIFY(note->isHidden());
    m_panels->nextSave = QUrl::fromLocalFile(m_dir->path() + u"/proof.json"_s);
    QTest::mouseClick(view.timelineCard()->exportButton(), Qt::LeftButton);
    QTRY_VERIFY(!note->isHidden());
    // Only the file name is named, not the directory it went to.
    QCOMPARE(note->text(), u"Proof packet exported to proof.json."_s);
    QCOMPARE(note->palette().color(QPalette::WindowText), Theme::named(Theme::NamedColor::mint));
}

void TestDashboardView::addFolderUsesThePanel()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QString folder = m_dir->path() + u"/Taxes"_s;
    fileSystem->existing = {folder};
    makeListedCoordinator(fileSystem);
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    // Set before the click, since the panel answers while the click is still being handled.
    m_panels->nextFolder = QUrl::fromLocalFile(folder);
    QTest::mouseClick(view.watchlistCard()->addButton(), Qt::LeftButton);
    QCOMPARE(m_panels->folderRequests.size(), 1);
    // Adding a folder starts a scan without a further request. It is running as soon as the click
    // returns.
    QVERIFY(m_coordinator->isScanning());
    // The card gets its new row some time after the click, so the row is polled for.
    QTRY_COMPARE(view.watchlistCard()->rows().size(), 1);
    QCOMPARE(texts<QLabel>(view.watchlistCard()->rows().first(), u"folderName"_s), QStringList{u"Taxes"_s});
    QCOMPARE(texts<ElidedLabel>(view.watchlistCard()->rows().first(), u"folderPath"_s), QStringList{folder});
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
}

void TestDashboardView::removeThenRefresh()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QStringList folders{m_dir->path() + u"/Alpha"_s, m_dir->path() + u"/Beta"_s,
                              m_dir->path() + u"/Gamma"_s};
    fileSystem->existing = folders;
    // The listing holds the folders without any files, which is enough here: only the number of
    // folders scanned is compared.
    makeListedCoordinator(fileSystem);
    for (const QString &folder : folders)
        m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(folder));
    // Not shown, so the only scan in this test is the one the removal starts. The count of one
    // report below depends on it.
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    QCOMPARE(view.watchlistCard()->rows().size(), 3);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    // The middle row is used, so that a removal by a wrong index would take away Alpha or Gamma
    // and be noticed.
    auto *remove = view.watchlistCard()->rows().at(1)->findChild<QPushButton *>(u"removeFolderButton"_s);
    QCOMPARE(remove->accessibleName(), u"Remove Beta"_s);
    QTest::mouseClick(remove, Qt::LeftButton);
    // Removed and written at once, then one refresh; no confirmation.
    QVERIFY(m_coordinator->isScanning());
    QStringList names;
    for (const WatchFolder &folder : m_coordinator->watchlist()->folders())
        names.append(folder.name);
    QCOMPARE(names, (QStringList{u"Alpha"_s, u"Gamma"_s}));
    // The file may be written in the background after the list has changed, so pending writes have
    // to finish before it is read.
    FileFixture::waitForWrites();
    QFile stored(m_dir->path() + u"/watchlist.json"_s);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray json = stored.readAll();
    QVERIFY(!json.contains("Beta") && json.contains("Gamma"));
    QTRY_COMPARE(view.watchlistCard()->rows().size(), 2);
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // One scan for the removal; a second one, started for example by the list's own change signal,
    // would be seen here.
    QCOMPARE(reports.count(), 1);
    QCOMPARE(m_coordinator->report().metrics.scannedFolders, 2);
}

void TestDashboardView::removeWhileScanningStartsNoSecondScan()
{
    auto fileSystem = std::make_shared<ListedFileSystem>();
    const QStringList folders{m_dir->path() + u"/Alpha"_s, m_dir->path() + u"/Beta"_s};
    fileSystem->existing = folders;
    makeListedCoordinator(fileSystem);
    for (const QString &folder : folders)
        m_coordinator->watchlist()->addFolder(QUrl::fromLocalFile(folder));
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    // The scan starts with both folders on the list. The event loop turn that follows lets it get
    // going before the folder is removed.
    m_coordinator->refresh();
    QTest::qWait(0);
    QVERIFY(m_coordinator->isScanning());
    auto *remove = view.watchlistCard()->rows().first()->findChild<QPushButton *>(u"removeFolderButton"_s);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(m_coordinator->watchlist()->folders().size(), 1);
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // A refresh remembered during the scan would start shortly after it ended. The wait gives it
    // the chance to show itself.
    QTest::qWait(50);
    QVERIFY(!m_coordinator->isScanning());
    QCOMPARE(reports.count(), 1);
    // The running scan still saw both folders; the list follows its publication.
    QCOMPARE(m_coordinator->report().metrics.scannedFolders, 2);
    QTRY_COMPARE(view.watchlistCard()->rows().size(), 1);
}

// Counts the paints of every widget it watches.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    QStringList painted;
    // Covers the widgets that exist at this moment. Rows created later are not counted, which is
    // why the test also compares the lists of widgets.
    void watch(QWidget *root)
    {
        root->installEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Kept for the failure message, so it names the widgets that were painted.
            painted.append(watched->objectName());
        }
        // The filter only watches; returning true would swallow the event and leave the widgets
        // unpainted.
        return false;
    }
};

void TestDashboardView::sameReportAgainChangesNoCard()
{
    buildFullScenario();
    if (QTest::currentTestFailed())
        return;
    // An animation still running would paint the rows and be counted as a change.
    ViewSettings::instance().setMotionEnabled(false);
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    view.resize(1100, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // Lets the paints caused by the first showing and its scan pass before the counter is
    // attached.
    QTest::qWait(100);
    // The cards that show the report; the timeline gains the new scan's line, as it should.
    const QList<QWidget *> cards{view.trustCard(), view.awarenessCard(), view.blockersCard(),
                                 view.actionsCard(), view.watchlistCard()};
    // The widgets are remembered by address. A card that deletes and rebuilds its rows would look
    // the same but fail the comparison, and a user would lose keyboard focus and hover state at
    // every scan.
    QList<QList<QWidget *>> widgets;
    for (QWidget *card : cards)
        widgets.append(card->findChildren<QWidget *>());
    const QList<QWidget *> actionRows = view.actionsCard()->rows();
    const QList<QWidget *> blockerRows = view.blockersCard()->rows();
    const QList<RecommendedAction> actionsBefore = m_coordinator->report().actions;
    const QList<SyncBlocker> blockersBefore = m_coordinator->report().blockers;
    QVERIFY(!actionRows.isEmpty() && !blockerRows.isEmpty());
    PaintCounter counter;
    // The awareness card's stability line follows the history, which the new scan grows, and
    // a card is drawn again whole from its layer; its failed-scan panel is kept (the same
    // widgets, checked below) rather than counted in paints.
    for (QWidget *row : actionRows + blockerRows)
        counter.watch(row);

    // The same files at the same moment: the same report, under new ids.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QTest::qWait(100);
    // The reports differ in their ids although they say the same. A card that compared whole
    // entries, ids included, would take every scan for a change and fill its rows again.
    QVERIFY(m_coordinator->report().actions.first().id != actionsBefore.first().id);
    QVERIFY(m_coordinator->report().blockers.first().id != blockersBefore.first().id);
    for (qsizetype i = 0; i < cards.size(); ++i)
        QVERIFY2(cards.at(i)->findChildren<QWidget *>() == widgets.at(i),
                 qPrintable(cards.at(i)->objectName()));
    QCOMPARE(view.actionsCard()->rows(), actionRows);
    QCOMPARE(view.blockersCard()->rows(), blockerRows);
    QVERIFY2(counter.paints == 0, qPrintable(counter.painted.join(u", "_s)));
}

void TestDashboardView::everyButtonHasANameAndTakesFocus()
{
    buildFullScenario();
    ViewSettings::instance().setShowTerminologyOnDashboard(true);
    DashboardView view(m_coordinator, nullptr, [] { return fixedNow; });
    // Hidden buttons are found too, since findChildren does not ask for visibility. The rules
    // below hold for the whole view and not just for the part scrolled into sight.
    const QList<QPushButton *> buttons = view.findChildren<QPushButton *>();
    // At least 13 buttons, so the loop below cannot pass merely because the search found few or
    // none.
    QVERIFY(buttons.size() >= 5 + 1 + 3 + 1 + 3);
    for (QPushButton *button : buttons) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        // Checkable buttons, such as the segments of a picker, may report another role, so only
        // plain ones must be of the role Button.
        if (!button->isCheckable())
            QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(button->objectName()));
        QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName()));
    }
}

// Draws the page over the backdrop without showing it, so no refresh replaces the report.
// A column taller than the size is drawn whole: the picture grows to its height.
static QImage renderDashboard(DashboardViewModel *coordinator, const QSize &size)
{
    // Owns the layout and both widgets, so everything is destroyed on return, before the caller
    // can delete the coordinator.
    QWidget host;
    host.resize(size);
    auto *stack = new QStackedLayout(&host);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto *view = new DashboardView(coordinator, nullptr, [] { return fixedNow; });
    stack->addWidget(view);
    stack->addWidget(new AppBackdropView(ViewSettings::instance().visualStyle(), false));
    // StackAll keeps both widgets visible on top of each other. The backdrop was added last, so
    // the page has to be raised above it.
    view->raise();
    // Grown until the whole column shows; the grab polishes the cards, so their heights
    // settle over a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        host.grab();
        QCoreApplication::processEvents();
        // The column wraps its texts, so its height depends on the width. It is asked anew in each
        // pass because the cards may have changed since the last one.
        const int needed = view->widget()->heightForWidth(size.width());
        if (needed <= host.height())
            break;
        // Only ever grows, so the picture is at least as high as asked for; pictures() relies on
        // that. If a column of 2700 pixels meets a host of 2400, the host becomes 2700 and the
        // next pass checks again.
        host.resize(size.width(), needed);
    }
    return host.grab().toImage();
}

void TestDashboardView::pictures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QSize>("size");
    // Two styles with three scenarios each, and a narrow page for the full one, make eight
    // pictures. The row name becomes part of the file name, so it has to be unique.
    for (const QString &style : {u"liquid"_s, u"classic"_s}) {
        for (const QString &scenario : {u"full"_s, u"empty"_s, u"safe"_s})
            QTest::newRow(qPrintable(scenario + u'-' + style)) << scenario << style << QSize(1100, 2400);
        QTest::newRow(qPrintable(u"full-"_s + style + u"-narrow"_s))
            << u"full"_s << style << QSize(860, 2600);
    }
}

void TestDashboardView::pictures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, style);
    QFETCH(QSize, size);
    // Motion is switched off and the style chosen before the view is built, so the picture shows
    // the final state and not a moment of an animation.
    ViewSettings::instance().setMotionEnabled(false);
    ViewSettings::instance().setVisualStyleRaw(style);
    if (scenario == u"full"_s)
        buildFullScenario();
    else if (scenario == u"safe"_s)
        buildSafeScenario();
    if (QTest::currentTestFailed())
        return;
    const QImage image = renderDashboard(m_coordinator, size);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), size.width());
    // A page taller than asked for is fine, as the host grows with it; only the width must stay
    // exact.
    QVERIFY(image.height() >= size.height());
    QVERIFY(PictureFixture::saveImage(image, u"dashboard-"_s + QString::fromLatin1(QTest::currentDataTag())));
}

// QTEST_MAIN provides the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboardview.moc"
