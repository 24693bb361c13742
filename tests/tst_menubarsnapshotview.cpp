/*
 * Drives the tray panel through real widgets and checks its texts, colours, hidden blocks,
 * settings, keys, closing and accessibility against the coordinator's state. Tests build a panel
 * on the coordinator and update service made in init(), and those that need a report put a
 * scenario into the temporary folder with ViewFixture::watch(), let a scan finish and read the
 * labels. Showing a panel starts a scan by itself, so tests that show one and then read report
 * texts wait until the coordinator is idle. Panels and dashboards are locals of a test, so they
 * are gone before cleanup() deletes the objects they point to.
 */
#include "Models/DisplayFormat.h"
#include "PictureFixture.h"
#include "Services/ScanHistoryStore.h"
#include "ViewFixture.h"
#include "Views/DashboardView.h"
#include "Views/ElidedLabel.h"
#include "Views/MenuBarSnapshotView.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using ViewFixture::Scenario;

// Qt Test calls init() and cleanup() around each data row, so a row starts with its own
// coordinator and folder and not with the reports of the row before.
class TestMenuBarSnapshotView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsBeforeTheFirstScan();
    void rowsForEachHealthState_data();
    void rowsForEachHealthState();
    void lastFailedScanStaysAfterASafeScan();
    void themePickerBindsBothWays();
    void terminologyToggleReachesAnOpenDashboard();
    void terminologyToggleStandsOutInBothLooks_data();
    void terminologyToggleStandsOutInBothLooks();
    void ctrlRRescansAndEveryShowingRefreshes();
    void buildBlockAndUpdateCheck();
    void longTextsKeepToTwoLines_data();
    void longTextsKeepToTwoLines();
    void terminologyGuideOpensFromThePanel();
    void guideFromAPanelAtTheTopStaysOnScreen();
    void popupClosesLikeATrayPopup_data();
    void popupClosesLikeATrayPopup();
    void clickOnTheIconClosesThePopup_data();
    void clickOnTheIconClosesThePopup();
    void rolesAndNamesForAssistiveTechnology();

private:
    FileFixture::TemporaryDir m_dir;
    // Both are created in init() and deleted in cleanup(); the panels only borrow them.
    DashboardViewModel *m_coordinator = nullptr;
    AppUpdateService *m_updates = nullptr;
    // The update service holds a pointer to this list from init() on, so the list has to outlive
    // m_updates.
    QList<QUrl> m_opened;
};

void TestMenuBarSnapshotView::init()
{
    // Cleared before the coordinator is built, so that nothing made below can pick up a value
    // stored by an earlier test.
    ViewFixture::clearSettings();
    m_dir = ViewFixture::makeTemporaryDir();
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
    // Emptied before the service gets the pointer, so that each test counts opened links from
    // zero.
    m_opened.clear();
    m_updates = ViewFixture::makeUpdateService(&m_opened);
}

void TestMenuBarSnapshotView::cleanup()
{
    // A test may end while a scan that show() started is still running. The coordinator has to be
    // idle before it is deleted and before the folder under it goes.
    ViewFixture::waitIdle(m_coordinator);
    delete m_updates;
    delete m_coordinator;
    m_dir.reset();
}

void TestMenuBarSnapshotView::rowsBeforeTheFirstScan()
{
    // The panel is sized but not shown, because showing it would start a scan. What it displays is
    // the coordinator's first, empty report: score 0 and not safe to close, yet yellow and not
    // red.
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    panel.adjustSize();
    QCOMPARE(panel.width(), 380);
    QCOMPARE(panel.headerSymbolName(), u"exclamationmark.triangle.fill"_s);
    QCOMPARE(panel.headerText()->text(), u"Yellow Needs Attention"_s);
    QCOMPARE(panel.headerText()->palette().color(QPalette::WindowText),
             Theme::named(Theme::NamedColor::yellow));
    QCOMPARE(panel.scoreText()->text(), u"0"_s);
    QCOMPARE(panel.verdictText()->text(), u"Do not close yet"_s);
    QCOMPARE(panel.scoresText()->text(), u"Upload Trust 0 · Local 0"_s);
    // isHidden() tells the block's own flag. isVisible() would be false for every child of a panel
    // that is not shown and would prove nothing.
    QVERIFY(panel.topBlockerBlock()->isHidden());
    QVERIFY(panel.lastFailedBlock()->isHidden());
}

