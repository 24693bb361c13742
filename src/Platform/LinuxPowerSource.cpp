/*
 * Lists the system's batteries from a sysfs-style folder with one subfolder per supply. Each call
 * reads the attributes again and keeps nothing between calls. Supplies that are no battery are
 * skipped, and a battery lacking some attributes is still listed with those values unset.
 */
#include "Platform/LinuxPowerSource.h"

#include "Platform/KernelFile.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

std::optional<QByteArray> attribute(const QString &folder, const QString &name)
{
    return KernelFile::value(folder + u'/' + name);
}

std::optional<qint64> integerAttribute(const QString &folder, const QString &name)
{
    return KernelFile::integer(folder + u'/' + name);
}

} // namespace

LinuxPowerSource::LinuxPowerSource(QString root) : m_root(std::move(root)) {}

QList<PowerSourceDescription> LinuxPowerSource::powerSources() const
{
    QList<PowerSourceDescription> sources;
    const QDir root(m_root);
    // Sorted by name, so the batteries keep their order from call to call.
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString folder = root.filePath(name);
        if (attribute(folder, u"type"_s) != "Battery")
            continue;
        // Scope "Device" marks the battery of a peripheral, such as a wireless mouse, and present
        // "0" an empty bay. A battery without these attributes is kept.
        if (attribute(folder, u"scope"_s) == "Device" || attribute(folder, u"present"_s) == "0")
            continue;

        PowerSourceDescription source;
        // Energy and charge are different units: a pair is only taken whole.
        const auto energyNow = integerAttribute(folder, u"energy_now"_s);
        const auto energyFull = integerAttribute(folder, u"energy_full"_s);
        const auto chargeNow = integerAttribute(folder, u"charge_now"_s);
        const auto chargeFull = integerAttribute(folder, u"charge_full"_s);
        // With energy_now but no energy_full, the charge pair is used if it is complete; mixing
        // the two would give a meaningless ratio.
        if (energyNow && energyFull) {
            source.currentCapacity = energyNow;
            source.maxCapacity = energyFull;
        } else if (chargeNow && chargeFull) {
            source.currentCapacity = chargeNow;
            source.maxCapacity = chargeFull;
        } else if (const auto capacity = integerAttribute(folder, u"capacity"_s)) {
            // This attribute is already a percentage, so the maximum is 100.
            source.currentCapacity = capacity;
            source.maxCapacity = 100;
        }

        // An absent or different status, such as "Unknown", leaves isCharging as it was
        // constructed.
        const auto status = attribute(folder, u"status"_s);
        if (status == "Charging")
            source.isCharging = true;
        else if (status == "Discharging" || status == "Not charging" || status == "Full")
            source.isCharging = false;
        sources.append(source);
    }
    return sources;
}

std::shared_ptr<PowerSource> systemPowerSource()
{
    return std::make_shared<LinuxPowerSource>();
}
