/*
 * Tests the decorative layer of the window: the stored look, the drifting backdrop, cards over it,
 * the page scaffold and the symbols. The tests judge by effect, reading pixels from a grab or from
 * the real screen, counting paint events and asking the backdrop for its orb offsets. The stored
 * look is shared state, kept in the settings and read through one ViewSettings instance, so it is
 * wiped before each test row. Movement starts when a backdrop is shown, so the drift tests show a
 * widget, wait for its exposure and then poll. The card tests build a whole CardWindow and measure
 * time in backdrop frames.
 */
#include "Models/AppTab.h"
#include "Views/AppBackdropView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events each watched widget receives.
class PaintCounter final : public QObject
{
public:
    // Keyed by the widget's address. A widget that has had no paint event has no entry, which
    // total() treats as zero.
    QHash<const QObject *, int> paints;

    // The counter sits in front of the widget as an event filter, so the widget needs no subclass.
    // One counter can watch several widgets, and total() then adds them up.
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int total() const
    {
        int sum = 0;
        for (int count : paints)
            sum += count;
        return sum;
    }

protected:
    // Sees the event before the widget does, so a count goes up just before the painting it stands
    // for.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // False lets the event go on to the widget; true would swallow the paint and leave the
        // widget undrawn.
        return false;
    }
};

// A window as the tab shell shows it: the drifting backdrop behind a scrolling page that
// holds a card with a text, a button that lights up under the mouse, a selectable text
// and a scroll area of its own. Those have grounds of their own, so what they show does
// not depend on where the orbs are.
struct CardWindow
{
    // Declared first, so that it exists when the next two members take it as parent and is
    // destroyed after the paint counter. It deletes the widgets below it, which is why they are
    // plain pointers.
    QWidget window;
    // Created before the page, so the page is stacked above it. The second argument turns motion
    // on, without which no further frames would come for waitForFrames() to count.
    AppBackdropView *backdrop = new AppBackdropView(VisualStyle::liquid, true, &window);
    QScrollArea *page = new QScrollArea(&window);
    PremiumCard *card = new PremiumCard;
    QLabel *text = new QLabel(u"Before the change"_s);
    QPushButton *button = new QPushButton(u"Point here"_s);
    QLabel *selectable = new QLabel(u"Select these words"_s);
    QScrollArea *inner = new QScrollArea;
    PaintCounter backdropFrames;

    CardWindow()
    {
        window.resize(600, 450);
        // The window has no layout: backdrop and page both get its full 600 by 450 here and would
        // not follow a later resize.
        backdrop->setGeometry(window.rect());
        page->setGeometry(window.rect());
        page->setFrameShape(QFrame::NoFrame);
        page->setWidgetResizable(true);
        page->viewport()->setAutoFillBackground(false);
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(22, 22, 22, 22);
        columnLayout->addWidget(card);
        // Makes the column taller than the 450 pixel window, so that the page has somewhere to
        // scroll to.
        columnLayout->addSpacing(700);
        // QScrollArea::setWidget() turns on the widget's own background filling, so the call that
        // turns it off has to come after this one. The other way round, the column would hide the
        // backdrop.
        page->setWidget(column);
        // The page is see-through, as the tab pages are.
        column->setAutoFillBackground(false);

        // An opaque colour, shared by the watched widgets through %1. It lets a widget's picture
        // on the screen be compared exactly with one drawn without the backdrop.
        const QString ground = u"background: #203040; color: white; border: none; padding: 4px;"_s;
        text->setStyleSheet(u"QLabel { %1 }"_s.arg(ground));
        button->setStyleSheet(u"QPushButton { %1 } QPushButton:hover { background: #c03030; }"_s.arg(ground));
        selectable->setStyleSheet(u"QLabel { %1 }"_s.arg(ground));
        selectable->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto *lines = new QLabel;
        lines->setStyleSheet(u"QLabel { %1 }"_s.arg(ground));
        QStringList numbered;
        for (int i = 1; i <= 30; ++i)
            numbered.append(u"Line %1"_s.arg(i));
        lines->setText(numbered.join(u'\n'));
        inner->setWidget(lines);
        // Thirty lines do not fit in 120 pixels, so the inner scroll bar has a range to move in.
        inner->setFixedSize(220, 120);
        for (QWidget *widget : {static_cast<QWidget *>(text), static_cast<QWidget *>(button),
                                static_cast<QWidget *>(selectable), static_cast<QWidget *>(inner)})
            card->contentLayout()->addWidget(widget);
        backdrop->lower();
        backdropFrames.watch(backdrop);
    }

