/*
 * Looks up version texts in an information dictionary; the overloads without an argument hand the
 * main dictionary to those that take a map.
 */
#include "Services/AppBuildInfo.h"

#include "Platform/BundleInfo.h"

using namespace Qt::StringLiterals;

static QString textOr(const QVariantMap &bundleInfo, QLatin1StringView key, const QString &fallback)
{
    const QVariant value = bundleInfo.value(key);
    // A missing key gives an invalid QVariant, so an absent entry and a number such as 34 both end
    // in the fallback.
    if (value.typeId() != QMetaType::QString)
        return fallback;
    return value.toString();
}

QString AppBuildInfo::shortVersion()
{
    return shortVersion(BundleInfo::mainDictionary());
}

QString AppBuildInfo::shortVersion(const QVariantMap &bundleInfo)
{
    return textOr(bundleInfo, BundleInfo::shortVersionKey, u"dev"_s);
}

QString AppBuildInfo::buildNumber()
{
    return buildNumber(BundleInfo::mainDictionary());
}

QString AppBuildInfo::buildNumber(const QVariantMap &bundleInfo)
{
    return textOr(bundleInfo, BundleInfo::buildNumberKey, u"0"_s);
}
