/*
 * Checks how GuardrailNotificationService turns a change of the safe-to-close verdict into a
 * notification and a stored verdict. A test writes the settings, builds the service around a fake
 * centre, runs one or more transitions and then compares the posts and the stored value. The
 * service owns the fake, so the test sees its posts through a State object that both share.
 * Settings are the second shared state: init() clears them before each row, and the service and
 * the helpers open the same store by name.
 */
#include "fakes/FakeNotificationCenter.h"

#include "Services/GuardrailNotificationService.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Posted = FakeNotificationCenter::Posted;

// Fills in just the verdict and the blockers' reasons. Their order matters, because the
// notification's body names the first one.
SyncHealthReport report(bool safe, QList<BlockerReason> reasons = {})
{
    SyncHealthReport r;
    r.safeToClose = safe;
    for (BlockerReason reason : reasons) {
        SyncBlocker blocker;
        blocker.reason = reason;
        r.blockers.append(blocker);
    }
    return r;
}

// -1 absent, 0 false, 1 true: how the table spells an optional Boolean.
std::optional<bool> tristate(int value)
{
    if (value < 0)
        return std::nullopt;
    return value == 1;
}

// Opens the store anew and returns an invalid QVariant for a missing key, so "never stored" stays
// distinct from a stored false. toBool() evens out the type, since a settings file can give a
// Boolean back as text and QVariant(true) would not equal that.
QVariant storedVerdict()
{
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    const QVariant value = settings.value(u"lastKnownSafeToClose"_s);
    return value.isValid() ? QVariant(value.toBool()) : QVariant();
}

} // namespace

class TestGuardrailNotifications final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void texts_data();
    void texts();
    void transition_data();
    void transition();
    void successiveChangesPostSeparately();
    void switchedBackOnComparesWithOldVerdict();

private:
    // A service posting to a centre that is there, or not.
    std::unique_ptr<GuardrailNotificationService> makeService(bool available = true);
    // Runs one transition and returns when the service has reported it handled, so the caller can
    // check posts and settings at once.
    void runTransition(GuardrailNotificationService &service, std::optional<bool> previous,
                       const SyncHealthReport &report);

    // Replaced by init() before each row and shared with the fake that makeService() hands over.
    // makeService() dereferences it, so it must be set first.
    std::shared_ptr<FakeNotificationCenter::State> m_centre;
};

void TestGuardrailNotifications::initTestCase()
{
    // Checks just that the variable is set. A failure here keeps the other test functions and
    // init() from running, and so keeps init() from clearing the settings stored under these
    // names.
    QVERIFY(!qEnvironmentVariable("SYNCWARDEN_TEST_TMP").isEmpty());
}

void TestGuardrailNotifications::init()
{
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear();
    // A fresh State, so posts from an earlier row cannot be counted in this one.
    m_centre = std::make_shared<FakeNotificationCenter::State>();
}

std::unique_ptr<GuardrailNotificationService> TestGuardrailNotifications::makeService(bool available)
{
    m_centre->available = available;
    // The service takes ownership of the fake; m_centre remains the test's one way to see what was
    // posted.
    return std::make_unique<GuardrailNotificationService>(std::make_unique<FakeNotificationCenter>(m_centre));
}

void TestGuardrailNotifications::runTransition(GuardrailNotificationService &service,
                                               std::optional<bool> previous, const SyncHealthReport &report)
{
    // The spy exists before the call, so a signal sent from inside it counts as well as one sent
    // later. It is new for each transition, so a size of 1 means this transition was handled once.
    QSignalSpy handled(&service, &GuardrailNotificationService::transitionHandled);
    service.notifyStatusTransition(previous, report);
    QTRY_COMPARE(handled.size(), 1);
}