    // Waits for the backdrop to paint the given number of further frames.
    bool waitForFrames(int frames)
    {
        // Counts from now, so frames painted earlier do not help: with 12 frames seen and 3 asked
        // for, it waits for the 15th.
        const int until = backdropFrames.total() + frames;
        QElapsedTimer waited;
        waited.start();
        // qWait() runs the event loop, which lets timers and paints through. A backdrop that has
        // stopped ends the wait after five seconds, and the caller gets false.
        while (backdropFrames.total() < until && waited.elapsed() < 5000)
            QTest::qWait(5);
        return backdropFrames.total() >= until;
    }

    // Worked out from the widget's present position, so the answer changes once the page has
    // scrolled.
    QRect placeOf(QWidget *widget) const { return {widget->mapTo(&window, QPoint()), widget->size()}; }
    // What the window shows now in the place: the picture on the screen.
    QImage onScreen(const QRect &place) const
    {
        // Reads the screen and does not ask the widgets to paint. A stale picture in the window
        // therefore shows up here, where QWidget::grab() would hide it by drawing anew. The place
        // is used as pixel coordinates, which fits a screen scale of one.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        return shown.copy(place).convertToFormat(QImage::Format_RGB32);
    }
    QImage onScreen(QWidget *widget) const { return onScreen(placeOf(widget)); }
};

// The reference for onScreen(): grab() makes the widget paint itself into a picture of its own, in
// its present state. Both sides are converted to RGB32, so that format and alpha play no part in
// the comparison. The grab causes paint events, so it must not be used while those are being
// counted.
QImage drawnAfresh(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one that has a _data twin with that
// twin's rows. The rows carry the look as an int, which needs no metatype registration, and the
// tests cast it back.
class TestVisualChrome final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void storedStyleReading_data();
    void storedStyleReading();
    void cardsRestyleAtOnceWhenTheStyleIsWritten();
    void backdropPaintsEachLook();
    void backdropDriftFollowsMotionAndStyle_data();
    void backdropDriftFollowsMotionAndStyle();
    void backdropDriftPeriodsAndEasing_data();
    void backdropDriftPeriodsAndEasing();
    void backdropStyleChangeWhileShownStartsNoDrift();
    void motionSwitchActsAtOnceWhileShown_data();
    void motionSwitchActsAtOnceWhileShown();
    void driftFramesRepaintNothingInsideACard();
    void changeInsideACardShowsAtTheNextFrame_data();
    void changeInsideACardShowsAtTheNextFrame();
    void scaffoldColumnWidth_data();
    void scaffoldColumnWidth();
    void cardHugsShortContentAndFillsForSpacers();
    void everyNamedSymbolIsDrawnInItsColour();

private:
    // Made afresh on each call. QSettings objects with the same names share their contents within
    // a process, so what a test writes here can be read elsewhere without a sync.
    static QSettings settings() { return QSettings(u"tarnfield"_s, u"Syncwarden"_s); }
};

// Runs before each test and each data row. Without it, a look stored by one row would leak into
// the next, and into the real start state of the "nothing stored" row.
void TestVisualChrome::init()
{
    settings().clear();
}

void TestVisualChrome::storedStyleReading_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("look");
    QTest::newRow("classic") << QVariant(u"classic"_s) << int(VisualStyle::classic);
    QTest::newRow("liquid") << QVariant(u"liquid"_s) << int(VisualStyle::liquid);
    // The match is exact: a different letter case counts as an unknown word and falls back to
    // liquid.
    QTest::newRow("Classic") << QVariant(u"Classic"_s) << int(VisualStyle::liquid);
    QTest::newRow("classiC") << QVariant(u"classiC"_s) << int(VisualStyle::liquid);
    QTest::newRow("other word") << QVariant(u"glass"_s) << int(VisualStyle::liquid);
    QTest::newRow("empty text") << QVariant(QString()) << int(VisualStyle::liquid);
    QTest::newRow("nothing stored") << QVariant() << int(VisualStyle::liquid);
}

