/*
 * Keeps the incident list in memory, folds new findings into it and hands a copy to the data file
 * after each change. Construction fills the list from disk without a signal. From then on merge
 * rebuilds it from a batch of findings, while markResolved and reopen edit one record in place,
 * found by id. When they change the list, all three update m_records, emit recordsChanged and save
 * last.
 */
#include "Services/IncidentStore.h"

#include "Models/JsonCodec.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

// m_file is declared before m_clock, so clock is copied into the DataFile before it is moved into
// m_clock.
IncidentStore::IncidentStore(std::optional<QString> filePath, QObject *parent, Clock clock)
    : QObject(parent),
      m_file(std::make_shared<DataFile>(
          filePath ? std::move(*filePath) : DataFile::defaultPath(u"incidents.json"_s), clock)),
      m_clock(std::move(clock))
{
    DataFile::removeLeftoversLater(m_file->path());
    // Loaded as written: no sorting, no cap, duplicates and odd fields kept.
    if (const auto array = m_file->readArray()) {
        if (auto decoded = decodeRecordList<IncidentRecord>(*array))
            m_records = std::move(*decoded);
        else
            m_file->markDamaged();
    }
}

// Records equal in all three keys precede neither way, so the stable sort in merge leaves them in
// the order they had.
bool IncidentStore::registerPrecedes(const IncidentRecord &a, const IncidentRecord &b)
{
    if (a.isResolved != b.isResolved)
        return !a.isResolved;
    if (a.severity != b.severity)
        return sortRank(a.severity) > sortRank(b.severity);
    return a.lastSeen > b.lastSeen;
}

void IncidentStore::merge(const QList<DiagnosticFinding> &findings, const QDateTime &observedAt)
{
    QList<IncidentRecord> working = m_records;

    // Where two stored records share a fingerprint, the later one is the one updated.
    QHash<QString, qsizetype> index;
    index.reserve(working.size());
    for (qsizetype i = 0; i < working.size(); ++i)
        index.insert(working.at(i).fingerprint, i);

    QList<const DiagnosticFinding *> actionable;
    // Tells the closing pass which open records to spare. Findings below warning do not enter, so
    // an incident whose finding drops to info is closed.
    QSet<QString> active;
    for (const DiagnosticFinding &finding : findings) {
        if (finding.severity == DiagnosticSeverity::warning ||
            finding.severity == DiagnosticSeverity::error) {
            actionable.append(&finding);
            active.insert(IncidentRecord::fingerprintOf(finding));
        }
    }

    for (const DiagnosticFinding *finding : std::as_const(actionable)) {
        const QString fingerprint = IncidentRecord::fingerprintOf(*finding);
        const auto found = index.constFind(fingerprint);
        if (found != index.cend()) {
            // id, fingerprint and firstSeen stay as stored. Two findings that match one stored
            // record both count, so 3 occurrences become 5.
            IncidentRecord &record = working[*found];
            record.domain = finding->domain;
            record.severity = finding->severity;
            record.title = finding->title;
            record.lastDetail = finding->detail;
            record.lastSeen = observedAt;
            // A count loaded at the largest value stays there rather than overflow.
            if (record.occurrences < std::numeric_limits<qint64>::max())
                record.occurrences += 1;
            record.isResolved = false;
            record.resolvedAt.reset();
        } else {
            // Not added to the index: a second finding of this merge with the
            // same fingerprint opens a record of its own.
            IncidentRecord record;
            record.id = QUuid::createUuid();
            record.fingerprint = fingerprint;
            record.domain = finding->domain;
            record.severity = finding->severity;
            record.title = finding->title;
            record.lastDetail = finding->detail;
            record.firstSeen = observedAt;
            record.lastSeen = observedAt;
            record.occurrences = 1;
            record.isResolved = false;
            working.append(std::move(record));
        }
    }

    for (IncidentRecord &record : working) {
        // Records resolved earlier keep their resolvedAt. Without a warning or error in findings,
        // every open record is closed here.
        if (!record.isResolved && !active.contains(record.fingerprint)) {
            record.isResolved = true;
            record.resolvedAt = observedAt;
        }
    }

    std::stable_sort(working.begin(), working.end(), registerPrecedes);
    // After the sort the cut falls on the tail: of 805 records the last 5 go, open ones too if
    // more than 800 are open. The check is needed because resize would pad a shorter list with
    // blank records.
    if (working.size() > maximumRecords)
        working.resize(maximumRecords);

    m_records = std::move(working);
    emit recordsChanged();
    save();
}

qsizetype IncidentStore::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).id == id)
            return i;
    }
    return -1;
}

// The record keeps its position in the list; register order is restored by the next merge.
void IncidentStore::markResolved(const IncidentRecord &record)
{
    const qsizetype i = indexOf(record.id);
    if (i < 0)
        return;
    // Two changes of the published list, each announced.
    m_records[i].isResolved = true;
    emit recordsChanged();
    m_records[i].resolvedAt = m_clock();
    emit recordsChanged();
    save();
}

// The next merge closes the incident again unless its fingerprint is among the warnings and errors
// given there.
void IncidentStore::reopen(const IncidentRecord &record)
{
    const qsizetype i = indexOf(record.id);
    if (i < 0)
        return;
    m_records[i].isResolved = false;
    emit recordsChanged();
    m_records[i].resolvedAt.reset();
    emit recordsChanged();
    save();
}

void IncidentStore::save()
{
    // A failed write leaves the register in memory; the next change writes it again.
    DataFile::save(m_file, [records = m_records] { return encodeRecordList(records); });
}
