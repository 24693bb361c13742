// Time of one history record on a full history and of one watchlist addition: what runs
// on the GUI thread (the change; a record once per refresh), and the time until the
// DataFileWriter has encoded and written the file.
#include "Services/DataFileWriter.h"
#include "Services/ScanHistoryStore.h"
#include "Services/WatchlistStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Times come in as nanoseconds and print as milliseconds. The list is taken by value, so the sort
// leaves the caller's order alone. It must hold at least one entry. With 300 runs the median is
// index 150, p95 index 285 and the maximum index 299.
void printTimes(const char *what, QList<qint64> times, qint64 bytes)
{
    std::sort(times.begin(), times.end());
    const qsizetype runs = times.size();
    std::printf("%s: median %.3f ms, p95 %.3f ms, max %.3f ms, file %lld bytes\n", what,
                times.at(runs / 2) / 1e6, times.at(runs * 95 / 100) / 1e6, times.last() / 1e6,
                static_cast<long long>(bytes));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    SyncHealthReport report;
    report.status = HealthState::danger;
    report.score = 42;
    report.localAvailabilityScore = 88;
    report.generatedAt = QDateTime::currentDateTimeUtc();
    report.metrics.pendingUploads = 12;
    for (int i = 0; i < 30; ++i) {
        report.blockers.append(
            {QUuid::createUuid(), u"/home/someone/Documents/Projects/deep/path/file-%1.txt"_s.arg(i),
             u"Projects"_s, BlockerReason::stalledUpload, u"Waiting to upload"_s, std::nullopt});
    }

    const QString historyPath = dir.filePath(u"history.json"_s);
    ScanHistoryStore history(historyPath);
    // Filled to the cap before timing, so the measured records meet a full history, not a growing
    // one.
    for (int i = 0; i < ScanHistoryStore::maximumSnapshots; ++i)
        history.record(report);
    // Lets the writes queued by the fill finish, or the first timed run would wait for them too.
    DataFileWriter::instance().waitForIdle();
    QList<qint64> times;
    QList<qint64> written;
    for (int run = 0; run < 300; ++run) {
        QElapsedTimer timer;
        timer.start();
        history.record(report);
        times.append(timer.nsecsElapsed());
        // Both figures come from one timer, so the written time includes the change itself.
        // Waiting here also keeps one run's write out of the next run.
        DataFileWriter::instance().waitForIdle();
        written.append(timer.nsecsElapsed());
    }
    printTimes("history record, GUI thread, 200 entries", times, QFileInfo(historyPath).size());
    printTimes("history record until written", written, QFileInfo(historyPath).size());

    const QString watchlistPath = dir.filePath(u"watchlist.json"_s);
    WatchlistStore watchlist(watchlistPath, dir.path());
    times.clear();
    written.clear();
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        // 7919 shares no factor with 1000, so the 100 names all differ and arrive out of order (0,
        // 919, 838, 757 and so on), which gives the sort work to do.
        watchlist.addFolder(QUrl::fromLocalFile(u"/home/someone/Folder %1"_s.arg(i * 7919 % 1000)));
        times.append(timer.nsecsElapsed());
        DataFileWriter::instance().waitForIdle();
        written.append(timer.nsecsElapsed());
    }
    printTimes("watchlist add + sort, GUI thread, up to 100 folders", times, QFileInfo(watchlistPath).size());
    printTimes("watchlist add until written", written, QFileInfo(watchlistPath).size());
    return 0;
}
