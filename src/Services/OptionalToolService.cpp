/*
 * Lists a fixed set of command-line tools, tells which of them can be run and starts their
 * installation. check copies the tool locations into a pool task, which looks up the commands one
 * by one through checkInstalled and then the package manager through packageManagerPath. The path
 * found there is what a caller can hand to install. The service holds no state but the locations,
 * which are set at construction.
 */
#include "Services/OptionalToolService.h"

#include "Services/ToolInstallRun.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Folders can carry the execute permission too, so isFile is tested as well.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The install text is built from name, not command: smartmontools gives "brew install
// smartmontools" although the executable is smartctl. install passes name on its own and does not
// read this text.
OptionalToolService::OptionalTool tool(const QString &name, const QString &command, const QString &purpose,
                                       const QString &unlocks)
{
    return {name, command, u"brew install "_s + name, purpose, unlocks};
}

} // namespace

OptionalToolService::OptionalToolService(ToolLocations locations) : m_locations(std::move(locations)) {}

const QList<OptionalToolService::OptionalTool> &OptionalToolService::catalogue()
{
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const QList<OptionalTool> tools{
        tool(u"osx-cpu-temp"_s, u"osx-cpu-temp"_s, u"Reads exact CPU temperature from SMC sensors."_s,
             u"Accurate temperature in Status and Performance diagnostics."_s),
        tool(u"smartmontools"_s, u"smartctl"_s, u"Reads SMART storage health details."_s,
             u"Deeper disk risk diagnostics in Storage tab."_s),
        tool(u"iperf3"_s, u"iperf3"_s, u"Advanced network throughput diagnostics."_s,
             u"Expanded Network stress testing support."_s),
        tool(u"ifstat"_s, u"ifstat"_s, u"Live per-interface traffic meter."_s,
             u"Faster detection of stalled uploads versus active network traffic."_s),
        tool(u"mtr"_s, u"mtr"_s, u"Route quality and packet-loss tracing."_s,
             u"Deeper path diagnostics when iCloud hosts are intermittently reachable."_s),
        tool(u"speedtest-cli"_s, u"speedtest-cli"_s, u"Quick internet speed baseline checks."_s,
             u"Context for slow upload windows versus local file/system blockers."_s),
        tool(u"htop"_s, u"htop"_s, u"Interactive CPU and memory process monitor."_s,
             u"Faster root-cause checks when performance pressure affects sync behavior."_s),
        tool(u"btop"_s, u"btop"_s, u"Visual system monitor for CPU, memory, and process spikes."_s,
             u"Richer live diagnostics during heavy sync or indexing sessions."_s),
        tool(u"fswatch"_s, u"fswatch"_s, u"Filesystem event stream watcher."_s,
             u"Evidence of ongoing file churn in watched folders during sync incidents."_s),
        tool(u"jq"_s, u"jq"_s, u"JSON parsing utility."_s,
             u"Faster filtering and triage of exported proof packets in terminal workflows."_s),
        tool(u"lnav"_s, u"lnav"_s, u"Terminal log navigator and analyzer."_s,
             u"Efficient analysis of diagnostic logs while investigating recurring incidents."_s),
    };
    return tools;
}

bool OptionalToolService::checkInstalled(const QString &command, const ToolLocations &locations)
{
    if (command.contains(u'/'))
        return isExecutableFile(command);
    // A PATH of "/a::/b" gives /a and /b. The user's folders go first and removeDuplicates keeps
    // the first occurrence, so they win when a command exists in both lists.
    QStringList folders = locations.pathVariable.value_or(QString()).split(u':', Qt::SkipEmptyParts);
    folders += locations.fixedSearchFolders.split(u':', Qt::SkipEmptyParts);
    folders.removeDuplicates();
    // Empty pieces are skipped (findExecutable would read one as the root folder), and with
    // no folders at all it would search the process's own PATH instead.
    if (command.isEmpty() || folders.isEmpty())
        return false;
    return !QStandardPaths::findExecutable(command, folders).isEmpty();
}

std::optional<QString> OptionalToolService::packageManagerPath(const ToolLocations &locations)
{
    // The order of the candidates is the order of preference; later ones are not examined after a
    // hit.
    for (const QString &candidate : locations.packageManagerCandidates) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

QFuture<OptionalToolService::Presence> OptionalToolService::check(QStringList commands) const
{
    if (commands.isEmpty()) {
        for (const OptionalTool &entry : catalogue())
            commands.append(entry.command);
    }
    // Copies are captured instead of this, so the task can finish after the service is gone. A
    // command given twice takes one entry in the hash.
    return QtConcurrent::run([commands, locations = m_locations] {
        Presence presence;
        for (const QString &command : commands)
            presence.installedByCommand.insert(command, checkInstalled(command, locations));
        presence.packageManager = packageManagerPath(locations);
        return presence;
    });
}

ToolInstallRun *OptionalToolService::install(const OptionalTool &tool, const QString &packageManager) const
{
    return ToolInstallRun::start(packageManager, tool.name);
}
