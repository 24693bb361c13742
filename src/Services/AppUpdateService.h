#pragma once

#include "Models/Clock.h"
#include "Platform/BundleInfo.h"
#include "Services/UpdaterController.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// The version label, whether this launch runs a new build, and the update check:
// through an update framework when the application runs as a configured bundle,
// otherwise by opening the releases page.
class AppUpdateService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdateService)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(QString updateStatusLine READ updateStatusLine NOTIFY updateStatusLineChanged)

public:
    using WebPageOpener = std::function<void(const QUrl &)>;
    // Makes the framework's started standard controller; empty where no framework exists.
    using UpdaterFactory = std::function<std::unique_ptr<UpdaterController>()>;

    static constexpr QLatin1StringView lastLaunchedBuildKey{"Syncwarden.lastLaunchedBuildToken"};

    explicit AppUpdateService(QVariantMap bundleInfo = BundleInfo::mainDictionary(),
                              QString bundlePath = BundleInfo::mainBundlePath(),
                              WebPageOpener openWebPage = openInBrowser, UpdaterFactory makeUpdater = {},
                              Clock clock = systemNow, QString supportHost = BundleInfo::supportHost(),
                              QObject *parent = nullptr);
    ~AppUpdateService() override;

    QString versionLabel() const { return m_versionLabel; }
    QString updateStatusLine() const { return m_updateStatusLine; }
    bool hasUpdater() const { return m_updaterController != nullptr; }

    void checkForUpdates();
    void openReleaseNotes();

    // The releases page, or the support page when none is set or it is no address.
    QUrl releasesUrl() const;

    static void openInBrowser(const QUrl &url);

signals:
    void updateStatusLineChanged();

private:
    bool hasValidUpdaterConfig() const;
    void captureLaunchBuildState();
    void setUpdateStatusLine(const QString &line);
    QString shortTime() const;

    QVariantMap m_bundleInfo;
    WebPageOpener m_openWebPage;
    Clock m_clock;
    QString m_supportHost;
    std::unique_ptr<UpdaterController> m_updaterController;
    QString m_versionLabel;
    QString m_updateStatusLine;
};