void TestMenuBarSnapshotView::rowsForEachHealthState_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("verdict");
    // Empty means that the whole blocker block has to be hidden; the safe row uses this.
    QTest::addColumn<QString>("topBlocker");
    QTest::newRow("safe") << Scenario::safe << u"Green Safe"_s << u"checkmark.seal.fill"_s << u"100"_s
                          << u"Safe to close now"_s << QString();
    QTest::newRow("warning") << Scenario::warning << u"Yellow Needs Attention"_s
                             << u"exclamationmark.triangle.fill"_s << u"84"_s << u"Do not close yet"_s
                             << u"Outside iCloud: outside"_s;
    QTest::newRow("danger") << Scenario::danger << u"Red Unsafe"_s << u"xmark.octagon.fill"_s << u"60"_s
                            << u"Do not close yet"_s << u"Folder Unavailable: gone-a"_s;
}

void TestMenuBarSnapshotView::rowsForEachHealthState()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, header);
    QFETCH(QString, symbol);
    QFETCH(QString, score);
    QFETCH(QString, verdict);
    QFETCH(QString, topBlocker);
    // Built before the scan, so the labels have to follow the coordinator's new report and cannot
    // just be filled once in the constructor.
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    ViewFixture::watch(m_coordinator, m_dir->path(), scenario);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    const SyncHealthReport &report = m_coordinator->report();
    QCOMPARE(panel.headerText()->text(), header);
    QCOMPARE(panel.headerSymbolName(), symbol);
    QCOMPARE(panel.scoreText()->text(), score);
    QCOMPARE(panel.scoreText()->palette().color(QPalette::WindowText), Theme::stateColor(report.status));
    QCOMPARE(panel.verdictText()->text(), verdict);
    // The first number has to repeat the large score, so the warning row starts with "Upload Trust
    // 84"; the local score is taken from the report.
    QCOMPARE(panel.scoresText()->text(),
             u"Upload Trust "_s + score + u" · Local "_s + QString::number(report.localAvailabilityScore));
    QCOMPARE(panel.topBlockerBlock()->isHidden(), topBlocker.isEmpty());
    if (!topBlocker.isEmpty())
        QCOMPARE(panel.topBlockerText()->text(), topBlocker);
    // The failed block depends on safeToClose and not on the colour, so a yellow scan that is not
    // safe to close shows it too.
    const bool failed = !report.safeToClose;
    QCOMPARE(panel.lastFailedBlock()->isHidden(), !failed);
    if (failed) {
        // The expected texts come from the stored snapshot, since the time of the scan is not
        // known beforehand.
        const ScanSnapshot snapshot = m_coordinator->historyStore()->snapshots().first();
        QCOMPARE(panel.lastFailedTime()->text(), DisplayFormat::timeOfDay(snapshot.timestamp));
        // The label carries the time of day alone; looking for the year catches a format that
        // brings the date along.
        QVERIFY(!panel.lastFailedTime()->text().contains(QString::number(snapshot.timestamp.date().year())));
        // The reason and the path are optionals. Reading them unchecked relies on a failed scan
        // having a blocker, which the warning and danger rows both have.
        QCOMPARE(panel.lastFailedReason()->text(), title(*snapshot.topBlockerReason));
        QCOMPARE(panel.lastFailedPath()->text(), *snapshot.topBlockerFilePath);
    }
}

void TestMenuBarSnapshotView::lastFailedScanStaysAfterASafeScan()
{
    // One panel sees two scans, danger and then safe. The current rows have to turn to the new
    // result while the failed block keeps the older one.
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::danger);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    const QString failedAt = panel.lastFailedTime()->text();
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(panel.verdictText()->text(), u"Safe to close now"_s);
    QVERIFY(panel.topBlockerBlock()->isHidden());
    QVERIFY(!panel.lastFailedBlock()->isHidden());
    // Still the reason of the danger scan: its missing folder, not anything from the safe scan
    // that followed.
    QCOMPARE(m_coordinator->lastFailedSnapshot()->topBlockerReason,
             std::optional(BlockerReason::unavailableFolder));
    QVERIFY(!failedAt.isEmpty());
}

