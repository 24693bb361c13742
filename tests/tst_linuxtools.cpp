/*
 * Checks how requests for a handful of command-line tools are answered in-process on Linux, along
 * with the kernel file reader and the machine figures. Tests write small copies of /proc and
 * thermal files into a temporary folder, point the code's roots at it and compare the text or
 * value that comes back. LinuxToolSources supplies the other inputs, such as host resolution, page
 * size, the wait between CPU samples and the clock, so that timing can be scripted.
 * sampledSources() resets the shared counters and clears the sampling hook, so a test must set its
 * hook after calling it.
 */
#include "FileFixture.h"

#include "Platform/KernelFile.h"
#include "Platform/LinuxCommandRunner.h"
#include "Platform/LinuxMachineInfo.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using FixtureFiles = QMap<QString, QByteArray>;

class TestLinuxTools final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void kernelFileReadsOnlyRegularFiles_data();
    void kernelFileReadsOnlyRegularFiles();
    void toolAnswers_data();
    void toolAnswers();
    void cpuUsageLine_data();
    void cpuUsageLine();
    void topSharesOnePairOfSamples_data();
    void topSharesOnePairOfSamples();
    void concurrentTopWaitsForThePairBeingTaken();
    void oneRunnerForTheProcess();
    void otherCommandsRunForReal();
    void thermalState_data();
    void thermalState();
    void lowPowerMode_data();
    void lowPowerMode();
    void uptime_data();
    void uptime();
    void machineFigures();

private:
    QString makeTree(const FixtureFiles &files);
    LinuxToolSources sampledSources();

    // Each pair of CPU samples the runner takes: the n-th reads n * 10 % user time.
    std::atomic<int> m_samplings{0};
    // Runs between the two CPU reads, on the thread that is sampling. It is a plain std::function
    // without a lock, so it has to be set before other threads start.
    std::function<void()> m_duringSampling;
    // Time of the scripted clock. It is atomic because runner calls on other threads read it.
    std::atomic<qint64> m_nowMs{0};
    FileFixture::TemporaryDir m_dir;
};

static const QByteArray routeHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

void TestLinuxTools::init()
{
    m_dir = FileFixture::temporaryDir(u"linux"_s);
    QVERIFY(m_dir->isValid());
}

// Writes the files under the current row's folder, taking the keys as paths relative to it, and
// returns that folder for use as a root. A key such as "net/route" may name a subfolder that
// doesn't exist yet.
QString TestLinuxTools::makeTree(const FixtureFiles &files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        FileFixture::writeBytes(m_dir->filePath(it.key()), it.value());
    return m_dir->path();
}

void TestLinuxTools::kernelFileReadsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    QTest::newRow("regular file") << u"regular"_s << std::optional<QByteArray>("42\n");
    QTest::newRow("link to a regular file") << u"link"_s << std::optional<QByteArray>("42\n");
    QTest::newRow("missing") << u"missing"_s << std::optional<QByteArray>();
    QTest::newRow("folder") << u"folder"_s << std::optional<QByteArray>();
    // Opening it for reading would wait for a writer for ever.
    QTest::newRow("FIFO") << u"fifo"_s << std::optional<QByteArray>();
    // A device never ends; it is no kernel attribute either.
    QTest::newRow("link to /dev/zero") << u"zero"_s << std::optional<QByteArray>();
}

