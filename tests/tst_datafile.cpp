/*
 * Checks that saved lists survive damaged files, full disks, kills and termination, using real
 * files in a temporary folder made anew for each test. The binary plays three parts: main() runs
 * either the Qt tests or one of two child processes, which the kill and quit tests start from this
 * same executable and steer by signals. Store saves run as jobs on the shared writer thread, so
 * tests that need a certain overlap hold that thread with a blocking job and then wait for it to
 * drain. The data and helper functions in the unnamed namespace serve both the parent and the
 * child roles.
 */
#include "FileFixture.h"

#include "Models/JsonCodec.h"
#include "Platform/TerminationSignal.h"
#include "Services/DataFile.h"
#include "Services/DataFileWriter.h"
#include "Services/IncidentStore.h"
#include "Services/ScanHistoryStore.h"
#include "Services/WatchlistStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QUrl>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using FileFixture::damagedCopies;
using FileFixture::FileSizeLimit;
using FileFixture::folderEntries;
using FileFixture::readBytes;
using FileFixture::writeBytes;

// The 250 ms are there on purpose: both the stamp below and stored dates drop the fraction, so
// code that kept it would show up in the comparisons.
const QDateTime fixedNow(QDate(2026, 12, 18), QTime(17, 44, 55, 250), Qt::UTC);
const QString fixedStamp = u"20261218T174455Z"_s;

// Passed to DataFile in place of the real clock, so the name of a damaged copy can be predicted:
// list.json becomes list.json.damaged-20261218T174455Z.
QDateTime fixedClock()
{
    return fixedNow;
}

// One generation of the large list the writer process saves over and over: few records,
// so building it costs little beside saving it, but long ones, so the file is large.
QJsonArray largeList(int generation, int count)
{
    // The padding makes each record a little over 1000 bytes, so 2000 records give about 2 MB and
    // a save lasts long enough for a kill to land inside it.
    const QString padding(1000, u'x');
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        array.append(QJsonObject{
            {"generation"_L1, generation},
            {"index"_L1, i},
            {"path"_L1, u"/home/someone/Documents/%1/folder-%2"_s.arg(padding).arg(i)},
        });
    }
    return array;
}

// The file is complete when it holds one whole generation: every index, all of one generation.
bool isCompleteList(const QByteArray &bytes, int count, int *generation)
{
    // Cut-off JSON fails to parse, but a mix of two generations could still parse, so the size,
    // the order of the indexes and the generation of every record are checked too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    const QJsonArray array = document.array();
    if (array.size() != count)
        return false;
    // The -1 default stands for a missing or non-numeric field; real generations start at 1. The
    // out parameter is set only on success, so callers must test the result first.
    const int first = array.at(0).toObject().value("generation"_L1).toInt(-1);
    for (int i = 0; i < count; ++i) {
        const QJsonObject object = array.at(i).toObject();
        if (object.value("generation"_L1).toInt(-1) != first || object.value("index"_L1).toInt(-1) != i)
            return false;
    }
    *generation = first;
    return true;
}

// The child process of the kill test: saves generation 1, 2, 3, ... back to back on the
// writer thread, as the stores do, until killed, telling the parent on stdout where each
// save starts ('[') and ends (']').
int runWriter(const QString &path, int count)
{
    // Each job holds its own reference to this one DataFile, so all saves go through the same
    // object, as they do in a long-lived store.
    const auto file = std::make_shared<DataFile>(path);
    for (int generation = 1;; ++generation) {
        DataFileWriter::instance().enqueue(path, [file, generation, count] {
            // A direct write() has no user-space buffer, so the marker is in the pipe before the
            // save begins. With buffered output a SIGKILL could lose it, and the parent would
            // miscount the saves.
            if (::write(STDOUT_FILENO, "[", 1) != 1)
                ::_exit(1);
            // _exit ends the process at once from the writer thread, without static destructors.
            // Code 2 means a failed save, code 1 a failed write to the parent.
            if (!file->write(largeList(generation, count)))
                ::_exit(2);
            if (::write(STDOUT_FILENO, "]", 1) != 1)
                ::_exit(1);
        });
        // Without this wait the next generation would take the place of the one still waiting
        // under the same path, and saves would be skipped instead of running one by one.
        DataFileWriter::instance().waitForIdle();
    }
}

