#pragma once

#include "Platform/PowerSource.h"

#include <QString>

// Batteries under /sys/class/power_supply, in name order; mice and keyboards
// (scope "Device") and absent batteries are left out.
class LinuxPowerSource final : public PowerSource
{
public:
    explicit LinuxPowerSource(QString root = QStringLiteral("/sys/class/power_supply"));
    QList<PowerSourceDescription> powerSources() const override;

private:
    QString m_root;
};
