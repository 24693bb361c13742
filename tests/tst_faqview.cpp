/*
 * Drives the page of questions and answers through mouse, keyboard, accessibility and code, and
 * checks which answers are open. The page gives each item an id when it is built, and that id
 * leads to the item's button, its answer label and its open state. openStates() turns these into
 * one list that the tests compare. One test places the page in the whole shell to see what
 * survives a rescan and a change of tab, and the last one saves pictures.
 */
#include "PictureFixture.h"
#include "ViewFixture.h"
#include "Views/FAQView.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

class TestFAQView final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstShowingAllClosedInOrder();
    void answersOpenIndependently();
    void keyboardOpensAndCloses();
    void disclosureReadsAsExpandedOrCollapsed();
    void refreshKeepsAnswersTabSwitchClosesThem();
    void longAnswersWrap();
    void picture_data();
    void picture();

private:
    static QList<bool> openStates(const FAQView &page);
};

// Qt Test calls this before each slot and each data row, so no test sees settings left by the one
// before. The motion setting is written after the clearing, which would otherwise remove it.
void TestFAQView::init()
{
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
}

// Gives one entry per item in page order, true when the item is expanded and its answer can be
// seen. The page must be shown first: on a hidden page isVisible() is false for each label and the
// list reads as all closed.
QList<bool> TestFAQView::openStates(const FAQView &page)
{
    QList<bool> states;
    for (const FAQView::FAQItem &item : page.items()) {
        const bool open = page.isExpanded(item.id);
        // The control, the answer and the state always agree.
        if (page.disclosure(item.id)->isChecked() != open || page.answerLabel(item.id)->isHidden() == open)
            qWarning("disclosure out of step for %s", qPrintable(item.question));
        states.append(open && page.answerLabel(item.id)->isVisible());
    }
    return states;
}

void TestFAQView::firstShowingAllClosedInOrder()
{
    FAQView page;
    page.resize(900, 800);
    page.show();
    QStringList questions;
    QSet<QUuid> ids;
    for (const FAQView::FAQItem &item : page.items()) {
        questions.append(page.disclosure(item.id)->text());
        QCOMPARE(page.disclosure(item.id)->accessibleName(), item.question);
        QCOMPARE(page.answerLabel(item.id)->text(), item.answer);
        QVERIFY(!item.id.isNull());
        ids.insert(item.id);
    }
    QCOMPARE(questions, (QStringList{u"What does Safe to Close mean?"_s, u"What does it not mean?"_s,
                                     u"Why can Upload Trust be high when some files are cloud-only?"_s,
                                     u"Why is my score low?"_s, u"What should I do first when unsafe?"_s,
                                     u"Can this inspect all Mac failures?"_s, u"What is a proof packet?"_s}));
    // A set drops duplicates, so seven entries mean that no two items share an id.
    QCOMPARE(ids.size(), 7);
    QCOMPARE(openStates(page), QList<bool>(7, false));
    // Each page makes its own identifiers.
    FAQView other;
    // Ids cannot be carried from one page to another; fetch them from the page that is asked.
    QVERIFY(other.items().first().id != page.items().first().id);
}

// A screen reader hears a button that is expanded or collapsed, not a check box, and can
// open the answer with its press action.
void TestFAQView::disclosureReadsAsExpandedOrCollapsed()
{
    FAQView page;
    page.resize(900, 800);
    page.show();
    const FAQView::FAQItem item = page.items().first();
    // Qt keeps and frees this interface, so it is not deleted here.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(page.disclosure(item.id));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), item.question);
    QVERIFY(accessible->state().expandable);
    // state() returns a fresh value on each call, so the same interface shows the change after the
    // press below.
    QVERIFY(accessible->state().collapsed);
    QVERIFY(!accessible->state().expanded);
    QVERIFY(!accessible->state().checkable);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(page.isExpanded(item.id));
    QVERIFY(page.answerLabel(item.id)->isVisible());
    QVERIFY(accessible->state().expanded);
    QVERIFY(!accessible->state().collapsed);
}

