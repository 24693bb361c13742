/*
 * Checks the status page at three levels: the static functions that turn one sample into text, a
 * ratio and a tint, a view that follows its coordinator through a refresh, and the page inside the
 * whole shell, saved as pictures. The static checks start from fullSample() and alter what the
 * case is about, so they need no widget. The widget tests put their coordinator into m_coordinator
 * and keep the view as a local, so the view is gone before cleanup() waits for the coordinator and
 * deletes it. Locale and motion setting are fixed beforehand because the expected texts and
 * pictures must not vary with the machine.
 */
#include "MachineFixture.h"
#include "Models/DisplayFormat.h"
#include "PictureFixture.h"
#include "ViewFixture.h"
#include "Views/LinearCapacityGauge.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SystemStatusView.h"
#include "Views/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using MachineFixture::Machine;
using Metric = SystemStatusView::Metric;
using Change = std::function<void(SystemStatusSnapshot &)>;

namespace {

// A sample with every measurement present.
SystemStatusSnapshot fullSample()
{
    // Several values are picked so that rounding shows in the text: 12.34 becomes 12.3%, 48.26
    // becomes 48.3 C and 494,384,795,648 bytes become 494.38 GB.
    SystemStatusSnapshot s;
    s.capturedAt = MachineFixture::now();
    s.cpuUsagePercent = 12.34;
    s.load1m = 1.5;
    s.load5m = 0.75;
    s.load15m = 0.25;
    s.cpuTemperatureC = 48.26;
    s.thermalState = u"Nominal"_s;
    // The texts count in decimal units, so these two read as exactly 6 GB and 8 GB. Their ratio of
    // 0.75 falls in the orange range of the gauge.
    s.memoryUsedBytes = 6'000'000'000;
    s.memoryTotalBytes = 8'000'000'000;
    s.diskFreeBytes = 120'500'000'000;
    s.diskTotalBytes = 494'384'795'648;
    s.batteryPercent = 80;
    s.batteryCharging = true;
    s.lowPowerMode = false;
    s.networkReachable = true;
    // 273,900 seconds. The page shows the two largest parts, 3d 4h, and the 5 minutes are dropped.
    s.uptimeSeconds = 3 * 86400 + 4 * 3600 + 5 * 60;
    return s;
}

// The order is a contract: shownValues() reads the labels in this order, and the 14 texts in each
// row of fixtureSamples_data() are listed to match. Moving an entry here means moving it in both
// rows there.
const QList<Metric> allMetrics{
    Metric::captured,   Metric::usage,        Metric::load,     Metric::thermalState, Metric::temperature,
    Metric::memoryUsed, Metric::memoryTotal,  Metric::diskFree, Metric::diskTotal,    Metric::battery,
    Metric::charging,   Metric::lowPowerMode, Metric::uptime,   Metric::reachability};

// Reads the text of the label widgets rather than calling valueText(), so the result also proves
// that the view passed the sample on to its labels.
QStringList shownValues(const SystemStatusView &view)
{
    QStringList values;
    for (Metric metric : allMetrics)
        values.append(view.valueLabel(metric)->text());
    return values;
}

} // namespace

// The coordinator and the update service live for one data row at a time: Qt Test calls init() and
// cleanup() around each row, also when the row fails.
class TestSystemStatusView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valueTexts_data();
    void valueTexts();
    void memoryGaugeBounds_data();
    void memoryGaugeBounds();
    void beforeFirstRefresh();
    void fixtureSamples_data();
    void fixtureSamples();
    void refreshStartsOneCycle();
    void pictures_data();
    void pictures();

private:
    // The coordinator is given the path of this folder, so cleanup() resets it last.
    FileFixture::TemporaryDir m_dir;
    // Null until a test makes one. The tests of the static functions leave it null, and cleanup()
    // has to cope with that.
    DashboardViewModel *m_coordinator = nullptr;
    // Made for each row by init(), though pictures() is the one test that passes it on, to the
    // shell.
    AppUpdateService *m_updates = nullptr;
};

void TestSystemStatusView::initTestCase()
{
    // The expected texts have a 12-hour clock and commas between thousands. Setting the default
    // locale once, ahead of the first test, gives text formatted through it that form on a machine
    // set to another language.
    QLocale::setDefault(QLocale(u"en_US"_s));
}

void TestSystemStatusView::init()
{
    // Clearing comes first, or it could take away the motion setting written on the next line.
    // With motion off, a picture or a pixel check does not depend on how far an animation has
    // come.
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    m_updates = ViewFixture::makeUpdateService();
}

