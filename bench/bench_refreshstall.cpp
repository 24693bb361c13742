// Longest stall of the GUI event loop while the coordinator runs refresh cycles
// over one watched folder, with the whole dashboard shown and redrawn for every new
// report. Run by hand:
//   bench_refreshstall FOLDER [CYCLES]
// FOLDER is typically a tree made by bench/make-tree. The program uses a data and
// settings folder of its own under the system temporary folder; without a display it
// draws offscreen.

#include "Services/WatchlistStore.h"
#include "StallMeter.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Tells which single event took longest on the GUI thread, and for whom.
class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;
    qint64 longestNs = 0;
    QString longestWhat;
    int depth = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        ++depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 spent = timer.nsecsElapsed();
        if (--depth == 0 && spent > longestNs) {
            longestNs = spent;
            longestWhat = QString::fromLatin1(receiver->metaObject()->className()) + u" event "_s +
                          QString::number(int(event->type()));
        }
        return handled;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [CYCLES]\n", argv[0]);
        return 2;
    }
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;
    // Before the first settings object or data path is made.
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(u"config"_s)));

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int cycles = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "not a folder: %s\n", qPrintable(folder));
        return 2;
    }

    DashboardViewModel coordinator;
    for (const WatchFolder &watched : coordinator.watchlist()->folders())
        coordinator.watchlist()->removeFolder(watched.id);
    coordinator.watchlist()->addFolder(QUrl::fromLocalFile(folder));

    // The whole dashboard, shown: its showing starts one refresh, which ends before the
    // measured cycles begin.
    DashboardView dashboard(&coordinator);
    dashboard.resize(1100, 900);
    dashboard.show();
    {
        QEventLoop settle;
        QObject::connect(&coordinator, &DashboardViewModel::isScanningChanged, &settle, [&] {
            if (!coordinator.isScanning()) {
                // The first report is published and drawn: the verdict is on screen.
                std::printf("launch to first report shown: %.0f ms\n", sinceLaunch.nsecsElapsed() / 1e6);
                QTimer::singleShot(500, &settle, &QEventLoop::quit);
            }
        });
        if (coordinator.isScanning())
            settle.exec();
    }

    StallMeter meter;

    std::printf("folder %s\n", qPrintable(folder));
    qint64 worstGapNs = 0;
    app.longestNs = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QEventLoop loop;
        qint64 publishStartNs = 0;
        qint64 publishNs = 0;
        const auto published = QObject::connect(&coordinator, &DashboardViewModel::reportChanged, &loop,
                                                [&] { publishStartNs = meter.elapsedNs(); });
        const auto connection =
            QObject::connect(&coordinator, &DashboardViewModel::isScanningChanged, &loop, [&] {
                if (!coordinator.isScanning())
                    publishNs = meter.elapsedNs() - publishStartNs;
                if (!coordinator.isScanning())
                    // Let the queued notification step run inside the measured window too.
                    QTimer::singleShot(200, &loop, &QEventLoop::quit);
            });
        meter.start();
        QElapsedTimer call;
        call.start();
        coordinator.refresh();
        const qint64 refreshNs = call.nsecsElapsed();
        loop.exec();
        meter.stop();
        QObject::disconnect(connection);
        QObject::disconnect(published);
        const qint64 cycleNs = meter.elapsedNs() - 200'000'000;
        worstGapNs = std::max(worstGapNs, meter.longestGapNs());
        std::printf("longest event %.2f ms: %s\n", app.longestNs / 1e6, qPrintable(app.longestWhat));
        app.longestNs = 0;
        std::printf(
            "cycle %d: files %lld, blockers %lld, refresh() %.3f ms, publishing %.2f ms, cycle %.0f ms, "
            "longest loop gap %.2f ms\n",
            cycle, static_cast<long long>(coordinator.report().metrics.totalFiles),
            static_cast<long long>(coordinator.report().blockers.size()), refreshNs / 1e6, publishNs / 1e6,
            cycleNs / 1e6, meter.longestGapNs() / 1e6);
    }
    std::printf("longest GUI event-loop stall over %d cycles: %.2f ms\n", cycles, worstGapNs / 1e6);
    return 0;
}
