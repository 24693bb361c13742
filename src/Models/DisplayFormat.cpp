/*
 * Turns sizes, durations and moments into text in a locale's own form. For dates and times it
 * takes the locale's long format, cuts it into fields and literal text with tokens(), joins the
 * wanted fields again with keptFields(), and gives the resulting format back to QLocale. Sizes and
 * durations are computed here and only their numbers and signs come from the locale. Moments are
 * converted to local time before they are formatted.
 */
#include "Models/DisplayFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>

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
    // The zero is a string because some scripts need two UTF-16 units for a digit, so the loop
    // compares and steps by its whole length.
    const QString zero = locale.zeroDigit();
    qsizetype end = text.size();
    // Stops at the decimal point, which protects zeros of the whole part: "10.00" shrinks to "10."
    // here, and the next step drops the point to leave "10".
    while (end > at + point.size() && QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
        end -= zero.size();
    if (end == at + point.size())
        end = at;
    text.truncate(end);
    return text;
}

// A date or time format cut into its fields ("HH", "MMM", "AP") and the literal text
// between them. Text in letters right after a field (the "日" of "d日") belongs to it.
struct Token
{
    QString text;
    QChar field; // null for literal text
    QString suffix;
};

// "d 'de' MMMM" becomes the field d, the literal " 'de' " and the field MMMM.
QList<Token> tokens(const QString &format)
{
    static const QString fieldLetters = u"dMyhHmszt"_s;
    QList<Token> parts;
    auto appendLiteral = [&parts](QString text) {
        // Only text directly after a field that has no suffix yet can become one.
        if (!parts.isEmpty() && !parts.last().field.isNull() && parts.last().suffix.isEmpty()) {
            // ASCII letters are not taken into a suffix. In "M月d日" the 月 goes to M and the 日 to d,
            // so dropping a field drops its sign with it.
            const auto end = std::find_if(text.cbegin(), text.cend(),
                                          [](QChar c) { return !c.isLetter() || c.unicode() < 0x80; });
            parts.last().suffix = text.first(end - text.cbegin());
            text.remove(0, parts.last().suffix.size());
        }
        if (text.isEmpty())
            return;
        // Neighbouring literals are merged, because keptFields() remembers just one literal as the
        // separator.
        if (!parts.isEmpty() && parts.last().field.isNull())
            parts.last().text += text;
        else
            parts.append({text, QChar(), QString()});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            // The quotes stay in the text, so QLocale still reads the words inside as literal. A
            // quote that is never closed runs to the end of the format.
            const qsizetype end = close < 0 ? format.size() : close + 1;
            appendLiteral(format.mid(i, end - i));
            i = end;
            continue;
        }
        qsizetype run = 1;
        if (fieldLetters.contains(c)) {
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            parts.append({format.mid(i, run), c, QString()});
        } else if (c == u'a' || c == u'A') {
            // The day-period marker may be one letter or two; all its spellings are filed under
            // 'a', so callers test for a single letter.
            if (i + 1 < format.size() && (format.at(i + 1) == u'p' || format.at(i + 1) == u'P'))
                run = 2;
            parts.append({format.mid(i, run), u'a', QString()});
        } else {
            // Literal letters stay one run, so a suffix is not cut.
            while (i + run < format.size() && !fieldLetters.contains(format.at(i + run)) &&
                   format.at(i + run) != u'a' && format.at(i + run) != u'A' && format.at(i + run) != u'\'')
                ++run;
            appendLiteral(format.mid(i, run));
        }
        i += run;
    }
    return parts;
}

// The fields the predicate keeps, each with its suffix; between two kept fields the text
// that stood right before the later one.
QString keptFields(const QList<Token> &parts, const std::function<bool(const Token &)> &keep)
{
    // Keeping day and month of "dddd, d MMMM yyyy" gives "d MMMM": the comma precedes the first
    // kept field and is dropped, and the text after the month is never added.
    QString format;
    bool keptBefore = false;
    QString separator;
    for (const Token &part : parts) {
        if (part.field.isNull()) {
            separator = part.text;
            continue;
        }
        if (keep(part)) {
            if (keptBefore)
                format += separator;
            format += part.text + part.suffix;
            keptBefore = true;
        }
        // Text before a dropped field must not reach the next kept one, so it is forgotten after
        // every field.
        separator.clear();
    }
    return format;
}

} // namespace

