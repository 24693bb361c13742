/*
 * Exercises the incident register from its JSON form on disk up to the changes made by merging
 * findings and by marking records resolved or open again. A test usually writes a register file,
 * opens a store on it, applies a change, and then compares the records in memory with those a
 * second store reads from the same path. Times are fixed constants and the store's clock is
 * replaced, so each stamp can be traced to its source. Each test run gets its own directory, set
 * up in init() before any store is made.
 */
#include "FileFixture.h"
#include "JsonFixture.h"

#include "Models/Incident.h"
#include "Models/JsonCodec.h"
#include "Services/IncidentStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using FileFixture::damagedCopies;
using FileFixture::readBytes;
using FileFixture::writeBytes;

// The four times are all different, so an expected stamp shows where it came from: 10:00 for
// stored records, 10:01 for an earlier resolution, 11:00 for a merge and 12:00 for the store's own
// clock.
const QDateTime t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0), Qt::UTC);
const QDateTime oldResolvedAt = t0.addSecs(60);
const QDateTime observedAt = t0.addSecs(3600);
const QDateTime clockNow = t0.addSecs(7200);

// The finding's own time is fixed at observedAt. Tests pass the merge time separately, and
// fingerprintMatchUpdatesTitle() merges at t0 to show that firstSeen follows the merge time and
// not this one.
DiagnosticFinding finding(DiagnosticDomain domain, DiagnosticSeverity severity, const QString &title,
                          const QString &detail = u"detail"_s)
{
    return {QUuid::createUuid(), domain, severity, title, detail, observedAt};
}

// Builds a stored record whose fingerprint matches a finding of the same domain and title. The
// title is lower-cased here but not trimmed, so callers must give it without outer spaces. The
// count of 3 is the base for expected values such as 4 after one more sighting.
IncidentRecord record(const QString &title, DiagnosticSeverity severity = DiagnosticSeverity::warning,
                      bool resolved = false, const QDateTime &lastSeen = t0,
                      DiagnosticDomain domain = DiagnosticDomain::iCloud)
{
    IncidentRecord r;
    r.id = QUuid::createUuid();
    r.domain = domain;
    r.severity = severity;
    r.title = title;
    r.fingerprint = rawValue(domain).toLower() + u"::"_s + title.toLower();
    r.lastDetail = u"old detail"_s;
    r.firstSeen = t0;
    r.lastSeen = lastSeen;
    r.occurrences = 3;
    r.isResolved = resolved;
    // An open record has no resolvedAt, which is the state the store is expected to restore on
    // reopening.
    if (resolved)
        r.resolvedAt = oldResolvedAt;
    return r;
}

// Gives the bytes of a register file, so that a test can prepare a stored state without going
// through a store.
QByteArray encode(const QList<IncidentRecord> &records)
{
    return JsonCodec::encodePretty(encodeRecordList(records));
}

// The record is open, so its object has no resolvedAt key; recordJson_data() adds one where a row
// needs it.
QJsonObject validObject()
{
    return record(u"Pending uploads"_s).toJson();
}

} // namespace

class TestIncidentStore final : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fingerprint_data();
    void fingerprint();

    void recordJson_data();
    void recordJson();
    void writtenRecordRoundTrips();

    void damagedFile_data();
    void damagedFile();
    void missingFileIsNotCreatedUntilMerge();
    void loadKeepsLargeRegisterUntilMerge();

    void transitions_data();
    void transitions();
    void mergeWithoutActionableFindingsClosesAndSaves();
    void fingerprintMatchUpdatesTitle();
    void duplicateFingerprintsInOneMerge_data();
    void duplicateFingerprintsInOneMerge();
    void laterStoredDuplicateWins();
    void occurrencesStopAtTheLargestCount_data();
    void occurrencesStopAtTheLargestCount();
    void registerOrder();
    void cutTo800KeepsNewError();
    void unknownIdChangesAndWritesNothing();
    void markResolvedStaysInPlaceUntilMerge();