void TestVisualChrome::storedStyleReading()
{
    QFETCH(QVariant, stored);
    QFETCH(int, look);
    // A variant holding a text is valid even if the text is empty, so that row does write a value.
    // The row with a bare QVariant writes nothing and tests the missing key.
    if (stored.isValid())
        settings().setValue(u"visualStyle"_s, stored);
    QCOMPARE(int(ViewSettings::instance().visualStyle()), look);
    // A card takes up the stored look when it is made, with no signal needed.
    PremiumCard card;
    QCOMPARE(int(card.visualStyle()), look);
}

// The card's fill is what tells the looks apart: classic is a light wash, liquid a dark pane.
void TestVisualChrome::cardsRestyleAtOnceWhenTheStyleIsWritten()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *first = new PremiumCard;
    auto *second = new PremiumCard;
    first->contentLayout()->addWidget(new QLabel(u"first"_s));
    second->contentLayout()->addWidget(new QLabel(u"second"_s));
    layout->addWidget(first);
    layout->addWidget(second);
    // A black ground gives the see-through classic fill a known result.
    page.setStyleSheet(u"background: black;"_s);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // As the window shows it.
    auto centrePixel = [&page](PremiumCard *card) {
        // Four pixels in from the left edge lies on the card but short of its content, which
        // starts at 16, so the label cannot colour the sample.
        return page.grab().toImage().pixelColor(card->mapTo(&page, QPoint(4, card->height() / 2)));
    };
    const QColor liquidFill = centrePixel(first);

    // Set up before the write, since a spy records just the signals sent after it was made.
    QSignalSpy spy(&ViewSettings::instance(), &ViewSettings::visualStyleChanged);
    ViewSettings::instance().setVisualStyleRaw(u"classic"_s);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(settings().value(u"visualStyle"_s).toString(), u"classic"_s);
    QCOMPARE(first->visualStyle(), VisualStyle::classic);
    // Taken with no wait after the write, so the cards must have restyled already. White at 0.12
    // over black gives 0.12 × 255 = 30.6, about 31 in each channel, and the check allows one step
    // of rounding.
    const QColor classicFill = centrePixel(first);
    // Classic: white at 0.12 over black, a neutral grey; liquid: a bluish dark pane.
    QVERIFY2(qAbs(classicFill.red() - 31) <= 1 && classicFill.red() == classicFill.blue(),
             qPrintable(classicFill.name()));
    QVERIFY2(liquidFill.blue() > liquidFill.red(), qPrintable(liquidFill.name()));
    QCOMPARE(centrePixel(second), classicFill);

    ViewSettings::instance().setVisualStyleRaw(u"liquid"_s);
    // The liquid sample came from the first card, so this also shows that both cards end up with
    // the same fill.
    QCOMPARE(centrePixel(second), liquidFill);
}

void TestVisualChrome::backdropPaintsEachLook()
{
    AppBackdropView classic(VisualStyle::classic, false);
    classic.resize(400, 300);
    const QImage classicImage = classic.grab().toImage();
    // The gradient runs downwards: row 0 has its start colour and row 299, the last of 300, its
    // end colour.
    QCOMPARE(classicImage.pixelColor(200, 0).rgb(), Theme::srgb(0.09, 0.12, 0.18).rgb());
    QCOMPARE(classicImage.pixelColor(200, 299).rgb(), Theme::srgb(0.04, 0.05, 0.10).rgb());

    AppBackdropView liquid(VisualStyle::liquid, false);
    // Large enough that the far corner lies clear of the orbs and shows the bare gradient.
    liquid.resize(1200, 900);
    const QImage liquidImage = liquid.grab().toImage();
    // Far corner: the gradient alone; at orb one's resting centre: tinted teal.
    QCOMPARE(liquidImage.pixelColor(1199, 899).rgb(), Theme::srgb(0.01, 0.03, 0.07).rgb());
    // Offsets count from the middle of the view. Here that is (600, 450), so orb one at rest,
    // offset (170, -80), is centred on (770, 370).
    const QColor underOrb = liquidImage.pixelColor(600 + 170, 450 - 80);
    QVERIFY2(underOrb.green() > 60 && underOrb.blue() > 70, qPrintable(underOrb.name()));
}

