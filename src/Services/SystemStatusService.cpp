/*
 * Takes a snapshot of the machine's load, memory, disk, battery, temperature and network by
 * combining direct queries with the text output of command line tools. A capture runs on the
 * service's own thread, where each probe runs a command and passes its output to a static parser.
 * A probe that fails or prints something unreadable leaves its own value absent and does not stop
 * the others. The parsers share the strict number readers below, which reject doubtful text rather
 * than guess.
 */
#include "Services/SystemStatusService.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Maximal runs of code points that pass the test; everything else separates,
// empty runs are dropped. Works on code points so that a numeric character
// outside the basic plane stays one character.
template <typename Test> QList<QList<char32_t>> runsOf(const QString &text, Test inRun)
{
    // Order is kept, so callers can pick the first or last run: with a numeric test, "a12b3" gives
    // "12" and "3".
    QList<QList<char32_t>> runs;
    QList<char32_t> current;
    for (char32_t c : text.toUcs4()) {
        if (inRun(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs;
}

// Wider than ASCII digits: fractions and other scripts' digits count too. Such a character stays
// in its run and makes readUnsigned reject the whole run, instead of splitting it into a plausible
// but wrong number.
bool isNumeric(char32_t c)
{
    return QChar::isNumber(c);
}

// Base-10 ASCII digits only; absent when anything else is in it or it does not fit.
std::optional<quint64> readUnsigned(const QList<char32_t> &run, quint64 limit)
{
    // Without this an empty run would read as 0.
    if (run.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (char32_t c : run) {
        if (c < U'0' || c > U'9')
            return std::nullopt;
        // Both steps are checked for wrapping before the limit is compared. The value never
        // shrinks as digits are added, so passing the limit early is final.
        if (__builtin_mul_overflow(value, quint64(10), &value) ||
            __builtin_add_overflow(value, quint64(c - U'0'), &value) || value > limit)
            return std::nullopt;
    }
    return value;
}

// A decimal number of ASCII digits with at most one full stop; an infinite
// value (too many digits) does not read either.
std::optional<double> readDecimal(const QString &text)
{
    static const QRegularExpression form(u"^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"_s);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QStringList nonEmptyLines(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

QStringList SystemStatusService::defaultTemperatureTools()
{
    return {u"/opt/homebrew/bin/osx-cpu-temp"_s, u"/usr/local/bin/osx-cpu-temp"_s};
}

SystemStatusService::SystemStatusService(std::shared_ptr<CommandRunner> runner,
                                         std::shared_ptr<MachineInfo> machine,
                                         std::shared_ptr<PowerSource> power, Clock clock, QString probeHost,
                                         QStringList temperatureTools, QString homePath)
    : m_runner(std::move(runner)), m_machine(std::move(machine)), m_power(std::move(power)),
      m_clock(std::move(clock)), m_probeHost(std::move(probeHost)),
      m_temperatureTools(std::move(temperatureTools)), m_homePath(std::move(homePath))
{
    // One thread makes overlapping captures queue up and run one after another.
    m_executor.setMaxThreadCount(1);
}

SystemStatusService::~SystemStatusService()
{
    // Queued captures hold a bare this pointer, so they must finish before the members go away.
    m_executor.waitForDone();
}

QFuture<SystemStatusSnapshot> SystemStatusService::capture()
{
    return QtConcurrent::run(&m_executor, [this] { return takeSnapshot(); });
}

const SystemStatusSnapshot &SystemStatusService::emptySnapshot() const
{
    // Made on first use and then kept, so its time, uptime and power mode stay those of the first
    // call. The once flag lets threads race here; the returned reference lives as long as the
    // service.
    std::call_once(m_emptyMade, [this] {
        m_empty = SystemStatusSnapshot::empty(m_clock(), m_machine->physicalMemoryBytes(),
                                              m_machine->isLowPowerModeEnabled(), m_machine->uptimeSeconds());
    });
    return *m_empty;
}

SystemStatusSnapshot SystemStatusService::takeSnapshot() const
{
    SystemStatusSnapshot s;
    // The time the capture began, however long the probes take.
    s.capturedAt = m_clock();
    s.cpuUsagePercent = cpuUsagePercent();
    // Without load averages, the three fields keep the snapshot's initial values.
    if (const auto load = m_machine->loadAverages()) {
        s.load1m = load->oneMinute;
        s.load5m = load->fiveMinutes;
        s.load15m = load->fifteenMinutes;
    }
    s.cpuTemperatureC = cpuTemperatureIfAvailable();
    s.thermalState = thermalStateText(m_machine->thermalState());
    s.memoryTotalBytes = m_machine->physicalMemoryBytes();
    s.memoryUsedBytes = memoryUsed();
    if (const auto volume = m_machine->volumeCapacity(m_homePath)) {
        s.diskFreeBytes = volume->available;
        s.diskTotalBytes = volume->total;
    }
    const BatteryStatus battery = m_power->batteryStatus();
    s.batteryPercent = battery.percent;
    s.batteryCharging = battery.charging;
    s.networkReachable = networkReachableToICloud();
    s.lowPowerMode = m_machine->isLowPowerModeEnabled();
    s.uptimeSeconds = m_machine->uptimeSeconds();
    return s;
}

std::optional<double> SystemStatusService::cpuUsagePercent() const
{
    // Asks for one sample and no process rows, since only the summary header is parsed.
    const auto text = m_runner->runCommand(u"/usr/bin/top"_s, {u"-l"_s, u"1"_s, u"-n"_s, u"0"_s});
    if (!text)
        return std::nullopt;
    return cpuUsageFromTop(*text);
}

std::optional<double> SystemStatusService::cpuUsageFromTop(const QString &text)
{
    const QStringList lines = nonEmptyLines(text);
    const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                   [](const QString &l) { return l.contains("CPU usage:"_L1); });
    if (line == lines.cend())
        return std::nullopt;
    // User and system shares are added and idle is ignored: "12.5% user, 7.25% sys" gives 19.75.
    static const QRegularExpression pattern(u"([0-9]+(?:\\.[0-9]+)?)% user,\\s*([0-9]+(?:\\.[0-9]+)?)% sys"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(*line);
    if (!match.hasMatch() || match.lastCapturedIndex() != 2)
        return std::nullopt;
    const auto user = readDecimal(match.captured(1));
    const auto system = readDecimal(match.captured(2));
    if (!user || !system || !std::isfinite(*user + *system))
        return std::nullopt;
    return *user + *system;
}

std::optional<double> SystemStatusService::cpuTemperatureIfAvailable() const
{
    // The first tool to give a readable number wins; one that is missing, fails or prints no
    // usable number passes the turn to the next.
    for (const QString &tool : m_temperatureTools) {
        const QFileInfo info(tool);
        if (!info.isFile() || !info.isExecutable())
            continue;
        const auto text = m_runner->runCommand(tool, {});
        if (!text)
            continue;
        if (const auto temperature = temperatureFrom(*text))
            return temperature;
    }
    return std::nullopt;
}

std::optional<double> SystemStatusService::temperatureFrom(const QString &text)
{
    // Stops belong to the run here, so "61.2°C" yields "61.2". Only the first run is tried: a lone
    // stop earlier in the text makes the result absent.
    const auto runs = runsOf(text, [](char32_t c) { return c == U'.' || isNumeric(c); });
    if (runs.isEmpty())
        return std::nullopt;
    return readDecimal(QString::fromUcs4(runs.first().constData(), runs.first().size()));
}

std::optional<qint64> SystemStatusService::parsePageSize(const QString &line)
{
    const auto runs = runsOf(line, isNumeric);
    if (runs.isEmpty())
        return std::nullopt;
    // Limited to the signed maximum so that the cast below cannot turn negative.
    const auto value = readUnsigned(runs.first(), quint64(std::numeric_limits<qint64>::max()));
    if (!value)
        return std::nullopt;
    return qint64(*value);
}

quint64 SystemStatusService::parsePageCount(const QString &line)
{
    // Count lines end with a full stop; dropping stops first keeps it out of the way.
    QString withoutStops = line;
    withoutStops.remove(u'.');
    const auto runs = runsOf(withoutStops, isNumeric);
    if (runs.isEmpty())
        return 0;
    // The last run is the count, so digits in a label do no harm: "Pages active: 12345." gives
    // 12345. An unreadable count becomes 0, not absent.
    return readUnsigned(runs.last(), std::numeric_limits<quint64>::max()).value_or(0);
}

std::optional<quint64> SystemStatusService::memoryUsed() const
{
    const auto text = m_runner->runCommand(u"/usr/bin/vm_stat"_s, {});
    if (!text)
        return std::nullopt;
    return memoryUsedFromVmStat(*text);
}

std::optional<quint64> SystemStatusService::memoryUsedFromVmStat(const QString &text)
{
    const QStringList lines = nonEmptyLines(text);
    if (lines.isEmpty())
        return std::nullopt;
    // The page size is read from the first non-empty line, and without it page counts cannot
    // become bytes.
    const auto pageSize = parsePageSize(lines.first());
    if (!pageSize)
        return std::nullopt;
    // Matches regardless of case and takes the first line containing the key; a missing line
    // counts as 0 pages.
    auto pages = [&lines](QLatin1StringView key) -> quint64 {
        const QString wanted = QString(key).toLower();
        for (const QString &line : lines) {
            if (line.toLower().contains(wanted))
                return parsePageCount(line);
        }
        return 0;
    };
    const quint64 active = pages("Pages active"_L1);
    const quint64 wired = pages("Pages wired down"_L1);
    const quint64 compressed = pages("Pages occupied by compressor"_L1);
    quint64 sum = 0;
    quint64 used = 0;
    // Any overflow makes the result absent instead of a wrapped number. For example, 100 active,
    // 50 wired and 25 compressed pages of 16384 bytes give 175 × 16384 = 2867200.
    if (__builtin_add_overflow(active, wired, &sum) || __builtin_add_overflow(sum, compressed, &sum) ||
        __builtin_mul_overflow(sum, quint64(*pageSize), &used))
        return std::nullopt;
    return used;
}

std::optional<bool> SystemStatusService::networkReachableToICloud() const
{
    const auto text = m_runner->runCommand(u"/usr/sbin/scutil"_s, {u"-r"_s, m_probeHost});
    if (!text)
        return std::nullopt;
    return reachabilityFrom(*text);
}

std::optional<bool> SystemStatusService::reachabilityFrom(const QString &text)
{
    // Must come first, because "Not Reachable" also contains "Reachable". Text with neither is
    // unknown, not offline.
    if (text.contains("Not Reachable"_L1))
        return false;
    if (text.contains("Reachable"_L1))
        return true;
    return std::nullopt;
}
