/*
 * Tests the tools page against a temporary folder that stands in for the machine: a shell script
 * plays the package manager, and small executables play the installed tools. The script and the
 * tests talk through marker files: args- tells that a run has begun, gate- lets it go on, and
 * done- tells that it reached its end. A test shows a page, waits for its check of the installed
 * tools, clicks, and then compares the widgets and the sets the page keeps. Runs belong to the
 * application and not to the page, so cleanup() waits for them before the folder goes.
 */
#include "PictureFixture.h"
#include "Services/ToolInstallRun.h"
#include "ViewFixture.h"
#include "Views/CapsuleView.h"
#include "Views/MainTabShellView.h"
#include "Views/ProgressSpinner.h"
#include "Views/Theme.h"
#include "Views/ToolsView.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// An upper limit for real child processes on a busy machine. The waits end as soon as their
// condition holds, so a passing test does not take this long.
constexpr int installTimeoutMs = 120000;

// Filled by position in several tests, as in {1, false, true, true}, so the order of the members
// matters.
struct FakeInstall
{
    int exitCode = 0;
    bool installs = true; // puts the tool's command into the fixed folder
    bool chatty = false;  // writes 50 MB to its output while it runs
    bool gated = true;    // waits for a gate file before it ends
};

} // namespace

class TestToolsView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstShowingChecksThenCounts();
    void noPackageManager_data();
    void noPackageManager();
    void copyPutsExactlyTheInstallCommand_data();
    void copyPutsExactlyTheInstallCommand();
    void install_data();
    void install();
    void installThatCannotStart();
    void severalInstallsAtOnce();
    void pageGoneDuringInstall();
    void pageGoneDuringCheck();
    void switchingTabsStartsAfresh();
    void picture_data();
    void picture();

private:
    // Valid between init() and cleanup(), while the temporary folder exists.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    void makeExecutable(const QString &relative, const QByteArray &content = "#!/bin/sh\nexit 0\n");
    QString writeBrew(const FakeInstall &fake);
    ToolLocations fixtureLocations(bool withPackageManager, const FakeInstall &fake = {});
    void openGate(const QString &formula);
    std::unique_ptr<ToolsView> showPage(const ToolLocations &locations, QList<QUrl> *opened = nullptr);
    static bool waitForCheck(ToolsView *page);

    // Looks at any depth below the page, and gives null unless both the type and the object name
    // match.
    template <typename T> static T *part(ToolsView *page, const QString &name)
    {
        return page->findChild<T *>(name);
    }

    FileFixture::TemporaryDir m_dir;
};

void TestToolsView::init()
{
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    QVERIFY(m_dir->isValid());
    // The script writes the installed tool into fixed by a shell redirection, which creates a file
    // but no folder.
    QVERIFY(QDir().mkpath(path(u"fixed"_s)) && QDir().mkpath(path(u"user"_s)));
}

void TestToolsView::cleanup()
{
    // Let runs of a failed case end before their folder goes.
    QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<ToolInstallRun *>().isEmpty(), installTimeoutMs);
    m_dir.reset();
}

// QVERIFY returns from this function alone. The caller runs on, with the test already marked as
// failed.
void TestToolsView::makeExecutable(const QString &relative, const QByteArray &content)
{
    QVERIFY(FileFixture::writeExecutable(path(relative), content));
}