private:
    // Set anew by init(); the stores of one test share it, which is how a second store sees what
    // the first one saved.
    QString m_path;
    FileFixture::TemporaryDir m_dir;
    // The clock always answers clockNow, so a resolvedAt of 12:00 can come from markResolved() and
    // not from a merge, which is given its own time.
    std::unique_ptr<IncidentStore> makeStore() const
    {
        return std::make_unique<IncidentStore>(m_path, nullptr, [] { return clockNow; });
    }
};

// Runs before each test function and each data row, so no row sees the register of another. The
// environment variable must be set, or the row fails here before it touches a file.
void TestIncidentStore::init()
{
    QVERIFY(!qEnvironmentVariable("SYNCWARDEN_TEST_TMP").isEmpty());
    m_dir = FileFixture::temporaryDir(u"incidents"_s);
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"data/incidents.json"_s);
}

// The domain travels as an int and is cast back in fingerprint(). The expected texts show the
// rule: domain in lower case, two colons, then the title with outer white space removed and in
// lower case.
void TestIncidentStore::fingerprint_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << int(DiagnosticDomain::iCloud) << u"Pending uploads"_s
                           << u"icloud::pending uploads"_s;
    QTest::newRow("outer space and newline")
        << int(DiagnosticDomain::network) << u"  Pending Uploads \n"_s << u"network::pending uploads"_s;
    // Two spaces inside a title are not folded into one, so "Pending  uploads" and "Pending
    // uploads" are different issues.
    QTest::newRow("inner spaces kept")
        << int(DiagnosticDomain::finder) << u"Pending  uploads"_s << u"finder::pending  uploads"_s;
    QTest::newRow("non-ASCII lower-cased")
        << int(DiagnosticDomain::system) << u"ÄRGER"_s << u"system::ärger"_s;
}

void TestIncidentStore::fingerprint()
{
    QFETCH(int, domain);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const auto f = finding(static_cast<DiagnosticDomain>(domain), DiagnosticSeverity::warning, title);
    QCOMPARE(IncidentRecord::fingerprintOf(f), expected);
}

// Each row but the first changes one key of a readable object, so a refusal can be put down to
// that key.
void TestIncidentStore::recordJson_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("readable");

    const QJsonObject valid = validObject();
    auto with = [&](const char *key, const QJsonValue &value) {
        return JsonFixture::with(valid, key, value);
    };
    auto without = [&](const char *key) { return JsonFixture::without(valid, key); };

    QTest::newRow("valid") << valid << true;
    QTest::newRow("resolvedAt null") << with("resolvedAt", QJsonValue::Null) << true;
    QTest::newRow("resolved without resolvedAt") << with("isResolved", true) << true;
    // Zero is accepted although a record made by a merge starts at 1.
    QTest::newRow("zero occurrences") << with("occurrences", 0) << true;
    QTest::newRow("extra key") << with("colour", u"blue"_s) << true;
    QTest::newRow("capital severity") << with("severity", u"Warning"_s) << false;
    QTest::newRow("lower-case domain") << with("domain", u"icloud"_s) << false;
    QTest::newRow("no lastDetail") << without("lastDetail") << false;
    QTest::newRow("no fingerprint") << without("fingerprint") << false;
    QTest::newRow("occurrences as text") << with("occurrences", u"3"_s) << false;
    QTest::newRow("fractional occurrences") << with("occurrences", 1.5) << false;
    QTest::newRow("bad uuid") << with("id", u"not-a-uuid"_s) << false;
    QTest::newRow("bad date") << with("lastSeen", u"yesterday"_s) << false;
    // In UTC these fall outside years 1 to 9999, where the written form cannot follow.
    QTest::newRow("date past year 9999 in UTC") << with("lastSeen", u"9999-12-31T23:30:00-01:00"_s) << false;
    // Half past midnight at one hour ahead of UTC is 23:30 on the day before, which falls before
    // year 1.
    QTest::newRow("date before year 1 in UTC") << with("firstSeen", u"0001-01-01T00:30:00+01:00"_s) << false;
    QTest::newRow("resolvedAt past year 9999") << with("resolvedAt", u"9999-12-31T23:30:00-01:00"_s) << false;
    // One hour behind UTC, 22:59:59 is 23:59:59 in UTC, the last whole second still inside year
    // 9999. The refused rows with 23:30 land at 00:30 in year 10000.
    QTest::newRow("last date of year 9999") << with("lastSeen", u"9999-12-31T22:59:59-01:00"_s) << true;
    QTest::newRow("resolvedAt not a date") << with("resolvedAt", 5) << false;
    QTest::newRow("isResolved as number") << with("isResolved", 1) << false;
}

