/*
 * Tests the page that explains the verdict, from a scan down to the labels on screen. A real scan
 * engine runs over FakeCloud, which supplies the cloud state of files, and publishes a report
 * through the coordinator that the page draws from. scan() prepares one watched folder in a chosen
 * state and waits for the report; the tests then compare the verdict, checklist and blocker card
 * with it. init() and cleanup() give each test its own coordinator, cloud and temporary folder,
 * and a page must be gone before the coordinator is deleted.
 */
#include "Models/DisplayFormat.h"
#include "PictureFixture.h"
#include "Services/ICloudScanEngine.h"
#include "ViewFixture.h"
#include "Views/AppBackdropView.h"
#include "Views/ElidedLabel.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SafetyExplainerView.h"
#include "Views/Theme.h"
#include "fakes/FakeFileReveal.h"

#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Cloud values by file path; the folders are whatever holds them. Set between scans only.
class FakeCloud final : public CloudFileSystem
{
public:
    // Replaces the whole map under the lock, so a reader on another thread sees either the old set
    // or the new one.
    void setFiles(const QMap<QString, CloudItemValues> &files)
    {
        QMutexLocker lock(&m_mutex);
        m_files = files;
    }

    // A folder counts as existing when some file key lies below it. Otherwise the real disk
    // decides, so a folder with no cloud entries is still found, and making one disappear takes
    // both an empty map and its removal from disk.
    std::optional<bool> exists(const QString &path, std::stop_token = {}) const override
    {
        QMutexLocker lock(&m_mutex);
        if (m_files.contains(path))
            return true;
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            // The added slash keeps a folder named "a" from matching files in "ab".
            if (it.key().startsWith(path + u'/'))
                return true;
        }
        return QFileInfo::exists(path);
    }
    // An unknown path gives default values, not an empty optional, because QMap::value() falls
    // back to a default-constructed entry.
    std::optional<CloudItemValues> readValues(const QString &path) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_files.value(path);
    }
    // Visits every file at any depth below the folder, in path order, and reports no folders. The
    // lock is held throughout and QMutex is not recursive, so a visitor that calls back into this
    // object would deadlock.
    void walk(const QString &folderPath, const Visitor &visit) const override
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            if (!it.key().startsWith(folderPath + u'/'))
                continue;
            const QByteArray path = QFile::encodeName(it.key());
            // The item points into the map, so a visitor must not keep it beyond the next
            // setFiles().
            visit(CloudItem{path, &it.value()});
        }
    }

private:
    mutable QMutex m_mutex;
    QMap<QString, CloudItemValues> m_files;
};

// A file in its settled state: uploaded, present locally and without a conflict. scan() changes
// one value to make the problem it wants.
CloudItemValues cloudFile()
{
    CloudItemValues values;
    values.isDirectory = false;
    values.isUbiquitousItem = true;
    values.isUploaded = true;
    values.downloadingStatus = u"current"_s;
    values.contentModificationDate = QDateTime::currentDateTimeUtc().addSecs(-60);
    return values;
}

// The situation scan() sets up. The first four differ in what the cloud says about the files, the
// last two in where the folder is or whether it still exists.
enum class Files
{
    none,
    cloudOnly,
    pendingUploads,
    conflict,
    outsideFolder,
    missingFolder,
};

} // namespace

// The macro has to stand at global scope, which is why the unnamed namespace closes before it. It
// lets Files serve as a test data column.
Q_DECLARE_METATYPE(Files)

class TestSafetyExplainerView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void beforeTheFirstScan();
    void verdictChecklistAndTopBlocker_data();
    void verdictChecklistAndTopBlocker();
    void longPathTakesTwoLinesShortenedInTheMiddle();
    void revealShowsTheFirstBlockersFile();
    void controlsAreNamedAndReachable();
    void pictures();

private:
    // Points the watchlist at one folder holding the given files, then scans.
    void scan(Files files, int count = 1, const QString &fileName = u"report.pages"_s);
    // The caller owns the page and must destroy it before cleanup() deletes the coordinator.
    SafetyExplainerView *makePage() { return new SafetyExplainerView(m_coordinator); }
    static QList<QWidget *> criterionRows(SafetyExplainerView *page);

    FileFixture::TemporaryDir m_dir;
    // Shared with the scan engine, so a test can change the cloud's contents after the engine has
    // been built.
    std::shared_ptr<FakeCloud> m_cloud;
    // The fake reveal service holds the address of this list and adds the paths it is asked to
    // show.
    QStringList m_revealed;
    // Created in init() and deleted in cleanup(); no parent owns it.
    DashboardViewModel *m_coordinator = nullptr;
    QString m_folder;
};

