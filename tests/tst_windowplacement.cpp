#include "Views/WindowPlacement.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What openbox puts around a window: a 20-pixel title bar, 1-pixel sides, a 5-pixel foot.
const QMargins openbox(1, 20, 1, 5);

QRect framed(const QRect &client, const QMargins &frame)
{
    return client.marginsAdded(frame);
}

} // namespace

class TestWindowPlacement final : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowFitsTheScreen_data();
    void mainWindowFitsTheScreen();
    void popupByTheIcon_data();
    void popupByTheIcon();
    void panelWindowOverTheMainWindow_data();
    void panelWindowOverTheMainWindow();
    void sheetOverThePanel_data();
    void sheetOverThePanel();
};

void TestWindowPlacement::mainWindowFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("minimum");
    // The wanted size is 1100x800, the minimum 860x700 below a 22-pixel menu strip.
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << openbox << QRect(410, 147, 1100, 800)
                               << QSize(860, 722);
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << openbox << QRect(133, 20, 1100, 743)
                              << QSize(860, 722);
    QTest::newRow("1366x768, frame not known yet")
        << QRect(0, 0, 1366, 768) << QMargins() << QRect(133, 0, 1100, 768) << QSize(860, 722);
    QTest::newRow("1280x720 below a panel")
        << QRect(0, 28, 1280, 692) << openbox << QRect(90, 48, 1100, 667) << QSize(860, 667);
    QTest::newRow("1280x720 above a panel")
        << QRect(0, 0, 1280, 692) << openbox << QRect(90, 20, 1100, 667) << QSize(860, 667);
    // QT_SCALE_FACTOR=2 on 1920x1080 leaves 960x540 device-independent pixels.
    QTest::newRow("1920x1080 at scale 2")
        << QRect(0, 0, 960, 540) << openbox << QRect(1, 20, 958, 515) << QSize(860, 515);
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1366, 768) << openbox << QRect(2053, 20, 1100, 743) << QSize(860, 722);
}

void TestWindowPlacement::mainWindowFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, geometry);
    QFETCH(QSize, minimum);
    const WindowPlacement::Fit fit =
        WindowPlacement::mainWindow(QSize(1100, 800), QSize(860, 722), available, frame);
    QCOMPARE(fit.geometry, geometry);
    QCOMPARE(fit.minimum, minimum);
    // The whole frame, title bar included, lies on the screen, and so does the smallest window.
    QVERIFY(available.contains(framed(fit.geometry, frame)));
    QVERIFY(available.contains(framed(QRect(fit.geometry.topLeft(), fit.minimum), frame)));
}

void TestWindowPlacement::popupByTheIcon_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("expected");
    const QPoint nowhere(-1, -1);
    // The 380x315 panel on a 1400x1000 screen.
    QTest::newRow("icon at the top right") << QRect(1370, 2, 24, 24) << nowhere << QRect(1020, 31, 380, 315);
    QTest::newRow("icon at the top middle") << QRect(700, 2, 24, 24) << nowhere << QRect(521, 31, 380, 315);
    QTest::newRow("icon at the bottom left") << QRect(4, 974, 24, 24) << nowhere << QRect(0, 653, 380, 315);
    // A tray that gives no icon rectangle: below the pointer.
    QTest::newRow("no rectangle") << QRect() << QPoint(600, 400) << QRect(410, 408, 380, 315);
    QTest::newRow("no rectangle, pointer low") << QRect() << QPoint(600, 990) << QRect(410, 685, 380, 315);
}

void TestWindowPlacement::popupByTheIcon()
{
    QFETCH(QRect, anchor);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, expected);
    const QRect screen(0, 0, 1400, 1000);
    const QRect placed = WindowPlacement::popupNear(anchor, pointer, QSize(380, 315), screen);
    QCOMPARE(placed, expected);
    QVERIFY(screen.contains(placed));
    QVERIFY(!placed.intersects(anchor));
}