// A package manager that records its arguments, may wait for a gate, may write a lot, may
// put the tool in the fixed folder, and ends with the given status.
QString TestToolsView::writeBrew(const FakeInstall &fake)
{
    // The page calls the script with the word install and a formula, so $2 is the formula and
    // keeps the marker files of parallel runs apart. For lnav the file args-lnav holds two lines,
    // install and lnav.
    QByteArray script = "#!/bin/sh\n"
                        "dir='" +
                        m_dir->path().toUtf8() +
                        "'\n"
                        "printf '%s\\n' \"$@\" >\"$dir/args-$2\"\n";
    // Polls every 20 ms until the test creates the gate file. That holds a run open for as long as
    // a test wants to look at the page in its installing state.
    if (fake.gated)
        script += "while [ ! -e \"$dir/gate-$2\" ]; do sleep 0.02; done\n";
    // 26,214,400 bytes go to standard output and as many to standard error. A pipe holds far less,
    // so the script would block for good if the reader left either of them undrained.
    if (fake.chatty)
        script += "head -c 26214400 /dev/zero\nhead -c 26214400 /dev/zero >&2\n";
    // A formula may install a command of another name: smartmontools brings smartctl, the others
    // keep their own. The mode 700 makes the new file executable, as the tools found by the check
    // are.
    if (fake.installs)
        script += "case \"$2\" in smartmontools) cmd=smartctl ;; *) cmd=$2 ;; esac\n"
                  "printf '#!/bin/sh\\n' >\"$dir/fixed/$cmd\"\nchmod 700 \"$dir/fixed/$cmd\"\n";
    // Touched after all other work and ahead of the exit, so the file proves that the script ran
    // through, also when its status is a failure.
    script += "touch \"$dir/done-$2\"\nexit " + QByteArray::number(fake.exitCode) + "\n";
    makeExecutable(u"brew/bin/brew"_s, script);
    return path(u"brew/bin/brew"_s);
}

// Describes a machine on which exactly two tools are found. Without a package manager the script
// is not written, and both candidates point to nothing.
ToolLocations TestToolsView::fixtureLocations(bool withPackageManager, const FakeInstall &fake)
{
    ToolLocations locations;
    // The first candidate does not exist, so the search has to go on to the second one.
    locations.packageManagerCandidates = {path(u"missing/brew"_s), path(u"brew/bin/brew"_s)};
    if (withPackageManager)
        writeBrew(fake);
    locations.pathVariable = path(u"user"_s);
    // Colon-separated like a PATH. The first folder is missing and must not end the search.
    locations.fixedSearchFolders = path(u"nowhere"_s) + u":"_s + path(u"fixed"_s);
    // Found: jq on the user's PATH, htop only in a fixed folder.
    makeExecutable(u"user/jq"_s);
    makeExecutable(u"fixed/htop"_s);
    return locations;
}

// The script tests for existence alone, so an empty file will do.
void TestToolsView::openGate(const QString &formula)
{
    QFile gate(path(u"gate-"_s + formula));
    QVERIFY(gate.open(QIODevice::WriteOnly));
}

// The page has no parent and belongs to the caller. When a list is passed in, it must outlive the
// page, because the callback keeps the pointer.
std::unique_ptr<ToolsView> TestToolsView::showPage(const ToolLocations &locations, QList<QUrl> *opened)
{
    auto page =
        std::make_unique<ToolsView>(nullptr, std::make_shared<OptionalToolService>(locations),
                                    ToolsView::defaultPackageManagerHome(), [opened](const QUrl &url) {
                                        if (opened)
                                            opened->append(url);
                                    });
    page->resize(1000, 900);
    page->show();
    return page;
}

bool TestToolsView::waitForCheck(ToolsView *page)
{
    // A check that has already ended would leave nothing to wait for, so the map is looked at
    // before the signal. The spy exists ahead of both.
    QSignalSpy checked(page, &ToolsView::installedStatesChanged);
    return !page->installedByCommand().isEmpty() || checked.wait(10000);
}

