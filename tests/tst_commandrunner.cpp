/*
 * Runs real scripts and processes through the command runner and pins when it gives text and when
 * it gives no value. The rule behind the rows is that text comes back only from a command that
 * started, ended by itself with status 0 within the time limit, stayed within the output limit and
 * wrote valid UTF-8. The process check is tried against a child started under a name of its own.
 * Scripts are written to a temporary folder that init() replaces before each row.
 */
#include "FileFixture.h"

#include "Platform/ProcessCommandRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestCommandRunner final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runsScripts_data();
    void runsScripts();
    void unstartableCommandsGiveNoValue_data();
    void unstartableCommandsGiveNoValue();
    void relativePathsAreNotSearched_data();
    void relativePathsAreNotSearched();
    void hungChildIsKilledAtTheTimeLimit();
    void outputPastTheLimitGivesNoValue();
    void processNameMatchesWholeName_data();
    void processNameMatchesWholeName();
    void processCheckWithoutPgrepIsFalse();
    void runsOnAPoolThread();

private:
    // Returns the path of the script, or a null string if it could not be written.
    QString script(const QString &name, const QByteArray &body);
    FileFixture::TemporaryDir m_dir;
};

void TestCommandRunner::init()
{
    m_dir = FileFixture::temporaryDir(u"runner"_s);
    QVERIFY(m_dir->isValid());
}

QString TestCommandRunner::script(const QString &name, const QByteArray &body)
{
    const QString path = m_dir->filePath(name);
    return FileFixture::writeScript(path, body) ? path : QString();
}

// An absent value means failure and an empty string means success without output; the rows keep
// the two apart.
void TestCommandRunner::runsScripts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<std::optional<QString>>("expected");

    // The order shows that both streams arrive through one channel; read separately, "err" could
    // not be placed between the other two lines.
    QTest::newRow("standard error is merged in write order")
        << QByteArray("printf 'out\\n'; printf 'err\\n' >&2; printf 'more\\n'") << QStringList()
        << std::optional<QString>(u"out\nerr\nmore\n"_s);
    QTest::newRow("error output alone with status 0 is the answer")
        << QByteArray("echo warning >&2") << QStringList() << std::optional<QString>(u"warning\n"_s);
    QTest::newRow("text with status 1 gives no value")
        << QByteArray("echo 'no smartctl in path'; exit 1") << QStringList() << std::optional<QString>();
    QTest::newRow("silent success gives empty text")
        << QByteArray("exit 0") << QStringList() << std::optional<QString>(QString());
    QTest::newRow("trailing newlines are kept")
        << QByteArray("printf 'a\\n\\n'") << QStringList() << std::optional<QString>(u"a\n\n"_s);
    // The script prints a bar after each argument, so four bars mean four arguments. A shell in
    // between would have split "a b" and expanded the star.
    QTest::newRow("arguments pass unchanged, no shell")
        << QByteArray("printf '%s|' \"$@\"") << QStringList{u"a b"_s, u"*"_s, u"$HOME"_s, u"; rm x"_s}
        << std::optional<QString>(u"a b|*|$HOME|; rm x|"_s);
    // Far more than a pipe holds, so the runner has to read while the child is still writing, or
    // both would wait for each other.
    QTest::newRow("several hundred kilobytes come back whole")
        << QByteArray("head -c 700000 /dev/zero | tr '\\000' 'a'") << QStringList()
        << std::optional<QString>(QString(700000, u'a'));
    QTest::newRow("UTF-8 text decodes") << QByteArray("printf 'caf\\303\\251 \\342\\202\\254\\n'")
                                        << QStringList() << std::optional<QString>(u"café €\n"_s);
    // The bytes 0xFF and 0xFE do not occur in UTF-8, and one bad byte discards the whole text,
    // including the valid "ok".
    QTest::newRow("invalid bytes give no value")
        << QByteArray("printf 'ok \\377\\376\\n'") << QStringList() << std::optional<QString>();
    // These are the first two of the three bytes of the euro sign, so the fault shows only once
    // the output has ended.
    QTest::newRow("a cut-off sequence at the end gives no value")
        << QByteArray("printf 'ok \\342\\202'") << QStringList() << std::optional<QString>();
    // With its input closed cat ends at once; with an open one it would wait until the time limit
    // and give no value.
    QTest::newRow("standard input is closed")
        << QByteArray("cat") << QStringList() << std::optional<QString>(QString());
    QTest::newRow("a crash gives no value")
        << QByteArray("echo partial; kill -SEGV $$") << QStringList() << std::optional<QString>();
}

void TestCommandRunner::runsScripts()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, args);
    QFETCH(std::optional<QString>, expected);

    ProcessCommandRunner runner(10s);
    // The presence of a value is compared first, so the result is read only where both sides have
    // one.
    const auto result = runner.runCommand(script(u"tool"_s, body), args);
    QCOMPARE(result.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*result, *expected);
}

void TestCommandRunner::unstartableCommandsGiveNoValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing path") << u"does-not-exist"_s;
    QTest::newRow("not executable") << u"plain-file"_s;
    QTest::newRow("a folder") << u"folder"_s;
}

