/*
 * Builds the coordinator for the view tests, with its watchlist, history and incidents in JSON
 * files under one folder. The overloads form a chain: each fills in what its caller left out and
 * passes the rest on, and the last one creates the object. That folder has to last as long as the
 * coordinator, whose stores keep their files there.
 */
#include "ViewFixture.h"

#include "Services/GuardrailNotificationService.h"
#include "Services/IncidentStore.h"
#include "Services/PlatformDiagnosticsService.h"
#include "Services/ScanHistoryStore.h"
#include "Services/SystemStatusService.h"
#include "fakes/FakeCommandRunner.h"
#include "fakes/FakeNotificationCenter.h"

DashboardViewModel *ViewFixture::makeCoordinator(const QString &dir)
{
    return makeCoordinator(dir, nullptr, nullptr, nullptr);
}

DashboardViewModel *ViewFixture::makeCoordinator(const QString &dir, std::unique_ptr<ICloudScanEngine> engine,
                                                 std::unique_ptr<FilePanels> panels,
                                                 std::unique_ptr<FileReveal> reveal, Clock clock)
{
    // Every tool fails and nothing runs: the probes answer at once and add no findings of
    // this machine.
    auto runner = std::make_shared<FakeCommandRunner>();
    // The probes are built without the clock, so a test's own clock reaches only the coordinator.
    return makeCoordinator(dir, std::move(engine), std::make_unique<PlatformDiagnosticsService>(runner),
                           std::make_unique<SystemStatusService>(runner), std::move(panels),
                           std::move(reveal), std::move(clock));
}

DashboardViewModel *ViewFixture::makeCoordinator(const QString &dir, std::unique_ptr<ICloudScanEngine> engine,
                                                 std::unique_ptr<PlatformDiagnosticsService> diagnostics,
                                                 std::unique_ptr<SystemStatusService> status,
                                                 std::unique_ptr<FilePanels> panels,
                                                 std::unique_ptr<FileReveal> reveal, Clock clock)
{
    // No parent is passed, so the caller has to delete the result. The no-home folder is not
    // created here and keeps the watchlist store off the user's real home. An empty clock is
    // replaced by systemNow, so the coordinator is always given one it can call.
    return new DashboardViewModel(
        std::make_unique<WatchlistStore>(dir + u"/watchlist.json"_s, dir + u"/no-home"_s),
        std::make_unique<ScanHistoryStore>(dir + u"/history.json"_s), std::move(engine),
        std::move(diagnostics), std::move(status),
        std::make_unique<IncidentStore>(dir + u"/incidents.json"_s),
        // No centre: the verdict notifications go nowhere.
        std::make_unique<GuardrailNotificationService>(std::make_unique<FakeNotificationCenter>()),
        std::move(panels), std::move(reveal), DashboardViewModel::makeRefreshTimer,
        clock ? std::move(clock) : Clock(systemNow));
}
