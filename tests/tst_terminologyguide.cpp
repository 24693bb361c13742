/*
 * Checks the glossary dialog in two steps: the static list of sections against fixed titles,
 * counts and samples, then the labels of a real dialog against that same list. Widgets are found
 * by object name, so those names are part of what the tests rely on. The remaining tests open the
 * dialog as a window to close it, shrink it, scroll it and measure its wrapped texts.
 */
#include "Views/TerminologyGuideView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTerminologyGuide final : public QObject
{
    Q_OBJECT

private slots:
    void sectionsInOrder();
    void rendersEveryTermInOrder();
    void closingKeys_data();
    void closingKeys();
    void keepsItsMinimumAndScrollsUnderTheHeader();
    void longDefinitionsWrapUncut();
};

void TestTerminologyGuide::sectionsInOrder()
{
    const auto &sections = TerminologyGuideView::sections();
    QStringList titles;
    qsizetype entries = 0;
    for (const auto &section : sections) {
        titles.append(section.title);
        entries += section.entries.size();
    }
    QCOMPARE(titles, (QStringList{u"Core Signals"_s, u"Status Colors"_s, u"Blocker Reasons"_s,
                                  u"Audit and Proof"_s}));
    // The total over all four sections. longDefinitionsWrapUncut() expects the same number of
    // definition labels, so a new term changes both.
    QCOMPARE(entries, 18);
    // Indexing is sound here because the titles compared above have already fixed the number and
    // order of the sections.
    const auto &reasons = sections[2].entries;
    QCOMPARE(reasons.first().term, u"Conflict Detected"_s);
    QCOMPARE(reasons.last().term, u"Folder Unavailable"_s);
    QCOMPARE(sections[1].entries[1].term, u"Yellow"_s);
    QCOMPARE(sections[0].entries[0].definition,
             u"Binary result. Green only when no critical blockers, no pending uploads, no conflicts, and no "
             u"upload/download errors are detected."_s);
}

// The expected lists come from sections() and not from literals, so a new term needs no change
// here. A label that is missing, doubled or out of place makes the lists differ.
void TestTerminologyGuide::rendersEveryTermInOrder()
{
    TerminologyGuideView guide;
    QStringList expectedTerms;
    QStringList expectedTitles;
    for (const auto &section : TerminologyGuideView::sections()) {
        expectedTitles.append(section.title);
        for (const auto &entry : section.entries)
            expectedTerms.append(entry.term);
    }
    QStringList terms;
    for (QLabel *label : guide.findChildren<QLabel *>(u"term"_s))
        terms.append(label->text());
    QStringList titles;
    for (QLabel *label : guide.findChildren<QLabel *>(u"sectionTitle"_s))
        titles.append(label->text());
    QCOMPARE(terms, expectedTerms);
    QCOMPARE(titles, expectedTitles);
    QCOMPARE(guide.findChild<QLabel *>(u"guideTitle"_s)->text(), u"Terminology Guide"_s);
}

void TestTerminologyGuide::closingKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("Ctrl+W") << u"ctrl-w"_s;
    QTest::newRow("Close button") << u"button"_s;
}

void TestTerminologyGuide::closingKeys()
{
    QFETCH(QString, how);
    QWidget presenter;
    presenter.show();
    // Allocated on the heap because the dialog deletes itself on closing. After that the test
    // touches just the spy, which outlives it.
    auto *guide = new TerminologyGuideView(&presenter);
    guide->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy finished(guide, &QDialog::finished);
    // open() returns at once, whereas exec() would block before any key could be sent.
    guide->open();
    QVERIFY(QTest::qWaitForWindowActive(guide));
    if (how == "escape"_L1)
        QTest::keyClick(guide, Qt::Key_Escape);
    else if (how == "ctrl-w"_L1)
        QTest::keyClick(guide, Qt::Key_W, Qt::ControlModifier);
    else
        QTest::mouseClick(guide->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
}

void TestTerminologyGuide::keepsItsMinimumAndScrollsUnderTheHeader()
{
    TerminologyGuideView guide;
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    // Asks for less than the minimum of 560 by 460. The check is retried because a window system
    // may apply sizes late.
    guide.resize(300, 200);
    QTRY_VERIFY(guide.width() >= 560 && guide.height() >= 460);
    auto *scroll = guide.findChild<QScrollArea *>(u"glossaryScroll"_s);
    // Without something to scroll, the comparison of the title's position below would pass for any
    // layout.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Measured in the dialog's coordinates: a title inside the scrolled area would move up with
    // its content.
    const QPoint titleBefore = guide.findChild<QLabel *>(u"guideTitle"_s)->mapTo(&guide, QPoint());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(guide.findChild<QLabel *>(u"guideTitle"_s)->mapTo(&guide, QPoint()), titleBefore);
}

void TestTerminologyGuide::longDefinitionsWrapUncut()
{
    TerminologyGuideView guide;
    // The minimum width gives the narrowest lines, and so the most wrapping.
    guide.resize(560, 460);
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    const auto definitions = guide.findChildren<QLabel *>(u"definition"_s);
    QCOMPARE(definitions.size(), 18);
    bool someWrapped = false;
    for (QLabel *definition : definitions) {
        QVERIFY(definition->wordWrap());
        QVERIFY2(definition->height() >= definition->heightForWidth(definition->width()),
                 qPrintable(definition->text()));
        // One line is about one font height and two lines are about two, so 1.5 tells them apart.
        // If no text wrapped, the height check above would prove little.
        someWrapped |= definition->height() > 1.5 * definition->fontMetrics().height();
    }
    QVERIFY(someWrapped);
}

QTEST_MAIN(TestTerminologyGuide)
#include "tst_terminologyguide.moc"