void TestSafetyExplainerView::init()
{
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    m_cloud = std::make_shared<FakeCloud>();
    m_revealed.clear();
    // Only the cloud and the reveal service are replaced by fakes here; the scan engine is the
    // real one, so reports come from actual scans.
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path(),
                                                 std::make_unique<ICloudScanEngine>(1200, systemNow, m_cloud),
                                                 nullptr, std::make_unique<FakeFileReveal>(&m_revealed));
}

void TestSafetyExplainerView::cleanup()
{
    // Lets running work finish before the coordinator goes. The temporary folder it was given is
    // released last.
    ViewFixture::waitIdle(m_coordinator);
    delete m_coordinator;
    m_dir.reset();
}

// Writes real files and matching cloud values, makes their folder the only watched one, and
// returns once the refresh is done. The page under test may already be open or be made afterwards.
void TestSafetyExplainerView::scan(Files files, int count, const QString &fileName)
{
    const bool outside = files == Files::outsideFolder;
    // The temporary folder's unique name is reused for the working folder, so tests do not meet
    // each other's files under the shared cloud root. A temporary folder "x1" gives "x1-work"
    // there, or inside the temporary folder itself for the outside case.
    m_folder = (outside ? m_dir->path() : ViewFixture::cloudDriveRoot()) + u"/"_s +
               QDir(m_dir->path()).dirName() + u"-work"_s;
    QVERIFY(QDir().mkpath(m_folder));
    QMap<QString, CloudItemValues> map;
    for (int i = 0; i < count; ++i) {
        CloudItemValues values = cloudFile();
        switch (files) {
        case Files::cloudOnly:
            values.downloadingStatus = u"notDownloaded"_s;
            break;
        case Files::pendingUploads:
            values.isUploaded = false;
            break;
        case Files::conflict:
            values.hasUnresolvedConflicts = true;
            break;
        // These keep the settled values; what sets them apart is done to the map or the folder
        // further down.
        case Files::none:
        case Files::outsideFolder:
        case Files::missingFolder:
            break;
        }
        // The index keeps names distinct when count is above one: "0-report.pages",
        // "1-report.pages".
        const QString path = m_folder + u'/' + QString::number(i) + u'-' + fileName;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        map.insert(path, values);
    }
    // For none the files exist on disk but the cloud lists nothing, so the scan meets an empty
    // folder that still exists.
    m_cloud->setFiles(files == Files::none ? QMap<QString, CloudItemValues>() : map);
    WatchlistStore *watchlist = m_coordinator->watchlist();
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // Drops whatever the list starts with, so the report speaks of this folder alone. Taking the
    // first entry each time avoids iterating over a list that is shrinking.
    while (!watchlist->folders().isEmpty())
        watchlist->removeFolder(watchlist->folders().first().id);
    watchlist->addFolder(QUrl::fromLocalFile(m_folder));
    // The folder is added while it exists and vanishes before the scan. Both steps are needed, as
    // FakeCloud::exists() consults the map and the disk.
    if (files == Files::missingFolder) {
        m_cloud->setFiles({});
        QVERIFY(QDir(m_folder).removeRecursively());
    }
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
}

QList<QWidget *> TestSafetyExplainerView::criterionRows(SafetyExplainerView *page)
{
    QList<QWidget *> rows;
    for (QWidget *row : page->checklistCard()->findChildren<QWidget *>(u"criterion"_s))
        rows.append(row);
    // findChildren() follows the object tree, not the screen. Sorting by height on the page makes
    // index 0 the top line, which needs a finished layout, so callers show the page first.
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return rows;
}