void TestIncidentStore::recordJson()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, readable);
    const auto decoded = IncidentRecord::fromJson(object);
    QCOMPARE(decoded.has_value(), readable);
    // A missing key yields Undefined, for which isNull() is false, so this runs for the row that
    // holds an explicit null. Testing readable first keeps an empty result from being
    // dereferenced.
    if (readable && object.value("resolvedAt"_L1).isNull())
        QVERIFY(!decoded->resolvedAt);
}

// Covers reading, rewriting and reading again, along with details of the written text that a plain
// comparison of records would not show.
void TestIncidentStore::writtenRecordRoundTrips()
{
    const IncidentRecord open = record(u"Pending / uploads"_s);
    const IncidentRecord resolved = record(u"Old"_s, DiagnosticSeverity::error, true);
    writeBytes(m_path, encode({open, resolved}));

    auto store = makeStore();
    QCOMPARE(store->records(), (QList<IncidentRecord>{open, resolved}));
    // Reopening an open record changes nothing but still rewrites the file.
    QFile::remove(m_path);
    // The file was removed just before, so whatever is read next must have been written by this
    // call.
    store->reopen(open);
    const QByteArray bytes = readBytes(m_path);
    // Looks at the raw bytes because a JSON parser reads an escaped and a plain slash as the same
    // text.
    QVERIFY(bytes.contains(R"("title": "Pending \/ uploads")"));
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 2);
    // An open record is written without the key, not with a null, although reading accepts both.
    QVERIFY(!array.at(0).toObject().contains("resolvedAt"_L1));
    QCOMPARE(array.at(1).toObject().value("resolvedAt"_L1).toString(), u"2026-01-01T10:01:00Z"_s);
    QCOMPARE(makeStore()->records(), store->records());

    // Dates are stored in whole seconds: a record seen at a fraction reloads unequal.
    store->merge({finding(DiagnosticDomain::power, DiagnosticSeverity::warning, u"Battery low"_s)},
                 observedAt.addMSecs(250));
    // The new record is open and so sorts ahead of the two older ones, which this merge leaves
    // resolved. Its firstSeen is 11:00:00.250 in memory and 11:00:00 after reloading, while its id
    // survives unchanged.
    const IncidentRecord fresh = store->records().first();
    const IncidentRecord reloaded = makeStore()->records().first();
    QVERIFY(reloaded != fresh);
    QCOMPARE(reloaded.firstSeen, observedAt);
    QCOMPARE(reloaded.id, fresh.id);
}

// The rows cover damage to the text itself, to the outer shape and to a single record. In the
// first row a valid record stands beside a bad one, and the whole register still counts as
// unreadable.
void TestIncidentStore::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");

    QJsonObject capital = validObject();
    capital.insert("severity"_L1, u"Warning"_s);
    QJsonObject noDetail = validObject();
    noDetail.remove("lastDetail"_L1);

    QTest::newRow("capital severity") << JsonCodec::encodePretty(QJsonArray{validObject(), capital});
    QTest::newRow("missing lastDetail") << JsonCodec::encodePretty(QJsonArray{noDetail});
    QTest::newRow("not JSON") << QByteArray("[{\"id\": ");
    QTest::newRow("object, not array") << JsonCodec::encodePretty(validObject());
    QTest::newRow("not UTF-8") << QByteArray("[\"\xff\xfe\"]");
}