// Nothing runs the event loop between showPage() and waitForCheck(), so the first half sees the
// page before any result can be delivered.
void TestToolsView::firstShowingChecksThenCounts()
{
    auto page = showPage(fixtureLocations(true));
    // The check runs off the GUI thread: until its map arrives, every tool is unchecked.
    QCOMPARE(part<CapsuleView>(page.get(), u"toolsAvailablePill"_s)->text(), u"11 tools available"_s);
    QCOMPARE(part<CapsuleView>(page.get(), u"toolsInstalledPill"_s)->text(), u"0 installed"_s);
    for (const OptionalToolService::OptionalTool &tool : OptionalToolService::catalogue()) {
        CapsuleView *pill = part<CapsuleView>(page.get(), u"statusPill-"_s + tool.command);
        QCOMPARE(pill->text(), u"Checking"_s);
        QCOMPARE(pill->foreground(), Theme::named(Theme::NamedColor::orange));
        QVERIFY(part<QPushButton>(page.get(), u"install-"_s + tool.command)->isHidden());
    }
    QVERIFY(page->isCheckingInstalled());

    QVERIFY(waitForCheck(page.get()));
    QVERIFY(!page->isCheckingInstalled());
    // The map holds an entry for each tool of the catalogue, found or not. The pill counts just
    // the two that were found.
    QCOMPARE(page->installedByCommand().size(), 11);
    QCOMPARE(part<CapsuleView>(page.get(), u"toolsInstalledPill"_s)->text(), u"2 installed"_s);
    // One tool for each place that is searched: jq comes from the PATH and htop from the fixed
    // folders.
    for (const QString &command : {u"jq"_s, u"htop"_s}) {
        CapsuleView *pill = part<CapsuleView>(page.get(), u"statusPill-"_s + command);
        QCOMPARE(pill->text(), u"Installed"_s);
        QCOMPARE(pill->fill(), Theme::named(Theme::NamedColor::green, 0.22));
        QVERIFY(part<QPushButton>(page.get(), u"install-"_s + command)->isHidden());
    }
    QCOMPARE(part<CapsuleView>(page.get(), u"statusPill-lnav"_s)->text(), u"Not Installed"_s);
    QVERIFY(part<QPushButton>(page.get(), u"install-lnav"_s)->isVisible());
    QVERIFY(part<QLabel>(page.get(), u"packageManagerWarning"_s)->isHidden());
    QVERIFY(part<QPushButton>(page.get(), u"downloadPackageManager"_s)->isHidden());
    // Nothing to say until something happened to a tool.
    QVERIFY(part<QLabel>(page.get(), u"statusMessage-lnav"_s)->isHidden());
}

// Each row pairs a home page with the addresses expected to be opened by one click on the download
// button.
void TestToolsView::noPackageManager_data()
{
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("the build's home page")
        << ToolsView::defaultPackageManagerHome() << QList<QUrl>{QUrl(u"https://brew.sh"_s)};
    // A space is not allowed in a host name, so QUrl finds the text invalid and nothing may be
    // opened. The empty text in the next row has to end the same way.
    QTest::newRow("not an address") << u"http://exa mple.com"_s << QList<QUrl>{};
    QTest::newRow("empty") << QString() << QList<QUrl>{};
}

void TestToolsView::noPackageManager()
{
    QFETCH(QString, homePage);
    QFETCH(QList<QUrl>, opened);
    QList<QUrl> calls;
    // Built directly and not through showPage(), because the home page differs from row to row.
    ToolsView page(nullptr, std::make_shared<OptionalToolService>(fixtureLocations(false)), homePage,
                   [&calls](const QUrl &url) { calls.append(url); });
    page.resize(1000, 900);
    page.show();
    QVERIFY(waitForCheck(&page));
    QLabel *warning = part<QLabel>(&page, u"packageManagerWarning"_s);
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), u"Homebrew not found. Install Homebrew first to use one-click installs."_s);
    QPushButton *download = part<QPushButton>(&page, u"downloadPackageManager"_s);
    QVERIFY(download->isVisible());
    QCOMPARE(download->text(), u"Download Homebrew"_s);
    // Even the tools found absent offer no install.
    QCOMPARE(part<CapsuleView>(&page, u"statusPill-lnav"_s)->text(), u"Not Installed"_s);
    for (const OptionalToolService::OptionalTool &tool : OptionalToolService::catalogue())
        QVERIFY(part<QPushButton>(&page, u"install-"_s + tool.command)->isHidden());
    // The click is handled before mouseClick() returns, so the list can be compared without a
    // wait.
    QTest::mouseClick(download, Qt::LeftButton);
    QCOMPARE(calls, opened);
    // Copying still works.
    QTest::mouseClick(part<QPushButton>(&page, u"copy-lnav"_s), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"brew install lnav"_s);
}

