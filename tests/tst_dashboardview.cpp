#include "ViewFixture.h"
#include "Views/CapsuleView.h"
#include "Views/DashboardView.h"
#include "Views/PremiumCard.h"
#include "Views/ProgressSpinner.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"
#include "Views/ViewSettings.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ViewFixture::Scenario;

class TestDashboardView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capsuleBeforeTheFirstScan();
    void capsuleFollowsTheReport_data();
    void capsuleFollowsTheReport();
    void newReportMovesWithMotionOnly_data();
    void newReportMovesWithMotionOnly();
    void rescanShowsOnlyTheSpinnerWhileScanning();
    void everyShowingRequestsOneRefresh();
    void stylePickerBindsBothWays_data();
    void stylePickerBindsBothWays();
    void terminologyButtonFollowsTheSetting();
    void motionSwitchWritesTheSetting();
    void terminologySheetOpensAndCloses();
    void columnStaysCentredAndCapped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DashboardViewModel *m_coordinator = nullptr;
};

void TestDashboardView::init()
{
    ViewFixture::clearSettings();
    m_dir = ViewFixture::makeTemporaryDir();
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
}

void TestDashboardView::cleanup()
{
    for (int i = 0; i < 600 && m_coordinator->isScanning(); ++i)
        QTest::qWait(100);
    delete m_coordinator;
    m_coordinator = nullptr;
    m_dir.reset();
}

void TestDashboardView::capsuleBeforeTheFirstScan()
{
    DashboardView view(m_coordinator);
    CapsuleView *capsule = view.statusCapsule();
    QCOMPARE(capsule->text(), u"Yellow"_s);
    QCOMPARE(capsule->leadingSymbol(), u"exclamationmark.triangle.fill"_s);
    QCOMPARE(capsule->foreground(), Theme::named(Theme::NamedColor::yellow));
    QColor fill = Theme::named(Theme::NamedColor::yellow);
    fill.setAlphaF(0.2f);
    QCOMPARE(capsule->fill(), fill);
    QCOMPARE(capsule->accessibleName(), u"Yellow Needs Attention"_s);
    // It only shows the state: a label to assistive technology, with nothing to press.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(capsule);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), u"Yellow Needs Attention"_s);
    QVERIFY(accessible->actionInterface()->actionNames().isEmpty());
}

void TestDashboardView::capsuleFollowsTheReport_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("colour");
    QTest::newRow("safe") << Scenario::safe << u"Green"_s << u"checkmark.seal.fill"_s
                          << int(Theme::NamedColor::green);
    QTest::newRow("warning") << Scenario::warning << u"Yellow"_s << u"exclamationmark.triangle.fill"_s
                             << int(Theme::NamedColor::yellow);
    QTest::newRow("danger") << Scenario::danger << u"Red"_s << u"xmark.octagon.fill"_s
                            << int(Theme::NamedColor::red);
}

void TestDashboardView::capsuleFollowsTheReport()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, word);
    QFETCH(QString, symbol);
    QFETCH(int, colour);
    DashboardView view(m_coordinator);
    ViewFixture::watch(m_coordinator, m_dir->path(), scenario);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(view.statusCapsule()->text(), word);
    QCOMPARE(view.statusCapsule()->leadingSymbol(), symbol);
    QCOMPARE(view.statusCapsule()->foreground(), Theme::named(Theme::NamedColor(colour)));
}

void TestDashboardView::newReportMovesWithMotionOnly_data()
{
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion off") << false;
}

void TestDashboardView::newReportMovesWithMotionOnly()
{
    QFETCH(bool, motion);
    ViewSettings::instance().setMotionEnabled(motion);
    DashboardView view(m_coordinator);
    CapsuleView *capsule = view.statusCapsule();
    QVERIFY(!capsule->isAnimating());
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::danger);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    m_coordinator->refresh();
    QVERIFY(reports.wait(60000));
    const QColor red = Theme::named(Theme::NamedColor::red);
    QCOMPARE(capsule->foreground(), red);
    if (motion) {
        QVERIFY(capsule->isAnimating());
        QVERIFY(capsule->shownForeground() != red);
        QTRY_VERIFY(!capsule->isAnimating());
    } else {
        QVERIFY(!capsule->isAnimating());
    }
    QCOMPARE(capsule->shownForeground(), red);
    ViewFixture::waitIdle(m_coordinator);
}

void TestDashboardView::rescanShowsOnlyTheSpinnerWhileScanning()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    DashboardView view(m_coordinator);
    QPushButton *rescan = view.rescanButton();
    QCOMPARE(rescan->text(), u"Rescan"_s);
    QVERIFY(!rescan->icon().isNull());

    QSignalSpy scanning(m_coordinator, &DashboardViewModel::isScanningChanged);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(rescan->text().isEmpty());
    QVERIFY(rescan->icon().isNull());
    QVERIFY(view.rescanSpinner()->isVisible());
    // A press during the scan starts nothing more.
    QTest::mouseClick(rescan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->isScanning(), 60000);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(scanning.count(), 2);
    QCOMPARE(rescan->text(), u"Rescan"_s);
    QVERIFY(!view.rescanSpinner()->isVisible());
    QTest::qWait(200);
    QVERIFY(!m_coordinator->isScanning());

    QTest::mouseClick(rescan, Qt::LeftButton);
    QVERIFY(m_coordinator->isScanning());
}

