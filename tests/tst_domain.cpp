/*
 * Checks the JSON forms of the domain types: what is written, what is read back and what is
 * refused. Most tests build a value or a JSON object, pass it through toJson and fromJson, and
 * compare the result with the start. Decoding returns an optional, and one bad field, however
 * deeply nested, must empty the whole result. The later slots test the date form on its own, since
 * the dates in reports and snapshots depend on it.
 */
#include "Models/Domain.h"
#include "Models/JsonCodec.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// A whole second in UTC, because written dates carry no fractions; with milliseconds here the
// round trips would not compare equal.
const QDateTime when = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

// Fills each list with at least one entry so that a round trip covers the nested types. The ids
// are new on each call, so two reports from here are never equal; a test that compares must keep
// the one it made.
SyncHealthReport sampleReport()
{
    const WatchFolder folder{QUuid::createUuid(), u"Clients"_s, u"/home/me/Clients"_s};
    SyncHealthReport report;
    report.status = HealthState::danger;
    report.score = 40;
    report.localAvailabilityScore = 88;
    report.safeToClose = false;
    report.generatedAt = when;
    // The first blocker has a date and the second has none, so both forms of the optional are
    // covered. Keep the dated one first: the decoding test below changes the entry at index 0.
    report.blockers = {
        SyncBlocker{QUuid::createUuid(), u"/home/me/Clients/a.txt"_s, u"Clients"_s,
                    BlockerReason::uploadError, u"Quota"_s, when.addSecs(-60)},
        SyncBlocker{QUuid::createUuid(), u"/home/me/Clients"_s, u"Clients"_s, BlockerReason::outsideICloud,
                    u"Outside"_s, std::nullopt},
    };
    // The entry repeats the id of the folder it holds.
    report.folderHealth = {FolderHealth{folder.id, folder, 12, 2, HealthState::danger, 60}};
    report.metrics = ScanMetrics{12, 1, 3, 0, 1, 2};
    report.actions = {RecommendedAction{QUuid::createUuid(), 1, u"Stabilize"_s, u"Detail"_s}};
    report.summary = u"Sync trust is low."_s;
    return report;
}

// Text that does not hold a JSON object gives an empty object here, so the failure shows up in the
// caller's decoding and not in this helper.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Holds no members, so the slots do not depend on each other or on their order.
class TestDomain final : public QObject
{
    Q_OBJECT

private slots:
    // The empty report is one shared object. The wait lets the clock move on, so a report built
    // anew on the second call would carry a later generatedAt.
    void emptyReportIsMadeOnce()
    {
        const SyncHealthReport &first = SyncHealthReport::empty();
        QTest::qWait(5);
        const SyncHealthReport &second = SyncHealthReport::empty();
        // Compares addresses, not contents: both references must name the same object.
        QCOMPARE(&first, &second);
        QCOMPARE(first.generatedAt, second.generatedAt);
        QVERIFY(first.generatedAt.isValid());
        QCOMPARE(first.status, HealthState::warning);
        QCOMPARE(first.score, 0);
        QCOMPARE(first.localAvailabilityScore, 0);
        QCOMPARE(first.safeToClose, false);
        QVERIFY(first.blockers.isEmpty() && first.folderHealth.isEmpty() && first.actions.isEmpty());
        QCOMPARE(first.metrics, ScanMetrics{});
        QCOMPARE(first.summary, u"Add a critical folder and run your first scan."_s);
    }

