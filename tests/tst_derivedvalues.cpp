/*
 * Checks the values derived from scan history, incident records, findings and a health report. The
 * helpers in the unnamed namespace build small inputs from a compact form, such as one character
 * per scan or one enum value per blocker, and the tests pass them to the DerivedValues functions
 * and compare the results. Tests with a _data partner run once per row, and the row holds both
 * input and expected output. There is no shared state: each test builds its own input, so order of
 * running does not matter.
 */
#include "ViewModels/DerivedValues.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Newest first, as the history store keeps them; '1' is a safe scan, '0' an unsafe one.
QList<ScanSnapshot> history(const QString &verdicts)
{
    // Index 0 is the newest scan, so the position in the string is also the index that the rows
    // expect.
    QList<ScanSnapshot> snapshots;
    const QDateTime newest(QDate(2026, 2, 3), QTime(12, 0), Qt::UTC);
    for (qsizetype i = 0; i < verdicts.size(); ++i) {
        ScanSnapshot snapshot;
        snapshot.id = QUuid::createUuid();
        // Each step goes 90 seconds further back: index 0 is at 12:00:00, index 1 at 11:58:30,
        // index 2 at 11:57:00. No two snapshots of one list share a timestamp.
        snapshot.timestamp = newest.addSecs(-90 * i);
        snapshot.safeToClose = verdicts.at(i) == u'1';
        snapshot.score = snapshot.safeToClose ? 100 : 40;
        snapshots.append(snapshot);
    }
    return snapshots;
}

SyncBlocker blocker(BlockerReason reason)
{
    return SyncBlocker{QUuid::createUuid(), u"/home/u/Docs/a.txt"_s, u"Docs"_s, reason, u"detail"_s,
                       std::nullopt};
}

// The metrics are taken as given and are not counted from the reasons, so a row can set the two
// apart and show which of them a criterion depends on.
SyncHealthReport reportWith(QList<BlockerReason> reasons, ScanMetrics metrics = {})
{
    SyncHealthReport report = SyncHealthReport::empty();
    for (BlockerReason reason : reasons)
        report.blockers.append(blocker(reason));
    report.metrics = metrics;
    return report;
}

IncidentRecord incident(bool resolved, qint64 occurrences)
{
    IncidentRecord record;
    record.id = QUuid::createUuid();
    record.isResolved = resolved;
    record.occurrences = occurrences;
    return record;
}

struct Line
{
    bool passing;
    QString detail;
};

} // namespace

class TestDerivedValues final : public QObject
{
    Q_OBJECT

private slots:
    void emptyStateBeforeFirstScan();
    void historySlices_data();
    void historySlices();
    void stabilityText_data();
    void stabilityText();
    void incidentCounts();
    void diagnosticsOfOneDomain();
    void safetyCriteria_data();
    void safetyCriteria();
    void safetyCriteriaHaveFreshIds();
};

void TestDerivedValues::emptyStateBeforeFirstScan()
{
    // The empty inputs must give absent values and zero counts, not a failure. With an empty
    // report every criterion passes, so "nothing known yet" reads as no problem found.
    const QList<ScanSnapshot> none;
    QVERIFY(DerivedValues::recentHistory(none).isEmpty());
    QVERIFY(DerivedValues::fullHistory(none).isEmpty());
    QVERIFY(!DerivedValues::lastFailedSnapshot(none));
    QVERIFY(!DerivedValues::lastSafeSnapshot(none));
    QCOMPARE(DerivedValues::recentStabilityText(none), u"Not enough scans yet."_s);
    QCOMPARE(DerivedValues::coverageGapCount(SyncHealthReport::empty()), 0);
    QCOMPARE(DerivedValues::activeIncidentCount({}), 0);
    QCOMPARE(DerivedValues::resolvedIncidentCount({}), 0);
    QCOMPARE(DerivedValues::recurringIncidentCount({}), 0);
    const QList<SafetyCriterion> lines = DerivedValues::safetyCriteria(SyncHealthReport::empty());
    QCOMPARE(lines.size(), 5);
    for (const SafetyCriterion &line : lines)
        QVERIFY2(line.isPassing, qPrintable(line.title));
}

void TestDerivedValues::historySlices_data()
{
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<int>("recent");
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("lastFailedIndex"); // -1: absent
    QTest::addColumn<int>("lastSafeIndex");

    QTest::newRow("one safe") << u"1"_s << 1 << 1 << -1 << 0;
    // Both searches run from the newest end: in 0011 the first unsafe scan is index 0 and the
    // first safe one is index 2.
    QTest::newRow("newest unsafe") << u"0011"_s << 4 << 4 << 0 << 2;
    QTest::newRow("eight") << u"11111111"_s << 8 << 8 << -1 << 0;
    // The unsafe scan at index 8 is the ninth, just outside the recent slice of 8, yet it must
    // still be found. The search for the last failure is therefore not limited to the recent
    // slice.
    QTest::newRow("nine") << u"111111110"_s << 8 << 9 << 8 << 0;
    // Here the full slice stops at 200 of 250 scans, and the searches stop there too: the unsafe
    // scans start at index 200, so no failed snapshot is reported. The next row shows the same
    // limit for safe ones.
    QTest::newRow("250, unsafe only beyond 200")
        << QString(200, u'1') + QString(50, u'0') << 8 << 200 << -1 << 0;
    QTest::newRow("250, safe only beyond 200")
        << QString(200, u'0') + QString(50, u'1') << 8 << 200 << 0 << -1;
}