void TestLinuxTools::kernelFileReadsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<QByteArray>, expected);

    // The tests read this path; "regular" beside it is only the source for the copy and the link
    // target. The "missing" kind matches none of the branches, so nothing is created here.
    const QString path = m_dir->filePath(u"value"_s);
    const QString regular = m_dir->filePath(u"regular"_s);
    FileFixture::writeBytes(regular, "42\n");
    if (kind == "regular"_L1)
        QVERIFY(QFile::copy(regular, path));
    else if (kind == "link"_L1)
        QVERIFY(QFile::link(regular, path));
    else if (kind == "folder"_L1)
        QVERIFY(QDir().mkpath(path));
    else if (kind == "fifo"_L1)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "zero"_L1)
        QVERIFY(QFile::link(u"/dev/zero"_s, path));

    // read() gives the bytes as they are, "42\n", while value() trims them to "42".
    QCOMPARE(KernelFile::read(path), expected);
    QCOMPARE(KernelFile::value(path),
             expected ? std::optional<QByteArray>(expected->trimmed()) : std::nullopt);
    // The readers built on it give no value rather than wait.
    if (kind == "fifo"_L1) {
        // mkfifo() creates no parent folders, so "net" has to exist first.
        QDir().mkpath(m_dir->filePath(u"net"_s));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(u"net/route"_s)).constData(), 0600), 0);
        LinuxToolSources sources;
        sources.procRoot = m_dir->path();
        LinuxCommandRunner runner(sources, 10s);
        QCOMPARE(runner.runCommand(u"/usr/sbin/route"_s, {u"-n"_s, u"get"_s, u"default"_s}), std::nullopt);
    }
}

