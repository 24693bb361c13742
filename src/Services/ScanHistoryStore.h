#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"
#include "Services/DataFile.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

// The scan history and its file "history.json": one snapshot per completed scan,
// newest first, at most maximumSnapshots after every record. Loaded once at
// construction, rewritten whole after every record. Lives on the GUI thread; the file is
// encoded and written on the DataFileWriter.
class ScanHistoryStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanHistoryStore)
    Q_PROPERTY(QList<ScanSnapshot> snapshots READ snapshots NOTIFY snapshotsChanged)

public:
    static constexpr qsizetype maximumSnapshots = 200;

    explicit ScanHistoryStore(std::optional<QString> filePath = std::nullopt, QObject *parent = nullptr,
                              Clock clock = systemNow);

    // Newest first. A loaded file keeps its order and length until the next record.
    const QList<ScanSnapshot> &snapshots() const { return m_snapshots; }

    // Puts the report's snapshot first, trims to maximumSnapshots and saves.
    void record(const SyncHealthReport &report);

signals:
    void snapshotsChanged();

private:
    static QString defaultStoragePath();
    void save();

    QList<ScanSnapshot> m_snapshots;
    std::shared_ptr<DataFile> m_file;
};