// The child process of the quit test: gives the history saves that wait behind a slow
// disk, says "ready", then runs until SIGTERM quits it.
int runUntilTerminated(const QString &path, int records)
{
    // QCoreApplication keeps a reference to argc and uses argv as long as it lives, so these
    // locals are declared before it and outlive it.
    int argc = 1;
    char name[] = "tst_datafile";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Set up and connected before "ready" is written, because the parent sends SIGTERM as soon as
    // it has read that line.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &app, &QCoreApplication::quit);
    ScanHistoryStore history(path);
    // The empty key ties this job to no file, so no history save can replace it. It keeps the
    // writer busy for 400 ms while the records below queue up behind it.
    DataFileWriter::instance().enqueue({}, [] { QThread::msleep(400); });
    // The reports are one second apart, so with five records the newest is at fixedNow + 4 s; the
    // parent looks for exactly that one at the head of the list.
    for (int i = 0; i < records; ++i) {
        SyncHealthReport report = SyncHealthReport::empty();
        report.generatedAt = fixedNow.addSecs(i);
        history.record(report);
    }
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6)
        return 1;
    return app.exec();
}

// One change of a store on the file at path, by a store made afresh from that file; each
// round makes the stored list longer, so every round rewrites the file.
void changeStore(const QString &store, const QString &path, int round)
{
    // Rounds are 90 seconds apart: round 1 is 17:46:25 and round 2 is 17:47:55.
    const QDateTime when = fixedNow.addSecs(round * 90);
    if (store == "watchlist"_L1) {
        WatchlistStore watchlist(path, u"/nonexistent-home"_s);
        watchlist.addFolder(QUrl::fromLocalFile(u"/data/folder-%1"_s.arg(round)));
    } else if (store == "history"_L1) {
        SyncHealthReport report = SyncHealthReport::empty();
        report.generatedAt = when;
        ScanHistoryStore history(path);
        history.record(report);
    } else {
        // A fresh id and a title that differs per round keep the finding apart from those of other
        // rounds, so merging adds a record.
        const DiagnosticFinding finding{QUuid::createUuid(),
                                        DiagnosticDomain::network,
                                        DiagnosticSeverity::warning,
                                        u"Issue %1"_s.arg(round),
                                        u"detail"_s,
                                        when};
        IncidentStore incidents(path);
        incidents.merge({finding}, when);
    }
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and once per row for those
// with a _data() slot, so rows share no files. A _data() slot must keep the exact name of its test
// plus the suffix, or its rows are not found.
class TestDataFile final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dataFolderIsInTheUsersDataLocation();
    void dataFolderIgnoresARelativeDataHome_data();
    void dataFolderIgnoresARelativeDataHome();
    void readArray_data();
    void readArray();
    void missingFileIsNotDamaged();
    void writeCreatesFoldersAndUsesTheWriterSettings();
    void writeReplacesWholeFile();
    void failedWriteIsReported();
    void shortWriteKeepsTheOldFile_data();
    void shortWriteKeepsTheOldFile();
    void everyStoreKeepsItsFileOnAShortWrite_data();
    void everyStoreKeepsItsFileOnAShortWrite();
    void damagedFileIsKeptBeforeFirstWrite_data();
    void damagedFileIsKeptBeforeFirstWrite();
    void unreadableFileIsKeptBeforeFirstWrite_data();
    void unreadableFileIsKeptBeforeFirstWrite();
    void earlierDamagedCopyIsNeverOverwritten();
    void storeRemovesItsSaveLeftoversAtStart_data();
    void storeRemovesItsSaveLeftoversAtStart();
    void killedWriterLeavesOldOrNewFileComplete();
    void writerRunsInOrderAndKeepsOnlyTheLatestWaitingSave();
    void burstOfChangesEndsWithTheLatestState_data();
    void burstOfChangesEndsWithTheLatestState();
    void waitingSavesFinishWhenTerminated();

private:
    // Dereferences m_dir, so it may be called only between init() and cleanup().
    QString tempPath(const QString &name) const { return m_dir->path() + u'/' + name; }

    FileFixture::TemporaryDir m_dir;
};

void TestDataFile::init()
{
    m_dir = FileFixture::temporaryDir(u"datafile"_s);
    QVERIFY(m_dir->isValid());
}

void TestDataFile::cleanup()
{
    m_dir.reset();
}

void TestDataFile::dataFolderIsInTheUsersDataLocation()
{
    // The test needs XDG_DATA_HOME to be set to an absolute path by whoever starts it. It fails
    // when the variable is empty instead of checking the default, which the next test covers.
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!base.isEmpty());
    QCOMPARE(DataFile::dataFolder(), base + u"/com.tarnfield.Syncwarden"_s);
    QCOMPARE(DataFile::defaultPath(u"history.json"_s), base + u"/com.tarnfield.Syncwarden/history.json"_s);
}

