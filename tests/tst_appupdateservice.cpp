/*
 * Checks how the update service words its status line, when it creates an updater and which page
 * it opens without one. The bundle's values, its path, the function that opens addresses, the
 * updater factory and the clock are all passed to the constructor, so no browser or real updater
 * takes part. The stored launch token is the one state shared between tests: the service compares
 * it and rewrites it while being constructed, so a test must prepare the settings before it
 * creates the service.
 */
#include "Platform/BundleInfo.h"
#include "Services/AppBuildInfo.h"
#include "Services/AppUpdateService.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Opens the store the service uses. QSettings objects for the same store share their data within a
// process, so a temporary one sees what the service has just written.
QSettings settings()
{
    return QSettings(u"tarnfield"_s, u"Syncwarden"_s);
}

// A null string leaves its key out, which is how a row asks for a bundle without a version or
// build; an empty but non-null string would be inserted.
QVariantMap bundle(const QString &version, const QString &build)
{
    QVariantMap info;
    if (!version.isNull())
        info.insert(BundleInfo::shortVersionKey, version);
    if (!build.isNull())
        info.insert(BundleInfo::buildNumberKey, build);
    return info;
}

// An invalid variant leaves its key out. The map is taken by value, so the caller's copy stays as
// it was.
QVariantMap withUpdateKeys(QVariantMap info, const QVariant &feed, const QVariant &key)
{
    if (feed.isValid())
        info.insert(BundleInfo::updateFeedUrlKey, feed);
    if (key.isValid())
        info.insert(BundleInfo::updatePublicKeyKey, key);
    return info;
}

// Fixed in UTC so that the expected "09:05" does not depend on the time zone of the machine.
const QDateTime nineOhFive(QDate(2026, 2, 3), QTime(9, 5), Qt::UTC);

// The time is captured by value, so the clock may outlive the argument.
Clock fixedClock(const QDateTime &when = nineOhFive)
{
    return [when] { return when; };
}

// Runs a function of the test's choice at the moment the service asks for a check, which lets the
// test look at the service's state right then.
class FakeUpdater final : public UpdaterController
{
public:
    explicit FakeUpdater(std::function<void()> onCheck) : m_onCheck(std::move(onCheck)) {}
    void checkForUpdates() override { m_onCheck(); }

private:
    std::function<void()> m_onCheck;
};

} // namespace

class TestAppUpdateService final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void labelAndToken_data();
    void labelAndToken();
    void compiledDictionaryHasNoEmptyValues();
    void launchStatusLine_data();
    void launchStatusLine();
    void updaterOnlyForConfiguredBundle_data();
    void updaterOnlyForConfiguredBundle();
    void checkWithUpdaterSetsLineFirst();
    void checkWithoutUpdaterOpensReleasesPage();
    void releasesPageOrSupportPage_data();
    void releasesPageOrSupportPage();
    void openReleaseNotesKeepsStatusLine();
};

// Runs once, before any service writes a time into its line; the default locale holds for the
// whole process.
void TestAppUpdateService::initTestCase()
{
    // The short time style of this locale is "HH:mm" in every CLDR version.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Each row leaves its token behind. Without this removal the "first launch" row could find one and
// expect the wrong line.
void TestAppUpdateService::init()
{
    settings().remove(AppUpdateService::lastLaunchedBuildKey);
}

void TestAppUpdateService::labelAndToken_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("token");

    QTest::newRow("both keys") << bundle(u"1.4"_s, u"27"_s) << u"v1.4 (27)"_s << u"1.4-27"_s;
    QTest::newRow("no keys") << QVariantMap() << u"vdev (0)"_s << u"dev-0"_s;
    QTest::newRow("only version") << bundle(u"2.0"_s, {}) << u"v2.0 (0)"_s << u"2.0-0"_s;
    // Numbers are not converted: 1.4 and 27 count as absent and give "vdev (0)", the same as an
    // empty dictionary.
    QVariantMap numbers;
    numbers.insert(BundleInfo::shortVersionKey, 1.4);
    numbers.insert(BundleInfo::buildNumberKey, 27);
    QTest::newRow("values not text") << numbers << u"vdev (0)"_s << u"dev-0"_s;
}

