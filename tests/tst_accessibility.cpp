/*
 * Opens each tab page, the tray panel and the terminology guide in a real window and inspects it
 * through Qt's accessibility interfaces. A row first builds its window on a coordinator over a
 * temporary folder and refreshes the data, then presses Tab to collect the widgets that the
 * keyboard reaches. That set must be complete before the widgets are judged, because the check of
 * controls looks them up in it. A last pass compares the reading order with the positions on
 * screen. The checks add to one list, so a failing row reports everything it found at once.
 */
#include "Models/AppTab.h"
#include "ViewFixture.h"
#include "Views/AppBackdropView.h"
#include "Views/MainTabShellView.h"
#include "Views/MenuBarSnapshotView.h"
#include "Views/TerminologyGuideView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Names an accessible item for the reading order messages; the name is cut to 40 characters to
// keep a long text from filling the line.
QString describeAccessible(QAccessibleInterface *accessible)
{
    QString path;
    // An item such as a cell of a view has no QObject behind it and is then described by its
    // quoted name alone.
    if (QObject *object = accessible->object())
        path = QString::fromLatin1(object->metaObject()->className()) + u":"_s + object->objectName();
    return path + u" \""_s + accessible->text(QAccessible::Name).left(40) + u"\""_s;
}

} // namespace

// Walks each tab's page as a screen reader does: every shown control names itself and
// takes keyboard focus, and every painted leaf that is not a label names what it shows.
class TestAccessibility final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, so no page sees the coordinator or
    // the folder of the page before.
    void init();
    void cleanup();
    void pagesNameWhatTheyShow_data();
    void pagesNameWhatTheyShow();

private:
    FileFixture::TemporaryDir m_dir;
    // Owned by the fixture and deleted in cleanup(). The windows that use both pointers are locals
    // of the test function, so they are gone by then.
    DashboardViewModel *m_coordinator = nullptr;
    AppUpdateService *m_updates = nullptr;
};

// The settings are cleared and motion is switched off before the coordinator and the windows
// exist, so whatever they read while being built is already in place.
void TestAccessibility::init()
{
    ViewFixture::clearSettings();
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
    m_updates = ViewFixture::makeUpdateService();
}

// Work in progress has to end before the coordinator is deleted, and the folder goes last because
// the coordinator was made on its path.
void TestAccessibility::cleanup()
{
    ViewFixture::waitIdle(m_coordinator);
    delete m_updates;
    delete m_coordinator;
    m_dir.reset();
}

// The row's text selects the window. The test body looks for "panel" and "guide" first and takes
// any other text as a tab's raw value, so no tab may use those two words.
void TestAccessibility::pagesNameWhatTheyShow_data()
{
    QTest::addColumn<QString>("page");
    for (AppTab tab : allAppTabs)
        QTest::newRow(qPrintable(rawValue(tab))) << rawValue(tab);
    QTest::newRow("tray panel") << u"panel"_s;
    QTest::newRow("terminology guide") << u"guide"_s;
}