void TestDashboardView::everyShowingRequestsOneRefresh()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    DashboardView view(m_coordinator);
    QCOMPARE(reports.count(), 0);
    QVERIFY(!m_coordinator->isScanning());
    for (int showing = 1; showing <= 2; ++showing) {
        view.show();
        QVERIFY(m_coordinator->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->isScanning(), 60000);
        QCOMPARE(reports.count(), showing);
        view.hide();
    }
}

void TestDashboardView::stylePickerBindsBothWays_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("look");
    QTest::newRow("nothing stored") << QVariant() << u"liquid"_s << int(VisualStyle::liquid);
    QTest::newRow("classic") << QVariant(u"classic"_s) << u"classic"_s << int(VisualStyle::classic);
    QTest::newRow("Classic") << QVariant(u"Classic"_s) << QString() << int(VisualStyle::liquid);
    QTest::newRow("unknown word") << QVariant(u"sepia"_s) << QString() << int(VisualStyle::liquid);
}

void TestDashboardView::stylePickerBindsBothWays()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, selected);
    QFETCH(int, look);
    if (stored.isValid())
        QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"visualStyle"_s, stored);
    DashboardView view(m_coordinator);
    SegmentedPicker *picker = view.stylePicker();
    QCOMPARE(picker->selectedTag(), selected);
    QCOMPARE(int(view.headerCard()->visualStyle()), look);
    QCOMPARE(picker->width(), 230);
    QCOMPARE(picker->segment(u"liquid"_s)->text(), u"Liquid Glass"_s);
    QCOMPARE(picker->segment(u"classic"_s)->text(), u"Classic"_s);

    // Choosing a segment stores a valid value, whatever was stored before.
    QTest::mouseClick(picker->segment(u"classic"_s), Qt::LeftButton);
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"visualStyle"_s).toString(), u"classic"_s);
    QCOMPARE(view.headerCard()->visualStyle(), VisualStyle::classic);
    QCOMPARE(picker->selectedTag(), u"classic"_s);

    // A write from elsewhere (the panel's picker) reaches this picker at once.
    ViewSettings::instance().setVisualStyleRaw(u"liquid"_s);
    QCOMPARE(picker->selectedTag(), u"liquid"_s);
    QCOMPARE(view.headerCard()->visualStyle(), VisualStyle::liquid);
}

void TestDashboardView::terminologyButtonFollowsTheSetting()
{
    DashboardView view(m_coordinator);
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.terminologyButton()->isVisible());
    ViewSettings::instance().setShowTerminologyOnDashboard(true);
    QVERIFY(view.terminologyButton()->isVisible());
    QCOMPARE(view.terminologyButton()->text(), u"Terminology"_s);
    // Between the picker and the switch.
    QTRY_VERIFY(view.terminologyButton()->x() > view.stylePicker()->x());
    QVERIFY(view.terminologyButton()->x() < view.motionSwitch()->x());
    ViewSettings::instance().setShowTerminologyOnDashboard(false);
    QVERIFY(!view.terminologyButton()->isVisible());
}

void TestDashboardView::motionSwitchWritesTheSetting()
{
    DashboardView view(m_coordinator);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.motionSwitch()->isChecked());
    QTest::mouseClick(view.motionSwitch(), Qt::LeftButton);
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"motionEnabled"_s).toBool(), false);
    QVERIFY(!ViewSettings::instance().motionEnabled());
    ViewSettings::instance().setMotionEnabled(true);
    QVERIFY(view.motionSwitch()->isChecked());
}

void TestDashboardView::terminologySheetOpensAndCloses()
{
    ViewSettings::instance().setShowTerminologyOnDashboard(true);
    DashboardView view(m_coordinator);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.terminologyGuide());
    QTest::mouseClick(view.terminologyButton(), Qt::LeftButton);
    QVERIFY(view.terminologyGuide());
    QVERIFY(QTest::qWaitForWindowActive(view.terminologyGuide()));
    QTest::keyClick(view.terminologyGuide(), Qt::Key_Escape);
    QTRY_VERIFY(!view.terminologyGuide());
    // It can be opened again after closing.
    QTest::mouseClick(view.terminologyButton(), Qt::LeftButton);
    QVERIFY(view.terminologyGuide());
    QVERIFY(QTest::qWaitForWindowActive(view.terminologyGuide()));
    QTest::keyClick(view.terminologyGuide(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!view.terminologyGuide());
}

void TestDashboardView::columnStaysCentredAndCapped()
{
    DashboardView view(m_coordinator);
    view.resize(1400, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.column()->width(), 980);
    QCOMPARE(view.column()->mapTo(&view, QPoint()).x(), (1400 - 980) / 2);
    // The header card holds a spacer, so it fills the column inside the padding.
    QCOMPARE(view.headerCard()->width(), 980 - 44);
    // A narrower card sits in the middle of the column.
    auto *narrow = new PremiumCard;
    auto *label = new QLabel(u"Short"_s);
    narrow->contentLayout()->addWidget(label);
    view.addCard(narrow);
    QTRY_COMPARE(narrow->width(), label->sizeHint().width() + 32);
    QVERIFY(qAbs(narrow->x() + narrow->width() / 2.0 - 980 / 2.0) <= 1);
}

QTEST_MAIN(TestDashboardView)
#include "tst_dashboardview.moc"