// Loading damaged content gives an empty register and leaves the file alone. The first save must
// keep the old bytes in a separate copy, since otherwise the new register would replace them for
// good.
void TestIncidentStore::damagedFile()
{
    QFETCH(QByteArray, content);
    writeBytes(m_path, content);

    auto store = makeStore();
    QVERIFY(store->records().isEmpty());
    QCOMPARE(readBytes(m_path), content); // untouched until the next save

    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::error, u"Upload errors"_s)},
                 observedAt);
    QCOMPARE(store->records().size(), 1);

    // The damaged content is kept aside, the file holds the new register.
    const QStringList kept = damagedCopies(m_path);
    // One save leaves one copy; its bytes are compared in full, as the content may not even be
    // valid UTF-8.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readBytes(QFileInfo(m_path).absolutePath() + u'/' + kept.first()), content);
    auto reloaded = makeStore();
    QCOMPARE(reloaded->records(), store->records());
}

void TestIncidentStore::missingFileIsNotCreatedUntilMerge()
{
    auto store = makeStore();
    QVERIFY(store->records().isEmpty());
    // Waiting first means that a write still under way would be noticed by the check that follows.
    FileFixture::waitForWrites();
    QVERIFY(!QFileInfo::exists(m_path));
    // A merge without findings still saves, so the file appears and holds an empty array.
    store->merge({}, observedAt);
    QCOMPARE(QJsonDocument::fromJson(readBytes(m_path)).array(), QJsonArray());
}

// The limit of 800 applies on merging, not on loading. Each record is one second older than the
// one before, so the list already stands in register order and the cut takes the last hundred,
// leaving index 799 at the end.
void TestIncidentStore::loadKeepsLargeRegisterUntilMerge()
{
    QList<IncidentRecord> many;
    for (int i = 0; i < 900; ++i)
        many.append(record(u"Issue %1"_s.arg(i), DiagnosticSeverity::warning, true, t0.addSecs(-i)));
    writeBytes(m_path, encode(many));

    auto store = makeStore();
    QCOMPARE(store->records().size(), 900);
    QCOMPARE(store->records(), many);
    store->merge({}, observedAt);
    QCOMPARE(store->records().size(), 800);
    QCOMPARE(store->records().last(), many.at(799));
    QCOMPARE(makeStore()->records().size(), 800);
}

// The state of the stored record before the event; none means that no file is written.
enum class Start
{
    none,
    open,
    resolved
};
// What is done to the store. The two merges differ in whether the finding's fingerprint matches
// the stored record.
enum class Event
{
    mergeMatching,
    mergeOther,
    markResolved,
    reopen
};
// Which resolvedAt is expected afterwards: none, the one already stored, the merge's time or the
// store's clock.
enum class Stamp
{
    absent,
    oldStamp,
    observed,
    now
};

// A table of state changes for one record. A matching merge leaves it open and adds a sighting,
// while another merge closes an open record but leaves a resolved one with its old stamp. Marking
// and reopening by hand touch neither the count nor lastSeen.
void TestIncidentStore::transitions_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("resolvedAfter");
    QTest::addColumn<int>("resolvedAtAfter");
    QTest::addColumn<qint64>("occurrencesAfter");
    QTest::addColumn<bool>("lastSeenMoves");

    // The parameter types turn plain numbers such as 4 into the qint64 the column was declared
    // with; QTest requires the types to agree. Enums are passed as ints and cast back in
    // transitions().
    auto row = [](const char *name, Start s, Event e, bool resolved, Stamp stamp, qint64 occurrences,
                  bool moves) {
        QTest::newRow(name) << int(s) << int(e) << resolved << int(stamp) << occurrences << moves;
    };
    row("none + matching merge: new open", Start::none, Event::mergeMatching, false, Stamp::absent, 1, true);
    row("open + matching merge: open", Start::open, Event::mergeMatching, false, Stamp::absent, 4, true);
    row("open + other merge: resolved", Start::open, Event::mergeOther, true, Stamp::observed, 3, false);
    row("resolved + matching merge: reopened", Start::resolved, Event::mergeMatching, false, Stamp::absent, 4,
        true);
    row("resolved + other merge: unchanged", Start::resolved, Event::mergeOther, true, Stamp::oldStamp, 3,
        false);
    row("open + markResolved", Start::open, Event::markResolved, true, Stamp::now, 3, false);
    // Marking a resolved record again replaces its stamp of 10:01 with the clock's 12:00.
    row("resolved + markResolved: new time", Start::resolved, Event::markResolved, true, Stamp::now, 3,
        false);
    row("resolved + reopen", Start::resolved, Event::reopen, false, Stamp::absent, 3, false);
    row("open + reopen: unchanged", Start::open, Event::reopen, false, Stamp::absent, 3, false);
}

