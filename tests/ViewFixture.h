#pragma once

// Shared by the view tests: a real coordinator whose stores live in a fresh folder and
// whose watchlist is one of a few fixtures, so real scans give each health state.

#include "FileFixture.h"
#include "Platform/CloudFileSystem.h"
#include "Platform/FileReveal.h"
#include "Services/AppUpdateService.h"
#include "Services/WatchlistStore.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/AppBackdropView.h"
#include "Views/ViewSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace ViewFixture {

using namespace Qt::StringLiterals;

// safe: an empty folder inside the cloud drive (score 100); warning: one folder outside it
// (score 84); danger: three missing folders (score 60).
enum class Scenario
{
    safe,
    warning,
    danger
};

inline QString cloudDriveRoot()
{
    return QDir::homePath() + u"/Library/Mobile Documents/com~apple~CloudDocs"_s;
}

inline FileFixture::TemporaryDir makeTemporaryDir()
{
    return FileFixture::temporaryDir(u"view"_s);
}

inline void clearSettings()
{
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear();
}

// A coordinator with its stores under dir and an empty watchlist.
DashboardViewModel *makeCoordinator(const QString &dir);
// The same with a scan engine, panels, file reveal and clock of the test's own (each
// null or empty for the real one).
DashboardViewModel *makeCoordinator(const QString &dir, std::unique_ptr<ICloudScanEngine> engine,
                                    std::unique_ptr<FilePanels> panels, std::unique_ptr<FileReveal> reveal,
                                    Clock clock = {});
// The same with probes of the test's own: every fixture coordinator is made here.
DashboardViewModel *makeCoordinator(const QString &dir, std::unique_ptr<ICloudScanEngine> engine,
                                    std::unique_ptr<PlatformDiagnosticsService> diagnostics,
                                    std::unique_ptr<SystemStatusService> status,
                                    std::unique_ptr<FilePanels> panels, std::unique_ptr<FileReveal> reveal,
                                    Clock clock);

// Waits until no refresh is under way: each wait ends when the coordinator says the
// refresh did.
inline bool waitIdle(DashboardViewModel *coordinator)
{
    QSignalSpy scanning(coordinator, &DashboardViewModel::isScanningChanged);
    QDeadlineTimer deadline(60'000);
    while (coordinator->isScanning() && !deadline.hasExpired())
        scanning.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return !coordinator->isScanning();
}

// Points the coordinator's watchlist at the folders of the scenario, made under dir.
inline void watch(DashboardViewModel *coordinator, const QString &dir, Scenario scenario)
{
    WatchlistStore *watchlist = coordinator->watchlist();
    while (!watchlist->folders().isEmpty())
        watchlist->removeFolder(watchlist->folders().first().id);
    switch (scenario) {
    case Scenario::safe: {
        const QString folder = cloudDriveRoot() + u"/"_s + QDir(dir).dirName();
        QDir().mkpath(folder);
        watchlist->addFolder(QUrl::fromLocalFile(folder));
        break;
    }
    case Scenario::warning: {
        const QString folder = dir + u"/outside"_s;
        QDir().mkpath(folder);
        watchlist->addFolder(QUrl::fromLocalFile(folder));
        break;
    }
    case Scenario::danger:
        for (const char *name : {"gone-a", "gone-b", "gone-c"}) {
            const QString folder = dir + u"/"_s + QLatin1StringView(name);
            QDir().mkpath(folder);
            watchlist->addFolder(QUrl::fromLocalFile(folder));
            QDir(folder).removeRecursively();
        }
        break;
    }
    // Watchlist changes start refreshes of their own; let them end.
    QTest::qWait(0);
    waitIdle(coordinator);
}

// Runs one refresh to its end.
inline bool refreshAndWait(DashboardViewModel *coordinator)
{
    waitIdle(coordinator);
    QSignalSpy reports(coordinator, &DashboardViewModel::reportChanged);
    coordinator->refresh();
    return waitIdle(coordinator) && reports.count() >= 1;
}

inline AppUpdateService *makeUpdateService(QList<QUrl> *opened = nullptr)
{
    return new AppUpdateService(BundleInfo::mainDictionary(), BundleInfo::mainBundlePath(),
                                [opened](const QUrl &url) {
                                    if (opened)
                                        opened->append(url);
                                });
}

// The relative luminance of a colour (WCAG), from 0 (black) to 1 (white).
inline qreal luminance(const QColor &color)
{
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The contrast ratio of two opaque colours (WCAG), from 1 to 21.
inline qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// A window holding one page in front of the backdrop of the current look, as the tab shell
// shows it.
inline std::unique_ptr<QWidget> backdropHost(QWidget *page, QSize size)
{
    auto host = std::make_unique<QWidget>();
    ViewSettings &settings = ViewSettings::instance();
    auto *backdrop = new AppBackdropView(settings.visualStyle(), settings.motionEnabled(), host.get());
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    host->resize(size);
    backdrop->setGeometry(QRect(QPoint(), size));
    backdrop->lower();
    return host;
}

} // namespace ViewFixture