void TestLinuxTools::toolAnswers_data()
{
    QTest::addColumn<FixtureFiles>("files");
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<std::optional<QString>>("expected");

    const QStringList routeArgs{u"-n"_s, u"get"_s, u"default"_s};
    // Addresses are hex in little-endian byte order: FE01A8C0 reads backwards as C0.A8.01.FE,
    // which is 192.168.1.254. The first row has a destination other than 0 and is no default
    // route. Of the two defaults, eth0 with metric 100 beats wlan0 with 600, although wlan0 comes
    // first. The blank before eth0's gateway has to be tolerated.
    const QByteArray defaultRoute = routeHeader +
                                    "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                                    "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                    "eth0\t00000000\t FE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    // The eth1 row is a default route with flags 0002: it has a gateway but lacks the up bit 0001,
    // so it must not count.
    const QByteArray noDefault = routeHeader +
                                 "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                                 "eth1\t00000000\t0101A8C0\t0002\t0\t0\t50\t00000000\t0\t0\t0\n";
    const QStringList host{u"1.2.3.4"_s, u"2001:db8::1"_s};
    const std::optional<QString> none;

    QTest::newRow("route: lowest metric default route")
        << FixtureFiles{{u"net/route"_s, defaultRoute}} << QStringList() << u"/usr/sbin/route"_s << routeArgs
        << std::optional<QString>(
               u"   route to: default\ndestination: default\n    gateway: 192.168.1.254\n  interface: eth0\n"_s);
    QTest::newRow("route: none up fails") << FixtureFiles{{u"net/route"_s, noDefault}} << QStringList()
                                          << u"/usr/sbin/route"_s << routeArgs << none;
    // RTF_REJECT (0x0200): an "unreachable" or "prohibit" route, which carries no traffic.
    const QByteArray rejecting = routeHeader + "*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n";
    // Flags 0201 also contain the up bit 0001, so a test for "up" alone would accept this route.
    QTest::newRow("route: a rejecting default route is none")
        << FixtureFiles{{u"net/route"_s, rejecting}} << QStringList() << u"/usr/sbin/route"_s << routeArgs
        << none;
    // mid() cuts the header off the second table, leaving one header followed by four routes. The
    // rejecting route has metric 0 and would win against 100 if it were only compared by metric.
    QTest::newRow("route: a rejecting route of lower metric is passed over")
        << FixtureFiles{{u"net/route"_s, rejecting + defaultRoute.mid(routeHeader.size())}} << QStringList()
        << u"/usr/sbin/route"_s << routeArgs
        << std::optional<QString>(
               u"   route to: default\ndestination: default\n    gateway: 192.168.1.254\n  interface: eth0\n"_s);
    QTest::newRow("route: no table fails")
        << FixtureFiles() << QStringList() << u"/usr/sbin/route"_s << routeArgs << none;
    // The length is given because the text holds a zero byte right after the first one, where
    // QByteArray would otherwise stop.
    QTest::newRow("route: garbage table fails")
        << FixtureFiles{{u"net/route"_s, QByteArray("\xff\x00 garbage\n\n\t\t", 15)}} << QStringList()
        << u"/usr/sbin/route"_s << routeArgs << none;

    const QStringList scutil{u"-r"_s, u"www.example.test"_s};
    // "Reachable" takes both a resolved name and a usable default route. This row and the next
    // three vary one of the two at a time; lacking either is still an answer, "Not Reachable", and
    // not a failure.
    QTest::newRow("scutil: resolves with route")
        << FixtureFiles{{u"net/route"_s, defaultRoute}} << host << u"/usr/sbin/scutil"_s << scutil
        << std::optional<QString>(u"Reachable\n"_s);
    QTest::newRow("scutil: resolves without route")
        << FixtureFiles{{u"net/route"_s, noDefault}} << host << u"/usr/sbin/scutil"_s << scutil
        << std::optional<QString>(u"Not Reachable\n"_s);
    QTest::newRow("scutil: resolves, only a rejecting route")
        << FixtureFiles{{u"net/route"_s, rejecting}} << host << u"/usr/sbin/scutil"_s << scutil
        << std::optional<QString>(u"Not Reachable\n"_s);
    QTest::newRow("scutil: route but no name")
        << FixtureFiles{{u"net/route"_s, defaultRoute}} << QStringList() << u"/usr/sbin/scutil"_s << scutil
        << std::optional<QString>(u"Not Reachable\n"_s);

    const QStringList resolver{u"-q"_s, u"host"_s, u"-a"_s, u"name"_s, u"www.example.test"_s};
    QTest::newRow("dscacheutil: one line per address")
        << FixtureFiles() << host << u"/usr/bin/dscacheutil"_s << resolver
        << std::optional<QString>(
               u"name: www.example.test\nip_address: 1.2.3.4\nip_address: 2001:db8::1\n"_s);
    // An unresolved name is a successful run without output, so the expected value is an empty
    // string and not nullopt, which means failure.
    QTest::newRow("dscacheutil: unresolved is empty text")
        << FixtureFiles() << QStringList() << u"/usr/bin/dscacheutil"_s << resolver
        << std::optional<QString>(QString());

    const QByteArray meminfo = "MemTotal:       16314912 kB\n"
                               "Active:            40 kB\n"
                               "Unevictable:       20 kB\n"
                               "SwapTotal:      2097152 kB\n"
                               "SwapFree:       1572352 kB\n"
                               "Zswap:              4 kB\n";
    // The kB figures are divided by 1024: 2097152 gives 2048.00 and 1572352 gives 1535.50. Used
    // swap is total minus free, 524800 kB, which gives 512.50.
    QTest::newRow("sysctl: swap in mebibytes")
        << FixtureFiles{{u"meminfo"_s, meminfo}} << QStringList() << u"/usr/sbin/sysctl"_s
        << QStringList{u"vm.swapusage"_s}
        << std::optional<QString>(u"vm.swapusage: total = 2048.00M  used = 512.50M  free = 1535.50M\n"_s);
    QTest::newRow("sysctl: no swap lines fails")
        << FixtureFiles{{u"meminfo"_s, "MemTotal: 100 kB\n"}} << QStringList() << u"/usr/sbin/sysctl"_s
        << QStringList{u"vm.swapusage"_s} << none;
    // The first number overflows 64 bits and the second is negative; neither may be turned into a
    // figure.
    QTest::newRow("sysctl: unreadable numbers fail")
        << FixtureFiles{{u"meminfo"_s, "SwapTotal: 99999999999999999999999 kB\nSwapFree: -5 kB\n"}}
        << QStringList() << u"/usr/sbin/sysctl"_s << QStringList{u"vm.swapusage"_s} << none;
    // The arguments and the meminfo file would do for an answer, but the program path differs. The
    // request is therefore run as a real command, and a program that doesn't exist yields nullopt.
    QTest::newRow("sysctl: other names run for real and fail")
        << FixtureFiles{{u"meminfo"_s, meminfo}} << QStringList() << u"/nonexistent/sysctl"_s
        << QStringList{u"vm.swapusage"_s} << none;

    // With pages of 4096 bytes, 4 kB make one page: Active 40 kB gives 10, Unevictable 20 kB gives
    // 5 wired down, and Zswap 4 kB gives 1 for the compressor.
    QTest::newRow("vm_stat: pages of the page size")
        << FixtureFiles{{u"meminfo"_s, meminfo}} << QStringList() << u"/usr/bin/vm_stat"_s << QStringList()
        << std::optional<QString>(
               u"Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
               "Pages active: 10.\nPages wired down: 5.\nPages occupied by compressor: 1.\n"_s);
    // Only the Zswap line may be absent without failing the answer; here 8 kB active gives 2
    // pages. A missing file fails, as the next row shows.
    QTest::newRow("vm_stat: no zswap counts 0")
        << FixtureFiles{{u"meminfo"_s, "Active: 8 kB\nUnevictable: 0 kB\n"}} << QStringList()
        << u"/usr/bin/vm_stat"_s << QStringList()
        << std::optional<QString>(
               u"Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
               "Pages active: 2.\nPages wired down: 0.\nPages occupied by compressor: 0.\n"_s);
    QTest::newRow("vm_stat: no meminfo fails")
        << FixtureFiles() << QStringList() << u"/usr/bin/vm_stat"_s << QStringList() << none;

    const QByteArray stat = "cpu  100 0 50 850 0 0 0 0 0 0\ncpu0 100 0 50 850 0 0 0 0 0 0\n";
    // The stat file stays the same between the two samples, so no time has passed and the usage
    // reads 100 % idle. The load 6.125 lies exactly between two results and is expected as 6.12,
    // not 6.13.
    QTest::newRow("top: load line then usage line")
        << FixtureFiles{{u"stat"_s, stat}, {u"loadavg"_s, "0.52 0.58 6.125 1/234 5678\n"}} << QStringList()
        << u"/usr/bin/top"_s << QStringList{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s}
        << std::optional<QString>(
               u"Load Avg: 0.52, 0.58, 6.12\nCPU usage: 0.00% user, 0.00% sys, 100.00% idle\n"_s);
    // Number parsers may accept "inf" and "nan", and 1e999 is beyond the range of a double. The
    // other two loads are valid, so one bad figure has to fail the whole answer.
    for (const char *figure : {"inf", "nan", "1e999"}) {
        QTest::addRow("top: load of %s fails", figure)
            << FixtureFiles{{u"stat"_s, stat},
                            {u"loadavg"_s, "0.52 " + QByteArray(figure) + " 0.59 1/234 5678\n"}}
            << QStringList() << u"/usr/bin/top"_s << QStringList{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s} << none;
    }
    QTest::newRow("top: unreadable stat fails")
        << FixtureFiles{{u"stat"_s, "intr 1 2 3\n"}, {u"loadavg"_s, "0.52 0.58 0.59 1/234 5678\n"}}
        << QStringList() << u"/usr/bin/top"_s << QStringList{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s} << none;
}