void TestFAQView::answersOpenIndependently()
{
    FAQView page;
    page.resize(900, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Positions count from 0, so items[2] is the third question and items[4] the fifth.
    const QList<FAQView::FAQItem> items = page.items();
    QTest::mouseClick(page.disclosure(items[2].id), Qt::LeftButton);
    QTest::mouseClick(page.disclosure(items[4].id), Qt::LeftButton);
    // Opening the fifth leaves the third open: the answers do not work as a group in which one
    // closes another.
    QCOMPARE(openStates(page), (QList<bool>{false, false, true, false, true, false, false}));
    QTest::mouseClick(page.disclosure(items[2].id), Qt::LeftButton);
    QCOMPARE(openStates(page), (QList<bool>{false, false, false, false, true, false, false}));
    // Closing from code must have the same effect as a click.
    page.setExpanded(items[4].id, false);
    QCOMPARE(openStates(page), QList<bool>(7, false));
}

void TestFAQView::keyboardOpensAndCloses()
{
    FAQView page;
    page.resize(900, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QAbstractButton *first = page.disclosure(page.items().first().id);
    // Strong focus means that the button is reached by Tab as well as by a click.
    QCOMPARE(first->focusPolicy(), Qt::StrongFocus);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    QVERIFY(page.isExpanded(page.items().first().id));
    QTest::keyClick(first, Qt::Key_Space);
    QVERIFY(!page.isExpanded(page.items().first().id));
}

void TestFAQView::refreshKeepsAnswersTabSwitchClosesThem()
{
    // The order of these locals matters, since they are destroyed in reverse: the shell goes
    // before the services it was given pointers to, and the directory, declared first, goes last.
    auto dir = ViewFixture::makeTemporaryDir();
    std::unique_ptr<DashboardViewModel> coordinator(ViewFixture::makeCoordinator(dir->path()));
    std::unique_ptr<AppUpdateService> updates(ViewFixture::makeUpdateService());
    ViewFixture::watch(coordinator.get(), dir->path(), ViewFixture::Scenario::warning);
    QProcessEnvironment environment;
    // The starting tab comes from an environment handed to the shell, so the variables of the test
    // process stay unchanged.
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"faq"_s);
    MainTabShellView shell(coordinator.get(), updates.get(), nullptr, environment);
    shell.show();
    QVERIFY(ViewFixture::waitIdle(coordinator.get()));
    auto *page = qobject_cast<FAQView *>(shell.currentPage());
    QVERIFY(page);
    const QList<FAQView::FAQItem> items = page->items();
    QTest::mouseClick(page->disclosure(items[2].id), Qt::LeftButton);
    QTest::mouseClick(page->disclosure(items[4].id), Qt::LeftButton);

    // The bar's Rescan: a whole refresh publishes its changes; the page and its answers stay.
    QSignalSpy reports(coordinator.get(), &DashboardViewModel::reportChanged);
    shell.rescanButton()->click();
    // The scan must have begun by the time click() returns; otherwise the wait that follows could
    // end before it started.
    QVERIFY(coordinator->isScanning());
    QVERIFY(ViewFixture::waitIdle(coordinator.get()));
    QCOMPARE(reports.count(), 1);
    // The same object and the same ids show that the refresh did not rebuild the page.
    QCOMPARE(shell.currentPage(), page);
    QCOMPARE(page->items(), items);
    QCOMPARE(openStates(*page), (QList<bool>{false, false, true, false, true, false, false}));

    // Leaving the tab and coming back gives a new page with new ids and closed answers. From here
    // on the old pointer is just compared, not followed; the ids come from the list copied
    // earlier.
    shell.selectTab(AppTab::tools);
    shell.selectTab(AppTab::faq);
    auto *fresh = qobject_cast<FAQView *>(shell.currentPage());
    QVERIFY(fresh && fresh != page);
    QCOMPARE(openStates(*fresh), QList<bool>(7, false));
    QVERIFY(fresh->items().first().id != items.first().id);
    // Lets a scan that may still run come to its end before the objects are destroyed.
    ViewFixture::waitIdle(coordinator.get());
}

void TestFAQView::longAnswersWrap()
{
    FAQView page;
    page.resize(420, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The item at index 5 sits in the card named faqCard-6, as the card names count from 1.
    const FAQView::FAQItem longest = page.items()[5];
    page.setExpanded(longest.id, true);
    QLabel *answer = page.answerLabel(longest.id);
    // The height is retried because the layout settles in the event loop after the answer opens.
    // Three lines or more prove that the text wrapped at this narrow width.
    QTRY_VERIFY(answer->height() >= 3 * answer->fontMetrics().height());
    // Inside its card, the card's padding kept.
    auto *card = page.findChild<PremiumCard *>(u"faqCard-6"_s);
    QVERIFY(card);
    // The label's position is relative to its own parent, so it is mapped into the card before the
    // edges are compared.
    const QRect inCard(answer->mapTo(card, QPoint()), answer->size());
    QVERIFY2(inCard.right() <= card->width() - 16, qPrintable(QString::number(inCard.right())));
    QVERIFY(inCard.bottom() <= card->height() - 16);
    QCOMPARE(answer->text(), longest.answer);
}

void TestFAQView::picture_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("liquid") << u"liquid"_s;
    QTest::newRow("classic") << u"classic"_s;
}

void TestFAQView::picture()
{
    QFETCH(QString, style);
    // The style is set before the page is built, so the page starts out in it.
    ViewSettings::instance().setVisualStyleRaw(style);
    auto *page = new FAQView;
    std::unique_ptr<QWidget> host = ViewFixture::backdropHost(page, QSize(1000, 760));
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    page->setExpanded(page->items()[2].id, true);
    page->setExpanded(page->items()[4].id, true);
    // Gives the event loop time to lay out and paint the opened answers before the window is
    // saved.
    QTest::qWait(50);
    QVERIFY(PictureFixture::saveWindow(host.get(), u"faq-%1"_s.arg(style)));
    // The same page with the same two answers open is saved again at a smaller size, so each style
    // gives two pictures, such as faq-liquid and faq-liquid-narrow.
    host->resize(860, 700);
    QTest::qWait(50);
    QVERIFY(PictureFixture::saveWindow(host.get(), u"faq-%1-narrow"_s.arg(style)));
}

QTEST_MAIN(TestFAQView)
#include "tst_faqview.moc"