void TestSystemStatusView::cleanup()
{
    // A test that fails halfway returns at once and may leave a cycle running, so the wait stands
    // here and not just at the end of the tests.
    if (m_coordinator)
        ViewFixture::waitIdle(m_coordinator);
    delete m_coordinator;
    // The next row may make no coordinator, and cleanup() would then delete this one a second
    // time. m_updates needs no such reset because init() assigns it anew before each row.
    m_coordinator = nullptr;
    delete m_updates;
    m_dir.reset();
}

// Each row names a change to the full sample, the metric to read and the text expected for it. The
// lambdas are wrapped in Change because a data row takes just the exact type of its column. A
// memory count above the signed 64-bit maximum is expected to read as that maximum,
// 9,223,372,036.85 GB, and not as a negative number.
void TestSystemStatusView::valueTexts_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Metric>("metric");
    QTest::addColumn<QString>("text");
    const auto same = [](SystemStatusSnapshot &) {};
    using S = SystemStatusSnapshot;

    QTest::newRow("captured, local time") << Change(same) << Metric::captured << u"3:04:05 PM"_s;
    QTest::newRow("usage, one decimal") << Change(same) << Metric::usage << u"12.3%"_s;
    // Rounding to one decimal may carry over into a third digit: 99.96 becomes 100.0.
    QTest::newRow("usage rounds up") << Change([](S &s) { s.cpuUsagePercent = 99.96; }) << Metric::usage
                                     << u"100.0%"_s;
    QTest::newRow("usage absent") << Change([](S &s) { s.cpuUsagePercent.reset(); }) << Metric::usage
                                  << u"Unknown"_s;
    QTest::newRow("load, two decimals") << Change(same) << Metric::load << u"1.50 / 0.75 / 0.25"_s;
    // A missing average leaves a dash in its own place, so the other two keep their positions.
    // Even with all three missing the text stays in this form and does not turn into Unknown.
    QTest::newRow("load, one absent")
        << Change([](S &s) { s.load5m.reset(); }) << Metric::load << u"1.50 / - / 0.25"_s;
    QTest::newRow("load, all absent")
        << Change([](S &s) { s.load1m.reset(), s.load5m.reset(), s.load15m.reset(); }) << Metric::load
        << u"- / - / -"_s;
    QTest::newRow("thermal state verbatim")
        << Change([](S &s) { s.thermalState = u"Serious"_s; }) << Metric::thermalState << u"Serious"_s;
    QTest::newRow("temperature") << Change(same) << Metric::temperature << u"48.3 C"_s;
    QTest::newRow("temperature absent") << Change([](S &s) { s.cpuTemperatureC.reset(); })
                                        << Metric::temperature << u"Unknown (optional sensor required)"_s;
    QTest::newRow("memory used") << Change(same) << Metric::memoryUsed << u"6 GB"_s;
    // Megabytes are shown with one decimal where gigabytes have up to two: 512.34 MB is cut to
    // 512.3 MB, while the disk total keeps 494.38 GB.
    QTest::newRow("memory used in megabytes")
        << Change([](S &s) { s.memoryUsedBytes = 512'340'000; }) << Metric::memoryUsed << u"512.3 MB"_s;
    QTest::newRow("memory used absent")
        << Change([](S &s) { s.memoryUsedBytes.reset(); }) << Metric::memoryUsed << u"Unknown"_s;
    // Past the signed range the count stays positive.
    QTest::newRow("memory used past the signed range")
        << Change([](S &s) { s.memoryUsedBytes = std::numeric_limits<quint64>::max(); }) << Metric::memoryUsed
        << u"9,223,372,036.85 GB"_s;
    QTest::newRow("memory total") << Change(same) << Metric::memoryTotal << u"8 GB"_s;
    // The memory total is a plain number without an absent state, so zero is its edge case, and it
    // is spelled out in words.
    QTest::newRow("memory total zero")
        << Change([](S &s) { s.memoryTotalBytes = 0; }) << Metric::memoryTotal << u"Zero bytes"_s;
    QTest::newRow("disk free") << Change(same) << Metric::diskFree << u"120.5 GB"_s;
    // Disk texts stay between megabytes and gigabytes. 999 bytes are 0.000999 MB and read as 0 MB,
    // whereas a memory count of zero reads as Zero bytes.
    QTest::newRow("disk free, never kilobytes")
        << Change([](S &s) { s.diskFreeBytes = 999; }) << Metric::diskFree << u"0 MB"_s;
    QTest::newRow("disk free absent")
        << Change([](S &s) { s.diskFreeBytes.reset(); }) << Metric::diskFree << u"Unknown"_s;
    QTest::newRow("disk total") << Change(same) << Metric::diskTotal << u"494.38 GB"_s;
    QTest::newRow("disk total, never terabytes")
        << Change([](S &s) { s.diskTotalBytes = 2'000'000'000'000; }) << Metric::diskTotal << u"2,000 GB"_s;
    QTest::newRow("disk total absent")
        << Change([](S &s) { s.diskTotalBytes.reset(); }) << Metric::diskTotal << u"Unknown"_s;
    QTest::newRow("battery") << Change(same) << Metric::battery << u"80%"_s;
    QTest::newRow("battery absent") << Change([](S &s) { s.batteryPercent.reset(); }) << Metric::battery
                                    << u"Unknown"_s;
    QTest::newRow("charging") << Change(same) << Metric::charging << u"Yes"_s;
    // The charging state has three values, and false must stay apart from absent: No is a
    // measurement, Unknown is the lack of one.
    QTest::newRow("not charging") << Change([](S &s) { s.batteryCharging = false; }) << Metric::charging
                                  << u"No"_s;
    QTest::newRow("charging absent") << Change([](S &s) { s.batteryCharging.reset(); }) << Metric::charging
                                     << u"Unknown"_s;
    QTest::newRow("low power off") << Change(same) << Metric::lowPowerMode << u"Off"_s;
    QTest::newRow("low power on") << Change([](S &s) { s.lowPowerMode = true; }) << Metric::lowPowerMode
                                  << u"On"_s;
    QTest::newRow("uptime, days and hours") << Change(same) << Metric::uptime << u"3d 4h"_s;
    // 3,599 seconds, one short of an hour. The seconds are cut off and not rounded, or this would
    // read as a full hour.
    QTest::newRow("uptime under an hour")
        << Change([](S &s) { s.uptimeSeconds = 59 * 60 + 59; }) << Metric::uptime << u"59m"_s;
    // Every ordering comparison with NaN is false and its conversion to an integer is undefined,
    // so a plain range check followed by a cast would not do. It has to be caught by itself.
    QTest::newRow("uptime not a number")
        << Change([](S &s) { s.uptimeSeconds = std::nan(""); }) << Metric::uptime << u"Unknown"_s;
    QTest::newRow("reachable") << Change(same) << Metric::reachability << u"Reachable"_s;
    QTest::newRow("not reachable") << Change([](S &s) { s.networkReachable = false; }) << Metric::reachability
                                   << u"Not Reachable"_s;
    QTest::newRow("reachability absent")
        << Change([](S &s) { s.networkReachable.reset(); }) << Metric::reachability << u"Unknown"_s;
}

