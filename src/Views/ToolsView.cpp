/*
 * Builds one card per catalogue tool and keeps what is known about each in containers keyed by the
 * tool's command. Checks, installs and copies change those containers and then call one function
 * that redraws the whole page from them, so no handler updates a card directly. The first show
 * starts a check of the catalogue, and an install ends with a check of its own tool. Results come
 * back through a queued call on the GUI thread, so the containers need no lock.
 */
#include "Views/ToolsView.h"

#include "Services/ToolInstallRun.h"
#include "Views/CapsuleView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/ProgressSpinner.h"
#include "Views/Theme.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The platform's bordered prominent button: filled with the tint, white text.
QString prominentButtonStyle(const QColor &tint)
{
    // Stylesheets take alpha from 0 to 255 here, so an opacity of 0.62 becomes 158.1 and is
    // written as 158. One tint thus yields the normal, border, pressed and disabled colours.
    const auto rgba = [&](qreal opacity) {
        return u"rgba(%1,%2,%3,%4)"_s.arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(qRound(opacity * 255));
    };
    return u"QPushButton { background: %1; color: white; border: 1px solid %2; border-radius: 6px;"
           u" padding: 4px 12px; font-weight: 600; }"
           u"QPushButton:pressed { background: %3; }"
           u"QPushButton:disabled { background: %4; color: rgba(255,255,255,170); }"
           u"QPushButton:focus { border: 1px solid rgba(255,255,255,200); }"_s.arg(rgba(0.62), rgba(0.9),
                                                                                   rgba(0.8), rgba(0.35));
}

CapsuleView *pill(QWidget *parent)
{
    auto *capsule = new CapsuleView(parent);
    capsule->setInteractive(false);
    capsule->setTextFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    capsule->setPadding(10, 5);
    return capsule;
}

CapsuleView *summaryPill(QWidget *parent)
{
    CapsuleView *capsule = pill(parent);
    capsule->setFill(Theme::white(0.08));
    capsule->setForeground(Theme::white(0.9));
    return capsule;
}

void showStatusPill(CapsuleView *capsule, const QString &text, bool installed)
{
    // The flag chooses the colours alone. A tool that has not been checked yet is passed as not
    // installed, so it is orange too, and only the text tells the two apart.
    const Theme::NamedColor colour = installed ? Theme::NamedColor::green : Theme::NamedColor::orange;
    capsule->setContent({}, text);
    capsule->setFill(Theme::named(colour, 0.22));
    capsule->setForeground(Theme::named(colour));
}

// Continues on the GUI thread with the result, always from the event loop (also when the
// work is done before this is called), unless the page has gone meanwhile. Not
// then(page, ...): Qt 6.4 asserts, and reads the context across threads, when that context
// dies while the work still runs.
template <typename T, typename Function>
void continueOnPage(QFuture<T> future, ToolsView *page, Function &&function)
{
    // This step may run on the thread that finishes the work, or right here if the work is already
    // done. It therefore does not touch the page and just passes the value on. Dropping the future
    // that then() returns does not cancel the step.
    future.then(
        [page = QPointer<ToolsView>(page), function = std::forward<Function>(function)](const T &value) {
            // The application object is the receiver because it outlives the page and lives on the
            // GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [page, function, value] {
                    // Tested in the queued call, on the thread where widgets are destroyed, so the
                    // page cannot go between this test and the call after it.
                    if (page)
                        function(page.data(), value);
                },
                Qt::QueuedConnection);
        });
}

} // namespace

ToolsView::ToolsView(QWidget *parent, std::shared_ptr<const OptionalToolService> tools,
                     QString packageManagerHome, UrlOpener openUrl)
    : QWidget(parent), m_service(std::move(tools)), m_packageManagerHome(std::move(packageManagerHome)),
      m_openUrl(std::move(openUrl)), m_tools(OptionalToolService::catalogue()),
      m_scaffold(new PremiumTabScaffold(tr("Tools & Downloads"),
                                        tr("Optional terminal tools for deeper subsystem checks."), this))
{
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_scaffold);
    m_scaffold->contentLayout()->addWidget(buildWhyCard());
    // Cards appear in catalogue order, while the map of their parts is sorted by command. That
    // order affects only the sequence of updates, not the layout.
    for (const OptionalTool &entry : std::as_const(m_tools))
        m_scaffold->contentLayout()->addWidget(buildToolCard(entry));
    // Must come after both builders, since it writes through the pill, warning and button they
    // create. No check has reported yet, so each tool reads "Checking", and the warning and the
    // install buttons stay hidden.
    showState();
}

