/*
 * Writes and reads the support document by delegating each nested record to its own JSON form.
 * Reading is all or nothing across the whole packet.
 */
#include "Models/ProofPacket.h"

#include "Models/JsonCodec.h"

using namespace Qt::StringLiterals;

QJsonObject ProofPacket::toJson() const
{
    return {
        {"exportedAt"_L1, JsonCodec::dateText(exportedAt)}, {"report"_L1, report.toJson()},
        {"history"_L1, encodeRecordList(history)},          {"diagnostics"_L1, encodeRecordList(diagnostics)},
        {"incidents"_L1, encodeRecordList(incidents)},      {"systemStatus"_L1, systemStatus.toJson()},
    };
}

std::optional<ProofPacket> ProofPacket::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    ProofPacket packet;
    packet.exportedAt = r.date("exportedAt"_L1);
    // Parsed by a separate reader, so its outcome is kept as an optional until the common check.
    const auto report = SyncHealthReport::fromJson(r.object("report"_L1));
    packet.history = r.list<ScanSnapshot>("history"_L1);
    packet.diagnostics = r.list<DiagnosticFinding>("diagnostics"_L1);
    packet.incidents = r.list<IncidentRecord>("incidents"_L1);
    const auto systemStatus = SystemStatusSnapshot::fromJson(r.object("systemStatus"_L1));
    // ok() covers this packet's keys and list elements; the two nested objects need their own
    // tests, which also make the dereferences below valid.
    if (!r.ok() || !report || !systemStatus)
        return std::nullopt;
    packet.report = *report;
    packet.systemStatus = *systemStatus;
    return packet;
}