// Each row changes its own fresh sample, so nothing carries over from one row to the next.
void TestSystemStatusView::valueTexts()
{
    QFETCH(Change, change);
    QFETCH(Metric, metric);
    QFETCH(QString, text);
    SystemStatusSnapshot sample = fullSample();
    change(sample);
    QCOMPARE(SystemStatusView::valueText(sample, metric), text);
}

// The rows pin the colour bounds: green up to and including 0.7, orange above that up to and
// including 0.85, red beyond. Totals of ten million allow a ratio such as 0.6999999, which rounds
// to the same 70% as 0.7000001 but has another colour. The colour therefore has to come from the
// ratio and not from the rounded percentage.
void TestSystemStatusView::memoryGaugeBounds_data()
{
    QTest::addColumn<std::optional<quint64>>("used");
    QTest::addColumn<quint64>("total");
    // Absent when no gauge is shown.
    QTest::addColumn<std::optional<QString>>("percent");
    QTest::addColumn<Theme::NamedColor>("tint");
    using C = Theme::NamedColor;
    // A typed empty optional, since a bare std::nullopt would not match the type of the column.
    const std::optional<QString> none;
    QTest::newRow("6 of 8 GB") << std::optional<quint64>(6'000'000'000) << quint64(8'000'000'000)
                               << std::optional(u"75%"_s) << C::orange;
    QTest::newRow("just below 0.7") << std::optional<quint64>(6'999'999) << quint64(10'000'000)
                                    << std::optional(u"70%"_s) << C::green;
    // 7.0 / 10.0 gives the same double as the literal 0.7, so this row sits on the bound itself
    // and not a hair beside it. The same holds for 85 of 100.
    QTest::newRow("0.7 itself") << std::optional<quint64>(7) << quint64(10) << std::optional(u"70%"_s)
                                << C::green;
    QTest::newRow("just above 0.7") << std::optional<quint64>(7'000'001) << quint64(10'000'000)
                                    << std::optional(u"70%"_s) << C::orange;
    QTest::newRow("just below 0.85") << std::optional<quint64>(8'499'999) << quint64(10'000'000)
                                     << std::optional(u"85%"_s) << C::orange;
    QTest::newRow("0.85 itself") << std::optional<quint64>(85) << quint64(100) << std::optional(u"85%"_s)
                                 << C::orange;
    QTest::newRow("just above 0.85") << std::optional<quint64>(8'500'001) << quint64(10'000'000)
                                     << std::optional(u"85%"_s) << C::red;
    QTest::newRow("0.86") << std::optional<quint64>(86) << quint64(100) << std::optional(u"86%"_s) << C::red;
    QTest::newRow("nothing used") << std::optional<quint64>(0) << quint64(100) << std::optional(u"0%"_s)
                                  << C::green;
    // Not clamped: more used than the total reads as more than 100%.
    QTest::newRow("over the total") << std::optional<quint64>(12) << quint64(10) << std::optional(u"120%"_s)
                                    << C::red;
    // In this row and the next the tint is a filler: memoryGaugeBounds() returns before it would
    // be compared.
    QTest::newRow("used absent") << std::optional<quint64>() << quint64(100) << none << C::green;
    // Dividing 5 by a total of zero would give infinity, so no ratio may come back at all.
    QTest::newRow("zero total") << std::optional<quint64>(5) << quint64(0) << none << C::green;
}

