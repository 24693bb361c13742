/*
 * Checks the text that byte counts, durations and moments turn into for a locale given by the
 * caller. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once
 * per row, where QFETCH reads the columns by name and type. The slot for values that have no
 * duration text takes no table. Nothing is shared between slots, so a row can be added or run
 * alone.
 */
#include "Models/DisplayFormat.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace Qt::StringLiterals;

class TestDisplayFormat final : public QObject
{
    Q_OBJECT

private slots:
    void byteText_data();
    void byteText();
    void durationText_data();
    void durationText();
    void durationOfNoCount();
    void dateAndTime_data();
    void dateAndTime();
};

void TestDisplayFormat::byteText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << u"en_US"_s << qint64(0) << u"Zero bytes"_s;
    QTest::newRow("whole megabytes") << u"en_US"_s << qint64(512'000'000) << u"512 MB"_s;
    QTest::newRow("one fractional digit") << u"en_US"_s << qint64(1'500'000) << u"1.5 MB"_s;
    // 1,549,999 bytes is 1.549999 MB, which rounds down to 1.5 at one digit.
    QTest::newRow("rounded to one digit") << u"en_US"_s << qint64(1'549'999) << u"1.5 MB"_s;
    // Only an exact zero reads as words; 999 bytes is 0.000999 MB and rounds to a plain 0 with its
    // unit.
    QTest::newRow("below a tenth of a megabyte") << u"en_US"_s << qint64(999) << u"0 MB"_s;
    QTest::newRow("just below a gigabyte") << u"en_US"_s << qint64(999'940'000) << u"999.9 MB"_s;
    // The unit depends on the rounded value: 999.94 MB rounds to 999.9 and stays, while 999.95 MB
    // would read 1,000 MB and so moves up to 1 GB.
    QTest::newRow("rounds up to a gigabyte") << u"en_US"_s << qint64(999'950'000) << u"1 GB"_s;
    QTest::newRow("negative rounds up to a gigabyte") << u"en_US"_s << qint64(-999'950'000) << u"-1 GB"_s;
    QTest::newRow("a gigabyte") << u"en_US"_s << qint64(1'000'000'000) << u"1 GB"_s;
    // Units are powers of 1000, not 1024: 8,589,934,592 bytes is 2^33, yet it reads 8.59 GB and
    // not 8 GB.
    QTest::newRow("two fractional digits") << u"en_US"_s << qint64(8'589'934'592) << u"8.59 GB"_s;
    QTest::newRow("whole gigabytes") << u"en_US"_s << qint64(8'000'000'000) << u"8 GB"_s;
    QTest::newRow("grouped") << u"en_US"_s << qint64(1'234'567'890'000) << u"1,234.57 GB"_s;
    QTest::newRow("negative keeps its sign") << u"en_US"_s << qint64(-1'500'000) << u"-1.5 MB"_s;
    QTest::newRow("negative gigabytes") << u"en_US"_s << qint64(-2'000'000'000) << u"-2 GB"_s;
    // Gigabytes are the top unit, so even 9,223,372,036,854,775,807 bytes is grouped and not moved
    // to a larger one.
    QTest::newRow("largest count") << u"en_US"_s << std::numeric_limits<qint64>::max()
                                   << u"9,223,372,036.85 GB"_s;
    QTest::newRow("German separators") << u"de_DE"_s << qint64(1'234'567'890'000) << u"1.234,57 GB"_s;
    QTest::newRow("German zeros dropped") << u"de_DE"_s << qint64(2'500'000) << u"2,5 MB"_s;
}

void TestDisplayFormat::byteText()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(DisplayFormat::byteText(bytes, QLocale(locale)), text);
}

void TestDisplayFormat::durationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // These are doubles so that each sum streamed below has the type of the "seconds" column.
    constexpr double minute = 60, hour = 3600, day = 86400;
    // Two units at most are shown: 273,900 seconds is 3d 4h 5m, and the minutes are dropped.
    QTest::newRow("days and hours, minutes cut") << 3 * day + 4 * hour + 5 * minute << u"3d 4h"_s;
    QTest::newRow("hours and minutes") << hour + 5 * minute + 59 << u"1h 5m"_s;
    QTest::newRow("minutes only") << 5 * minute << u"5m"_s;
    QTest::newRow("whole days") << 2 * day << u"2d"_s;
    QTest::newRow("whole hour") << hour + 30 << u"1h"_s;
    // A zero unit takes up no place: with no hours, the minutes follow the days directly.
    QTest::newRow("zero hours left out") << 2 * day + 5 * minute << u"2d 5m"_s;
    QTest::newRow("below a minute") << 59.9 << u"0m"_s;
    QTest::newRow("zero") << 0.0 << u"0m"_s;
    QTest::newRow("seconds cut, not rounded") << 119.99 << u"1m"_s;
    QTest::newRow("negative") << -(hour + 5 * minute) << u"-1h 5m"_s;
    // Cutting -30 seconds to whole minutes leaves zero, which must not show a minus sign.
    QTest::newRow("a negative fraction of a minute") << -30.0 << u"0m"_s;
}

void TestDisplayFormat::durationText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(DisplayFormat::durationText(seconds, QLocale(u"en_US"_s)), std::optional<QString>(text));
}

