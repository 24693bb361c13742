/*
 * Drives a ScanHistoryStore against real files and compares three views of the same history: the
 * list in memory, the JSON on disk and what a second store reads back. A report built by a helper
 * goes through record(), which puts a snapshot at the front, cuts the list to 200 entries and
 * writes the file before it returns. Starting a store only reads; a file that cannot be decoded
 * counts as empty and is copied aside at the first record.
 */
#include "FileFixture.h"
#include "JsonFixture.h"

#include "Models/JsonCodec.h"
#include "Services/ScanHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using FileFixture::damagedCopies;
using FileFixture::readBytes;
using FileFixture::writeBytes;

// Whole seconds, so what the store holds equals what it wrote, except where a test says otherwise.
const QDateTime scanEnd(QDate(2026, 12, 18), QTime(17, 44, 55), Qt::UTC);

// Text that does not parse, or whose top level is not an array, yields an empty array, so a size
// check after it fails instead of crashing.
QJsonArray readArray(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).array();
}

// A failed decode becomes an empty list. A test that expects entries therefore fails on its
// comparison, with no separate decode error.
QList<ScanSnapshot> readSnapshots(const QString &path)
{
    return decodeRecordList<ScanSnapshot>(readArray(path)).value_or(QList<ScanSnapshot>{});
}

SyncBlocker blocker(BlockerReason reason, const QString &filePath, const QString &folderName)
{
    return SyncBlocker{QUuid::createUuid(), filePath, folderName, reason, u"details"_s, std::nullopt};
}

// Status and safeToClose follow from whether there are blockers, whatever the score. Both are read
// before the list is moved into the result, since a moved-from list can no longer be asked. The
// fixed 77 and 5 are what the tests look for in the stored snapshot.
SyncHealthReport report(qint64 score, QList<SyncBlocker> blockers = {})
{
    SyncHealthReport result;
    result.status = blockers.isEmpty() ? HealthState::safe : HealthState::danger;
    result.score = score;
    result.localAvailabilityScore = 77;
    result.safeToClose = blockers.isEmpty();
    result.generatedAt = scanEnd;
    result.blockers = std::move(blockers);
    result.metrics.pendingUploads = 5;
    result.summary = u"summary"_s;
    return result;
}

// Stored entries told apart by their score: entry i of the file has score i.
QList<ScanSnapshot> storedSnapshots(int count)
{
    QList<ScanSnapshot> result;
    for (int i = 0; i < count; ++i) {
        ScanSnapshot snapshot;
        snapshot.id = QUuid::createUuid();
        // Newest first, as the store keeps them: entry 0 is 90 seconds before scanEnd (17:43:25),
        // entry 1 is 180 seconds before (17:41:55).
        snapshot.timestamp = scanEnd.addSecs(-90 * (i + 1));
        snapshot.score = i;
        snapshot.status = HealthState::warning;
        snapshot.blockerCount = 1;
        snapshot.topBlockerReason = BlockerReason::stalledUpload;
        snapshot.topBlockerFilePath = u"/a/b.txt"_s;
        snapshot.topBlockerFolderName = u"a"_s;
        result.append(snapshot);
    }
    return result;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// for the slot of the same name.
class TestScanHistoryStore final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileStartsEmptyAndWritesNothing();
    void defaultLocationIsTheDataFolder();
    void firstRecordWritesOneSnapshot();
    void snapshotWithoutBlockersHasNoTopBlockerKeys();
    void everyRecordAddsAnEntry();
    void trim_data();
    void trim();
    void timestampLosesItsSubSecondPart();
    void damagedFile_data();
    void damagedFile();
    void failedWriteKeepsTheNewList();

private:
    // The "data" folder is not made by init(), so a test can tell whether the store created it.
    QString filePath() const { return m_dir->path() + u"/data/history.json"_s; }

    FileFixture::TemporaryDir m_dir;
};

// Runs before each data row as well as each plain test, so no row sees the file of another.
void TestScanHistoryStore::init()
{
    m_dir = FileFixture::temporaryDir(u"history"_s);
    QVERIFY(m_dir->isValid());
}

void TestScanHistoryStore::cleanup()
{
    m_dir.reset();
}

void TestScanHistoryStore::missingFileStartsEmptyAndWritesNothing()
{
    ScanHistoryStore store(filePath());
    QVERIFY(store.snapshots().isEmpty());
    FileFixture::waitForWrites();
    QVERIFY(!QFileInfo::exists(filePath()));
    // The folder must be missing too: opening a store may not create directories.
    QVERIFY(!QFileInfo::exists(QFileInfo(filePath()).absolutePath()));
}

void TestScanHistoryStore::defaultLocationIsTheDataFolder()
{
    // XDG_DATA_HOME has to be set to a folder the test may change, because a history file found
    // there is deleted.
    const QString path = qEnvironmentVariable("XDG_DATA_HOME") + u"/com.tarnfield.Syncwarden/history.json"_s;
    // The result is ignored, as there may be nothing to remove. A leftover file would add its
    // entries to the one recorded below.
    QFile::remove(path);
    {
        ScanHistoryStore store;
        store.record(report(90));
        QCOMPARE(readSnapshots(path), store.snapshots());
    }
    // Succeeds only if the store, created without a path, really wrote here.
    QVERIFY(QFile::remove(path));
}

