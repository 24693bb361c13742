/*
 * Turns a machine status sample into JSON and back, and hashes it. Writing leaves absent optionals
 * out. Reading pulls every field through one JsonReader, and a single check at the end decides
 * between a whole snapshot and none. The key texts are repeated in toJson and fromJson and must
 * stay identical. Equality is defaulted and picks up a new field by itself, but both JSON
 * functions and qHash list fields by hand.
 */
#include "Models/SystemStatus.h"

#include "Models/JsonCodec.h"

#include <QHashFunctions>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QJsonValue unsignedValue(quint64 value)
{
    // Beyond qint64 a JSON number can only be approximate.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value);
    return double(value);
}

template <typename T>
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    // Tests presence, not truth: an optional holding false or 0 is still written.
    if (value)
        object.insert(key, *value);
}

// Keeps absent and invalid apart: a missing value passes through as nullopt, while a negative one
// also fails the reader, so -1 rejects the whole snapshot instead of wrapping to a huge byte
// count.
std::optional<quint64> asUnsigned(JsonReader &reader, std::optional<qint64> value)
{
    if (!value)
        return std::nullopt;
    if (*value < 0) {
        reader.fail();
        return std::nullopt;
    }
    return quint64(*value);
}

template <typename T> size_t hashOptional(size_t seed, const std::optional<T> &value)
{
    // The leading 1 or 0 marks presence, so an absent value and a present 0 feed different input
    // to the hash.
    return value ? qHashMulti(seed, 1, *value) : qHashMulti(seed, 0);
}

} // namespace

SystemStatusSnapshot SystemStatusSnapshot::empty(const QDateTime &capturedAt, quint64 memoryTotalBytes,
                                                 bool lowPowerMode, double uptimeSeconds)
{
    SystemStatusSnapshot s;
    s.capturedAt = capturedAt;
    s.thermalState = u"Unknown"_s;
    s.memoryTotalBytes = memoryTotalBytes;
    s.lowPowerMode = lowPowerMode;
    s.uptimeSeconds = uptimeSeconds;
    return s;
}

QJsonObject SystemStatusSnapshot::toJson() const
{
    QJsonObject object{
        {"capturedAt"_L1, JsonCodec::dateText(capturedAt)},
        {"thermalState"_L1, thermalState},
        {"memoryTotalBytes"_L1, unsignedValue(memoryTotalBytes)},
        {"lowPowerMode"_L1, lowPowerMode},
        {"uptimeSeconds"_L1, uptimeSeconds},
    };
    insertIfPresent(object, "cpuUsagePercent"_L1, cpuUsagePercent);
    insertIfPresent(object, "load1m"_L1, load1m);
    insertIfPresent(object, "load5m"_L1, load5m);
    insertIfPresent(object, "load15m"_L1, load15m);
    insertIfPresent(object, "cpuTemperatureC"_L1, cpuTemperatureC);
    // Goes through unsignedValue because QJsonValue has no constructor for quint64; the signed
    // disk sizes below convert directly.
    if (memoryUsedBytes)
        object.insert("memoryUsedBytes"_L1, unsignedValue(*memoryUsedBytes));
    insertIfPresent(object, "diskFreeBytes"_L1, diskFreeBytes);
    insertIfPresent(object, "diskTotalBytes"_L1, diskTotalBytes);
    insertIfPresent(object, "batteryPercent"_L1, batteryPercent);
    insertIfPresent(object, "batteryCharging"_L1, batteryCharging);
    insertIfPresent(object, "networkReachable"_L1, networkReachable);
    return object;
}

std::optional<SystemStatusSnapshot> SystemStatusSnapshot::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    SystemStatusSnapshot s;
    s.capturedAt = r.date("capturedAt"_L1);
    s.cpuUsagePercent = r.optionalNumber("cpuUsagePercent"_L1);
    s.load1m = r.optionalNumber("load1m"_L1);
    s.load5m = r.optionalNumber("load5m"_L1);
    s.load15m = r.optionalNumber("load15m"_L1);
    s.cpuTemperatureC = r.optionalNumber("cpuTemperatureC"_L1);
    s.thermalState = r.string("thermalState"_L1);
    s.memoryUsedBytes = asUnsigned(r, r.optionalInteger("memoryUsedBytes"_L1));
    const qint64 total = r.integer("memoryTotalBytes"_L1);
    if (total < 0)
        r.fail();
    // A negative total wraps here, but the reader has already failed by then, so the snapshot is
    // dropped at the end.
    s.memoryTotalBytes = quint64(total);
    s.diskFreeBytes = r.optionalInteger("diskFreeBytes"_L1);
    s.diskTotalBytes = r.optionalInteger("diskTotalBytes"_L1);
    // The range is tested before narrowing: 2147483648 is one above the largest int and fails the
    // reader, whereas an absent percentage leaves the field unset.
    if (const auto percent = r.optionalInteger("batteryPercent"_L1)) {
        if (*percent < std::numeric_limits<int>::min() || *percent > std::numeric_limits<int>::max())
            r.fail();
        else
            s.batteryPercent = int(*percent);
    }
    s.batteryCharging = r.optionalBoolean("batteryCharging"_L1);
    s.lowPowerMode = r.boolean("lowPowerMode"_L1);
    s.networkReachable = r.optionalBoolean("networkReachable"_L1);
    s.uptimeSeconds = r.number("uptimeSeconds"_L1);
    if (!r.ok())
        return std::nullopt;
    return s;
}

// Each step's result seeds the next, so field order affects the hash. Equal snapshots must hash
// alike, so only fields that equality compares may be mixed in.
size_t qHash(const SystemStatusSnapshot &s, size_t seed) noexcept
{
    seed = qHashMulti(seed, s.capturedAt);
    seed = hashOptional(seed, s.cpuUsagePercent);
    seed = hashOptional(seed, s.load1m);
    seed = hashOptional(seed, s.load5m);
    seed = hashOptional(seed, s.load15m);
    seed = hashOptional(seed, s.cpuTemperatureC);
    seed = qHashMulti(seed, s.thermalState);
    seed = hashOptional(seed, s.memoryUsedBytes);
    seed = qHashMulti(seed, s.memoryTotalBytes);
    seed = hashOptional(seed, s.diskFreeBytes);
    seed = hashOptional(seed, s.diskTotalBytes);
    seed = hashOptional(seed, s.batteryPercent);
    seed = hashOptional(seed, s.batteryCharging);
    seed = qHashMulti(seed, s.lowPowerMode);
    seed = hashOptional(seed, s.networkReachable);
    return qHashMulti(seed, s.uptimeSeconds);
}