void TestAppUpdateService::labelAndToken()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, label);
    QFETCH(QString, token);

    QCOMPARE(AppBuildInfo::shortVersion(info) + u'-' + AppBuildInfo::buildNumber(info), token);
    // The empty factory is not called here, because a path that does not end in an app bundle gets
    // no updater.
    AppUpdateService service(
        info, u"/usr/bin"_s, [](const QUrl &) {}, {}, fixedClock());
    QCOMPARE(service.versionLabel(), label);
    QCOMPARE(settings().value(AppUpdateService::lastLaunchedBuildKey).toString(), token);
}

// A key without a value must be missing from the dictionary rather than hold empty text. The last
// line shows that the call without arguments reads this same dictionary.
void TestAppUpdateService::compiledDictionaryHasNoEmptyValues()
{
    const QVariantMap info = BundleInfo::mainDictionary();
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
    QCOMPARE(AppBuildInfo::shortVersion(), AppBuildInfo::shortVersion(info));
}

void TestAppUpdateService::launchStatusLine_data()
{
    // An invalid variant means that nothing is stored, which is different from storing an empty
    // token.
    QTest::addColumn<QVariant>("storedToken");
    QTest::addColumn<QString>("line");

    QTest::newRow("first launch") << QVariant() << u"Running v1.4 (27)"_s;
    QTest::newRow("same build") << QVariant(u"1.4-27"_s) << u"Running v1.4 (27)"_s;
    QTest::newRow("other build") << QVariant(u"1.3-20"_s) << u"Updated to v1.4 (27) at 09:05"_s;
}

void TestAppUpdateService::launchStatusLine()
{
    QFETCH(QVariant, storedToken);
    QFETCH(QString, line);

    // Has to come before the service is created, since the constructor already decides between
    // "Running" and "Updated to".
    if (storedToken.isValid())
        settings().setValue(AppUpdateService::lastLaunchedBuildKey, storedToken);
    AppUpdateService service(
        bundle(u"1.4"_s, u"27"_s), u"/usr/bin"_s, [](const QUrl &) {}, {}, fixedClock());
    QCOMPARE(service.updateStatusLine(), line);
    // In all three cases the current token is stored afterwards, so the next launch of the same
    // build says "Running" again.
    QCOMPARE(settings().value(AppUpdateService::lastLaunchedBuildKey).toString(), u"1.4-27"_s);
}

// An updater needs a path with the extension "app", a feed and a key that is text and not blank;
// each later row spoils one of these. ".application" shows that the extension must match as a
// whole.
void TestAppUpdateService::updaterOnlyForConfiguredBundle_data()
{
    QTest::addColumn<QString>("bundlePath");
    QTest::addColumn<QVariant>("feed");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<bool>("hasUpdater");

    const QVariant feed(u"https://example.com/appcast.xml"_s);
    const QVariant key(u"c2lnbmluZy1rZXk="_s);
    QTest::newRow("configured bundle") << u"/Applications/Syncwarden.app"_s << feed << key << true;
    QTest::newRow("not a bundle") << u"/usr/bin"_s << feed << key << false;
    QTest::newRow("other extension") << u"/opt/Syncwarden.application"_s << feed << key << false;
    QTest::newRow("no feed") << u"/Applications/Syncwarden.app"_s << QVariant() << key << false;
    QTest::newRow("blank key") << u"/Applications/Syncwarden.app"_s << feed << QVariant(u" \n\t "_s) << false;
    QTest::newRow("key not text") << u"/Applications/Syncwarden.app"_s << feed << QVariant(42) << false;
}

void TestAppUpdateService::updaterOnlyForConfiguredBundle()
{
    QFETCH(QString, bundlePath);
    QFETCH(QVariant, feed);
    QFETCH(QVariant, key);
    QFETCH(bool, hasUpdater);

    // Counts the calls of the factory: it must not be called at all for a bundle that does not
    // qualify, and exactly once for one that does.
    int made = 0;
    AppUpdateService service(
        withUpdateKeys(bundle(u"1.4"_s, u"27"_s), feed, key), bundlePath, [](const QUrl &) {},
        [&made] {
            ++made;
            return std::make_unique<FakeUpdater>([] {});
        },
        fixedClock());
    QCOMPARE(service.hasUpdater(), hasUpdater);
    QCOMPARE(made, hasUpdater ? 1 : 0);
}