void TestLinuxTools::toolAnswers()
{
    QFETCH(FixtureFiles, files);
    QFETCH(QStringList, resolved);
    QFETCH(QString, path);
    QFETCH(QStringList, args);
    QFETCH(std::optional<QString>, expected);

    LinuxToolSources sources;
    sources.procRoot = makeTree(files);
    // Gives the row's addresses for whatever name is asked, so the result doesn't depend on a
    // network or a resolver.
    sources.resolveHost = [resolved](const QString &) { return resolved; };
    // Fixed, because the expected page counts assume 4096 bytes while the machine running the test
    // may use larger pages.
    sources.pageSize = 4096;
    sources.cpuSampleInterval = 0ms;
    LinuxCommandRunner runner(sources, 10s);
    const auto answer = runner.runCommand(path, args);
    // Compared before the text, so that both optionals hold a value when they are dereferenced
    // below.
    QCOMPARE(answer.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*answer, *expected);
}

void TestLinuxTools::cpuUsageLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<std::optional<QString>>("expected");

    // The counters grow by 30 user, 5 nice, 30 system, 313 idle, 10 iowait, 6 irq and 6 softirq,
    // 400 in all. User takes in nice: 35/400 is 8.75 %. System takes in both interrupt kinds:
    // 42/400 is 10.50 %. Idle takes in iowait: 323/400 is 80.75 %.
    QTest::newRow("shares of the elapsed time")
        << QByteArray("cpu  100 0 50 850 0 0 0 0 0 0\n") << QByteArray("cpu  130 5 80 1163 10 6 6 0 0 0\n")
        << std::optional<QString>(u"CPU usage: 8.75% user, 10.50% sys, 80.75% idle"_s);
    // Equal samples would mean dividing by zero elapsed ticks. The row also shows that a line with
    // just the first four counters is accepted.
    QTest::newRow("no time passed is idle")
        << QByteArray("cpu 1 2 3 4\n") << QByteArray("cpu 1 2 3 4\n")
        << std::optional<QString>(u"CPU usage: 0.00% user, 0.00% sys, 100.00% idle"_s);
    // User time drops from 10 to 5; subtracted as unsigned numbers this would wrap to a huge
    // share.
    QTest::newRow("counters going back fail")
        << QByteArray("cpu 10 0 10 10\n") << QByteArray("cpu 5 0 10 10\n") << std::optional<QString>();
    // "cpu0" is the line of a single core; only the "cpu" line with the totals counts.
    QTest::newRow("not a cpu line fails")
        << QByteArray("cpu0 1 2 3 4\n") << QByteArray("cpu0 1 2 3 4\n") << std::optional<QString>();
    QTest::newRow("garbage fails") << QByteArray("cpu x y z w\n") << QByteArray("")
                                   << std::optional<QString>();
}

