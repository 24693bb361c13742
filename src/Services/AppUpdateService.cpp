/*
 * Builds the version label, compares the running build with the one stored in the settings, and
 * answers update checks. The constructor does the first two and then decides once whether an
 * updater controller is made; checkForUpdates() uses it if present and otherwise opens
 * releasesUrl() through m_openWebPage. Every change of the status line goes through
 * setUpdateStatusLine(), which also emits the notify signal.
 */
#include "Services/AppUpdateService.h"

#include "Services/AppBuildInfo.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

using namespace Qt::StringLiterals;

AppUpdateService::AppUpdateService(QVariantMap bundleInfo, QString bundlePath, WebPageOpener openWebPage,
                                   UpdaterFactory makeUpdater, Clock clock, QString supportHost,
                                   QObject *parent)
    : QObject(parent), m_bundleInfo(std::move(bundleInfo)), m_openWebPage(std::move(openWebPage)),
      m_clock(std::move(clock)), m_supportHost(std::move(supportHost))
{
    m_versionLabel = u"v"_s + AppBuildInfo::shortVersion(m_bundleInfo) + u" ("_s +
                     AppBuildInfo::buildNumber(m_bundleInfo) + u')';
    // Needs m_versionLabel and m_clock to be set already, since the status line is made from them.
    captureLaunchBuildState();
    // A path without the "app" suffix, a blank feed or key entry, or an empty factory each leaves
    // the controller null.
    if (QFileInfo(bundlePath).suffix() == "app"_L1 && hasValidUpdaterConfig() && makeUpdater)
        m_updaterController = makeUpdater();
}

AppUpdateService::~AppUpdateService() = default;

void AppUpdateService::openInBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void AppUpdateService::checkForUpdates()
{
    if (m_updaterController) {
        setUpdateStatusLine(u"Checking for updates at "_s + shortTime());
        m_updaterController->checkForUpdates();
        return;
    }
    setUpdateStatusLine(u"Opened downloads page at "_s + shortTime());
    m_openWebPage(releasesUrl());
}

void AppUpdateService::openReleaseNotes()
{
    m_openWebPage(releasesUrl());
}

QUrl AppUpdateService::releasesUrl() const
{
    const QVariant value = m_bundleInfo.value(BundleInfo::releasesUrlKey);
    if (value.typeId() == QMetaType::QString) {
        // A text such as "updates/latest" parses but is relative, so it falls through to the
        // support page.
        const QUrl url(value.toString(), QUrl::StrictMode);
        // Only a whole address can be opened in a browser.
        if (url.isValid() && !url.isRelative() && !url.host().isEmpty())
            return url;
    }
    QUrl support;
    support.setScheme(u"https"_s);
    support.setHost(m_supportHost);
    support.setPath(u"/syncwarden-support"_s);
    return support;
}

bool AppUpdateService::hasValidUpdaterConfig() const
{
    for (QLatin1StringView key : {BundleInfo::updateFeedUrlKey, BundleInfo::updatePublicKeyKey}) {
        const QVariant value = m_bundleInfo.value(key);
        if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

void AppUpdateService::captureLaunchBuildState()
{
    const QString token =
        AppBuildInfo::shortVersion(m_bundleInfo) + u'-' + AppBuildInfo::buildNumber(m_bundleInfo);
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    // The old token is read before it is overwritten; the other way round every launch would
    // compare equal. With "1.2-33" stored and "1.2-34" running the line says updated; with nothing
    // stored, as on a first launch, it says running.
    const QVariant stored = settings.value(lastLaunchedBuildKey);
    settings.setValue(lastLaunchedBuildKey, token);
    if (stored.typeId() != QMetaType::QString || stored.toString() == token)
        setUpdateStatusLine(u"Running "_s + m_versionLabel);
    else
        setUpdateStatusLine(u"Updated to "_s + m_versionLabel + u" at "_s + shortTime());
}

void AppUpdateService::setUpdateStatusLine(const QString &line)
{
    m_updateStatusLine = line;
    emit updateStatusLineChanged();
}

QString AppUpdateService::shortTime() const
{
    return QLocale().toString(m_clock().toLocalTime().time(), QLocale::ShortFormat);
}
