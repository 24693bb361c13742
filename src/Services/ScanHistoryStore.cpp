/*
 * Keeps a newest-first list of scan summaries in memory and mirrors it to a JSON file. The
 * constructor fills the list from the file; each record then flattens a report into one snapshot,
 * puts it in front, trims the tail and hands the whole list to the file writer.
 */
#include "Services/ScanHistoryStore.h"

#include "Models/JsonCodec.h"

using namespace Qt::StringLiterals;

ScanHistoryStore::ScanHistoryStore(std::optional<QString> filePath, QObject *parent, Clock clock)
    : QObject(parent), m_file(std::make_shared<DataFile>(
                           filePath ? std::move(*filePath) : defaultStoragePath(), std::move(clock)))
{
    DataFile::removeLeftoversLater(m_file->path());
    // Loaded as written: neither sorted nor trimmed, and nothing is written at start.
    if (const auto array = m_file->readArray()) {
        // A list that does not decode leaves the history empty and marks the file as damaged;
        // nothing is half loaded.
        if (auto decoded = decodeRecordList<ScanSnapshot>(*array))
            m_snapshots = std::move(*decoded);
        else
            m_file->markDamaged();
    }
}

QString ScanHistoryStore::defaultStoragePath()
{
    return DataFile::defaultPath(u"history.json"_s);
}

void ScanHistoryStore::record(const SyncHealthReport &report)
{
    ScanSnapshot snapshot;
    snapshot.id = QUuid::createUuid();
    snapshot.timestamp = report.generatedAt;
    snapshot.score = report.score;
    snapshot.status = report.status;
    snapshot.safeToClose = report.safeToClose;
    snapshot.blockerCount = report.blockers.size();
    snapshot.pendingUploads = report.metrics.pendingUploads;
    snapshot.localAvailabilityScore = report.localAvailabilityScore;
    // The report's blockers come most serious first.
    if (!report.blockers.isEmpty()) {
        const SyncBlocker &top = report.blockers.constFirst();
        snapshot.topBlockerReason = top.reason;
        snapshot.topBlockerFilePath = top.filePath;
        snapshot.topBlockerFolderName = top.folderName;
    }

    m_snapshots.prepend(std::move(snapshot));
    emit snapshotsChanged();
    // With 200 held, the first signal shows 201 entries and the second the trimmed 200.
    if (m_snapshots.size() > maximumSnapshots) {
        m_snapshots.resize(maximumSnapshots);
        emit snapshotsChanged();
    }
    save();
}

void ScanHistoryStore::save()
{
    // The list is captured by value, so later records cannot change what is being encoded.
    DataFile::save(m_file, [snapshots = m_snapshots] { return encodeRecordList(snapshots); });
}