void TestLinuxTools::cpuUsageLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(LinuxCommandRunner::cpuUsageLine(before, after), expected);
}

// Builds sources whose CPU counters and clock are driven by the test. The clock stands at 0 until
// the test moves m_nowMs. The returned functions refer to this object and its members, so they
// work on the same counters that the tests check.
LinuxToolSources TestLinuxTools::sampledSources()
{
    m_samplings = 0;
    m_nowMs = 0;
    m_duringSampling = nullptr;
    const QString root = makeTree({{u"stat"_s, "cpu  0 0 0 0\n"}, {u"loadavg"_s, "0.50 0.25 0.12 1/2 3\n"}});
    LinuxToolSources sources;
    sources.procRoot = root;
    // Called where the runner would wait between its two reads, and writes what the second read
    // will find. Each pair adds 100 ticks in all: pair 1 goes from 0/0 to 10 user and 90 idle,
    // pair 2 on to 30 and 170, a gain of 20 and 80. The share in the answer thus tells which pair
    // it came from. The lambda is mutable because the totals carry over from pair to pair.
    sources.waitBetweenSamples = [this, root, user = quint64(0),
                                  idle = quint64(0)](std::chrono::milliseconds) mutable {
        const int n = ++m_samplings;
        user += quint64(n) * 10;
        idle += 100 - quint64(n) * 10;
        FileFixture::writeBytes(root + u"/stat"_s, "cpu  " + QByteArray::number(user) + " 0 0 " +
                                                       QByteArray::number(idle) + "\n");
        if (m_duringSampling)
            m_duringSampling();
    };
    sources.monotonicNow = [this] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_nowMs));
    };
    return sources;
}

// An answer may reuse a pair of samples for up to 2 s. In the last row the calls come at 0, 1500
// and 3000 ms: the second reuses the pair, and by the third it is 3 s old, so a new one is taken.
// Counting from the previous call, just 1.5 s earlier, would wrongly give 1.
void TestLinuxTools::topSharesOnePairOfSamples_data()
{
    QTest::addColumn<QList<qint64>>("gapsMs"); // before each later invocation
    QTest::addColumn<int>("samplings");
    QTest::newRow("at once") << QList<qint64>{0} << 1;
    QTest::newRow("1.9 s after") << QList<qint64>{1900} << 1;
    QTest::newRow("2.1 s after") << QList<qint64>{2100} << 2;
    // The pair's age counts, not the last invocation's: a line given again is never older than 2 s.
    QTest::newRow("1.5 s apart, three times") << QList<qint64>{1500, 1500} << 2;
}

