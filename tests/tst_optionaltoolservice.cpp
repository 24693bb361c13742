/*
 * Checks how a command is judged installed and how the package manager is chosen, using small
 * scripts in a temporary folder. Each test fills a ToolLocations by hand with a PATH text, fixed
 * folders or package manager candidates and passes it to OptionalToolService, so the tools of the
 * machine itself do not decide the result. The two tables drive the static lookups, and the last
 * test runs the asynchronous check() over the whole catalogue.
 */
#include "FileFixture.h"

#include "Services/OptionalToolService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Where the optional tools and the package manager are found, on fixture folders.
class TestOptionalToolService final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void presence_data();
    void presence();
    void packageManagerLookup_data();
    void packageManagerLookup();
    void checkGivesToolsAndPackageManager();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    void makeExecutable(const QString &relative, const QByteArray &content = "#!/bin/sh\nexit 0\n");

    FileFixture::TemporaryDir m_dir;
};

void TestOptionalToolService::init()
{
    m_dir = FileFixture::temporaryDir(u"tools"_s);
    QVERIFY(m_dir->isValid());
    // Both folders exist in every row, so "not found" comes from a missing or unfit file and not
    // from a missing folder.
    QVERIFY(QDir().mkpath(path(u"fixed"_s)) && QDir().mkpath(path(u"user"_s)));
}

void TestOptionalToolService::makeExecutable(const QString &relative, const QByteArray &content)
{
    // QVERIFY leaves only the function it stands in: after a failed write the calling test runs
    // on, already marked as failed.
    QVERIFY(FileFixture::writeExecutable(path(relative), content));
}

void TestOptionalToolService::presence_data()
{
    QTest::addColumn<QStringList>("files"); // executables; "plain:" not executable, "dir:" a folder
    // False leaves pathVariable unset, which is a separate case from a PATH that is set but empty.
    QTest::addColumn<bool>("pathSet");
    QTest::addColumn<QString>("pathValue"); // $T is the fixture folder
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("present");

    const QString user = u"$T/user"_s;
    QTest::newRow("only in a fixed folder off PATH")
        << QStringList{u"fixed/jq"_s} << true << user << u"jq"_s << true;
    QTest::newRow("in a PATH folder") << QStringList{u"user/jq"_s} << true << user << u"jq"_s << true;
    QTest::newRow("nowhere") << QStringList{u"other/jq"_s} << true << user << u"jq"_s << false;
    QTest::newRow("PATH empty: fixed folders")
        << QStringList{u"fixed/jq"_s} << true << QString() << u"jq"_s << true;
    QTest::newRow("PATH empty: nothing else")
        << QStringList{u"user/jq"_s} << true << QString() << u"jq"_s << false;
    QTest::newRow("PATH missing: fixed folders")
        << QStringList{u"fixed/jq"_s} << false << QString() << u"jq"_s << true;
    QTest::newRow("PATH missing: nothing else")
        << QStringList{u"user/jq"_s} << false << QString() << u"jq"_s << false;
    QTest::newRow("folder listed twice, found")
        << QStringList{u"user/jq"_s} << true << u"$T/user:$T/user"_s << u"jq"_s << true;
    QTest::newRow("folder listed twice, absent")
        << QStringList{u"other/jq"_s} << true << u"$T/user:$T/user"_s << u"jq"_s << false;
    // The empty pieces around the folder must not keep the search from reaching it.
    QTest::newRow("empty pieces") << QStringList{u"user/jq"_s} << true << u"::$T/user::"_s << u"jq"_s << true;
    QTest::newRow("not executable") << QStringList{u"plain:user/jq"_s} << true << user << u"jq"_s << false;
    QTest::newRow("a folder of that name")
        << QStringList{u"dir:user/jq"_s} << true << user << u"jq"_s << false;
    // The lookup goes by the command, so a file with the package's name does not count.
    QTest::newRow("smartctl, not the formula")
        << QStringList{u"user/smartmontools"_s} << true << user << u"smartctl"_s << false;
    // A command with a slash is a path of its own: $T/tools/lnav is present although no search
    // folder holds it. In the next row lnav does lie on PATH, and that must not help.
    QTest::newRow("with a slash: that file")
        << QStringList{u"tools/lnav"_s} << true << user << u"$T/tools/lnav"_s << true;
    QTest::newRow("with a slash: no search")
        << QStringList{u"user/lnav"_s} << true << user << u"$T/tools/lnav"_s << false;
}