void TestDataFile::dataFolderIgnoresARelativeDataHome_data()
{
    // The optional tells a variable that is set but empty from one that is not set at all; both
    // must lead to the default.
    QTest::addColumn<std::optional<QByteArray>>("value");
    QTest::addColumn<bool>("taken"); // false: the default below the home folder

    QTest::newRow("absolute") << std::optional<QByteArray>("/absolute/data") << true;
    // A relative value would make the folder depend on the working directory.
    QTest::newRow("relative") << std::optional<QByteArray>("relative/data") << false;
    QTest::newRow("dot relative") << std::optional<QByteArray>("./data") << false;
    QTest::newRow("empty") << std::optional<QByteArray>("") << false;
    QTest::newRow("unset") << std::optional<QByteArray>() << false;
}

void TestDataFile::dataFolderIgnoresARelativeDataHome()
{
    QFETCH(std::optional<QByteArray>, value);
    QFETCH(bool, taken);

    // Pointing HOME at the temporary folder makes the fallback predictable: <temporary
    // folder>/.local/share. Both objects live to the end of the function and so cover the
    // comparison.
    const FileFixture::ScopedEnvironment home("HOME", QFile::encodeName(m_dir->path()));
    const FileFixture::ScopedEnvironment dataHome("XDG_DATA_HOME", value);
    // The value is dereferenced only in the "absolute" row, the one with taken set, so the unset
    // row never touches an empty optional.
    const QString base = taken ? QString::fromUtf8(*value) : m_dir->path() + u"/.local/share"_s;
    QCOMPARE(DataFile::dataFolder(), base + u"/com.tarnfield.Syncwarden"_s);
}

void TestDataFile::readArray_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count"); // -1: no array, the file is damaged

    QTest::newRow("empty array") << QByteArray("[]") << 0;
    QTest::newRow("two records") << QByteArray(R"([{"a":1},{"b":"x"}])") << 2;
    // JSON allows a slash both as \/ and plain; the files are written with the escaped form, so
    // both must read back.
    QTest::newRow("escaped and plain slashes") << QByteArray(R"(["\/a\/b","/c/d"])") << 2;
    QTest::newRow("empty file") << QByteArray() << -1;
    QTest::newRow("not JSON") << QByteArray("this is not json") << -1;
    QTest::newRow("truncated") << QByteArray(R"([{"a":1},{"b")") << -1;
    QTest::newRow("trailing garbage") << QByteArray("[] x") << -1;
    // This and the null row are well-formed JSON, but anything other than an array at the top
    // level counts as damage.
    QTest::newRow("object, not array") << QByteArray(R"({"a":1})") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    QTest::newRow("not UTF-8") << QByteArray("[\"\xff\xfe\x80\"]") << -1;
    // The explicit length 4 is needed: built from a plain C string, the QByteArray would end at
    // the first NUL and hold only "[".
    QTest::newRow("NUL bytes") << QByteArray("[\0\0]", 4) << -1;
}

void TestDataFile::readArray()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);

    const QString path = tempPath(u"list.json"_s);
    writeBytes(path, bytes);
    DataFile file(path);
    const auto array = file.readArray();
    // For a file that exists the two results are opposites: an array or damage. A count of 0 is a
    // valid empty list, so the test is count >= 0, not count > 0.
    QCOMPARE(array.has_value(), count >= 0);
    QCOMPARE(file.isDamaged(), count < 0);
    if (array)
        QCOMPARE(array->size(), count);
    // Reading never touches the file.
    QCOMPARE(readBytes(path), bytes);
}

void TestDataFile::missingFileIsNotDamaged()
{
    // A missing file is the third state: no array, yet no damage, so the first write keeps no
    // copy. The parent folder is missing too and has to be made by that write.
    const QString path = tempPath(u"missing/list.json"_s);
    DataFile file(path);
    QVERIFY(!file.readArray());
    QVERIFY(!file.isDamaged());
    QVERIFY(file.write(QJsonArray{1}));
    QVERIFY(damagedCopies(path).isEmpty());
}