// NaN, infinity and a finite number far beyond 64-bit integers must give no text; converting such
// a double to an integer is undefined in C++.
void TestDisplayFormat::durationOfNoCount()
{
    const QLocale locale(u"en_US"_s);
    QCOMPARE(DisplayFormat::durationText(std::numeric_limits<double>::quiet_NaN(), locale), std::nullopt);
    QCOMPARE(DisplayFormat::durationText(std::numeric_limits<double>::infinity(), locale), std::nullopt);
    QCOMPARE(DisplayFormat::durationText(1e300, locale), std::nullopt);
}

void TestDisplayFormat::dateAndTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("withSeconds");
    QTest::addColumn<QString>("withoutSeconds");
    QTest::addColumn<QString>("timeOfDay");
    QTest::newRow("en-US") << u"en_US"_s << u"Dec 17, 3:04:05 PM"_s << u"Dec 17, 3:04 PM"_s
                           << u"3:04:05 PM"_s;
    QTest::newRow("en-GB") << u"en_GB"_s << u"17 Dec, 15:04:05"_s << u"17 Dec, 15:04"_s << u"15:04:05"_s;
    QTest::newRow("de-DE") << u"de_DE"_s << u"17. Dez., 15:04:05"_s << u"17. Dez., 15:04"_s << u"15:04:05"_s;
    // The short time form of C already holds seconds; in ja-JP the day, hour, minute and
    // second each keep the character after them.
    QTest::newRow("C") << u"C"_s << u"17 Dec, 15:04:05"_s << u"17 Dec, 15:04"_s << u"15:04:05"_s;
    QTest::newRow("ja-JP") << u"ja_JP"_s << u"12月17日, 15時04分05秒"_s << u"12月17日, 15時04分"_s
                           << u"15時04分05秒"_s;
}

void TestDisplayFormat::dateAndTime()
{
    QFETCH(QString, locale);
    QFETCH(QString, withSeconds);
    QFETCH(QString, withoutSeconds);
    QFETCH(QString, timeOfDay);
    // The tests run with TZ=UTC, so the local time is the UTC time.
    const QDateTime moment(QDate(2026, 12, 17), QTime(15, 4, 5, 900), QTimeZone::utc());
    const QLocale chosen(locale);
    QCOMPARE(DisplayFormat::monthDayTime(moment, true, chosen), withSeconds);
    QCOMPARE(DisplayFormat::monthDayTime(moment, false, chosen), withoutSeconds);
    QCOMPARE(DisplayFormat::timeOfDay(moment, chosen), timeOfDay);
}

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