void TestGuardrailNotifications::texts_data()
{
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QList<BlockerReason>>("reasons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    QTest::newRow("now safe") << true << QList<BlockerReason>{} << u"Syncwarden is now safe"_s
                              << u"All core criteria are passing. Safe to close is now green."_s;
    // With an empty blocker list the text falls back to "Blocking issue" where a reason would
    // stand.
    QTest::newRow("unsafe, no blockers") << false << QList<BlockerReason>{} << u"Syncwarden needs attention"_s
                                         << u"Safe to close is now red/yellow. Top issue: Blocking issue."_s;
    QTest::newRow("unsafe, first blocker named")
        << false << QList<BlockerReason>{BlockerReason::outsideICloud, BlockerReason::uploadError}
        << u"Syncwarden needs attention"_s
        << u"Safe to close is now red/yellow. Top issue: Outside iCloud."_s;
}

void TestGuardrailNotifications::texts()
{
    QFETCH(bool, safe);
    QFETCH(QList<BlockerReason>, reasons);
    QFETCH(QString, title);
    QFETCH(QString, body);
    // Both texts come from static functions, so no service, centre or settings are needed.
    QCOMPARE(GuardrailNotificationService::title(safe), title);
    QCOMPARE(GuardrailNotificationService::body(report(safe, reasons)), body);
}

void TestGuardrailNotifications::transition_data()
{
    // The QVariant columns use an invalid value for a key that is absent: not written beforehand,
    // or expected to be missing afterwards.
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QVariant>("storedBefore");
    QTest::addColumn<int>("previous");
    QTest::addColumn<bool>("nowSafe");
    QTest::addColumn<QList<BlockerReason>>("reasons");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QString>("summary"); // empty: nothing posted
    QTest::addColumn<QString>("body");
    QTest::addColumn<QVariant>("storedAfter");

    const QList<BlockerReason> none;
    const QString safeTitle = u"Syncwarden is now safe"_s;
    const QString safeBody = u"All core criteria are passing. Safe to close is now green."_s;
    const QString unsafeTitle = u"Syncwarden needs attention"_s;
    const bool withService = true;

    // With no previous verdict (-1) there is no change to announce, yet the verdict is stored for
    // the next comparison.
    QTest::newRow("first verdict only stored") << QVariant(true) << QVariant() << -1 << true << none
                                               << withService << QString() << QString() << QVariant(true);
    QTest::newRow("false to true") << QVariant(true) << QVariant(false) << 0 << true << none << withService
                                   << safeTitle << safeBody << QVariant(true);
    QTest::newRow("true to false, no blockers")
        << QVariant(true) << QVariant(true) << 1 << false << none << withService << unsafeTitle
        << u"Safe to close is now red/yellow. Top issue: Blocking issue."_s << QVariant(false);
    QTest::newRow("true to false, outside iCloud first")
        << QVariant(true) << QVariant(true) << 1 << false
        << QList<BlockerReason>{BlockerReason::outsideICloud, BlockerReason::unresolvedConflict}
        << withService << unsafeTitle << u"Safe to close is now red/yellow. Top issue: Outside iCloud."_s
        << QVariant(false);
    // The stored value differs from the one passed in, so a write would show.
    QTest::newRow("same verdict: no post, no write")
        << QVariant(true) << QVariant(false) << 1 << true << none << withService << QString() << QString()
        << QVariant(false);
    // The verdict turns from false to true here, so a post would be due and a write would change
    // the stored false. Neither may happen while the switch is off.
    QTest::newRow("switched off") << QVariant(false) << QVariant(false) << 0 << true << none << withService
                                  << QString() << QString() << QVariant(false);
    // The incident centre shows an absent switch as on; the service reads it the same way.
    QTest::newRow("switch absent reads as on") << QVariant() << QVariant(false) << 0 << true << none
                                               << withService << safeTitle << safeBody << QVariant(true);
    QTest::newRow("switch not a Boolean reads as on")
        << QVariant(u"yes"_s) << QVariant(false) << 0 << true << none << withService << safeTitle << safeBody
        << QVariant(true);
    // Without a centre nothing can be posted, but the stored verdict must still follow the report,
    // here from false to true.
    QTest::newRow("no centre: stored every time, turning safe")
        << QVariant(true) << QVariant(false) << 0 << true << none << false << QString() << QString()
        << QVariant(true);
    QTest::newRow("no centre: stored every time, turning unsafe")
        << QVariant(true) << QVariant(true) << 1 << false << none << false << QString() << QString()
        << QVariant(false);
}

void TestGuardrailNotifications::transition()
{
    QFETCH(QVariant, enabled);
    QFETCH(QVariant, storedBefore);
    QFETCH(int, previous);
    QFETCH(bool, nowSafe);
    QFETCH(QList<BlockerReason>, reasons);
    QFETCH(bool, centre);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(QVariant, storedAfter);

    {
        // The inner block destroys this object, and so writes its values out, before the service
        // is built.
        QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
        // Skipping the write leaves the key absent, since init() has cleared the store.
        if (enabled.isValid())
            settings.setValue(u"guardrailNotificationsEnabled"_s, enabled);
        if (storedBefore.isValid())
            settings.setValue(u"lastKnownSafeToClose"_s, storedBefore);
    }
    const auto service = makeService(centre);
    runTransition(*service, tristate(previous), report(nowSafe, reasons));

    // An empty summary stands for an empty list. Comparing whole lists also catches a second,
    // unwanted post.
    const QList<Posted> expected = summary.isEmpty() ? QList<Posted>{} : QList<Posted>{Posted{summary, body}};
    QCOMPARE(m_centre->posted, expected);
    QCOMPARE(storedVerdict(), storedAfter);
}

// One service handles both changes, so this shows that the second post is added to the first and
// does not replace it, and that the last verdict, false, is the one stored.
void TestGuardrailNotifications::successiveChangesPostSeparately()
{
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"guardrailNotificationsEnabled"_s, true);
    const auto service = makeService();
    runTransition(*service, false, report(true));
    runTransition(*service, true, report(false, {BlockerReason::uploadError}));

    QCOMPARE(m_centre->posted,
             (QList<Posted>{{u"Syncwarden is now safe"_s,
                             u"All core criteria are passing. Safe to close is now green."_s},
                            {u"Syncwarden needs attention"_s,
                             u"Safe to close is now red/yellow. Top issue: Upload Error."_s}}));
    QCOMPARE(storedVerdict(), QVariant(false));
}