void TestDataFile::writeCreatesFoldersAndUsesTheWriterSettings()
{
    const QString path = tempPath(u"a/b/c/list.json"_s);
    // "path" is given before "id" here, while the bytes must have "id" first; the order in the
    // file does not follow the order of insertion.
    const QJsonArray array{QJsonObject{{"path"_L1, u"/home/x"_s}, {"id"_L1, u"A"_s}}};
    DataFile file(path);
    QVERIFY(file.write(array));

    const QByteArray bytes = readBytes(path);
    QCOMPARE(bytes, JsonCodec::encodePretty(array));
    QVERIFY(bytes.contains(R"("\/home\/x")"));
    QVERIFY(bytes.indexOf("\"id\"") < bytes.indexOf("\"path\""));
    QVERIFY(bytes.contains('\n'));

    // A second object reads the list, so the result comes from the disk and not from anything the
    // first one may hold.
    DataFile reader(path);
    QCOMPARE(reader.readArray(), std::optional<QJsonArray>(array));
}

void TestDataFile::writeReplacesWholeFile()
{
    const QString path = tempPath(u"list.json"_s);
    // The old content is 10007 bytes and the new one 2. Writing over the start without replacing
    // the file would leave the old tail behind.
    writeBytes(path, QByteArray(10000, ' ') + "[1,2,3]");
    QVERIFY(DataFile::writeAtomically(path, "[]"));
    QCOMPARE(readBytes(path), QByteArray("[]"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"list.json"_s});
}

void TestDataFile::failedWriteIsReported()
{
    // The parent "folder" is a regular file, so neither the folder nor the file can be made.
    const QString blocker = tempPath(u"blocker"_s);
    writeBytes(blocker, "x");
    DataFile file(blocker + u"/list.json"_s);
    QVERIFY(!file.write(QJsonArray{1}));
    QCOMPARE(readBytes(blocker), QByteArray("x"));

    // A folder standing where the file should be.
    const QString folder = tempPath(u"folder.json"_s);
    QVERIFY(QDir().mkpath(folder));
    // The static call knows nothing of damage and so fails and leaves the folder alone.
    // DataFile::write() after a read that found damage moves such a folder aside instead, as
    // unreadableFileIsKeptBeforeFirstWrite() shows.
    QVERIFY(!DataFile::writeAtomically(folder, "[]"));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestDataFile::shortWriteKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit"); // bytes a file may grow to; 0 is a full disk

    // Below Qt's 16 KiB write buffer a buffered save would only fail inside commit().
    QTest::newRow("full disk, small file") << 2000 << 0;
    // The first 100 of the 2000 bytes still fit, so the save fails after a partial write and not
    // at its first byte.
    QTest::newRow("cut short, small file") << 2000 << 100;
    QTest::newRow("full disk, large file") << 200000 << 0;
    QTest::newRow("cut short, large file") << 200000 << 100000;
}

void TestDataFile::shortWriteKeepsTheOldFile()
{
    QFETCH(int, size);
    QFETCH(int, limit);

    const QString path = tempPath(u"list.json"_s);
    const QByteArray old = R"(["the old list"])";
    writeBytes(path, old);
    const QByteArray data(size, 'x');
    QString error;
    // Starts as true, the value the check below rejects, so only a real failure result passes.
    bool saved = true;
    {
        // The limit applies to the whole process, so the block confines it to this one save; the
        // checks and the second save run without it.
        const FileSizeLimit fileSizeLimit{rlim_t(limit)};
        QVERIFY(fileSizeLimit.isActive());
        saved = DataFile::writeAtomically(path, data, &error);
    }
    QVERIFY(!saved);
    QCOMPARE(readBytes(path), old);
    // Besides the old content, the folder must hold nothing else: the partly written temporary
    // file has to be removed on failure.
    QCOMPARE(folderEntries(m_dir->path()), QStringList{u"list.json"_s});
    // The system's own description of the failure, for the export's note.
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));

    // Room again: the same save goes through.
    QVERIFY(DataFile::writeAtomically(path, data));
    QCOMPARE(readBytes(path), data);
}

void TestDataFile::everyStoreKeepsItsFileOnAShortWrite_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("limit");

    for (const char *store : {"watchlist", "history", "incidents"}) {
        QTest::addRow("%s, full disk", store) << QString::fromLatin1(store) << 0;
        QTest::addRow("%s, cut short", store) << QString::fromLatin1(store) << 64;
    }
}

