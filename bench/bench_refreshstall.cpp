// Longest stall of the GUI event loop in each step of the refresh cycle, with the whole
// main window shown and every store full: 800 incidents, 200 history snapshots, and a
// watched folder whose scan gives 10,000 blockers. Run by hand:
//   bench_refreshstall [CYCLES]
// The folder is listed, not read from a disk. The program uses a data and settings folder
// of its own under the system temporary folder; without a display it draws offscreen.
//
// Each event the GUI thread handles is charged to one step: "timer" for the refresh
// timer's firing up to the start of the scan, "scan results" for the continuations
// before the report is published, "publishing" for the event that publishes it, "redraw"
// for everything after it.

#include "BenchFixture.h"
#include "Models/Incident.h"
#include "Models/JsonCodec.h"
#include "Platform/CloudFileSystem.h"
#include "Services/AppUpdateService.h"
#include "Services/DataFile.h"
#include "Services/ICloudScanEngine.h"
#include "Services/IncidentStore.h"
#include "Services/ScanHistoryStore.h"
#include "Services/WatchlistStore.h"
#include "StallMeter.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/MainTabShellView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

enum Step
{
    timerStep,
    scanStep,
    publishStep,
    redrawStep,
    stepCount
};
const std::array<const char *, stepCount> stepNames{"timer", "scan results", "publishing", "redraw"};

// Charges each outermost event's time to the step it belongs to.
class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;
    std::array<qint64, stepCount> longestNs{};
    std::array<QString, stepCount> longestWhat;
    bool scanning = false;
    // Set during an event: the timer fired, the scan started, the report was published.
    bool firedTimer = false;
    bool scanStarted = false;
    bool published = false;
    // Whether this cycle's report is out.
    bool afterPublish = false;
    int depth = 0;

    void reset()
    {
        longestNs.fill(0);
        longestWhat.fill(QString());
        afterPublish = false;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth == 0)
            firedTimer = scanStarted = published = false;
        ++depth;
        // Named before: an event may delete its receiver (a deferred delete does).
        const char *receiverClass = receiver->metaObject()->className();
        const int eventType = int(event->type());
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 spent = timer.nsecsElapsed();
        if (--depth == 0) {
            Step step = redrawStep;
            if (firedTimer || scanStarted)
                step = timerStep;
            else if (published)
                step = publishStep;
            else if (scanning)
                step = scanStep;
            else if (!afterPublish)
                step = timerStep;
            if (spent > longestNs[step]) {
                longestNs[step] = spent;
                longestWhat[step] =
                    QString::fromLatin1(receiverClass) + u" event "_s + QString::number(eventType);
            }
        }
        return handled;
    }
};

// One watched folder of uploaded files and, as many again, files not yet uploaded.
class ListedFileSystem final : public CloudFileSystem
{
public:
    ListedFileSystem(const QString &folder, int blockers) : m_folder(folder)
    {
        for (int i = 0; i < 2 * blockers; ++i) {
            CloudItemValues values;
            values.isDirectory = false;
            values.isUbiquitousItem = true;
            values.isUploaded = i % 2 == 0;
            values.contentModificationDate = QDateTime::currentDateTimeUtc().addDays(-1 - i % 30);
            m_items.append(
                {QFile::encodeName(folder + u"/Folder %1/file-%2.txt"_s.arg(i / 100).arg(i)), values});
        }
    }
    std::optional<bool> exists(const QString &path, std::stop_token = {}) const override
    {
        return path == m_folder;
    }
    std::optional<CloudItemValues> readValues(const QString &) const override { return std::nullopt; }
    void walk(const QString &folder, const Visitor &visit) const override
    {
        if (folder != m_folder)
            return;
        for (const auto &[path, values] : m_items)
            visit(CloudItem{path, &values});
    }

private:
    QString m_folder;
    QList<std::pair<QByteArray, CloudItemValues>> m_items;
};

