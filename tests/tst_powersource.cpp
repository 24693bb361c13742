/*
 * Checks how LinuxPowerSource turns a folder of power supply entries into a charge percentage and
 * a charging flag, either of which may be absent. A data row describes a made-up root folder as
 * entries with their files, plus the two values expected from it. The test body writes that tree
 * into a temporary folder, points the class at it and compares the result, so the host's own
 * batteries play no part. A separate test passes a root that does not exist.
 */
#include "FileFixture.h"

#include "Platform/LinuxPowerSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// One fixture folder: entry name, then "file=value" pairs.
using Supply = QPair<QString, QStringList>;

class TestPowerSource final : public QObject
{
    Q_OBJECT

private slots:
    void batteryStatus_data();
    void batteryStatus();
    void missingRootHasNoBattery();
};

void TestPowerSource::batteryStatus_data()
{
    QTest::addColumn<QList<Supply>>("supplies");
    QTest::addColumn<std::optional<int>>("percent");
    QTest::addColumn<std::optional<bool>>("charging");

    // Puts the type entry in front, so a battery row lists only the files that matter to its case.
    // The mains entries build a Supply directly because they need another type.
    const auto battery = [](const QString &name, QStringList files) {
        files.prepend(u"type=Battery"_s);
        return Supply{name, files};
    };
    // Typed empties: QTestData checks the streamed type against the column's, so a bare
    // std::nullopt would not do.
    const std::optional<int> noPercent;
    const std::optional<bool> noCharging;

    QTest::newRow("half charged, discharging")
        << QList<Supply>{battery(u"BAT0"_s,
                                 {u"energy_now=50"_s, u"energy_full=100"_s, u"status=Discharging"_s})}
        << std::optional<int>(50) << std::optional<bool>(false);
    QTest::newRow("one third rounds down")
        << QList<Supply>{battery(u"BAT0"_s, {u"charge_now=1"_s, u"charge_full=3"_s, u"status=Charging"_s})}
        << std::optional<int>(33) << std::optional<bool>(true);
    // 1 of 8 is 12.5 percent. Rounding half to even would give 12, so the 13 pins down the rule.
    QTest::newRow("12.5 rounds half away from zero")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=1"_s, u"energy_full=8"_s, u"status=Full"_s})}
        << std::optional<int>(13) << std::optional<bool>(false);
    // 99 of 200 is 49.5, which plain truncation would turn into 49.
    QTest::newRow("49.5 gives 50") << QList<Supply>{battery(u"BAT0"_s,
                                                            {u"energy_now=99"_s, u"energy_full=200"_s,
                                                             u"status=Not charging"_s})}
                                   << std::optional<int>(50) << std::optional<bool>(false);
    QTest::newRow("more than full is not clamped")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=120"_s, u"energy_full=100"_s})}
        << std::optional<int>(120) << noCharging;
    // BAT1 supplies both values: BAT0 says Discharging, yet charging is expected to be true.
    QTest::newRow("first without maximum is passed over")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=10"_s, u"status=Discharging"_s}),
                         battery(u"BAT1"_s, {u"charge_now=80"_s, u"charge_full=100"_s, u"status=Charging"_s})}
        << std::optional<int>(80) << std::optional<bool>(true);
    // A zero maximum must not be divided by, and there is no capacity file to fall back on.
    QTest::newRow("maximum 0 only") << QList<Supply>{battery(u"BAT0"_s,
                                                             {u"energy_now=5"_s, u"energy_full=0"_s})}
                                    << noPercent << noCharging;
    QTest::newRow("no status gives charging absent")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=30"_s, u"energy_full=60"_s})}
        << std::optional<int>(50) << noCharging;
    QTest::newRow("unknown status gives charging absent")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=30"_s, u"energy_full=60"_s, u"status=Unknown"_s})}
        << std::optional<int>(50) << noCharging;
    // energy_now does not parse, so energy_full alone makes no pair and the capacity figure is
    // used.
    QTest::newRow("capacity over 100 where no pair exists")
        << QList<Supply>{battery(u"BAT0"_s, {u"capacity=42"_s, u"energy_now=garbage"_s, u"energy_full=90"_s})}
        << std::optional<int>(42) << noCharging;
    // Pairing the two would give 10 of 20, or 50 percent; 77 shows that capacity was read instead.
    QTest::newRow("energy and charge are never mixed")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=10"_s, u"charge_full=20"_s, u"capacity=77"_s})}
        << std::optional<int>(77) << noCharging;
    // Each battery has its own capacity, so a wrong result of 10 or 20 tells which entry was let
    // through.
    QTest::newRow("mains, device batteries and absent batteries are skipped")
        << QList<Supply>{Supply{u"AC"_s, {u"type=Mains"_s, u"online=1"_s}},
                         battery(u"BAT0"_s, {u"present=0"_s, u"capacity=10"_s}),
                         battery(u"hidpp_battery_0"_s, {u"scope=Device"_s, u"capacity=20"_s}),
                         battery(u"BAT1"_s, {u"capacity=64"_s, u"status=Charging"_s})}
        << std::optional<int>(64) << std::optional<bool>(true);
    // BAT1 is created first and would give 11.
    QTest::newRow("name order decides")
        << QList<Supply>{battery(u"BAT1"_s, {u"capacity=11"_s}), battery(u"BAT0"_s, {u"capacity=22"_s})}
        << std::optional<int>(22) << noCharging;
    QTest::newRow("desktop without batteries")
        << QList<Supply>{Supply{u"AC"_s, {u"type=Mains"_s}}} << noPercent << noCharging;
    // The figure still fits a signed 64-bit integer, but as a percentage it is far beyond an int.
    QTest::newRow("huge figures are no charge")
        << QList<Supply>{battery(u"BAT0"_s, {u"energy_now=9000000000000000000"_s, u"energy_full=1"_s})}
        << noPercent << noCharging;
}

void TestPowerSource::batteryStatus()
{
    QFETCH(QList<Supply>, supplies);
    QFETCH(std::optional<int>, percent);
    QFETCH(std::optional<bool>, charging);

    const auto root = FileFixture::temporaryDir(u"power"_s);
    QVERIFY(root->isValid());
    for (const Supply &supply : supplies) {
        QDir folder(root->filePath(supply.first));
        QVERIFY(folder.mkpath(u"."_s));
        for (const QString &entry : supply.second) {
            // Splits at the first equals sign; what follows it is the file's content.
            const qsizetype equals = entry.indexOf(u'=');
            QFile file(folder.filePath(entry.left(equals)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry.mid(equals + 1).toUtf8() + '\n');
        }
    }

    // Each QFile was closed at the end of its loop pass, so the whole tree is on disk before it is
    // read.
    const BatteryStatus status = LinuxPowerSource(root->path()).batteryStatus();
    QCOMPARE(status.percent, percent);
    QCOMPARE(status.charging, charging);
}

void TestPowerSource::missingRootHasNoBattery()
{
    const BatteryStatus status = LinuxPowerSource(u"/nonexistent/power_supply"_s).batteryStatus();
    QCOMPARE(status, BatteryStatus{});
}

QTEST_GUILESS_MAIN(TestPowerSource)
#include "tst_powersource.moc"
