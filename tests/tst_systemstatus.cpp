/*
 * Checks how SystemStatusService turns the output of system tools into numbers, how it gathers
 * them into a SystemStatusSnapshot, and how that snapshot survives JSON. The parsers are called
 * directly with tables of usual and odd text. Whole captures run against a fake command runner,
 * machine, power source and clock; the test waits for the returned future and then compares both
 * the values and the commands that were run. A reading that cannot be had is left unset and does
 * not fail the capture, while decoding JSON is strict and refuses the whole object for one bad
 * value.
 */
#include "FileFixture.h"
#include "JsonFixture.h"
#include "fakes/FakeCommandRunner.h"
#include "fakes/FakeMachineInfo.h"
#include "fakes/FakePowerSource.h"

#include "Models/JsonCodec.h"
#include "Models/SystemStatus.h"
#include "Services/SystemStatusService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

// Makes these types known to Qt's metatype system, through which test tables store and fetch their
// columns. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<quint64>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The 250 milliseconds matter: a capture keeps them, while the JSON form holds whole seconds only,
// so the tests can tell the two apart.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);

using Call = FakeCommandRunner::Call;

// A machine that answers every question, and none with a default value.
std::shared_ptr<FakeMachineInfo> makeMachine()
{
    // Tests keep the returned pointer next to the service's own, which lets them change the
    // machine after the service has been built.
    auto machine = std::make_shared<FakeMachineInfo>();
    machine->thermal = ThermalState::serious;
    machine->lowPower = true;
    // This is 2 to the power of 34, too large for 32 bits, so a narrowing on the way into the
    // snapshot would show.
    machine->memory = 17179869184;
    machine->uptime = 12345.5;
    machine->loads = LoadAverages{1.5, 2.25, 3.0};
    machine->volume = VolumeCapacity{1000, 5000};
    return machine;
}

// These paths serve twice: as keys for the fake runner's answers and as the expected paths of the
// recorded calls. They must match what the service runs to the letter.
const QString topPath = u"/usr/bin/top"_s;
const QString vmStatPath = u"/usr/bin/vm_stat"_s;
const QString scutilPath = u"/usr/sbin/scutil"_s;

// Active, wired and compressor pages count as used, free pages do not: (10 + 5 + 1) * 4096 = 65536
// bytes. The 123 free pages would spoil the sum if they were added.
const QString vmStatText = u"Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
                           "Pages free:                               123.\n"
                           "Pages active:                              10.\n"
                           "Pages wired down:                           5.\n"
                           "Pages occupied by compressor:               1.\n"_s;

} // namespace

class TestSystemStatus final : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row, with init before each run.
    void cpuUsage_data();
    void cpuUsage();
    void temperature_data();
    void temperature();
    void pageSize_data();
    void pageSize();
    void pageCount_data();
    void pageCount();
    void memoryUsed_data();
    void memoryUsed();
    void reachability_data();
    void reachability();

    void captureReadsEveryProbe();
    void captureWithNothingAvailable();
    void temperatureCandidates_data();
    void temperatureCandidates();

    void emptySnapshot();
    void snapshotJson_data();
    void snapshotJson();
    void largeCountsSurviveTheTextForm();

private:
    QString makeTool(const QString &name, bool executable);
    // Holds the scripts that stand for temperature tools. Since init renews it for each row, a
    // tool made for one row is missing again in the next.
    FileFixture::TemporaryDir m_dir;
};

void TestSystemStatus::init()
{
    // The tests insist on a directory chosen by the environment. If the variable is unset, init
    // fails and the test function is not run.
    QVERIFY(!qEnvironmentVariable("SYNCWARDEN_TEST_TMP").isEmpty());
    m_dir = FileFixture::temporaryDir(u"status"_s);
    QVERIFY(m_dir->isValid());
}

// Only the file's existence and its execute permission matter, as the fake runner supplies the
// output and the script is not started. If the file cannot be written, the path comes back empty.
QString TestSystemStatus::makeTool(const QString &name, bool executable)
{
    const QString path = m_dir->filePath(name);
    return FileFixture::writeScript(path, "exit 0", executable) ? path : QString();
}