void TestDataFile::everyStoreKeepsItsFileOnAShortWrite()
{
    QFETCH(QString, store);
    QFETCH(int, limit);

    const QString path = tempPath(store + u".json"_s);
    changeStore(store, path, 1);
    const QByteArray stored = readBytes(path);
    // Guards the test itself: round 2 makes the file longer than this one, so it is sure to exceed
    // the limit. A first file of 64 bytes or fewer could let the second save fit.
    QVERIFY(stored.size() > limit);
    {
        const FileSizeLimit fileSizeLimit{rlim_t(limit)};
        QVERIFY(fileSizeLimit.isActive());
        changeStore(store, path, 2);
        // The save runs on the writer thread, so it has to finish while the limit still holds;
        // waiting after the block could let it succeed.
        FileFixture::waitForWrites();
    }
    QCOMPARE(readBytes(path), stored);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{store + u".json"_s});

    // The next start still has the list, and the next change with room writes again.
    changeStore(store, path, 3);
    QVERIFY(readBytes(path).size() > stored.size());
    QVERIFY(damagedCopies(path).isEmpty());
}

void TestDataFile::damagedFileIsKeptBeforeFirstWrite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes"); // false: the store's decoding of the array fails

    QTest::newRow("not JSON") << QByteArray("{{{ garbage") << true;
    QTest::newRow("not an array") << QByteArray(R"({"id":"x"})") << true;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the string is
    // invalid although the brackets and quotes match.
    QTest::newRow("not UTF-8") << QByteArray("[\"\xc3\x28\"]") << true;
    // To DataFile this is a sound array; only decoding the record reveals the bad id. In the other
    // rows readArray() finds the damage itself.
    QTest::newRow("record fails to decode") << QByteArray(R"([{"id":"not a uuid"}])") << false;
}

void TestDataFile::damagedFileIsKeptBeforeFirstWrite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);

    const QString path = tempPath(u"history.json"_s);
    writeBytes(path, bytes);
    DataFile file(path, fixedClock);
    const auto array = file.readArray();
    if (!decodes) {
        QVERIFY(array);
        QVERIFY(!file.isDamaged());
        // Plays the part of a store whose decoding failed: only the caller can know that, and it
        // must say so before the first write or the old file would be replaced without a copy.
        file.markDamaged();
    }
    QVERIFY(file.isDamaged());

    QVERIFY(file.write(QJsonArray{1}));
    QCOMPARE(damagedCopies(path), QStringList{u"history.json.damaged-"_s + fixedStamp});
    QCOMPARE(readBytes(path + u".damaged-"_s + fixedStamp), bytes);
    QCOMPARE(readBytes(path), JsonCodec::encodePretty(QJsonArray{1}));
    // The mark is cleared once the copy is made. If it stayed, the next write would keep a second
    // copy, and the count of 1 below would fail.
    QVERIFY(!file.isDamaged());

    // Later writes replace the file and leave the kept copy alone.
    QVERIFY(file.write(QJsonArray{2}));
    QCOMPARE(damagedCopies(path).size(), 1);
    QCOMPARE(readBytes(path + u".damaged-"_s + fixedStamp), bytes);
}

void TestDataFile::unreadableFileIsKeptBeforeFirstWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder in its place") << u"folder"_s;
    QTest::newRow("larger than any list") << u"huge"_s;
    // Opening a FIFO for reading would wait for a writer for ever.
    QTest::newRow("FIFO in its place") << u"fifo"_s;
    // Reports no size and never ends.
    QTest::newRow("link to /dev/zero") << u"zero"_s;
    QTest::newRow("link to /dev/null") << u"null"_s;
}

void TestDataFile::unreadableFileIsKeptBeforeFirstWrite()
{
    QFETCH(QString, kind);

    const QString path = tempPath(u"incidents.json"_s);
    const QString copy = path + u".damaged-"_s + fixedStamp;
    if (kind == "folder"_L1) {
        QVERIFY(QDir().mkpath(path + u"/inside"_s));
    } else if (kind == "huge"_L1) {
        // Sparse, so the test costs no disk; reading it whole would cost the memory.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that must be refused. The QFile closes at
        // the end of this branch, before DataFile looks at the path.
        QVERIFY(file.resize(DataFile::maximumFileSize + 1));
    } else if (kind == "fifo"_L1) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QFile::link(u"/dev/"_s + kind, path));
    }
    const QFileInfo stood(path);
    // These are taken as plain values now, since the write moves the object away from this path.
    // QFileInfo follows links for isDir() and size(), so isSymLink() is what tells a link apart.
    const bool wasLink = stood.isSymLink();
    const bool wasFolder = stood.isDir();
    const qint64 size = stood.size();

    DataFile file(path, fixedClock);
    QVERIFY(!file.readArray());
    QVERIFY(file.isDamaged());
    QVERIFY(file.write(QJsonArray{}));
    QCOMPARE(readBytes(path), JsonCodec::encodePretty(QJsonArray{}));
    // isFile() is also true for a link to a regular file, so the link check is needed to show that
    // the link itself was replaced and not written through.
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    // What stood there is kept aside as it was.
    const QFileInfo kept(copy);
    QCOMPARE(kept.isSymLink(), wasLink);
    QCOMPARE(kept.isDir(), wasFolder);
    QCOMPARE(kept.size(), size);
    // The inner folder shows that the original was moved with its contents and not replaced by an
    // empty folder of the same name.
    if (kind == "folder"_L1)
        QVERIFY(QFileInfo(copy + u"/inside"_s).isDir());
}

