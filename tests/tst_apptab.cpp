/*
 * Pins the texts that tabs and visual styles are stored and shown under. Both lookups from raw
 * text are exact, with regard to case and spaces, but they differ on a miss: a tab gives no value,
 * while a stored style falls back to liquid. The lists of tabs are also checked against each
 * other, so a tab added to one alone fails here.
 */
#include "Models/AppTab.h"
#include "Models/VisualStyle.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAppTab final : public QObject
{
    Q_OBJECT

private slots:
    void tabFromText_data();
    void tabFromText();
    void everyTabRoundTripsAndHasItsTexts();
    void primaryAndExtraTabsSplitTheDeclarationOrder();
    void visualStyleFromText_data();
    void visualStyleFromText();
};

// Where "matches" is false the tab column holds a filler 0, which the test does not compare.
void TestAppTab::tabFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<int>("tab");
    QTest::newRow("tools") << u"tools"_s << true << int(AppTab::tools);
    QTest::newRow("mixed-case raw value") << u"iCloud"_s << true << int(AppTab::iCloud);
    QTest::newRow("capitalised") << u"Tools"_s << false << 0;
    QTest::newRow("lower-case icloud") << u"icloud"_s << false << 0;
    QTest::newRow("title instead of raw") << u"FAQ"_s << false << 0;
    QTest::newRow("padded") << u" tools"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

void TestAppTab::tabFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(int, tab);
    const std::optional<AppTab> found = appTabFromRawValue(text);
    QCOMPARE(found.has_value(), matches);
    if (matches)
        QCOMPARE(int(*found), tab);
}

// The round trip through the raw value also shows that no two tabs share one.
void TestAppTab::everyTabRoundTripsAndHasItsTexts()
{
    QStringList titles;
    for (AppTab tab : allAppTabs) {
        QCOMPARE(appTabFromRawValue(rawValue(tab)), std::optional<AppTab>(tab));
        QVERIFY(!sfSymbol(tab).isEmpty());
        titles.append(title(tab));
    }
    // Compares number, order and wording together, so a new, moved or renamed tab needs its title
    // changed here as well.
    QCOMPARE(titles, (QStringList{u"Overview"_s, u"Why"_s, u"Incidents"_s, u"Status"_s, u"iCloud"_s,
                                  u"Finder"_s, u"System"_s, u"Network"_s, u"Storage"_s, u"Power"_s,
                                  u"Performance"_s, u"FAQ"_s, u"Tools"_s}));
    QCOMPARE(sfSymbol(AppTab::overview), u"gauge.with.dots.needle.67percent"_s);
    QCOMPARE(sfSymbol(AppTab::tools), u"square.and.arrow.down"_s);
}

// Joining the two lists must give the full list, which rules out a tab that is missing, listed
// twice or out of order.
void TestAppTab::primaryAndExtraTabsSplitTheDeclarationOrder()
{
    QList<AppTab> joined(primaryTabs.begin(), primaryTabs.end());
    joined.append(QList<AppTab>(extraTabs.begin(), extraTabs.end()));
    QCOMPARE(joined, QList<AppTab>(allAppTabs.begin(), allAppTabs.end()));
    for (AppTab tab : primaryTabs)
        QVERIFY(!isExtraTab(tab));
    for (AppTab tab : extraTabs)
        QVERIFY(isExtraTab(tab));
}

// "exact" is for the strict lookup and "look" for the stored text: "Classic" has no exact match,
// so it ends as liquid, not classic.
void TestAppTab::visualStyleFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("look");
    QTest::newRow("classic") << u"classic"_s << true << int(VisualStyle::classic);
    QTest::newRow("liquid") << u"liquid"_s << true << int(VisualStyle::liquid);
    QTest::newRow("Classic") << u"Classic"_s << false << int(VisualStyle::liquid);
    QTest::newRow("CLASSIC") << u"CLASSIC"_s << false << int(VisualStyle::liquid);
    QTest::newRow("other word") << u"dark"_s << false << int(VisualStyle::liquid);
    QTest::newRow("empty") << QString() << false << int(VisualStyle::liquid);
}

void TestAppTab::visualStyleFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, exact);
    QFETCH(int, look);
    QCOMPARE(visualStyleFromRawValue(text).has_value(), exact);
    QCOMPARE(int(visualStyleForStoredText(text)), look);
    QCOMPARE(title(VisualStyle::liquid), u"Liquid Glass"_s);
    QCOMPARE(title(VisualStyle::classic), u"Classic"_s);
}

// Only enum and text functions are called, so no display is needed.
QTEST_GUILESS_MAIN(TestAppTab)
#include "tst_apptab.moc"