void TestSystemStatus::cpuUsage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    const QString load = u"Load Avg: 1.20, 1.10, 1.00\n"_s;
    // User and system shares are added, 3.5 + 4.25 = 7.75, and idle is ignored. These fractions
    // are exact in binary, which matters because optionals are compared with plain equality, not
    // with the tolerance QCOMPARE has for bare doubles.
    QTest::newRow("usual form") << load + u"CPU usage: 3.5% user, 4.25% sys, 92.25% idle\n"_s
                                << std::optional(7.75);
    QTest::newRow("whole numbers") << u"CPU usage: 10% user, 5% sys, 85% idle"_s << std::optional(15.0);
    QTest::newRow("no space after comma") << u"CPU usage: 1% user,2% sys"_s << std::optional(3.0);
    QTest::newRow("non-breaking space is white space")
        << u"CPU usage: 1% user,\u00a02% sys"_s << std::optional(3.0);
    // A line without the two shares gives no value. It is not worked out as 100 minus idle, which
    // would be 7.75 here.
    QTest::newRow("user and sys missing") << u"CPU usage: 92.25% idle\n"_s << std::optional<double>();
    QTest::newRow("no CPU line") << load << std::optional<double>();
    QTest::newRow("lower-case key") << u"cpu usage: 1% user, 2% sys"_s << std::optional<double>();
    // The first line with the key decides, even if it cannot be read; the good second line is not
    // tried.
    QTest::newRow("first CPU line counts")
        << u"CPU usage: n/a\nCPU usage: 1% user, 2% sys\n"_s << std::optional<double>();
    // QChar::isDigit would accept this character, so the parser has to look for 0 to 9 itself.
    QTest::newRow("non-ASCII digits") << u"CPU usage: \u0663% user, 2% sys"_s << std::optional<double>();
    // A number of 400 nines is beyond the range of a double, about 1.8e308. The result must be no
    // value, not infinity.
    QTest::newRow("too many digits") << u"CPU usage: "_s + QString(400, u'9') + u"% user, 1% sys"_s
                                     << std::optional<double>();
    QTest::newRow("empty") << QString() << std::optional<double>();
}

void TestSystemStatus::cpuUsage()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(SystemStatusService::cpuUsageFromTop(text), expected);
}

void TestSystemStatus::temperature_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    QTest::newRow("degrees C") << u"61.8\u00b0C\n"_s << std::optional(61.8);
    // The first number in the text is taken, so the fan speed of 1200 is not mistaken for a
    // temperature.
    QTest::newRow("words first") << u"CPU: 45 degrees, fan 1200"_s << std::optional(45.0);
    QTest::newRow("leading stop") << u".5"_s << std::optional(0.5);
    QTest::newRow("no number") << u"unavailable\n"_s << std::optional<double>();
    // Digits and stops in a row are read as one piece. "1.2.3" is no number as a whole, and it is
    // not cut back to 1.2.
    QTest::newRow("two stops") << u"1.2.3 C"_s << std::optional<double>();
    // The stop after the "n" is already such a piece. It cannot be read, and the search does not
    // go on to 61.8.
    QTest::newRow("lone stop first") << u"n. 61.8"_s << std::optional<double>();
    QTest::newRow("non-ASCII digits") << u"\u0666\u0661"_s << std::optional<double>();
    QTest::newRow("too many digits") << QString(400, u'9') << std::optional<double>();
}

void TestSystemStatus::temperature()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(SystemStatusService::temperatureFrom(text), expected);
}

void TestSystemStatus::pageSize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("header") << u"Mach Virtual Memory Statistics: (page size of 4096 bytes)"_s
                            << std::optional<qint64>(4096);
    // The page size is the first number in its line, whereas parsePageCount below takes the last
    // one.
    QTest::newRow("first run counts") << u"page 16384 of 2"_s << std::optional<qint64>(16384);
    QTest::newRow("no number") << u"Mach Virtual Memory Statistics:"_s << std::optional<qint64>();
    // Twenty nines exceed the largest qint64, about 9.22e18, and must give no value, not a wrapped
    // or clamped one.
    QTest::newRow("too large") << u"page size of 99999999999999999999 bytes"_s << std::optional<qint64>();
    QTest::newRow("non-ASCII digits")
        << u"page size of \u0664\u0660\u0669\u0666 bytes"_s << std::optional<qint64>();
    // This digit takes two UTF-16 units. A parser going unit by unit would stop in front of it and
    // return 4096; read as a full character it joins the run and makes the number unreadable.
    QTest::newRow("digit outside the basic plane joins the run")
        << u"page size of 4096\U0001D7CE bytes"_s << std::optional<qint64>();
}