QString ToolsView::defaultPackageManagerHome()
{
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    return QStringLiteral(SYNCWARDEN_PACKAGE_MANAGER_HOME);
}

void ToolsView::openInBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

int ToolsView::installedCount() const
{
    int count = 0;
    // Iterating the hash yields its values. A tool found absent has an entry holding false and
    // adds nothing, and neither does a tool without an entry, so the count is 0 before the first
    // check.
    for (bool installed : m_installedByCommand)
        count += installed ? 1 : 0;
    return count;
}

QWidget *ToolsView::buildWhyCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"whyToolsCard"_s);
    QVBoxLayout *stack = card->contentLayout();
    stack->addWidget(Theme::cardTitle(tr("Why tools?"), card));
    stack->addWidget(
        Theme::wrappedLabel(tr("Some hardware metrics are not exposed by default macOS APIs. Optional "
                               "tools unlock deeper telemetry."),
                            Theme::font(Theme::TextStyle::subheadline), Theme::white(0.76), card));

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    // With the matching stretch after the pills, this keeps the pair centred at any card width.
    pills->addStretch(1);
    CapsuleView *available = summaryPill(card);
    available->setObjectName(u"toolsAvailablePill"_s);
    available->setContent({}, tr("%1 tools available").arg(m_tools.size()));
    pills->addWidget(available);
    m_installedPill = summaryPill(card);
    m_installedPill->setObjectName(u"toolsInstalledPill"_s);
    pills->addWidget(m_installedPill);
    pills->addStretch(1);
    stack->addLayout(pills);

    m_warning = Theme::wrappedLabel(
        tr("Homebrew not found. Install Homebrew first to use one-click installs."),
        Theme::font(Theme::TextStyle::caption), Theme::named(Theme::NamedColor::orange), card);
    m_warning->setObjectName(u"packageManagerWarning"_s);
    stack->addWidget(m_warning);
    m_download = new QPushButton(tr("Download Homebrew"), card);
    m_download->setObjectName(u"downloadPackageManager"_s);
    m_download->setStyleSheet(prominentButtonStyle(Theme::named(Theme::NamedColor::orange)));
    connect(m_download, &QPushButton::clicked, this, &ToolsView::downloadPackageManager);
    stack->addWidget(m_download, 0, Qt::AlignLeft);
    return card;
}

