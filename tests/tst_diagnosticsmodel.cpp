/*
 * Pins down the stored form and the ordering of diagnostic findings: the exact strings of domains
 * and severities, the sort order, and reading and writing JSON. Two helpers supply the material,
 * finding() for objects and validFindingJson() for one readable JSON object that the strict tests
 * spoil one key at a time. The sort rows give indexes into their input instead of whole findings,
 * which works because every finding has its own id and equality takes that id into account.
 */
#include "Models/Diagnostics.h"
#include "Models/JsonCodec.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Detail and time are fixed, so two findings made with the same arguments differ only in their
// random id.
DiagnosticFinding finding(DiagnosticDomain domain, DiagnosticSeverity severity, const QString &title)
{
    return {QUuid::createUuid(),
            domain,
            severity,
            title,
            u"detail"_s,
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
}

// The base object must itself be readable; otherwise the rows that expect a refusal would pass for
// the wrong reason.
QJsonObject validFindingJson()
{
    return QJsonObject{
        {"id"_L1, u"6F1C6A43-3C1B-4E55-9F3E-0A6C2B1D9E11"_s},
        {"domain"_L1, u"Storage"_s},
        {"severity"_L1, u"warning"_s},
        {"title"_L1, u"Disk capacity"_s},
        {"detail"_L1, u"5.0 GB free of 500.0 GB."_s},
        {"observedAt"_L1, u"2026-03-04T05:06:07Z"_s},
    };
}

} // namespace

class TestDiagnosticsModel final : public QObject
{
    Q_OBJECT

private slots:
    void storedStrings();
    void severityRank();
    void sortOrder_data();
    void sortOrder();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void strictJson_data();
    void strictJson();
    void findingsOfTwoRefreshesDiffer();
};

void TestDiagnosticsModel::storedStrings()
{
    // The names stand in the order of allDiagnosticDomains, because both are walked with one
    // index.
    const QStringList names{u"iCloud"_s, u"Finder"_s,      u"Network"_s, u"Storage"_s,
                            u"Power"_s,  u"Performance"_s, u"System"_s};
    QCOMPARE(int(allDiagnosticDomains.size()), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(rawValue(allDiagnosticDomains[i]), names.at(i));
        QCOMPARE(diagnosticDomainFromRawValue(names.at(i)), allDiagnosticDomains[i]);
        // Each of the seven names has a capital letter, so its lower-case form is a different
        // string and must not be read as a domain.
        QCOMPARE(diagnosticDomainFromRawValue(names.at(i).toLower()).has_value(),
                 names.at(i) == names.at(i).toLower());
    }
    QCOMPARE(diagnosticDomainFromRawValue(u"icloud"_s), std::nullopt);
    QCOMPARE(diagnosticDomainFromRawValue(u"ICloud"_s), std::nullopt);
    // Surrounding spaces are not trimmed, so a trailing one makes the name unknown.
    QCOMPARE(diagnosticDomainFromRawValue(u"Finder "_s), std::nullopt);
    QCOMPARE(diagnosticSeverityFromRawValue(u"ok"_s), DiagnosticSeverity::ok);
    QCOMPARE(diagnosticSeverityFromRawValue(u"OK"_s), std::nullopt);
    QCOMPARE(diagnosticSeverityFromRawValue(u"Warning"_s), std::nullopt);
}

void TestDiagnosticsModel::severityRank()
{
    // The rank grows with seriousness, while the sort puts the highest rank of a domain first, so
    // sorting by ascending rank would turn each group upside down.
    QCOMPARE(sortRank(DiagnosticSeverity::ok), 0);
    QCOMPARE(sortRank(DiagnosticSeverity::info), 1);
    QCOMPARE(sortRank(DiagnosticSeverity::warning), 2);
    QCOMPARE(sortRank(DiagnosticSeverity::error), 3);
}

using Spec = QPair<DiagnosticDomain, DiagnosticSeverity>;