void TestSystemStatus::pageSize()
{
    QFETCH(QString, line);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(SystemStatusService::parsePageSize(line), expected);
}

// Unlike the page size, an unreadable count is 0 and not an unset value, so a bad line adds
// nothing to the sum of used memory.
void TestSystemStatus::pageCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("trailing stop") << u"Pages active:     10."_s << quint64(10);
    QTest::newRow("no stop") << u"Pages active: 10"_s << quint64(10);
    // Stops inside the number are dropped as well as the final one, so "1.234.567." reads as
    // 1234567.
    QTest::newRow("stops inside") << u"Pages active: 1.234.567."_s << quint64(1234567);
    QTest::newRow("last number wins") << u"Pages 2 active: 7."_s << quint64(7);
    QTest::newRow("no number") << u"Pages active:"_s << quint64(0);
    // The largest 64-bit value is still read exactly. One more, in the next row, no longer fits
    // and counts as 0.
    QTest::newRow("largest") << u"Pages active: 18446744073709551615."_s
                             << std::numeric_limits<quint64>::max();
    QTest::newRow("beyond 64 bits") << u"Pages active: 18446744073709551616."_s << quint64(0);
    // The last run of digits is chosen first and read afterwards. As it is not ASCII the count is
    // 0; the 5 before it is no fallback.
    QTest::newRow("non-ASCII last run") << u"Pages active: 5 \u0665"_s << quint64(0);
}

void TestSystemStatus::pageCount()
{
    QFETCH(QString, line);
    QFETCH(quint64, expected);
    QCOMPARE(SystemStatusService::parsePageCount(line), expected);
}

void TestSystemStatus::memoryUsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<quint64>>("expected");

    const QString header = u"Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"_s;
    QTest::newRow("usual") << vmStatText << std::optional<quint64>(65536);
    QTest::newRow("without trailing stops")
        << header + u"Pages active: 10\nPages wired down: 5\nPages occupied by compressor: 1\n"_s
        << std::optional<quint64>(65536);
    // A missing line counts as no pages: (10 + 5) * 4096 = 61440.
    QTest::newRow("no compressor line")
        << header + u"Pages active: 10.\nPages wired down: 5.\n"_s << std::optional<quint64>(15 * 4096);
    // Both lines match the key, but only the first is used, which gives 3 pages and not 10 or 13.
    QTest::newRow("keys ignore case, first line wins")
        << header + u"PAGES ACTIVE: 3.\nPages active: 10.\n"_s << std::optional<quint64>(3 * 4096);
    // The header is the first line that is not empty, so leading blank lines do not hide the page
    // size.
    QTest::newRow("empty lines skipped")
        << u"\n\n"_s + header + u"Pages active: 1.\n"_s << std::optional<quint64>(4096);
    // Without a page size the counts cannot be turned into bytes, so there is no value even though
    // the pages are known.
    QTest::newRow("no number in header")
        << u"Mach Virtual Memory Statistics:\nPages active: 10.\n"_s << std::optional<quint64>();
    QTest::newRow("nothing") << QString() << std::optional<quint64>();
    // The largest 64-bit count plus 1 would wrap round to 0. The sum has to notice this and give
    // no value.
    QTest::newRow("sum overflows") << header +
                                          u"Pages active: 18446744073709551615.\nPages wired down: 1.\n"_s
                                   << std::optional<quint64>();
    // 4503599627370496 is 2 to the power of 52; times 4096 it makes 2 to the power of 64, just one
    // too many for 64 bits. One page fewer, in the next row, still fits.
    QTest::newRow("product overflows")
        << header + u"Pages active: 4503599627370496.\n"_s << std::optional<quint64>();
    QTest::newRow("product just fits") << header + u"Pages active: 4503599627370495.\n"_s
                                       << std::optional<quint64>(4503599627370495ull * 4096);
}