void TestVisualChrome::backdropDriftFollowsMotionAndStyle_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("drifts");
    QTest::newRow("liquid, motion on") << int(VisualStyle::liquid) << true << true;
    QTest::newRow("liquid, motion off") << int(VisualStyle::liquid) << false << false;
    QTest::newRow("classic, motion on") << int(VisualStyle::classic) << true << false;
    QTest::newRow("classic, motion off") << int(VisualStyle::classic) << false << false;
}

void TestVisualChrome::backdropDriftFollowsMotionAndStyle()
{
    QFETCH(int, look);
    QFETCH(bool, motion);
    QFETCH(bool, drifts);
    AppBackdropView backdrop(VisualStyle(look), motion);
    // Motion being allowed is not enough: until the backdrop is shown, neither orb is animated.
    QVERIFY(!backdrop.animateOrbOne());
    QVERIFY(!backdrop.animateOrbTwo());
    backdrop.resize(500, 400);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QCOMPARE(backdrop.animateOrbOne(), drifts);
    QCOMPARE(backdrop.animateOrbTwo(), drifts);
    if (drifts) {
        // Polls, as the first frame that moves an orb comes some time after the start.
        QTRY_VERIFY(backdrop.orbOneOffset() != QPointF(170, -80));
        QTRY_VERIFY(backdrop.orbTwoOffset() != QPointF(-180, 40));
    } else {
        // Standing still cannot be polled for, so the test gives a wrongly started drift time to
        // show itself.
        QTest::qWait(100);
        QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
        QCOMPARE(backdrop.orbTwoOffset(), QPointF(-180, 40));
        QVERIFY(!backdrop.isDrifting());
    }
}

// Each orb glides from rest to its far offset in one period and back in the next, eased
// in and out, whatever the frame rate.
void TestVisualChrome::backdropDriftPeriodsAndEasing_data()
{
    QTest::addColumn<int>("periodMs");
    const QList<std::pair<const char *, int>> orbs = {{"orb one", AppBackdropView::orbOneDriftMs},
                                                      {"orb two", AppBackdropView::orbTwoDriftMs}};
    for (const auto &[name, periodMs] : orbs)
        QTest::newRow(name) << periodMs;
}

void TestVisualChrome::backdropDriftPeriodsAndEasing()
{
    QFETCH(int, periodMs);
    // The rows take their periods from these same constants, so a changed constant would pass
    // unnoticed without the literal values here.
    QCOMPARE(AppBackdropView::orbOneDriftMs, 8000);
    QCOMPARE(AppBackdropView::orbTwoDriftMs, 10000);
    const QEasingCurve easing(QEasingCurve::InOutSine);
    // Odd periods lead back to rest, counting from zero. With a period of 8000 ms, 2000 gives
    // about 0.146, 4000 gives 0.5, 8000 gives 1 and 10000 gives 1 - 0.146 = 0.854. At 60000 ms the
    // orb is half way through period seven, on its way back, so 0.5 again. The point 1 ms before
    // the turn guards against a jump there.
    const std::pair<qint64, qreal> points[] = {
        {0, 0},
        {periodMs / 4, easing.valueForProgress(0.25)},
        {periodMs / 2, 0.5},
        {periodMs - 1, easing.valueForProgress(qreal(periodMs - 1) / periodMs)},
        {periodMs, 1},
        {periodMs + periodMs / 4, 1 - easing.valueForProgress(0.25)},
        {2 * periodMs, 0},
        {7 * periodMs + periodMs / 2, 0.5},
        {10 * periodMs, 0},
    };
    // Progress is computed from the elapsed time alone, so the curve can be checked without
    // showing a view or waiting for a clock.
    for (const auto &[elapsedMs, progress] : points)
        QVERIFY2(qAbs(AppBackdropView::driftProgress(elapsedMs, periodMs) - progress) < 1e-9,
                 qPrintable(QString::number(elapsedMs)));
    // Eased: slow at the ends, fastest half way.
    QVERIFY(easing.valueForProgress(0.25) < 0.2);
}

