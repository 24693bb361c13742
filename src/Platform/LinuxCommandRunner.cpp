/*
 * Turns a few exact tool invocations into text built in this process and passes other commands on
 * to a child-process runner. runCommand() picks the handler; the handler reads a file under
 * procRoot or asks the resolver, parses what it gets and formats it. The handlers that read files
 * return nullopt when the content cannot be read or parsed, so callers see a failed command
 * instead of made-up figures. The last CPU line is the one result kept between calls: it sits
 * behind a mutex, and systemCommandRunner() hands out a shared instance so that different callers
 * can reuse it.
 */
#include "Platform/LinuxCommandRunner.h"

#include "Models/FixedPoint.h"
#include "Platform/KernelFile.h"

#include <QHash>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// "Key:   123 kB" lines of /proc/meminfo, values in kB.
QHash<QByteArray, quint64> parseMeminfo(const QByteArray &content)
{
    // Lines without a colon or a leading number are dropped, including the empty piece after the
    // last newline. Collapsing the padding first makes the number field 0: "SwapFree:   512 kB"
    // becomes the fields "512" and "kB" and is stored as SwapFree = 512.
    QHash<QByteArray, quint64> values;
    for (const QByteArray &line : content.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = fields.value(0).toULongLong(&ok);
        if (ok)
            values.insert(line.left(colon), value);
    }
    return values;
}

// Gives nullopt where the product would wrap past 64 bits; the largest value accepted is 2^54 - 1.
std::optional<quint64> kibibytesToBytes(quint64 kib)
{
    if (kib > std::numeric_limits<quint64>::max() / 1024)
        return std::nullopt;
    return kib * 1024;
}

QString twoDecimals(double value)
{
    return fixedPoint(value, 2);
}

// Cumulative counters in the groups that the CPU line reports. The total also counts stolen time,
// which belongs to none of the three groups, so their sum can be less than the total.
struct CpuTimes
{
    quint64 user = 0;
    quint64 system = 0;
    quint64 idle = 0;
    quint64 total = 0;
};

std::optional<CpuTimes> parseCpuTimes(const QByteArray &stat)
{
    // The first line sums all processors. The per-processor lines below it start with "cpu0",
    // "cpu1" and so on, and are not read.
    const QByteArray line = stat.left(stat.indexOf('\n'));
    const QList<QByteArray> fields = line.simplified().split(' ');
    // The first four counters are required. Later columns may be absent, and their values then
    // stay 0.
    if (fields.size() < 5 || fields.first() != "cpu")
        return std::nullopt;
    // user nice system idle iowait irq softirq steal; guest time is already in user.
    quint64 values[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (i + 1 >= fields.size())
            break;
        bool ok = false;
        values[i] = fields.at(i + 1).toULongLong(&ok);
        // With each counter at most 2^60, the sum of all eight is at most 2^63, so none of the
        // additions below can wrap.
        if (!ok || values[i] > (quint64(1) << 60))
            return std::nullopt;
    }
    CpuTimes times;
    // For "cpu 10 5 20 100 5 1 2 4" this gives user 15, system 23, idle 105 and, with the 4 stolen
    // ticks, total 147.
    times.user = values[0] + values[1];
    times.system = values[2] + values[5] + values[6];
    times.idle = values[3] + values[4];
    times.total = times.user + times.system + times.idle + values[7];
    return times;
}

} // namespace

QStringList resolveHostAddresses(const QString &host)
{
    QStringList addresses;
    const QByteArray name = host.toUtf8();
    // getaddrinfo() takes a C string, so an embedded null byte would cut the name short and
    // resolve a different host.
    if (name.isEmpty() || name.contains('\0'))
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo() from listing an address once for each type it
    // supports. The check for duplicates below catches repeats that have other causes.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &results) != 0)
        return addresses;
    // The resolver's order is kept, and entries of families other than IPv4 and IPv6 are passed
    // over.
    for (const addrinfo *entry = results; entry; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void *address = nullptr;
        if (entry->ai_family == AF_INET)
            address = &reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr;
        else if (entry->ai_family == AF_INET6)
            address = &reinterpret_cast<const sockaddr_in6 *>(entry->ai_addr)->sin6_addr;
        if (address && inet_ntop(entry->ai_family, address, text, sizeof text)) {
            const QString form = QString::fromLatin1(text);
            if (!addresses.contains(form))
                addresses.append(form);
        }
    }
    freeaddrinfo(results);
    return addresses;
}