void TestDataFile::earlierDamagedCopyIsNeverOverwritten()
{
    const QString path = tempPath(u"history.json"_s);
    // With the fixed clock the second damage gets the very name that is already taken, which
    // forces the "-2" suffix.
    const QString earlier = path + u".damaged-"_s + fixedStamp;
    writeBytes(earlier, "first damage");
    writeBytes(path, "second damage");

    DataFile file(path, fixedClock);
    QVERIFY(!file.readArray());
    QVERIFY(file.write(QJsonArray{}));

    QCOMPARE(readBytes(earlier), QByteArray("first damage"));
    QCOMPARE(readBytes(earlier + u"-2"_s), QByteArray("second damage"));
    QCOMPARE(damagedCopies(path).size(), 2);
}

void TestDataFile::storeRemovesItsSaveLeftoversAtStart_data()
{
    QTest::addColumn<QString>("store");
    for (const char *store : {"watchlist", "history", "incidents"})
        QTest::newRow(store) << QString::fromLatin1(store);
}

void TestDataFile::storeRemovesItsSaveLeftoversAtStart()
{
    QFETCH(QString, store);
    const QString name = store + u".json"_s;
    const QString path = tempPath(name);
    changeStore(store, path, 1);
    const QByteArray stored = readBytes(path);

    // What a save killed between its temporary file's link and its rename leaves.
    const QStringList leftovers{name + u".aB3xY9"_s, name + u".ZZZZZZ"_s, name + u".000000"_s};
    for (const QString &leftover : leftovers)
        writeBytes(tempPath(leftover), stored);
    // Each name misses the pattern by one thing: too short or too long a suffix, a hyphen, a
    // non-ASCII letter, no dot before the suffix, another file's name, or a missing ".json". The
    // damaged copy matters most, as it holds the user's old data.
    const QStringList others{
        name + u".bak"_s,    name + u".ABCDEFG"_s,   name + u".ABCDE"_s,
        name + u".AB-DEF"_s, name + u".ÄBCDEF"_s,    name + u".damaged-"_s + fixedStamp,
        name + u"ABCDEF"_s,  u"other.json.ABCDEF"_s, store + u".ABCDEF"_s,
    };
    for (const QString &other : others)
        writeBytes(tempPath(other), "kept");
    // Neither a folder nor a link of that pattern is a file a save left.
    QVERIFY(QDir().mkpath(tempPath(name + u".FOLDER"_s)));
    const QString linkTarget = tempPath(u"target"_s);
    writeBytes(linkTarget, "target");
    QVERIFY(QFile::link(linkTarget, tempPath(name + u".LINKED"_s)));

    // Builds a new store on the same path, whose start does the clearing, and then saves, so the
    // listing below also shows that this save left nothing of its own.
    changeStore(store, path, 2);

    QStringList expected = others;
    expected << name << name + u".FOLDER"_s << name + u".LINKED"_s << u"target"_s;
    expected.sort();
    QCOMPARE(folderEntries(m_dir->path()), expected);
    for (const QString &other : others)
        QCOMPARE(readBytes(tempPath(other)), QByteArray("kept"));
    QCOMPARE(readBytes(linkTarget), QByteArray("target"));
    QVERIFY(readBytes(path).size() > stored.size());
}

