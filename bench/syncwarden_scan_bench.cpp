// syncwarden-scan-bench [--report] [--repeat N] [--threads N] FOLDER...
// Scans the folders as one watchlist and prints, per run, the files counted, the seconds
// and the files per second; with --report, the report's JSON instead.
#include "Models/JsonCodec.h"
#include "Services/ICloudScanEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Returns the exit status too, so main can print the help and leave in one statement. The text
// goes to stderr, which keeps stdout for results alone.
int usage()
{
    std::fputs("usage: syncwarden-scan-bench [--report] [--repeat N] [--threads N] FOLDER...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    bool report = false;
    int repeat = 1;
    int threads = 0;
    QList<WatchFolder> folders;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == "--report"_L1) {
            report = true;
        } else if (argument == "--repeat"_L1 || argument == "--threads"_L1) {
            bool ok = false;
            // An option standing last has no value, so ok stays false and the check below ends the
            // run, just as it does for "abc", 0 or -3.
            const int value = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok) : 0;
            if (!ok || value < 1)
                return usage();
            (argument == "--repeat"_L1 ? repeat : threads) = value;
            // Steps over the value, which would otherwise be taken for a folder in the next round.
            ++i;
        } else if (argument.startsWith("--"_L1)) {
            return usage();
        } else {
            const QString path = QFileInfo(argument).absoluteFilePath();
            folders.append(WatchFolder{QUuid::createUuid(), QFileInfo(path).fileName(), path});
        }
    }
    if (folders.isEmpty())
        return usage();

    // threads is still 0 here when --threads was not given, as the loop refuses values below 1.
    // One engine serves all the runs.
    ICloudScanEngine engine(1200, systemNow, CloudFileSystem::create(threads));
    SyncHealthReport last;
    for (int run = 1; run <= repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        last = engine.scan(folders).result();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!report) {
            // A run timed at zero seconds prints 0 files/s instead of dividing by zero; 12,000
            // files in 0.5 s print 24000.
            std::printf("run %d: %lld files, %.6f s, %.0f files/s\n", run,
                        static_cast<long long>(last.metrics.totalFiles), seconds,
                        seconds > 0 ? double(last.metrics.totalFiles) / seconds : 0.0);
            // Output to a pipe is buffered in blocks; flushing shows each run as it ends.
            std::fflush(stdout);
        }
    }
    // Only the last run's report is printed: with --repeat 3 the first two are dropped.
    if (report) {
        const QByteArray json = JsonCodec::encodePretty(last.toJson());
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    }
    return 0;
}