LinuxCommandRunner::LinuxCommandRunner(LinuxToolSources sources, std::chrono::milliseconds timeLimit)
    : m_sources(std::move(sources)), m_processes(timeLimit)
{
    // Settled once here, so later calls use a fixed size. sysconf() can return -1, which
    // virtualMemoryStatistics() checks for before it divides.
    if (m_sources.pageSize <= 0)
        m_sources.pageSize = sysconf(_SC_PAGESIZE);
}

std::optional<QString> LinuxCommandRunner::runCommand(const QString &path, const QStringList &args)
{
    // The whole argument list has to match, because each handler produces the output of just that
    // form. The same tool with other arguments falls through to the child-process runner at the
    // end.
    if (path == "/usr/sbin/route"_L1 && args == QStringList{u"-n"_s, u"get"_s, u"default"_s})
        return defaultRoute();
    if (path == "/usr/sbin/scutil"_L1 && args.size() == 2 && args.at(0) == "-r"_L1)
        return reachability(args.at(1));
    if (path == "/usr/bin/dscacheutil"_L1 && args.size() == 5 &&
        args.mid(0, 4) == QStringList{u"-q"_s, u"host"_s, u"-a"_s, u"name"_s})
        return hostAddresses(args.at(4));
    if (path == "/usr/sbin/sysctl"_L1 && args == QStringList{u"vm.swapusage"_s})
        return swapUsage();
    if (path == "/usr/bin/top"_L1 && args == QStringList{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s})
        return topSample();
    if (path == "/usr/bin/vm_stat"_L1 && args.isEmpty())
        return virtualMemoryStatistics();
    return m_processes.runCommand(path, args);
}

bool LinuxCommandRunner::isProcessRunning(const QString &name)
{
    return m_processes.isProcessRunning(name);
}

std::optional<QString> LinuxCommandRunner::defaultRoute() const
{
    const auto table = KernelFile::read(m_sources.procRoot + u"/net/route"_s);
    if (!table)
        return std::nullopt;
    constexpr quint32 routeUp = 0x1;
    // RTF_REJECT: an "unreachable" or "prohibit" route carries no traffic.
    constexpr quint32 routeRejects = 0x200;
    // Stays empty until a usable default route is found, which keeps "none yet" apart from a route
    // whose metric is 0.
    std::optional<quint32> bestMetric;
    QString interface;
    quint32 gateway = 0;
    const QList<QByteArray> lines = table->split('\n');
    // Starts at 1 to skip the column titles. The fields used are 0 interface, 1 destination, 2
    // gateway, 3 flags, 6 metric and 7 mask; the metric is decimal, the other numbers are
    // hexadecimal.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool destinationOk = false, gatewayOk = false, flagsOk = false, metricOk = false, maskOk = false;
        const quint32 destination = fields.at(1).toUInt(&destinationOk, 16);
        const quint32 via = fields.at(2).toUInt(&gatewayOk, 16);
        const quint32 flags = fields.at(3).toUInt(&flagsOk, 16);
        const quint32 metric = fields.at(6).toUInt(&metricOk, 10);
        const quint32 mask = fields.at(7).toUInt(&maskOk, 16);
        if (!destinationOk || !gatewayOk || !flagsOk || !metricOk || !maskOk)
            continue;
        // The mask has to be zero as well: a zero destination with a one-bit mask covers just half
        // of the address space and is no default route.
        if (destination != 0 || mask != 0 || !(flags & routeUp) || (flags & routeRejects))
            continue;
        // The lowest metric wins, and on a tie the earlier line stays. Metrics 600, 100, 100
        // select the second route.
        if (bestMetric && metric >= *bestMetric)
            continue;
        bestMetric = metric;
        interface = QString::fromUtf8(fields.at(0));
        gateway = via;
    }
    if (!bestMetric)
        return std::nullopt;
    // The kernel prints the address as the native reading of its network-order bytes.
    uchar octets[4];
    // Copying the bytes in memory order undoes that on either byte order. On a little-endian
    // machine the text 0100000A is stored as the bytes 0A 00 00 01, so the octets come out as 10,
    // 0, 0 and 1.
    std::memcpy(octets, &gateway, sizeof octets);
    const QString address = u"%1.%2.%3.%4"_s.arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
    return u"   route to: default\ndestination: default\n    gateway: "_s + address + u"\n  interface: "_s +
           interface + u'\n';
}