void TestToolsView::copyPutsExactlyTheInstallCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("copied");
    // The tool is known by its command, smartctl, but the copied line has to name the formula,
    // smartmontools.
    QTest::newRow("smartmontools checks smartctl") << u"smartctl"_s << u"brew install smartmontools"_s;
    QTest::newRow("osx-cpu-temp") << u"osx-cpu-temp"_s << u"brew install osx-cpu-temp"_s;
    QTest::newRow("an installed tool") << u"jq"_s << u"brew install jq"_s;
}

void TestToolsView::copyPutsExactlyTheInstallCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, copied);
    auto page = showPage(fixtureLocations(true));
    QVERIFY(waitForCheck(page.get()));
    // The clipboard keeps its text from row to row. A known text beforehand makes sure that what
    // is compared below came from this click.
    QGuiApplication::clipboard()->setText(u"before"_s);
    QTest::mouseClick(part<QPushButton>(page.get(), u"copy-"_s + command), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(part<QLabel>(page.get(), u"installCommand-"_s + command)->text(),
             u"Install command: "_s + copied);
    for (const OptionalToolService::OptionalTool &tool : OptionalToolService::catalogue()) {
        QLabel *message = part<QLabel>(page.get(), u"statusMessage-"_s + tool.command);
        // Messages are kept for each tool: the clicked one shows its text, and the other ten stay
        // without.
        QCOMPARE(message->isVisible(), tool.command == command);
        if (tool.command == command)
            QCOMPARE(message->text(), u"Command copied"_s);
    }
}

// The message and the pill are judged separately: the exit status decides the message, and a new
// check of the folders decides the pill. The rows cross the two, so that a failed run may still
// end as Installed and a successful one as Not Installed.
void TestToolsView::install_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("installs");
    QTest::addColumn<bool>("chatty");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("pill");
    QTest::newRow("exit 0") << u"lnav"_s << u"lnav"_s << 0 << true << false << u"Install complete"_s
                            << u"Installed"_s;
    QTest::newRow("smartmontools installs smartctl") << u"smartctl"_s << u"smartmontools"_s << 0 << true
                                                     << false << u"Install complete"_s << u"Installed"_s;
    QTest::newRow("exit 1") << u"lnav"_s << u"lnav"_s << 1 << false << false << u"Install failed"_s
                            << u"Not Installed"_s;
    QTest::newRow("exit 1, installed all the same")
        << u"mtr"_s << u"mtr"_s << 1 << true << false << u"Install failed"_s << u"Installed"_s;
    QTest::newRow("exit 0, nothing installed")
        << u"mtr"_s << u"mtr"_s << 0 << false << false << u"Install complete"_s << u"Not Installed"_s;
    QTest::newRow("exit 0 after 50 MB of output")
        << u"btop"_s << u"btop"_s << 0 << true << true << u"Install complete"_s << u"Installed"_s;
    QTest::newRow("exit 1 after 50 MB of output")
        << u"btop"_s << u"btop"_s << 1 << false << true << u"Install failed"_s << u"Not Installed"_s;
}

