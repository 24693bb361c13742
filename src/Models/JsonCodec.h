#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <optional>

// The text forms shared by every file the system writes: upper-case UUIDs,
// ISO-8601 UTC dates with whole seconds, pretty-printed JSON with sorted keys
// and escaped forward slashes.
class JsonCodec final
{
public:
    static QString uuidText(const QUuid &uuid);
    static std::optional<QUuid> parseUuid(const QString &text);

    static QString dateText(const QDateTime &date);
    // Refuses a date that dateText could not write back in the same form.
    static std::optional<QDateTime> parseDate(const QString &text);
    // Whether the date falls in the years 1 to 9999 in UTC, the only ones the form holds.
    static bool isInDateForm(const QDateTime &date);

    // Pretty-printed, keys in ascending order, "/" written as "\/".
    static QByteArray encodePretty(const QJsonArray &array);
    static QByteArray encodePretty(const QJsonObject &object);
};

// Strict, all-or-nothing reading of one JSON object. Every accessor returns a
// value; the first failing one clears ok() and the caller then discards what
// it built. A missing key or null is absent for the optional accessors and a
// failure for the required ones; keys that are not asked for are ignored.
class JsonReader final
{
public:
    explicit JsonReader(const QJsonValue &value);

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    QString string(QLatin1StringView key);
    qint64 integer(QLatin1StringView key);
    double number(QLatin1StringView key);
    bool boolean(QLatin1StringView key);
    QUuid uuid(QLatin1StringView key);
    QDateTime date(QLatin1StringView key);
    QJsonValue object(QLatin1StringView key);
    QJsonArray array(QLatin1StringView key);

    std::optional<QString> optionalString(QLatin1StringView key);
    std::optional<qint64> optionalInteger(QLatin1StringView key);
    std::optional<double> optionalNumber(QLatin1StringView key);
    std::optional<bool> optionalBoolean(QLatin1StringView key);
    std::optional<QDateTime> optionalDate(QLatin1StringView key);

    // A stored enumeration string; parse returns std::optional<E>.
    template <typename Parse>
    auto enumeration(QLatin1StringView key, Parse parse) -> typename decltype(parse(QString()))::value_type
    {
        const auto value = parse(string(key));
        if (!value) {
            fail();
            return {};
        }
        return *value;
    }

    template <typename Parse>
    auto optionalEnumeration(QLatin1StringView key, Parse parse) -> decltype(parse(QString()))
    {
        const auto text = optionalString(key);
        if (!text)
            return std::nullopt;
        const auto value = parse(*text);
        if (!value)
            fail();
        return value;
    }

    // Decodes every element with T::fromJson; one failing element fails the list.
    template <typename T> QList<T> list(QLatin1StringView key) { return decodeList<T>(array(key), m_ok); }

    template <typename T> static QList<T> decodeList(const QJsonArray &array, bool &ok)
    {
        QList<T> result;
        result.reserve(array.size());
        for (const QJsonValue &element : array) {
            auto value = T::fromJson(element);
            if (!value) {
                ok = false;
                return {};
            }
            result.append(std::move(*value));
        }
        return result;
    }

private:
    QJsonValue required(QLatin1StringView key);
    std::optional<QJsonValue> optional(QLatin1StringView key);

    QJsonObject m_object;
    bool m_ok;
};

// Decodes a whole JSON array of records, all or nothing.
template <typename T> std::optional<QList<T>> decodeRecordList(const QJsonArray &array)
{
    bool ok = true;
    QList<T> result = JsonReader::decodeList<T>(array, ok);
    if (!ok)
        return std::nullopt;
    return result;
}

// Encodes a list of records with T::toJson.
template <typename T> QJsonArray encodeRecordList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &value : list)
        array.append(value.toJson());
    return array;
}