// The status line must already be changed when the updater is called, since the user may look at
// it while the check runs.
void TestAppUpdateService::checkWithUpdaterSetsLineFirst()
{
    // The callback is built before the service exists, so it reaches it through this pointer,
    // which must be set before the check starts.
    AppUpdateService *servicePointer = nullptr;
    QStringList linesAtCheck;
    QList<QUrl> opened;
    const QVariantMap info =
        withUpdateKeys(bundle(u"1.4"_s, u"27"_s), u"https://example.com/appcast.xml"_s, u"a2V5"_s);
    AppUpdateService service(
        info, u"/Applications/Syncwarden.app"_s, [&opened](const QUrl &url) { opened.append(url); },
        [&] {
            return std::make_unique<FakeUpdater>(
                [&] { linesAtCheck.append(servicePointer->updateStatusLine()); });
        },
        fixedClock());
    servicePointer = &service;
    // Attached after construction, so the count covers the check alone and not the line set at
    // launch.
    QSignalSpy changed(&service, &AppUpdateService::updateStatusLineChanged);

    service.checkForUpdates();

    QCOMPARE(linesAtCheck, QStringList{u"Checking for updates at 09:05"_s});
    QCOMPARE(service.updateStatusLine(), u"Checking for updates at 09:05"_s);
    QCOMPARE(changed.count(), 1);
    QVERIFY(opened.isEmpty());
}

// The handler reads the line while the address is being opened, so this shows that the text is set
// first here too.
void TestAppUpdateService::checkWithoutUpdaterOpensReleasesPage()
{
    AppUpdateService *servicePointer = nullptr;
    QStringList linesAtOpen;
    QList<QUrl> opened;
    QVariantMap info = bundle(u"1.4"_s, u"27"_s);
    info.insert(BundleInfo::releasesUrlKey, u"https://example.com/releases"_s);
    AppUpdateService service(
        info, u"/usr/bin"_s,
        [&](const QUrl &url) {
            opened.append(url);
            linesAtOpen.append(servicePointer->updateStatusLine());
        },
        {}, fixedClock());
    servicePointer = &service;

    service.checkForUpdates();

    QCOMPARE(opened, QList<QUrl>{QUrl(u"https://example.com/releases"_s)});
    QCOMPARE(linesAtOpen, QStringList{u"Opened downloads page at 09:05"_s});
}

// The row with a space in the host is no valid QUrl, while "releases" is valid but relative; both
// end at the support page, as an absent or empty value does.
void TestAppUpdateService::releasesPageOrSupportPage_data()
{
    QTest::addColumn<QVariant>("releases");
    QTest::addColumn<QUrl>("expected");

    const QUrl support(u"https://help.example.org/syncwarden-support"_s);
    QTest::newRow("valid address") << QVariant(u"https://example.com/releases?x=1"_s)
                                   << QUrl(u"https://example.com/releases?x=1"_s);
    QTest::newRow("absent") << QVariant() << support;
    QTest::newRow("not text") << QVariant(42) << support;
    QTest::newRow("not an address") << QVariant(u"http://exa mple.com/%zz"_s) << support;
    QTest::newRow("relative") << QVariant(u"releases"_s) << support;
    QTest::newRow("empty") << QVariant(QString()) << support;
}

void TestAppUpdateService::releasesPageOrSupportPage()
{
    QFETCH(QVariant, releases);
    QFETCH(QUrl, expected);

    QVariantMap info = bundle(u"1.4"_s, u"27"_s);
    if (releases.isValid())
        info.insert(BundleInfo::releasesUrlKey, releases);
    QList<QUrl> opened;
    AppUpdateService service(
        info, u"/usr/bin"_s, [&opened](const QUrl &url) { opened.append(url); }, {}, fixedClock(),
        u"help.example.org"_s);
    service.openReleaseNotes();
    QCOMPARE(opened, QList<QUrl>{expected});
}

void TestAppUpdateService::openReleaseNotesKeepsStatusLine()
{
    // An older token makes the service start with an "Updated to" line, which opening the notes
    // twice must leave alone.
    settings().setValue(AppUpdateService::lastLaunchedBuildKey, u"1.3-20"_s);
    int opened = 0;
    AppUpdateService service(
        bundle(u"1.4"_s, u"27"_s), u"/usr/bin"_s, [&opened](const QUrl &) { ++opened; }, {}, fixedClock());
    const QString before = service.updateStatusLine();
    QSignalSpy changed(&service, &AppUpdateService::updateStatusLineChanged);

    service.openReleaseNotes();
    service.openReleaseNotes();

    QCOMPARE(opened, 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(service.updateStatusLine(), before);
}

QTEST_GUILESS_MAIN(TestAppUpdateService)
#include "tst_appupdateservice.moc"