void TestDataFile::killedWriterLeavesOldOrNewFileComplete()
{
    constexpr int records = 2000; // about 2 MB of JSON
    constexpr int rounds = 40;
    // All rounds share this path, but each child counts from generation 1 again. The kill comes
    // only after its first save is complete, so a list from an earlier round cannot be mistaken
    // for this one's.
    const QString path = tempPath(u"data/watchlist.json"_s);
    int killedInsideSave = 0;
    int newFileFound = 0;
    // SYNCWARDEN_KILL_SEED=<seed> repeats a run's kill times.
    const quint32 seed = qEnvironmentVariableIsSet("SYNCWARDEN_KILL_SEED")
                             ? qEnvironmentVariable("SYNCWARDEN_KILL_SEED").toUInt()
                             : QRandomGenerator::system()->generate();
    qInfo("kill times seeded with %u", seed);
    QRandomGenerator random(seed);

    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        // Keeps error output out of the progress bytes, which are counted as save markers below.
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"--writer"_s, path, QString::number(records)});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));

        // Time this writer's first save, then kill it at a random moment of a later one.
        QByteArray progress;
        QElapsedTimer saveTimer;
        // Collects the child's markers until the condition holds or the child is gone. The
        // condition is tested once more at the end, so a child that died early gives false instead
        // of an endless loop.
        auto readUntil = [&](auto condition) {
            while (!condition() && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(1000);
                progress += writer.readAllStandardOutput();
            }
            return condition();
        };
        QVERIFY(readUntil([&] { return progress.contains('['); }));
        saveTimer.start();
        QVERIFY2(readUntil([&] { return progress.contains(']'); }),
                 writer.readAllStandardError().constData());
        // In microseconds and at least 1000, so the range of the random delay below can never be
        // empty.
        const qint64 saveMicroseconds = std::max<qint64>(saveTimer.nsecsElapsed() / 1000, 1000);
        // Waits for a save that starts after the first one ended. In "[][" the first ']' is at 1
        // and the last '[' at 2, so the second save has begun.
        QVERIFY(readUntil([&] { return progress.lastIndexOf('[') > progress.indexOf(']'); }));
        // The delay reaches a fifth beyond the measured time: for a save of 10000 µs it is 0 to
        // 11999 µs. Kills can thus fall early, late and just after the end of a save.
        QThread::usleep(random.bounded(saveMicroseconds * 6 / 5));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        // Markers written just before the kill are still in the pipe. Leaving them unread would
        // make the count of completed saves too low.
        progress += writer.readAllStandardOutput();

        // Saves 1..done completed; when killed inside save done + 1, that one may or may not have landed.
        const int done = int(progress.count(']'));
        const bool insideSave = progress.endsWith('[');
        int generation = 0;
        QVERIFY2(isCompleteList(readBytes(path), records, &generation),
                 qPrintable(u"round %1: the file is not one complete list"_s.arg(round)));
        if (insideSave) {
            ++killedInsideSave;
            QVERIFY2(
                generation == done || generation == done + 1,
                qPrintable(u"round %1: generation %2 after %3 saves"_s.arg(round).arg(generation).arg(done)));
            if (generation == done + 1)
                ++newFileFound;
        } else {
            QCOMPARE(generation, done);
        }
    }
    // The writer spends nearly all its time saving; kills that never hit a save would prove nothing.
    QVERIFY2(killedInsideSave > 0, "no kill landed inside a save");
    qInfo("%d of %d kills landed inside a save; %d of those found the new file", killedInsideSave, rounds,
          newFileFound);
}

void TestDataFile::writerRunsInOrderAndKeepsOnlyTheLatestWaitingSave()
{
    // A writer of its own, apart from the shared instance, so no store's saves can mix with the
    // order under test.
    DataFileWriter writer;
    QSemaphore started;
    QSemaphore gate;
    QStringList ran;
    // Holds the writer while the rest is given.
    writer.enqueue({}, [&] {
        started.release();
        gate.acquire();
    });
    // Proves that the blocking job has left the queue and is running. Only then are the jobs below
    // sure to wait together.
    QVERIFY(started.tryAcquire(1, 5000));
    const auto log = [&ran](const char *what) {
        return [&ran, what] { ran.append(QString::fromLatin1(what)); };
    };
    writer.enqueue(u"a.json"_s, log("a first"));
    writer.enqueue(u"b.json"_s, log("b"));
    writer.enqueue(u"a.json"_s, log("a second"));
    // An empty key never matches another, so both unkeyed jobs run although they were given one
    // after the other.
    writer.enqueue({}, log("unkeyed"));
    writer.enqueue({}, log("unkeyed again"));
    writer.enqueue(u"a.json"_s, log("a third"));
    gate.release();
    // The jobs append to ran on the writer thread; the list may be read here only once the writer
    // is idle.
    writer.waitForIdle();
    // The latest save of a.json takes the place of the first one waiting.
    QCOMPARE(ran, (QStringList{u"a third"_s, u"b"_s, u"unkeyed"_s, u"unkeyed again"_s}));

    // A save given while one of the same file runs waits for it and runs after it.
    ran.clear();
    writer.enqueue(u"a.json"_s, [&] {
        started.release();
        gate.acquire();
        ran.append(u"running"_s);
    });
    QVERIFY(started.tryAcquire(1, 5000));
    writer.enqueue(u"a.json"_s, log("after"));
    gate.release();
    writer.waitForIdle();
    QCOMPARE(ran, (QStringList{u"running"_s, u"after"_s}));
}