void TestMenuBarSnapshotView::themePickerBindsBothWays()
{
    // Neither segment carries this value, so the picker has to select nothing instead of falling
    // back to one of them.
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"visualStyle"_s, u"glass"_s);
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    SegmentedPicker *picker = panel.themePicker();
    QVERIFY(picker->selectedTag().isEmpty());
    QCOMPARE(picker->titleLabel()->text(), u"Theme"_s);
    QTest::mouseClick(picker->segment(u"classic"_s), Qt::LeftButton);
    // Read back through a new QSettings object, which shows that the click reached the settings
    // and not just the widget.
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"visualStyle"_s).toString(), u"classic"_s);
    // The dashboard built afterwards, and one already open, show the same choice.
    DashboardView dashboard(m_coordinator);
    QCOMPARE(dashboard.stylePicker()->selectedTag(), u"classic"_s);
    // The other direction: the click lands on the dashboard, and the panel's picker, built
    // earlier, has to follow without a call from the test.
    QTest::mouseClick(dashboard.stylePicker()->segment(u"liquid"_s), Qt::LeftButton);
    QCOMPARE(picker->selectedTag(), u"liquid"_s);
}

void TestMenuBarSnapshotView::terminologyToggleReachesAnOpenDashboard()
{
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    DashboardView dashboard(m_coordinator);
    // Shown because isVisible() depends on the window. In a hidden dashboard the first check on
    // the button would pass for the wrong reason.
    dashboard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
    QVERIFY(!panel.terminologyToggle()->isChecked());
    QVERIFY(!dashboard.terminologyButton()->isVisible());
    panel.terminologyToggle()->click();
    QCOMPARE(QSettings(u"tarnfield"_s, u"Syncwarden"_s).value(u"showTerminologyOnDashboard"_s).toBool(),
             true);
    QVERIFY(dashboard.terminologyButton()->isVisible());
    panel.terminologyToggle()->click();
    QVERIFY(!dashboard.terminologyButton()->isVisible());
}

void TestMenuBarSnapshotView::terminologyToggleStandsOutInBothLooks_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("liquid") << u"liquid"_s;
    QTest::newRow("classic") << u"classic"_s;
}

void TestMenuBarSnapshotView::terminologyToggleStandsOutInBothLooks()
{
    // Paints the panel with the box off and on, cuts the indicator out of both pictures and
    // measures contrast there. isChecked() alone would not notice a style that draws the state too
    // faintly to see.
    QFETCH(QString, look);
    ViewSettings::instance().setVisualStyleRaw(look);
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCheckBox *toggle = panel.terminologyToggle();
    QStyleOptionButton option;
    option.initFrom(toggle);
    // The style gives the indicator relative to the checkbox, so it is moved by the checkbox's
    // place in the panel. An indicator at (0, 3) in a toggle at (20, 200) ends up at (20, 203).
    const QRect box = toggle->style()
                          ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, toggle)
                          .translated(toggle->mapTo(&panel, QPoint()));
    // An empty rectangle would leave no pixels to measure, and the means below would divide by
    // zero.
    QVERIFY(box.width() >= 10 && box.height() >= 10);
    // Returns the whole panel and the cut-out of the indicator. The box is in logical units and
    // the grab in device pixels, so corner and size are both scaled: at ratio 2, a 16 x 16 box at
    // (20, 203) is read as 32 x 32 pixels from (40, 406).
    const auto indicator = [&] {
        QImage picture = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = picture.devicePixelRatio();
        // The ratio has to be read before this reset; afterwards it would be 1, and a high-density
        // grab would be cut in the wrong place.
        picture.setDevicePixelRatio(1);
        // toAlignedRect() rounds outwards, so a fractional ratio cannot cut off the edge of the
        // box: a span from 15.5 to 31.5 becomes 15 to 32.
        return std::pair{
            picture,
            picture.copy(QRectF(QPointF(box.topLeft()) * ratio, QSizeF(box.size()) * ratio).toAlignedRect())};
    };
    // Darkest and lightest pixel of the box, and its mean colour.
    struct Tones
    {
        QColor darkest, lightest;
        double red = 0, green = 0, blue = 0;
    };
    const auto tones = [](const QImage &image) {
        // The extremes start swapped, darkest at white and lightest at black, so that real pixels
        // replace them.
        Tones found{Qt::white, Qt::black};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (ViewFixture::luminance(pixel) < ViewFixture::luminance(found.darkest))
                    found.darkest = pixel;
                if (ViewFixture::luminance(pixel) > ViewFixture::luminance(found.lightest))
                    found.lightest = pixel;
                // The channels run from 0 to 1, so the means do as well.
                found.red += pixel.redF();
                found.green += pixel.greenF();
                found.blue += pixel.blueF();
            }
        }
        const double count = image.width() * image.height();
        found.red /= count;
        found.green /= count;
        found.blue /= count;
        return found;
    };

    toggle->setChecked(false);
    const auto [offPanel, off] = indicator();
    // Saved before any contrast is checked, so a look that fails still leaves its picture behind.
    QVERIFY(PictureFixture::saveImage(offPanel, u"panel-toggle-off-"_s + look));
    toggle->setChecked(true);
    const auto [onPanel, on] = indicator();
    QVERIFY(PictureFixture::saveImage(onPanel, u"panel-toggle-on-"_s + look));
    const Tones offTones = tones(off);
    const Tones onTones = tones(on);
    // The empty box's edge shows against the panel, the tick against the checked box.
    QVERIFY2(ViewFixture::contrast(offTones.lightest, offTones.darkest) > 3,
             qPrintable(offTones.lightest.name() + u' ' + offTones.darkest.name()));
    QVERIFY2(ViewFixture::contrast(onTones.lightest, onTones.darkest) > 3,
             qPrintable(onTones.lightest.name() + u' ' + onTones.darkest.name()));
    // The same middle pixel in both states, so that a strong border cannot stand in for a change
    // inside the box.
    const QColor centreOn = on.pixelColor(on.width() / 2, on.height() / 2);
    const QColor centreOff = off.pixelColor(off.width() / 2, off.height() / 2);
    QVERIFY2(ViewFixture::contrast(centreOn, centreOff) > 3,
             qPrintable(centreOn.name() + u' ' + centreOff.name()));
    // Checked and unchecked differ as a whole, not by a faint mark.
    const double shift = std::abs(onTones.red - offTones.red) + std::abs(onTones.green - offTones.green) +
                         std::abs(onTones.blue - offTones.blue);
    // The sum of three channel differences, each between 0 and 1. A white box turning to (0.2,
    // 0.4, 0.9) gives 0.8 + 0.6 + 0.1 = 1.5, while a black mark over 5 percent of it gives 0.15
    // and fails.
    QVERIFY2(shift > 0.4, qPrintable(QString::number(shift)));
}