// Runs one row of the table and checks the record's fields, the number of signals and the saved
// file. The expected record count is 1 in each row, so a merge must neither duplicate the stored
// record nor add one for the other finding.
void TestIncidentStore::transitions()
{
    QFETCH(int, start);
    QFETCH(int, event);
    QFETCH(bool, resolvedAfter);
    QFETCH(int, resolvedAtAfter);
    QFETCH(qint64, occurrencesAfter);
    QFETCH(bool, lastSeenMoves);

    // Stored lastSeen later than the observation: a matching merge still replaces it.
    const QDateTime storedLastSeen = observedAt.addSecs(100);
    IncidentRecord stored = record(u"Pending uploads"_s, DiagnosticSeverity::warning,
                                   Start(start) == Start::resolved, storedLastSeen);
    if (Start(start) != Start::none) {
        writeBytes(m_path, encode({stored}));
    }
    auto store = makeStore();
    QSignalSpy changed(store.get(), &IncidentStore::recordsChanged);

    // Differs from the stored title in case and outer space but has the same fingerprint,
    // icloud::pending uploads. Its severity and detail differ too, so it shows whether those are
    // taken over.
    const auto matching =
        finding(DiagnosticDomain::iCloud, DiagnosticSeverity::error, u" PENDING uploads"_s, u"new detail"_s);
    switch (Event(event)) {
    case Event::mergeMatching:
        store->merge({matching}, observedAt);
        QCOMPARE(changed.size(), 1);
        break;
    case Event::mergeOther:
        // The title is the same but the domain is not, so the fingerprint does not match. Info
        // severity keeps the finding from becoming a record of its own, which would break the
        // count of 1 below.
        store->merge({finding(DiagnosticDomain::network, DiagnosticSeverity::info, u"Pending uploads"_s)},
                     observedAt);
        QCOMPARE(changed.size(), 1);
        break;
    case Event::markResolved:
        store->markResolved(stored);
        // Marking and reopening are each expected to signal twice, a merge once. Code that counts
        // or reacts to these signals depends on the difference.
        QCOMPARE(changed.size(), 2);
        break;
    case Event::reopen:
        store->reopen(stored);
        QCOMPARE(changed.size(), 2);
        break;
    }

    QCOMPARE(store->records().size(), 1);
    const IncidentRecord &after = store->records().first();
    QCOMPARE(after.isResolved, resolvedAfter);
    QCOMPARE(after.occurrences, occurrencesAfter);
    switch (Stamp(resolvedAtAfter)) {
    case Stamp::absent:
        QCOMPARE(after.resolvedAt, std::nullopt);
        break;
    case Stamp::oldStamp:
        QCOMPARE(after.resolvedAt, std::optional(oldResolvedAt));
        break;
    case Stamp::observed:
        QCOMPARE(after.resolvedAt, std::optional(observedAt));
        break;
    case Stamp::now:
        QCOMPARE(after.resolvedAt, std::optional(clockNow));
        break;
    }
    QCOMPARE(after.lastSeen, lastSeenMoves ? observedAt : storedLastSeen);
    // A record that already existed keeps its first sighting, even when it is reopened; a new one
    // starts at the merge time.
    QCOMPARE(after.firstSeen, Start(start) == Start::none ? observedAt : t0);
    if (Start(start) != Start::none) {
        QCOMPARE(after.id, stored.id);
        QCOMPARE(after.fingerprint, stored.fingerprint);
    }
    // A match takes title, severity and detail from the finding, while id and fingerprint stay as
    // stored. Any other event leaves the texts as they were.
    if (Event(event) == Event::mergeMatching) {
        QCOMPARE(after.title, matching.title);
        QCOMPARE(after.severity, DiagnosticSeverity::error);
        QCOMPARE(after.lastDetail, u"new detail"_s);
    } else {
        QCOMPARE(after.title, stored.title);
        QCOMPARE(after.lastDetail, stored.lastDetail);
    }
    // Every change is on disk.
    QCOMPARE(makeStore()->records(), store->records());
}

