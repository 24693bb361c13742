#include "Models/AppTab.h"
#include "Views/AppBackdropView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QSequentialAnimationGroup>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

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
    void backdropDriftPeriods();
    void backdropStyleChangeWhileShownStartsNoDrift();
    void scaffoldColumnWidth_data();
    void scaffoldColumnWidth();
    void cardHugsShortContentAndFillsForSpacers();
    void everyNamedSymbolIsDrawnInItsColour();

private:
    static QSettings settings() { return QSettings(u"tarnfield"_s, u"Syncwarden"_s); }
};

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
    if (stored.isValid())
        settings().setValue(u"visualStyle"_s, stored);
    QCOMPARE(int(ViewSettings::instance().visualStyle()), look);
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
    page.setStyleSheet(u"background: black;"_s);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    auto centrePixel = [](PremiumCard *card) {
        return card->grab().toImage().pixelColor(4, card->height() / 2);
    };
    const QColor liquidFill = centrePixel(first);

    QSignalSpy spy(&ViewSettings::instance(), &ViewSettings::visualStyleChanged);
    ViewSettings::instance().setVisualStyleRaw(u"classic"_s);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(settings().value(u"visualStyle"_s).toString(), u"classic"_s);
    QCOMPARE(first->visualStyle(), VisualStyle::classic);
    const QColor classicFill = centrePixel(first);
    // Classic: white at 0.12 over black, a neutral grey; liquid: a bluish dark pane.
    QVERIFY2(qAbs(classicFill.red() - 31) <= 1 && classicFill.red() == classicFill.blue(),
             qPrintable(classicFill.name()));
    QVERIFY2(liquidFill.blue() > liquidFill.red(), qPrintable(liquidFill.name()));
    QCOMPARE(centrePixel(second), classicFill);

    ViewSettings::instance().setVisualStyleRaw(u"liquid"_s);
    QCOMPARE(centrePixel(second), liquidFill);
}

void TestVisualChrome::backdropPaintsEachLook()
{
    AppBackdropView classic(VisualStyle::classic, false);
    classic.resize(400, 300);
    const QImage classicImage = classic.grab().toImage();
    QCOMPARE(classicImage.pixelColor(200, 0).rgb(), Theme::srgb(0.09, 0.12, 0.18).rgb());
    QCOMPARE(classicImage.pixelColor(200, 299).rgb(), Theme::srgb(0.04, 0.05, 0.10).rgb());

    AppBackdropView liquid(VisualStyle::liquid, false);
    liquid.resize(1200, 900);
    const QImage liquidImage = liquid.grab().toImage();
    // Far corner: the gradient alone; at orb one's resting centre: tinted teal.
    QCOMPARE(liquidImage.pixelColor(1199, 899).rgb(), Theme::srgb(0.01, 0.03, 0.07).rgb());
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
    QVERIFY(!backdrop.animateOrbOne());
    QVERIFY(!backdrop.animateOrbTwo());
    backdrop.resize(500, 400);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QCOMPARE(backdrop.animateOrbOne(), drifts);
    QCOMPARE(backdrop.animateOrbTwo(), drifts);
    if (drifts) {
        QTRY_VERIFY(backdrop.orbOneOffset() != QPointF(170, -80));
        QTRY_VERIFY(backdrop.orbTwoOffset() != QPointF(-180, 40));
    } else {
        QTest::qWait(100);
        QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
        QCOMPARE(backdrop.orbTwoOffset(), QPointF(-180, 40));
        QVERIFY(!backdrop.orbOneDrift());
    }
}

void TestVisualChrome::backdropDriftPeriods()
{
    AppBackdropView backdrop(VisualStyle::liquid, true);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    const std::pair<const QSequentialAnimationGroup *, int> drifts[] = {{backdrop.orbOneDrift(), 8000},
                                                                        {backdrop.orbTwoDrift(), 10000}};
    for (const auto &[drift, periodMs] : drifts) {
        QVERIFY(drift);
        QCOMPARE(drift->state(), QAbstractAnimation::Running);
        QCOMPARE(drift->loopCount(), -1);
        QCOMPARE(drift->animationCount(), 2);
        for (int leg = 0; leg < 2; ++leg) {
            const auto *animation = qobject_cast<const QVariantAnimation *>(drift->animationAt(leg));
            QCOMPARE(animation->duration(), periodMs);
            QCOMPARE(animation->easingCurve().type(), QEasingCurve::InOutSine);
            QCOMPARE(animation->startValue().toReal(), leg == 0 ? 0.0 : 1.0);
            QCOMPARE(animation->endValue().toReal(), leg == 0 ? 1.0 : 0.0);
        }
    }
}

void TestVisualChrome::backdropStyleChangeWhileShownStartsNoDrift()
{
    AppBackdropView backdrop(VisualStyle::classic, true);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    backdrop.setStyle(VisualStyle::liquid);
    QTest::qWait(50);
    QVERIFY(!backdrop.orbOneDrift());
    QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
    // The next showing applies the new look.
    backdrop.hide();
    backdrop.show();
    QVERIFY(backdrop.orbOneDrift());
    QTRY_VERIFY(backdrop.orbOneOffset() != QPointF(170, -80));

    // Going to classic and back swaps the look: the orbs come back at rest, not drifting.
    backdrop.setStyle(VisualStyle::classic);
    backdrop.setStyle(VisualStyle::liquid);
    QTest::qWait(50);
    QVERIFY(!backdrop.orbOneDrift());
    QVERIFY(!backdrop.orbTwoDrift());
    QCOMPARE(backdrop.orbOneOffset(), QPointF(170, -80));
    QCOMPARE(backdrop.orbTwoOffset(), QPointF(-180, 40));
}

void TestVisualChrome::scaffoldColumnWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columnWidth");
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
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    page.contentLayout()->addWidget(card);
    page.resize(windowWidth, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(page.column()->width(), columnWidth);
    const int left = page.column()->mapTo(&page, QPoint(0, 0)).x();
    QCOMPARE(left, (windowWidth - columnWidth) / 2);
    QCOMPARE(page.titleLabel()->x(), 22);
    QCOMPARE(page.titleLabel()->font().pixelSize(), 30);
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
                if (pixel.alpha() == 255) {
                    ++inked;
                    QCOMPARE(pixel.rgb(), red.rgb());
                }
            }
        }
        QVERIFY2(inked > 40, qPrintable(name));
    }
    // Distinct shapes for the three states, so the state never rests on colour alone.
    const QColor white = Theme::white();
    QVERIFY(SymbolIcons::image(u"checkmark.seal.fill"_s, white, 32) !=
            SymbolIcons::image(u"xmark.octagon.fill"_s, white, 32));
    QVERIFY(SymbolIcons::image(u"no.such.symbol"_s, white, 32).pixelColor(16, 16).alpha() == 0);
}

QTEST_MAIN(TestVisualChrome)
#include "tst_visualchrome.moc"