void TestSystemStatus::memoryUsed()
{
    QFETCH(QString, text);
    QFETCH(std::optional<quint64>, expected);
    QCOMPARE(SystemStatusService::memoryUsedFromVmStat(text), expected);
}

void TestSystemStatus::reachability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");

    // "Not Reachable" contains "Reachable", so a search for the shorter word alone would report
    // the opposite of the truth.
    QTest::newRow("not reachable") << u"Not Reachable\n"_s << std::optional(false);
    QTest::newRow("reachable") << u"Reachable\n"_s << std::optional(true);
    QTest::newRow("reachable with flags") << u"Reachable,Transient Connection\n"_s << std::optional(true);
    // Text that says neither leaves the answer open. Unset means unknown and must not be confused
    // with false. Case counts here, unlike in the vm_stat keys.
    QTest::newRow("unrelated") << u"unknown host\n"_s << std::optional<bool>();
    QTest::newRow("lower case") << u"reachable\n"_s << std::optional<bool>();
    QTest::newRow("empty") << QString() << std::optional<bool>();
}

void TestSystemStatus::reachability()
{
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(SystemStatusService::reachabilityFrom(text), expected);
}

void TestSystemStatus::captureReadsEveryProbe()
{
    auto runner = std::make_shared<FakeCommandRunner>();
    runner->answers[topPath] = u"Load Avg: 1, 1, 1\nCPU usage: 3.5% user, 4.25% sys, 92.25% idle\n"_s;
    runner->answers[vmStatPath] = vmStatText;
    runner->answers[scutilPath] = u"Reachable\n"_s;
    const QString tool = makeTool(u"osx-cpu-temp"_s, true);
    runner->answers[tool] = u"61.8\u00b0C\n"_s;
    auto machine = makeMachine();
    auto power = std::make_shared<FakePowerSource>();
    // The first source has an unset value and cannot give a percentage. Both results expected
    // below, 80 and not charging, come from the second source, so the two are not mixed.
    power->sources = {{std::nullopt, 100, true}, {80, 100, false}};

    // The clock moves with every probe run, so a late reading would show.
    Clock clock = [runner] { return t0.addSecs(runner->count.load()); };
    // The first temperature candidate does not exist. It has to be passed over without a run,
    // which the count of four calls below confirms.
    SystemStatusService service(runner, machine, power, clock, u"probe.example"_s,
                                {m_dir->filePath(u"missing"_s), tool}, u"/home/someone"_s);
    QFuture<SystemStatusSnapshot> future = service.capture();
    future.waitForFinished();
    const SystemStatusSnapshot s = future.result();

    // The time must be read before the first probe. Read after one probe it would already be a
    // second later.
    QCOMPARE(s.capturedAt, t0);
    QCOMPARE(s.cpuUsagePercent, std::optional(7.75));
    QCOMPARE(s.load1m, std::optional(1.5));
    QCOMPARE(s.load5m, std::optional(2.25));
    QCOMPARE(s.load15m, std::optional(3.0));
    QCOMPARE(s.cpuTemperatureC, std::optional(61.8));
    QCOMPARE(s.thermalState, u"Serious"_s);
    QCOMPARE(s.memoryUsedBytes, std::optional<quint64>(65536));
    QCOMPARE(s.memoryTotalBytes, machine->memory);
    QCOMPARE(s.diskFreeBytes, std::optional<qint64>(1000));
    QCOMPARE(s.diskTotalBytes, std::optional<qint64>(5000));
    // Free and total space are asked for the volume of the home directory passed to the service.
    QCOMPARE(machine->askedVolume(), u"/home/someone"_s);
    QCOMPARE(s.batteryPercent, std::optional(80));
    QCOMPARE(s.batteryCharging, std::optional(false));
    QCOMPARE(s.lowPowerMode, true);
    QCOMPARE(s.networkReachable, std::optional(true));
    QCOMPARE(s.uptimeSeconds, 12345.5);

    const QList<Call> calls = runner->calls();
    // Four calls and no more, in a fixed order: CPU load, temperature, memory, network. The size
    // check also keeps the at() calls below in range.
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(0).path, topPath);
    // In top these arguments ask for one sample in logging mode with no process rows, so the
    // command ends by itself and prints only the summary.
    QCOMPARE(calls.at(0).args, (QStringList{u"-l"_s, u"1"_s, u"-n"_s, u"0"_s}));
    QCOMPARE(calls.at(1).path, tool);
    QCOMPARE(calls.at(1).args, QStringList());
    QCOMPARE(calls.at(2).path, vmStatPath);
    QCOMPARE(calls.at(3).path, scutilPath);
    QCOMPARE(calls.at(3).args, (QStringList{u"-r"_s, u"probe.example"_s}));
    // Off the caller's thread, all on one.
    for (const Call &call : calls) {
        QVERIFY(call.thread != QThread::currentThread());
        QCOMPARE(call.thread, calls.first().thread);
    }
}

