#include "Views/ViewSettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

const QString visualStyleKey = u"visualStyle"_s;
const QString motionEnabledKey = u"motionEnabled"_s;
const QString showTerminologyKey = u"showTerminologyOnDashboard"_s;

QSettings userDefaults()
{
    return QSettings(u"tarnfield"_s, u"Syncwarden"_s);
}

// A stored value that is not a Boolean reads as the default.
bool readBool(const QString &key, bool fallback)
{
    const QVariant value = userDefaults().value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (text == "true"_L1)
        return true;
    if (text == "false"_L1)
        return false;
    return fallback;
}

} // namespace

ViewSettings &ViewSettings::instance()
{
    static ViewSettings settings;
    return settings;
}

QString ViewSettings::visualStyleRaw() const
{
    const QVariant value = userDefaults().value(visualStyleKey);
    return value.isValid() ? value.toString() : rawValue(VisualStyle::liquid);
}

bool ViewSettings::motionEnabled() const
{
    return readBool(motionEnabledKey, true);
}

bool ViewSettings::showTerminologyOnDashboard() const
{
    return readBool(showTerminologyKey, false);
}

void ViewSettings::setVisualStyleRaw(const QString &raw)
{
    if (raw == visualStyleRaw() && userDefaults().contains(visualStyleKey))
        return;
    userDefaults().setValue(visualStyleKey, raw);
    emit visualStyleChanged();
}

void ViewSettings::setMotionEnabled(bool enabled)
{
    if (enabled == motionEnabled() && userDefaults().contains(motionEnabledKey))
        return;
    userDefaults().setValue(motionEnabledKey, enabled);
    emit motionEnabledChanged();
}

void ViewSettings::setShowTerminologyOnDashboard(bool shown)
{
    if (shown == showTerminologyOnDashboard() && userDefaults().contains(showTerminologyKey))
        return;
    userDefaults().setValue(showTerminologyKey, shown);
    emit showTerminologyOnDashboardChanged();
}
