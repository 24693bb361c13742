/*
 * Reads machine facts from sysfs, procfs and libc calls, each afresh when asked; the object holds
 * only the root paths. A source that cannot be read leads to a neutral value (nominal, false or 0)
 * or to nullopt, depending on the method's return type.
 */
#include "Platform/LinuxMachineInfo.h"

#include "Platform/KernelFile.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Dividing the limit first tests for overflow without causing one. The zero check protects that
// division, and a zero block size gives 0 bytes.
std::optional<qint64> bytes(unsigned long long blocks, unsigned long long blockSize)
{
    if (blockSize != 0 && blocks > quint64(std::numeric_limits<qint64>::max()) / blockSize)
        return std::nullopt;
    return qint64(blocks * blockSize);
}

} // namespace

LinuxMachineInfo::LinuxMachineInfo(QString thermalRoot, QString platformProfilePath, QString procRoot)
    : m_thermalRoot(std::move(thermalRoot)), m_platformProfilePath(std::move(platformProfilePath)),
      m_procRoot(std::move(procRoot))
{
}

ThermalState LinuxMachineInfo::thermalState() const
{
    // Only ever raised below, so the result is the most severe trip point reached in any zone, and
    // nominal if no zone can be read.
    ThermalState worst = ThermalState::nominal;
    const QDir root(m_thermalRoot);
    const QStringList zones =
        root.entryList({u"thermal_zone*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &zoneName : zones) {
        const QDir zone(root.filePath(zoneName));
        const auto temperature = KernelFile::integer(zone.filePath(u"temp"_s));
        if (!temperature)
            continue;
        const QStringList trips = zone.entryList({u"trip_point_*_type"_s}, QDir::Files | QDir::System);
        for (const QString &tripType : trips) {
            const auto type = KernelFile::value(zone.filePath(tripType));
            QString tripTemp = tripType;
            // Swaps the last four characters to find the matching threshold: "trip_point_0_type"
            // becomes "trip_point_0_temp".
            tripTemp.replace(tripTemp.size() - 4, 4, u"temp"_s);
            const auto threshold = KernelFile::integer(zone.filePath(tripTemp));
            // Drivers leave unused trips at 0 or at the kernel's invalid temperature (-274000).
            if (!type || !threshold || *threshold <= 0 || *temperature < *threshold)
                continue;
            // Other types, such as "active" for fans, stay nominal. A zone at 85000 with a passive
            // trip at 80000 and a critical one at 100000 has reached only the passive trip and
            // gives fair.
            ThermalState reached = ThermalState::nominal;
            if (*type == "critical")
                reached = ThermalState::critical;
            else if (*type == "hot")
                reached = ThermalState::serious;
            else if (*type == "passive")
                reached = ThermalState::fair;
            // Relies on the enumerators of ThermalState being declared in order of rising
            // severity.
            if (int(reached) > int(worst))
                worst = reached;
        }
    }
    return worst;
}

bool LinuxMachineInfo::isLowPowerModeEnabled() const
{
    // On machines without a platform profile there is no value to compare, and the result is
    // false.
    return KernelFile::value(m_platformProfilePath) == "low-power";
}

quint64 LinuxMachineInfo::physicalMemoryBytes() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() reports failure as -1, which the unsigned casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

double LinuxMachineInfo::uptimeSeconds() const
{
    if (const auto text = KernelFile::value(m_procRoot + u"/uptime"_s)) {
        // The file holds two numbers, the uptime and the summed idle time; the first is wanted.
        if (const auto seconds = KernelFile::number(text->split(' ').value(0)))
            return *seconds;
    }
    // The fallback clock also counts time spent suspended, unlike CLOCK_MONOTONIC.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return 0;
}

std::optional<LoadAverages> LinuxMachineInfo::loadAverages() const
{
    double samples[3] = {};
    // Fewer than three samples count as a failure, so no average is reported from an unfilled
    // slot.
    if (getloadavg(samples, 3) != 3)
        return std::nullopt;
    for (const double sample : samples) {
        if (!std::isfinite(sample))
            return std::nullopt;
    }
    return LoadAverages{samples[0], samples[1], samples[2]};
}

std::optional<VolumeCapacity> LinuxMachineInfo::volumeCapacity(const QString &path) const
{
    struct statvfs info
    {
    };
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Block counts are in units of f_frsize, not f_bsize. f_bavail leaves out the blocks reserved
    // for privileged users. If one product overflows, only that figure is missing.
    return VolumeCapacity{bytes(info.f_bavail, info.f_frsize), bytes(info.f_blocks, info.f_frsize)};
}

bool LinuxMachineInfo::hasCloudIdentityToken() const
{
    // No cloud account session exists on Linux.
    return false;
}

std::shared_ptr<MachineInfo> systemMachineInfo()
{
    return std::make_shared<LinuxMachineInfo>();
}