void TestDerivedValues::historySlices()
{
    QFETCH(QString, verdicts);
    QFETCH(int, recent);
    QFETCH(int, full);
    QFETCH(int, lastFailedIndex);
    QFETCH(int, lastSafeIndex);

    const QList<ScanSnapshot> snapshots = history(verdicts);
    // first(n) requires n to be at most the list's size, so a row must not expect more entries
    // than its string has characters.
    QCOMPARE(DerivedValues::recentHistory(snapshots), snapshots.first(recent));
    QCOMPARE(DerivedValues::fullHistory(snapshots), snapshots.first(full));

    const auto failed = DerivedValues::lastFailedSnapshot(snapshots);
    // Presence is compared before the value is read. When both sides agree on "absent", the block
    // below is skipped and -1 is never used as an index.
    QCOMPARE(failed.has_value(), lastFailedIndex >= 0);
    if (failed)
        QCOMPARE(*failed, snapshots.at(lastFailedIndex));
    const auto safe = DerivedValues::lastSafeSnapshot(snapshots);
    QCOMPARE(safe.has_value(), lastSafeIndex >= 0);
    if (safe)
        QCOMPARE(*safe, snapshots.at(lastSafeIndex));
}

void TestDerivedValues::stabilityText_data()
{
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << QString() << u"Not enough scans yet."_s;
    QTest::newRow("one safe") << u"1"_s << u"100% safe in last 1 scans"_s;
    QTest::newRow("one unsafe") << u"0"_s << u"0% safe in last 1 scans"_s;
    // Percentages are cut, not rounded: 2 of 3 is 66.67 and must show 66.
    QTest::newRow("two of three") << u"101"_s << u"66% safe in last 3 scans"_s;
    QTest::newRow("one of three") << u"001"_s << u"33% safe in last 3 scans"_s;
    // Seven safe scans of ten give 70, with all ten inside the window.
    QTest::newRow("seven of ten") << u"1111111000"_s << u"70% safe in last 10 scans"_s;
    // The window is the ten newest scans. They hold one safe scan, hence 10%; counting all 25
    // would give 16 of 25, or 64%.
    QTest::newRow("only newest ten of 25")
        << u"0000000001"_s + QString(15, u'1') << u"10% safe in last 10 scans"_s;
}

void TestDerivedValues::stabilityText()
{
    QFETCH(QString, verdicts);
    QFETCH(QString, text);
    QCOMPARE(DerivedValues::recentStabilityText(history(verdicts)), text);
}

void TestDerivedValues::incidentCounts()
{
    const QList<IncidentRecord> incidents{
        incident(false, 1), // active, not recurring
        incident(false, 2), // active and recurring
        incident(false, 7), // active and recurring
        incident(true, 5),  // resolved only, however often it occurred
        incident(true, 1),
    };
    // Recurring incidents are a subset of the active ones, so the three counts do not add up to
    // the five records: 3 active, of which 2 recur, and 2 resolved.
    QCOMPARE(DerivedValues::activeIncidentCount(incidents), 3);
    QCOMPARE(DerivedValues::resolvedIncidentCount(incidents), 2);
    QCOMPARE(DerivedValues::recurringIncidentCount(incidents), 2);
}

void TestDerivedValues::diagnosticsOfOneDomain()
{
    QList<DiagnosticFinding> findings;
    // The iCloud rows are mixed with other domains, so the test shows both that the others are
    // dropped and that I1, I2, I3 keep their relative order.
    const QList<std::pair<DiagnosticDomain, QString>> rows{
        {DiagnosticDomain::finder, u"F1"_s}, {DiagnosticDomain::iCloud, u"I1"_s},
        {DiagnosticDomain::iCloud, u"I2"_s}, {DiagnosticDomain::network, u"N1"_s},
        {DiagnosticDomain::iCloud, u"I3"_s},
    };
    for (const auto &[domain, title] : rows)
        findings.append(
            DiagnosticFinding{QUuid::createUuid(), domain, DiagnosticSeverity::info, title, {}, {}});

    QStringList titles;
    for (const DiagnosticFinding &finding : DerivedValues::diagnosticsFor(findings, DiagnosticDomain::iCloud))
        titles.append(finding.title);
    QCOMPARE(titles, (QStringList{u"I1"_s, u"I2"_s, u"I3"_s}));
    // No row has this domain, so the result must be an empty list.
    QVERIFY(DerivedValues::diagnosticsFor(findings, DiagnosticDomain::power).isEmpty());
}

