/*
 * Maps a thermal state to fixed text; a value outside the enumerators matches no case and reaches
 * the last return.
 */
#include "Platform/MachineInfo.h"

using namespace Qt::StringLiterals;

QString thermalStateText(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return u"Nominal"_s;
    case ThermalState::fair:
        return u"Fair"_s;
    case ThermalState::serious:
        return u"Serious"_s;
    case ThermalState::critical:
        return u"Critical"_s;
    }
    return u"Unknown"_s;
}