// Findings of ok or info severity do not count as sightings, even when their titles match stored
// records. A is therefore closed, B stays resolved, and both keep their count of 3.
void TestIncidentStore::mergeWithoutActionableFindingsClosesAndSaves()
{
    const IncidentRecord open = record(u"A"_s);
    const IncidentRecord resolved = record(u"B"_s, DiagnosticSeverity::error, true);
    writeBytes(m_path, encode({open, resolved}));
    auto store = makeStore();
    // With the file gone, its presence at the end proves that the merge saved.
    QFile::remove(m_path);

    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::ok, u"A"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::info, u"B"_s)},
                 observedAt);
    QCOMPARE(store->records().size(), 2);
    for (const IncidentRecord &r : store->records()) {
        QVERIFY(r.isResolved);
        QCOMPARE(r.occurrences, 3);
    }
    // Already resolved keeps its stamp, the newly closed one gets the observation time.
    QCOMPARE(store->records().at(0).id, resolved.id); // error before warning among the resolved
    QCOMPARE(store->records().at(0).resolvedAt, std::optional(oldResolvedAt));
    QCOMPARE(store->records().at(1).resolvedAt, std::optional(observedAt));
    FileFixture::waitForWrites();
    QVERIFY(QFileInfo::exists(m_path));
}

// The fingerprint identifies an issue, and the title shown is that of its latest finding. The
// second merge raises the first record to 2 occurrences, while the title with two inner spaces
// starts a record of its own.
void TestIncidentStore::fingerprintMatchUpdatesTitle()
{
    auto store = makeStore();
    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"  PENDING Uploads "_s)},
                 t0);
    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Pending uploads"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Pending  uploads"_s)},
                 observedAt);
    QCOMPARE(store->records().size(), 2);
    const IncidentRecord &same = store->records().at(0);
    QCOMPARE(same.title, u"Pending uploads"_s);
    QCOMPARE(same.fingerprint, u"icloud::pending uploads"_s);
    QCOMPARE(same.occurrences, 2);
    QCOMPARE(same.firstSeen, t0);
    QCOMPARE(store->records().at(1).fingerprint, u"icloud::pending  uploads"_s);
    QCOMPARE(store->records().at(1).occurrences, 1);
}

void TestIncidentStore::duplicateFingerprintsInOneMerge_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("with stored record") << true;
    QTest::newRow("without stored record") << false;
}

// Two findings of one merge share a fingerprint. With a stored record both count, 3 + 2 = 5, and
// the later one decides title, severity and detail. Without one, each finding makes its own
// record, since a finding is not matched against those added by the same merge.
void TestIncidentStore::duplicateFingerprintsInOneMerge()
{
    QFETCH(bool, stored);
    const IncidentRecord existing = record(u"Pending uploads"_s);
    if (stored) {
        writeBytes(m_path, encode({existing}));
    }
    auto store = makeStore();
    store->merge(
        {finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Pending uploads"_s, u"one"_s),
         finding(DiagnosticDomain::iCloud, DiagnosticSeverity::error, u"pending uploads"_s, u"two"_s)},
        observedAt);
    if (stored) {
        QCOMPARE(store->records().size(), 1);
        const IncidentRecord &r = store->records().first();
        QCOMPARE(r.id, existing.id);
        QCOMPARE(r.occurrences, existing.occurrences + 2);
        QCOMPARE(r.severity, DiagnosticSeverity::error);
        QCOMPARE(r.title, u"pending uploads"_s);
        QCOMPARE(r.lastDetail, u"two"_s);
    } else {
        QCOMPARE(store->records().size(), 2);
        // Error sorts before warning; both carry the one fingerprint.
        QCOMPARE(store->records().at(0).lastDetail, u"two"_s);
        QCOMPARE(store->records().at(1).lastDetail, u"one"_s);
        QCOMPARE(store->records().at(0).fingerprint, store->records().at(1).fingerprint);
        QVERIFY(store->records().at(0).id != store->records().at(1).id);
        QCOMPARE(store->records().at(0).occurrences, 1);
    }
}