// The runner has no answers, there are no temperature tools, and load, volume and power sources
// are empty. The capture must still finish and carry what the machine itself reports.
void TestSystemStatus::captureWithNothingAvailable()
{
    auto runner = std::make_shared<FakeCommandRunner>();
    auto machine = makeMachine();
    machine->loads.reset();
    machine->volume.reset();
    // A number outside the enumeration stands for a thermal state the code does not know. It has
    // to become "Unknown".
    machine->thermal = ThermalState(42);
    machine->lowPower = false;
    SystemStatusService service(
        runner, machine, std::make_shared<FakePowerSource>(), [] { return t0; }, u"probe.example"_s, {},
        u"/home/someone"_s);
    QFuture<SystemStatusSnapshot> future = service.capture();
    future.waitForFinished();
    const SystemStatusSnapshot s = future.result();

    // Fields not named here keep their defaults, so comparing the whole snapshot also proves that
    // no other reading was filled in.
    SystemStatusSnapshot expected;
    expected.capturedAt = t0;
    expected.thermalState = u"Unknown"_s;
    expected.memoryTotalBytes = machine->memory;
    expected.lowPowerMode = false;
    expected.uptimeSeconds = machine->uptime;
    QCOMPARE(s, expected);
    // A volume that answers with one value only keeps that one.
    machine->volume = VolumeCapacity{std::nullopt, 5000};
    // The service shares the changed machine, so this second capture has to read the volume again
    // and not reuse its earlier answer.
    QFuture<SystemStatusSnapshot> second = service.capture();
    second.waitForFinished();
    QCOMPARE(second.result().diskFreeBytes, std::nullopt);
    QCOMPARE(second.result().diskTotalBytes, std::optional<qint64>(5000));
}

void TestSystemStatus::temperatureCandidates_data()
{
    QTest::addColumn<int>("first"); // 0 missing, 1 not executable, 2 executable
    QTest::addColumn<std::optional<QString>>("firstAnswer");
    QTest::addColumn<int>("second");
    QTest::addColumn<std::optional<QString>>("secondAnswer");
    // The number of runs tells apart cases that end in the same temperature: a tool that was
    // skipped and one that was run in vain.
    QTest::addColumn<int>("expectedRuns");
    QTest::addColumn<std::optional<double>>("expected");

    // An unset answer means that the fake runner gets no entry for the tool, which is how a
    // failing command is played.
    const std::optional<QString> none;
    QTest::newRow("neither present: nothing run") << 0 << none << 0 << none << 0 << std::optional<double>();
    // A successful run is not enough: without a number in its output the next tool is asked, which
    // makes two runs.
    QTest::newRow("first has no number, second answers")
        << 2 << std::optional(u"sensor offline\n"_s) << 2 << std::optional(u"55.0\u00b0C"_s) << 2
        << std::optional(55.0);
    QTest::newRow("first fails, second answers")
        << 2 << none << 2 << std::optional(u"48.5\u00b0C"_s) << 2 << std::optional(48.5);
    // An answer of 99 is prepared although the tool must not run. If it were run after all, 99
    // would come out in place of 40.
    QTest::newRow("first not executable: skipped unrun")
        << 1 << std::optional(u"99"_s) << 2 << std::optional(u"40"_s) << 1 << std::optional(40.0);
    // The search ends at the first temperature found, so the second tool costs no run.
    QTest::newRow("first answers, second not asked")
        << 2 << std::optional(u"61.8\u00b0C"_s) << 2 << std::optional(u"40"_s) << 1 << std::optional(61.8);
    QTest::newRow("both without number")
        << 2 << std::optional(u"--"_s) << 2 << std::optional(u""_s) << 2 << std::optional<double>();
}

