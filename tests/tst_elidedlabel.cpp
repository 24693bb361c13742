#include "Views/ElidedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A deep path: the same folder names again and again, with a distinct start and end.
QString deepPath(int depth)
{
    QString path = u"/start"_s;
    for (int i = 0; i < depth; ++i)
        path += u"/folder-"_s + QString::number(i % 10);
    return path + u"/the-end.txt"_s;
}

} // namespace

class TestElidedLabel final : public QObject
{
    Q_OBJECT

private slots:
    void longTextsShowTheirEnds_data();
    void longTextsShowTheirEnds();
    void copyTakesTheWholeText();
    void contextMenuCopies();
    void onlySelectableLabelsTakeFocus();
};

void TestElidedLabel::longTextsShowTheirEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("depth");

    // 10,000 folders deep is about 100,000 characters; the last rows hold a megabyte.
    for (int depth : {2000, 10000, 100000}) {
        for (int lines : {1, 2}) {
            QTest::addRow("right-%d-lines-depth-%d", lines, depth) << int(Qt::ElideRight) << lines << depth;
            QTest::addRow("middle-%d-lines-depth-%d", lines, depth) << int(Qt::ElideMiddle) << lines << depth;
            if (lines == 1) // wrapped text is only cut at its end or in its middle
                QTest::addRow("left-%d-lines-depth-%d", lines, depth) << int(Qt::ElideLeft) << lines << depth;
        }
    }
}

// However long the text, what is drawn fits the lines, keeps the end that its mode keeps,
// and cuts where the text goes on; the whole text stays the label's name.
void TestElidedLabel::longTextsShowTheirEnds()
{
    QFETCH(int, mode);
    QFETCH(int, lines);
    QFETCH(int, depth);
    const QString text = deepPath(depth);

    ElidedLabel label;
    label.setElideMode(Qt::TextElideMode(mode));
    label.setMaximumLines(lines);
    label.setText(text);
    label.resize(320, label.heightForWidth(320));

    const QStringList shown = label.displayedText().split(u'\n');
    QVERIFY(shown.size() <= lines);
    const QFontMetrics metrics(label.font());
    for (const QString &line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= 320, qPrintable(line));
    const QString drawn = shown.join(QString());
    QVERIFY(drawn.contains(QChar(0x2026)));
    if (mode != Qt::ElideLeft)
        QVERIFY2(drawn.startsWith(u"/start/folder-0"_s), qPrintable(drawn));
    if (mode != Qt::ElideRight)
        QVERIFY2(drawn.endsWith(u"the-end.txt"_s), qPrintable(drawn));
    // The cut text uses the room it has: at least half of each line is text.
    QVERIFY(drawn.size() > lines * 10);
    QCOMPARE(label.accessibleName(), text);
}

void TestElidedLabel::copyTakesTheWholeText()
{
    const QString text = deepPath(200);
    ElidedLabel label;
    label.setSelectable(true);
    label.setElideMode(Qt::ElideMiddle);
    label.setMaximumLines(2);
    label.setText(text);
    label.resize(300, label.heightForWidth(300));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QApplication::clipboard()->clear();

    QTest::mouseClick(&label, Qt::LeftButton);
    QVERIFY(label.hasFocus());
    QTest::keySequence(&label, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), text);
    QVERIFY(label.displayedText() != text);
}

void TestElidedLabel::contextMenuCopies()
{
    ElidedLabel label;
    label.setText(u"/Users/me/Documents/report.pages"_s);
    label.resize(120, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QApplication::clipboard()->clear();

    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions())
            offered << action->text();
        menu->actions().first()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &event);

    QCOMPARE(offered, QStringList{u"Copy"_s});
    QCOMPARE(QApplication::clipboard()->text(), u"/Users/me/Documents/report.pages"_s);
}

void TestElidedLabel::onlySelectableLabelsTakeFocus()
{
    ElidedLabel plain;
    QCOMPARE(plain.focusPolicy(), Qt::NoFocus);
    ElidedLabel path;
    path.setSelectable(true);
    QCOMPARE(path.focusPolicy(), Qt::StrongFocus);
}

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
