#include "Services/UserDefaults.h"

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

    void cleanup()
    {
        QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear();
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
