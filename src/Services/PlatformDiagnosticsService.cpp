/*
 * Probes the machine and turns the answers, together with a finished scan report, into one sorted
 * list of findings. collect queues the work on a single-thread executor, where collectNow runs one
 * method per domain in turn; each gathers its results in a DomainFindings and hands them over with
 * take. Commands, disk checks and system queries run on that executor, except the Finder count,
 * which is asked of the thread that owns m_mainContext. The destructor has to release both kinds
 * of waiting, on that thread and on a slow folder, before it can wait for the executor.
 */
#include "Services/PlatformDiagnosticsService.h"

#include "Models/FixedPoint.h"
#include "Platform/UserLocations.h"

#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Five minutes in milliseconds. The texts in systemFindings spell out the same limit, so the two
// have to change together.
constexpr qint64 scanFreshnessLimitMs = 300 * 1000;

// The findings of one domain, each stamped with the clock's time when it is added.
class DomainFindings final
{
public:
    // The clock is kept by reference, so this object must not outlive it; the domain methods pass
    // the service's own m_clock and keep the object local.
    DomainFindings(DiagnosticDomain domain, const Clock &clock) : m_domain(domain), m_clock(clock) {}

    // The id is new on every call, so the same condition found in two collections carries two
    // different ids.
    void add(DiagnosticSeverity severity, const QString &title, const QString &detail)
    {
        m_findings.append({QUuid::createUuid(), m_domain, severity, title, detail, m_clock()});
    }

    // Moves the list out, so it is called once, as the last step of a domain method.
    QList<DiagnosticFinding> take() { return std::move(m_findings); }

private:
    DiagnosticDomain m_domain;
    const Clock &m_clock;
    QList<DiagnosticFinding> m_findings;
};

} // namespace

// The context object belongs to the thread that constructs the service, and queued questions are
// run there. The service therefore has to be constructed on the GUI thread for runningFinderCount
// to read the application list on it.
PlatformDiagnosticsService::PlatformDiagnosticsService(std::shared_ptr<CommandRunner> runner,
                                                       std::shared_ptr<PowerSource> powerSource,
                                                       std::shared_ptr<MachineInfo> machine,
                                                       std::shared_ptr<RunningApplications> applications,
                                                       QString homePath, QString probeHost, Clock clock,
                                                       std::shared_ptr<const CloudFileSystem> fileSystem)
    : m_runner(std::move(runner)), m_powerSource(std::move(powerSource)), m_machine(std::move(machine)),
      m_applications(std::move(applications)), m_homePath(std::move(homePath)),
      m_probeHost(std::move(probeHost)), m_clock(std::move(clock)), m_fileSystem(std::move(fileSystem)),
      m_mainContext(std::make_unique<QObject>())
{
    // With one thread, collections run one after another in the order they were asked for, and a
    // slow one holds back those behind it.
    m_executor.setMaxThreadCount(1);
}

// The result is empty when the check gives no answer, which value_or turns into false. An empty
// path is refused without touching the disk.
bool PlatformDiagnosticsService::itemExists(const QString &path) const
{
    // Follows symbolic links; anything that cannot be examined in time counts as missing.
    return !path.isEmpty() && m_fileSystem->exists(path, m_stop.get_token()).value_or(false);
}

PlatformDiagnosticsService::~PlatformDiagnosticsService()
{
    {
        // Dropping the context discards a question still queued to the GUI thread,
        // which releases the executor waiting for it.
        QMutexLocker lock(&m_mainContextMutex);
        // Has to come before waitForDone: if the GUI thread runs this destructor, it can no longer
        // answer the question, and the executor would wait for it forever. The lock keeps the
        // context from vanishing while runningFinderCount is posting to it.
        m_mainContext.reset();
    }
    // A path check waiting on a folder that does not answer gives up.
    m_stop.request_stop();
    // Tasks hold a bare this, so the members may only be destroyed once the running and the queued
    // ones have ended.
    m_executor.waitForDone();
}

QFuture<QList<DiagnosticFinding>> PlatformDiagnosticsService::collect(SyncHealthReport report,
                                                                      QList<WatchFolder> watchFolders)
{
    // The report and folders are moved into the task, which works on its own copy while the caller
    // goes on.
    return QtConcurrent::run(&m_executor,
                             [this, report = std::move(report), watchFolders = std::move(watchFolders)] {
                                 return collectNow(report, watchFolders);
                             });
}

