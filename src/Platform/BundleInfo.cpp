/*
 * Builds the information dictionary from strings fixed at compile time, and reports the program's
 * folder and the support host.
 */
#include "Platform/BundleInfo.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

static void insertUnlessEmpty(QVariantMap &dictionary, QLatin1StringView key, const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (!text.isEmpty())
        dictionary.insert(key, text);
}

// Builds a fresh map on each call; callers must expect a key to be missing.
QVariantMap BundleInfo::mainDictionary()
{
    QVariantMap dictionary;
    insertUnlessEmpty(dictionary, shortVersionKey, SYNCWARDEN_SHORT_VERSION);
    insertUnlessEmpty(dictionary, buildNumberKey, SYNCWARDEN_BUILD_NUMBER);
    insertUnlessEmpty(dictionary, releasesUrlKey, SYNCWARDEN_RELEASES_URL);
    insertUnlessEmpty(dictionary, updateFeedUrlKey, SYNCWARDEN_UPDATE_FEED_URL);
    insertUnlessEmpty(dictionary, updatePublicKeyKey, SYNCWARDEN_UPDATE_PUBLIC_KEY);
    return dictionary;
}

QString BundleInfo::mainBundlePath()
{
    // Qt can tell the program's folder only once an application object exists; before that the
    // path is empty.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return {};
}

QString BundleInfo::supportHost()
{
    return QString::fromUtf8(SYNCWARDEN_SUPPORT_HOST);
}