void TestAccessibility::pagesNameWhatTheyShow()
{
    QFETCH(QString, page);
    ViewFixture::watch(m_coordinator, m_dir->path(), ViewFixture::Scenario::danger);
    std::unique_ptr<QWidget> window;
    QWidget *backdrop = nullptr;
    if (page == u"guide"_s) {
        window = std::make_unique<TerminologyGuideView>();
        window->resize(620, 640);
        window->show();
    } else if (page == u"panel"_s) {
        auto *panel = new MenuBarSnapshotView(m_coordinator, m_updates);
        window.reset(panel);
        panel->showAsWindow(QRect(0, 0, 1200, 800));
    } else {
        // The tab is chosen through an environment handed to the shell, which leaves the process's
        // own environment unchanged for the rows that follow.
        QProcessEnvironment environment;
        environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, page);
        auto *shell = new MainTabShellView(m_coordinator, m_updates, nullptr, environment);
        window.reset(shell);
        // Kept so that the leaf check can leave the backdrop out. It stays null for the other
        // windows, where no widget equals it.
        backdrop = shell->backdrop();
        shell->resize(860, 700);
        shell->show();
    }
    QWidget &shell = *window;
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    // Refreshed only once the window is exposed; the wait after it keeps events running, so that
    // layout work queued by the new data can finish before anything is measured.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QTest::qWait(200);

    // Tab from the first control walks the focus chain once around the window.
    QSet<QWidget *> reached;
    shell.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shell));
    QTest::keyClick(&shell, Qt::Key_Tab);
    // Stops at the first widget seen before: a chain of A, B and C gives A, B, C, A and leaves
    // three in the set. The bound of 400 ends a walk that never comes round.
    for (int i = 0; i < 400 && QApplication::focusWidget(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (reached.contains(focused))
            break;
        reached.insert(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }

    QStringList faults;
    // Lists the widget and its parents from the inside out, then its size: a label "title" in an
    // unnamed window, 80 by 16, gives "QLabel:title/QWidget:/80x16".
    const auto describe = [](QWidget *widget) -> QString {
        QString path;
        for (QWidget *w = widget; w; w = w->parentWidget())
            path += QString::fromLatin1(w->metaObject()->className()) + u":"_s + w->objectName() + u"/"_s;
        return path + QString::number(widget->width()) + u"x"_s + QString::number(widget->height());
    };
    for (QWidget *widget : shell.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&shell) || qobject_cast<QScrollBar *>(widget))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible)
            continue;
        const QString name = accessible->text(QAccessible::Name);
        // A widget that offers the press action counts as a control even if its role is none of
        // the four below.
        const bool pressable =
            accessible->actionInterface() &&
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        const QAccessible::Role role = accessible->role();
        if (pressable || role == QAccessible::Button || role == QAccessible::CheckBox ||
            role == QAccessible::RadioButton || role == QAccessible::PageTab) {
            if (name.trimmed().isEmpty())
                faults << describe(widget) + u": control without a name"_s;
            // Of a set of exclusive choices Tab stops on the chosen one and the arrows
            // move between them, as in any radio group.
            const auto *choice = qobject_cast<QAbstractButton *>(widget);
            // If Tab stopped on the second of three exclusive buttons, the first and third pass
            // too, because they share its parent.
            const bool chosenReached =
                choice && choice->autoExclusive() && std::ranges::any_of(reached, [choice](QWidget *other) {
                    const auto *button = qobject_cast<QAbstractButton *>(other);
                    return button && button->parentWidget() == choice->parentWidget() &&
                           button->autoExclusive();
                });
            if (!reached.contains(widget) && !chosenReached)
                faults << describe(widget) + u": control the keyboard cannot reach"_s;
            // A control is judged by the rules above alone and does not go on to the label and
            // leaf checks.
            continue;
        }
        if (qobject_cast<QLabel *>(widget)) {
            if (static_cast<QLabel *>(widget)->text().isEmpty() == false && name.isEmpty())
                faults << describe(widget) + u": label without a name"_s;
            continue;
        }
        // A painted leaf: something the user sees that is not built of other widgets. A
        // scroll area's viewport and a frame's line are read through their owners.
        const auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
        if ((area && area->viewport() == widget) || role == QAccessible::Border || widget == backdrop)
            continue;
        const bool leaf = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
        if (leaf && name.trimmed().isEmpty())
            faults << describe(widget) + u": painted without a name, role "_s +
                          QString::number(accessible->role());
    }
    // A screen reader reads each container's children in order: that order is the one the
    // eye reads them in, down each column and, within a row, from the left. (A card's side
    // column is read after its main one, as the eye does.)
    const std::function<void(QAccessibleInterface *)> readInOrder = [&](QAccessibleInterface *parent) {
        // Local to each call, so a child is compared only with the sibling read before it, not
        // with items of another container.
        QRect previous;
        QString previousName;
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            if (!child || child->state().invisible)
                continue;
            // Done before the test for an empty rectangle, so the children of a container without
            // a size of its own are still compared.
            readInOrder(child);
            const QRect rect = child->rect();
            if (rect.isEmpty())
                continue;
            const QString name = describeAccessible(child);
            if (previous.isValid()) {
                // With the previous child at x 0 to 99 and y 100 to 119, a child at x 50 to 149
                // and y 60 to 79 shares its column and ends above it, so it is reported. Two that
                // share neither row nor column are not judged.
                const bool sameColumn = rect.left() <= previous.right() && previous.left() <= rect.right();
                const bool sameRow = rect.top() <= previous.bottom() && previous.top() <= rect.bottom();
                if ((sameColumn && rect.bottom() < previous.top()) ||
                    (sameRow && rect.right() < previous.left()))
                    faults << name + u" is read after "_s + previousName + u", which stands after it"_s;
            }
            previous = rect;
            previousName = name;
        }
    };
    readInOrder(QAccessible::queryAccessibleInterface(&shell));

    // Widgets with the same path and size give the same text, which is reported once.
    faults.removeDuplicates();
    if (!faults.isEmpty())
        qWarning().noquote() << faults.join(u'\n');
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