void TestLinuxTools::topSharesOnePairOfSamples()
{
    QFETCH(QList<qint64>, gapsMs);
    QFETCH(int, samplings);
    const QStringList top{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s};
    LinuxCommandRunner runner(sampledSources(), 10s);

    QCOMPARE(runner.runCommand(u"/usr/bin/top"_s, top),
             std::optional<QString>(
                 u"Load Avg: 0.50, 0.25, 0.12\nCPU usage: 10.00% user, 0.00% sys, 90.00% idle\n"_s));
    std::optional<QString> last;
    for (qint64 gap : gapsMs) {
        m_nowMs += gap;
        // The load line is read afresh either way.
        FileFixture::writeBytes(m_dir->filePath(u"loadavg"_s), "1.50 1.25 1.12 1/2 3\n");
        last = runner.runCommand(u"/usr/bin/top"_s, top);
    }
    // Pair 1 reads 10 % user and pair 2 reads 20 %, so the expected line shows whether the old
    // pair was reused or a new one taken.
    const QString cpu = samplings == 1 ? u"CPU usage: 10.00% user, 0.00% sys, 90.00% idle"_s
                                       : u"CPU usage: 20.00% user, 0.00% sys, 80.00% idle"_s;
    QCOMPARE(last, std::optional<QString>(u"Load Avg: 1.50, 1.25, 1.12\n"_s + cpu + u'\n'));
    QCOMPARE(m_samplings.load(), samplings);
}

// Holds the first call in the middle of its pair and starts a second one meanwhile. The second
// must wait for that pair and share its result, which shows as a single sampling and two equal
// answers.
void TestLinuxTools::concurrentTopWaitsForThePairBeingTaken()
{
    const QStringList top{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s};
    LinuxCommandRunner runner(sampledSources(), 10s);
    QSemaphore sampling;
    QSemaphore release;
    // Set after sampledSources(), which clears the hook, and before the first thread starts.
    m_duringSampling = [&] {
        // Only the first pair is held. If the second call took a pair of its own, it would run
        // through, and the count of 2 would fail the test. The limit of 10 s keeps a broken run
        // from blocking for good.
        if (m_samplings == 1) {
            sampling.release();
            release.tryAcquire(1, 10000);
        }
    };
    // The diagnostics and the status sampler, each on its own thread.
    QFuture<std::optional<QString>> first =
        QtConcurrent::run([&] { return runner.runCommand(u"/usr/bin/top"_s, top); });
    QVERIFY(sampling.tryAcquire(1, 10000));
    QFuture<std::optional<QString>> second =
        QtConcurrent::run([&] { return runner.runCommand(u"/usr/bin/top"_s, top); });
    // Leaves the second call time to reach the runner while the first pair is still being held.
    QThread::msleep(100);
    release.release();
    first.waitForFinished();
    second.waitForFinished();
    QCOMPARE(m_samplings.load(), 1);
    // Without this check two failed calls, both nullopt, would compare as equal.
    QVERIFY(first.result().has_value());
    QCOMPARE(second.result(), first.result());
}

void TestLinuxTools::oneRunnerForTheProcess()
{
    // The diagnostics and the status sampler each ask for it; a runner of their own
    // would take a pair of samples each.
    const std::shared_ptr<CommandRunner> diagnostics = systemCommandRunner();
    // Shared pointers compare by address, so this asks for the very same runner and not merely an
    // equal one.
    QCOMPARE(systemCommandRunner(), diagnostics);
}

void TestLinuxTools::otherCommandsRunForReal()
{
    LinuxCommandRunner runner(LinuxToolSources{}, 10s);
    QCOMPARE(runner.runCommand(u"/bin/echo"_s, {u"hello"_s}), std::optional<QString>(u"hello\n"_s));
    // A command that finds nothing ends in failure, and that is reported as nullopt and not as
    // empty text.
    QCOMPARE(runner.runCommand(u"/usr/bin/which"_s, {u"no-such-tool-here"_s}), std::nullopt);
    // A route query with other arguments is not the one answered in-process.
    QCOMPARE(runner.runCommand(u"/usr/sbin/route"_s, {u"-n"_s}).has_value(),
             QFile::exists(u"/usr/sbin/route"_s));
}