void TestScanHistoryStore::firstRecordWritesOneSnapshot()
{
    ScanHistoryStore store(filePath());
    QSignalSpy changed(&store, &ScanHistoryStore::snapshotsChanged);
    // The two blockers differ in reason, file and folder, so a top blocker taken from the wrong
    // one, or mixed from both, shows up below.
    const SyncHealthReport scanned =
        report(41, {blocker(BlockerReason::uploadError, u"/w/x.txt"_s, u"w"_s),
                    blocker(BlockerReason::notUploaded, u"/w/y.txt"_s, u"w2"_s)});
    store.record(scanned);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store.snapshots().size(), 1);

    const ScanSnapshot snapshot = store.snapshots().constFirst();
    QVERIFY(!snapshot.id.isNull());
    QCOMPARE(snapshot.timestamp, scanned.generatedAt);
    QCOMPARE(snapshot.score, 41);
    QCOMPARE(snapshot.status, HealthState::danger);
    QCOMPARE(snapshot.safeToClose, false);
    QCOMPARE(snapshot.blockerCount, 2);
    QCOMPARE(snapshot.pendingUploads, 5);
    QCOMPARE(snapshot.localAvailabilityScore, std::optional<qint64>(77));
    QCOMPARE(snapshot.topBlockerReason, std::optional<BlockerReason>(BlockerReason::uploadError));
    QCOMPARE(snapshot.topBlockerFilePath, std::optional<QString>(u"/w/x.txt"_s));
    QCOMPARE(snapshot.topBlockerFolderName, std::optional<QString>(u"w"_s));

    const QJsonArray array = readArray(filePath());
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toObject().value("topBlockerReason"_L1).toString(), u"uploadError"_s);
    // Checked on the raw bytes because parsing turns "\/" back into "/" and would hide whether
    // slashes are escaped.
    QVERIFY(readBytes(filePath()).contains("\"\\/w\\/x.txt\""));
}

void TestScanHistoryStore::snapshotWithoutBlockersHasNoTopBlockerKeys()
{
    ScanHistoryStore store(filePath());
    store.record(report(100));
    const QJsonObject object = readArray(filePath()).at(0).toObject();
    // A key holding null would still count as contained, so this demands that the key is left out
    // altogether.
    QVERIFY(!object.contains("topBlockerReason"_L1));
    QVERIFY(!object.contains("topBlockerFilePath"_L1));
    QVERIFY(!object.contains("topBlockerFolderName"_L1));
    // The fallback values here and below differ from the expected ones, so a missing key or a
    // wrong type fails too.
    QCOMPARE(object.value("localAvailabilityScore"_L1).toInt(-1), 77);
    QCOMPARE(object.value("blockerCount"_L1).toInt(-1), 0);
    QCOMPARE(object.value("safeToClose"_L1).toBool(false), true);
}

// Recording the same report twice is not treated as a duplicate: each call gets an entry with its
// own id. The last one, with score 71, stands at index 0 and the two equal ones follow.
void TestScanHistoryStore::everyRecordAddsAnEntry()
{
    ScanHistoryStore store(filePath());
    const SyncHealthReport same = report(70);
    store.record(same);
    store.record(same);
    store.record(report(71));
    QCOMPARE(store.snapshots().size(), 3);
    QCOMPARE(store.snapshots().at(0).score, 71);
    QVERIFY(store.snapshots().at(1).id != store.snapshots().at(2).id);
    QCOMPARE(readSnapshots(filePath()).size(), 3);
}

void TestScanHistoryStore::trim_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("after");
    // Adding the entry notifies once and cutting the list notifies again. 199 stored entries grow
    // to 200 with one signal; 200 grow to 201 and are cut back, which makes two.
    QTest::addColumn<int>("notifications");

    QTest::newRow("empty") << 0 << 1 << 1;
    QTest::newRow("199 stored") << 199 << 200 << 1;
    QTest::newRow("200 stored") << 200 << 200 << 2;
    QTest::newRow("250 from elsewhere") << 250 << 200 << 2;
}

void TestScanHistoryStore::trim()
{
    QFETCH(int, stored);
    QFETCH(int, after);
    QFETCH(int, notifications);

    const QList<ScanSnapshot> loaded = storedSnapshots(stored);
    // The "empty" row has no file at all, not a file with an empty array.
    if (stored > 0)
        writeBytes(filePath(), JsonCodec::encodePretty(encodeRecordList(loaded)));
    const QByteArray bytes = readBytes(filePath());

    ScanHistoryStore store(filePath());
    // Loaded whole, in file order, and nothing written at start.
    QCOMPARE(store.snapshots(), loaded);
    QCOMPARE(readBytes(filePath()), bytes);

    QSignalSpy changed(&store, &ScanHistoryStore::snapshotsChanged);
    store.record(report(1000));
    QCOMPARE(changed.count(), notifications);
    QCOMPARE(store.snapshots().size(), after);
    QCOMPARE(store.snapshots().constFirst().score, 1000);
    // With 250 stored, the new entry is followed by loaded entries 0 to 198; entries 199 to 249,
    // the oldest, are gone. Score 1000 cannot be confused with a loaded one, as those end at 249.
    QCOMPARE(store.snapshots().mid(1), loaded.mid(0, after - 1));

    const QList<ScanSnapshot> written = readSnapshots(filePath());
    QCOMPARE(written.size(), after);
    QCOMPARE(written.mid(1), loaded.mid(0, after - 1));
}

