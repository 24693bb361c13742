/*
 * Checks which incidents the filter lets through, how its cases turn to stored texts and back, and
 * that filtering a list keeps its order. Records are built in memory, so neither a page nor a
 * stored register takes part. The table-driven test names each case by its raw text, which ties it
 * to the text conversions that texts() checks on their own.
 */
#include "Models/IncidentFilter.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The fresh id makes two records with the same title differ, which filteredKeepsTheOrderGiven()
// relies on.
IncidentRecord record(const QString &title, DiagnosticSeverity severity, bool resolved)
{
    IncidentRecord incident;
    incident.id = QUuid::createUuid();
    incident.title = title;
    incident.severity = severity;
    incident.isResolved = resolved;
    return incident;
}

} // namespace

// The incident centre's filter rules, without any page.
class TestIncidentFilter final : public QObject
{
    Q_OBJECT

private slots:
    void texts();
    void passes_data();
    void passes();
    void filteredKeepsTheOrderGiven();
};

// Each case is turned into its raw text and back, then joined with its title. The joined lists fix
// the order of the cases, their stored texts and their shown titles in one comparison.
void TestIncidentFilter::texts()
{
    QStringList scopes;
    for (IncidentScope scope : IncidentFilter::allScopes) {
        scopes.append(IncidentFilter::rawValue(scope) + u'=' + IncidentFilter::title(scope));
        QCOMPARE(IncidentFilter::scopeFromRawValue(IncidentFilter::rawValue(scope)), scope);
    }
    QCOMPARE(scopes, (QStringList{u"all=All"_s, u"active=Active"_s, u"resolved=Resolved"_s}));
    QStringList severities;
    for (IncidentSeverityFilter severity : IncidentFilter::allSeverityFilters) {
        severities.append(IncidentFilter::rawValue(severity) + u'=' + IncidentFilter::title(severity));
        QCOMPARE(IncidentFilter::severityFilterFromRawValue(IncidentFilter::rawValue(severity)), severity);
    }
    QCOMPARE(severities, (QStringList{u"all=All"_s, u"warning=Warnings"_s, u"error=Errors"_s}));
    // Only the exact stored texts name a case.
    for (const QString &text : {u"Active"_s, u"ALL"_s, u" all"_s, u"warnings"_s, u"Errors"_s, QString()}) {
        QVERIFY(!IncidentFilter::scopeFromRawValue(text));
        QVERIFY(!IncidentFilter::severityFilterFromRawValue(text));
    }
    // A new filter is the page's first one.
    QCOMPARE(IncidentFilter().scope, IncidentScope::active);
    QCOMPARE(IncidentFilter().severity, IncidentSeverityFilter::all);
}

// Each position in the passing text stands for one incident of passes(), with a dot for one that
// is held back. Capitals are open incidents and small letters resolved ones.
void TestIncidentFilter::passes_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("severity");
    // Which of: open error, open warning, open info, open ok, resolved error, resolved warning,
    // resolved info pass.
    QTest::addColumn<QString>("passing");
    QTest::newRow("all, all") << u"all"_s << u"all"_s << u"EWIOewi"_s;
    QTest::newRow("active, all") << u"active"_s << u"all"_s << u"EWIO..."_s;
    QTest::newRow("resolved, all") << u"resolved"_s << u"all"_s << u"....ewi"_s;
    // Info and ok incidents pass no severity filter but "all", so just the two warnings, at
    // positions 2 and 6, remain here.
    QTest::newRow("all, warnings") << u"all"_s << u"warning"_s << u".W...w."_s;
    QTest::newRow("all, errors") << u"all"_s << u"error"_s << u"E...e.."_s;
    QTest::newRow("active, warnings") << u"active"_s << u"warning"_s << u".W....."_s;
    QTest::newRow("active, errors") << u"active"_s << u"error"_s << u"E......"_s;
    QTest::newRow("resolved, warnings") << u"resolved"_s << u"warning"_s << u".....w."_s;
    QTest::newRow("resolved, errors") << u"resolved"_s << u"error"_s << u"....e.."_s;
}

void TestIncidentFilter::passes()
{
    QFETCH(QString, scope);
    QFETCH(QString, severity);
    QFETCH(QString, passing);
    // The order here must match the letter positions in passes_data(), or the rows compare the
    // wrong incidents.
    const QList<std::pair<QChar, IncidentRecord>> incidents{
        {u'E', record(u"open error"_s, DiagnosticSeverity::error, false)},
        {u'W', record(u"open warning"_s, DiagnosticSeverity::warning, false)},
        {u'I', record(u"open info"_s, DiagnosticSeverity::info, false)},
        {u'O', record(u"open ok"_s, DiagnosticSeverity::ok, false)},
        {u'e', record(u"resolved error"_s, DiagnosticSeverity::error, true)},
        {u'w', record(u"resolved warning"_s, DiagnosticSeverity::warning, true)},
        {u'i', record(u"resolved info"_s, DiagnosticSeverity::info, true)},
    };
    // Both optionals are dereferenced unchecked, so a row must spell its raw texts exactly;
    // "Active" would give an empty optional.
    const IncidentFilter filter{*IncidentFilter::scopeFromRawValue(scope),
                                *IncidentFilter::severityFilterFromRawValue(severity)};
    QString result;
    for (const auto &[letter, incident] : incidents)
        result.append(filter.passes(incident) ? letter : u'.');
    QCOMPARE(result, passing);
}

void TestIncidentFilter::filteredKeepsTheOrderGiven()
{
    // The titles are out of alphabetical order and the last two records differ in id alone, so
    // sorting the result or dropping look-alikes would fail the comparison.
    const QList<IncidentRecord> incidents{record(u"c"_s, DiagnosticSeverity::warning, false),
                                          record(u"a"_s, DiagnosticSeverity::error, true),
                                          record(u"b"_s, DiagnosticSeverity::warning, false),
                                          record(u"b"_s, DiagnosticSeverity::warning, false)};
    const QList<IncidentRecord> kept =
        IncidentFilter{IncidentScope::active, IncidentSeverityFilter::warning}.filtered(incidents);
    QCOMPARE(kept, (QList<IncidentRecord>{incidents.at(0), incidents.at(2), incidents.at(3)}));
    // A default filter on an empty list gives an empty list.
    QVERIFY(IncidentFilter{}.filtered({}).isEmpty());
}

QTEST_GUILESS_MAIN(TestIncidentFilter)
#include "tst_incidentfilter.moc"