void TestDiagnosticsModel::sortOrder_data()
{
    QTest::addColumn<QList<Spec>>("input");
    // Indexes into the input, in the expected output order.
    QTest::addColumn<QList<int>>("expected");

    using D = DiagnosticDomain;
    using S = DiagnosticSeverity;
    QTest::newRow("empty") << QList<Spec>() << QList<int>();
    // Domains are ordered by their stored text, compared by character code and not as a dictionary
    // would: F is 0x46, S is 0x53 and the small i is 0x69, so iCloud comes last.
    QTest::newRow("capitals before iCloud")
        << QList<Spec>{{D::iCloud, S::info}, {D::system, S::info}, {D::finder, S::info}}
        << QList<int>{2, 1, 0};
    // The expected order is Finder, Network, Performance, Power, Storage, System, iCloud. It
    // differs from the order of the enum values in the input, so sorting by enum value would fail
    // here.
    QTest::newRow("every domain") << QList<Spec>{{D::iCloud, S::ok},  {D::finder, S::ok},
                                                 {D::network, S::ok}, {D::storage, S::ok},
                                                 {D::power, S::ok},   {D::performance, S::ok},
                                                 {D::system, S::ok}}
                                  << QList<int>{1, 2, 5, 4, 3, 6, 0};
    QTest::newRow("ok after info") << QList<Spec>{{D::power, S::ok}, {D::power, S::info}} << QList<int>{1, 0};
    QTest::newRow("warning after error")
        << QList<Spec>{{D::storage, S::warning}, {D::storage, S::error}} << QList<int>{1, 0};
    // The three warnings keep their order 0, 2, 3, and the ok finding moves behind them.
    QTest::newRow("equal rank keeps input order") << QList<Spec>{{D::network, S::warning},
                                                                 {D::network, S::ok},
                                                                 {D::network, S::warning},
                                                                 {D::network, S::warning}}
                                                  << QList<int>{0, 2, 3, 1};
    // The domain is compared first: both Finder findings, 3 and 1, come before the System error at
    // 0, however serious that is. Severity only orders findings within one domain.
    QTest::newRow("severity never crosses domains")
        << QList<Spec>{{D::system, S::error}, {D::finder, S::ok}, {D::system, S::ok}, {D::finder, S::error}}
        << QList<int>{3, 1, 0, 2};
}

void TestDiagnosticsModel::sortOrder()
{
    QFETCH(QList<Spec>, input);
    QFETCH(QList<int>, expected);

    QList<DiagnosticFinding> findings;
    // The titles are z, y, x and so on. In the row of equal ranks, a sort that used the title to
    // break ties would give 3, 2, 0 instead of 0, 2, 3.
    for (qsizetype i = 0; i < input.size(); ++i)
        // Titles run against the input order, so only stability can keep ties in it.
        findings.append(finding(input.at(i).first, input.at(i).second, QString(QChar(char16_t(u'z' - i)))));
    // A copy is sorted, because the expected indexes refer to the untouched input.
    QList<DiagnosticFinding> sorted = findings;
    sortFindings(sorted);

    QList<DiagnosticFinding> wanted;
    for (int index : expected)
        wanted.append(findings.at(index));
    QCOMPARE(sorted, wanted);
}

void TestDiagnosticsModel::jsonRoundTrip_data()
{
    QTest::addColumn<QDateTime>("observedAt");
    QTest::addColumn<bool>("equal");
    QTest::newRow("whole seconds") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC) << true;
    QTest::newRow("sub-second part is cut")
        << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC) << false;
}

void TestDiagnosticsModel::jsonRoundTrip()
{
    QFETCH(QDateTime, observedAt);
    QFETCH(bool, equal);

    DiagnosticFinding original =
        finding(DiagnosticDomain::iCloud, DiagnosticSeverity::error, u"Unresolved conflicts"_s);
    original.observedAt = observedAt;
    const QJsonObject json = original.toJson();
    // QJsonObject returns its keys sorted, so the list is alphabetical and says nothing about the
    // order of writing. It also fails when a key is added.
    QCOMPARE(json.keys(),
             (QStringList{u"detail"_s, u"domain"_s, u"id"_s, u"observedAt"_s, u"severity"_s, u"title"_s}));
    QCOMPARE(json.value("domain"_L1).toString(), u"iCloud"_s);
    QCOMPARE(json.value("severity"_L1).toString(), u"error"_s);
    QCOMPARE(json.value("id"_L1).toString(), JsonCodec::uuidText(original.id));

    // Through the text form, as the files hold it.
    const QJsonDocument document = QJsonDocument::fromJson(JsonCodec::encodePretty(json));
    const auto read = DiagnosticFinding::fromJson(document.object());
    QVERIFY(read.has_value());
    // With 678 milliseconds in the original, the finding read back is no longer equal to it; with
    // whole seconds it is.
    QCOMPARE(*read == original, equal);
    // The fraction is cut and not rounded: 5.678 seconds come back as 5, where rounding would give
    // 6.
    QCOMPARE(read->observedAt, QDateTime(observedAt.date(), QTime(3, 4, 5), Qt::UTC));
}