void TestSystemStatusView::memoryGaugeBounds()
{
    QFETCH(std::optional<quint64>, used);
    QFETCH(quint64, total);
    QFETCH(std::optional<QString>, percent);
    QFETCH(Theme::NamedColor, tint);
    SystemStatusSnapshot sample = fullSample();
    sample.memoryUsedBytes = used;
    sample.memoryTotalBytes = total;
    const std::optional<double> ratio = SystemStatusView::memoryUsageRatio(sample);
    // Checked before the early return, so a gauge that is missing or present against expectation
    // fails here. The return then keeps an empty optional from being dereferenced below.
    QCOMPARE(ratio.has_value(), percent.has_value());
    if (!ratio)
        return;
    // QCOMPARE allows doubles a tiny relative difference. The row with nothing used still passes
    // because both sides are exactly zero.
    QCOMPARE(*ratio, double(*used) / double(total));
    QCOMPARE(SystemStatusView::gaugeValueText(*ratio), *percent);
    QCOMPARE(SystemStatusView::gaugeTint(*ratio), Theme::named(tint));
}

// The view is built but neither shown nor refreshed. The machine behind the coordinator could
// supply every value, yet the labels must hold the coordinator's initial sample, which shows that
// building the page does not measure anything by itself.
void TestSystemStatusView::beforeFirstRefresh()
{
    m_coordinator = MachineFixture::makeCoordinator(m_dir->path(), Machine::everyValue);
    SystemStatusView view(m_coordinator);
    // The initial capture time and memory total are not fixed by this test, so their expected
    // texts are worked out from the sample itself.
    const SystemStatusSnapshot empty = m_coordinator->systemStatus();
    QCOMPARE(view.scaffold()->titleLabel()->text(), u"Live Status"_s);
    QCOMPARE(view.scaffold()->subtitleLabel()->text(),
             u"Hardware and subsystem signals that affect reliability and confidence."_s);
    QCOMPARE(view.valueLabel(Metric::captured)->text(), DisplayFormat::timeOfDay(empty.capturedAt));
    QCOMPARE(view.valueLabel(Metric::usage)->text(), u"Unknown"_s);
    QCOMPARE(view.valueLabel(Metric::load)->text(), u"- / - / -"_s);
    QCOMPARE(view.valueLabel(Metric::thermalState)->text(), u"Unknown"_s);
    QCOMPARE(view.valueLabel(Metric::temperature)->text(), u"Unknown (optional sensor required)"_s);
    QCOMPARE(view.valueLabel(Metric::memoryUsed)->text(), u"Unknown"_s);
    QCOMPARE(view.valueLabel(Metric::memoryTotal)->text(),
             DisplayFormat::byteText(qint64(empty.memoryTotalBytes)));
    QCOMPARE(view.valueLabel(Metric::battery)->text(), u"Unknown"_s);
    QCOMPARE(view.valueLabel(Metric::charging)->text(), u"Unknown"_s);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for each
    // child here, because the view is not on screen.
    QVERIFY(view.memoryGaugeBlock()->isHidden());
    QVERIFY(!view.optionalSensorsCard()->isHidden());
}

