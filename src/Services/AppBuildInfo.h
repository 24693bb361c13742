#pragma once

#include <QString>
#include <QVariantMap>

// The application's version and build number, read afresh from the information
// dictionary on every call.
class AppBuildInfo final
{
public:
    AppBuildInfo() = delete;

    // "CFBundleShortVersionString" when it is text, else "dev".
    static QString shortVersion();
    static QString shortVersion(const QVariantMap &bundleInfo);
    // "CFBundleVersion" when it is text, else "0".
    static QString buildNumber();
    static QString buildNumber(const QVariantMap &bundleInfo);
};