// Follows one install from the click to the end. The gate stays shut until the installing state
// has been examined, so the checks in between do not race with the script.
void TestToolsView::install()
{
    QFETCH(QString, command);
    QFETCH(QString, formula);
    QFETCH(int, exitCode);
    QFETCH(bool, installs);
    QFETCH(bool, chatty);
    QFETCH(QString, message);
    QFETCH(QString, pill);
    // In order: exit code, installs, chatty, and gated, which is true for every row.
    auto page = showPage(fixtureLocations(true, {exitCode, installs, chatty, true}));
    QVERIFY(waitForCheck(page.get()));
    QPushButton *button = part<QPushButton>(page.get(), u"install-"_s + command);
    auto *spinner = part<ProgressSpinner>(page.get(), u"installSpinner-"_s + command);
    QLabel *status = part<QLabel>(page.get(), u"statusMessage-"_s + command);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), u"Download"_s);
    QVERIFY(spinner->isHidden());

    QTest::mouseClick(button, Qt::LeftButton);
    // At once: the spinner in place of the label, the button disabled, the message.
    QVERIFY(spinner->isVisible());
    QVERIFY(!button->isEnabled());
    QVERIFY(button->text().isEmpty());
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), u"Installing..."_s);
    // The set holds commands and not formulas, so for smartmontools it contains smartctl.
    QCOMPARE(page->installing(), QSet<QString>{command});

    // The child runs and waits at its gate; the GUI stays responsive and the button disabled.
    QTRY_VERIFY(QFile::exists(path(u"args-"_s + formula)));
    QFile args(path(u"args-"_s + formula));
    QVERIFY(args.open(QIODevice::ReadOnly));
    // One line for each argument, so equality also rules out extra options.
    QCOMPARE(args.readAll(), "install\n" + formula.toUtf8() + "\n");
    // Runs the event loop for a while, in which a state reset too early would show.
    QTest::qWait(50);
    QVERIFY(!button->isEnabled());
    QVERIFY(spinner->isVisible());
    openGate(formula);

    QTRY_VERIFY_WITH_TIMEOUT(page->installing().isEmpty(), installTimeoutMs);
    QVERIFY(QFile::exists(path(u"done-"_s + formula)));
    QCOMPARE(status->text(), message);
    QCOMPARE(part<CapsuleView>(page.get(), u"statusPill-"_s + command)->text(), pill);
    QVERIFY(spinner->isHidden());
    // The button follows the new check and not the exit status: it comes back where the tool is
    // still absent, even after Install complete.
    QCOMPARE(button->isVisible(), pill == u"Not Installed"_s);
    // Holds for a hidden button too, so the disabled state must not outlast the run.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), u"Download"_s);
}

void TestToolsView::installThatCannotStart()
{
    // The locations come first because fixtureLocations() writes a working script, which the next
    // statement replaces with the broken one.
    const ToolLocations locations = fixtureLocations(true);
    // An executable file whose interpreter does not exist: found, but it cannot be started.
    makeExecutable(u"brew/bin/brew"_s, "#!/nonexistent-syncwarden/sh\n");
    auto page = showPage(locations);
    QVERIFY(waitForCheck(page.get()));
    QTest::mouseClick(part<QPushButton>(page.get(), u"install-lnav"_s), Qt::LeftButton);
    // The page shows this before it knows that the start failed. The failure is handled later,
    // while the event loop runs in the wait below.
    QCOMPARE(part<QLabel>(page.get(), u"statusMessage-lnav"_s)->text(), u"Installing..."_s);
    QTRY_VERIFY(page->installing().isEmpty());
    QCOMPARE(part<QLabel>(page.get(), u"statusMessage-lnav"_s)->text(), u"Install failed"_s);
    QCOMPARE(part<CapsuleView>(page.get(), u"statusPill-lnav"_s)->text(), u"Not Installed"_s);
    QVERIFY(part<QPushButton>(page.get(), u"install-lnav"_s)->isEnabled());
}