void TestSystemStatus::temperatureCandidates()
{
    QFETCH(int, first);
    QFETCH(std::optional<QString>, firstAnswer);
    QFETCH(int, second);
    QFETCH(std::optional<QString>, secondAnswer);
    QFETCH(int, expectedRuns);
    QFETCH(std::optional<double>, expected);

    auto runner = std::make_shared<FakeCommandRunner>();
    auto candidate = [&](const QString &name, int kind, const std::optional<QString> &answer) {
        // Kind 0 gives a path with no file behind it, kind 1 a file without execute permission,
        // and kind 2 a runnable one.
        const QString path = kind == 0 ? m_dir->filePath(name) : makeTool(name, kind == 2);
        if (answer)
            runner->answers[path] = *answer;
        return path;
    };
    const QStringList tools{candidate(u"first"_s, first, firstAnswer),
                            candidate(u"second"_s, second, secondAnswer)};
    SystemStatusService service(
        runner, makeMachine(), std::make_shared<FakePowerSource>(), [] { return t0; }, u"probe.example"_s,
        tools, u"/home/someone"_s);
    QFuture<SystemStatusSnapshot> future = service.capture();
    future.waitForFinished();
    QCOMPARE(future.result().cpuTemperatureC, expected);

    int runs = 0;
    // A capture also runs top, vm_stat and scutil, so only calls to the two candidates are
    // counted.
    for (const Call &call : runner->calls())
        runs += tools.contains(call.path) ? 1 : 0;
    QCOMPARE(runs, expectedRuns);
}

void TestSystemStatus::emptySnapshot()
{
    // The sampler reads the machine for the record; the record knows no machine.
    auto machine = makeMachine();
    int clockReads = 0;
    const SystemStatusService service(std::make_shared<FakeCommandRunner>(), machine,
                                      std::make_shared<FakePowerSource>(), [&clockReads] {
                                          // Counting the reads shows whether the record is made
                                          // again on later calls, which a fixed time alone would
                                          // not reveal.
                                          ++clockReads;
                                          return t0;
                                      });
    // Held by reference, not copied, so that its address can be compared with that of a later
    // call.
    const SystemStatusSnapshot &empty = service.emptySnapshot();
    QCOMPARE(empty, SystemStatusSnapshot::empty(t0, machine->memory, machine->lowPower, machine->uptime));
    QCOMPARE(empty.thermalState, u"Unknown"_s);
    QVERIFY(!empty.cpuUsagePercent && !empty.load1m && !empty.memoryUsedBytes && !empty.diskFreeBytes &&
            !empty.batteryPercent && !empty.networkReachable);

    // Made once: later changes of the machine do not reach it.
    machine->memory = 1;
    machine->uptime = 99;
    // An equal address proves that the same object is handed out; equal contents could also come
    // from a fresh copy.
    QCOMPARE(&service.emptySnapshot(), &empty);
    QCOMPARE(service.emptySnapshot().memoryTotalBytes, quint64(17179869184));
    // emptySnapshot has been called three times by now, yet the clock was read once.
    QCOMPARE(clockReads, 1);

    const QJsonObject json = empty.toJson();
    QStringList keys = json.keys();
    keys.sort();
    // Unset readings are left out of the JSON altogether and not written as null. The five keys
    // that remain are the ones decoding insists on.
    QCOMPARE(keys, (QStringList{u"capturedAt"_s, u"lowPowerMode"_s, u"memoryTotalBytes"_s, u"thermalState"_s,
                                u"uptimeSeconds"_s}));
    const auto back = SystemStatusSnapshot::fromJson(json);
    QVERIFY(back);
    SystemStatusSnapshot cut = empty;
    // The JSON date has no fraction, so 08:30:15.250 comes back as 08:30:15 and the expected time
    // is cut the same way.
    cut.capturedAt = QDateTime::fromSecsSinceEpoch(empty.capturedAt.toSecsSinceEpoch(), Qt::UTC);
    QCOMPARE(*back, cut);
}