// When two stored records share a fingerprint, a finding updates the later one, whose count goes
// from 3 to 4. That record then sorts first because its lastSeen has moved to the merge time while
// the other's is still t0.
void TestIncidentStore::laterStoredDuplicateWins()
{
    IncidentRecord first = record(u"Pending uploads"_s);
    IncidentRecord second = record(u"Pending uploads"_s);
    writeBytes(m_path, encode({first, second}));
    auto store = makeStore();
    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Pending uploads"_s)},
                 observedAt);
    QCOMPARE(store->records().size(), 2);
    QCOMPARE(store->records().at(0).id, second.id);
    QCOMPARE(store->records().at(0).occurrences, 4);
    // The earlier duplicate is untouched and, its issue being active, stays open.
    QCOMPARE(store->records().at(1), first);
}

// The count stops at the largest qint64 instead of overflowing, also when the limit is reached
// halfway through a merge.
void TestIncidentStore::occurrencesStopAtTheLargestCount_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("sightings"); // matching findings in the one merge
    QTest::addColumn<qint64>("expected");

    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("at the largest") << largest << 1 << largest;
    // The first sighting brings the count to the limit and the second must leave it there.
    QTest::newRow("one below, seen twice") << largest - 1 << 2 << largest;
    QTest::newRow("ordinary count") << qint64(3) << 2 << qint64(5);
}

void TestIncidentStore::occurrencesStopAtTheLargestCount()
{
    QFETCH(qint64, stored);
    QFETCH(int, sightings);
    QFETCH(qint64, expected);

    IncidentRecord counted = record(u"Pending uploads"_s);
    counted.occurrences = stored;
    writeBytes(m_path, encode({counted}));
    const auto store = makeStore();
    // The largest count must come back from JSON exactly. A double cannot hold it and would round
    // it up to 2 to the power of 63, so this also checks that the number stays an integer on the
    // way.
    QCOMPARE(store->records().value(0).occurrences, stored);

    QList<DiagnosticFinding> findings;
    for (int i = 0; i < sightings; ++i)
        findings.append(finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Pending uploads"_s));
    store->merge(findings, observedAt);
    QCOMPARE(store->records().size(), 1);
    QCOMPARE(store->records().at(0).occurrences, expected);
    QCOMPARE(makeStore()->records().value(0).occurrences, expected);
}

// Checks the sort keys against each other: state, then severity, then the later lastSeen, and
// stored or finding order where those are equal.
void TestIncidentStore::registerOrder()
{
    // Has both the highest severity and a later lastSeen than the other stored records, yet must
    // end up below the open ones because state is compared first.
    const IncidentRecord resolvedError = record(u"R"_s, DiagnosticSeverity::error, true, t0.addSecs(500));
    const IncidentRecord storedA = record(u"A"_s);
    const IncidentRecord storedB = record(u"B"_s);
    const IncidentRecord warnToError = record(u"W"_s);
    const IncidentRecord openOk = record(u"K"_s, DiagnosticSeverity::ok);
    writeBytes(m_path, encode({resolvedError, storedA, warnToError, storedB, openOk}));
    auto store = makeStore();

    // B comes before A here but after it in the file, so the result shows that stored order
    // decides between known records. New2 and New1 are likewise out of name order to show that
    // finding order is kept.
    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"New2"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"B"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"New1"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::error, u"W"_s),
                  finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"A"_s)},
                 observedAt);

    QStringList titles;
    for (const IncidentRecord &r : store->records())
        titles.append(r.title);
    // Open before resolved, error first; equal lastSeen keeps stored order, then new in
    // finding order; the ok record was not seen, so it is closed and sorts last
    // below the resolved error (same state, lower severity).
    QCOMPARE(titles, (QStringList{u"W"_s, u"A"_s, u"B"_s, u"New2"_s, u"New1"_s, u"R"_s, u"K"_s}));

    // With state and severity equal, the record seen one second later goes first.
    QVERIFY(IncidentStore::registerPrecedes(record(u"x"_s, DiagnosticSeverity::info, false, t0),
                                            record(u"y"_s, DiagnosticSeverity::info, false, t0.addSecs(-1))));
    // Severity also ranks the lower levels, info ahead of ok.
    QVERIFY(IncidentStore::registerPrecedes(record(u"x"_s, DiagnosticSeverity::info),
                                            record(u"y"_s, DiagnosticSeverity::ok)));
}