// Two gates keep two runs open at the same time. The one started second is let go first, so the
// page must tell which run has ended and may not rely on the order of the clicks.
void TestToolsView::severalInstallsAtOnce()
{
    auto page = showPage(fixtureLocations(true));
    QVERIFY(waitForCheck(page.get()));
    QPushButton *lnav = part<QPushButton>(page.get(), u"install-lnav"_s);
    QPushButton *mtr = part<QPushButton>(page.get(), u"install-mtr"_s);
    QPushButton *btop = part<QPushButton>(page.get(), u"install-btop"_s);
    QTest::mouseClick(lnav, Qt::LeftButton);
    QTest::mouseClick(mtr, Qt::LeftButton);
    QCOMPARE(page->installing(), (QSet<QString>{u"lnav"_s, u"mtr"_s}));
    // Only the tools being installed are held back.
    QVERIFY(!lnav->isEnabled() && !mtr->isEnabled());
    QVERIFY(btop->isEnabled());
    QTRY_VERIFY(QFile::exists(path(u"args-lnav"_s)) && QFile::exists(path(u"args-mtr"_s)));

    openGate(u"mtr"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!page->installing().contains(u"mtr"_s), installTimeoutMs);
    // The end of one run must leave the other untouched, in the set as well as in its message and
    // button.
    QCOMPARE(page->installing(), QSet<QString>{u"lnav"_s});
    QCOMPARE(part<QLabel>(page.get(), u"statusMessage-mtr"_s)->text(), u"Install complete"_s);
    QCOMPARE(part<QLabel>(page.get(), u"statusMessage-lnav"_s)->text(), u"Installing..."_s);
    QVERIFY(!lnav->isEnabled());
    // The two tools found at the start and mtr. When lnav is done as well, the count is 4.
    QCOMPARE(part<CapsuleView>(page.get(), u"toolsInstalledPill"_s)->text(), u"3 installed"_s);
    openGate(u"lnav"_s);
    QTRY_VERIFY_WITH_TIMEOUT(page->installing().isEmpty(), installTimeoutMs);
    QCOMPARE(part<CapsuleView>(page.get(), u"toolsInstalledPill"_s)->text(), u"4 installed"_s);
}

void TestToolsView::pageGoneDuringInstall()
{
    // Released from its unique_ptr because the page is to be destroyed by deleteLater() and must
    // not be deleted twice. The QPointer turns null when that happens.
    QPointer<ToolsView> page = showPage(fixtureLocations(true, {0, true, true, true})).release();
    QVERIFY(waitForCheck(page));
    QTest::mouseClick(part<QPushButton>(page, u"install-lnav"_s), Qt::LeftButton);
    // The page may go once the script is known to run, or the test might remove it before there is
    // an install to outlive it.
    QTRY_VERIFY(QFile::exists(path(u"args-lnav"_s)));
    // As the shell does when another tab is chosen.
    page->hide();
    page->deleteLater();
    // A deferred delete needs the event loop, which the retrying check keeps running.
    QTRY_VERIFY(!page);
    openGate(u"lnav"_s);
    // The install still runs to its end (through its 50 MB of output) and then goes.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(u"done-lnav"_s)), installTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<ToolInstallRun *>().isEmpty(), installTimeoutMs);
    // The tool became executable although no page was left to follow the run.
    QVERIFY(QFileInfo(path(u"fixed/lnav"_s)).isExecutable());
}

void TestToolsView::pageGoneDuringCheck()
{
    // A long PATH keeps the check busy while its page goes away.
    ToolLocations locations = fixtureLocations(true);
    QStringList folders;
    for (int i = 0; i < 20000; ++i)
        folders.append(path(u"many/%1"_s.arg(i)));
    // The folder with jq comes last, after 20,000 paths that do not exist, so jq cannot be found
    // on the PATH until all of them have been tried.
    folders.append(path(u"user"_s));
    locations.pathVariable = folders.join(u':');
    QPointer<ToolsView> page = showPage(locations).release();
    QVERIFY(page->isCheckingInstalled());
    // Deleted at once and not deferred, so that the page is certainly gone when the result comes
    // in.
    delete page;
    // The check's result arrives with nobody to show it to; the next page checks afresh.
    auto next = showPage(locations);
    QVERIFY(waitForCheck(next.get()));
    QCOMPARE(next->installedCount(), 2);
}