void TestVisualChrome::backdropStyleChangeWhileShownStartsNoDrift()
{
    AppBackdropView backdrop(VisualStyle::classic, true);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // The look changes at once, but a drift is started by showing or by the motion switch, so the
    // orbs stay at rest.
    backdrop.setStyle(VisualStyle::liquid);
    QTest::qWait(50);
    QVERIFY(!backdrop.isDrifting());
    QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
    // The next showing applies the new look.
    backdrop.hide();
    backdrop.show();
    // Checked without running the event loop: the drift is on by the time show() returns.
    QVERIFY(backdrop.isDrifting());
    QTRY_VERIFY(backdrop.orbOneOffset() != QPointF(170, -80));

    // Going to classic and back swaps the look: the orbs come back at rest, not drifting.
    backdrop.setStyle(VisualStyle::classic);
    // No hide and show in between, so the drift that was running must not carry over into the new
    // liquid look.
    backdrop.setStyle(VisualStyle::liquid);
    QTest::qWait(50);
    QVERIFY(!backdrop.isDrifting());
    QVERIFY(!backdrop.animateOrbOne());
    QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
    QCOMPARE(backdrop.orbTwoOffset(), QPointF(-180, 40));
}

void TestVisualChrome::motionSwitchActsAtOnceWhileShown_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("motionAtShowing");
    QTest::newRow("liquid, shown with motion on") << int(VisualStyle::liquid) << true;
    QTest::newRow("liquid, shown with motion off") << int(VisualStyle::liquid) << false;
    QTest::newRow("classic, shown with motion on") << int(VisualStyle::classic) << true;
}

// Turned off, nothing moves any more; turned on, the liquid orbs drift again, all while
// the backdrop stays shown.
void TestVisualChrome::motionSwitchActsAtOnceWhileShown()
{
    QFETCH(int, look);
    QFETCH(bool, motionAtShowing);
    const bool liquid = VisualStyle(look) == VisualStyle::liquid;
    AppBackdropView backdrop(VisualStyle(look), motionAtShowing);
    backdrop.resize(500, 400);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // Compares the offsets exactly, so an orb merely stopped on its way does not pass. One failed
    // condition is enough to make the whole false.
    const auto atRest = [&] {
        return backdrop.orbOneOffset() == QPointF(170, -80) && backdrop.orbTwoOffset() == QPointF(-180, 40) &&
               !backdrop.animateOrbOne() && !backdrop.animateOrbTwo() && !backdrop.isDrifting();
    };
    // Makes sure a drift is under way first, so that the switch below has something to stop.
    if (motionAtShowing && liquid)
        QTRY_VERIFY(!atRest());

    // The second round proves that a drift started by the switch can be stopped and started again,
    // not just the one from the showing.
    for (int round = 0; round < 2; ++round) {
        backdrop.setMotionEnabled(false);
        // No event has been handled since the switch, so the orbs must have gone back to rest
        // within the call.
        QVERIFY(atRest());
        // Three frame intervals, long enough for a timer left running to move an orb.
        QTest::qWait(3 * AppBackdropView::frameIntervalMs);
        QVERIFY(atRest());

        backdrop.setMotionEnabled(true);
        QCOMPARE(backdrop.isDrifting(), liquid);
        QCOMPARE(backdrop.animateOrbOne(), liquid);
        QCOMPARE(backdrop.animateOrbTwo(), liquid);
        if (liquid) {
            QTRY_VERIFY(backdrop.orbOneOffset() != QPointF(170, -80));
            QTRY_VERIFY(backdrop.orbTwoOffset() != QPointF(-180, 40));
        } else {
            QTest::qWait(3 * AppBackdropView::frameIntervalMs);
            QVERIFY(atRest());
        }
    }
}