void TestDataFile::burstOfChangesEndsWithTheLatestState_data()
{
    QTest::addColumn<QString>("store");
    for (const char *store : {"watchlist", "history", "incidents"})
        QTest::newRow(store) << QString::fromLatin1(store);
}

void TestDataFile::burstOfChangesEndsWithTheLatestState()
{
    QFETCH(QString, store);
    const QString path = tempPath(store + u".json"_s);
    // The writer is held while the changes come, so most saves wait and are replaced.
    QSemaphore started;
    QSemaphore gate;
    // The list as the store holds it in memory after each change; the file must end up equal to
    // the last one.
    std::optional<QJsonArray> latest;
    {
        WatchlistStore watchlist(path, u"/nonexistent-home"_s);
        ScanHistoryStore history(path);
        IncidentStore incidents(path);
        DataFileWriter::instance().enqueue({}, [&] {
            started.release();
            gate.acquire();
        });
        QVERIFY(started.tryAcquire(1, 5000));
        for (int round = 1; round <= 30; ++round) {
            const QDateTime when = fixedNow.addSecs(round * 90);
            if (store == "watchlist"_L1) {
                watchlist.addFolder(QUrl::fromLocalFile(u"/data/folder-%1"_s.arg(round)));
                // Mixes removals with additions: 30 folders are added and 10 removed, so the list
                // does not merely grow and a save of an older state would differ.
                if (round % 3 == 0)
                    watchlist.removeFolder(watchlist.folders().constFirst().id);
                latest = encodeRecordList(watchlist.folders());
            } else if (store == "history"_L1) {
                SyncHealthReport report = SyncHealthReport::empty();
                report.generatedAt = when;
                history.record(report);
                latest = encodeRecordList(history.snapshots());
            } else {
                // Only four titles come up, "Issue 0" to "Issue 3", so from round 5 on a finding
                // repeats an earlier title under a new id.
                incidents.merge({DiagnosticFinding{QUuid::createUuid(), DiagnosticDomain::network,
                                                   DiagnosticSeverity::warning, u"Issue %1"_s.arg(round % 4),
                                                   u"detail"_s, when}},
                                when);
                latest = encodeRecordList(incidents.records());
            }
        }
        // Opened before the stores go out of scope: if one of them waited for its save on the way
        // out, a closed gate would block it for ever.
        gate.release();
    }
    // Each store above read the same missing file; only the changed one saves.
    QCOMPARE(readBytes(path), JsonCodec::encodePretty(*latest));
}

void TestDataFile::waitingSavesFinishWhenTerminated()
{
    const QString path = tempPath(u"data/history.json"_s);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--until-terminated"_s, path, u"5"_s});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray said;
    while (!said.contains("ready\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("ready\n"), child.readAllStandardError().constData());
    // SIGTERM while the saves still wait behind the slow one.
    child.terminate();
    // Ample time for the 400 ms job and the saves behind it. A normal exit with code 0 then shows
    // that the signal led to an orderly quit and did not kill the process.
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // A missing or damaged file becomes an empty list here, so it fails the size check below with
    // a clear count.
    const auto saved = decodeRecordList<ScanSnapshot>(DataFile(path).readArray().value_or(QJsonArray{}));
    QVERIFY(saved);
    QCOMPARE(saved->size(), 5);
    // Dates are stored in whole seconds.
    QCOMPARE(saved->constFirst().timestamp, JsonCodec::parseDate(JsonCodec::dateText(fixedNow.addSecs(4))));
}

int main(int argc, char **argv)
{
    // The child roles are chosen before the QCoreApplication below is made, because a process may
    // have only one and runUntilTerminated() builds its own. Both need exactly a path and a count
    // after the option; anything else goes to Qt Test.
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 4 && qstrcmp(argv[1], "--until-terminated") == 0)
        return runUntilTerminated(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    TestDataFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datafile.moc"
