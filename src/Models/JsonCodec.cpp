/*
 * Turns UUIDs, dates and whole documents into their stored text and reads them back strictly.
 * JsonReader fetches a key through required or optional, then hands the value to a converter that
 * returns nullopt on a wrong type. Failure is sticky: accessors can clear m_ok but none sets it
 * again, so callers may read all fields in a row and test ok() once.
 */
#include "Models/JsonCodec.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

QString JsonCodec::uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The pattern is checked first because QUuid::fromString also takes braces and answers bad text
// with a null UUID instead of an error. Hex digits of either case are accepted, although uuidText
// writes upper case.
std::optional<QUuid> JsonCodec::parseUuid(const QString &text)
{
    static const QRegularExpression form(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString JsonCodec::dateText(const QDateTime &date)
{
    // Conversion to UTC must come first, since the "Z" is a fixed literal. 14:30:05.900 at +02:00
    // becomes 12:30:05Z, with the fraction dropped.
    return date.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s);
}

std::optional<QDateTime> JsonCodec::parseDate(const QString &text)
{
    // Internet date-time: whole seconds, "Z" or a numeric offset.
    static const QRegularExpression form(
        u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"_s);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks digits, not ranges, so month 13 gets this far and yields an invalid date.
    // "9999-12-31T23:30:00-01:00" is valid but falls in year 10000 in UTC; isInDateForm refuses
    // both.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // An offset can carry the date out of the years that dateText can write; such a date
    // would be saved in a form this reader refuses, losing the whole file at the next start.
    if (!isInDateForm(date))
        return std::nullopt;
    return date.toUTC();
}

bool JsonCodec::isInDateForm(const QDateTime &date)
{
    if (!date.isValid())
        return false;
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

// A JSON parser reads "\/" back as "/", so the stored values do not change.
static QByteArray escapeSlashes(QByteArray json)
{
    // A "/" can only stand inside a string in JSON text, so this is exact.
    return json.replace('/', "\\/");
}

QByteArray JsonCodec::encodePretty(const QJsonArray &array)
{
    return escapeSlashes(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QByteArray JsonCodec::encodePretty(const QJsonObject &object)
{
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A value that is not an object leaves an empty m_object and a failed reader, so the accessors can
// still be called.
JsonReader::JsonReader(const QJsonValue &value) : m_object(value.toObject()), m_ok(value.isObject()) {}

// Returns the value even on failure, so callers must look at m_ok and not at the result.
QJsonValue JsonReader::required(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        m_ok = false;
    return value;
}

std::optional<QJsonValue> JsonReader::optional(QLatin1StringView key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

static std::optional<QString> asString(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

static std::optional<qint64> asInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default when the number is not a whole qint64.
    const qint64 a = value.toInteger(0);
    // Two different defaults expose the fallback: 3.5 gives 0 and 1 and is refused, 7 gives 7
    // twice. A stored 0 or 1 also passes, as both calls then return it.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

static std::optional<double> asNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

static std::optional<bool> asBoolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

static std::optional<QDateTime> asDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return JsonCodec::parseDate(value.toString());
}

template <typename T, typename Convert>
static T requiredAs(JsonReader &reader, const QJsonValue &value, Convert convert)
{
    // The value argument was fetched by required before this test, so a missing key already shows
    // here. After any earlier failure the result is a default T, such as 0 or an empty string.
    if (!reader.ok())
        return T();
    auto converted = convert(value);
    if (!converted) {
        reader.fail();
        return T();
    }
    return *converted;
}

template <typename Convert>
static auto optionalAs(JsonReader &reader, const std::optional<QJsonValue> &value, Convert convert)
    -> decltype(convert(QJsonValue()))
{
    // An absent key and a malformed value both return nullopt; just the second fails the reader.
    if (!value)
        return std::nullopt;
    auto converted = convert(*value);
    if (!converted)
        reader.fail();
    return converted;
}

QString JsonReader::string(QLatin1StringView key)
{
    return requiredAs<QString>(*this, required(key), asString);
}

qint64 JsonReader::integer(QLatin1StringView key)
{
    return requiredAs<qint64>(*this, required(key), asInteger);
}

double JsonReader::number(QLatin1StringView key)
{
    return requiredAs<double>(*this, required(key), asNumber);
}

bool JsonReader::boolean(QLatin1StringView key)
{
    return requiredAs<bool>(*this, required(key), asBoolean);
}

QUuid JsonReader::uuid(QLatin1StringView key)
{
    return requiredAs<QUuid>(*this, required(key), [](const QJsonValue &value) -> std::optional<QUuid> {
        if (!value.isString())
            return std::nullopt;
        return JsonCodec::parseUuid(value.toString());
    });
}

QDateTime JsonReader::date(QLatin1StringView key)
{
    return requiredAs<QDateTime>(*this, required(key), asDate);
}

// Hands back the raw value for a nested fromJson, which builds its own reader. A failure inside
// the nested object does not reach this reader, so the caller must check that result too.
QJsonValue JsonReader::object(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isObject())
        m_ok = false;
    return value;
}

QJsonArray JsonReader::array(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isArray()) {
        m_ok = false;
        // The empty array gives decodeList nothing to do, and m_ok stays false. An array that is
        // really empty is valid.
        return {};
    }
    return value.toArray();
}

std::optional<QString> JsonReader::optionalString(QLatin1StringView key)
{
    return optionalAs(*this, optional(key), asString);
}

std::optional<qint64> JsonReader::optionalInteger(QLatin1StringView key)
{
    return optionalAs(*this, optional(key), asInteger);
}

std::optional<double> JsonReader::optionalNumber(QLatin1StringView key)
{
    return optionalAs(*this, optional(key), asNumber);
}

std::optional<bool> JsonReader::optionalBoolean(QLatin1StringView key)
{
    return optionalAs(*this, optional(key), asBoolean);
}

std::optional<QDateTime> JsonReader::optionalDate(QLatin1StringView key)
{
    return optionalAs(*this, optional(key), asDate);
}