QList<ScanSnapshot> fullHistory(const QString &folder)
{
    QList<ScanSnapshot> snapshots;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < int(ScanHistoryStore::maximumSnapshots); ++i) {
        const bool safe = i % 5 == 0;
        snapshots.append(ScanSnapshot{
            QUuid::createUuid(), now.addSecs(-90 * (i + 1)), safe ? 100 : 60 + i % 20,
            safe ? HealthState::safe : HealthState::danger, safe, safe ? 0 : 10'000, safe ? 0 : 10'000, 95,
            safe ? std::nullopt : std::optional(BlockerReason::notUploaded),
            safe ? std::nullopt : std::optional(folder + u"/Folder 0/file-1.txt"_s),
            safe ? std::nullopt : std::optional(u"Bench"_s)});
    }
    return snapshots;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;
    // Before the first settings object or data path is made; the home holds the cloud drive.
    qputenv("HOME", QFile::encodeName(sandbox.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(u"config"_s)));
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // A folder on disk instead of the listed one: bench_refreshstall CYCLES FOLDER.
    const QString onDisk =
        argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString();
    constexpr int blockers = 10'000;

    const QString folder = sandbox.path() + u"/Library/Mobile Documents/com~apple~CloudDocs/Bench"_s;
    const QString incidents = sandbox.filePath(u"incidents.json"_s);
    const QString history = sandbox.filePath(u"history.json"_s);
    if (!DataFile::writeAtomically(incidents, QJsonDocument(BenchFixture::fullRegister()).toJson()) ||
        !DataFile::writeAtomically(history, JsonCodec::encodePretty(encodeRecordList(fullHistory(folder)))))
        return 1;

    // The refresh timer is the bench's own: each cycle fires it once.
    std::function<void()> fireTimer;
    const auto timerFactory = [&fireTimer](std::chrono::milliseconds, std::function<void()> onFire) {
        fireTimer = std::move(onFire);
        return std::make_unique<QObject>();
    };
    DashboardViewModel coordinator(
        std::make_unique<WatchlistStore>(sandbox.filePath(u"watchlist.json"_s), sandbox.filePath(u"none"_s)),
        std::make_unique<ScanHistoryStore>(history),
        onDisk.isEmpty() ? std::make_unique<ICloudScanEngine>(
                               1200, systemNow, std::make_shared<ListedFileSystem>(folder, blockers))
                         : std::make_unique<ICloudScanEngine>(),
        nullptr, nullptr, std::make_unique<IncidentStore>(incidents), nullptr, nullptr, nullptr,
        timerFactory);
    coordinator.watchlist()->addFolder(QUrl::fromLocalFile(onDisk.isEmpty() ? folder : onDisk));
    QObject::connect(&coordinator, &DashboardViewModel::isScanningChanged, &app, [&] {
        app.scanning = coordinator.isScanning();
        app.scanStarted = app.scanStarted || app.scanning;
    });
    QObject::connect(&coordinator, &DashboardViewModel::reportChanged, &app, [&] {
        app.published = true;
        app.afterPublish = true;
    });

    // The whole main window on the overview: its showing starts the refresh timer and
    // one refresh, which ends before the measured cycles begin.
    AppUpdateService updates(BundleInfo::mainDictionary(), BundleInfo::mainBundlePath(), [](const QUrl &) {});
    MainTabShellView window(&coordinator, &updates);
    window.resize(1100, 900);
    window.show();
    coordinator.startAutoRefreshIfNeeded();
    // Runs the loop until a report has been published and no scan runs, then afterMs more.
    const auto settle = [&](int afterMs) {
        QEventLoop loop;
        const auto done = [&] {
            if (app.afterPublish && !coordinator.isScanning())
                QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
        };
        QObject::connect(&coordinator, &DashboardViewModel::isScanningChanged, &loop, done);
        done();
        loop.exec();
    };
    settle(0);
    // The first report is published and drawn: the verdict is on screen.
    std::printf("launch to first report shown: %.0f ms\n", sinceLaunch.nsecsElapsed() / 1e6);
    settle(500);
    if (!fireTimer) {
        std::fprintf(stderr, "the refresh timer was not armed\n");
        return 1;
    }
    std::printf("stores: %lld incidents, %lld snapshots; scan: %lld blockers\n",
                static_cast<long long>(coordinator.incidents().size()),
                static_cast<long long>(coordinator.fullHistory().size()),
                static_cast<long long>(coordinator.report().blockers.size()));

    StallMeter meter;
    std::array<qint64, stepCount> worstNs{};
    qint64 worstGapNs = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        app.reset();
        meter.start();
        QTimer::singleShot(0, &app, [&] {
            app.firedTimer = true;
            fireTimer();
        });
        // The queued notification and the redraw run inside the measured window too.
        settle(300);
        meter.stop();
        worstGapNs = std::max(worstGapNs, meter.longestGapNs());
        std::printf("cycle %d: longest loop gap %.2f ms\n", cycle, meter.longestGapNs() / 1e6);
        for (int step = 0; step < stepCount; ++step) {
            worstNs[step] = std::max(worstNs[step], app.longestNs[step]);
            std::printf("  %-12s %8.2f ms  %s\n", stepNames[step], app.longestNs[step] / 1e6,
                        qPrintable(app.longestWhat[step]));
        }
    }
    std::printf("longest stall over %d cycles:", cycles);
    for (int step = 0; step < stepCount; ++step)
        std::printf(" %s %.2f ms;", stepNames[step], worstNs[step] / 1e6);
    std::printf(" loop gap %.2f ms\n", worstGapNs / 1e6);
    return 0;
}