QWidget *ToolsView::buildToolCard(const OptionalTool &entry)
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"tool-"_s + entry.command);
    auto *row = new QHBoxLayout;
    card->contentLayout()->addLayout(row);

    auto *text = new QVBoxLayout;
    text->setSpacing(5);
    text->addWidget(
        Theme::wrappedLabel(entry.name, Theme::font(Theme::TextStyle::headline), Theme::white(), card));
    text->addWidget(Theme::wrappedLabel(entry.purpose, Theme::font(Theme::TextStyle::subheadline),
                                        Theme::white(0.76), card));
    text->addWidget(Theme::wrappedLabel(tr("Unlocks: %1").arg(entry.unlocks),
                                        Theme::font(Theme::TextStyle::caption), Theme::white(0.66), card));
    QFont mono = Theme::font(Theme::TextStyle::caption2);
    mono.setFamily(u"monospace"_s);
    mono.setStyleHint(QFont::Monospace);
    QLabel *command = Theme::wrappedLabel(tr("Install command: %1").arg(entry.installCommand), mono,
                                          Theme::white(0.52), card);
    command->setObjectName(u"installCommand-"_s + entry.command);
    text->addWidget(command);
    row->addLayout(text, 1);
    row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));

    auto *controls = new QVBoxLayout;
    controls->setSpacing(8);
    // Collects the widgets that change later. They belong to the card through Qt's parent links,
    // and the map only keeps plain pointers to them.
    ToolCard parts{};
    parts.statusPill = pill(card);
    parts.statusPill->setObjectName(u"statusPill-"_s + entry.command);
    controls->addWidget(parts.statusPill, 0, Qt::AlignRight);
    parts.message =
        Theme::wrappedLabel({}, Theme::font(Theme::TextStyle::caption2), Theme::white(0.72), card);
    parts.message->setObjectName(u"statusMessage-"_s + entry.command);
    parts.message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width makes a long message wrap downwards instead of widening the controls and
    // squeezing the text column.
    parts.message->setFixedWidth(190);
    controls->addWidget(parts.message, 0, Qt::AlignRight);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *copyButton = new QPushButton(tr("Copy"), card);
    copyButton->setObjectName(u"copy-"_s + entry.command);
    copyButton->setAccessibleDescription(entry.installCommand);
    copyButton->setStyleSheet(Theme::tintedButtonStyle(0.14));
    // The tool is captured by value, so the handler does not depend on the reference passed to
    // this builder.
    connect(copyButton, &QPushButton::clicked, this, [this, entry] { copy(entry); });
    buttons->addWidget(copyButton);
    parts.install = new QPushButton(tr("Download"), card);
    parts.install->setObjectName(u"install-"_s + entry.command);
    // Set explicitly because the visible text is emptied during an install, and the button would
    // otherwise lose its name for assistive tools.
    parts.install->setAccessibleName(tr("Download"));
    parts.install->setStyleSheet(prominentButtonStyle(Theme::named(Theme::NamedColor::teal)));
    // While the install runs, the spinner takes the label's place.
    auto *centre = new QHBoxLayout(parts.install);
    centre->setContentsMargins(0, 0, 0, 0);
    parts.spinner = new ProgressSpinner(parts.install);
    centre->addWidget(parts.spinner, 0, Qt::AlignCenter);
    parts.spinner->setObjectName(u"installSpinner-"_s + entry.command);
    parts.spinner->setAccessibleName(tr("Installing"));
    parts.spinner->hide();
    connect(parts.install, &QPushButton::clicked, this, [this, entry] {
        // The package manager the last check found.
        if (m_packageManager)
            install(entry, *m_packageManager);
    });
    buttons->addWidget(parts.install);
    controls->addLayout(buttons);
    controls->addStretch(1);
    row->addLayout(controls, 0);

    // The command must be unique in the catalogue. emplace() keeps an existing entry, so a second
    // card with the same command would never be updated.
    m_cards.emplace(entry.command, parts);
    return card;
}

void ToolsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once for each fresh page: the shell builds a new one every time the tab is chosen.
    if (m_hasLoadedInstalledStates)
        return;
    // Show events also arrive when the same page is hidden and shown again, and this flag stops
    // those from starting another check.
    m_hasLoadedInstalledStates = true;
    refreshInstalledStates();
}

void ToolsView::refreshInstalledStates()
{
    // A second request during a check is dropped, not queued. The flag is cleared in the
    // continuation below.
    if (m_checkingInstalled)
        return;
    m_checkingInstalled = true;
    continueOnPage(m_service->check(), this, [](ToolsView *page, const OptionalToolService::Presence &found) {
        // Replaces the whole hash, so a tool missing from this result goes back to "Checking". The
        // page is redrawn before the signal, so a listener finds state and widgets in agreement.
        page->m_installedByCommand = found.installedByCommand;
        page->m_packageManager = found.packageManager;
        page->m_packageManagerKnown = true;
        page->m_checkingInstalled = false;
        page->showState();
        emit page->installedStatesChanged();
    });
}