QString LinuxCommandRunner::reachability(const QString &host) const
{
    // Nothing is sent to the host itself: a name that resolves plus a usable IPv4 default route
    // counts as reachable. The route table is read only after the name has resolved.
    const bool reachable = !m_sources.resolveHost(host).isEmpty() && defaultRoute().has_value();
    return reachable ? u"Reachable\n"_s : u"Not Reachable\n"_s;
}

QString LinuxCommandRunner::hostAddresses(const QString &host) const
{
    // An unresolved name yields empty text, which runCommand() returns as a successful answer with
    // no lines, not as nullopt.
    const QStringList addresses = m_sources.resolveHost(host);
    if (addresses.isEmpty())
        return {};
    QString text = u"name: "_s + host + u'\n';
    for (const QString &address : addresses)
        text += u"ip_address: "_s + address + u'\n';
    return text;
}

std::optional<QString> LinuxCommandRunner::swapUsage() const
{
    const auto content = KernelFile::read(m_sources.procRoot + u"/meminfo"_s);
    if (!content)
        return std::nullopt;
    const auto values = parseMeminfo(*content);
    if (!values.contains("SwapTotal") || !values.contains("SwapFree"))
        return std::nullopt;
    const quint64 total = values.value("SwapTotal");
    // Capping free at total keeps the unsigned subtraction for the used figure from wrapping.
    const quint64 free = qMin(values.value("SwapFree"), total);
    // The input is in kB, so one division is enough: 2097152 kB is 2048 MiB.
    const auto mebibytes = [](quint64 kib) -> QString { return twoDecimals(double(kib) / 1024.0) + u'M'; };
    return u"vm.swapusage: total = "_s + mebibytes(total) + u"  used = "_s + mebibytes(total - free) +
           u"  free = "_s + mebibytes(free) + u'\n';
}

std::optional<QString> LinuxCommandRunner::cpuUsageLine(const QByteArray &before, const QByteArray &after)
{
    const auto first = parseCpuTimes(before);
    const auto second = parseCpuTimes(after);
    // The kernel's counters can step back, iowait among them. A smaller later value would wrap in
    // the unsigned differences below, so such a pair gives no line.
    if (!first || !second || second->total < first->total || second->user < first->user ||
        second->system < first->system || second->idle < first->idle)
        return std::nullopt;
    const quint64 elapsed = second->total - first->total;
    // These values stand when the two readings have equal totals, which reports an idle machine
    // and avoids a division by zero.
    double user = 0, system = 0, idle = 100;
    if (elapsed > 0) {
        // If user grows by 10, system by 5, idle by 80 and stolen time by 5, elapsed is 100 and
        // the line shows 10, 5 and 80; the shares need not add up to 100.
        user = double(second->user - first->user) * 100.0 / double(elapsed);
        system = double(second->system - first->system) * 100.0 / double(elapsed);
        idle = double(second->idle - first->idle) * 100.0 / double(elapsed);
    }
    return u"CPU usage: "_s + twoDecimals(user) + u"% user, "_s + twoDecimals(system) + u"% sys, "_s +
           twoDecimals(idle) + u"% idle"_s;
}