namespace DisplayFormat {

QString timeFormat(bool withSeconds, const QLocale &locale)
{
    // The long form holds every component; its zone and milliseconds are left out, and the
    // seconds unless asked for.
    return keptFields(tokens(locale.timeFormat(QLocale::LongFormat)), [withSeconds](const Token &part) {
        // Without seconds "h:mm:ss AP t" becomes "h:mm AP": the colon before ss goes with it, and
        // the marker keeps its own space.
        const QChar f = part.field;
        return f == u'h' || f == u'H' || f == u'm' || f == u'a' || (withSeconds && f == u's');
    });
}

QString monthDayFormat(const QLocale &locale)
{
    const QList<Token> parts = tokens(locale.dateFormat(QLocale::LongFormat));
    // One or two d stand for the day number, three or four for the weekday's name, which is not
    // wanted.
    const auto isDay = [](const Token &part) { return part.field == u'd' && part.text.size() <= 2; };
    const auto isMonth = [](const Token &part) { return part.field == u'M'; };
    // A format lacking either field could not give a day and month, so a fixed one is used.
    if (std::none_of(parts.cbegin(), parts.cend(), isDay) ||
        std::none_of(parts.cbegin(), parts.cend(), isMonth))
        return u"MMM d"_s;
    QString format = keptFields(parts, [&](const Token &part) { return isDay(part) || isMonth(part); });
    // Numeric months (as in ja-JP) stay numeric; named ones are abbreviated.
    static const QRegularExpression longMonth(u"M{3,}"_s);
    format.replace(longMonth, u"MMM"_s);
    return format;
}

QString byteText(qint64 bytes, const QLocale &locale)
{
    if (bytes == 0)
        return QCoreApplication::translate("DisplayFormat", "Zero bytes");
    // The unit is chosen after rounding, so 999,950,000 bytes read "1 GB", not "1,000 MB".
    const double megabytes = static_cast<double>(bytes) / 1e6;
    // The absolute value lets a negative count choose its unit by size: -1,500,000 bytes stay in
    // megabytes.
    if (std::abs(std::round(megabytes * 10) / 10) < 1000)
        return QCoreApplication::translate("DisplayFormat", "%1 MB")
            .arg(trimmedDecimal(megabytes, 1, locale));
    // Gigabytes are the largest unit, so 2,000,000,000,000 bytes read "2,000 GB" in en-US.
    return QCoreApplication::translate("DisplayFormat", "%1 GB")
        .arg(trimmedDecimal(static_cast<double>(bytes) / 1e9, 2, locale));
}

std::optional<QString> durationText(double seconds, const QLocale &locale)
{
    // The limit lies just below the largest qint64, about 9.22e18, so the cast below cannot
    // overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18)
        return std::nullopt;
    const bool negative = seconds < 0;
    // 273,900 seconds are 4,565 minutes: 3 days take 4,320, 4 hours take 240 of the remaining 245,
    // and 5 minutes are left. With two units at most this reads "3d 4h".
    auto minutes = static_cast<qint64>(std::abs(seconds)) / 60;
    const qint64 days = minutes / (24 * 60);
    minutes -= days * 24 * 60;
    const qint64 hours = minutes / 60;
    minutes -= hours * 60;

    const std::pair<qint64, const char *> units[] = {{days, "%1d"}, {hours, "%1h"}, {minutes, "%1m"}};
    QStringList parts;
    for (const auto &[count, form] : units) {
        // A zero unit does not use up one of the two places, so 86,700 seconds read "1d 5m".
        if (count == 0 || parts.size() == 2)
            continue;
        parts << QCoreApplication::translate("DisplayFormat", form).arg(locale.toString(count));
    }
    if (parts.isEmpty())
        parts << QCoreApplication::translate("DisplayFormat", "%1m").arg(locale.toString(0));
    // The sign stands once, before the largest unit. -90 seconds read "-1m", but -30 are cut to
    // "0m" and get no sign.
    if (negative && !(days == 0 && hours == 0 && minutes == 0))
        parts.first().prepend(locale.negativeSign());
    return parts.join(u' ');
}

QString timeOfDay(const QDateTime &moment, const QLocale &locale)
{
    return locale.toString(moment.toLocalTime().time(), timeFormat(true, locale));
}

QString monthDayTime(const QDateTime &moment, bool withSeconds, const QLocale &locale)
{
    const QDateTime local = moment.toLocalTime();
    // Date and time are formatted apart and joined by the same comma in every locale.
    return locale.toString(local.date(), monthDayFormat(locale)) + u", "_s +
           locale.toString(local.time(), timeFormat(withSeconds, locale));
}

} // namespace DisplayFormat
