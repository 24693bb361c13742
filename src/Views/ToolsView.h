#pragma once

#include "Platform/ToolLocations.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class CapsuleView;
class PremiumTabScaffold;
class ProgressSpinner;
class QLabel;
class QPushButton;

// The "Tools" tab: a fixed catalogue of optional command-line tools, whether each is
// present, its install command to copy, and a one-click install through the package
// manager when there is one. It keeps its own state; the presence checks and the installs
// run off the GUI thread or as child processes, never blocking it.
class ToolsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolsView)

public:
    struct OptionalTool
    {
        QString name;    // display name and formula
        QString command; // the executable looked for; the entry's identity
        QString installCommand;
        QString purpose;
        QString unlocks;

        bool operator==(const OptionalTool &) const = default;
    };

    using UrlOpener = std::function<void(const QUrl &)>;

    explicit ToolsView(QWidget *parent = nullptr, ToolLocations locations = ToolLocations::system(),
                       QString packageManagerHome = defaultPackageManagerHome(),
                       UrlOpener openUrl = openInBrowser);

    static const QList<OptionalTool> &catalogue();
    // Whether command can be run: itself when it holds a "/", else in the user's PATH
    // folders and then the fixed ones. Touches no view state; safe on any thread.
    static bool checkInstalled(const QString &command, const ToolLocations &locations);
    // The first candidate that is an executable file.
    static std::optional<QString> packageManagerPath(const ToolLocations &locations);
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

    ToolLocations m_locations;
    QString m_packageManagerHome;
    UrlOpener m_openUrl;
    QList<OptionalTool> m_tools;
    QSet<QString> m_installing;
    QHash<QString, QString> m_statusByCommand;
    QHash<QString, bool> m_installedByCommand;
    bool m_checkingInstalled = false;
    bool m_hasLoadedInstalledStates = false;
    std::optional<QString> m_packageManager;

    PremiumTabScaffold *m_scaffold;
    CapsuleView *m_installedPill = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_download = nullptr;
    std::map<QString, ToolCard> m_cards;
};