void TestMenuBarSnapshotView::ctrlRRescansAndEveryShowingRefreshes()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::safe);
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    // Created before show(), because the scan that showing starts is the first one to be counted.
    QSignalSpy reports(m_coordinator, &DashboardViewModel::reportChanged);
    panel.show();
    // Active and not merely exposed, since the key presses below are meant for the active window.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(m_coordinator->isScanning());
    // Pressed while the refresh runs: nothing more.
    QTest::keyClick(&panel, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    // One report, from showing the panel: the key press during that scan neither started nor
    // queued another.
    QCOMPARE(reports.count(), 1);
    QTest::keyClick(&panel, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QCOMPARE(reports.count(), 2);
    panel.hide();
    panel.show();
    // The scan has to start within show() itself; no event loop has turned since.
    QVERIFY(m_coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QCOMPARE(reports.count(), 3);
}

void TestMenuBarSnapshotView::buildBlockAndUpdateCheck()
{
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    QCOMPARE(panel.buildText()->text(), u"Build "_s + m_updates->versionLabel());
    // Pins the "v" on its own, because the comparison above accepts whatever versionLabel()
    // returns.
    QVERIFY(panel.buildText()->text().startsWith(u"Build v"_s));
    QTest::mouseClick(panel.checkForUpdatesButton(), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    // Without this, two empty strings would satisfy the comparison that follows.
    QVERIFY(!m_updates->updateStatusLine().isEmpty());
    QCOMPARE(panel.updateStatusText()->text(), m_updates->updateStatusLine());
}

void TestMenuBarSnapshotView::longTextsKeepToTwoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // True when the last displayed line has to end in an ellipsis.
    QTest::addColumn<bool>("cut");
    const QString words = u"The releases page could not be opened "_s;
    QTest::newRow("short") << u"Running v1.0.0 (1)"_s << 1 << false;
    // 38 characters six times make 228, far more than two lines of the 380 pixel panel can hold.
    QTest::newRow("many words") << words.repeated(6) << 2 << true;
    // The name has 204 characters without a space, so the label has to break or cut inside a word.
    QTest::newRow("one long name") << u"Upload Stalled: "_s + QString(200, u'x') + u".txt"_s << 2 << true;
}

void TestMenuBarSnapshotView::longTextsKeepToTwoLines()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    // A report with a blocker, so the top blocker line is shown.
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::danger);
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The scan started by show() supplies the blocker, and it has to be over before the loop sets
    // its own texts, or its result could replace them.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    QVERIFY(!panel.topBlockerBlock()->isHidden());
    for (ElidedLabel *label : {panel.topBlockerText(), panel.updateStatusText()}) {
        label->setText(text);
        // Retried because the layout settles in the event loop. The height is exact: with a line
        // spacing of 16, one line gives 16 and two give 32.
        QTRY_COMPARE(label->height(), label->fontMetrics().lineSpacing() * lines);
        const QStringList shown = label->displayedText().split(u'\n');
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
        for (const QString &line : shown)
            QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->width());
        // Shortening affects the display alone; text() keeps the whole string, which the
        // accessibility test also relies on.
        QCOMPARE(label->text(), text);
    }
    QCOMPARE(panel.width(), 380);
}