// The texts of a row follow the order of allMetrics. An empty gauge text means that the whole
// gauge block is hidden.
void TestSystemStatusView::fixtureSamples_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<std::optional<QString>>("gauge");
    QTest::addColumn<bool>("sensorsHint");
    QTest::newRow("every value") << Machine::everyValue
                                 << QStringList{u"3:04:05 PM"_s, u"12.3%"_s,    u"7.50 / 5.25 / 3.00"_s,
                                                u"Fair"_s,       u"48.3 C"_s,   u"6 GB"_s,
                                                u"8 GB"_s,       u"2.5 GB"_s,   u"494.38 GB"_s,
                                                u"12%"_s,        u"No"_s,       u"Off"_s,
                                                u"3d 4h"_s,      u"Reachable"_s}
                                 << std::optional(u"75%"_s) << false;
    // Even this machine reports some values: capture time, thermal state, memory total, low power
    // mode and uptime. Without the used memory there is no ratio, so the gauge goes and the
    // sensors hint appears.
    QTest::newRow("no values") << Machine::noValues << QStringList{u"3:04:05 PM"_s,
                                                                   u"Unknown"_s,
                                                                   u"- / - / -"_s,
                                                                   u"Nominal"_s,
                                                                   u"Unknown (optional sensor required)"_s,
                                                                   u"Unknown"_s,
                                                                   u"8 GB"_s,
                                                                   u"Unknown"_s,
                                                                   u"Unknown"_s,
                                                                   u"Unknown"_s,
                                                                   u"Unknown"_s,
                                                                   u"On"_s,
                                                                   u"42m"_s,
                                                                   u"Unknown"_s}
                               << std::optional<QString>() << true;
}

// Shows the page with the initial sample first, then runs one refresh and compares all labels at
// once, followed by the parts that appear or vanish with the sample.
void TestSystemStatusView::fixtureSamples()
{
    QFETCH(Machine, machine);
    QFETCH(QStringList, values);
    QFETCH(std::optional<QString>, gauge);
    QFETCH(bool, sensorsHint);
    m_coordinator = MachineFixture::makeCoordinator(m_dir->path(), machine);
    SystemStatusView view(m_coordinator);
    view.resize(860, 640);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Built before the refresh: the page follows what the coordinator publishes.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(shownValues(view), values);

    QCOMPARE(!view.memoryGaugeBlock()->isHidden(), gauge.has_value());
    if (gauge) {
        QCOMPARE(view.memoryGaugeValue()->text(), *gauge);
        QCOMPARE(view.memoryGauge()->tint(), Theme::named(Theme::NamedColor::orange));
        QCOMPARE(view.memoryGauge()->accessibleName(), u"Memory"_s);
        // The bar counts in thousandths: 6 of 8 GB is 0.75, hence 750.
        QCOMPARE(view.memoryGauge()->value(), 750);
        // The bar is drawn in its tint up to three quarters of its width, and not beyond.
        QTest::qWait(0);
        // On a scaled screen the image has more pixels than the widget has units, so the sampled
        // points are taken as fractions of the image's own size.
        const QImage bar = view.memoryGauge()->grab().toImage();
        const int middle = bar.height() / 2;
        QCOMPARE(bar.pixelColor(bar.width() / 2, middle).rgb(),
                 Theme::named(Theme::NamedColor::orange).rgb());
        // Nine tenths lies beyond the filled 0.75, just as the half above lies within it. rgb()
        // leaves out the alpha value, so the comparison is about colour alone.
        QVERIFY(bar.pixelColor(bar.width() * 9 / 10, middle).rgb() !=
                Theme::named(Theme::NamedColor::orange).rgb());
    }
    QCOMPARE(!view.optionalSensorsCard()->isHidden(), sensorsHint);
    if (sensorsHint) {
        // The hint is as tall as its lines, not padded out by a size guessed for another width.
        auto *hint = view.findChild<QLabel *>(u"optionalSensorsText"_s);
        // Retried because the layout settles through posted events after the card appears, and the
        // height may still be the old one at first.
        QTRY_COMPARE(hint->height(), hint->heightForWidth(hint->width()));
    }
    // The hint comes last, after the network card.
    QVBoxLayout *cards = view.scaffold()->contentLayout();
    // A hidden card keeps its place in the layout, so the order is checked in both rows. A stretch
    // added at the end would make widget() return null here and fail the comparison.
    QCOMPARE(cards->itemAt(cards->count() - 1)->widget(), view.optionalSensorsCard());
    QCOMPARE(cards->itemAt(cards->count() - 2)->widget()->objectName(), u"networkCard"_s);
}

