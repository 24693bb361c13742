#pragma once

#include "Models/Clock.h"
#include "Models/Diagnostics.h"
#include "Models/Incident.h"
#include "Services/DataFile.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

// The incident register and its file "incidents.json": loaded once at
// construction, rewritten whole after every change. Lives on the GUI thread; the file is
// encoded and written on the DataFileWriter.
class IncidentStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentStore)
    Q_PROPERTY(QList<IncidentRecord> records READ records NOTIFY recordsChanged)

public:
    // The register is capped at this many records after every merge.
    static constexpr qsizetype maximumRecords = 800;

    explicit IncidentStore(std::optional<QString> filePath = std::nullopt, QObject *parent = nullptr,
                           Clock clock = systemNow);

    // In register order: open first, then more severe, then most recently seen.
    const QList<IncidentRecord> &records() const { return m_records; }

    // Folds one refresh's findings in: warnings and errors update or open their
    // incident, open incidents not seen this time are closed. Always saves.
    void merge(const QList<DiagnosticFinding> &findings, const QDateTime &observedAt);
    // Close or reopen the first record with the given record's id; no match
    // changes and writes nothing.
    void markResolved(const IncidentRecord &record);
    void reopen(const IncidentRecord &record);

    static bool registerPrecedes(const IncidentRecord &a, const IncidentRecord &b);

signals:
    void recordsChanged();

private:
    void save();
    qsizetype indexOf(const QUuid &id) const;

    QList<IncidentRecord> m_records;
    std::shared_ptr<DataFile> m_file;
    Clock m_clock;
};