void TestMenuBarSnapshotView::terminologyGuideOpensFromThePanel()
{
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTest::mouseClick(panel.terminologyGuideButton(), Qt::LeftButton);
    QVERIFY(panel.terminologyGuide());
    QVERIFY(QTest::qWaitForWindowActive(panel.terminologyGuide()));
    QTest::keyClick(panel.terminologyGuide(), Qt::Key_W, Qt::ControlModifier);
    // Closing the guide also has to clear the panel's pointer to it, which may take a turn of the
    // event loop.
    QTRY_VERIFY(!panel.terminologyGuide());
}

void TestMenuBarSnapshotView::guideFromAPanelAtTheTopStaysOnScreen()
{
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A tray icon at the top right corner.
    panel.showNear(QRect(screen.right() - 30, screen.top(), 24, 24));
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The panel starts 5 pixels below the 24 pixel icon: with the usable screen starting at 30,
    // that is 30 + 24 + 5 = 59.
    QCOMPARE(panel.geometry().top(), screen.top() + 24 + 5);
    QTest::mouseClick(panel.terminologyGuideButton(), Qt::LeftButton);
    TerminologyGuideView *guide = panel.terminologyGuide();
    QVERIFY(guide);
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    // The frame and not just the contents, so that a title bar above the top edge is caught too.
    QVERIFY2(screen.contains(guide->frameGeometry()),
             qPrintable(
                 u"%1,%2 %3x%4"_s.arg(guide->x()).arg(guide->y()).arg(guide->width()).arg(guide->height())));
    QVERIFY(guide->frameGeometry().intersects(panel.geometry()));
    // Staying on screen must not be reached by shrinking the guide below this size.
    QVERIFY(guide->width() >= 560 && guide->height() >= 460);
    QVERIFY(PictureFixture::saveImage(guide->grab().toImage(), u"terminology-guide-from-panel"_s));
    guide->close();
    QTRY_VERIFY(!panel.terminologyGuide());
}

void TestMenuBarSnapshotView::popupClosesLikeATrayPopup_data()
{
    QTest::addColumn<bool>("windowed");
    // False means that another window takes the activation instead.
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("closes");
    QTest::newRow("pop-up, Escape") << false << true << true;
    QTest::newRow("pop-up, click elsewhere") << false << false << true;
    // The framed window of a desktop without a tray is a window like any other.
    QTest::newRow("window, Escape") << true << true << false;
    QTest::newRow("window, click elsewhere") << true << false << false;
}

void TestMenuBarSnapshotView::popupClosesLikeATrayPopup()
{
    QFETCH(bool, windowed);
    QFETCH(bool, byEscape);
    QFETCH(bool, closes);
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    if (windowed)
        panel.showAsWindow(QRect());
    else
        panel.showNear(QRect(700, 0, 24, 24));
    // A panel that was not active could neither receive Escape nor lose the activation.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    if (byEscape) {
        QTest::keyClick(&panel, Qt::Key_Escape);
    } else {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    }
    QTRY_COMPARE(panel.isHidden(), closes);
    // Where the panel has to stay open, the check above passes at once. The extra 50 ms give a
    // late close the time to show up.
    QTest::qWait(50);
    QCOMPARE(panel.isHidden(), closes);
}