void ToolsView::install(const OptionalTool &entry, const QString &packageManager)
{
    // The guard is per command: the same tool cannot be started twice, but different tools may
    // install at the same time.
    if (m_installing.contains(entry.command))
        return;
    m_installing.insert(entry.command);
    m_statusByCommand.insert(entry.command, tr("Installing..."));
    showState();
    ToolInstallRun *run = m_service->install(entry, packageManager);
    // This page as context: a page gone meanwhile hears nothing; the run ends all the same.
    connect(run, &ToolInstallRun::finished, this, [this, command = entry.command](bool succeeded) {
        // The tool is looked for again after a failure as well as a success, because the run's
        // result sets just the message while the pill follows the check. A run that succeeds
        // without the tool being found shows "Install complete" beside "Not Installed".
        continueOnPage(m_service->check({command}), this,
                       [command, succeeded](ToolsView *page, const OptionalToolService::Presence &found) {
                           // The command stays in the set until the check has answered, so the
                           // spinner also covers the time between the end of the run and this
                           // point.
                           page->m_installing.remove(command);
                           // Only this tool's entry changes, so the others keep their last result.
                           // A command absent from the answer counts as not installed.
                           page->m_installedByCommand.insert(command,
                                                             found.installedByCommand.value(command));
                           page->m_packageManager = found.packageManager;
                           page->m_statusByCommand.insert(command, succeeded ? tr("Install complete")
                                                                             : tr("Install failed"));
                           page->showState();
                           emit page->installedStatesChanged();
                       });
    });
}

void ToolsView::copy(const OptionalTool &entry)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(entry.installCommand);
    // Each tool has one message, so this replaces whatever an earlier install or copy left there.
    m_statusByCommand.insert(entry.command, tr("Command copied"));
    showState();
}

void ToolsView::downloadPackageManager()
{
    const QUrl home(m_packageManagerHome, QUrl::StrictMode);
    // A text that does not parse strictly, or that has no scheme and is therefore relative, opens
    // nothing. The opener must hold a callable, since calling an empty std::function throws.
    if (!home.isValid() || home.isRelative())
        return;
    m_openUrl(home);
}

void ToolsView::showState()
{
    // The package manager may come or go while the page is shown: each check looks afresh.
    const bool hasPackageManager = m_packageManager.has_value();
    m_installedPill->setContent({}, tr("%1 installed").arg(installedCount()));
    // Both stay hidden until a check has reported, so the page does not claim that the package
    // manager is missing while it is still being looked for.
    m_warning->setVisible(m_packageManagerKnown && !hasPackageManager);
    m_download->setVisible(m_packageManagerKnown && !hasPackageManager);

    for (const auto &[command, parts] : m_cards) {
        // A missing entry means "not checked yet" and differs from an entry holding false. Plain
        // value() would merge the two and show "Not Installed" too early.
        const auto found = m_installedByCommand.constFind(command);
        const bool checked = found != m_installedByCommand.cend();
        const bool installed = checked && *found;
        showStatusPill(parts.statusPill,
                       !checked ? tr("Checking") : (installed ? tr("Installed") : tr("Not Installed")),
                       installed);
        const auto message = m_statusByCommand.constFind(command);
        parts.message->setVisible(message != m_statusByCommand.cend());
        if (message != m_statusByCommand.cend())
            parts.message->setText(*message);

        const bool running = m_installing.contains(command);
        // The button is offered only for a tool known to be absent and with a package manager to
        // install it. Before the check, or once the tool is found, it disappears.
        parts.install->setVisible(checked && !installed && hasPackageManager);
        parts.install->setEnabled(!running);
        // The empty label marks a button already switched to the spinner, so repeated redraws
        // during an install do not measure it again. The size has to be taken before the text is
        // cleared, or the button would shrink.
        if (running && !parts.install->text().isEmpty()) {
            // Keeps the size the label gave it.
            parts.install->setMinimumSize(parts.install->sizeHint());
            parts.install->setText(QString());
        } else if (!running && parts.install->text().isEmpty()) {
            // Lifts the fixed minimum so that the restored label decides the size again.
            parts.install->setMinimumSize(0, 0);
            parts.install->setText(tr("Download"));
        }
        parts.install->setAccessibleDescription(running ? tr("Installing") : QString());
        parts.spinner->setVisible(running);
    }
}