void TestDiagnosticsModel::strictJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("reads");

    // Undefined serves as a marker that tells strictJson() to remove the key. It is distinct from
    // JSON null, which is stored as a value and has its own row.
    const QJsonValue missing(QJsonValue::Undefined);
    QTest::newRow("valid") << QString() << QJsonValue() << true;
    QTest::newRow("unknown extra key is ignored") << u"extra"_s << QJsonValue(1) << true;
    // Every key is required and must hold a string: each of the six gets a row for missing, null
    // and number, 18 rows in all.
    for (const QString &key :
         {u"id"_s, u"domain"_s, u"severity"_s, u"title"_s, u"detail"_s, u"observedAt"_s}) {
        QTest::addRow("missing %s", qPrintable(key)) << key << missing << false;
        QTest::addRow("null %s", qPrintable(key)) << key << QJsonValue(QJsonValue::Null) << false;
        QTest::addRow("number %s", qPrintable(key)) << key << QJsonValue(3) << false;
    }
    // Empty text is still a string, so it is accepted, while a missing title is not.
    QTest::newRow("empty title reads") << u"title"_s << QJsonValue(u""_s) << true;
    QTest::newRow("domain in other case") << u"domain"_s << QJsonValue(u"storage"_s) << false;
    QTest::newRow("domain iCloud") << u"domain"_s << QJsonValue(u"iCloud"_s) << true;
    QTest::newRow("domain ICLOUD") << u"domain"_s << QJsonValue(u"ICLOUD"_s) << false;
    QTest::newRow("severity in other case") << u"severity"_s << QJsonValue(u"Warning"_s) << false;
    QTest::newRow("severity ok") << u"severity"_s << QJsonValue(u"ok"_s) << true;
    QTest::newRow("malformed uuid") << u"id"_s << QJsonValue(u"6F1C6A43-3C1B-4E55-9F3E"_s) << false;
    // QUuid::fromString() accepts braces by itself, so reading has to refuse this form explicitly.
    // Letter case, in contrast, does not matter for ids, as the next row shows.
    QTest::newRow("braced uuid") << u"id"_s << QJsonValue(u"{6F1C6A43-3C1B-4E55-9F3E-0A6C2B1D9E11}"_s)
                                 << false;
    QTest::newRow("lower-case uuid reads")
        << u"id"_s << QJsonValue(u"6f1c6a43-3c1b-4e55-9f3e-0a6c2b1d9e11"_s) << true;
    QTest::newRow("malformed date") << u"observedAt"_s << QJsonValue(u"2026-03-04 05:06:07"_s) << false;
    // The text has the right shape but names a day that does not exist, so matching the pattern
    // alone is not enough.
    QTest::newRow("impossible date") << u"observedAt"_s << QJsonValue(u"2026-02-30T05:06:07Z"_s) << false;
}

void TestDiagnosticsModel::strictJson()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, reads);

    // Each row starts from a fresh valid object, so exactly one key differs from a readable one.
    QJsonObject json = validFindingJson();
    if (!key.isEmpty()) {
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
    }
    QCOMPARE(DiagnosticFinding::fromJson(json).has_value(), reads);
    // Whatever the row, a value that is not an object must give no finding, even when it is an
    // array that holds a valid one.
    QCOMPARE(DiagnosticFinding::fromJson(QJsonValue(QJsonArray{json})).has_value(), false);
}

void TestDiagnosticsModel::findingsOfTwoRefreshesDiffer()
{
    const DiagnosticFinding first =
        finding(DiagnosticDomain::finder, DiagnosticSeverity::ok, u"Finder process"_s);
    const DiagnosticFinding second =
        finding(DiagnosticDomain::finder, DiagnosticSeverity::ok, u"Finder process"_s);
    QVERIFY(first.id != second.id);
    // All other fields are the same, so the id alone makes the two unequal.
    QVERIFY(!(first == second));
    DiagnosticFinding copy = first;
    QCOMPARE(copy, first);
    // The copy keeps the id, so this shows that equality looks at the content too and not only at
    // the id.
    copy.detail = u"other"_s;
    QVERIFY(!(copy == first));
}

// Runs without a GUI application, which is enough because the models need no widgets.
QTEST_GUILESS_MAIN(TestDiagnosticsModel)
#include "tst_diagnosticsmodel.moc"