void TestScanHistoryStore::timestampLosesItsSubSecondPart()
{
    // 750 ms tells cutting from rounding: 17:44:55.750 must come back as 17:44:55, while rounding
    // would give 17:44:56.
    const QDateTime fractional = scanEnd.addMSecs(750);
    SyncHealthReport scanned = report(80);
    scanned.generatedAt = fractional;
    ScanHistoryStore store(filePath());
    store.record(scanned);
    const ScanSnapshot inMemory = store.snapshots().constFirst();
    QCOMPARE(inMemory.timestamp, fractional);

    ScanHistoryStore reread(filePath());
    QCOMPARE(reread.snapshots().size(), 1);
    const ScanSnapshot fromFile = reread.snapshots().constFirst();
    QCOMPARE(fromFile.timestamp, scanEnd);
    QVERIFY(fromFile != inMemory);
    // With the timestamp evened out the whole snapshots must match, so the fraction is the one
    // thing lost on the way through the file.
    ScanSnapshot wholeSeconds = inMemory;
    wholeSeconds.timestamp = scanEnd;
    QCOMPARE(fromFile, wholeSeconds);
}

void TestScanHistoryStore::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QJsonObject good = storedSnapshots(1).constFirst().toJson();
    // The altered entry sits between two good ones. A store that merely skipped it would load two
    // entries, but the test expects none.
    auto fileWith = [&](const char *key, const QJsonValue &value) {
        return JsonCodec::encodePretty(QJsonArray{good, JsonFixture::with(good, key, value), good});
    };
    QTest::newRow("not JSON") << QByteArray("[{\"id\":");
    // Valid JSON whose top level is an object.
    QTest::newRow("not an array") << JsonCodec::encodePretty(good);
    QTest::newRow("missing required key") << fileWith("timestamp", QJsonValue::Undefined);
    QTest::newRow("status with a capital") << fileWith("status", u"Danger"_s);
    QTest::newRow("unrecognised reason") << fileWith("topBlockerReason", u"offline"_s);
    QTest::newRow("date with fractions") << fileWith("timestamp", u"2026-12-18T17:44:55.250Z"_s);
    QTest::newRow("date without zone") << fileWith("timestamp", u"2026-12-18T17:44:55"_s);
    QTest::newRow("score not a number") << fileWith("score", u"90"_s);
}

void TestScanHistoryStore::damagedFile()
{
    QFETCH(QByteArray, bytes);

    writeBytes(filePath(), bytes);
    ScanHistoryStore store(filePath());
    QVERIFY(store.snapshots().isEmpty());
    // Untouched until the first record.
    QCOMPARE(readBytes(filePath()), bytes);
    QVERIFY(damagedCopies(filePath()).isEmpty());

    store.record(report(60));
    QCOMPARE(readSnapshots(filePath()), store.snapshots());
    QCOMPARE(store.snapshots().size(), 1);
    const QStringList copies = damagedCopies(filePath());
    QCOMPARE(copies.size(), 1);
    // The suffix is a date and time in digits, shaped like history.json.damaged-20261218T174455Z.
    QVERIFY2(QRegularExpression(u"^history\\.json\\.damaged-\\d{8}T\\d{6}Z$"_s)
                 .match(copies.constFirst())
                 .hasMatch(),
             qPrintable(copies.constFirst()));
    const QString copy = QFileInfo(filePath()).dir().filePath(copies.constFirst());
    QCOMPARE(readBytes(copy), bytes);

    // The file is valid again after the first record, so a second one must neither add a copy nor
    // touch the existing one.
    store.record(report(61));
    QCOMPARE(damagedCopies(filePath()), copies);
    QCOMPARE(readBytes(copy), bytes);
}

void TestScanHistoryStore::failedWriteKeepsTheNewList()
{
    const QString blocker = m_dir->path() + u"/blocked"_s;
    // A regular file stands where the store needs a folder, so no file can be created below it.
    writeBytes(blocker, "x");
    const QString path = blocker + u"/history.json"_s;

    ScanHistoryStore store(path);
    store.record(report(10));
    store.record(report(20));
    QCOMPARE(store.snapshots().size(), 2);
    QCOMPARE(readBytes(blocker), QByteArray("x"));

    QVERIFY(QFile::remove(blocker));
    // The next write that succeeds carries the whole list, including the two entries whose writes
    // failed; the oldest, score 10, is last.
    store.record(report(30));
    const QList<ScanSnapshot> written = readSnapshots(path);
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(2).score, 10);
}

// Gives the tests a QCoreApplication without a GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestScanHistoryStore)
#include "tst_scanhistorystore.moc"
