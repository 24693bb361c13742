#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariantMap>

// The application's information dictionary and its location. Here the dictionary
// is compiled in from the build; a key left empty at build time is absent.
class BundleInfo final
{
public:
    BundleInfo() = delete;

    static constexpr QLatin1StringView shortVersionKey{"CFBundleShortVersionString"};
    static constexpr QLatin1StringView buildNumberKey{"CFBundleVersion"};
    static constexpr QLatin1StringView releasesUrlKey{"SyncwardenReleasesURL"};
    static constexpr QLatin1StringView updateFeedUrlKey{"SUFeedURL"};
    static constexpr QLatin1StringView updatePublicKeyKey{"SUPublicEDKey"};

    static QVariantMap mainDictionary();
    // The folder the program runs from; never an application bundle on this system.
    static QString mainBundlePath();
    // Host of the support page opened when no releases page is set.
    static QString supportHost();
};