void TestGuardrailNotifications::switchedBackOnComparesWithOldVerdict()
{
    // This object stays open beside the service's own use of the store. QSettings objects with the
    // same names in one process see each other's changes at once, so switching on and off takes
    // effect for the next transition.
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    settings.setValue(u"guardrailNotificationsEnabled"_s, true);
    const auto service = makeService();
    // The first verdict is stored as true without a post, which leaves the post count at 0 for the
    // check at the end.
    runTransition(*service, std::nullopt, report(true));
    QCOMPARE(storedVerdict(), QVariant(true));

    settings.setValue(u"guardrailNotificationsEnabled"_s, false);
    // Turning unsafe while switched off leaves the stored true as it was.
    runTransition(*service, true, report(false));
    QCOMPARE(storedVerdict(), QVariant(true));

    // Back on: the verdict stored before switching off is what the next cycle compares with.
    settings.setValue(u"guardrailNotificationsEnabled"_s, true);
    // The stored true is passed as the previous verdict against an unsafe report, so the change
    // missed while off is announced now: one post in all, and false stored.
    runTransition(*service, storedVerdict().toBool(), report(false));
    QCOMPARE(m_centre->posted.size(), 1);
    QCOMPARE(m_centre->posted.first().title, u"Syncwarden needs attention"_s);
    QCOMPARE(storedVerdict(), QVariant(false));
}

QTEST_GUILESS_MAIN(TestGuardrailNotifications)
#include "tst_guardrailnotifications.moc"