void TestToolsView::switchingTabsStartsAfresh()
{
    // Locals are destroyed in reverse order: the shell goes first, then the services it uses, and
    // the folder last.
    auto dir = ViewFixture::makeTemporaryDir();
    std::unique_ptr<DashboardViewModel> coordinator(ViewFixture::makeCoordinator(dir->path()));
    std::unique_ptr<AppUpdateService> updates(ViewFixture::makeUpdateService());
    QProcessEnvironment environment;
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"tools"_s);
    MainTabShellView shell(coordinator.get(), updates.get(), nullptr, environment);
    shell.show();
    // Tracks the first page so that the end of the test can see it being destroyed.
    QPointer<ToolsView> first = qobject_cast<ToolsView *>(shell.currentPage());
    QVERIFY(first);
    QVERIFY(waitForCheck(first));
    // Leaves a message on the first page, without which its absence on the second would prove
    // nothing.
    QTest::mouseClick(part<QPushButton>(first, u"copy-jq"_s), Qt::LeftButton);
    QVERIFY(part<QLabel>(first, u"statusMessage-jq"_s)->isVisible());

    shell.selectTab(AppTab::faq);
    shell.selectTab(AppTab::tools);
    auto *second = qobject_cast<ToolsView *>(shell.currentPage());
    QVERIFY(second && second != first);
    // Nothing of the old page's messages is left, and its own check follows once it shows.
    QVERIFY(second->statusByCommand().isEmpty());
    QVERIFY(part<QLabel>(second, u"statusMessage-jq"_s)->isHidden());
    QCOMPARE(part<CapsuleView>(second, u"statusPill-jq"_s)->text(), u"Checking"_s);
    // No event loop has run since the second page was made, so its result cannot have arrived
    // before the spy listens.
    QSignalSpy checked(second, &ToolsView::installedStatesChanged);
    QVERIFY(checked.wait(10000));
    QCOMPARE(second->installedByCommand().size(), 11);
    // The old page may still exist for a while after the switch, hence the wait.
    QTRY_VERIFY(!first);
    ViewFixture::waitIdle(coordinator.get());
}

void TestToolsView::picture_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("liquid") << u"liquid"_s;
    QTest::newRow("classic") << u"classic"_s;
}

void TestToolsView::picture()
{
    QFETCH(QString, style);
    // Set before the page is built, so that the page has the chosen style from the start.
    ViewSettings::instance().setVisualStyleRaw(style);
    auto *page = new ToolsView(nullptr, std::make_shared<OptionalToolService>(fixtureLocations(true)),
                               ToolsView::defaultPackageManagerHome(), [](const QUrl &) {});
    std::unique_ptr<QWidget> host = ViewFixture::backdropHost(page, QSize(1000, 1900));
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    QVERIFY(waitForCheck(page));
    // Together with the click that follows, one picture shows a copied message, a running install,
    // installed tools and missing ones.
    QTest::mouseClick(part<QPushButton>(page, u"copy-smartctl"_s), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(page, u"install-lnav"_s), Qt::LeftButton);
    // With the script waiting at its gate, the installing state holds still for both pictures.
    QTRY_VERIFY(QFile::exists(path(u"args-lnav"_s)));
    QVERIFY(PictureFixture::saveWindow(host.get(), u"tools-%1"_s.arg(style)));

    // The narrowest window the shell allows.
    host->resize(860, 700);
    QTest::qWait(50);
    QVERIFY(PictureFixture::saveWindow(host.get(), u"tools-%1-narrow"_s.arg(style)));
    // The run has to end within the test, or cleanup() would wait for a script whose gate stays
    // shut.
    openGate(u"lnav"_s);
    QTRY_VERIFY_WITH_TIMEOUT(page->installing().isEmpty(), installTimeoutMs);
}

QTEST_MAIN(TestToolsView)
#include "tst_toolsview.moc"