// Drives the page by keyboard alone, then presses again during the running cycle and counts the
// samples that come out.
void TestSystemStatusView::refreshStartsOneCycle()
{
    m_coordinator = MachineFixture::makeCoordinator(m_dir->path(), Machine::everyValue);
    SystemStatusView view(m_coordinator);
    view.show();
    // Being exposed is not enough here: the Tab key moves the focus as intended in an active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Listens from before the key press, so that no sample of the cycle can be missed.
    QSignalSpy samples(m_coordinator, &DashboardViewModel::systemStatusChanged);
    QCOMPARE(view.refreshButton()->text(), u"Refresh"_s);
    // The one control of the page: named, and a stop of the Tab key.
    const QList<QAbstractButton *> controls = view.findChildren<QAbstractButton *>();
    QCOMPARE(controls, QList<QAbstractButton *>{view.refreshButton()});
    QVERIFY(view.refreshButton()->focusPolicy() & Qt::TabFocus);

    // Reached by the keyboard and pressed with the space bar.
    view.setFocus();
    // Each Tab goes to whatever holds the focus at that moment. The limit of three turns a broken
    // focus order into a failure of the next comparison instead of an endless loop.
    for (int i = 0; i < 3 && QApplication::focusWidget() != view.refreshButton(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), view.refreshButton());
    QTest::keyClick(view.refreshButton(), Qt::Key_Space);
    // No event loop runs between the key and this check, so the cycle must have started within the
    // click itself.
    QVERIFY(m_coordinator->isScanning());
    // Pressed again while the cycle runs: dropped, and no second cycle follows.
    view.refreshButton()->click();
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // A wrongly queued second cycle would begin after the first one ended. The pause gives it time
    // to show up before the count is taken.
    QTest::qWait(50);
    QVERIFY(!m_coordinator->isScanning());
    QCOMPARE(samples.count(), 1);
    QCOMPARE(view.valueLabel(Metric::usage)->text(), u"12.3%"_s);
}

void TestSystemStatusView::pictures_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<QString>("name");
    QTest::newRow("every value") << Machine::everyValue << u"status-every-value"_s;
    QTest::newRow("no values") << Machine::noValues << u"status-no-values"_s;
}

// Saves three pictures for each machine: the window at two sizes and the content of the page as a
// whole.
void TestSystemStatusView::pictures()
{
    QFETCH(Machine, machine);
    QFETCH(QString, name);
    m_coordinator = MachineFixture::makeCoordinator(m_dir->path(), machine);
    // Starts out empty instead of copying the process environment, so the variable set below is
    // the one setting the shell receives this way.
    QProcessEnvironment environment;
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"status"_s);
    MainTabShellView shell(m_coordinator, m_updates, nullptr, environment);
    shell.resize(860, 700);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    // The labels change when a cycle publishes its sample, so the pictures wait until the
    // coordinator is idle.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    auto *page = qobject_cast<SystemStatusView *>(shell.currentPage());
    // The cast gives null if the shell opened on another tab, and the page is used further down.
    QVERIFY(page);
    // Lets pending layout and paint events run before the window is captured. The same is needed
    // after each resize.
    QTest::qWait(0);
    QVERIFY(PictureFixture::saveWindow(&shell, name + u"-860x700"_s));
    shell.resize(1200, 900);
    QTest::qWait(0);
    QVERIFY(PictureFixture::saveWindow(&shell, name + u"-1200x900"_s));
    // Back to the first width, since the width decides how the texts wrap and so how tall the
    // whole page is.
    shell.resize(860, 700);
    QTest::qWait(0);
    QVERIFY(PictureFixture::saveWhole(page->scaffold()->widget(), name + u"-whole"_s));
}

// The test class is declared in a .cpp file, so its moc file has to be included after it, or the
// meta-object would be missing when linking.
QTEST_MAIN(TestSystemStatusView)
#include "tst_systemstatusview.moc"