void TestDerivedValues::safetyCriteria_data()
{
    // QFETCH needs the exact column type, which is why the rows write qsizetype(2) and not a plain
    // 2, which would be stored as an int.
    QTest::addColumn<SyncHealthReport>("report");
    QTest::addColumn<qsizetype>("gaps");
    QTest::addColumn<QList<bool>>("passing");
    QTest::addColumn<QStringList>("details");

    const QStringList allPassing{
        u"No pending uploads detected."_s,
        u"No unresolved conflict states detected."_s,
        u"No iCloud transfer errors detected."_s,
        u"No critical blocker category is active."_s,
        u"All watched folders are reachable and within coverage."_s,
    };

    // Two blockers of the same reason count as two gaps, and only the coverage line fails; this
    // reason does not make the critical line fail.
    QTest::newRow("only outside iCloud")
        << reportWith({BlockerReason::outsideICloud, BlockerReason::outsideICloud}) << qsizetype(2)
        << QList<bool>{true, true, true, true, false}
        << QStringList{allPassing[0], allPassing[1], allPassing[2], allPassing[3],
                       u"2 watchlist entries are outside iCloud or missing."_s};
    QTest::newRow("only not downloaded") << reportWith({BlockerReason::notDownloaded}) << qsizetype(0)
                                         << QList<bool>{true, true, true, true, true} << allPassing;
    // One blocker can fail two lines: this reason counts as critical and also as one coverage gap.
    QTest::newRow("unavailable folder is critical and a gap")
        << reportWith({BlockerReason::unavailableFolder}) << qsizetype(1)
        << QList<bool>{true, true, true, false, false}
        << QStringList{allPassing[0], allPassing[1], allPassing[2],
                       u"Critical blockers exist in the current watchlist."_s,
                       u"1 watchlist entries are outside iCloud or missing."_s};
    // The numbers in the details come from the metrics, not from the single blocker: 1 upload, 3
    // conflicts and 12 errors are the third, fourth and fifth values.
    QTest::newRow("counts") << reportWith({BlockerReason::notUploaded}, ScanMetrics{10, 1, 1, 3, 12, 0})
                            << qsizetype(0) << QList<bool>{false, false, false, false, true}
                            << QStringList{u"1 uploads are still pending."_s,
                                           u"3 conflict states remain unresolved."_s,
                                           u"12 transfer errors were detected."_s,
                                           u"Critical blockers exist in the current watchlist."_s,
                                           allPassing[4]};
    // With no blockers at all, a pending count alone fails the first line and leaves the critical
    // line passing. The number is written as 12345, without a thousands separator.
    QTest::newRow("many without grouping")
        << reportWith({}, ScanMetrics{0, 0, 12345, 0, 0, 0}) << qsizetype(0)
        << QList<bool>{false, true, true, true, true}
        << QStringList{u"12345 uploads are still pending."_s, allPassing[1], allPassing[2], allPassing[3],
                       allPassing[4]};
}

void TestDerivedValues::safetyCriteria()
{
    QFETCH(SyncHealthReport, report);
    QFETCH(qsizetype, gaps);
    QFETCH(QList<bool>, passing);
    QFETCH(QStringList, details);

    QCOMPARE(DerivedValues::coverageGapCount(report), gaps);
    const QList<SafetyCriterion> lines = DerivedValues::safetyCriteria(report);
    // Collecting each field into its own list lets one comparison cover the number of lines, their
    // order and their content.
    QStringList titles;
    QList<bool> flags;
    QStringList texts;
    for (const SafetyCriterion &line : lines) {
        titles.append(line.title);
        flags.append(line.isPassing);
        texts.append(line.detail);
    }
    QCOMPARE(titles, (QStringList{u"No pending uploads"_s, u"No unresolved conflicts"_s,
                                  u"No upload/download errors"_s, u"No critical blockers"_s,
                                  u"Watchlist coverage intact"_s}));
    QCOMPARE(flags, passing);
    QCOMPARE(texts, details);
}

void TestDerivedValues::safetyCriteriaHaveFreshIds()
{
    // Both calls get the same report, so any difference between the results comes from the call
    // itself.
    const SyncHealthReport report = reportWith({BlockerReason::stalledUpload});
    const QList<SafetyCriterion> first = DerivedValues::safetyCriteria(report);
    const QList<SafetyCriterion> second = DerivedValues::safetyCriteria(report);
    // Equal sizes must hold before the loop, since it uses one index for both lists.
    QCOMPARE(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        QCOMPARE(first[i].title, second[i].title);
        QCOMPARE(first[i].isPassing, second[i].isPassing);
        QCOMPARE(first[i].detail, second[i].detail);
        QVERIFY(!first[i].id.isNull());
        // Ids are made anew by each call, so code that keeps an id across two calls cannot use it
        // to find the same criterion again; title and order stay the same.
        QVERIFY(first[i].id != second[i].id);
    }
}

QTEST_GUILESS_MAIN(TestDerivedValues)
#include "tst_derivedvalues.moc"
