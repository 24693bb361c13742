#pragma once

// Power sources of the test's own, in the order given.

#include "Platform/PowerSource.h"

class FakePowerSource final : public PowerSource
{
public:
    QList<PowerSourceDescription> sources;
    QList<PowerSourceDescription> powerSources() const override { return sources; }
};
