/*
 * Checks the JSON form of ProofPacket: its six top-level keys and their written order, the
 * encoding of the nested records, a lossless round trip through text, and the refusal of a
 * document that lacks a key. The tests all start from samplePacket(), which fills every list with
 * one record so that the nested encoders have something to work on.
 */
#include "Models/JsonCodec.h"
#include "Models/ProofPacket.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed UTC time without milliseconds, so the exported text can be compared literally and
// nothing is lost in a round trip.
const QDateTime exported(QDate(2026, 2, 3), QTime(9, 5, 30), Qt::UTC);

// Ids are random, so two calls give unequal packets. A test that compares must keep one packet and
// use it for both sides.
ProofPacket samplePacket()
{
    ProofPacket packet;
    packet.exportedAt = exported;
    packet.report = SyncHealthReport::empty();
    packet.report.generatedAt = exported.addSecs(-60);
    packet.report.summary = u"2 files are not uploaded yet."_s;
    packet.report.blockers.append(SyncBlocker{QUuid::createUuid(), u"/home/u/Docs/a b.txt"_s, u"Docs"_s,
                                              BlockerReason::notUploaded, u"Waiting"_s,
                                              exported.addSecs(-600)});
    ScanSnapshot snapshot;
    snapshot.id = QUuid::createUuid();
    snapshot.timestamp = exported.addSecs(-60);
    snapshot.topBlockerReason = BlockerReason::notUploaded;
    packet.history = {snapshot};
    packet.diagnostics = {DiagnosticFinding{QUuid::createUuid(), DiagnosticDomain::network,
                                            DiagnosticSeverity::warning, u"No route"_s, u"detail"_s,
                                            exported}};
    IncidentRecord incident;
    incident.id = QUuid::createUuid();
    incident.fingerprint = u"network::no route"_s;
    incident.domain = DiagnosticDomain::network;
    incident.severity = DiagnosticSeverity::warning;
    incident.title = u"No route"_s;
    incident.lastDetail = u"detail"_s;
    incident.firstSeen = exported;
    incident.lastSeen = exported;
    incident.occurrences = 1;
    packet.incidents = {incident};
    // Files keep whole seconds only.
    packet.systemStatus = SystemStatusSnapshot::empty(exported, 17179869184, false, 12345.5);
    // 12.5 has an exact binary form, so it can be compared for equality after decoding.
    packet.systemStatus.cpuUsagePercent = 12.5;
    return packet;
}

} // namespace

class TestProofPacket final : public QObject
{
    Q_OBJECT

private slots:
    void keysAreTheSixFieldsInSortedOrder();
    void nestedRecordsKeepTheirFileForm();
    void roundTrip();
    void everyKeyIsRequired_data();
    void everyKeyIsRequired();
};

void TestProofPacket::keysAreTheSixFieldsInSortedOrder()
{
    // Goes through the encoded bytes because QJsonObject sorts its keys by itself and says nothing
    // about the order in the text.
    const QByteArray text = JsonCodec::encodePretty(samplePacket().toJson());
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    QCOMPARE(object.keys(), (QStringList{u"diagnostics"_s, u"exportedAt"_s, u"history"_s, u"incidents"_s,
                                         u"report"_s, u"systemStatus"_s}));
    // Written in that order too, not only read back sorted.
    qsizetype last = -1;
    for (const char *key : {"\"diagnostics\"", "\"exportedAt\"", "\"history\"", "\"incidents\"", "\"report\"",
                            "\"systemStatus\""}) {
        // A line break, four spaces and a quote match top-level keys only, since nested ones are
        // indented further. A key that is not found gives -1, which is never greater than last, so
        // absence fails here as well.
        const qsizetype at = text.indexOf(QByteArray(QByteArray("\n    ") + key));
        QVERIFY2(at > last, key);
        last = at;
    }
    QCOMPARE(object.value("exportedAt"_L1).toString(), u"2026-02-03T09:05:30Z"_s);
}

void TestProofPacket::nestedRecordsKeepTheirFileForm()
{
    const ProofPacket packet = samplePacket();
    const QJsonObject object = packet.toJson();
    QCOMPARE(object.value("report"_L1).toObject(), packet.report.toJson());
    QCOMPARE(object.value("history"_L1).toArray(), encodeRecordList(packet.history));
    QCOMPARE(object.value("diagnostics"_L1).toArray(), encodeRecordList(packet.diagnostics));
    QCOMPARE(object.value("incidents"_L1).toArray(), encodeRecordList(packet.incidents));
    QCOMPARE(object.value("systemStatus"_L1).toObject(), packet.systemStatus.toJson());
    // Empty lists stay in the document.
    ProofPacket empty = packet;
    // A key left out would read back as undefined and fail the isArray() check, which toArray()
    // alone would hide by returning an empty array.
    empty.history.clear();
    QVERIFY(empty.toJson().value("history"_L1).isArray());
    QVERIFY(empty.toJson().value("history"_L1).toArray().isEmpty());
}

void TestProofPacket::roundTrip()
{
    const ProofPacket packet = samplePacket();
    // Decodes from text rather than from the object in memory, so anything the written form loses
    // shows up as a difference.
    const auto decoded =
        ProofPacket::fromJson(QJsonDocument::fromJson(JsonCodec::encodePretty(packet.toJson())).object());
    // Has to come before the dereference below: a failed decode leaves nothing to compare.
    QVERIFY(decoded);
    QCOMPARE(*decoded, packet);
}

void TestProofPacket::everyKeyIsRequired_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"exportedAt", "report", "history", "diagnostics", "incidents", "systemStatus"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestProofPacket::everyKeyIsRequired()
{
    QFETCH(QString, key);
    QJsonObject object = samplePacket().toJson();
    // Two refusals are checked in turn: first with the key absent, then with the key present but
    // null. The other five keys stay valid, so only this one can cause the refusal.
    object.remove(key);
    QVERIFY(!ProofPacket::fromJson(object));
    object.insert(key, QJsonValue::Null);
    QVERIFY(!ProofPacket::fromJson(object));
}

QTEST_GUILESS_MAIN(TestProofPacket)
#include "tst_proofpacket.moc"
