/*
 * Tests ICloudScanEngine at three levels: scans of real folder trees whose files carry cloud state
 * as attributes, scans of a listed file system that supplies chosen values or failures, and direct
 * calls to the static functions for penalty, state, order and texts. initTestCase() must first
 * make the two roots and confirm that attributes work there. Tests then take a new folder from a
 * shared counter, fill it, scan it and compare the report, so they do not see each other's files.
 * A fixed clock makes file ages and the report's time exact.
 */
#include "CloudFixture.h"
#include "FileFixture.h"
#include "fakes/ListedFileSystem.h"

#include "Models/JsonCodec.h"
#include "Platform/LinuxCloudFileSystem.h"
#include "Services/ICloudScanEngine.h"

#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;
using CloudFixture::Attributes;

namespace {

// Stands for "now" in nearly all scans; ago() counts back from it, so ages do not depend on when
// the tests run.
const QDateTime fixedNow = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0), Qt::UTC);

// The argument has three states: true, false and absent. The values not set here stay absent too.
CloudItemValues fileValues(std::optional<bool> ubiquitous)
{
    CloudItemValues values;
    values.isDirectory = false;
    values.isUbiquitousItem = ubiquitous;
    return values;
}

// Keeps order and repeats, so one comparison checks which blockers there are, how many and in what
// sequence.
QStringList reasonsOf(const QList<SyncBlocker> &blockers)
{
    QStringList reasons;
    for (const SyncBlocker &blocker : blockers)
        reasons.append(rawValue(blocker.reason));
    return reasons;
}

QStringList titlesOf(const QList<RecommendedAction> &actions)
{
    QStringList titles;
    for (const RecommendedAction &action : actions)
        titles.append(action.title);
    return titles;
}

// Makes a new id at each call, so two blockers built from the same arguments are not equal.
// Expected lists are therefore copied from the blockers under test and not built again.
SyncBlocker blocker(BlockerReason reason, const QString &path,
                    std::optional<QDateTime> modified = std::nullopt)
{
    return SyncBlocker{QUuid::createUuid(), path, u"F"_s, reason, u"d"_s, modified};
}

} // namespace

Q_DECLARE_METATYPE(CloudItemValues)

class TestICloudScanEngine final : public QObject
{
    Q_OBJECT

private:
    FileFixture::TemporaryDir m_dir;
    QString m_cloudRoot;
    QString m_outsideRoot;
    // Also used for expected names: cloudFileRules() rebuilds the last folder's name from it,
    // which holds as long as no other newFolder() call comes between.
    int m_counter = 0;

    // A new, not yet existing folder path inside (or outside) the cloud drive.
    QString newFolder(bool inCloud = true)
    {
        // Only the path is made up, nothing is created on disk. Tests of missing folders rely on
        // that; others create the folder themselves.
        return (inCloud ? m_cloudRoot : m_outsideRoot) + u"/folder"_s + QString::number(++m_counter);
    }

    // Without a name, the last part of the path is used. A path that ends in "/" has an empty last
    // part and so gets an empty name.
    static WatchFolder watch(const QString &path, const QString &name = QString())
    {
        return WatchFolder{QUuid::createUuid(), name.isEmpty() ? path.section(u'/', -1) : name, path};
    }

    // Makes a new engine and file system for each scan, so nothing learned in one scan carries
    // over. result() blocks until the report is ready, and the engine lives until then. 1200 is
    // the stall limit in seconds that the age rows are built around.
    static SyncHealthReport scan(
        const QList<WatchFolder> &folders, int threads = 1, Clock clock = [] { return fixedNow; })
    {
        ICloudScanEngine engine(1200, std::move(clock), CloudFileSystem::create(threads));
        return engine.scan(folders).result();
    }

    // A negative argument gives a time in the future, which one of the stall rows uses.
    static QDateTime ago(qint64 seconds) { return fixedNow.addSecs(-seconds); }

private slots:
    void initTestCase()
    {
        m_dir = FileFixture::temporaryDir(u"scan"_s);
        QVERIFY(m_dir->isValid());
        // Whether a folder counts as inside the cloud drive depends on its path, not on its files'
        // attributes, so this path has the drive's usual form and the other root lies beside it.
        m_cloudRoot = m_dir->path() + u"/home/Library/Mobile Documents/com~apple~CloudDocs"_s;
        m_outsideRoot = m_dir->path() + u"/home/Documents"_s;
        QVERIFY(QDir().mkpath(m_cloudRoot));
        QVERIFY(QDir().mkpath(m_outsideRoot));
        const QString problem = CloudFixture::userAttributeProblem(m_dir->path());
        // Failing here stops all tests with the reason given, as the trees below depend on these
        // attributes.
        if (!problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    // A watchlist with no folders is not a clean result: it scores 0 and is a warning. A watched
    // folder with no files scores 100, see cloudFoldersWithoutFilesAreSafe().
    void emptyWatchlistGivesFixedReport()
    {
        const SyncHealthReport report = scan({});
        QCOMPARE(report.status, HealthState::warning);
        QCOMPARE(report.score, 0);
        QCOMPARE(report.localAvailabilityScore, 0);
        QCOMPARE(report.safeToClose, false);
        QCOMPARE(report.generatedAt, fixedNow);
        QVERIFY(report.blockers.isEmpty());
        QVERIFY(report.folderHealth.isEmpty());
        QCOMPARE(report.metrics, ScanMetrics{});
        QCOMPARE(report.actions.size(), 1);
        QCOMPARE(report.actions[0].rank, 1);
        QCOMPARE(report.actions[0].title, u"Add a critical folder"_s);
        QCOMPARE(report.actions[0].detail,
                 u"Start with client work, school, or invoices so the score reflects what matters."_s);
        QCOMPARE(report.summary, u"No watchlist folders are configured yet."_s);
    }

    void missingFolders_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("score");
        QTest::addColumn<HealthState>("status");
        QTest::addColumn<QString>("summary");
        // One missing folder costs 24, so 100 - 24 = 76, which is between 70 and 94 and so a
        // warning.
        QTest::addRow("one") << 1 << qint64(76) << HealthState::warning
                             << u"1 issues found. Review blockers before leaving or shutting down."_s;
        // Three would cost 72, but the penalty for this reason stops at 40: 100 - 40 = 60, below
        // 70 and so danger.
        QTest::addRow("three, capped")
            << 3 << qint64(60) << HealthState::danger
            << u"Sync trust is low: 0 pending uploads and 3 errors need attention."_s;
    }

    void missingFolders()
    {
        QFETCH(int, count);
        QFETCH(qint64, score);
        QFETCH(HealthState, status);
        QFETCH(QString, summary);
        QList<WatchFolder> folders;
        for (int i = 0; i < count; ++i)
            folders.append(watch(newFolder() + u"/"_s)); // a trailing "/" is not part of the folder path
        const SyncHealthReport report = scan(folders);

        QCOMPARE(report.blockers.size(), count);
        // Matching blockers to folders by index needs paths that sort in creation order. That
        // holds while the counters have the same number of digits, since "folder10" would sort
        // before "folder9".
        for (int i = 0; i < count; ++i) {
            const SyncBlocker &b = report.blockers[i];
            QCOMPARE(b.reason, BlockerReason::unavailableFolder);
            QCOMPARE(b.filePath, folders[i].path.chopped(1)); // undated, so in path order = creation order
            QCOMPARE(b.details, u"The folder path does not exist on this Mac."_s);
            QCOMPARE(b.lastModified, std::nullopt);
        }
        QCOMPARE(report.metrics.errors, count);
        QCOMPARE(report.metrics.scannedFolders, count);
        QCOMPARE(report.metrics.totalFiles, 0);
        QCOMPARE(report.score, score);
        QCOMPARE(report.status, status);
        QCOMPARE(report.safeToClose, false);
        // Three missing folders still give one action, because actions go by kind of problem and
        // not by blocker.
        QCOMPARE(titlesOf(report.actions), QStringList{u"Reconnect missing watchlist folders"_s});
        QCOMPARE(report.summary, summary);
        // A missing folder's own score is 0 and its state danger, even where the whole report is
        // only a warning at 76.
        for (const FolderHealth &health : report.folderHealth) {
            QCOMPARE(health.status, HealthState::danger);
            QCOMPARE(health.score, 0);
            QCOMPARE(health.blockerCount, 1);
            QCOMPARE(health.scannedFileCount, 0);
        }
    }

    void pathWithNulNamesNothing_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addRow("real tree") << false;
        QTest::addRow("even where the file system says it exists") << true;
    }