// A full register of 800 gains one error, making 801, and must drop exactly one record. Sorting
// has to come before the cut, or the new error could be the one lost.
void TestIncidentStore::cutTo800KeepsNewError()
{
    QList<IncidentRecord> full;
    for (int i = 0; i < 400; ++i)
        full.append(record(u"Open %1"_s.arg(i), DiagnosticSeverity::warning, false));
    for (int i = 0; i < 400; ++i)
        full.append(record(u"Done %1"_s.arg(i), DiagnosticSeverity::warning, true, t0.addSecs(-i)));
    writeBytes(m_path, encode(full));
    auto store = makeStore();

    QList<DiagnosticFinding> findings;
    // Each open record is seen again, since a merge would close those it has no finding for.
    for (int i = 0; i < 400; ++i)
        findings.append(finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"Open %1"_s.arg(i)));
    findings.append(finding(DiagnosticDomain::storage, DiagnosticSeverity::error, u"Disk full"_s));
    store->merge(findings, observedAt);

    QCOMPARE(store->records().size(), 800);
    QCOMPARE(store->records().first().title, u"Disk full"_s);
    // Records seen at the same time keep their stored order.
    for (int i = 0; i < 400; ++i)
        QCOMPARE(store->records().at(1 + i).title, u"Open %1"_s.arg(i));
    // Index 0 is the new error and 1 to 400 are the open records, so the resolved ones begin at
    // 401.
    QVERIFY(!store->records().at(400).isResolved);
    QVERIFY(store->records().at(401).isResolved);
    // The oldest resolved record is the one dropped.
    QCOMPARE(store->records().last().title, u"Done 398"_s);
    // The cut applies to the saved file as well, not just to the list in memory.
    QCOMPARE(makeStore()->records().size(), 800);
}

// Records are looked up by id, so an equal title is not enough. With no match there is no signal
// and no save, both for an empty register and for one with a look-alike.
void TestIncidentStore::unknownIdChangesAndWritesNothing()
{
    auto empty = makeStore();
    empty->markResolved(record(u"A"_s));
    empty->reopen(record(u"A"_s));
    FileFixture::waitForWrites();
    QVERIFY(!QFileInfo::exists(m_path));

    const QByteArray bytes = encode({record(u"A"_s)});
    writeBytes(m_path, bytes);
    auto store = makeStore();
    QSignalSpy changed(store.get(), &IncidentStore::recordsChanged);
    store->markResolved(record(u"A"_s)); // same title, other id
    store->reopen(record(u"A"_s));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(readBytes(m_path), bytes);
}

// Marking a record resolved does not sort the register again, so it keeps its place until the next
// merge.
void TestIncidentStore::markResolvedStaysInPlaceUntilMerge()
{
    // Seen ten seconds after b, so it stands first while both are open.
    const IncidentRecord a = record(u"A"_s, DiagnosticSeverity::warning, false, t0.addSecs(10));
    const IncidentRecord b = record(u"B"_s);
    writeBytes(m_path, encode({a, b}));
    auto store = makeStore();
    store->markResolved(a);
    QCOMPARE(store->records().at(0).id, a.id);
    QVERIFY(store->records().at(0).isResolved);

    store->merge({finding(DiagnosticDomain::iCloud, DiagnosticSeverity::warning, u"B"_s)}, observedAt);
    QCOMPARE(store->records().at(0).id, b.id);
    QCOMPARE(store->records().at(1).id, a.id);
    // The merge has no finding for a, but a is already resolved, so it keeps the clock's 12:00 and
    // does not take the merge's 11:00.
    QCOMPARE(store->records().at(1).resolvedAt, std::optional(clockNow));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestIncidentStore)
#include "tst_incidentstore.moc"
