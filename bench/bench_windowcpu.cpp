// CPU used by the process while the main window stands shown on the overview, in the
// default look with motion on. Run by hand on a real display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1366x900x24" bench_windowcpu [SECONDS] [WIDTHxHEIGHT]
// The program keeps its home, data and settings in a temporary folder of its own; the
// watchlist holds a cloud folder with files in every upload state, a folder outside the
// cloud drive and a missing one, so the overview shows a full report. After the first
// refresh has ended it measures SECONDS (default 20) and prints the process's CPU
// seconds per second, the backdrop's frames per second and the widget paints per second.

#include "BenchFixture.h"
#include "Services/WatchlistStore.h"
#include "SyncwardenApp.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/AppBackdropView.h"
#include "Views/MainTabShellView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts paint events: those of the backdrop are its frames.
class PaintCounter final : public QObject
{
public:
    QObject *backdrop = nullptr;
    long long frames = 0;
    long long paints = 0;
    QMap<QString, int> tally;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (qEnvironmentVariableIsSet("BENCH_TALLY"))
                tally[QString::fromLatin1(watched->metaObject()->className()) + u' ' +
                      watched->objectName()]++;
            if (watched == backdrop)
                ++frames;
        }
        return false;
    }
};

void writeFile(const QString &path, const QList<std::pair<const char *, const char *>> &attributes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("content\n");
    file.close();
    const QByteArray name = QFile::encodeName(path);
    for (const auto &[attribute, value] : attributes)
        setxattr(name.constData(), attribute, value, std::strlen(value), 0);
}

// A cloud folder with files uploaded, pending, failing and in conflict; a folder outside
// the cloud drive; a folder that is gone.
QStringList makeWatchedFolders(const QString &home)
{
    const QString cloud = home + u"/Library/Mobile Documents/com~apple~CloudDocs/Clients"_s;
    QDir().mkpath(cloud);
    for (int i = 0; i < 6; ++i)
        writeFile(cloud + u"/uploaded-%1.txt"_s.arg(i), {{"user.cloud.ubiquitous", "1"},
                                                         {"user.cloud.uploaded", "1"},
                                                         {"user.cloud.downloadingStatus", "current"}});
    writeFile(cloud + u"/pending.txt"_s,
              {{"user.cloud.ubiquitous", "1"}, {"user.cloud.uploaded", "0"}, {"user.cloud.uploading", "1"}});
    writeFile(cloud + u"/failing.txt"_s,
              {{"user.cloud.ubiquitous", "1"},
               {"user.cloud.uploaded", "0"},
               {"user.cloud.uploadingError", "The upload could not be completed."}});
    writeFile(cloud + u"/conflicted.txt"_s,
              {{"user.cloud.ubiquitous", "1"}, {"user.cloud.uploaded", "1"}, {"user.cloud.conflicts", "1"}});
    const QString outside = home + u"/Documents/Outside"_s;
    QDir().mkpath(outside);
    writeFile(outside + u"/draft.txt"_s, {});
    const QString gone = home + u"/Gone"_s;
    QDir().mkpath(gone);
    return {cloud, outside, gone};
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;
    BenchFixture::useSandbox(sandbox);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"tarnfield"_s);
    QApplication::setApplicationName(u"Syncwarden"_s);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QSize size(1100, 800);
    if (argc > 2) {
        const QStringList parts = QString::fromLatin1(argv[2]).split(u'x');
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }

    const QStringList folders = makeWatchedFolders(sandbox.filePath(u"home"_s));
    auto *coordinator = new DashboardViewModel;
    for (const WatchFolder &watched : coordinator->watchlist()->folders())
        coordinator->watchlist()->removeFolder(watched.id);
    for (const QString &folder : folders)
        coordinator->watchlist()->addFolder(QUrl::fromLocalFile(folder));
    QDir(folders.last()).removeRecursively();

    SyncwardenApp syncwarden(coordinator, nullptr, [] { return false; });
    PaintCounter counter;
    counter.backdrop = syncwarden.tabShell()->backdrop();
    app.installEventFilter(&counter);
    syncwarden.start();
    syncwarden.mainWindow()->resize(size);

    // The showing starts the first refresh; the measurement starts once it has ended.
    settle(500);
    QElapsedTimer waited;
    waited.start();
    while (coordinator->isScanning() && waited.elapsed() < 120'000)
        settle(100);
    settle(2000);
    std::printf("window %dx%d on the overview, report score %lld, %lld blockers\n",
                syncwarden.mainWindow()->width(), syncwarden.mainWindow()->height(),
                static_cast<long long>(coordinator->report().score),
                static_cast<long long>(coordinator->report().blockers.size()));

    counter.frames = 0;
    counter.paints = 0;
    counter.tally.clear();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    settle(seconds * 1000);
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%.1f s shown: %.3f CPU s per s, %.1f backdrop frames per s, %.0f widget paints per s\n",
                elapsed, cpu / elapsed, counter.frames / elapsed, counter.paints / elapsed);
    for (auto it = counter.tally.cbegin(); it != counter.tally.cend(); ++it)
        std::printf("%6d %s\n", it.value(), qPrintable(it.key()));
    return 0;
}
