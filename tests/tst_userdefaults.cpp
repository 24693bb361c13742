/*
 * Checks how UserDefaults reads and writes its settings file: what counts as a Boolean, where the
 * file lies, and that a write which fails leaves the old file untouched. The tests store through
 * UserDefaults and then often look from outside as well, at the bytes, the inode, the folder's
 * entries or a plain QSettings. Apart from the test that redirects the home folder, they work on
 * one common file, which cleanup() empties after each data row; rows that expect an absent key
 * rely on that. Changed environments and file size limits are held in inner scopes, so that the
 * checks after them run under normal conditions.
 */
#include "FileFixture.h"

#include "Services/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The file's inode and modification time: a rewrite, even of the same bytes, changes them.
struct FileIdentity
{
    ino_t inode = 0;
    qint64 modified = 0;
    bool operator==(const FileIdentity &) const = default;
};

// A path that stat() cannot read gives zeros for both fields. Two failed calls would therefore
// compare equal, so a caller has to check that the inode is not 0 before trusting a comparison.
FileIdentity identity(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. The seconds are
    // widened to 64 bits before the multiplication, which would overflow in 32.
    return {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

class TestUserDefaults final : public QObject
{
    Q_OBJECT

private slots:
    void booleanReadsBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<bool>>("expected");
        // An invalid QVariant means that the row stores nothing at all.
        QTest::addRow("absent") << QVariant() << std::optional<bool>();
        QTest::addRow("typed true") << QVariant(true) << std::optional<bool>(true);
        QTest::addRow("typed false") << QVariant(false) << std::optional<bool>(false);
        // What the settings file gives back after a restart.
        QTest::addRow("text true") << QVariant(u"true"_s) << std::optional<bool>(true);
        QTest::addRow("text false") << QVariant(u"false"_s) << std::optional<bool>(false);
        // This row and the next two hold values that QVariant::toBool() would turn into true. The
        // reader is stricter: besides a real Boolean it takes just the lower-case words.
        QTest::addRow("text 1 is no Boolean") << QVariant(u"1"_s) << std::optional<bool>();
        QTest::addRow("text in capitals is no Boolean") << QVariant(u"True"_s) << std::optional<bool>();
        QTest::addRow("number is no Boolean") << QVariant(1) << std::optional<bool>();
    }

    void booleanReadsBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<bool>, expected);
        const QString key = u"someFlag"_s;
        if (stored.isValid())
            UserDefaults::setValue(key, stored);
        // A value that is no Boolean still counts as present: for the text "1", contains() is true
        // while boolean() is empty.
        QCOMPARE(UserDefaults::contains(key), stored.isValid());
        QCOMPARE(UserDefaults::boolean(key), expected);
    }

    void settingsFileIgnoresARelativeConfigHome_data()
    {
        // The optional keeps an unset variable, which has no value, apart from one set to empty
        // text.
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<bool>("taken"); // false: the default below the home folder

        QTest::addRow("absolute") << std::optional<QByteArray>("config-given") << true;
        // A relative value would put the file below the working directory.
        QTest::addRow("relative") << std::optional<QByteArray>("relative/config") << false;
        QTest::addRow("empty") << std::optional<QByteArray>("") << false;
        QTest::addRow("unset") << std::optional<QByteArray>() << false;
    }

    void settingsFileIgnoresARelativeConfigHome()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(bool, taken);

        const auto dir = FileFixture::temporaryDir(u"defaults"_s);
        QVERIFY(dir->isValid());
        const QString root = dir->path();
        QVERIFY(QDir().mkpath(root + u"/work"_s));
        const QString previousWorkingDirectory = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root + u"/work"_s));
        // Declared after dir, so it runs before dir is destroyed: the process has left the
        // temporary folder by the time that goes away.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previousWorkingDirectory); });
        // The absolute row names a folder of its own inside the temporary one.
        if (taken)
            value = QFile::encodeName(root) + '/' + *value;
        {
            const FileFixture::ScopedEnvironment home("HOME", QFile::encodeName(root + u"/home"_s));
            const FileFixture::ScopedEnvironment configHome("XDG_CONFIG_HOME", value);
            // The value must be found inside this scope and be gone after it, which holds only if
            // the file's place follows the environment at the time of each call.
            UserDefaults::setValue(u"probe"_s, true);
            QCOMPARE(UserDefaults::boolean(u"probe"_s), std::optional<bool>(true));
        }
        // Back on the test's own settings file.
        QVERIFY(!UserDefaults::contains(u"probe"_s));

        // With a root of /tmp/r, the absolute row expects the file below /tmp/r/config-given and
        // the other three below /tmp/r/home/.config. Had the relative value been used, a folder
        // named relative would show up in work, which the last check expects to be empty.
        const QString base = taken ? QFile::decodeName(*value) : root + u"/home/.config"_s;
        QVERIFY(QFileInfo(base + u"/tarnfield/Syncwarden.conf"_s).isFile());
        QCOMPARE(FileFixture::folderEntries(root + u"/work"_s), QStringList());
    }

    void fileKeepsItsNameAndFormat()
    {
        QVERIFY(UserDefaults::setValue(u"motionEnabled"_s, false));
        QVERIFY(UserDefaults::setValue(u"visualStyle"_s, u"classic"_s));
        const QSettings plain(u"tarnfield"_s, u"Syncwarden"_s);
        QCOMPARE(UserDefaults::filePath(), plain.fileName());
        // The file's format keeps no types, so the Boolean stored above comes back to a plain
        // reader as text.
        QCOMPARE(plain.value(u"motionEnabled"_s), QVariant(u"false"_s));
        QCOMPARE(plain.value(u"visualStyle"_s), QVariant(u"classic"_s));
        // Nothing of the write is left beside the file.
        QCOMPARE(FileFixture::folderEntries(QFileInfo(UserDefaults::filePath()).path()),
                 QStringList{u"Syncwarden.conf"_s});
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit"); // bytes a file may grow to; 0 is a full disk
        QTest::newRow("full disk") << 0;
        QTest::newRow("cut short") << 40;
    }

    // The settings file went from 118 bytes to 0 at 8 KB free: QSettings committed the
    // buffered file its failed write had left.
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QVERIFY(UserDefaults::setValue(u"guardrailNotificationsEnabled"_s, false));
        QVERIFY(UserDefaults::setValue(u"visualStyle"_s, u"classic"_s));
        QVERIFY(UserDefaults::setValue(u"motionEnabled"_s, false));
        const QString path = UserDefaults::filePath();
        const QByteArray old = FileFixture::readBytes(path);
        // The new content is longer than the old, so an old file already above the limit makes
        // sure that the new one cannot be written in full.
        QVERIFY(old.size() > limit);
        bool saved = true;
        {
            const FileFixture::FileSizeLimit fileSizeLimit{rlim_t(limit)};
            // Without the limit in force the write would succeed and the test would say nothing
            // about a failed one.
            QVERIFY(fileSizeLimit.isActive());
            saved = UserDefaults::setValue(u"showTerminologyOnDashboard"_s, true);
        }
        QVERIFY(!saved);
        QCOMPARE(FileFixture::readBytes(path), old);
        QCOMPARE(FileFixture::folderEntries(QFileInfo(path).path()), QStringList{u"Syncwarden.conf"_s});
        // The default for this switch is true, so false can only come from the old content having
        // survived. An emptied file would read as true.
        QCOMPARE(UserDefaults::notificationsEnabled(), false);
        QVERIFY(!UserDefaults::contains(u"showTerminologyOnDashboard"_s));

        // Room again: the same change goes through.
        QVERIFY(UserDefaults::setValue(u"showTerminologyOnDashboard"_s, true));
        QCOMPARE(UserDefaults::boolean(u"showTerminologyOnDashboard"_s), std::optional<bool>(true));
        QCOMPARE(UserDefaults::value(u"visualStyle"_s), QVariant(u"classic"_s));
    }

    void unchangedValueIsNotWritten_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("again");
        QTest::newRow("Boolean") << QVariant(true) << QVariant(true);
        // What a reader hands back after a restart, set again as read.
        QTest::newRow("Boolean set as its text") << QVariant(true) << QVariant(u"true"_s);
        QTest::newRow("text") << QVariant(u"glass"_s) << QVariant(u"glass"_s);
    }

    void unchangedValueIsNotWritten()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, again);
        QVERIFY(UserDefaults::setValue(u"someValue"_s, stored));
        const FileIdentity before = identity(UserDefaults::filePath());
        // Rules out the zeros identity() returns on failure, which would make the comparison at
        // the end pass without a file.
        QVERIFY(before.inode != 0);
        {
            // Not even a full disk makes it fail: nothing is written.
            const FileFixture::FileSizeLimit fileSizeLimit{0};
            QVERIFY(fileSizeLimit.isActive());
            QVERIFY(UserDefaults::setValue(u"someValue"_s, again));
        }
        QCOMPARE(identity(UserDefaults::filePath()), before);
    }

    void changeOfTheSameSizeIsSeen()
    {
        // Two writes within one millisecond, the file's size unchanged: a cached reader
        // that looked only at size and time would keep the first value.
        for (int round = 0; round < 20; ++round) {
            // Even rounds store x and odd rounds y, both one character long, so the file keeps its
            // length while each round's read must see that round's write.
            const bool first = round % 2 == 0;
            QVERIFY(UserDefaults::setValue(u"a"_s, first ? u"x"_s : u"y"_s));
            QCOMPARE(UserDefaults::value(u"a"_s), QVariant(first ? u"x"_s : u"y"_s));
        }
    }

    void notificationsSwitchHasOneDefault_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("on") << QVariant(true) << true;
        // Text that is no Boolean falls back to the default just as an absent key does, even if it
        // reads like a refusal.
        QTest::newRow("not a Boolean") << QVariant(u"off"_s) << true;
    }

    void notificationsSwitchHasOneDefault()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        if (stored.isValid())
            QVERIFY(UserDefaults::setValue(UserDefaults::notificationsEnabledKey, stored));
        QCOMPARE(UserDefaults::notificationsEnabled(), enabled);
        // The start-up step writes only what is missing, and writes the same default.
        UserDefaults::storeNotificationsEnabledIfAbsent();
        QCOMPARE(UserDefaults::notificationsEnabled(), enabled);
        QVERIFY(UserDefaults::contains(UserDefaults::notificationsEnabledKey));
        // This value has no default: it stays empty although the start-up step has just run.
        QCOMPARE(UserDefaults::lastKnownSafeToClose(), std::optional<bool>());
    }

    void leftoversOfAKilledWriteAreRemoved()
    {
        const QString folder = QFileInfo(UserDefaults::filePath()).path();
        QVERIFY(UserDefaults::setValue(u"kept"_s, true));
        // A leftover's name is the settings file's name, a dot and six letters or digits.
        const QStringList ours{u"Syncwarden.conf.aB3xY9"_s, u"Syncwarden.conf.ZZZZZZ"_s};
        // Each of these misses that form in one way: too short, too long, a dash among the six,
        // another file's name, or no dot. In the last, A stands where the dot belongs and six
        // letters follow, so a pattern whose dot matches any character would wrongly take it.
        const QStringList others{u"Syncwarden.conf.bak"_s,    u"Syncwarden.conf.ABCDEFG"_s,
                                 u"Syncwarden.conf.AB-DEF"_s, u"Other.conf.ABCDEF"_s,
                                 u"Syncwarden.conf.lock"_s,   u"Syncwarden.confABCDEFG"_s};
        // Each leftover is a folder holding a settings file that says the opposite of the real
        // one, so the read of the key further down also shows that its content was not picked up.
        for (const QString &name : ours)
            FileFixture::writeBytes(folder + u'/' + name + u"/written.conf"_s, "[General]\nkept=false\n");
        for (const QString &name : others)
            FileFixture::writeBytes(folder + u'/' + name + u"/x"_s, "x");
        // A file of that name is no folder of ours.
        FileFixture::writeBytes(folder + u"/Syncwarden.conf.QWERTY"_s, "x");

        UserDefaults::removeLeftovers();
        QStringList expected = others;
        expected << u"Syncwarden.conf"_s << u"Syncwarden.conf.QWERTY"_s;
        // Comparing string lists takes order into account, so the expected names are sorted before
        // being held against the folder's entries.
        expected.sort();
        QCOMPARE(FileFixture::folderEntries(folder), expected);
        QCOMPARE(UserDefaults::boolean(u"kept"_s), std::optional<bool>(true));
        // Other tests expect the settings file to be alone in this folder, so whatever was rightly
        // spared is taken away here. The settings file itself is left for cleanup() to empty.
        for (const QString &name : std::as_const(expected))
            if (name != "Syncwarden.conf"_L1)
                QVERIFY(QFileInfo(folder + u'/' + name).isDir()
                            ? QDir(folder + u'/' + name).removeRecursively()
                            : QFile::remove(folder + u'/' + name));
    }

    // Runs after each data row, not just after each test function. The temporary QSettings writes
    // the emptied state out when it is destroyed at the end of the statement.
    void cleanup() { QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear(); }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