// Blocks its thread while commands and path checks run, so it belongs on the executor. It must not
// run on the GUI thread: finderFindings waits for an answer that only that thread can give.
QList<DiagnosticFinding> PlatformDiagnosticsService::collectNow(const SyncHealthReport &report,
                                                                const QList<WatchFolder> &watchFolders)
{
    QList<DiagnosticFinding> findings;
    findings += iCloudFindings(report, watchFolders);
    findings += finderFindings(report, watchFolders);
    findings += networkFindings();
    findings += storageFindings();
    findings += powerFindings(report);
    findings += performanceFindings();
    findings += systemFindings(report);
    sortFindings(findings);
    return findings;
}

// Combines live probes (session token, drive folder, three daemons) with numbers taken from the
// report. The probes and pending uploads give a finding either way; conflicts, errors, coverage
// gaps, cloud-only files and an empty watchlist are mentioned only when present.
QList<DiagnosticFinding> PlatformDiagnosticsService::iCloudFindings(const SyncHealthReport &report,
                                                                    const QList<WatchFolder> &watchFolders)
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::iCloud, m_clock);

    if (m_machine->hasCloudIdentityToken())
        findings.add(S::ok, u"iCloud session detected"_s,
                     u"Ubiquity identity token is available for this user session."_s);
    else
        findings.add(S::warning, u"iCloud account session unavailable"_s,
                     u"This device does not currently expose an iCloud ubiquity identity token. "
                     "iCloud checks may be incomplete."_s);

    const QString driveRoot = UserLocations::cloudDriveRoot(m_homePath);
    if (itemExists(driveRoot))
        findings.add(S::ok, u"iCloud storage path accessible"_s, driveRoot);
    else
        findings.add(S::warning, u"iCloud storage path unavailable"_s,
                     u"The expected iCloud container path is not currently reachable."_s);

    struct Daemon
    {
        QString name;
        QString title;
        QString missing;
    };
    const Daemon daemons[] = {
        {u"bird"_s, u"bird daemon"_s, u"Not observed. iCloud upload activity may stall."_s},
        {u"cloudd"_s, u"cloudd daemon"_s, u"Not observed. Cloud service health may be degraded."_s},
        {u"fileproviderd"_s, u"fileproviderd"_s, u"Not observed. Some cloud file states may lag."_s},
    };
    // One finding per daemon, so a single stopped daemon gives one warning beside two ok findings.
    for (const Daemon &daemon : daemons) {
        if (m_runner->isProcessRunning(daemon.name))
            findings.add(S::ok, daemon.title, u"Running"_s);
        else
            findings.add(S::warning, daemon.title, daemon.missing);
    }

    const ScanMetrics &metrics = report.metrics;
    if (metrics.pendingUploads >= 1)
        findings.add(S::warning, u"Pending uploads"_s,
                     QString::number(metrics.pendingUploads) + u" files are still pending upload."_s);
    else
        findings.add(S::ok, u"Pending uploads"_s, u"No pending uploads detected in watchlist scan."_s);

    if (metrics.unresolvedConflicts >= 1)
        findings.add(S::error, u"Unresolved conflicts"_s,
                     QString::number(metrics.unresolvedConflicts) + u" conflict states detected."_s);
    if (metrics.errors >= 1)
        findings.add(S::error, u"Upload/download errors"_s,
                     QString::number(metrics.errors) +
                         u" iCloud metadata errors were observed during scan."_s);

    // Counts blockers, not folders: two blockers with a coverage-gap reason give 2 even if they
    // concern the same path.
    const auto gaps = std::count_if(report.blockers.cbegin(), report.blockers.cend(),
                                    [](const SyncBlocker &blocker) { return isCoverageGap(blocker.reason); });
    if (gaps > 0)
        findings.add(S::warning, u"Watchlist coverage gaps"_s,
                     QString::number(gaps) + u" watchlist entries are outside iCloud or unavailable."_s);

    // Info rather than warning, because a file that exists only in the cloud has nothing left to
    // upload.
    if (metrics.notDownloaded >= 1)
        findings.add(S::info, u"Cloud-only files"_s,
                     QString::number(metrics.notDownloaded) +
                         u" files are cloud-only on this device. This affects local availability, "
                         "not upload trust."_s);

    if (watchFolders.isEmpty())
        findings.add(S::warning, u"No watchlist configured"_s,
                     u"Add critical folders to make trust scoring meaningful."_s);
    return findings.take();
}