void TestLinuxTools::thermalState_data()
{
    QTest::addColumn<FixtureFiles>("files");
    QTest::addColumn<ThermalState>("expected");

    // Lays out one zone as sysfs does: the current temperature in "temp", and a numbered pair of
    // type and temperature files per trip point. Temperatures are in thousandths of a degree
    // Celsius, so "70000" is 70 °C.
    const auto zone = [](const QString &name, const QByteArray &temp,
                         QList<QPair<QByteArray, QByteArray>> trips) {
        FixtureFiles files{{name + u"/temp"_s, temp + '\n'}};
        for (int i = 0; i < trips.size(); ++i) {
            files.insert(name + u"/trip_point_%1_type"_s.arg(i), trips.at(i).first + '\n');
            files.insert(name + u"/trip_point_%1_temp"_s.arg(i), trips.at(i).second + '\n');
        }
        return files;
    };
    // The "critical" trip isn't the last in the list, so the result can't hang on the trips being
    // in rising order.
    const QList<QPair<QByteArray, QByteArray>> trips{
        {"passive", "70000"}, {"hot", "90000"}, {"critical", "100000"}, {"active", "40000"}};

    QTest::newRow("no zones") << FixtureFiles() << ThermalState::nominal;
    // 50000 is above the active trip at 40000, which merely switches on cooling and doesn't change
    // the state.
    QTest::newRow("below every trip but active")
        << zone(u"thermal_zone0"_s, "50000", trips) << ThermalState::nominal;
    // The temperature equals the trip here, so reaching it is enough; it needn't be exceeded.
    QTest::newRow("passive reached") << zone(u"thermal_zone0"_s, "70000", trips) << ThermalState::fair;
    QTest::newRow("hot reached") << zone(u"thermal_zone0"_s, "95000", trips) << ThermalState::serious;
    QTest::newRow("critical reached") << zone(u"thermal_zone0"_s, "100000", trips) << ThermalState::critical;
    // The zones alone would give fair (71000 against 70000) and serious (91000 against 90000). The
    // file names begin with the zone's folder, so the merged map keeps both sets.
    FixtureFiles two = zone(u"thermal_zone0"_s, "71000", trips);
    two.insert(zone(u"thermal_zone1"_s, "91000", trips));
    QTest::newRow("worst zone counts") << two << ThermalState::serious;
    QTest::newRow("unreadable temperature")
        << zone(u"thermal_zone0"_s, "n/a", trips) << ThermalState::nominal;
    // Drivers leave unused trips at the kernel's invalid temperature, or at 0.
    QTest::newRow("unused critical trip")
        << zone(u"thermal_zone0"_s, "45000", {{"critical", "-274000"}}) << ThermalState::nominal;
    // 45000 is above both 0 and -274000, so a plain comparison would report a critical state on a
    // cool machine. Trips at or below 0 are therefore left out.
    QTest::newRow("critical trip at 0")
        << zone(u"thermal_zone0"_s, "45000", {{"critical", "0"}}) << ThermalState::nominal;
    // -5000 lies above -10000, yet the trip isn't counted, since its temperature isn't above 0.
    QTest::newRow("below zero, trip further below")
        << zone(u"thermal_zone0"_s, "-5000", {{"passive", "-10000"}}) << ThermalState::nominal;
    // An unused trip is skipped by itself; the hot trip of the same zone is still reached, 95000
    // against 90000.
    QTest::newRow("unused trip beside a reached one")
        << zone(u"thermal_zone0"_s, "95000", {{"critical", "-274000"}, {"hot", "90000"}})
        << ThermalState::serious;
}

void TestLinuxTools::thermalState()
{
    QFETCH(FixtureFiles, files);
    QFETCH(ThermalState, expected);
    QCOMPARE(LinuxMachineInfo(makeTree(files)).thermalState(), expected);
}

