#include "FileFixture.h"

#include "Services/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

class TestUserDefaults final : public QObject
{
    Q_OBJECT

private slots:
    void booleanReadsBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::addRow("absent") << QVariant() << std::optional<bool>();
        QTest::addRow("typed true") << QVariant(true) << std::optional<bool>(true);
        QTest::addRow("typed false") << QVariant(false) << std::optional<bool>(false);
        // What the settings file gives back after a restart.
        QTest::addRow("text true") << QVariant(u"true"_s) << std::optional<bool>(true);
        QTest::addRow("text false") << QVariant(u"false"_s) << std::optional<bool>(false);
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
        QCOMPARE(UserDefaults::contains(key), stored.isValid());
        QCOMPARE(UserDefaults::boolean(key), expected);
    }

    void settingsFileIgnoresARelativeConfigHome_data()
    {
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
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previousWorkingDirectory); });
        // The absolute row names a folder of its own inside the temporary one.
        if (taken)
            value = QFile::encodeName(root) + '/' + *value;
        {
            const FileFixture::ScopedEnvironment home("HOME", QFile::encodeName(root + u"/home"_s));
            const FileFixture::ScopedEnvironment configHome("XDG_CONFIG_HOME", value);
            UserDefaults::setValue(u"probe"_s, true);
            QCOMPARE(UserDefaults::boolean(u"probe"_s), std::optional<bool>(true));
        }
        // Back on the test's own settings file.
        QVERIFY(!UserDefaults::contains(u"probe"_s));

        const QString base = taken ? QFile::decodeName(*value) : root + u"/home/.config"_s;
        QVERIFY(QFileInfo(base + u"/tarnfield/Syncwarden.conf"_s).isFile());
        QCOMPARE(FileFixture::folderEntries(root + u"/work"_s), QStringList());
    }

    void cleanup() { QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear(); }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