// The backdrop drifts behind the card and shows through it, but none of the widgets in
// the card is painted again for it.
void TestVisualChrome::driftFramesRepaintNothingInsideACard()
{
    CardWindow shown;
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // Lets the first paints of the window pass, as they do draw the card and would spoil the
    // count.
    QVERIFY(shown.waitForFrames(3));

    PaintCounter inCard;
    inCard.watch(shown.card);
    // findChildren() searches all levels, so the inner scroll area's viewport and label are
    // watched too.
    for (QWidget *child : shown.card->findChildren<QWidget *>())
        inCard.watch(child);
    const QImage cardBefore = shown.onScreen(shown.card);
    const QPointF orbOneBefore = shown.backdrop->orbOneOffset();
    // Waits for a real shift, more than 30 pixels across and down together, so the two pictures of
    // the card cannot match by rounding.
    QTRY_VERIFY((shown.backdrop->orbOneOffset() - orbOneBefore).manhattanLength() > 30);
    // The offset may have changed before it was painted; one further frame brings it to the
    // screen.
    QVERIFY(shown.waitForFrames(1));
    QCOMPARE(inCard.total(), 0);
    // Without this, a backdrop that no longer showed through the card would pass the count above.
    QVERIFY(shown.onScreen(shown.card) != cardBefore);
}

namespace {

// One way to alter what the card shows per value. The test switches on it twice, first to choose
// the widget to compare and then to make the change.
enum class CardChange
{
    text,
    hover,
    selection,
    innerScroll,
    pageScroll
};

} // namespace

void TestVisualChrome::changeInsideACardShowsAtTheNextFrame_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("a label's text") << int(CardChange::text);
    QTest::newRow("a hover") << int(CardChange::hover);
    QTest::newRow("a selection") << int(CardChange::selection);
    QTest::newRow("a scroll inside the card") << int(CardChange::innerScroll);
    QTest::newRow("a scroll of the page") << int(CardChange::pageScroll);
}

// The window shows the changed widget as it draws itself now, from the next frame on.
void TestVisualChrome::changeInsideACardShowsAtTheNextFrame()
{
    QFETCH(int, change);
    CardWindow shown;
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(shown.waitForFrames(3));

    QWidget *changed = nullptr;
    switch (CardChange(change)) {
    case CardChange::text:
        changed = shown.text;
        break;
    case CardChange::hover:
        changed = shown.button;
        break;
    case CardChange::selection:
        changed = shown.selectable;
        break;
    case CardChange::innerScroll:
        // The viewport leaves out the scroll bars, so the comparison covers the scrolled lines
        // alone.
        changed = shown.inner->viewport();
        break;
    case CardChange::pageScroll:
        changed = shown.text;
        break;
    }
    // Fixed before the change. After a scroll of the page the label is elsewhere, while this still
    // names the spot it left.
    const QRect place = shown.placeOf(changed);
    const QImage before = shown.onScreen(place);
    // Screen and fresh drawing must agree beforehand, or a difference found later would say
    // nothing about the change.
    QCOMPARE(before, drawnAfresh(changed));

    switch (CardChange(change)) {
    case CardChange::text:
        shown.text->setText(u"After the change"_s);
        break;
    case CardChange::hover:
        QTest::mouseMove(shown.button, shown.button->rect().center());
        // The hover colour depends on the enter event, which arrives through the event loop some
        // time after the mouse move.
        QTRY_VERIFY(shown.button->underMouse());
        break;
    case CardChange::selection:
        // Selects six characters from the start, the word "Select".
        shown.selectable->setSelection(0, 6);
        QVERIFY(shown.selectable->hasSelectedText());
        break;
    case CardChange::innerScroll:
        shown.inner->verticalScrollBar()->setValue(60);
        break;
    case CardChange::pageScroll:
        shown.page->verticalScrollBar()->setValue(20);
        break;
    }
    QVERIFY(shown.waitForFrames(1));
    // Asks for the widget's present place, so in the page scroll row it looks 20 pixels higher
    // than before.
    const QImage next = shown.onScreen(changed);
    QCOMPARE(next, drawnAfresh(changed));
    // Looks at the old place, which shows that something really changed on the screen. Agreement
    // with a fresh drawing alone would also hold had the change done nothing.
    QVERIFY(shown.onScreen(place) != before);
    // And the frames after it do not bring back the earlier picture.
    QVERIFY(shown.waitForFrames(2));
    QCOMPARE(shown.onScreen(changed), drawnAfresh(changed));
}