    void pathWithNulNamesNothing()
    {
        // The system calls would see only the text before the NUL, a folder that was never chosen.
        QFETCH(bool, listed);
        const QString real = newFolder();
        // A real folder with a pending upload sits at the text before the NUL. A scan that cut the
        // path there would report one file and a notUploaded blocker.
        QVERIFY(CloudFixture::writeFile(real + u"/p.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        const QString path = real + QChar(u'\0') + u"/elsewhere"_s;
        auto fileSystem = std::make_shared<ListedFileSystem>();
        // This file system claims that the path exists and lists a file in it, so in that row the
        // engine itself has to turn the path down.
        fileSystem->existing = {path};
        fileSystem->items[path] = {{QFile::encodeName(path + u"/p.txt"_s), fileValues(true)}};
        ICloudScanEngine engine(
            1200, [] { return fixedNow; },
            listed ? std::shared_ptr<const CloudFileSystem>(fileSystem) : CloudFileSystem::create(1));
        const SyncHealthReport report = engine.scan({watch(path)}).result();
        QCOMPARE(reasonsOf(report.blockers), QStringList{u"unavailableFolder"_s});
        QCOMPARE(report.blockers[0].filePath, path);
        QCOMPARE(report.metrics.totalFiles, 0);
        QCOMPARE(report.metrics.errors, 1);
        // Shows that no walk was started. In the "real tree" row this file system is not in use,
        // so the check matters for the other row.
        QCOMPARE(fileSystem->walkThread.load(), nullptr);
    }

    // A folder outside the drive gives one blocker for the folder and none for its three files,
    // though the files are still counted. The score is 100 - 16 = 84, a warning.
    void folderOutsideCloudDrive()
    {
        const QString path = newFolder(false);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(CloudFixture::writeFile(path + u'/' + QLatin1StringView(name)));
        const WatchFolder folder = watch(path);
        const SyncHealthReport report = scan({folder});

        QCOMPARE(report.metrics.totalFiles, 3);
        QCOMPARE(reasonsOf(report.blockers), QStringList{u"outsideICloud"_s});
        QCOMPARE(report.blockers[0].filePath, path);
        QCOMPARE(report.blockers[0].details,
                 u"This folder is outside the iCloud Drive path, so upload trust is unknown."_s);
        QCOMPARE(report.folderHealth.size(), 1);
        QCOMPARE(report.folderHealth[0].score, 84);
        QCOMPARE(report.folderHealth[0].id, folder.id);
        QCOMPARE(report.folderHealth[0].scannedFileCount, 3);
        QCOMPARE(report.score, 84);
        QCOMPARE(report.status, HealthState::warning);
        QCOMPARE(report.safeToClose, false);
        QCOMPARE(titlesOf(report.actions), QStringList{u"Move critical folders into iCloud Drive"_s});
        QCOMPARE(report.summary, u"1 issues found. Review blockers before leaving or shutting down."_s);
    }

    // The items to be skipped all carry a pending upload, so one wrongly counted would show up in
    // the file count, in pendingUploads and as a blocker. That leaves visible.txt and
    // sub/inner.txt, which makes 2.
    void hiddenItemsAndPackagesAreNotCounted()
    {
        const QString path = newFolder();
        const Attributes pending{{"ubiquitous", "1"}, {"uploaded", "0"}};
        QVERIFY(CloudFixture::writeFile(path + u"/visible.txt"_s));
        QVERIFY(CloudFixture::writeFile(path + u"/sub/inner.txt"_s));
        QVERIFY(CloudFixture::writeFile(path + u"/.hidden.txt"_s, pending));
        QVERIFY(CloudFixture::writeFile(path + u"/.hiddenDir/deep.txt"_s, pending));
        QVERIFY(CloudFixture::writeFile(path + u"/Keynote.key/Data/slide.txt"_s, pending));
        // The upper-case ending shows that package endings are compared without regard to case.
        QVERIFY(CloudFixture::writeFile(path + u"/Tool.APP/Contents/binary"_s, pending));
        QVERIFY(QDir().mkpath(path + u"/Empty.bundle"_s));
        QVERIFY(QDir().mkpath(path + u"/notes.txt.d"_s));
        const SyncHealthReport report = scan({watch(path)});
        QCOMPARE(report.metrics.totalFiles, 2);
        QCOMPARE(report.metrics.pendingUploads, 0);
        QVERIFY(report.blockers.isEmpty());
        QCOMPARE(report.status, HealthState::safe);
        QCOMPARE(report.safeToClose, true);
    }

    // The links point to a folder outside the watched one that holds a pending upload. Following
    // either link, or reading the attributes of its target, would raise pendingUploads above 0.
    void symbolicLinksAreFilesAndNotFollowed()
    {
        const QString path = newFolder();
        const QString target = newFolder();
        QVERIFY(CloudFixture::writeFile(target + u"/cloud.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::link(target, path + u"/linkToFolder"_s));
        QVERIFY(QFile::link(target + u"/cloud.txt"_s, path + u"/linkToFile"_s));
        const SyncHealthReport report = scan({watch(path)});
        QCOMPARE(report.metrics.totalFiles, 2); // both links, as items of their own
        QCOMPARE(report.metrics.pendingUploads, 0);
    }

    void cloudFileRules_data()
    {
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<ScanMetrics>("metrics");

        // Each row scans one file in one folder, so the first two numbers are always 1 and the
        // rows give just the four that vary.
        const auto counts = [](qint64 pending, qint64 conflicts, qint64 errors, qint64 notDownloaded) {
            return ScanMetrics{1, 1, pending, conflicts, errors, notDownloaded};
        };
        // One file can give several blockers: 25 minutes is 1500 s, over the limit of 1200, so it
        // is stalled, and it is not uploaded either. A stall has no count of its own, so the
        // metrics show one pending upload.
        QTest::addRow("pending and uploading for 25 minutes")
            << Attributes{{"ubiquitous", "1"}, {"uploaded", "0"}, {"uploading", "1"}} << qint64(25 * 60)
            << QStringList{u"stalledUpload"_s, u"notUploaded"_s} << counts(1, 0, 0, 0);
        QTest::addRow("pending and uploading for 10 minutes")
            << Attributes{{"ubiquitous", "1"}, {"uploaded", "0"}, {"uploading", "1"}} << qint64(10 * 60)
            << QStringList{u"notUploaded"_s} << counts(1, 0, 0, 0);
        // This row and the next two mark the boundary: a stall needs more than 1200 s, so 1199 and
        // 1200 give nothing and 1201 does. The "uploaded" value is absent here, and absent does
        // not mean pending.
        QTest::addRow("uploading for 1199 s") << Attributes{{"ubiquitous", "1"}, {"uploading", "1"}}
                                              << qint64(1199) << QStringList{} << counts(0, 0, 0, 0);
        QTest::addRow("uploading for exactly 1200 s") << Attributes{{"ubiquitous", "1"}, {"uploading", "1"}}
                                                      << qint64(1200) << QStringList{} << counts(0, 0, 0, 0);
        QTest::addRow("uploading for 1201 s")
            << Attributes{{"ubiquitous", "1"}, {"uploading", "1"}} << qint64(1201)
            << QStringList{u"stalledUpload"_s} << counts(0, 0, 0, 0);
        // A date after "now" gives a negative age, which is below the limit.
        QTest::addRow("uploading, modified in the future")
            << Attributes{{"ubiquitous", "1"}, {"uploading", "1"}} << qint64(-5000) << QStringList{}
            << counts(0, 0, 0, 0);
        // Both errors go into the same count, so it is 2 for a single file.
        QTest::addRow("both errors") << Attributes{{"ubiquitous", "1"},
                                                   {"uploadingError", "Quota exceeded"},
                                                   {"downloadingError", "Server unreachable"}}
                                     << qint64(60) << QStringList{u"uploadError"_s, u"downloadError"_s}
                                     << counts(0, 0, 2, 0);
        QTest::addRow("conflict") << Attributes{{"ubiquitous", "1"}, {"conflicts", "1"}} << qint64(60)
                                  << QStringList{u"unresolvedConflict"_s} << counts(0, 1, 0, 0);
        QTest::addRow("downloaded but not current is cloud-only")
            << Attributes{{"ubiquitous", "1"}, {"downloadingStatus", "downloaded"}} << qint64(60)
            << QStringList{u"notDownloaded"_s} << counts(0, 0, 0, 1);
        QTest::addRow("not downloaded")
            << Attributes{{"ubiquitous", "1"}, {"downloadingStatus", "notDownloaded"}} << qint64(60)
            << QStringList{u"notDownloaded"_s} << counts(0, 0, 0, 1);
        // The status is compared exactly, including case, so "Current" counts as cloud-only.
        QTest::addRow("unknown status is not current")
            << Attributes{{"ubiquitous", "1"}, {"downloadingStatus", "Current"}} << qint64(60)
            << QStringList{u"notDownloaded"_s} << counts(0, 0, 0, 1);
        QTest::addRow("current, uploaded")
            << Attributes{{"ubiquitous", "1"}, {"uploaded", "1"}, {"downloadingStatus", "current"}}
            << qint64(60) << QStringList{} << counts(0, 0, 0, 0);
        // The blockers appear in sorted order with the undated conflict first and cloud-only last.
        // Both error kinds add up to 2, and the other counts are 1.
        QTest::addRow("every rule at once")
            << Attributes{{"ubiquitous", "1"},
                          {"conflicts", "1"},
                          {"uploadingError", "u"},
                          {"downloadingError", "d"},
                          {"uploaded", "0"},
                          {"uploading", "1"},
                          {"downloadingStatus", "notDownloaded"}}
            << qint64(3600) << QStringList{u"unresolvedConflict"_s, u"uploadError"_s, u"downloadError"_s,
                                           u"stalledUpload"_s,      u"notUploaded"_s, u"notDownloaded"_s}
            << counts(1, 1, 2, 1);
        // A Boolean is read only from exactly "0" or "1". "no", "true" and "1 " with its trailing
        // space count as absent, so no rule applies.
        QTest::addRow("Boolean of another form is absent")
            << Attributes{{"ubiquitous", "1"}, {"uploaded", "no"}, {"conflicts", "true"}, {"uploading", "1 "}}
            << qint64(3600) << QStringList{} << counts(0, 0, 0, 0);
        // The other cloud values are ignored unless the file is marked as a cloud item, so its
        // conflict and pending state give nothing.
        QTest::addRow("not a cloud item")
            << Attributes{{"ubiquitous", "0"}, {"uploaded", "0"}, {"conflicts", "1"}} << qint64(60)
            << QStringList{} << counts(0, 0, 0, 0);
        QTest::addRow("cloud flag of another form") << Attributes{{"ubiquitous", "yes"}, {"uploaded", "0"}}
                                                    << qint64(60) << QStringList{} << counts(0, 0, 0, 0);
        QTest::addRow("no attributes") << Attributes{} << qint64(60) << QStringList{} << counts(0, 0, 0, 0);
    }

    void cloudFileRules()
    {
        QFETCH(Attributes, attributes);
        QFETCH(qint64, ageSeconds);
        QFETCH(QStringList, reasons);
        QFETCH(ScanMetrics, metrics);

        const QString path = newFolder();
        const QString file = path + u"/doc.txt"_s;
        // The file's age is set through its modification date, which both the stall test and the
        // blockers' dates come from.
        QVERIFY(CloudFixture::writeFile(file, attributes, ago(ageSeconds)));
        const SyncHealthReport report = scan({watch(path)});

        // Blockers come sorted; the table lists them in that order.
        QCOMPARE(reasonsOf(report.blockers), reasons);
        QCOMPARE(report.metrics, metrics);
        for (const SyncBlocker &b : report.blockers) {
            QCOMPARE(b.filePath, file);
            QCOMPARE(b.folderName, u"folder"_s + QString::number(m_counter));
            // A conflict is reported without a date even though the file has one; the other
            // reasons carry the file's date.
            if (b.reason == BlockerReason::unresolvedConflict)
                QCOMPARE(b.lastModified, std::nullopt);
            else
                QCOMPARE(b.lastModified, std::optional(ago(ageSeconds)));
            // For both kinds of error the details are the attribute's own text, unchanged.
            if (b.reason == BlockerReason::uploadError)
                QCOMPARE(b.details, QString::fromUtf8(attributes.value("uploadingError")));
            if (b.reason == BlockerReason::downloadError)
                QCOMPARE(b.details, QString::fromUtf8(attributes.value("downloadingError")));
            if (b.reason == BlockerReason::stalledUpload)
                QCOMPARE(b.details, u"Upload appears stuck for more than 20 minutes."_s);
            if (b.reason == BlockerReason::notUploaded)
                QCOMPARE(b.details, u"Still pending upload."_s);
            if (b.reason == BlockerReason::notDownloaded)
                QCOMPARE(b.details, u"File is in cloud-only state on this Mac."_s);
        }
    }

    void stallUsesTheTimeOfEachTest()
    {
        // The clock is read once per stall test, after the walk has begun.
        const QString path = newFolder();
        QVERIFY(
            CloudFixture::writeFile(path + u"/a.txt"_s, {{"ubiquitous", "1"}, {"uploading", "1"}}, ago(0)));
        // The first reading is 1201 s after the file's date, which makes it stalled; later
        // readings give the fixed time. Had the clock been read once for the whole scan, the count
        // would be 1. A plain int is enough, as this thread waits in result() while the scan uses
        // the clock.
        int reads = 0;
        const SyncHealthReport report = scan({watch(path)}, 1, [&reads] {
            ++reads;
            return fixedNow.addSecs(reads == 1 ? 1201 : 0);
        });
        QCOMPARE(reasonsOf(report.blockers), QStringList{u"stalledUpload"_s});
        QCOMPARE(reads, 2); // the stall test, then generatedAt
        QCOMPARE(report.generatedAt, fixedNow);
    }

    void conflictNamesThePathBelowTheFolder_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addRow("top level") << u"c.txt"_s;
        QTest::addRow("subfolder") << u"sub/deeper/c.txt"_s;
        // A marker: the real text contains the watched folder's path, which is not known until the
        // test runs.
        QTest::addRow("folder path repeated below") << u"again"_s;
    }

    void conflictNamesThePathBelowTheFolder()
    {
        QFETCH(QString, below);
        const QString path = newFolder();
        // For a folder "/t/folder9" this gives "copy/t/folder9/c.txt". Cutting out the folder path
        // wherever it occurs would damage this text; only the one at the start may go.
        if (below == "again"_L1)
            below = u"copy"_s + path + u"/c.txt"_s; // the watched folder's path recurs inside it
        QVERIFY(CloudFixture::writeFile(path + u'/' + below, {{"ubiquitous", "1"}, {"conflicts", "1"}}));
        const SyncHealthReport report = scan({watch(path)});
        QCOMPARE(report.blockers.size(), 1);
        QCOMPARE(report.blockers[0].details, u"Conflict state reported for "_s + below + u'.');
        QCOMPARE(titlesOf(report.actions), QStringList{u"Resolve file conflicts first"_s});
        // 100 - 30 = 70, the lowest score that is still a warning.
        QCOMPARE(report.score, 70);
        QCOMPARE(report.status, HealthState::warning);
    }

    // The file is met twice, once through each folder. The metrics add up per folder and so count
    // it twice, while the blocker list holds it once. The score follows the list: 100 - 10 = 90,
    // not 80.
    void fileUnderTwoWatchFoldersIsListedOnce()
    {
        const QString outer = newFolder();
        const QString inner = outer + u"/inner"_s;
        QVERIFY(
            CloudFixture::writeFile(inner + u"/p.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}, ago(60)));
        const WatchFolder a = watch(outer, u"Zed"_s);
        const WatchFolder b = watch(inner, u"Alpha"_s);
        const SyncHealthReport report = scan({a, b});
        QCOMPARE(report.blockers.size(), 1);
        QCOMPARE(report.blockers[0].folderName, u"Zed"_s); // the first folder of the watchlist keeps it
        QCOMPARE(report.folderHealth.size(), 2);
        // Folder results are sorted by name, so "Alpha" comes first although "Zed" leads the
        // watchlist and keeps the blocker.
        QCOMPARE(report.folderHealth[0].folder, b); // by name
        for (const FolderHealth &health : report.folderHealth) {
            QCOMPARE(health.scannedFileCount, 1);
            QCOMPARE(health.blockerCount, 1);
            QCOMPARE(health.score, 90);
        }
        QCOMPARE(report.metrics.totalFiles, 2);
        QCOMPARE(report.metrics.pendingUploads, 2);
        QCOMPARE(report.score, 90);
    }

    void folderResultsSortByNameInCodePointOrder()
    {
        const QString path = newFolder();
        QVERIFY(QDir().mkpath(path));
        // The last two distinct names tell code point order from UTF-16 order. U+1F600 is stored
        // as a surrogate pair starting with D83D, which is lower than FF5E, so comparing 16-bit
        // units would put it before U+FF5E.
        const QStringList names{u"b"_s, u"B"_s, u"a"_s, u"\U0001F600"_s, u"\uFF5E"_s, u"B"_s};
        QList<WatchFolder> folders;
        for (const QString &name : names)
            folders.append(watch(path, name));
        const SyncHealthReport report = scan(folders);
        QStringList sorted;
        for (const FolderHealth &health : report.folderHealth)
            sorted.append(health.folder.name);
        QCOMPARE(sorted, (QStringList{u"B"_s, u"B"_s, u"a"_s, u"b"_s, u"\uFF5E"_s, u"\U0001F600"_s}));
        // The two folders named "B" are at positions 1 and 5 and must stay in that order, so the
        // sort has to be stable.
        QCOMPARE(report.folderHealth[0].folder.id, folders[1].id); // equal names keep watchlist order
        QCOMPARE(report.folderHealth[1].folder.id, folders[5].id);
        QCOMPARE(report.blockers.size(), 0); // the same path six times
    }

    // Folders without files, even with subfolders, score 100 in both scores. The availability
    // share has no files to divide by and so takes its full value.
    void cloudFoldersWithoutFilesAreSafe()
    {
        const QString first = newFolder();
        const QString second = newFolder();
        QVERIFY(QDir().mkpath(first + u"/empty/sub"_s));
        QVERIFY(QDir().mkpath(second));
        const SyncHealthReport report = scan({watch(first), watch(second)});
        QCOMPARE(report.score, 100);
        QCOMPARE(report.localAvailabilityScore, 100);
        QCOMPARE(report.status, HealthState::safe);
        QCOMPARE(report.safeToClose, true);
        QCOMPARE(titlesOf(report.actions), QStringList{u"You are clear"_s});
        QCOMPARE(report.actions[0].detail,
                 u"No blockers were detected. Keep scans running before major travel or shutdown events."_s);
        QCOMPARE(report.summary, u"No blockers detected in your watchlist."_s);
        QCOMPARE(report.metrics.scannedFolders, 2);
    }

    void onlyCloudOnlyFiles()
    {
        const QString path = newFolder();
        for (int i = 0; i < 8; ++i) {
            // Two of the eight files are cloud-only, so local availability is 6 / 8 = 75.
            const Attributes attributes =
                i < 2 ? Attributes{{"ubiquitous", "1"}, {"downloadingStatus", "notDownloaded"}}
                      : Attributes{{"ubiquitous", "1"}, {"downloadingStatus", "current"}};
            QVERIFY(CloudFixture::writeFile(path + u"/f"_s + QString::number(i), attributes));
        }
        const SyncHealthReport report = scan({watch(path)});
        // Cloud-only files cost nothing, so the score stays at 100 and the report stays safe to
        // close, although they are listed as blockers and counted for the folder.
        QCOMPARE(report.score, 100);
        QCOMPARE(report.status, HealthState::safe);
        QCOMPARE(report.localAvailabilityScore, 75);
        QCOMPARE(report.safeToClose, true);
        QCOMPARE(titlesOf(report.actions), QStringList{u"Run another scan in 2-3 minutes"_s});
        QCOMPARE(report.actions[0].detail,
                 u"If blockers persist across scans, export a proof packet for support."_s);
        QCOMPARE(report.summary, u"Upload trust is strong. 2 files are cloud-only on this Mac."_s);
        QCOMPARE(report.folderHealth[0].blockerCount, 2);
        QCOMPARE(report.folderHealth[0].status, HealthState::safe);
    }

    // Five kinds of problem arise in one scan: a missing folder, a folder outside the drive, a
    // conflict, an upload error and a pending upload. Each calls for an action of its own, and the
    // last two actions, for pending uploads and for moving folders, are dropped.
    void fiveCandidatesKeepTheFirstThree()
    {
        const QString outside = newFolder(false);
        QVERIFY(CloudFixture::writeFile(outside + u"/conflict"_s, {{"ubiquitous", "1"}, {"conflicts", "1"}}));
        QVERIFY(
            CloudFixture::writeFile(outside + u"/error"_s, {{"ubiquitous", "1"}, {"uploadingError", "e"}}));
        QVERIFY(CloudFixture::writeFile(outside + u"/pending"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        const SyncHealthReport report = scan({watch(newFolder()), watch(outside)});
        QCOMPARE(titlesOf(report.actions),
                 (QStringList{u"Reconnect missing watchlist folders"_s, u"Resolve file conflicts first"_s,
                              u"Stabilize network and re-check"_s}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(report.actions[i].rank, i + 1);
        // 100 - (24 + 16 + 30 + 24 + 10) is below 0.
        QCOMPARE(report.score, 0);
        QCOMPARE(report.status, HealthState::danger);
        // The two errors are the missing folder and the upload error.
        QCOMPARE(report.summary, u"Sync trust is low: 1 pending uploads and 2 errors need attention."_s);
        // The missing folder comes before the outside one by weight, not by path: neither has a
        // date, and ".../Documents" would sort before ".../Library".
        QCOMPARE(reasonsOf(report.blockers),
                 (QStringList{u"unresolvedConflict"_s, u"uploadError"_s, u"unavailableFolder"_s,
                              u"outsideICloud"_s, u"notUploaded"_s}));
    }

    void unreadableItemCountsAnErrorOnly()
    {
        auto fileSystem = std::make_shared<ListedFileSystem>();
        const QString path = m_cloudRoot + u"/listed"_s;
        fileSystem->existing = {path};
        // An item without values stands for a file that could not be read. It adds an error but no
        // file and no blocker, so just plain.txt is counted.
        fileSystem->items[path] = {{QFile::encodeName(path + u"/gone.txt"_s), std::nullopt},
                                   {QFile::encodeName(path + u"/plain.txt"_s), fileValues(std::nullopt)}};
        ICloudScanEngine engine(
            1200, [] { return fixedNow; }, fileSystem);
        const SyncHealthReport report = engine.scan({watch(path)}).result();
        QCOMPARE(report.metrics.errors, 1);
        QCOMPARE(report.metrics.totalFiles, 1);
        // Score and status come from the blockers, and there are none, so they stay at 100 and
        // safe. The error count alone makes safeToClose false.
        QCOMPARE(report.score, 100);
        QCOMPARE(report.status, HealthState::safe);
        QCOMPARE(report.safeToClose, false);
        QCOMPARE(titlesOf(report.actions), QStringList{u"You are clear"_s});
        QCOMPARE(report.summary, u"No blockers detected in your watchlist."_s);
        QVERIFY(fileSystem->walkThread.load() != nullptr);
        QVERIFY(fileSystem->walkThread.load() != QThread::currentThread()); // the engine's own thread
    }

    void folderThatCannotBeEnteredIsNotSafe_data()
    {
        QTest::addColumn<QString>("closed"); // below the watched folder; "." for itself
        QTest::addRow("a folder inside") << u"inner"_s;
        QTest::addRow("the watched folder") << u"."_s;
    }

    // Takes all access rights from a folder and scans it. The outcome must be one error for the
    // folder, not one for each file inside, and a report that is not safe to close.
    void folderThatCannotBeEnteredIsNotSafe()
    {
        // Two pending uploads the scan cannot see must not count as safe.
        QFETCH(QString, closed);
        const QString path = newFolder();
        const QString folder = path + u"/inner"_s;
        QVERIFY(CloudFixture::writeFile(folder + u"/a.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        QVERIFY(CloudFixture::writeFile(folder + u"/b.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        const QByteArray closedPath = QFile::encodeName(path + u'/' + closed);
        // With mode 0 neither listing nor entering is allowed. The mode is put back right after
        // the scan and before the checks, as a check that fails returns at once and would leave a
        // folder that cannot be cleaned up.
        QCOMPARE(::chmod(closedPath.constData(), 0), 0);

        // Both results live outside the thread that writes them and are read after join(), so no
        // lock is needed.
        SyncHealthReport report;
        bool dropped = false;
        // The engine's threads start from this one and so read without root's override too.
        std::thread scanning([&] {
            // If the override cannot be dropped, the scan is not run, since the folder would still
            // be readable; the check on this flag then fails the test.
            dropped = CloudFixture::dropFileModeOverride();
            if (dropped)
                report = scan({watch(path)});
        });
        scanning.join();
        ::chmod(closedPath.constData(), 0755);
        QVERIFY(dropped);
        QCOMPARE(report.metrics.errors, 1);
        QCOMPARE(report.metrics.pendingUploads, 0);
        QCOMPARE(report.safeToClose, false);
    }

    void readThatDoesNotAnswerCountsAnError_data()
    {
        // The folder that hangs, below the watched one (empty for the watched folder itself),
        // and what the scans see while it does.
        QTest::addColumn<QString>("hung");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<HealthState>("status");
        // Beside the hung share lie one pending and one uploaded file, so 2 files and 1 pending
        // upload: 100 - 10 = 90, a warning.
        QTest::addRow("a share inside") << u"/share"_s << qint64(1) << qint64(2) << HealthState::warning;
        // With the watched folder itself hung nothing is seen, so no blocker lowers the score and
        // the status is safe. The error still keeps safeToClose false.
        QTest::addRow("the watched folder") << QString() << qint64(0) << qint64(0) << HealthState::safe;
    }

    void readThatDoesNotAnswerCountsAnError()
    {
        // The scan still ends, counts the hung folder as one error and sees what lies beside it.
        QFETCH(QString, hung);
        QFETCH(qint64, pending);
        QFETCH(qint64, files);
        QFETCH(HealthState, status);
        const QString path = newFolder();
        QVERIFY(CloudFixture::writeFile(path + u"/pending.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        QVERIFY(CloudFixture::writeFile(path + u"/done.txt"_s, {{"ubiquitous", "1"}, {"uploaded", "1"}}));
        QVERIFY(CloudFixture::writeFile(path + u"/share/inside.txt"_s));
        // Holds reads of this one folder until release(). Its hook is handed to the file system
        // below.
        CloudFixture::ReadGate gate(QFile::encodeName(path + hung));
        // One engine and file system serve all scans of this test, because the second round checks
        // that a folder known to hang is remembered. The 500 ms limit is what ends each scan while
        // the gate is closed.
        ICloudScanEngine engine(
            1200, [] { return fixedNow; },
            std::make_shared<LinuxCloudFileSystem>(2, std::chrono::milliseconds(500), gate.hook()));
        const WatchFolder folder = watch(path);
        for (int round = 0; round < 2; ++round) {
            // Taken before the scan, so in the second round an unchanged number proves that the
            // hung folder was left alone.
            const int calls = gate.calls();
            const SyncHealthReport report = engine.scan({folder}).result();
            QCOMPARE(report.metrics.errors, 1);
            QCOMPARE(report.metrics.pendingUploads, pending);
            QCOMPARE(report.metrics.totalFiles, files);
            QCOMPARE(report.safeToClose, false);
            QCOMPARE(report.status, status);
            // The second scan, while the folder still hangs, does not read there again.
            if (round == 1)
                QCOMPARE(gate.calls(), calls);
        }
        gate.release();
        // Each try runs a new scan, since the folder may count as hung for a short while after the
        // release. The third file is the one in the share, so reaching 3 shows that it is read
        // again.
        QTRY_COMPARE(engine.scan({folder}).result().metrics.totalFiles, 3);
    }

    void engineGoesWithoutWaitingOnAHungWalk_data()
    {
        // The folder that hangs, below the watched one (empty for the watched folder itself).
        QTest::addColumn<QString>("hung");
        QTest::addRow("a share inside") << u"/share"_s;
        QTest::addRow("the watched folder") << QString();
    }

    // Destroys an engine while its walk is stuck in a read. The destructor must return without
    // waiting for that read, and the scan's future must be finished all the same.
    void engineGoesWithoutWaitingOnAHungWalk()
    {
        QFETCH(QString, hung);
        const QString path = newFolder();
        QVERIFY(CloudFixture::writeFile(path + u"/share/inside.txt"_s));
        CloudFixture::ReadGate gate(QFile::encodeName(path + hung));
        // With a limit of one hour the read does not time out during the test, so the destructor
        // cannot pass by waiting for the limit.
        auto engine = std::make_unique<ICloudScanEngine>(
            1200, [] { return fixedNow; },
            std::make_shared<LinuxCloudFileSystem>(2, std::chrono::hours(1), gate.hook()));
        const QFuture<SyncHealthReport> pending = engine->scan({watch(path)});
        // Makes sure the walk is really stuck before the engine is destroyed; otherwise the engine
        // might go before the read began.
        QVERIFY(gate.waitUntilHeld(std::chrono::seconds(10)));

        std::atomic<bool> gone = false;
        // The engine is destroyed in a second thread so that a destructor that blocks does not
        // block the test, which can then report the failure.
        std::thread quitting([&] {
            engine.reset();
            gone = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!gone && waited.elapsed() < 10000)
            QThread::msleep(5);
        // Read before the release, which would free a waiting destructor and could turn the flag
        // true too late to mean anything.
        const bool goneInTime = gone;
        gate.release(); // lets the thread go, should the engine still wait on it
        // Joined before the checks: a failed check returns at once, and destroying a std::thread
        // that can still be joined ends the program.
        quitting.join();
        QVERIFY(goneInTime);
        // The walk was cut off, yet its future is finished, so code waiting on the result is not
        // left hanging.
        QVERIFY(pending.isFinished());
    }

    void absentValuesTakeTheirDefaults_data()
    {
        QTest::addColumn<CloudItemValues>("values");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<bool>("dated");
        // Starts from a cloud item with all other values absent and lets the row set what it
        // needs.
        const auto cloud = [](auto change) {
            CloudItemValues values;
            values.isUbiquitousItem = true;
            change(values);
            return values;
        };
        // With no type given, the item counts as a file.
        QTest::addRow("no type is a file") << CloudItemValues{} << qint64(1) << QStringList{} << false;
        // A directory's cloud values are ignored: it gives no file and no blocker, although it is
        // marked as not uploaded.
        QTest::addRow("directory with cloud values") << cloud([](CloudItemValues &v) {
            v.isDirectory = true;
            v.isUploaded = false;
        }) << qint64(0) << QStringList{} << false;
        // Without a date there is no age to compare, so no stall can be found.
        QTest::addRow("uploading without a date never stalls")
            << cloud([](CloudItemValues &v) { v.isUploading = true; }) << qint64(1) << QStringList{} << false;
        QTest::addRow("pending without a date") << cloud([](CloudItemValues &v) { v.isUploaded = false; })
                                                << qint64(1) << QStringList{u"notUploaded"_s} << false;
        QTest::addRow("pending, dated") << cloud([](CloudItemValues &v) {
            v.isUploaded = false;
            v.contentModificationDate = ago(30);
        }) << qint64(1) << QStringList{u"notUploaded"_s}
                                        << true;
        // Years the written date form cannot hold: -1 (before year 1) and 10000.
        const QDateTime beforeYearOne = QDateTime::fromSecsSinceEpoch(-62167219300, Qt::UTC);
        const QDateTime afterYear9999 = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::addRow("pending, dated before year 1") << cloud([&](CloudItemValues &v) {
            v.isUploaded = false;
            v.contentModificationDate = beforeYearOne;
        }) << qint64(1) << QStringList{u"notUploaded"_s}
                                                      << false;
        QTest::addRow("pending, dated after year 9999") << cloud([&](CloudItemValues &v) {
            v.isUploaded = false;
            v.contentModificationDate = afterYear9999;
        }) << qint64(1) << QStringList{u"notUploaded"_s} << false;
        QTest::addRow("uploading since before year 1 never stalls") << cloud([&](CloudItemValues &v) {
            v.isUploading = true;
            v.contentModificationDate = beforeYearOne;
        }) << qint64(1) << QStringList{} << false;
        // The error counts because a value is present, not because of its text, so a null string
        // is enough.
        QTest::addRow("empty error text is still an error")
            << cloud([](CloudItemValues &v) { v.uploadingError = QString(); }) << qint64(1)
            << QStringList{u"uploadError"_s} << false;
    }

    void absentValuesTakeTheirDefaults()
    {
        QFETCH(CloudItemValues, values);
        QFETCH(qint64, files);
        QFETCH(QStringList, reasons);
        QFETCH(bool, dated);
        auto fileSystem = std::make_shared<ListedFileSystem>();
        const QString path = m_cloudRoot + u"/listed"_s;
        fileSystem->existing = {path};
        fileSystem->items[path] = {{QFile::encodeName(path + u"/item"_s), values}};
        ICloudScanEngine engine(
            1200, [] { return fixedNow; }, fileSystem);
        const SyncHealthReport report = engine.scan({watch(path)}).result();
        QCOMPARE(report.metrics.totalFiles, files);
        QCOMPARE(reasonsOf(report.blockers), reasons);
        // Where a row expects no blockers this loop checks nothing; the comparison above already
        // covers that case.
        for (const SyncBlocker &b : report.blockers)
            QCOMPARE(b.lastModified.has_value(), dated);
        // True converts to 1, so exactly one error is expected where an upload error is, and none
        // otherwise.
        QCOMPARE(report.metrics.errors, qint64(reasons.contains(u"uploadError"_s)));
    }

    void namesThatAreNotUtf8()
    {
        // Latin-1 names that differ only in bytes that are not UTF-8 stay two files with two blockers.
        const QString path = newFolder();
        QVERIFY(QDir().mkpath(path));
        // Built as raw bytes, since a QString cannot be relied on to name these files. If the odd
        // bytes were all replaced by the same character, both paths would read alike and the two
        // blockers would be merged into one.
        const QList<QByteArray> names{QFile::encodeName(path) + "/caf\xe9\xff.txt",
                                      QFile::encodeName(path) + "/caf\xe8\xff.txt"};
        for (const QByteArray &name : names)
            QVERIFY(CloudFixture::writeFile(name, {{"ubiquitous", "1"}, {"conflicts", "1"}}));
        const SyncHealthReport report = scan({watch(path)});
        QCOMPARE(report.metrics.totalFiles, 2);
        QCOMPARE(report.metrics.unresolvedConflicts, 2);
        QCOMPARE(report.blockers.size(), 2);
        QCOMPARE(report.folderHealth[0].blockerCount, 2);
        // Two conflicts cost 2 x 30 = 60, so 100 - 60 = 40. Had they been merged, the score would
        // be 70.
        QCOMPARE(report.score, 40);
        QVERIFY(report.blockers[0].filePath != report.blockers[1].filePath);
        QVERIFY(report.blockers[0].details != report.blockers[1].details);
        for (const SyncBlocker &b : report.blockers) {
            QVERIFY(b.filePath.startsWith(path + u"/caf"_s));
            QVERIFY(b.filePath.endsWith(u".txt"_s));
            QVERIFY(b.details.startsWith(u"Conflict state reported for caf"_s));
        }
        // The stored form keeps the two paths apart too.
        const QJsonDocument stored = QJsonDocument::fromJson(JsonCodec::encodePretty(report.toJson()));
        QCOMPARE(SyncHealthReport::fromJson(stored.object()), std::optional(report));
        for (const QByteArray &name : names)
            QCOMPARE(::unlink(name.constData()), 0); // QTemporaryDir cannot name them
    }

    // Scans one tree with one thread and then with several, and expects equal reports. The order
    // in which threads finish must not show, neither in the counts nor in the order of blockers.
    void parallelWalkGivesTheSameReport()
    {
        const QString path = newFolder();
        int index = 0;
        // Makes 60 x 12 = 720 files in nested folders. Every sixth is a pending upload, 120 in
        // all, and every fifteenth is a cloud item with a conflict, 48 in all, which gives 168
        // blockers. Conflict attributes on files that are not cloud items have no effect.
        for (int d = 0; d < 60; ++d) {
            const QString dir = path + u"/d"_s + QString::number(d % 7) + u"/e"_s + QString::number(d);
            for (int f = 0; f < 12; ++f, ++index) {
                Attributes attributes;
                if (index % 3 == 0)
                    attributes = {{"ubiquitous", "1"}, {"uploaded", index % 2 ? "1" : "0"}};
                if (index % 5 == 0)
                    attributes.insert("conflicts", "1");
                // Equal dates for many, so the found order decides among them.
                QVERIFY(
                    CloudFixture::writeFile(dir + u"/f"_s + QString::number(f), attributes, ago(index % 4)));
            }
        }
        // Ids are new in each scan, so they are blanked before reports are compared; all else must
        // match.
        const auto comparable = [](SyncHealthReport report) {
            for (SyncBlocker &b : report.blockers)
                b.id = QUuid();
            for (RecommendedAction &a : report.actions)
                a.id = QUuid();
            return report;
        };
        // The same watch folder is used for all scans, because its id is part of the report.
        const WatchFolder folder = watch(path);
        const SyncHealthReport sequential = comparable(scan({folder}, 1));
        // Guards against an empty comparison: with few or no blockers, equal reports would say
        // little about order.
        QVERIFY(sequential.blockers.size() > 100);
        for (int threads : {2, 3, 8}) {
            // Repeated because thread timing differs from run to run.
            for (int round = 0; round < 3; ++round) {
                QCOMPARE(comparable(scan({folder}, threads)), sequential);
            }
        }
    }

    void penalty_data()
    {
        QTest::addColumn<QList<BlockerReason>>("reasons");
        QTest::addColumn<qint64>("penalty");
        using R = BlockerReason;
        QTest::addRow("none") << QList<R>{} << qint64(0);
        QTest::addRow("one unavailableFolder") << QList<R>{R::unavailableFolder} << qint64(24);
        // Two would cost 48, but this reason is capped at 40. Each reason has its own cap.
        QTest::addRow("two unavailableFolder, capped")
            << QList<R>{R::unavailableFolder, R::unavailableFolder} << qint64(40);
        QTest::addRow("one conflict") << QList<R>{R::unresolvedConflict} << qint64(30);
        // 3 x 30 = 90 is cut to the cap of 60; the five pending uploads below cost 50 and are cut
        // to 40.
        QTest::addRow("three conflicts, capped") << QList<R>(3, R::unresolvedConflict) << qint64(60);
        QTest::addRow("five notUploaded, capped") << QList<R>(5, R::notUploaded) << qint64(40);
        QTest::addRow("one outsideICloud") << QList<R>{R::outsideICloud} << qint64(16);
        // Cloud-only files cost nothing, however many there are.
        QTest::addRow("many notDownloaded") << QList<R>(50, R::notDownloaded) << qint64(0);
        // Ten blockers of each reason reach all the caps, which add up to 340. The penalty itself
        // is not limited to 100; the score is held at 0 elsewhere.
        QTest::addRow("every reason capped") << [] {
            QList<R> all;
            for (R reason : allBlockerReasons)
                all.append(QList<R>(10, reason));
            return all;
        }() << qint64(340);
    }

    void penalty()
    {
        QFETCH(QList<BlockerReason>, reasons);
        QFETCH(qint64, penalty);
        QList<SyncBlocker> blockers;
        // All blockers share one path and still count separately, so penalty() expects a list from
        // which repeats are already gone.
        for (BlockerReason reason : reasons)
            blockers.append(blocker(reason, u"/p"_s));
        QCOMPARE(ICloudScanEngine::penalty(blockers), penalty);
    }

    void healthState_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QList<BlockerReason>>("reasons");
        QTest::addColumn<HealthState>("state");
        using R = BlockerReason;
        // These five rows mark the limits without blockers: safe from 95, warning from 70, danger
        // below that.
        QTest::addRow("clean 100") << qint64(100) << QList<R>{} << HealthState::safe;
        QTest::addRow("clean 95") << qint64(95) << QList<R>{} << HealthState::safe;
        QTest::addRow("clean 94") << qint64(94) << QList<R>{} << HealthState::warning;
        QTest::addRow("clean 70") << qint64(70) << QList<R>{} << HealthState::warning;
        QTest::addRow("clean 69") << qint64(69) << QList<R>{} << HealthState::danger;
        QTest::addRow("cloud-only 100") << qint64(100) << QList<R>{R::notDownloaded} << HealthState::safe;
        // A score of 100 is not enough by itself: a blocker other than a cloud-only file rules out
        // the safe state.
        QTest::addRow("outside at 100 is never safe")
            << qint64(100) << QList<R>{R::outsideICloud} << HealthState::warning;
        QTest::addRow("blocker at 70")
            << qint64(70) << QList<R>{R::unresolvedConflict} << HealthState::warning;
        QTest::addRow("blocker at 69") << qint64(69) << QList<R>{R::notUploaded} << HealthState::danger;
    }

    void healthState()
    {
        QFETCH(qint64, score);
        QFETCH(QList<BlockerReason>, reasons);
        QFETCH(HealthState, state);
        QList<SyncBlocker> blockers;
        for (BlockerReason reason : reasons)
            blockers.append(blocker(reason, u"/p"_s));
        QCOMPARE(ICloudScanEngine::healthState(score, blockers), state);
    }

    void blockerOrder_data()
    {
        QTest::addColumn<QList<SyncBlocker>>("found");
        // Positions in the found list, in the order expected after sorting: {1, 0} means that the
        // second one found comes first.
        QTest::addColumn<QList<int>>("order");
        using R = BlockerReason;
        const QDateTime early = ago(100);
        const QDateTime late = ago(10);
        // Weight is compared before dates, so the conflict comes first although it has no date.
        QTest::addRow("conflict before upload error")
            << QList<SyncBlocker>{blocker(R::uploadError, u"/a"_s, early),
                                  blocker(R::unresolvedConflict, u"/b"_s)}
            << QList<int>{1, 0};
        QTest::addRow("dated upload error before undated missing folder")
            << QList<SyncBlocker>{blocker(R::unavailableFolder, u"/a"_s),
                                  blocker(R::uploadError, u"/z"_s, late)}
            << QList<int>{1, 0};
        // At equal weight the earlier date wins, even against a path that sorts first.
        QTest::addRow("earlier date first") << QList<SyncBlocker>{blocker(R::stalledUpload, u"/a"_s, late),
                                                                  blocker(R::outsideICloud, u"/b"_s, early)}
                                            << QList<int>{1, 0};
        // Without dates the path decides, by character code: "/B" comes before "/a", and "/a"
        // before "/b".
        QTest::addRow("undated by path, upper case first")
            << QList<SyncBlocker>{blocker(R::unavailableFolder, u"/b"_s),
                                  blocker(R::unavailableFolder, u"/a"_s),
                                  blocker(R::unavailableFolder, u"/B"_s)}
            << QList<int>{2, 1, 0};
        // With equal weights and equal dates the path is not consulted, so "/z" stays ahead of
        // "/a" and "/m".
        QTest::addRow("equal weight and date keep found order")
            << QList<SyncBlocker>{blocker(R::downloadError, u"/z"_s, early),
                                  blocker(R::uploadError, u"/a"_s, early),
                                  blocker(R::downloadError, u"/m"_s, early)}
            << QList<int>{0, 1, 2};
        QTest::addRow("cloud-only last")
            << QList<SyncBlocker>{blocker(R::notDownloaded, u"/a"_s), blocker(R::notUploaded, u"/b"_s),
                                  blocker(R::outsideICloud, u"/c"_s)}
            << QList<int>{2, 1, 0};
    }

    void blockerOrder()
    {
        QFETCH(QList<SyncBlocker>, found);
        QFETCH(QList<int>, order);
        QList<SyncBlocker> sorted = found;
        // blockerSort() treats some different blockers as equal, so the sort has to be stable to
        // keep them in found order; std::sort could swap them.
        std::stable_sort(sorted.begin(), sorted.end(), &ICloudScanEngine::blockerSort);
        QList<SyncBlocker> expected;
        for (int i : order)
            expected.append(found[i]);
        QCOMPARE(sorted, expected);
    }

    void localReadinessScore_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("cloudOnly");
        QTest::addColumn<qint64>("score");
        // No files means nothing is missing, so the score is 100 and no division takes place.
        QTest::addRow("no files") << qint64(0) << qint64(0) << qint64(100);
        QTest::addRow("2 of 8") << qint64(8) << qint64(2) << qint64(75);
        // 5 of 8 files are local, 62.5 percent, which rounds up to 63. Likewise 199 of 200 is 99.5
        // and gives 100, while 198 of 199 is just under 99.5 and gives 99.
        QTest::addRow("3 of 8, half away from zero") << qint64(8) << qint64(3) << qint64(63);
        QTest::addRow("1 of 200, 99.5 up") << qint64(200) << qint64(1) << qint64(100);
        QTest::addRow("1 of 199") << qint64(199) << qint64(1) << qint64(99);
        QTest::addRow("all") << qint64(4) << qint64(4) << qint64(0);
        // More cloud-only files than files in total would give a negative share, which is held at
        // 0.
        QTest::addRow("more than counted") << qint64(4) << qint64(9) << qint64(0);
    }

    void localReadinessScore()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, cloudOnly);
        QFETCH(qint64, score);
        ScanMetrics metrics;
        metrics.totalFiles = total;
        metrics.notDownloaded = cloudOnly;
        QCOMPARE(ICloudScanEngine::localReadinessScore(metrics), score);
    }

    void summaryText_data()
    {
        QTest::addColumn<HealthState>("status");
        QTest::addColumn<QList<BlockerReason>>("reasons");
        QTest::addColumn<ScanMetrics>("metrics");
        QTest::addColumn<QString>("text");
        using R = BlockerReason;
        // An empty blocker list is checked before the status, so even danger gives this text.
        QTest::addRow("no blockers") << HealthState::danger << QList<R>{} << ScanMetrics{}
                                     << u"No blockers detected in your watchlist."_s;
        QTest::addRow("cloud-only") << HealthState::safe << QList<R>{R::notDownloaded}
                                    << ScanMetrics{1, 1, 0, 0, 0, 1}
                                    << u"Upload trust is strong. 1 files are cloud-only on this Mac."_s;
        // The cloud-only text needs a count above 0 in the metrics; the blockers alone lead to the
        // more general text.
        QTest::addRow("cloud-only blockers but no count")
            << HealthState::safe << QList<R>{R::notDownloaded} << ScanMetrics{}
            << u"Minor issues found, but critical upload risk appears clear."_s;
        QTest::addRow("warning, one")
            << HealthState::warning << QList<R>{R::outsideICloud} << ScanMetrics{}
            << u"1 issues found. Review blockers before leaving or shutting down."_s;
        // The number is the length of the blocker list, cloud-only files included: 1 + 2 = 3.
        QTest::addRow("warning counts all reasons")
            << HealthState::warning << QList<R>{R::outsideICloud, R::notDownloaded, R::notDownloaded}
            << ScanMetrics{3, 1, 0, 0, 0, 2}
            << u"3 issues found. Review blockers before leaving or shutting down."_s;
        // Here both numbers come from the metrics, 12 and 3, although the list holds a single
        // blocker.
        QTest::addRow("danger") << HealthState::danger << QList<R>{R::notUploaded}
                                << ScanMetrics{9, 1, 12, 0, 3, 0}
                                << u"Sync trust is low: 12 pending uploads and 3 errors need attention."_s;
    }

    void summaryText()
    {
        QFETCH(HealthState, status);
        QFETCH(QList<BlockerReason>, reasons);
        QFETCH(ScanMetrics, metrics);
        QFETCH(QString, text);
        QList<SyncBlocker> blockers;
        for (BlockerReason reason : reasons)
            blockers.append(blocker(reason, u"/p"_s));
        QCOMPARE(ICloudScanEngine::summaryText(status, blockers, metrics), text);
    }

    void recommendedActions_data()
    {
        QTest::addColumn<QList<BlockerReason>>("reasons");
        QTest::addColumn<qint64>("pendingUploads");
        QTest::addColumn<QStringList>("titles");
        using R = BlockerReason;
        const QString reconnect = u"Reconnect missing watchlist folders"_s;
        const QString resolve = u"Resolve file conflicts first"_s;
        const QString network = u"Stabilize network and re-check"_s;
        const QString awake = u"Keep Mac awake until pending uploads clear"_s;
        const QString move = u"Move critical folders into iCloud Drive"_s;
        QTest::addRow("none") << QList<R>{} << qint64(0) << QStringList{u"You are clear"_s};
        QTest::addRow("only cloud-only")
            << QList<R>{R::notDownloaded} << qint64(0) << QStringList{u"Run another scan in 2-3 minutes"_s};
        // The pending count is enough to ask for the Mac to stay awake, without a matching
        // blocker. The next row shows that a stalled upload is enough without a count.
        QTest::addRow("pending count alone") << QList<R>{R::notDownloaded} << qint64(1) << QStringList{awake};
        QTest::addRow("stall without a pending count")
            << QList<R>{R::stalledUpload} << qint64(0) << QStringList{awake};
        QTest::addRow("download error alone")
            << QList<R>{R::downloadError} << qint64(0) << QStringList{network};
        QTest::addRow("both errors, one action")
            << QList<R>{R::uploadError, R::downloadError} << qint64(0) << QStringList{network};
        // Actions follow a fixed order: reconnect, resolve, network, awake, move. The outside
        // folder is first among the blockers, but its action comes last.
        QTest::addRow("candidate order, not blocker order")
            << QList<R>{R::outsideICloud, R::notUploaded, R::unresolvedConflict} << qint64(1)
            << QStringList{resolve, awake, move};
        QTest::addRow("last two of five")
            << QList<R>{R::outsideICloud, R::notUploaded} << qint64(1) << QStringList{awake, move};
        // All five actions apply, and the last two are dropped.
        QTest::addRow("five, first three kept") << QList<R>{R::outsideICloud, R::notUploaded, R::uploadError,
                                                            R::unresolvedConflict, R::unavailableFolder}
                                                << qint64(1) << QStringList{reconnect, resolve, network};
    }

    void recommendedActions()
    {
        QFETCH(QList<BlockerReason>, reasons);
        QFETCH(qint64, pendingUploads);
        QFETCH(QStringList, titles);
        // Maps each title to its detail text. A title missing here would give an empty string and
        // fail the comparison.
        const QMap<QString, QString> details{
            {u"You are clear"_s,
             u"No blockers were detected. Keep scans running before major travel or shutdown events."_s},
            {u"Run another scan in 2-3 minutes"_s,
             u"If blockers persist across scans, export a proof packet for support."_s},
            {u"Reconnect missing watchlist folders"_s,
             u"Open Watchlist and remove/re-add any folder paths that no longer exist on this Mac."_s},
            {u"Resolve file conflicts first"_s,
             u"Open conflicted files and decide which version is canonical before more edits happen."_s},
            {u"Stabilize network and re-check"_s,
             u"Confirm reliable internet, then run scan again before trying deeper troubleshooting."_s},
            {u"Keep Mac awake until pending uploads clear"_s,
             u"Avoid shutdown or travel until pending files drop to zero in the next scan cycle."_s},
            {u"Move critical folders into iCloud Drive"_s,
             u"Folders outside iCloud cannot be covered by upload trust checks."_s},
        };
        QList<SyncBlocker> blockers;
        for (BlockerReason reason : reasons)
            blockers.append(blocker(reason, u"/p"_s));
        ScanMetrics metrics;
        metrics.pendingUploads = pendingUploads;
        const QList<RecommendedAction> actions = ICloudScanEngine::recommendedActions(blockers, metrics);
        QCOMPARE(titlesOf(actions), titles);
        // A set drops repeats, so equal sizes mean that no two actions share an id.
        QSet<QUuid> ids;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i].rank, i + 1);
            QCOMPARE(actions[i].detail, details.value(actions[i].title));
            ids.insert(actions[i].id);
        }
        QCOMPARE(ids.size(), actions.size());
    }

    // Two blockers are the same when reason and path match, with case counting in the path. The
    // fourth repeats the first and is dropped, while "/A" stays. The results are compared with the
    // found objects, so the first one keeps its place and its id.
    void deduplicateKeepsFirstOfEachReasonAndPath()
    {
        using R = BlockerReason;
        const QList<SyncBlocker> found{blocker(R::notUploaded, u"/a"_s), blocker(R::stalledUpload, u"/a"_s),
                                       blocker(R::notUploaded, u"/b"_s), blocker(R::notUploaded, u"/a"_s),
                                       blocker(R::notUploaded, u"/A"_s)};
        QCOMPARE(ICloudScanEngine::deduplicate(found),
                 (QList<SyncBlocker>{found[0], found[1], found[2], found[4]}));
    }

    void twoScansOfTheSameTreeDiffer()
    {
        const QString path = newFolder();
        QVERIFY(CloudFixture::writeFile(path + u"/p"_s, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        int tick = 0;
        // The clock moves on one second with each reading, so the two reports carry different
        // times.
        ICloudScanEngine engine(
            1200, [&tick] { return fixedNow.addSecs(++tick); }, CloudFileSystem::create(1));
        const SyncHealthReport first = engine.scan({watch(path)}).result();
        const SyncHealthReport second = engine.scan({watch(path)}).result();
        // The tree has not changed, yet the reports differ in time and in blocker ids. Code that
        // looks for a real change must compare parts such as the metrics, not whole reports.
        QVERIFY(first != second);
        QVERIFY(first.blockers[0].id != second.blockers[0].id);
        QCOMPARE(first.metrics, second.metrics);
    }
};

QTEST_GUILESS_MAIN(TestICloudScanEngine)
#include "tst_icloudscanengine.moc"
