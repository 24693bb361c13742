#include "Models/DisplayFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Fixed-point text with the locale's separators, its fractional zeros dropped.
QString trimmedDecimal(double value, int digits, const QLocale &locale)
{
    QString text = locale.toString(value, 'f', digits);
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    const QString zero = locale.zeroDigit();
    qsizetype end = text.size();
    while (end > at + point.size() && QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
        end -= zero.size();
    if (end == at + point.size())
        end = at;
    text.truncate(end);
    return text;
}

QString timeFormat(const QLocale &locale, bool withSeconds)
{
    if (!withSeconds)
        return locale.timeFormat(QLocale::ShortFormat);
    // The long form without its time-zone part.
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(u"\\s*\\(?t+\\)?"_s);
    format.remove(zone);
    return format.trimmed();
}

// The day-and-month stretch of the locale's long date form, the month abbreviated:
// "MMM d" in en-US, "d MMM" in en-GB, "d. MMM" in de-DE.
QString monthDayFormat(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::LongFormat);
    qsizetype dayStart = -1, dayEnd = -1, monthStart = -1, monthEnd = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (!quoted && c == u'd' && run <= 2 && dayStart < 0) {
            dayStart = i;
            dayEnd = i + run;
        } else if (!quoted && c == u'M' && monthStart < 0) {
            monthStart = i;
            monthEnd = i + run;
        }
        i += run;
    }
    if (dayStart < 0 || monthStart < 0)
        return u"MMM d"_s;
    QString stretch =
        format.mid(qMin(dayStart, monthStart), qMax(dayEnd, monthEnd) - qMin(dayStart, monthStart));
    // Numeric months (as in ja-JP) stay numeric; named ones are abbreviated.
    static const QRegularExpression longMonth(u"M{3,}"_s);
    stretch.replace(longMonth, u"MMM"_s);
    return stretch;
}

} // namespace

namespace DisplayFormat {

QString byteText(qint64 bytes, const QLocale &locale)
{
    if (bytes == 0)
        return QCoreApplication::translate("DisplayFormat", "Zero bytes");
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1e9)
        return QCoreApplication::translate("DisplayFormat", "%1 MB")
            .arg(trimmedDecimal(static_cast<double>(bytes) / 1e6, 1, locale));
    return QCoreApplication::translate("DisplayFormat", "%1 GB")
        .arg(trimmedDecimal(static_cast<double>(bytes) / 1e9, 2, locale));
}

std::optional<QString> durationText(double seconds, const QLocale &locale)
{
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18)
        return std::nullopt;
    const bool negative = seconds < 0;
    auto minutes = static_cast<qint64>(std::abs(seconds)) / 60;
    const qint64 days = minutes / (24 * 60);
    minutes -= days * 24 * 60;
    const qint64 hours = minutes / 60;
    minutes -= hours * 60;

    const std::pair<qint64, const char *> units[] = {{days, "%1d"}, {hours, "%1h"}, {minutes, "%1m"}};
    QStringList parts;
    for (const auto &[count, form] : units) {
        if (count == 0 || parts.size() == 2)
            continue;
        parts << QCoreApplication::translate("DisplayFormat", form).arg(locale.toString(count));
    }
    if (parts.isEmpty())
        parts << QCoreApplication::translate("DisplayFormat", "%1m").arg(locale.toString(0));
    if (negative && !(days == 0 && hours == 0 && minutes == 0))
        parts.first().prepend(locale.negativeSign());
    return parts.join(u' ');
}

QString timeOfDay(const QDateTime &moment, const QLocale &locale)
{
    return locale.toString(moment.toLocalTime().time(), timeFormat(locale, true));
}

QString monthDayTime(const QDateTime &moment, bool withSeconds, const QLocale &locale)
{
    const QDateTime local = moment.toLocalTime();
    return locale.toString(local.date(), monthDayFormat(locale)) + u", "_s +
           locale.toString(local.time(), timeFormat(locale, withSeconds));
}

} // namespace DisplayFormat
