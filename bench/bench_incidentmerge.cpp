// Time of one incident merge on a full register (once per refresh): what runs on the GUI
// thread (the merge), and the time until the DataFileWriter has encoded and written the file.
#include "Services/DataFileWriter.h"
#include "Services/IncidentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    IncidentStore store(dir.filePath(u"incidents.json"_s));

    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Fill the register to its cap with distinct issues, most of them closed later.
    for (int round = 0; round < 8; ++round) {
        QList<DiagnosticFinding> findings;
        for (int i = 0; i < 100; ++i) {
            findings.append({QUuid::createUuid(), DiagnosticDomain::storage, DiagnosticSeverity::warning,
                             u"Issue %1-%2"_s.arg(round).arg(i), u"Some detail text of a finding"_s, start});
        }
        store.merge(findings, start.addSecs(round));
    }

    // A refresh of 40 findings against 800 records, half of them seen again.
    QList<DiagnosticFinding> refresh;
    for (int i = 0; i < 40; ++i) {
        refresh.append({QUuid::createUuid(), DiagnosticDomain::network,
                        i % 2 ? DiagnosticSeverity::error : DiagnosticSeverity::info, u"Issue 7-%1"_s.arg(i),
                        u"detail"_s, start});
    }
    constexpr int runs = 200;
    DataFileWriter::instance().waitForIdle();
    QList<qint64> times;
    QList<qint64> written;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        store.merge(refresh, start.addSecs(100 + run));
        times.append(timer.nsecsElapsed());
        DataFileWriter::instance().waitForIdle();
        written.append(timer.nsecsElapsed());
    }
    const auto print = [&store](const char *what, QList<qint64> list) {
        std::sort(list.begin(), list.end());
        std::printf("incident merge, %s, %lld records: median %.3f ms, p95 %.3f ms, max %.3f ms\n", what,
                    static_cast<long long>(store.records().size()), list.at(runs / 2) / 1e6,
                    list.at(runs * 95 / 100) / 1e6, list.last() / 1e6);
    };
    print("GUI thread", times);
    print("until written", written);
    return 0;
}