// Returns 0 both when Finder is not running and when no answer could be had, so callers cannot
// tell the two apart.
int PlatformDiagnosticsService::runningFinderCount()
{
    // The application list is read on the GUI thread; this executor waits for the
    // answer without running an event loop of its own.
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> answer = promise->future();
    promise->start();
    {
        // Held for the check and the posting only, and released before the wait. The destructor
        // needs this mutex to drop the context, so waiting under it would leave both sides stuck.
        QMutexLocker lock(&m_mainContextMutex);
        if (!m_mainContext)
            return 0;
        // The promise is moved, not copied, so the queued call is its only owner. Discarding the
        // call then destroys the promise, which ends the future; a copy kept here would keep the
        // wait going for good.
        QMetaObject::invokeMethod(
            m_mainContext.get(),
            [promise = std::move(promise), applications = m_applications] {
                promise->addResult(applications->runningCount(u"com.apple.finder"_s));
                promise->finish();
            },
            Qt::QueuedConnection);
    }
    // A question dropped unanswered (the service going away) ends the future empty.
    answer.waitForFinished();
    // result() needs a stored value, so the count is checked first.
    return answer.resultCount() > 0 ? answer.result() : 0;
}

// Checks the disk as it is now against a report made earlier, so a path that was present during
// the scan can be reported missing here.
QList<DiagnosticFinding> PlatformDiagnosticsService::finderFindings(const SyncHealthReport &report,
                                                                    const QList<WatchFolder> &watchFolders)
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::finder, m_clock);

    if (runningFinderCount() > 0)
        findings.add(S::ok, u"Finder process"_s, u"Finder is running."_s);
    else
        findings.add(S::warning, u"Finder process"_s,
                     u"Finder is not running; file-state indicators may be stale or unavailable."_s);

    // A folder that cannot be examined counts as missing, as does an empty path. With an empty
    // watchlist the count is 0 and the ok finding is added; iCloudFindings is what reports the
    // empty list.
    const auto missing =
        std::count_if(watchFolders.cbegin(), watchFolders.cend(),
                      [this](const WatchFolder &folder) { return !itemExists(folder.path); });
    if (missing > 0)
        findings.add(S::warning, u"Missing watchlist paths"_s,
                     QString::number(missing) + u" watchlist paths are missing or moved."_s);
    else
        findings.add(S::ok, u"Watchlist paths"_s, u"All watchlist paths are currently reachable."_s);

    if (!report.blockers.isEmpty()) {
        // Takes the first blocker as the top one, so this relies on the order in which the report
        // lists them.
        const QString &path = report.blockers.first().filePath;
        if (itemExists(path))
            findings.add(S::info, u"Top blocker path"_s, u"Top blocker path exists locally: "_s + path);
        else
            findings.add(S::warning, u"Top blocker path"_s,
                         u"Top blocker path is no longer available locally: "_s + path);
    }

    findings.add(S::info, u"Finder/Files diagnostic scope"_s,
                 u"Current checks validate path reachability and blocker visibility. Internal Finder or "
                 "file-provider logs are not parsed yet."_s);
    return findings.take();
}