void TestMenuBarSnapshotView::clickOnTheIconClosesThePopup_data()
{
    // Time on the panel's own clock between losing the activation and the icon's toggle.
    QTest::addColumn<int>("toggleAfterMs");
    QTest::addColumn<bool>("shown");
    // The click that took the activation away sends its toggle at once.
    QTest::newRow("same click") << 0 << false;
    // 250 ms still count as the same click and 400 ms do not; the limit lies somewhere between.
    QTest::newRow("same click, slow tray") << 250 << false;
    // A later click of its own opens the pop-up again.
    QTest::newRow("next click") << 400 << true;
}

void TestMenuBarSnapshotView::clickOnTheIconClosesThePopup()
{
    QFETCH(int, toggleAfterMs);
    QFETCH(bool, shown);
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    // The panel reads its time from the local variable, so only the test moves the clock and real
    // waiting does not count.
    MenuBarSnapshotView panel(m_coordinator, m_updates, nullptr, [&now] { return now; });
    const QRect icon(700, 0, 24, 24);
    panel.toggleNear(icon);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // Stands for a tray that takes the activation on the mouse press: the panel closes by that
    // alone, before the toggle arrives.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QTRY_VERIFY(panel.isHidden());
    now = now.addMSecs(toggleAfterMs);
    panel.toggleNear(icon);
    // A plain toggle would find the panel hidden and open it again, so the click meant to close it
    // would seem to do nothing.
    QCOMPARE(panel.isVisible(), shown);
    // With the pop-up open, a click on the icon (no deactivation first) closes it.
    if (shown) {
        panel.toggleNear(icon);
        QVERIFY(panel.isHidden());
    }
}

void TestMenuBarSnapshotView::rolesAndNamesForAssistiveTechnology()
{
    ViewFixture::watch(m_coordinator, m_dir->path(), Scenario::danger);
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    MenuBarSnapshotView panel(m_coordinator, m_updates);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Showing the panel started a second scan; the texts are compared once it has settled.
    QVERIFY(ViewFixture::waitIdle(m_coordinator));
    m_updates->checkForUpdates();

    // The score is named, and its number follows the name.
    QAccessibleInterface *score = QAccessible::queryAccessibleInterface(panel.scoreText());
    QCOMPARE(score->role(), QAccessible::StaticText);
    QCOMPARE(score->text(QAccessible::Name), u"Upload trust score"_s);
    // The score of the danger scenario, the same 60 as in rowsForEachHealthState_data().
    QCOMPARE(score->text(QAccessible::Description), u"60"_s);

    // The painted lines are labels carrying their whole text, not empty fillers.
    const QList<std::pair<ElidedLabel *, QString>> lines{
        {panel.topBlockerText(), u"Folder Unavailable: gone-a"_s},
        {panel.lastFailedPath(), *m_coordinator->lastFailedSnapshot()->topBlockerFilePath},
        {panel.updateStatusText(), m_updates->updateStatusLine()},
    };
    for (const auto &[label, text] : lines) {
        QAccessibleInterface *line = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(line->role(), QAccessible::StaticText);
        // The name has to be the full text even where the label displays a shortened one.
        QCOMPARE(line->text(QAccessible::Name), text);
        QVERIFY(!text.isEmpty());
    }

    // The theme segments are one choice of a set.
    SegmentedPicker *picker = panel.themePicker();
    QAccessibleInterface *liquid = QAccessible::queryAccessibleInterface(picker->segment(u"liquid"_s));
    QAccessibleInterface *classic = QAccessible::queryAccessibleInterface(picker->segment(u"classic"_s));
    QCOMPARE(liquid->role(), QAccessible::RadioButton);
    QCOMPARE(classic->role(), QAccessible::RadioButton);
    QCOMPARE(liquid->text(QAccessible::Name), u"Liquid Glass"_s);
    QVERIFY(liquid->state().checked);
    QVERIFY(!classic->state().checked);
    // Pressed the way assistive technology presses (an animated click).
    classic->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Retried because the animated click releases the button a moment later.
    QTRY_COMPARE(ViewSettings::instance().visualStyleRaw(), u"classic"_s);
    QVERIFY(classic->state().checked);
    QVERIFY(!liquid->state().checked);
    // A stored look that no segment carries still leaves both unchecked.
    ViewSettings::instance().setVisualStyleRaw(u"glass"_s);
    // Classic was checked just before, so its mark has to be removed when the setting changes from
    // outside.
    QVERIFY(!classic->state().checked);
    QVERIFY(!liquid->state().checked);
}

// The widgets need a QApplication, which this form of the main function creates.
QTEST_MAIN(TestMenuBarSnapshotView)
#include "tst_menubarsnapshotview.moc"