namespace {

// Looks for either kind of label, so callers need not know which one a row uses. A missing child
// reads as an empty string and then fails the caller's comparison.
QString childText(QWidget *row, const QString &name)
{
    if (auto *label = row->findChild<QLabel *>(name))
        return label->text();
    auto *label = row->findChild<ElidedLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

void TestSafetyExplainerView::beforeTheFirstScan()
{
    std::unique_ptr<SafetyExplainerView> page(makePage());
    page->resize(900, 900);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QCOMPARE(page->scaffold()->titleLabel()->text(), u"Why This Verdict"_s);
    QCOMPARE(page->scaffold()->subtitleLabel()->text(),
             u"Clear proof of why this device is safe or unsafe to pause right now."_s);
    QCOMPARE(page->verdictLabel()->text(), u"NO"_s);
    QCOMPARE(page->verdictLabel()->palette().color(QPalette::WindowText),
             Theme::named(Theme::NamedColor::red));
    // The expected text uses the page's own formatter, so the test does not depend on a 12 or 24
    // hour clock.
    QCOMPARE(page->lastEvaluationLabel()->text(),
             u"Last evaluation: "_s + DisplayFormat::timeOfDay(SyncHealthReport::empty().generatedAt));
    // The empty report has no blockers, so every line passes while the verdict says no.
    const QList<QWidget *> rows = criterionRows(page.get());
    QCOMPARE(rows.size(), 5);
    QStringList titles;
    for (QWidget *row : rows) {
        titles.append(childText(row, u"criterionTitle"_s));
        // The mark is a picture, so the test reads the symbol's name from a property on the label.
        QCOMPARE(row->findChild<QLabel *>(u"criterionMark"_s)->property("symbol").toString(),
                 u"checkmark.circle.fill"_s);
    }
    QCOMPARE(titles, (QStringList{u"No pending uploads"_s, u"No unresolved conflicts"_s,
                                  u"No upload/download errors"_s, u"No critical blockers"_s,
                                  u"Watchlist coverage intact"_s}));
    QCOMPARE(childText(rows[0], u"criterionDetail"_s), u"No pending uploads detected."_s);
    QVERIFY(page->blockerCard()->isHidden());
}

void TestSafetyExplainerView::verdictChecklistAndTopBlocker_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("safe");
    // One letter per checklist line: P passing, F failing.
    QTest::addColumn<QString>("marks");
    // Index of the first F in marks, whose detail text is compared as well; -1 when every line
    // passes.
    QTest::addColumn<int>("failingLine");
    QTest::addColumn<QString>("failingDetail");
    // Empty means the blocker card must be hidden.
    QTest::addColumn<QString>("topReason");

    QTest::newRow("all clear") << Files::none << 1 << true << u"PPPPP"_s << -1 << QString() << QString();
    // Such files do not spoil the verdict, yet the card still appears with their reason.
    QTest::newRow("only cloud-only files")
        << Files::cloudOnly << 2 << true << u"PPPPP"_s << -1 << QString() << u"Cloud-Only (Not Local)"_s;
    // One cause fails two lines: the uploads line and the one for critical blockers.
    QTest::newRow("one pending upload") << Files::pendingUploads << 1 << false << u"FPPFP"_s << 0
                                        << u"1 uploads are still pending."_s << u"Not Uploaded"_s;
    QTest::newRow("three pending uploads") << Files::pendingUploads << 3 << false << u"FPPFP"_s << 0
                                           << u"3 uploads are still pending."_s << u"Not Uploaded"_s;
    QTest::newRow("conflict") << Files::conflict << 2 << false << u"PFPFP"_s << 1
                              << u"2 conflict states remain unresolved."_s << u"Conflict Detected"_s;
    // Only the coverage line fails, and that is enough for a NO: the critical blockers line still
    // passes.
    QTest::newRow("outside the cloud drive")
        << Files::outsideFolder << 1 << false << u"PPPPF"_s << 4
        << u"1 watchlist entries are outside iCloud or missing."_s << u"Outside iCloud"_s;
    // The missing folder counts as a transfer error, a critical blocker and a gap in coverage,
    // hence three failing lines.
    QTest::newRow("missing folder") << Files::missingFolder << 1 << false << u"PPFFF"_s << 2
                                    << u"1 transfer errors were detected."_s << u"Folder Unavailable"_s;
}

void TestSafetyExplainerView::verdictChecklistAndTopBlocker()
{
    QFETCH(Files, files);
    QFETCH(int, count);
    QFETCH(bool, safe);
    QFETCH(QString, marks);
    QFETCH(int, failingLine);
    QFETCH(QString, failingDetail);
    QFETCH(QString, topReason);

    std::unique_ptr<SafetyExplainerView> page(makePage());
    page->resize(900, 1000);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // A QPointer turns null when its widget is destroyed, which later proves that the old rows are
    // gone and not reused.
    QList<QPointer<QWidget>> before;
    for (QWidget *row : criterionRows(page.get()))
        before.append(row);
    // The page is shown while the scan publishes: it redraws from the new report.
    scan(files, count);
    // Taken after the scan, so it refers to the report the page should now show.
    const SyncHealthReport &report = m_coordinator->report();
    QCOMPARE(report.safeToClose, safe);
    QCOMPARE(page->verdictLabel()->text(), safe ? u"YES"_s : u"NO"_s);
    QCOMPARE(page->verdictLabel()->palette().color(QPalette::WindowText),
             Theme::named(safe ? Theme::NamedColor::green : Theme::NamedColor::red));
    QCOMPARE(page->lastEvaluationLabel()->text(),
             u"Last evaluation: "_s + DisplayFormat::timeOfDay(report.generatedAt));

    // Replaced rows can linger until the event loop deletes them, so the count is retried until
    // just the new five are left.
    QTRY_COMPARE(criterionRows(page.get()).size(), 5);
    const QList<QWidget *> rows = criterionRows(page.get());
    // Built afresh from the new report.
    for (const QPointer<QWidget> &row : before)
        QVERIFY(!row);
    // Builds the same kind of string as the marks column, so a mismatch shows all the lines at
    // once. An unexpected symbol appears as a question mark.
    QString shown;
    for (QWidget *row : rows) {
        const QString symbol = row->findChild<QLabel *>(u"criterionMark"_s)->property("symbol").toString();
        shown += symbol == u"checkmark.circle.fill"_s ? u'P'
                 : symbol == u"xmark.octagon.fill"_s  ? u'F'
                                                      : u'?';
    }
    QCOMPARE(shown, marks);
    if (failingLine >= 0)
        QCOMPARE(childText(rows[failingLine], u"criterionDetail"_s), failingDetail);

    QCOMPARE(page->blockerCard()->isHidden(), topReason.isEmpty());
    if (!topReason.isEmpty()) {
        QCOMPARE(page->blockerReasonLabel()->text(), topReason);
        QCOMPARE(page->blockerPathLabel()->text(), report.blockers.first().filePath);
        QCOMPARE(page->blockerDetailsLabel()->text(), report.blockers.first().details);
        QCOMPARE(page->revealButton()->text(), u"Reveal in Finder"_s);
        // One blocker only, whatever their number.
        QCOMPARE(page->findChildren<PremiumCard *>(u"blockerCard"_s).size(), 1);
    }
}

void TestSafetyExplainerView::longPathTakesTwoLinesShortenedInTheMiddle()
{
    // The repeated part has 37 characters, so the name has 6 * 37 + 9 = 231, or 233 with the index
    // prefix. That is long enough to overflow two lines and still under the usual limit of 255
    // bytes for a file name.
    const QString longName = QString(u"quarterly-board-pack-with-appendices-"_s).repeated(6) + u"final.key"_s;
    scan(Files::pendingUploads, 3, longName);
    QVERIFY(m_coordinator->report().blockers.size() >= 3);
    std::unique_ptr<SafetyExplainerView> page(makePage());
    page->resize(860, 900);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    ElidedLabel *path = page->blockerPathLabel();
    const QString full = m_coordinator->report().blockers.first().filePath;
    QCOMPARE(path->text(), full);
    // displayedText() holds what is painted, with a line break between lines, while text() keeps
    // the full path.
    const QStringList lines = path->displayedText().split(u'\n');
    QCOMPARE(lines.size(), 2);
    const QString joined = lines.join(QString());
    QVERIFY2(joined.contains(QChar(0x2026)), qPrintable(joined));
    const qsizetype cut = joined.indexOf(QChar(0x2026));
    // Both ends of the path stay; the cut is near the middle of what is shown.
    QVERIFY(full.startsWith(joined.left(cut)));
    // Skips the ellipsis itself, which is a single character.
    QVERIFY(full.endsWith(joined.mid(cut + 1)));
    // Compares the characters before and after the ellipsis. With 102 shown and the cut at index
    // 50 there are 50 before and 51 after, a difference of 1; up to 2 is accepted.
    QVERIFY(qAbs(cut - (joined.size() - cut - 1)) <= 2);
    // Exactly two lines tall, so a long path cannot push the rest of the card down.
    QCOMPARE(path->height(), path->fontMetrics().lineSpacing() * 2);
    // The details below are never shortened.
    QVERIFY(!page->blockerDetailsLabel()->displayedText().contains(QChar(0x2026)));
    QCOMPARE(page->blockerDetailsLabel()->text(), m_coordinator->report().blockers.first().details);
}

void TestSafetyExplainerView::revealShowsTheFirstBlockersFile()
{
    scan(Files::pendingUploads, 2);
    std::unique_ptr<SafetyExplainerView> page(makePage());
    const QString first = m_coordinator->report().blockers.first().filePath;
    QVERIFY(QFileInfo::exists(first));
    // click() works on a page that was never shown, so no window is needed here.
    page->revealButton()->click();
    QTRY_COMPARE(m_revealed, QStringList{first});
    // A file gone since the scan: the button does nothing and says nothing.
    QVERIFY(QFile::remove(first));
    // The file must vanish from the cloud map as well as from disk. No new scan follows, so the
    // page still names the lost file.
    m_cloud->setFiles({});
    page->revealButton()->click();
    // Something that should not happen cannot be polled for, so this waits a fixed time. The list
    // must still hold the first click's path and nothing more.
    QTest::qWait(100);
    QCOMPARE(m_revealed, QStringList{first});
}

void TestSafetyExplainerView::controlsAreNamedAndReachable()
{
    // A conflict produces a blocker, so the card with the button is on display.
    scan(Files::conflict, 1);
    std::unique_ptr<SafetyExplainerView> page(makePage());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QPushButton *reveal = page->revealButton();
    // Tests the one bit, since a policy such as StrongFocus also includes focus by click.
    QVERIFY(reveal->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(reveal);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), u"Reveal in Finder"_s);
    // The marks are pictures, so without a name a screen reader could not tell a passing line from
    // a failing one.
    for (QLabel *mark : page->findChildren<QLabel *>(u"criterionMark"_s))
        QVERIFY(!QAccessible::queryAccessibleInterface(mark)->text(QAccessible::Name).isEmpty());
}

