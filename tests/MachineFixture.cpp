/*
 * Builds a dashboard coordinator whose probes read hand-filled fakes, so they see the same machine
 * on each run. The diagnostics and status services share one runner, one machine info, one power
 * source and one clock, so both report on the same state. The fakes are filled before either
 * service is built, and ViewFixture then adds the stores and the remaining parts.
 */
#include "MachineFixture.h"

#include "Services/PlatformDiagnosticsService.h"
#include "Services/SystemStatusService.h"
#include "ViewFixture.h"
#include "fakes/FakeCommandRunner.h"
#include "fakes/FakeMachineInfo.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeRunningApplications.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

using MachineFixture::Machine;

DashboardViewModel *MachineFixture::makeCoordinator(const QString &dir, Machine machine)
{
    auto runner = std::make_shared<FakeCommandRunner>();
    auto info = std::make_shared<FakeMachineInfo>();
    auto power = std::make_shared<FakePowerSource>();
    auto applications = std::make_shared<FakeRunningApplications>();
    const QString home = dir + u"/home"_s;
    const QString temperatureTool = dir + u"/osx-cpu-temp"_s;
    // Set for both machines, so the memory size is there even with noValues.
    info->memory = 8'000'000'000;

    if (machine == Machine::everyValue) {
        // The cloud drive exists, one daemon of three runs, Finder runs.
        QDir().mkpath(home + u"/Library/Mobile Documents/com~apple~CloudDocs"_s);
        runner->running = {u"bird"_s, u"fileproviderd"_s};
        applications->finders = 1;
        // The runner looks up the path with all its arguments, then with the first one, then the
        // path alone. A bare path therefore answers whatever arguments the tool is given, while
        // the which entry answers for this one tool name only.
        runner->answers = {
            {u"/usr/bin/top"_s, u"Processes: 512 total\nCPU usage: 3.5% user, 8.84% sys, 87.66% idle\n"_s},
            {u"/usr/bin/vm_stat"_s, u"Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
                                    u"Pages free: 1000.\nPages active: 1000000.\nPages wired down: 400000.\n"
                                    u"Pages occupied by compressor: 64844.\n"_s},
            {u"/usr/sbin/scutil"_s, u"Reachable"_s},
            {u"/usr/sbin/route"_s, u"   route to: default\ngateway: 192.168.1.1\n"_s},
            {u"/usr/bin/dscacheutil"_s, u"name: p01-ckdatabase.icloud.com\n"_s},
            {u"/usr/sbin/sysctl"_s, u"vm.swapusage: total = 2048.00M  used = 1210.25M  free = 837.75M"_s},
            {u"/usr/bin/which osx-cpu-temp"_s, temperatureTool},
            {temperatureTool, u"48.26\u00B0C"_s},
        };
        info->thermal = ThermalState::fair;
        // 3 days, 4 hours, 5 minutes and 7 seconds: 273907 seconds.
        info->uptime = 3 * 86400 + 4 * 3600 + 5 * 60 + 7;
        info->loads = LoadAverages{7.5, 5.25, 3.0};
        info->volume = VolumeCapacity{2'500'000'000, 494'384'795'648};
        power->sources = {{12, 100, false}};
        // The status sampler only runs a temperature tool that is an executable file.
        QFile tool(temperatureTool);
        // Opening for writing creates the file. It can stay empty, because its output comes from
        // the answers above.
        if (tool.open(QIODevice::WriteOnly))
            tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // The answers and the process list stay empty here, so each command returns nullopt and no
        // process is found running.
        info->lowPower = true;
        info->uptime = 42 * 60 + 30;
    }

    const Clock clock = [] { return MachineFixture::now(); };
    return ViewFixture::makeCoordinator(
        dir, nullptr,
        std::make_unique<PlatformDiagnosticsService>(runner, power, info, applications, home,
                                                     u"p01-ckdatabase.icloud.com"_s, clock),
        std::make_unique<SystemStatusService>(runner, info, power, clock, u"p01-ckdatabase.icloud.com"_s,
                                              QStringList{temperatureTool}, home),
        nullptr, nullptr, clock);
}