void TestSystemStatus::snapshotJson_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("readable");

    SystemStatusSnapshot full;
    // The time is in whole seconds from the start; with a fraction the round trip below could not
    // give back an equal snapshot.
    full.capturedAt = QDateTime::fromSecsSinceEpoch(t0.toSecsSinceEpoch(), Qt::UTC);
    full.cpuUsagePercent = 7.75;
    full.load1m = 1.5;
    full.load5m = 2.25;
    full.load15m = 3;
    full.cpuTemperatureC = 61.8;
    full.thermalState = u"Fair"_s;
    full.memoryUsedBytes = 65536;
    full.memoryTotalBytes = 17179869184;
    full.diskFreeBytes = 1000;
    full.diskTotalBytes = 5000;
    full.batteryPercent = 80;
    full.batteryCharging = true;
    full.lowPowerMode = false;
    full.networkReachable = false;
    full.uptimeSeconds = 99.5;
    const QJsonObject valid = full.toJson();
    // All sixteen fields are set, so the count fails if one is not written. A new field has to be
    // added here as well.
    QCOMPARE(valid.size(), 16);
    QCOMPARE(SystemStatusSnapshot::fromJson(valid), std::optional(full));

    // Each row differs from the valid object in one key only, so a refusal can be put down to that
    // key.
    auto with = [&](const char *key, const QJsonValue &value) {
        return JsonFixture::with(valid, key, value);
    };
    auto without = [&](const char *key) { return JsonFixture::without(valid, key); };
    QTest::newRow("all sixteen") << valid << true;
    QTest::newRow("optional missing") << without("cpuTemperatureC") << true;
    // A null is read like a missing key: the reading is unset and the object stays readable.
    QTest::newRow("optional null") << with("batteryPercent", QJsonValue::Null) << true;
    for (const char *key :
         {"capturedAt", "thermalState", "memoryTotalBytes", "lowPowerMode", "uptimeSeconds"})
        QTest::addRow("without %s", key) << without(key) << false;
    // An optional reading may be absent, but if it is there it must be valid. A negative byte
    // count makes the whole object unreadable and is not dropped quietly.
    QTest::newRow("negative memory") << with("memoryUsedBytes", -1) << false;
    QTest::newRow("battery as text") << with("batteryPercent", u"80"_s) << false;
    // 2 to the power of 40 does not fit an int. Cut to its low 32 bits it would be 0 and look like
    // an empty battery, so it has to be refused.
    QTest::newRow("battery beyond int") << with("batteryPercent", qint64(1) << 40) << false;
    // Types are not converted: 1 does not pass for true here, nor does the text "1.5" for a number
    // in the next row.
    QTest::newRow("reachable as number") << with("networkReachable", 1) << false;
    QTest::newRow("load as text") << with("load1m", u"1.5"_s) << false;
    QTest::newRow("date with fraction") << with("capturedAt", u"2026-03-01T08:30:15.250Z"_s) << false;
}

void TestSystemStatus::snapshotJson()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, readable);
    const auto decoded = SystemStatusSnapshot::fromJson(object);
    QCOMPARE(decoded.has_value(), readable);
    // Writing a decoded snapshot and reading it again must change nothing, also where an optional
    // key was missing or null. Refused rows have nothing to write.
    if (readable)
        QCOMPARE(SystemStatusSnapshot::fromJson(decoded->toJson()), decoded);
}

void TestSystemStatus::largeCountsSurviveTheTextForm()
{
    SystemStatusSnapshot s;
    s.capturedAt = QDateTime::fromSecsSinceEpoch(t0.toSecsSinceEpoch(), Qt::UTC);
    s.thermalState = u"Nominal"_s;
    // A double has 53 bits of precision and would round this to 2 to the power of 60, losing the
    // 1. The small additions to the next two values work the same way, so any detour through a
    // double breaks the comparison.
    s.memoryTotalBytes = (quint64(1) << 60) + 1;
    s.memoryUsedBytes = (quint64(1) << 62) + 3;
    s.diskTotalBytes = (qint64(1) << 61) + 5;
    // Going through real text matters, as number formatting and parsing could lose digits that a
    // QJsonObject in memory still holds.
    const QByteArray text = JsonCodec::encodePretty(s.toJson());
    QCOMPARE(SystemStatusSnapshot::fromJson(QJsonDocument::fromJson(text).object()), std::optional(s));
}

// No windows are used, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestSystemStatus)
#include "tst_systemstatus.moc"
