#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The texts of numbers, sizes, durations and times that the interface shows; the number
// part always follows the given locale (the user's by default).
namespace DisplayFormat {

// Sizes in decimal units, megabytes while the rounded count stays below 1000 MB (at most
// one fractional digit) and gigabytes from there (at most two), trailing fractional zeros
// dropped: "512 MB", "1.5 MB", "8.59 GB"; 0 reads "Zero bytes" and a negative count keeps
// its sign.
QString byteText(qint64 bytes, const QLocale &locale = QLocale());

// At most two of days, hours and minutes, largest first, zero units left out: "3d 4h",
// "1h 5m", "2d", "0m" below a minute. Seconds are cut, not rounded. No text for a value
// that is not finite or too large to count.
std::optional<QString> durationText(double seconds, const QLocale &locale = QLocale());

// The locale's time format cut to hours, minutes, the day-period marker and, if asked,
// seconds, whatever its short form holds: "h:mm:ss AP" in en-US, "HH:mm" in en-GB.
QString timeFormat(bool withSeconds, const QLocale &locale = QLocale());

// The day and abbreviated month of the locale's long date format: "MMM d" in en-US,
// "d MMM" in en-GB, "M月d日" in ja-JP.
QString monthDayFormat(const QLocale &locale = QLocale());

// The local time of day with hours, minutes and seconds in the locale's own form
// ("3:04:05 PM" in en-US, "15:04:05" in en-GB).
QString timeOfDay(const QDateTime &moment, const QLocale &locale = QLocale());

// The local date as abbreviated month and day, then the time of day in the locale's own
// form, with or without seconds: "Dec 17, 3:04:05 PM" / "Dec 17, 3:04 PM" in en-US,
// "17 Dec, 15:04:05" in en-GB. No year and no weekday.
QString monthDayTime(const QDateTime &moment, bool withSeconds, const QLocale &locale = QLocale());

} // namespace DisplayFormat
