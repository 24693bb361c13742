#pragma once

#include "Models/Diagnostics.h"
#include "Models/Incident.h"
#include "Services/IncidentStore.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>

// What the GUI benchmarks start from.
namespace BenchFixture {

using namespace Qt::StringLiterals;

// A full register: the store's most records, 480 open, details of one to three lines.
inline QJsonArray fullRegister()
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    QJsonArray records;
    for (int i = 0; i < int(IncidentStore::maximumRecords); ++i) {
        IncidentRecord record;
        record.id = QUuid::createUuid();
        record.domain = allDiagnosticDomains[size_t(i) % allDiagnosticDomains.size()];
        record.severity = i % 3 == 0 ? DiagnosticSeverity::error : DiagnosticSeverity::warning;
        record.title = u"Incident %1 of the watched machine"_s.arg(i);
        record.fingerprint = rawValue(record.domain).toLower() + u"::"_s + record.title.toLower();
        record.lastDetail =
            u"Observed by the probes of this domain; the detail is long enough to wrap onto a "
            u"second line in a window of the smallest size, as real details often do. "_s.repeated(1 + i % 3);
        record.firstSeen = start.addSecs(i * 60);
        record.lastSeen = start.addSecs(i * 120);
        record.occurrences = 1 + i % 5;
        record.isResolved = i >= 480;
        if (record.isResolved)
            record.resolvedAt = record.lastSeen;
        records.append(record.toJson());
    }
    return records;
}

// Points HOME and the XDG data and settings folders into the sandbox, so nothing of the
// user's is read or written. Before the first settings object or data path is made.
inline void useSandbox(const QTemporaryDir &sandbox)
{
    qputenv("HOME", QFile::encodeName(sandbox.filePath(u"home"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(u"config"_s)));
}

} // namespace BenchFixture