void TestVisualChrome::scaffoldColumnWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columnWidth");
    // The column stops growing at 980; a window narrower than that gives it its full width.
    QTest::newRow("wide window") << 1400 << 980;
    QTest::newRow("narrow window") << 700 << 700;
}

void TestVisualChrome::scaffoldColumnWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, columnWidth);
    PremiumTabScaffold page(u"Diagnostics"_s, u"What the probes saw"_s);
    auto *card = new PremiumCard;
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u"wide"_s));
    // The stretch makes the card take the whole column width. Without it the card would shrink to
    // its label and the width check below would fail.
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    page.contentLayout()->addWidget(card);
    page.resize(windowWidth, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(page.column()->width(), columnWidth);
    const int left = page.column()->mapTo(&page, QPoint(0, 0)).x();
    // Equal margins on both sides: (1400 - 980) / 2 = 210 in the wide window, 0 in the narrow one.
    QCOMPARE(left, (windowWidth - columnWidth) / 2);
    QCOMPARE(page.titleLabel()->x(), 22);
    QCOMPARE(page.titleLabel()->font().pixelSize(), 30);
    // The column keeps 22 pixels free on each side, so the card is 980 - 44 = 936 or 700 - 44 =
    // 656 wide.
    QCOMPARE(card->width(), columnWidth - 44);
}

void TestVisualChrome::cardHugsShortContentAndFillsForSpacers()
{
    PremiumTabScaffold page(u"Title"_s, u"Subtitle"_s);
    auto *hugging = new PremiumCard;
    auto *label = new QLabel(u"Hi"_s);
    hugging->contentLayout()->addWidget(label);
    page.contentLayout()->addWidget(hugging);
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // With no stretch inside, the card is as wide as its label plus 16 pixels of padding on each
    // side. Polled, because the layout may settle after the window is exposed.
    QTRY_COMPARE(hugging->width(), label->sizeHint().width() + 32);
    QCOMPARE(hugging->x(), 22);
    QCOMPARE(label->geometry().topLeft(), QPoint(16, 16));
}

void TestVisualChrome::everyNamedSymbolIsDrawnInItsColour()
{
    QStringList needed = {u"checkmark.seal.fill"_s, u"exclamationmark.triangle.fill"_s,
                          u"xmark.octagon.fill"_s,  u"info.circle.fill"_s,
                          u"arrow.clockwise"_s,     u"text.book.closed"_s,
                          u"chevron.down"_s,        u"checkmark.circle.fill"_s};
    // Walks the list of tabs, so a tab added there has its symbol checked without a change here.
    for (AppTab tab : allAppTabs)
        needed.append(sfSymbol(tab));
    const QColor red = Theme::named(Theme::NamedColor::red);
    for (const QString &name : needed) {
        QVERIFY2(SymbolIcons::hasSymbol(name), qPrintable(name));
        const QImage image = SymbolIcons::image(name, red, 48);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Skips the half-transparent pixels at smoothed edges, whose colour can be off by
                // rounding.
                if (pixel.alpha() == 255) {
                    ++inked;
                    QCOMPARE(pixel.rgb(), red.rgb());
                }
            }
        }
        // A known name that draws nothing would pass the colour check above, which looks at inked
        // pixels alone.
        QVERIFY2(inked > 40, qPrintable(name));
    }
    // Distinct shapes for the three states, so the state never rests on colour alone.
    const QColor white = Theme::white();
    // Same colour and same size, so a difference can come from the shape alone.
    QVERIFY(SymbolIcons::image(u"checkmark.seal.fill"_s, white, 32) !=
            SymbolIcons::image(u"xmark.octagon.fill"_s, white, 32));
    // An unknown name gives an image that can still be read, with nothing drawn at its centre.
    QVERIFY(SymbolIcons::image(u"no.such.symbol"_s, white, 32).pixelColor(16, 16).alpha() == 0);
}

// Starts a full widget application, as the tests show windows and read the screen.
QTEST_MAIN(TestVisualChrome)
#include "tst_visualchrome.moc"
