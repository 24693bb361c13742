#pragma once

#include "Services/OptionalToolService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CapsuleView;
class PremiumTabScaffold;
class ProgressSpinner;
class QLabel;
class QPushButton;

// The "Tools" tab: the optional command-line tools of the service's catalogue, whether
// each is present, its install command to copy, and a one-click install through the
// package manager when there is one. It keeps the state it shows; the service checks
// off the GUI thread and installs through child processes, and a page gone meanwhile
// hears nothing of either.
class ToolsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolsView)

public:
    using OptionalTool = OptionalToolService::OptionalTool;
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit ToolsView(
        QWidget *parent = nullptr,
        std::shared_ptr<const OptionalToolService> tools = std::make_shared<OptionalToolService>(),
        QString packageManagerHome = defaultPackageManagerHome(), UrlOpener openUrl = openInBrowser);

    static QString defaultPackageManagerHome();
    static void openInBrowser(const QUrl &url);

    const QHash<QString, bool> &installedByCommand() const { return m_installedByCommand; }
    const QHash<QString, QString> &statusByCommand() const { return m_statusByCommand; }
    const QSet<QString> &installing() const { return m_installing; }
    bool isCheckingInstalled() const { return m_checkingInstalled; }
    int installedCount() const;

signals:
    // After a presence check of the whole catalogue, or after one install, was shown.
    void installedStatesChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct ToolCard
    {
        CapsuleView *statusPill;
        QLabel *message;
        QPushButton *install;
        ProgressSpinner *spinner;
    };

    QWidget *buildWhyCard();
    QWidget *buildToolCard(const OptionalTool &tool);
    void refreshInstalledStates();
    void install(const OptionalTool &tool, const QString &packageManager);
    void copy(const OptionalTool &tool);
    void downloadPackageManager();
    void showState();

    std::shared_ptr<const OptionalToolService> m_service;
    QString m_packageManagerHome;
    UrlOpener m_openUrl;
    QList<OptionalTool> m_tools;
    QSet<QString> m_installing;
    QHash<QString, QString> m_statusByCommand;
    QHash<QString, bool> m_installedByCommand;
    bool m_checkingInstalled = false;
    bool m_hasLoadedInstalledStates = false;
    // As the last check found it; none is known before the first.
    std::optional<QString> m_packageManager;
    bool m_packageManagerKnown = false;

    PremiumTabScaffold *m_scaffold;
    CapsuleView *m_installedPill = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_download = nullptr;
    std::map<QString, ToolCard> m_cards;
};