void TestCommandRunner::unstartableCommandsGiveNoValue()
{
    QFETCH(QString, name);
    // The last argument leaves the file without permission to execute. Both items are made in each
    // row, which works because the folder is new each time.
    QVERIFY(FileFixture::writeScript(m_dir->filePath(u"plain-file"_s), "echo hi", false));
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));

    ProcessCommandRunner runner(10s);
    QCOMPARE(runner.runCommand(m_dir->filePath(name), {}), std::nullopt);
}

void TestCommandRunner::relativePathsAreNotSearched_data()
{
    // A bare name is taken relative to the working folder. If PATH were searched, "echo" would be
    // found there and answer with the argument "x".
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("a name found only on PATH") << u"echo"_s << std::optional<QString>();
    QTest::newRow("a name in the working folder") << u"tool"_s << std::optional<QString>(u"here\n"_s);
    QTest::newRow("a relative path") << u"./tool"_s << std::optional<QString>(u"here\n"_s);
}

void TestCommandRunner::relativePathsAreNotSearched()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, expected);
    QVERIFY(!script(u"tool"_s, "echo here").isEmpty());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto result = ProcessCommandRunner(10s).runCommand(path, {u"x"_s});
    // The working folder belongs to the whole process and a failed comparison returns at once, so
    // it is restored before the result is compared.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(result, expected);
}

void TestCommandRunner::hungChildIsKilledAtTheTimeLimit()
{
    // With exec the shell becomes sleep itself, so killing the child leaves no second process that
    // holds the output open.
    const QString path = script(u"hang"_s, "echo started; exec sleep 120");
    ProcessCommandRunner runner(1s);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(runner.runCommand(path, {}), std::nullopt);
    // Far below the child's own two minutes: the limit ended it.
    QVERIFY2(elapsed.elapsed() < 60000, qPrintable(QString::number(elapsed.elapsed())));
}

void TestCommandRunner::outputPastTheLimitGivesNoValue()
{
    const QString path = script(u"flood"_s, "head -c 5000 /dev/zero | tr '\\000' 'b'");
    // The same 5000 bytes fail with a limit of 1000 and pass with one of 5000, so output exactly
    // as long as the limit is still accepted.
    QCOMPARE(ProcessCommandRunner(10s, u"/usr/bin/pgrep"_s, 1000).runCommand(path, {}), std::nullopt);
    QCOMPARE(ProcessCommandRunner(10s, u"/usr/bin/pgrep"_s, 5000).runCommand(path, {}),
             std::optional<QString>(QString(5000, u'b')));
}

void TestCommandRunner::processNameMatchesWholeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    // At 14 characters the name fits into the 15 that Linux keeps for a process, so it can be
    // compared whole.
    QTest::newRow("whole name") << u"swprobesleeper"_s << true;
    QTest::newRow("beginning only") << u"swprobesleep"_s << false;
    QTest::newRow("inner part only") << u"probesleeper"_s << false;
    QTest::newRow("longer name") << u"swprobesleeperx"_s << false;
}

void TestCommandRunner::processNameMatchesWholeName()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);

    // A copy of sleep under a name of its own keeps other processes on the machine from matching.
    const QString sleeper = m_dir->filePath(u"swprobesleeper"_s);
    QVERIFY(QFile::copy(u"/bin/sleep"_s, sleeper));
    QProcess child;
    child.start(sleeper, {u"60"_s});
    QVERIFY(child.waitForStarted());

    ProcessCommandRunner runner(10s);
    QCOMPARE(runner.isProcessRunning(name), expected);

    child.kill();
    // Waiting also collects the ended child, which could otherwise still be listed as a process
    // when the name is looked up again.
    QVERIFY(child.waitForFinished());
    QCOMPARE(runner.isProcessRunning(u"swprobesleeper"_s), false);
}

// A missing pgrep reads as "not running", even for a name as common as "init".
void TestCommandRunner::processCheckWithoutPgrepIsFalse()
{
    ProcessCommandRunner runner(10s, m_dir->filePath(u"no-pgrep"_s));
    QCOMPARE(runner.isProcessRunning(u"init"_s), false);
}

void TestCommandRunner::runsOnAPoolThread()
{
    // The services call the runner from their own single-thread pools.
    const QString path = script(u"pooled"_s, "echo pooled");
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ProcessCommandRunner runner(10s);
    // Asking for a result blocks this thread, so the runner must get its answer without help from
    // an event loop here. Both tasks refer to locals of this function and have to end before it
    // does.
    QFuture<std::optional<QString>> answer =
        QtConcurrent::run(&pool, [&] { return runner.runCommand(path, {}); });
    QFuture<bool> running =
        QtConcurrent::run(&pool, [&] { return runner.isProcessRunning(u"no-such-process-name"_s); });
    QCOMPARE(answer.result(), std::optional<QString>(u"pooled\n"_s));
    QCOMPARE(running.result(), false);
}

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