// A command without a result is treated differently by probe: for the route it gives a warning,
// while reachability and DNS then add no finding at all.
QList<DiagnosticFinding> PlatformDiagnosticsService::networkFindings()
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::network, m_clock);

    const auto route = m_runner->runCommand(u"/usr/sbin/route"_s, {u"-n"_s, u"get"_s, u"default"_s});
    // Only a failed query is a warning. Output without "gateway" still counts as ok, with a text
    // that says so.
    if (!route)
        findings.add(S::warning, u"Default route"_s, u"Could not query default route."_s);
    else if (route->contains(u"gateway"_s))
        findings.add(S::ok, u"Default route"_s, u"Default route present."_s);
    else
        findings.add(S::ok, u"Default route"_s, u"Route output did not include gateway metadata."_s);

    if (const auto reach = m_runner->runCommand(u"/usr/sbin/scutil"_s, {u"-r"_s, m_probeHost})) {
        // "Not Reachable" itself contains "Reachable", so the negative form has to be ruled out as
        // well. Output with neither text counts as not reachable.
        const bool reachable = !reach->contains(u"Not Reachable"_s) && reach->contains(u"Reachable"_s);
        if (reachable)
            findings.add(S::ok, u"iCloud host reachability"_s, m_probeHost + u" appears reachable."_s);
        else
            findings.add(S::warning, u"iCloud host reachability"_s,
                         m_probeHost + u" appears not reachable from current network state."_s);
    }

    if (const auto resolved = m_runner->runCommand(u"/usr/bin/dscacheutil"_s,
                                                   {u"-q"_s, u"host"_s, u"-a"_s, u"name"_s, m_probeHost})) {
        // Looks for the field name in the output, not for an address, so any entry that carries
        // the field passes.
        if (resolved->contains(u"ip_address"_s))
            findings.add(S::ok, u"DNS resolution"_s,
                         u"DNS resolution for "_s + m_probeHost + u" returned addresses."_s);
        else
            findings.add(S::warning, u"DNS resolution"_s, u"DNS resolution returned no addresses."_s);
    }

    findings.add(S::info, u"Network scope"_s,
                 u"Current checks cover reachability-class signals; deep throughput diagnostics remain "
                 "optional and desktop-first."_s);
    return findings.take();
}

QList<DiagnosticFinding> PlatformDiagnosticsService::storageFindings()
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::storage, m_clock);

    const auto volume = m_machine->volumeCapacity(m_homePath);
    // Both numbers are needed for the text; if either is absent, the reading is reported as failed
    // rather than shown in part.
    if (volume && volume->available && volume->total) {
        const double free = double(*volume->available) / 1e9;
        const double total = double(*volume->total) / 1e9;
        // Sizes are in units of 1e9 bytes and the limits belong to the milder side: 2.9 GB is an
        // error, 3.0 and 9.9 GB are warnings, 10.0 GB is ok. Only free space counts, whatever the
        // size of the volume.
        const S severity = free < 3.0 ? S::error : free < 10.0 ? S::warning : S::ok;
        findings.add(severity, u"Disk capacity"_s,
                     fixedPoint(free, 1) + u" GB free of "_s + fixedPoint(total, 1) + u" GB."_s);
    } else {
        findings.add(S::warning, u"Disk capacity"_s, u"Could not read disk capacity metadata."_s);
    }

    // remove edits the string in place, which is why swap is not const. The rest of the output is
    // passed on unparsed.
    if (auto swap = m_runner->runCommand(u"/usr/sbin/sysctl"_s, {u"vm.swapusage"_s}))
        findings.add(S::info, u"Swap usage"_s, swap->remove(u"vm.swapusage: "_s));

    // A running smartctl is enough and skips the second probe. Otherwise a result from which
    // counts as found, whatever its text.
    const bool smartctl = m_runner->isProcessRunning(u"smartctl"_s) ||
                          m_runner->runCommand(u"/usr/bin/which"_s, {u"smartctl"_s}).has_value();
    if (smartctl)
        findings.add(S::info, u"SMART tooling"_s,
                     u"smartctl detected; deeper disk SMART checks can be added."_s);
    else
        findings.add(S::warning, u"SMART tooling"_s,
                     u"smartctl not detected. Install from Tools tab for deeper disk health checks."_s);
    return findings.take();
}

QList<DiagnosticFinding> PlatformDiagnosticsService::powerFindings(const SyncHealthReport &report)
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::power, m_clock);

    const BatteryStatus battery = m_powerSource->batteryStatus();
    // 14 percent is a warning and 15 is ok. Charging is not considered, so a low battery on mains
    // power still warns.
    if (battery.percent)
        findings.add(*battery.percent < 15 ? S::warning : S::ok, u"Battery level"_s,
                     QString::number(*battery.percent) + u'%');
    else
        findings.add(S::info, u"Battery level"_s, u"Unavailable on this device or power source."_s);

    // Three states: an unknown charging state adds no finding, unlike an unknown battery level,
    // which is reported as info.
    if (battery.charging) {
        if (*battery.charging)
            findings.add(S::ok, u"Charging"_s, u"Charging"_s);
        else
            findings.add(S::info, u"Charging"_s, u"Not charging"_s);
    }

    if (m_machine->isLowPowerModeEnabled())
        findings.add(S::warning, u"Low Power Mode"_s, u"Enabled"_s);
    else
        findings.add(S::ok, u"Low Power Mode"_s, u"Disabled"_s);

    // Depends on the upload count alone; battery level and charging play no part.
    if (report.metrics.pendingUploads >= 1)
        findings.add(S::warning, u"Upload power risk"_s,
                     u"Pending uploads exist; avoid battery-critical states before completion."_s);
    return findings.take();
}