    // Each text is tried as a blocker reason and as a health state. No row is both, and a change
    // of one letter's case makes it neither.
    void rawValuesAreCaseSensitive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isReason");
        QTest::addColumn<bool>("isState");
        QTest::addRow("notUploaded") << u"notUploaded"_s << true << false;
        QTest::addRow("NotUploaded") << u"NotUploaded"_s << false << false;
        QTest::addRow("outsideicloud") << u"outsideicloud"_s << false << false;
        QTest::addRow("outsideICloud") << u"outsideICloud"_s << true << false;
        QTest::addRow("safe") << u"safe"_s << false << true;
        QTest::addRow("Safe") << u"Safe"_s << false << false;
        // The leading space counts: the text is not trimmed before it is looked up.
        QTest::addRow("padded") << u" danger"_s << false << false;
        QTest::addRow("empty") << QString() << false << false;
    }

    void rawValuesAreCaseSensitive()
    {
        QFETCH(QString, text);
        QFETCH(bool, isReason);
        QFETCH(bool, isState);
        // A text that is recognised must also come back unchanged from rawValue, which ties the
        // two directions of the mapping together.
        const auto reason = blockerReasonFromRawValue(text);
        QCOMPARE(reason.has_value(), isReason);
        if (reason)
            QCOMPARE(rawValue(*reason), text);
        const auto state = healthStateFromRawValue(text);
        QCOMPARE(state.has_value(), isState);
        if (state)
            QCOMPARE(rawValue(*state), text);
    }

    // An optional without a value leaves its key out and is not written as null. Reading the
    // object back must still give an equal value, so a missing key has to read as no value.
    void absentOptionalsAreLeftOut()
    {
        const SyncBlocker blocker{
            QUuid::createUuid(), u"/a"_s, u"A"_s, BlockerReason::unavailableFolder, u"d"_s, std::nullopt};
        const QJsonObject object = blocker.toJson();
        QVERIFY(!object.contains("lastModified"_L1));
        QCOMPARE(SyncBlocker::fromJson(object), std::optional(blocker));

        const ScanSnapshot snapshot{
            QUuid::createUuid(), when,         90,           HealthState::warning, false, 0, 0,
            std::nullopt,        std::nullopt, std::nullopt, std::nullopt};
        const QJsonObject snapshotObject = snapshot.toJson();
        // The key is passed as the message too, so a failure names the one that was written.
        for (const char *key :
             {"localAvailabilityScore", "topBlockerReason", "topBlockerFilePath", "topBlockerFolderName"})
            QVERIFY2(!snapshotObject.contains(QLatin1StringView(key)), key);
        QCOMPARE(ScanSnapshot::fromJson(snapshotObject), std::optional(snapshot));
    }

    // Separates an optional that is absent from one that is wrong. A missing key and null both
    // decode to no value, while a text or number that is no reason refuses the whole snapshot.
    void snapshotOptionals_data()
    {
        QTest::addColumn<QJsonValue>("topBlockerReason");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("present");
        // Undefined stands for a key that is not there; the test leaves it out of the object.
        QTest::addRow("missing") << QJsonValue(QJsonValue::Undefined) << true << false;
        QTest::addRow("null") << QJsonValue(QJsonValue::Null) << true << false;
        QTest::addRow("a reason") << QJsonValue(u"stalledUpload"_s) << true << true;
        QTest::addRow("another case") << QJsonValue(u"StalledUpload"_s) << false << false;
        QTest::addRow("not a reason") << QJsonValue(u"stalled"_s) << false << false;
        QTest::addRow("a number") << QJsonValue(5) << false << false;
    }

    void snapshotOptionals()
    {
        QFETCH(QJsonValue, topBlockerReason);
        QFETCH(bool, decodes);
        QFETCH(bool, present);
        // Built by hand to mix both kinds of absence: topBlockerFilePath is an explicit null,
        // while localAvailabilityScore and topBlockerFolderName have no key at all.
        QJsonObject object{{"id"_L1, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"timestamp"_L1, u"2026-01-02T03:04:05Z"_s},
                           {"score"_L1, 90},
                           {"status"_L1, u"warning"_s},
                           {"safeToClose"_L1, false},
                           {"blockerCount"_L1, 1},
                           {"pendingUploads"_L1, 0},
                           {"topBlockerFilePath"_L1, QJsonValue::Null}};
        if (!topBlockerReason.isUndefined())
            object.insert("topBlockerReason"_L1, topBlockerReason);
        const auto snapshot = ScanSnapshot::fromJson(object);
        QCOMPARE(snapshot.has_value(), decodes);
        // The rows that are refused end here, as there is no snapshot to look into.
        if (snapshot) {
            QCOMPARE(snapshot->topBlockerReason.has_value(), present);
            QCOMPARE(snapshot->topBlockerFilePath, std::nullopt);
            QCOMPARE(snapshot->localAvailabilityScore, std::nullopt);
            QCOMPARE(snapshot->timestamp, when);
        }
    }

    // Goes through the encoded text and not just the object, so escaping and number output are
    // part of the round trip.
    void reportRoundTrip()
    {
        const SyncHealthReport report = sampleReport();
        const QByteArray text = JsonCodec::encodePretty(report.toJson());
        QCOMPARE(SyncHealthReport::fromJson(parse(text)), std::optional(report));
    }

    // The "change" texts are matched by the if chain in the test below. A text without a branch
    // there leaves the object as it was, which is how "none" works, so a new row needs its own
    // branch.
    void reportDecodingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("decodes");
        QTest::addRow("unchanged") << u"none"_s << true;
        QTest::addRow("unknown key ignored") << u"unknown"_s << true;
        QTest::addRow("summary missing") << u"summary-missing"_s << false;
        QTest::addRow("score null") << u"score-null"_s << false;
        QTest::addRow("score as text") << u"score-text"_s << false;
        QTest::addRow("score not whole") << u"score-fraction"_s << false;
        QTest::addRow("status in another case") << u"status-case"_s << false;
        QTest::addRow("blockers as object") << u"blockers-object"_s << false;
        QTest::addRow("one blocker with a bad id") << u"blocker-id"_s << false;
        QTest::addRow("one blocker with a bad date") << u"blocker-date"_s << false;
        QTest::addRow("nested folder without path") << u"folder-path"_s << false;
        QTest::addRow("metrics without errors") << u"metrics-errors"_s << false;
        // The date form holds whole seconds, so .250 is refused and not cut off.
        QTest::addRow("date with fractions") << u"date-fraction"_s << false;
    }

    void reportDecodingIsAllOrNothing()
    {
        QFETCH(QString, change);
        QFETCH(bool, decodes);
        QJsonObject object = sampleReport().toJson();
        // Qt's JSON values are copies: changing firstBlocker, folder or metrics does not touch the
        // report object until they are put back below.
        QJsonArray blockers = object.value("blockers"_L1).toArray();
        QJsonObject firstBlocker = blockers.at(0).toObject();
        QJsonArray healths = object.value("folderHealth"_L1).toArray();
        QJsonObject health = healths.at(0).toObject();
        QJsonObject folder = health.value("folder"_L1).toObject();
        QJsonObject metrics = object.value("metrics"_L1).toObject();
        if (change == "unknown"_L1)
            object.insert("extra"_L1, u"x"_s);
        else if (change == "summary-missing"_L1)
            object.remove("summary"_L1);
        else if (change == "score-null"_L1)
            object.insert("score"_L1, QJsonValue::Null);
        else if (change == "score-text"_L1)
            object.insert("score"_L1, u"40"_s);
        else if (change == "score-fraction"_L1)
            object.insert("score"_L1, 40.5);
        else if (change == "status-case"_L1)
            object.insert("status"_L1, u"Danger"_s);
        else if (change == "blockers-object"_L1)
            object.insert("blockers"_L1, QJsonObject());
        else if (change == "blocker-id"_L1)
            firstBlocker.insert("id"_L1, u"not-a-uuid"_s);
        else if (change == "blocker-date"_L1)
            firstBlocker.insert("lastModified"_L1, u"2026-01-02 03:04:05"_s);
        else if (change == "folder-path"_L1)
            folder.remove("path"_L1);
        else if (change == "metrics-errors"_L1)
            metrics.remove("errors"_L1);
        else if (change == "date-fraction"_L1)
            object.insert("generatedAt"_L1, u"2026-01-02T03:04:05.250Z"_s);
        // Puts the changed blocker back from the inside out, first into the array and then into
        // the report. The other blocker stays valid, so one bad entry is enough to refuse the
        // report.
        if (change.startsWith("blocker-"_L1)) {
            blockers.replace(0, firstBlocker);
            object.insert("blockers"_L1, blockers);
        }
        // The folder sits two levels down, so it goes back into its health entry, then the array,
        // then the report. The entry is also decoded alone, to show that the refusal starts there
        // and is passed up.
        if (change == "folder-path"_L1) {
            health.insert("folder"_L1, folder);
            QVERIFY(!FolderHealth::fromJson(health));
            healths.replace(0, health);
            object.insert("folderHealth"_L1, healths);
        }
        if (change == "metrics-errors"_L1)
            object.insert("metrics"_L1, metrics);
        QCOMPARE(SyncHealthReport::fromJson(object).has_value(), decodes);
    }

    // Ids are read in upper or lower case but written in upper case without braces.
    void uuidsReadInEitherCase()
    {
        const QUuid id = QUuid::createUuid();
        const QString upper = id.toString(QUuid::WithoutBraces).toUpper();
        for (const QString &text : QStringList{upper, upper.toLower()}) {
            const auto folder = WatchFolder::fromJson(
                QJsonObject{{"id"_L1, text}, {"name"_L1, u"n"_s}, {"path"_L1, u"/p"_s}});
            QVERIFY(folder);
            QCOMPARE(folder->id, id);
        }
        const WatchFolder folder{id, u"n"_s, u"/p"_s};
        QCOMPARE(folder.toJson().value("id"_L1).toString(), upper);
        // Braces around the id, 35 characters in place of 36, and an empty text are all refused.
        // QUuid itself reads the form with braces, so the decoder has to be stricter than Qt's own
        // parsing.
        for (const QString &bad : QStringList{u"{"_s + upper + u'}', upper.left(35), QString()})
            QVERIFY(!WatchFolder::fromJson(
                QJsonObject{{"id"_L1, bad}, {"name"_L1, u"n"_s}, {"path"_L1, u"/p"_s}}));
    }

    // The encoded text writes each slash as \/ and puts the keys in alphabetical order, here id,
    // name, path. QJsonDocument leaves slashes as they are, so encodePretty has to add the escape.
    void slashesAreEscapedAndKeysSorted()
    {
        const WatchFolder folder{QUuid::createUuid(), u"a/b"_s, u"/home/me/Work"_s};
        const QByteArray text = JsonCodec::encodePretty(folder.toJson());
        QVERIFY(text.contains("\"\\/home\\/me\\/Work\""));
        QVERIFY(!text.contains("\"/home"));
        QVERIFY(text.indexOf("\"id\"") < text.indexOf("\"name\"") &&
                text.indexOf("\"name\"") < text.indexOf("\"path\""));
        QCOMPARE(WatchFolder::fromJson(parse(text)), std::optional(folder));
        // Readers take the plain form too.
        QByteArray plain = text;
        // Undoes the escape in the name and the path; both spellings mean the same in JSON and
        // must decode to the same folder.
        plain.replace("\\/", "/");
        QCOMPARE(WatchFolder::fromJson(parse(plain)), std::optional(folder));
    }

    void datesAreWholeSecondsInUtc()
    {
        // Two hours ahead of UTC: 05:04:05.999 becomes 03:04:05Z, with the hour shifted and the
        // milliseconds cut, not rounded up to 06.
        const QDateTime local = QDateTime(QDate(2026, 1, 2), QTime(5, 4, 5, 999), QTimeZone(7200));
        QCOMPARE(JsonCodec::dateText(local), u"2026-01-02T03:04:05Z"_s);
        QCOMPARE(JsonCodec::parseDate(u"2026-01-02T05:04:05+02:00"_s), std::optional(when));
        // Without a Z or an offset the text does not fix a moment, so it is refused.
        QCOMPARE(JsonCodec::parseDate(u"2026-01-02T03:04:05"_s), std::nullopt);
    }

    // The limits on the year apply to the moment in UTC, not to the year that the text shows. A
    // date accepted here can therefore be written again with a four-digit year.
    void readDatesWriteBackAsThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");

        QTest::newRow("UTC") << u"2026-01-02T03:04:05Z"_s << true;
        QTest::newRow("offset") << u"2026-01-02T05:04:05+02:00"_s << true;
        QTest::newRow("last second of year 9999") << u"9999-12-31T23:59:59Z"_s << true;
        QTest::newRow("first second of year 1") << u"0001-01-01T00:00:00Z"_s << true;
        // 23:30 at one hour behind UTC is 00:30 on 1 January 10000 in UTC, past the last year.
        QTest::newRow("offset into year 10000") << u"9999-12-31T23:30:00-01:00"_s << false;
        // 00:30 at one hour ahead of UTC is 23:30 on the day before, which falls ahead of year 1.
        QTest::newRow("offset back before year 1") << u"0001-01-01T00:30:00+01:00"_s << false;
        // The counterpart that passes: 22:30 at the same offset is 23:30 in UTC, still in year
        // 9999.
        QTest::newRow("offset staying in year 9999") << u"9999-12-31T22:30:00-01:00"_s << true;
        QTest::newRow("year 0") << u"0000-06-01T00:00:00Z"_s << false;
    }

    void readDatesWriteBackAsThemselves()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);

        const auto date = JsonCodec::parseDate(text);
        QCOMPARE(date.has_value(), readable);
        if (!date)
            return;
        QVERIFY(JsonCodec::isInDateForm(*date));
        const QString written = JsonCodec::dateText(*date);
        // Compares moments and not texts, because a date read with an offset is written in UTC:
        // 05:04:05+02:00 comes back as 03:04:05Z.
        QCOMPARE(JsonCodec::parseDate(written), date);
    }

    void datesOutsideTheFormAreKnown_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("inForm");

        // Both limits are first seconds of a year. The form starts at year1 itself and ends one
        // second before year10000, and the rows test each side of both edges.
        const qint64 year1 = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        const qint64 year10000 = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("the epoch") << qint64(0) << true;
        QTest::newRow("before the epoch") << qint64(-100) << true;
        QTest::newRow("first second of year 1") << year1 << true;
        QTest::newRow("last second before year 1") << year1 - 1 << false;
        QTest::newRow("last second of year 9999") << year10000 - 1 << true;
        QTest::newRow("first second of year 10000") << year10000 << false;
    }

    void datesOutsideTheFormAreKnown()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, inForm);
        const QDateTime date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        QCOMPARE(JsonCodec::isInDateForm(date), inForm);
        // The same moment seen one hour behind UTC must get the same answer. The first second of
        // year 10000 then shows as 23:00 in year 9999 and is still outside; the first second of
        // year 1 shows an earlier year and is still inside.
        QCOMPARE(JsonCodec::isInDateForm(date.toOffsetFromUtc(-3600)), inForm);
        if (inForm)
            QCOMPARE(JsonCodec::parseDate(JsonCodec::dateText(date)), std::optional(date));
    }
};

QTEST_GUILESS_MAIN(TestDomain)
#include "tst_domain.moc"