// Saves renderings of the whole window at two sizes and of the full page column, with a long file
// name so that shortened text is in view.
void TestSafetyExplainerView::pictures()
{
    const QString longName = u"Client Contracts 2026 - signed scans of every page, including the annexes "
                             u"and the correspondence that led to them.pdf"_s;
    scan(Files::pendingUploads, 2, longName);
    std::unique_ptr<AppUpdateService> updates(ViewFixture::makeUpdateService());
    QProcessEnvironment environment;
    // Selects the start page through an environment passed in by hand, leaving the process's own
    // untouched. The cast below confirms that this page opened.
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"why"_s);
    MainTabShellView shell(m_coordinator, updates.get(), nullptr, environment);
    QVERIFY(qobject_cast<SafetyExplainerView *>(shell.currentPage()));
    for (const QSize &size : {QSize(1100, 960), QSize(860, 700)}) {
        shell.resize(size);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // A picture taken during pending work or layout would vary between runs, so both are
        // allowed to finish first.
        QVERIFY(ViewFixture::waitIdle(m_coordinator));
        QCoreApplication::processEvents();
        QVERIFY(PictureFixture::saveRendered(
            &shell, u"safety-explainer-%1x%2"_s.arg(size.width()).arg(size.height())));
    }
    // The whole column at the smallest width, scrolled content included.
    auto *page = qobject_cast<SafetyExplainerView *>(shell.currentPage());
    // The shell still has the last size of the loop, which is where the 860 in the name comes
    // from. Rendering the inner widget takes in what the window would cut off.
    QVERIFY(PictureFixture::saveRendered(page->scaffold()->widget(), u"safety-explainer-column-860"_s));
    QVERIFY(!page->blockerCard()->isHidden());
}

// Widgets need a full QApplication, so the guiless main would not do here.
QTEST_MAIN(TestSafetyExplainerView)
#include "tst_safetyexplainerview.moc"