std::optional<QString> LinuxCommandRunner::sharedCpuUsageLine()
{
    // A second caller waits here while the first takes its pair, and then gives that one.
    const std::lock_guard lock(m_cpuSampleMutex);
    // Dated by the end of the invocation that took the pair, so a line given again is never
    // older than the window, however often top is asked.
    if (m_lastCpuSample && m_sources.monotonicNow() - m_lastCpuSample->end <= sharedSampleWindow)
        return m_lastCpuSample->line;
    // Dropped before the new readings, so a failure below leaves no expired line behind.
    m_lastCpuSample.reset();
    const QString statPath = m_sources.procRoot + u"/stat"_s;
    const auto before = KernelFile::read(statPath);
    if (!before)
        return std::nullopt;
    // A negative interval counts as no wait. The mutex stays held meanwhile, which is what makes a
    // second caller wait for this pair.
    m_sources.waitBetweenSamples(std::max(m_sources.cpuSampleInterval, std::chrono::milliseconds(0)));
    const auto after = KernelFile::read(statPath);
    if (!after)
        return std::nullopt;
    const auto line = cpuUsageLine(*before, *after);
    // Only a usable line is remembered; after a failure the next caller takes a fresh pair.
    if (line)
        m_lastCpuSample = CpuSample{*line, m_sources.monotonicNow()};
    return line;
}

std::optional<QString> LinuxCommandRunner::topSample()
{
    // Taken first because it may wait for the sampling interval; the load averages are then read
    // after that wait and are current when the text is built.
    const auto cpu = sharedCpuUsageLine();
    const auto loads = KernelFile::read(m_sources.procRoot + u"/loadavg"_s);
    if (!cpu || !loads)
        return std::nullopt;
    const QList<QByteArray> loadFields = loads->simplified().split(' ');
    // The first three fields are the averages over 1, 5 and 15 minutes; the rest of the line is
    // not used.
    if (loadFields.size() < 3)
        return std::nullopt;
    QStringList loadTexts;
    for (int i = 0; i < 3; ++i) {
        const auto load = KernelFile::number(loadFields.at(i));
        if (!load)
            return std::nullopt;
        loadTexts.append(twoDecimals(*load));
    }
    return u"Load Avg: "_s + loadTexts.join(u", "_s) + u'\n' + *cpu + u'\n';
}

std::optional<QString> LinuxCommandRunner::virtualMemoryStatistics() const
{
    const auto content = KernelFile::read(m_sources.procRoot + u"/meminfo"_s);
    if (!content || m_sources.pageSize <= 0)
        return std::nullopt;
    const auto values = parseMeminfo(*content);
    if (!values.contains("Active") || !values.contains("Unevictable"))
        return std::nullopt;
    const auto active = kibibytesToBytes(values.value("Active"));
    const auto wired = kibibytesToBytes(values.value("Unevictable"));
    // Kernels without zswap statistics have no such line, and that counts as 0 instead of failing
    // the whole answer.
    const auto compressed = kibibytesToBytes(values.value("Zswap", 0));
    if (!active || !wired || !compressed)
        return std::nullopt;
    const quint64 pageSize = quint64(m_sources.pageSize);
    // Page counts are rounded down: 10 kB active with 4096-byte pages is 10240 / 4096, printed as
    // 2.
    return u"Mach Virtual Memory Statistics: (page size of "_s + QString::number(pageSize) + u" bytes)\n"_s +
           u"Pages active: "_s + QString::number(*active / pageSize) + u".\n"_s + u"Pages wired down: "_s +
           QString::number(*wired / pageSize) + u".\n"_s + u"Pages occupied by compressor: "_s +
           QString::number(*compressed / pageSize) + u".\n"_s;
}

std::shared_ptr<CommandRunner> systemCommandRunner()
{
    // One runner for the process while anyone holds it, so the diagnostics and the status
    // sampler share its CPU samples.
    static std::mutex mutex;
    // A weak pointer does not keep the runner alive: when the last holder lets go, the runner and
    // its remembered CPU line are destroyed, and the next call builds a new one. The lock makes
    // the check and the creation one step, so two threads cannot each create a runner.
    static std::weak_ptr<LinuxCommandRunner> shared;
    const std::lock_guard lock(mutex);
    std::shared_ptr<LinuxCommandRunner> runner = shared.lock();
    if (!runner) {
        runner = std::make_shared<LinuxCommandRunner>();
        shared = runner;
    }
    return runner;
}