void TestOptionalToolService::presence()
{
    QFETCH(QStringList, files);
    QFETCH(bool, pathSet);
    QFETCH(QString, pathValue);
    QFETCH(QString, command);
    QFETCH(bool, present);
    for (const QString &file : std::as_const(files)) {
        if (file.startsWith(u"dir:"_s)) {
            // mid(4) drops "dir:", so "dir:user/jq" makes the folder user/jq; mid(6) below does
            // the same for "plain:".
            QVERIFY(QDir().mkpath(path(file.mid(4))));
        } else if (file.startsWith(u"plain:"_s)) {
            makeExecutable(file.mid(6));
            // Written like the others and then stripped of its execute permission, so that this is
            // the one difference from a file that is found.
            QVERIFY(QFile::setPermissions(path(file.mid(6)), QFile::ReadOwner | QFile::WriteOwner));
        } else {
            makeExecutable(file);
        }
    }
    ToolLocations locations;
    if (pathSet)
        locations.pathVariable = QString(pathValue).replace(u"$T"_s, m_dir->path());
    // The second fixed folder does not exist, and the search has to cope with that in each row.
    locations.fixedSearchFolders = path(u"fixed"_s) + u":/nonexistent-syncwarden"_s;
    QCOMPARE(OptionalToolService::checkInstalled(QString(command).replace(u"$T"_s, m_dir->path()), locations),
             present);
}

void TestOptionalToolService::packageManagerLookup_data()
{
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::newRow("first missing, second there") << QStringList{u"b/brew"_s} << QStringList{} << u"b/brew"_s;
    QTest::newRow("both there: the first")
        << QStringList{u"a/brew"_s, u"b/brew"_s} << QStringList{} << u"a/brew"_s;
    QTest::newRow("first not executable")
        << QStringList{u"b/brew"_s} << QStringList{u"a/brew"_s} << u"b/brew"_s;
    QTest::newRow("none") << QStringList{} << QStringList{u"a/brew"_s} << QString();
}

void TestOptionalToolService::packageManagerLookup()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, found);
    for (const QString &file : std::as_const(executables))
        makeExecutable(file);
    for (const QString &file : std::as_const(plainFiles)) {
        makeExecutable(file);
        QVERIFY(QFile::setPermissions(path(file), QFile::ReadOwner | QFile::WriteOwner));
    }
    ToolLocations locations;
    // The order is the preference: a/brew wins whenever it is executable, and b/brew is taken
    // otherwise.
    locations.packageManagerCandidates = {path(u"a/brew"_s), path(u"b/brew"_s)};
    const std::optional<QString> result = OptionalToolService::packageManagerPath(locations);
    // Whether there is an answer is compared first, so the optional is only read when it holds a
    // value.
    QCOMPARE(result.has_value(), !found.isEmpty());
    if (result)
        QCOMPARE(*result, path(found));
}

void TestOptionalToolService::checkGivesToolsAndPackageManager()
{
    makeExecutable(u"user/jq"_s);
    makeExecutable(u"fixed/smartctl"_s);
    makeExecutable(u"brew/bin/brew"_s);
    ToolLocations locations;
    locations.packageManagerCandidates = {path(u"missing/brew"_s), path(u"brew/bin/brew"_s)};
    locations.pathVariable = path(u"user"_s);
    locations.fixedSearchFolders = path(u"fixed"_s);
    const OptionalToolService service(locations);

    // Both checks are started before either is awaited, so they may overlap and still have to give
    // separate results.
    QFuture<OptionalToolService::Presence> all = service.check();
    QFuture<OptionalToolService::Presence> one = service.check({u"smartctl"_s});
    all.waitForFinished();
    one.waitForFinished();
    QHash<QString, bool> expected;
    // Built from the catalogue itself, so a tool added there is expected to be absent without a
    // change here. jq is found through PATH and smartctl through the fixed folder.
    for (const OptionalToolService::OptionalTool &tool : OptionalToolService::catalogue())
        expected.insert(tool.command, tool.command == "jq"_L1 || tool.command == "smartctl"_L1);
    QCOMPARE(all.result(), (OptionalToolService::Presence{expected, path(u"brew/bin/brew"_s)}));
    QCOMPARE(one.result(),
             (OptionalToolService::Presence{{{u"smartctl"_s, true}}, path(u"brew/bin/brew"_s)}));

    // No folders at all: not the process's own PATH either, which does hold sh.
    QVERIFY(!OptionalToolService::checkInstalled(u"sh"_s, ToolLocations{}));
    // Separators alone name no folder, so they must lead neither to the current folder nor to the
    // process's PATH.
    QVERIFY(!OptionalToolService::checkInstalled(u"sh"_s, ToolLocations{{}, u"::"_s, u":"_s}));
}

// The lookups work on files only, so no window system is needed.
QTEST_GUILESS_MAIN(TestOptionalToolService)
#include "tst_optionaltoolservice.moc"
