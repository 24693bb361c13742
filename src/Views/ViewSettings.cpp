/*
 * Keeps no copies of its own: the getters read the user defaults afresh at each call, and the
 * setters write there first and signal after, so a slot that reads the setting back gets the new
 * value. The setters compare through the getters, so the fallback for an unset key takes part in
 * that comparison.
 */
#include "Views/ViewSettings.h"

#include "Services/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

const QString visualStyleKey = u"visualStyle"_s;
const QString motionEnabledKey = u"motionEnabled"_s;
const QString showTerminologyKey = u"showTerminologyOnDashboard"_s;

// A stored value that is not a Boolean reads as the default.
bool readBool(const QString &key, bool fallback)
{
    return UserDefaults::boolean(key).value_or(fallback);
}

} // namespace

ViewSettings &ViewSettings::instance()
{
    static ViewSettings settings;
    return settings;
}

QString ViewSettings::visualStyleRaw() const
{
    const QVariant value = UserDefaults::value(visualStyleKey);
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
    // While nothing is stored, "liquid" equals the fallback just read, so comparing values alone
    // would drop the write. The contains() test lets that first write be stored and signalled;
    // repeating it returns here silently.
    if (raw == visualStyleRaw() && UserDefaults::contains(visualStyleKey))
        return;
    UserDefaults::setValue(visualStyleKey, raw);
    emit visualStyleChanged();
}

void ViewSettings::setMotionEnabled(bool enabled)
{
    if (enabled == motionEnabled() && UserDefaults::contains(motionEnabledKey))
        return;
    UserDefaults::setValue(motionEnabledKey, enabled);
    emit motionEnabledChanged();
}

void ViewSettings::setShowTerminologyOnDashboard(bool shown)
{
    if (shown == showTerminologyOnDashboard() && UserDefaults::contains(showTerminologyKey))
        return;
    UserDefaults::setValue(showTerminologyKey, shown);
    emit showTerminologyOnDashboardChanged();
}