void TestLinuxTools::lowPowerMode_data()
{
    // The optional separates a row without the file from one with other content. The profile ends
    // in a newline, which must not spoil the match.
    QTest::addColumn<std::optional<QByteArray>>("profile");
    QTest::addColumn<bool>("expected");
    QTest::newRow("low-power") << std::optional<QByteArray>("low-power\n") << true;
    QTest::newRow("balanced") << std::optional<QByteArray>("balanced\n") << false;
    QTest::newRow("no file") << std::optional<QByteArray>() << false;
}

void TestLinuxTools::lowPowerMode()
{
    QFETCH(std::optional<QByteArray>, profile);
    QFETCH(bool, expected);
    FixtureFiles files;
    if (profile)
        files.insert(u"platform_profile"_s, *profile);
    const QString root = makeTree(files);
    // The second argument is the path of the profile file itself. In the "no file" row nothing
    // exists there, which counts as not in low power mode.
    QCOMPARE(LinuxMachineInfo(root, root + u"/platform_profile"_s).isLowPowerModeEnabled(), expected);
}

void TestLinuxTools::uptime_data()
{
    QTest::addColumn<std::optional<QByteArray>>("content");
    QTest::addColumn<std::optional<double>>("expected"); // absent: the boot clock's figure

    QTest::newRow("first figure") << std::optional<QByteArray>("12345.67 99999.00\n")
                                  << std::optional<double>(12345.67);
    QTest::newRow("no file") << std::optional<QByteArray>() << std::optional<double>();
    QTest::newRow("not a number") << std::optional<QByteArray>("up 3 days\n") << std::optional<double>();
    // A figure that is not finite is no figure; written out it would be null.
    QTest::newRow("infinite") << std::optional<QByteArray>("inf 5.00\n") << std::optional<double>();
    QTest::newRow("not a number at all")
        << std::optional<QByteArray>("nan 5.00\n") << std::optional<double>();
    QTest::newRow("too large") << std::optional<QByteArray>("1e999 5.00\n") << std::optional<double>();
}

void TestLinuxTools::uptime()
{
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(std::optional<double>, expected);

    FixtureFiles files;
    if (content)
        files.insert(u"proc/uptime"_s, *content);
    const QString root = makeTree(files);
    // The third argument is the folder that holds "uptime". The second names a file that doesn't
    // exist, as the power profile plays no part here.
    const double seconds = LinuxMachineInfo(root, root + u"/none"_s, root + u"/proc"_s).uptimeSeconds();
    if (expected) {
        QCOMPARE(seconds, *expected);
    } else {
        // The fallback comes from the running machine, so its value can't be known beforehand;
        // only a finite number above 0 can be asked for.
        QVERIFY2(std::isfinite(seconds) && seconds > 0, qPrintable(QString::number(seconds)));
    }
}

void TestLinuxTools::machineFigures()
{
    // The tree is empty, so the memory and load figures below can't come from fixture files. They
    // belong to the machine running the test and are checked only for being usable numbers.
    const QString root = makeTree({});
    const LinuxMachineInfo fixture(root, root + u"/none"_s, root + u"/proc"_s);
    QVERIFY(fixture.physicalMemoryBytes() > 0);
    QCOMPARE(fixture.hasCloudIdentityToken(), false);
    const auto load = fixture.loadAverages();
    QVERIFY(load && std::isfinite(load->oneMinute) && std::isfinite(load->fiveMinutes) &&
            std::isfinite(load->fifteenMinutes));

    const auto volume = fixture.volumeCapacity(root);
    // The capacity and each of its two figures are optional on their own, so all three are checked
    // before the comparison dereferences them.
    QVERIFY(volume && volume->available && volume->total);
    QVERIFY(*volume->available <= *volume->total);
    // A folder that doesn't exist gives no capacity at all, although its parent lies on a volume
    // that has one.
    QCOMPARE(fixture.volumeCapacity(root + u"/no/such/folder"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(TestLinuxTools)
#include "tst_linuxtools.moc"