QList<DiagnosticFinding> PlatformDiagnosticsService::performanceFindings()
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::performance, m_clock);

    if (const auto loads = m_machine->loadAverages()) {
        const QString separator = u" \u00B7 "_s;
        // Only the one-minute average sets the severity, and it is compared as it stands, not
        // divided by the number of cores. Exactly 6.0 is still ok; the other two averages are only
        // shown.
        findings.add(loads->oneMinute > 6.0 ? S::warning : S::ok, u"CPU load average"_s,
                     u"1m "_s + fixedPoint(loads->oneMinute, 2) + separator + u"5m "_s +
                         fixedPoint(loads->fiveMinutes, 2) + separator + u"15m "_s +
                         fixedPoint(loads->fifteenMinutes, 2));
    }

    if (const auto top = m_runner->runCommand(u"/usr/bin/top"_s, {u"-l"_s, u"1"_s, u"-n"_s, u"0"_s})) {
        const QStringList lines = top->split(u'\n', Qt::SkipEmptyParts);
        // Takes the first line holding the marker and reports it whole. If no line has it, the
        // finding is left out.
        const auto usage = std::find_if(lines.cbegin(), lines.cend(),
                                        [](const QString &line) { return line.contains(u"CPU usage:"_s); });
        if (usage != lines.cend())
            findings.add(S::info, u"CPU usage sample"_s, *usage);
    }

    if (m_runner->runCommand(u"/usr/bin/which"_s, {u"osx-cpu-temp"_s}))
        findings.add(S::info, u"Temperature probe"_s,
                     u"osx-cpu-temp detected for exact temperature readings."_s);
    else
        findings.add(S::warning, u"Temperature probe"_s,
                     u"Exact CPU temperature unavailable by default. Install osx-cpu-temp from Tools tab."_s);

    const ThermalState thermal = m_machine->thermalState();
    // The two hottest states warn; any other state is ok, including one added to the enum later.
    const bool hot = thermal == ThermalState::serious || thermal == ThermalState::critical;
    findings.add(hot ? S::warning : S::ok, u"Thermal state"_s, thermalStateText(thermal));
    return findings.take();
}

QList<DiagnosticFinding> PlatformDiagnosticsService::systemFindings(const SyncHealthReport &report)
{
    using S = DiagnosticSeverity;
    DomainFindings findings(DiagnosticDomain::system, m_clock);

    // Exactly 300000 ms still counts as recent and 300001 ms is a warning. A report stamped later
    // than the clock's present time gives a negative age and counts as recent too.
    const qint64 ageMs = m_clock().toMSecsSinceEpoch() - report.generatedAt.toMSecsSinceEpoch();
    if (ageMs > scanFreshnessLimitMs)
        findings.add(
            S::warning, u"Scan freshness"_s,
            u"Latest scan is older than 5 minutes. Run a fresh scan before high-stakes decisions."_s);
    else
        findings.add(S::ok, u"Scan freshness"_s, u"Latest scan is recent (within 5 minutes)."_s);

    // Relies on the count in the report, so its worth depends on the freshness tested just above:
    // uploads begun since that scan are not seen.
    if (report.metrics.pendingUploads < 1)
        findings.add(S::ok, u"Sleep/shutdown risk"_s, u"No pending uploads detected in current scan."_s);
    else
        findings.add(S::warning, u"Sleep/shutdown risk"_s,
                     u"Pending uploads exist. Avoid sleep/shutdown until trust returns safe."_s);

    findings.add(S::info, u"Diagnostic scope"_s,
                 u"Checks are based on observable local signals and selected probes; this is not a "
                 "complete kernel-level trace of every subsystem."_s);
    return findings.take();
}