void TestWindowPlacement::panelWindowOverTheMainWindow_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1366, 768);
    QTest::newRow("top right of the window")
        << QRect(132, 0, 1102, 768) << screen << QRect(830, 56, 380, 600);
    // A window reaching past the screen's right edge: the panel stays on screen.
    QTest::newRow("window past the right edge")
        << QRect(1000, 0, 1102, 768) << screen << QRect(985, 56, 380, 600);
    // A screen lower than the panel: its title bar still shows.
    QTest::newRow("short screen") << QRect(0, 0, 1102, 600) << QRect(0, 0, 1366, 600)
                                  << QRect(698, 20, 380, 600);
    QTest::newRow("no window: centred") << QRect() << screen << QRect(493, 92, 380, 600);
}

void TestWindowPlacement::panelWindowOverTheMainWindow()
{
    QFETCH(QRect, over);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect placed = WindowPlacement::besideWindow(over, QSize(380, 600), available, openbox);
    QCOMPARE(placed, expected);
    if (framed(placed, openbox).height() <= available.height())
        QVERIFY(available.contains(framed(placed, openbox)));
    QVERIFY(framed(placed, openbox).top() >= available.top());
}

void TestWindowPlacement::sheetOverThePanel_data()
{
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1400, 1000);
    const QMargins none;
    // The tray on each edge of a 1400x1000 screen; the guide is 620x640.
    QTest::newRow("top edge, right") << QRect(1019, 32, 380, 315) << screen << none
                                     << QRect(780, 0, 620, 640);
    QTest::newRow("top edge, middle")
        << QRect(500, 32, 380, 315) << screen << none << QRect(380, 0, 620, 640);
    QTest::newRow("bottom edge") << QRect(1019, 653, 380, 315) << screen << none << QRect(780, 360, 620, 640);
    QTest::newRow("left edge") << QRect(34, 600, 380, 315) << screen << none << QRect(0, 360, 620, 640);
    QTest::newRow("right edge") << QRect(986, 20, 380, 315) << screen << none << QRect(780, 0, 620, 640);
    QTest::newRow("room all round") << QRect(500, 300, 380, 315) << screen << none
                                    << QRect(380, 138, 620, 640);
    // A bar on the top edge takes its height off the free area.
    QTest::newRow("below a top bar") << QRect(1019, 32, 380, 315) << QRect(0, 28, 1400, 972) << none
                                     << QRect(780, 28, 620, 640);
    // A second screen to the right of the first.
    QTest::newRow("second screen") << QRect(2419, 32, 380, 315) << QRect(1400, 0, 1400, 1000) << none
                                   << QRect(2180, 0, 620, 640);
    // A screen lower than the guide: it shrinks to the free height.
    QTest::newRow("short screen") << QRect(1019, 32, 380, 315) << QRect(0, 0, 1400, 600) << none
                                  << QRect(780, 0, 620, 600);
    // Never below the guide's minimum, top left corner on screen.
    QTest::newRow("tiny screen") << QRect(100, 32, 380, 315) << QRect(0, 0, 500, 400) << none
                                 << QRect(0, 0, 560, 460);
    // Under a window manager the title bar above the client area stays on the screen too.
    QTest::newRow("framed, top edge")
        << QRect(1019, 32, 380, 315) << screen << openbox << QRect(779, 20, 620, 640);
    QTest::newRow("framed, bottom edge")
        << QRect(1019, 653, 380, 315) << screen << openbox << QRect(779, 355, 620, 640);
    QTest::newRow("framed, short screen")
        << QRect(1019, 32, 380, 315) << QRect(0, 0, 1400, 600) << openbox << QRect(779, 20, 620, 575);
    QTest::newRow("framed, tiny screen")
        << QRect(100, 32, 380, 315) << QRect(0, 0, 500, 400) << openbox << QRect(1, 20, 560, 460);
}

void TestWindowPlacement::sheetOverThePanel()
{
    QFETCH(QRect, panel);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    const QRect placed = WindowPlacement::sheet(panel, QSize(620, 640), QSize(560, 460), available, frame);
    QCOMPARE(placed, expected);
    const QRect outer = framed(placed, frame);
    if (available.width() >= 560 + 2 && available.height() >= 460 + 25)
        QVERIFY(available.contains(outer));
    QVERIFY(available.contains(outer.topLeft()));
    QVERIFY(placed.intersects(panel));
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
