/*
 * Checks the incident page from register file to painted card. Most tests write records as JSON to
 * a temporary directory, have a coordinator load them, build a page on that coordinator and then
 * compare the rows of the list's model, the counters, the buttons and the accessibility texts with
 * what the records call for. User actions go the other way: a click changes the coordinator's
 * register, and both the page and the file are read back. The paging filter is also tested alone,
 * on a hand-made item model without a coordinator. Set-up and clean-up around each data row give
 * it fresh settings, its own directory and no coordinator until the row loads one.
 */
#include "PictureFixture.h"
#include "Services/IncidentStore.h"
#include "Services/UserDefaults.h"
#include "ViewFixture.h"
#include "Views/CapsuleView.h"
#include "Views/ElidedLabel.h"
#include "Views/IncidentCardDelegate.h"
#include "Views/IncidentCenterView.h"
#include "Views/IncidentFilterModel.h"
#include "Views/IncidentListModel.h"
#include "Views/IncidentListView.h"
#include "Views/MainTabShellView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"
#include "Views/ViewSettings.h"

#include <QAccessible>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimeZone>

using namespace Qt::StringLiterals;

using Scope = IncidentScope;
using Severity = IncidentSeverityFilter;

namespace {

// The fixed first-seen time of the records. The expected card lines spell it out as "Dec 17, 3:04
// PM", so changing it means changing those texts too.
const QDateTime base = QDateTime(QDate(2026, 12, 17), QTime(15, 4, 0), Qt::UTC);

// Builds a full record from the few values a test cares about. The fingerprint joins domain and
// title in lower case, so two records with the same title and domain share one; tests that need
// distinct incidents give them distinct titles.
IncidentRecord incident(const QString &title, DiagnosticSeverity severity, bool resolved,
                        qint64 occurrences = 1, DiagnosticDomain domain = DiagnosticDomain::network,
                        const QString &detail = {})
{
    IncidentRecord record;
    // The id is new on each call, so two records built from the same arguments are not equal.
    // Tests that compare whole records keep the list they passed in.
    record.id = QUuid::createUuid();
    record.domain = domain;
    record.severity = severity;
    record.title = title;
    // The leading :: picks the global rawValue overload for the domain.
    record.fingerprint = ::rawValue(domain).toLower() + u"::"_s + title.toLower();
    record.lastDetail = detail.isEmpty() ? u"Detail of "_s + title : detail;
    record.firstSeen = base;
    // 18 hours and 26 minutes after 3:04 PM is 9:30 AM on the next day, so the first and last
    // times on a card differ in both date and time and cannot be swapped unnoticed.
    record.lastSeen = base.addSecs(3600 * 18 + 26 * 60);
    record.occurrences = occurrences;
    record.isResolved = resolved;
    // The time of resolving is set only for resolved records, one minute after the last sighting.
    // An open record leaves it empty, the state the reopen test expects to find again in the file.
    if (resolved)
        record.resolvedAt = record.lastSeen.addSecs(60);
    return record;
}

// Open and resolved incidents of every severity, in register order.
QList<IncidentRecord> mixedRegister()
{
    // Several tests count on this make-up: four open records come first, then three resolved ones,
    // and "open warning" is at index 1. Two open records, the error with 3 and the info with 2
    // occurrences, were seen more than once. Each title ends in its severity, which the symbol
    // check uses to choose the expected symbol.
    return {
        incident(u"open error"_s, DiagnosticSeverity::error, false, 3),
        incident(u"open warning"_s, DiagnosticSeverity::warning, false, 1),
        incident(u"open info"_s, DiagnosticSeverity::info, false, 2),
        incident(u"open ok"_s, DiagnosticSeverity::ok, false, 1),
        incident(u"resolved error"_s, DiagnosticSeverity::error, true, 5),
        incident(u"resolved warning"_s, DiagnosticSeverity::warning, true, 2),
        incident(u"resolved info"_s, DiagnosticSeverity::info, true, 1),
    };
}

// Returns false when the file cannot be opened or nothing is written. An empty list still
// succeeds, because an empty JSON array has its brackets to write. The file closes when the
// function returns, so its content is on disk before a coordinator is made from it.
bool writeRegister(const QString &path, const QList<IncidentRecord> &records)
{
    QJsonArray array;
    for (const IncidentRecord &record : records)
        array.append(record.toJson());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(array).toJson()) > 0;
}

// Reads the register file independently of the coordinator, so a test can tell a saved change from
// one held only in memory. A file that cannot be opened gives an empty list.
QList<IncidentRecord> readRegister(const QString &path)
{
    // Waiting comes before opening; otherwise a change made just before the call could still be on
    // its way to the file and the old content would be read.
    FileFixture::waitForWrites();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<IncidentRecord> records;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        // Entries that do not parse are dropped, which moves later records to lower indexes. Tests
        // that look at index 1 therefore also rely on the entries before it parsing.
        if (const auto record = IncidentRecord::fromJson(value))
            records.append(*record);
    }
    return records;
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function or, where a
// matching _data slot exists, around each of its rows. State must therefore not be carried from
// one row to the next through the members.
class TestIncidentCenterView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filtersShowTheirIncidentsInRegisterOrder_data();
    void filtersShowTheirIncidentsInRegisterOrder();
    void countersOverTheWholeRegister_data();
    void countersOverTheWholeRegister();
    void emptyStates_data();
    void emptyStates();
    void cardContentAndOccurrenceLine_data();
    void cardContentAndOccurrenceLine();
    void resolveAndReopenRoundTripThroughTheFile_data();
    void resolveAndReopenRoundTripThroughTheFile();
    void refreshWhileShownKeepsTheFilters();
    void filtersResetWhenTheTabIsChosenAnew();
    void notificationSwitch_data();
    void notificationSwitch();
    void rescanStartsARefresh();
    void fullRegisterBecomesCardsInOrder();
    void shownRowsFollowTheirSource_data();
    void shownRowsFollowTheirSource();
    void controlsAreNamedAndReachable();
    void pictures();

private:
    // A coordinator whose register is loaded from a file holding these records.
    void useRegister(const QList<IncidentRecord> &records);
    static QStringList shownTitles(IncidentCenterView *page);
    // The row of the shown card with this title.
    static QModelIndex shownRow(IncidentCenterView *page, const QString &title);

    // Holds the incidents.json of the current row. It is made in init and released in cleanup, so
    // each row starts without a register file.
    FileFixture::TemporaryDir m_dir;
    // Owned here and deleted by hand. It is null until useRegister makes one, and stays null in
    // tests that never call that helper.
    DashboardViewModel *m_coordinator = nullptr;
};

void TestIncidentCenterView::initTestCase()
{
    // The expected dates and times use American English forms such as "3:04 PM". Without a fixed
    // default locale the texts would depend on the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestIncidentCenterView::init()
{
    ViewFixture::clearSettings();
    // Written after the settings are cleared, since clearing first would otherwise take this value
    // away again. Many tests look at the page directly after a click and leave no time for
    // movement to finish.
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);
    m_dir = ViewFixture::makeTemporaryDir();
}

void TestIncidentCenterView::cleanup()
{
    // A refresh may still be running here, as after the rescan test, so the coordinator is brought
    // to rest before it is deleted. The directory goes last because the coordinator was built on
    // its path.
    if (m_coordinator) {
        ViewFixture::waitIdle(m_coordinator);
        delete m_coordinator;
        m_coordinator = nullptr;
    }
    m_dir.reset();
}

// The file has to be in place before the coordinator is made, because that is where its register
// is loaded from. A coordinator from an earlier call is deleted first. A failed check returns only
// from this helper, not from the test that called it.
void TestIncidentCenterView::useRegister(const QList<IncidentRecord> &records)
{
    QVERIFY(writeRegister(m_dir->filePath(u"incidents.json"_s), records));
    delete m_coordinator;
    m_coordinator = ViewFixture::makeCoordinator(m_dir->path());
    // Compares whole records, so a field lost or altered on the way through JSON fails here rather
    // than later as a puzzling difference on the page.
    QCOMPARE(m_coordinator->incidents(), records);
}

// Reads the list's own model rather than the coordinator, so the result is limited by the filters
// and by how many rows have been revealed so far.
QStringList TestIncidentCenterView::shownTitles(IncidentCenterView *page)
{
    QStringList titles;
    const QAbstractItemModel *rows = page->incidentList()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        titles.append(rows->index(row, 0).data().toString());
    return titles;
}

// Searches from the first row for at most one exact match. The index is invalid when no shown row
// has the title, so callers test it before using its row number.
QModelIndex TestIncidentCenterView::shownRow(IncidentCenterView *page, const QString &title)
{
    const QModelIndexList found = page->incidentList()->model()->match(
        page->incidentList()->model()->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// Scope and severity are given as the tags of the picker segments, because the test clicks those
// segments by tag.
void TestIncidentCenterView::filtersShowTheirIncidentsInRegisterOrder_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QStringList>("titles");
    // Info and ok have no severity filter of their own. They appear here under "all" and must be
    // missing from the warning and error rows below.
    QTest::newRow("defaults: active, all")
        << u"active"_s << u"all"_s
        << QStringList{u"open error"_s, u"open warning"_s, u"open info"_s, u"open ok"_s};
    QTest::newRow("all, all") << u"all"_s << u"all"_s
                              << QStringList{u"open error"_s,   u"open warning"_s,   u"open info"_s,
                                             u"open ok"_s,      u"resolved error"_s, u"resolved warning"_s,
                                             u"resolved info"_s};
    QTest::newRow("all, warnings") << u"all"_s << u"warning"_s
                                   << QStringList{u"open warning"_s, u"resolved warning"_s};
    QTest::newRow("active, errors") << u"active"_s << u"error"_s << QStringList{u"open error"_s};
    QTest::newRow("resolved, all") << u"resolved"_s << u"all"_s
                                   << QStringList{u"resolved error"_s, u"resolved warning"_s,
                                                  u"resolved info"_s};
    QTest::newRow("resolved, errors") << u"resolved"_s << u"error"_s << QStringList{u"resolved error"_s};
    QTest::newRow("resolved, warnings")
        << u"resolved"_s << u"warning"_s << QStringList{u"resolved warning"_s};
}

// Checks each filter pair twice: on the rows of the list and on filteredIncidents. The two agree
// here because seven records are fewer than the 30 rows a page shows at first; for longer
// registers the list may hold only the beginning of the filtered records.
void TestIncidentCenterView::filtersShowTheirIncidentsInRegisterOrder()
{
    QFETCH(QString, scope);
    QFETCH(QString, severity);
    QFETCH(QStringList, titles);
    useRegister(mixedRegister());
    IncidentCenterView page(m_coordinator);
    page.resize(900, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The starting filters are checked first, so every row begins from the same known state. In
    // the "defaults" row the clicks then hit segments that are already selected and must change
    // nothing.
    QCOMPARE(page.scopePicker()->selectedTag(), u"active"_s);
    QCOMPARE(page.severityPicker()->selectedTag(), u"all"_s);
    // Through the segments, as the user picks them.
    page.scopePicker()->segment(scope)->click();
    page.severityPicker()->segment(severity)->click();
    QCOMPARE(shownTitles(&page), titles);
    QStringList filtered;
    for (const IncidentRecord &record : page.filteredIncidents())
        filtered.append(record.title);
    QCOMPARE(filtered, titles);
    QVERIFY(page.emptyCard()->isHidden());
    // Info and ok incidents keep their own symbols under All.
    const QAbstractItemModel *rows = page.incidentList()->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString title = rows->index(row, 0).data().toString();
        const QString symbol = rows->index(row, 0).data(IncidentListModel::symbolRole).toString();
        // The expected symbol comes from the last word of the title; the final branch is left for
        // the titles ending in "error". This ties the symbol to severity alone, as open and
        // resolved records of one severity expect the same one.
        if (title.endsWith(u"info"_s))
            QCOMPARE(symbol, u"info.circle.fill"_s);
        else if (title.endsWith(u"ok"_s))
            QCOMPARE(symbol, u"checkmark.seal.fill"_s);
        else if (title.endsWith(u"warning"_s))
            QCOMPARE(symbol, u"exclamationmark.triangle.fill"_s);
        else
            QCOMPARE(symbol, u"xmark.octagon.fill"_s);
    }
}

// The three counts are active, resolved and recurring, in that order. Recurring means open and
// seen more than once, so a recurring record is counted as active as well.
void TestIncidentCenterView::countersOverTheWholeRegister_data()
{
    QTest::addColumn<QList<IncidentRecord>>("records");
    QTest::addColumn<QStringList>("counts");
    QTest::newRow("empty") << QList<IncidentRecord>{} << QStringList{u"0"_s, u"0"_s, u"0"_s};
    QTest::newRow("open once is active, not recurring")
        << QList<IncidentRecord>{incident(u"a"_s, DiagnosticSeverity::warning, false, 1)}
        << QStringList{u"1"_s, u"0"_s, u"0"_s};
    // Five occurrences would make an open record recurring, but being resolved takes it out of
    // that count.
    QTest::newRow("resolved five times is resolved only")
        << QList<IncidentRecord>{incident(u"a"_s, DiagnosticSeverity::error, true, 5)}
        << QStringList{u"0"_s, u"1"_s, u"0"_s};
    QTest::newRow("open twice recurs")
        << QList<IncidentRecord>{incident(u"a"_s, DiagnosticSeverity::warning, false, 2)}
        << QStringList{u"1"_s, u"0"_s, u"1"_s};
    // Four open, three resolved, and two recurring: "open error" with 3 and "open info" with 2.
    // The resolved records with 5 and 2 occurrences do not add to the last number.
    QTest::newRow("mixed") << mixedRegister() << QStringList{u"4"_s, u"3"_s, u"2"_s};
}

// Narrows the list to errors under each scope and expects the same counts each time. For the mixed
// register at most two cards pass such a filter, so counters taken from the shown rows would give
// smaller numbers.
void TestIncidentCenterView::countersOverTheWholeRegister()
{
    QFETCH(QList<IncidentRecord>, records);
    QFETCH(QStringList, counts);
    useRegister(records);
    IncidentCenterView page(m_coordinator);
    // The counters ignore the filters.
    for (Scope scope : IncidentFilter::allScopes) {
        page.setScope(scope);
        page.setSeverityFilter(Severity::error);
        QCOMPARE((QStringList{page.activeCounter()->text(), page.resolvedCounter()->text(),
                              page.recurringCounter()->text()}),
                 counts);
    }
}

// Covers both reasons for an empty list: a register without records, which is empty under every
// filter pair, and records that the chosen filters leave out.
void TestIncidentCenterView::emptyStates_data()
{
    QTest::addColumn<QList<IncidentRecord>>("records");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<bool>("empty");
    for (Scope scope : IncidentFilter::allScopes) {
        for (Severity severity : IncidentFilter::allSeverityFilters) {
            const QString scopeText = IncidentFilter::rawValue(scope);
            const QString severityText = IncidentFilter::rawValue(severity);
            // The row names carry both raw values, which keeps them distinct and shows in the test
            // output which pair failed.
            QTest::addRow("empty register, %s, %s", qPrintable(scopeText), qPrintable(severityText))
                << QList<IncidentRecord>{} << scopeText << severityText << true;
        }
    }
    // With nothing open, the default scope finds no card although the register holds two records.
    // Changing the scope to resolved is enough to bring them back.
    const QList<IncidentRecord> onlyResolved{incident(u"a"_s, DiagnosticSeverity::warning, true, 1),
                                             incident(u"b"_s, DiagnosticSeverity::error, true, 4)};
    QTest::newRow("only resolved, defaults") << onlyResolved << u"active"_s << u"all"_s << true;
    QTest::newRow("only resolved, resolved") << onlyResolved << u"resolved"_s << u"all"_s << false;
    const QList<IncidentRecord> onlyInfo{incident(u"i"_s, DiagnosticSeverity::info, false, 1),
                                         incident(u"o"_s, DiagnosticSeverity::ok, false, 1)};
    // Neither the warning nor the error filter takes in info or ok records, so these two can only
    // be reached under "all".
    QTest::newRow("info and ok under warnings") << onlyInfo << u"all"_s << u"warning"_s << true;
    QTest::newRow("info and ok under errors") << onlyInfo << u"all"_s << u"error"_s << true;
    QTest::newRow("info and ok under all") << onlyInfo << u"all"_s << u"all"_s << false;
}

// The page is shown before visibility is checked, because a widget's isVisible is false as long as
// its window is hidden. The empty card, the absence of rows and the hidden list must then all
// agree.
void TestIncidentCenterView::emptyStates()
{
    QFETCH(QList<IncidentRecord>, records);
    QFETCH(QString, scope);
    QFETCH(QString, severity);
    QFETCH(bool, empty);
    useRegister(records);
    IncidentCenterView page(m_coordinator);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Unwrapped without a check: the data rows hold only raw values that name a scope or a
    // severity filter.
    page.setScope(*IncidentFilter::scopeFromRawValue(scope));
    page.setSeverityFilter(*IncidentFilter::severityFilterFromRawValue(severity));
    QCOMPARE(page.emptyCard()->isVisible(), empty);
    QCOMPARE(shownTitles(&page).isEmpty(), empty);
    QCOMPARE(page.incidentList()->isVisible(), !empty);
    QStringList texts;
    // Labels are gathered by type, plain ones before elided ones, and the expected list follows
    // that order. The texts are compared in the non-empty rows too, so the hidden card must
    // already carry them.
    for (QLabel *label : page.emptyCard()->findChildren<QLabel *>())
        texts.append(label->text());
    for (ElidedLabel *label : page.emptyCard()->findChildren<ElidedLabel *>())
        texts.append(label->text());
    QCOMPARE(texts, (QStringList{u"No incidents in this filter"_s,
                                 u"Try changing scope or run additional scans."_s}));
    QCOMPARE(page.resolvedCounter()->text(), QString::number(m_coordinator->resolvedIncidentCount()));
}

// The numbers are given as qint64 because a data value must have exactly the type of its column; a
// plain int would be refused when the row is added.
void TestIncidentCenterView::cardContentAndOccurrenceLine_data()
{
    QTest::addColumn<qint64>("occurrences");
    QTest::addColumn<bool>("resolved");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("button");
    QTest::newRow("once") << qint64(1) << false
                          << u"Network • 1 occurrence • First Dec 17, 3:04 PM • Last Dec 18, 9:30 AM"_s
                          << u"Active"_s << u"Mark Resolved"_s;
    QTest::newRow("three times")
        << qint64(3) << false << u"Network • 3 occurrences • First Dec 17, 3:04 PM • Last Dec 18, 9:30 AM"_s
        << u"Active"_s << u"Mark Resolved"_s;
    // A count of zero is shown as it was loaded, with the plural "occurrences", and not raised to
    // one. This row is also the resolved case, so its badge and button differ from the rows above.
    QTest::newRow("zero, from a hand-edited file")
        << qint64(0) << true << u"Network • 0 occurrences • First Dec 17, 3:04 PM • Last Dec 18, 9:30 AM"_s
        << u"Resolved"_s << u"Reopen"_s;
}

// Follows one record through the line builder, the model roles, the row's button, the
// accessibility texts and the card geometry. The scope is set to all so that the resolved row is
// shown as well.
void TestIncidentCenterView::cardContentAndOccurrenceLine()
{
    QFETCH(qint64, occurrences);
    QFETCH(bool, resolved);
    QFETCH(QString, line);
    QFETCH(QString, badge);
    QFETCH(QString, button);
    // Twelve repeats of a 35-character sentence make 420 characters, enough to need at least three
    // lines at the narrow width checked at the end.
    const QString detail = u"The default route answered slowly. "_s.repeated(12);
    useRegister({incident(u"Slow route"_s, DiagnosticSeverity::warning, resolved, occurrences,
                          DiagnosticDomain::network, detail)});
    IncidentCenterView page(m_coordinator);
    page.resize(860, 700);
    page.setScope(Scope::all);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(IncidentListModel::occurrenceLine(m_coordinator->incidents().first()), line);
    IncidentListView *list = page.incidentList();
    QCOMPARE(shownTitles(&page), QStringList{u"Slow route"_s});
    const QModelIndex card = list->model()->index(0, 0);
    QCOMPARE(card.data(IncidentListModel::detailRole).toString(), detail);
    QCOMPARE(card.data(IncidentListModel::occurrenceLineRole).toString(), line);
    QCOMPARE(card.data(IncidentListModel::badgeRole).toString(), badge);
    // The expected badge colour depends on the resolved state only: green when resolved, orange
    // while active.
    QCOMPARE(card.data(IncidentListModel::badgeColorRole).value<QColor>(),
             Theme::named(resolved ? Theme::NamedColor::green : Theme::NamedColor::orange));
    QPushButton *rowButton = list->rowButton(0);
    QVERIFY(rowButton);
    QCOMPARE(rowButton->text(), button);
    // The button's name is just its action, which would be the same on many cards. The incident's
    // title in the description is what tells them apart.
    QCOMPARE(QAccessible::queryAccessibleInterface(rowButton)->text(QAccessible::Name), button);
    QCOMPARE(QAccessible::queryAccessibleInterface(rowButton)->text(QAccessible::Description),
             u"Slow route"_s);
    // What is drawn is read out too: the row names its title and describes the rest.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(list)->child(0);
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), u"Slow route"_s);
    QVERIFY(row->text(QAccessible::Description).contains(detail));
    QVERIFY(row->text(QAccessible::Description).contains(line));
    QVERIFY(row->text(QAccessible::Description).contains(badge));
    // The card is wrapped anew for each width: at the narrowest window the long detail
    // wraps in full within the card, the button below it.
    for (const int width : {1100, 860}) {
        page.resize(width, 700);
        // Delivers the layout requests posted by the resize now. Without this the geometry below
        // could still belong to the previous width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect rect = list->visualRect(card);
        // Computes the layout afresh for the row's present width and then holds the real row
        // against it. If the list kept the height from the other width, the heights would differ.
        const IncidentCardDelegate::CardLayout layout = list->cardDelegate()->cardLayout(card, rect.width());
        QCOMPARE(rect.width(), list->viewport()->width());
        QCOMPARE(rect.height(), layout.height);
        // With one card the list is exactly as tall as that card, so it needs no scrolling of its
        // own.
        QCOMPARE(list->height(), rect.height());
        QVERIFY(list->geometry().right() <= page.scaffold()->column()->width());
        QVERIFY(rowButton->geometry().top() > rect.top() + layout.occurrencesTop);
        // Keeps the button more than 8 pixels above the bottom edge of the card, while the check
        // before it keeps it below the start of the occurrence line.
        QVERIFY(rowButton->geometry().bottom() < rect.bottom() - 8);
        // The line count is checked at 860 only; at 1100 the same text may take fewer lines.
        if (width == 860)
            QVERIFY(layout.detailLines >= 3);
    }
}

void TestIncidentCenterView::resolveAndReopenRoundTripThroughTheFile_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<bool>("staysShown");
    QTest::newRow("scope active: the card leaves") << u"active"_s << false;
    QTest::newRow("scope all: the card stays in place") << u"all"_s << true;
}

// Resolves "open warning", reopens it, and after each step compares the register, the file and the
// page. Both scopes end in the same checks, though in the active scope the card first has to be
// brought back.
void TestIncidentCenterView::resolveAndReopenRoundTripThroughTheFile()
{
    QFETCH(QString, scope);
    QFETCH(bool, staysShown);
    useRegister(mixedRegister());
    const QString file = m_dir->filePath(u"incidents.json"_s);
    IncidentCenterView page(m_coordinator);
    page.setScope(*IncidentFilter::scopeFromRawValue(scope));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QStringList before = shownTitles(&page);
    // The position is 1 in both scopes, since the open records come first in the register.
    const int position = int(before.indexOf(u"open warning"_s));
    QVERIFY(position >= 0);

    // Looks the row up by title at the time of the call, since row numbers move when a card
    // leaves. It gives null when the title is not shown.
    auto buttonOf = [&](const QString &title) -> QPushButton * {
        const QModelIndex row = shownRow(&page, title);
        return row.isValid() ? page.incidentList()->rowButton(row.row()) : nullptr;
    };
    QPushButton *button = buttonOf(u"open warning"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"Mark Resolved"_s);
    QTest::mouseClick(button, Qt::LeftButton);

    // At once: the register, its file and the counters.
    const IncidentRecord changed = m_coordinator->incidents().at(1);
    QCOMPARE(changed.title, u"open warning"_s);
    QVERIFY(changed.isResolved);
    QVERIFY(changed.resolvedAt.has_value());
    QCOMPARE(readRegister(file).at(1).isResolved, true);
    QVERIFY(readRegister(file).at(1).resolvedAt.has_value());
    // One record moved from active to resolved: 4 and 3 became 3 and 4.
    QCOMPARE(page.activeCounter()->text(), u"3"_s);
    QCOMPARE(page.resolvedCounter()->text(), u"4"_s);
    if (!staysShown) {
        // Only the resolved card may go and the rest keep their order: "open error", "open info",
        // "open ok". The scope is then widened to all so that the card can be found again.
        QStringList expected = before;
        expected.removeAt(position);
        QCOMPARE(shownTitles(&page), expected);
        page.setScope(Scope::all);
    } else {
        QCOMPARE(shownTitles(&page), before);
    }
    // Both branches arrive here with the scope at all, so a row number equals the index in the
    // register.
    const QModelIndex card = page.incidentList()->model()->index(1, 0);
    QCOMPARE(card.data().toString(), u"open warning"_s);
    QCOMPARE(card.data(IncidentListModel::badgeRole).toString(), u"Resolved"_s);
    QCOMPARE(card.data(IncidentListModel::badgeColorRole).value<QColor>(),
             Theme::named(Theme::NamedColor::green));
    QPushButton *reopen = page.incidentList()->rowButton(1);
    QCOMPARE(reopen->text(), u"Reopen"_s);

    reopen->click();
    QVERIFY(!m_coordinator->incidents().at(1).isResolved);
    QVERIFY(!readRegister(file).at(1).isResolved);
    QVERIFY(!readRegister(file).at(1).resolvedAt.has_value());
    // Reopening is not a new sighting: it must leave the number of occurrences and the last-seen
    // time as they were.
    QCOMPARE(m_coordinator->incidents().at(1).occurrences, changed.occurrences);
    QCOMPARE(m_coordinator->incidents().at(1).lastSeen, changed.lastSeen);
    QCOMPARE(page.activeCounter()->text(), u"4"_s);
    QCOMPARE(page.incidentList()->rowButton(1)->text(), u"Mark Resolved"_s);
    // A new store reads back what the page shows.
    IncidentStore reread(file);
    QCOMPARE(reread.records(), m_coordinator->incidents());
}

// A refresh changes the register under a page that is showing a filtered part of it. The chosen
// scope and severity must outlast that, and the rows must follow the new register.
void TestIncidentCenterView::refreshWhileShownKeepsTheFilters()
{
    useRegister(mixedRegister());
    IncidentCenterView page(m_coordinator);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.scopePicker()->segment(u"resolved"_s)->click();
    page.severityPicker()->segment(u"error"_s)->click();
    QCOMPARE(shownTitles(&page), QStringList{u"resolved error"_s});
    // The refresh's merge closes the open incidents it did not see, so "open error" joins.
    QVERIFY(ViewFixture::refreshAndWait(m_coordinator));
    QCOMPARE(page.scope(), Scope::resolved);
    QCOMPARE(page.severityFilter(), Severity::error);
    QCOMPARE(page.scopePicker()->selectedTag(), u"resolved"_s);
    QCOMPARE(page.severityPicker()->selectedTag(), u"error"_s);
    QStringList expected;
    // Worked out from the register after the refresh, because the refresh may change more than the
    // seven records that were loaded.
    for (const IncidentRecord &record : m_coordinator->incidents()) {
        if (record.isResolved && record.severity == DiagnosticSeverity::error)
            expected.append(record.title);
    }
    // Makes sure the refresh really changed the filtered rows. Without it, a list that simply
    // stayed at "resolved error" could pass together with an unchanged register.
    QVERIFY(expected.contains(u"open error"_s));
    QCOMPARE(shownTitles(&page), expected);
}

void TestIncidentCenterView::filtersResetWhenTheTabIsChosenAnew()
{
    useRegister(mixedRegister());
    // Declared before the shell, which receives it as a plain pointer, so that it outlives the
    // shell when the locals are destroyed in reverse order.
    std::unique_ptr<AppUpdateService> updates(ViewFixture::makeUpdateService());
    MainTabShellView shell(m_coordinator, updates.get(), nullptr, QProcessEnvironment());
    shell.tabButton(AppTab::incidents)->click();
    auto *page = qobject_cast<IncidentCenterView *>(shell.currentPage());
    QVERIFY(page);
    page->scopePicker()->segment(u"all"_s)->click();
    page->severityPicker()->segment(u"warning"_s)->click();
    // Choosing the tab shown keeps the page and its filters.
    shell.tabButton(AppTab::incidents)->click();
    QCOMPARE(shell.currentPage(), page);
    QCOMPARE(page->scope(), Scope::all);

    // Going to another tab and back must give a new page with the default filters. From here on
    // the old page is used only as an address to compare with and is not read, since it may no
    // longer exist.
    shell.tabButton(AppTab::why)->click();
    shell.tabButton(AppTab::incidents)->click();
    auto *fresh = qobject_cast<IncidentCenterView *>(shell.currentPage());
    QVERIFY(fresh);
    QVERIFY(fresh != page);
    QCOMPARE(fresh->scope(), Scope::active);
    QCOMPARE(fresh->severityFilter(), Severity::all);
    QCOMPARE(fresh->scopePicker()->selectedTag(), u"active"_s);
    QCOMPARE(fresh->severityPicker()->selectedTag(), u"all"_s);
}

// An invalid QVariant stands for a key that is not stored, which the switch has to show as on.
void TestIncidentCenterView::notificationSwitch_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shownOn");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

// The key is arranged after the coordinator is made and before the page is built, because the
// coordinator may write it and the new page is expected to show it at once.
void TestIncidentCenterView::notificationSwitch()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, shownOn);
    useRegister({});
    // The coordinator writes true when the key is absent; put the case back as the row wants it.
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    if (stored.isValid())
        settings.setValue(IncidentCenterView::notificationsKey, stored);
    else
        settings.remove(IncidentCenterView::notificationsKey);
    IncidentCenterView page(m_coordinator);
    ToggleSwitch *toggle = page.notificationSwitch();
    QCOMPARE(toggle->isChecked(), shownOn);
    toggle->click();
    // Comparing optionals tells a stored false from a missing key. In the "absent" row the first
    // click must store false and the second an explicit true, not go back to having no key.
    QCOMPARE(UserDefaults::boolean(IncidentCenterView::notificationsKey), std::optional<bool>(!shownOn));
    toggle->click();
    QCOMPARE(UserDefaults::boolean(IncidentCenterView::notificationsKey), std::optional<bool>(shownOn));
    // Flipping it starts nothing.
    QVERIFY(!m_coordinator->isScanning());
}

// The scan must have begun by the time the click returns. It is not waited for here and is still
// running when the test ends; cleanup lets it finish before deleting the coordinator.
void TestIncidentCenterView::rescanStartsARefresh()
{
    useRegister({});
    IncidentCenterView page(m_coordinator);
    QCOMPARE(page.rescanButton()->text(), u"Rescan"_s);
    QVERIFY(!m_coordinator->isScanning());
    page.rescanButton()->click();
    QVERIFY(m_coordinator->isScanning());
}

// Fills the register to its limit to check the paging: 30 cards at first, 30 more when the page is
// scrolled to its end, and at last every record the filters let through, in register order.
void TestIncidentCenterView::fullRegisterBecomesCardsInOrder()
{
    QList<IncidentRecord> records;
    for (int i = 0; i < int(IncidentStore::maximumRecords); ++i) {
        // The first 500 records are open and the rest resolved, so the default scope ends at
        // exactly 500 cards. Every third record is an error, so both severity filters have
        // matches.
        const bool resolved = i >= 500;
        records.append(incident(u"incident %1"_s.arg(i, 3, 10, QChar(u'0')),
                                i % 3 == 0 ? DiagnosticSeverity::error : DiagnosticSeverity::warning,
                                resolved, 1 + i % 4));
    }
    useRegister(records);
    IncidentCenterView page(m_coordinator);
    page.resize(900, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The first screenful is there at once; the rest is made meanwhile.
    QVERIFY(shownTitles(&page).size() >= 10);
    // Gives the first titles of what the current filters let through. A count beyond the end gives
    // the titles there are, so 30 also works for a short result, and -1 gives them all.
    const auto expectedTitles = [&](qsizetype count) {
        QStringList titles;
        for (const IncidentRecord &record : page.filteredIncidents())
            titles.append(record.title);
        return titles.mid(0, count);
    };
    // A long list shows its first cards, then more each time the page reaches its end.
    QCOMPARE(shownTitles(&page), expectedTitles(30));
    QVERIFY(page.hasMoreToReveal());
    QScrollBar *scroll = page.scaffold()->verticalScrollBar();
    // Uses the scroll bar rather than revealMore, so the link between reaching the end and showing
    // more is tested too. The next comparison retries, as the new rows may need the event loop to
    // run.
    scroll->setValue(scroll->maximum());
    QTRY_COMPARE(shownTitles(&page), expectedTitles(60));
    while (page.hasMoreToReveal())
        page.revealMore();
    QCOMPARE(shownTitles(&page), expectedTitles(500));
    for (Scope scope : IncidentFilter::allScopes) {
        for (Severity severity : IncidentFilter::allSeverityFilters) {
            // Scope and severity are set one after the other, and the reveal count must be back at
            // its first step after both, though the combination before had been revealed to its
            // end.
            page.setScope(scope);
            page.setSeverityFilter(severity);
            // A new filter starts again from the top of its list.
            QCOMPARE(shownTitles(&page), expectedTitles(30));
            while (page.hasMoreToReveal())
                page.revealMore();
            QCOMPARE(shownTitles(&page), expectedTitles(-1));
        }
    }
}

// The filter under test shows three rows at a time and starts with open incidents only. The last
// column says whether matching rows remain beyond those shown.
void TestIncidentCenterView::shownRowsFollowTheirSource_data()
{
    // Each letter an incident of that title, open when lower case, resolved when upper case.
    QTest::addColumn<QString>("source");
    // Steps, one after another: "resolve x", "reopen x", "add x" (at the top), "more", "all".
    QTest::addColumn<QStringList>("steps");
    // The shown titles joined into one string. A letter keeps its case when its incident is
    // resolved or reopened, because only the state changes and not the title.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("more");
    QTest::newRow("first step only") << u"abcde"_s << QStringList{} << u"abc"_s << true;
    // B is resolved and hidden by the starting filter, which leaves two rows for a step of three
    // and therefore nothing more to show.
    QTest::newRow("fewer than a step") << u"aBc"_s << QStringList{} << u"ac"_s << false;
    QTest::newRow("a shown row leaving lets the next one in")
        << u"abcde"_s << QStringList{u"resolve b"_s} << u"acd"_s << true;
    // Both waiting rows stop matching, so the three shown rows stay as they are but the "more"
    // flag must still drop to false.
    QTest::newRow("the last rows leaving leave nothing more")
        << u"abcde"_s << QStringList{u"resolve d"_s, u"resolve e"_s} << u"abc"_s << false;
    // At first a, c and d are shown. Reopened, B takes its place between a and c, and d falls
    // behind the limit of three.
    QTest::newRow("a row joining above pushes the last one out")
        << u"aBcde"_s << QStringList{u"reopen B"_s} << u"aBc"_s << true;
    QTest::newRow("a row added at the top pushes the last one out")
        << u"abcd"_s << QStringList{u"add z"_s} << u"zab"_s << true;
    QTest::newRow("more shows the next step after the shown rows")
        << u"abcdefg"_s << QStringList{u"more"_s} << u"abcdef"_s << true;
    // Two calls raise the limit from 3 to 6 and then past the seven rows there are, so everything
    // is shown and nothing remains.
    QTest::newRow("more up to the end")
        << u"abcdefg"_s << QStringList{u"more"_s, u"more"_s} << u"abcdefg"_s << false;
    // Open are a, c, e, f and g, all shown after "more". Switching to all sets the limit back to
    // three and lets B and D in, so the rows are a, B, c.
    QTest::newRow("a new filter starts from the first step")
        << u"aBcDefg"_s << QStringList{u"more"_s, u"all"_s} << u"aBc"_s << true;
}

// Runs the filter on a plain item model, which makes it possible to change, insert and re-filter
// single rows in small numbers and to see the row limit at work without a page.
void TestIncidentCenterView::shownRowsFollowTheirSource()
{
    QFETCH(QString, source);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(bool, more);
    const auto record = [](QChar letter) {
        return incident(QString(letter), DiagnosticSeverity::warning, letter.isUpper());
    };
    QStandardItemModel rows;
    const auto item = [](const IncidentRecord &incident) {
        auto *row = new QStandardItem(incident.title);
        // The filter needs the whole record under this role, while the item's text serves as the
        // title that is read back at the end.
        row->setData(QVariant::fromValue(incident), IncidentListModel::recordRole);
        return row;
    };
    for (QChar letter : source)
        rows.appendRow(item(record(letter)));
    IncidentFilterModel filter(3);
    filter.setSourceModel(&rows);
    for (const QString &step : steps) {
        // Everything after the first space, so "resolve b" gives "b". For "more" and "all" it is
        // empty, and those steps use neither the title nor the rows found for it.
        const QString title = step.section(u' ', 1);
        const QList<QStandardItem *> found = rows.findItems(title);
        if (step.startsWith(u"resolve"_s) || step.startsWith(u"reopen"_s)) {
            // The search is exact and respects case, so "B" does not find "b". A title has to
            // occur once in the source for a step to be clear about which row it changes.
            QCOMPARE(found.size(), 1);
            // The value is a copy. It has to be stored back in the item, because that is what
            // makes the model announce the change to the filter.
            auto changed = found.first()->data(IncidentListModel::recordRole).value<IncidentRecord>();
            changed.isResolved = step.startsWith(u"resolve"_s);
            found.first()->setData(QVariant::fromValue(changed), IncidentListModel::recordRole);
        } else if (step.startsWith(u"add"_s)) {
            // The new row goes in above all others, and the model takes ownership of the item.
            rows.insertRow(0, item(record(title.at(0))));
        } else if (step == u"more"_s) {
            filter.showMore();
        } else if (step == u"all"_s) {
            filter.setFilter({IncidentScope::all, IncidentSeverityFilter::all});
        }
    }
    QString titles;
    for (int row = 0; row < filter.rowCount(); ++row)
        titles += filter.index(row, 0).data().toString();
    QCOMPARE(titles, shown);
    QCOMPARE(filter.hasMore(), more);
}

// Checks that each button has an accessible name and accepts Tab, that the focus order matches the
// order on the page, and that acting on a row by keyboard keeps the focus there.
void TestIncidentCenterView::controlsAreNamedAndReachable()
{
    // A hand-edited file may hold resolved incidents before open ones; the cards the
    // default filter shows are made first.
    QList<IncidentRecord> records = mixedRegister();
    // Moves the first four records to the back. The order becomes three resolved and then four
    // open ones, so "resolved error" is in row 0.
    std::rotate(records.begin(), records.begin() + 4, records.end());
    useRegister(records);
    IncidentCenterView page(m_coordinator);
    page.setScope(Scope::all);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QList<QAbstractButton *> controls = page.findChildren<QAbstractButton *>();
    int rowButtons = 0;
    for (QAbstractButton *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
        if (control->objectName() == u"incidentButton"_s) {
            ++rowButtons;
            QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
        }
    }
    // One button for each of the seven records. The count also shows that the checks in the loop
    // did reach the row buttons.
    QCOMPARE(rowButtons, 7);
    QCOMPARE(QAccessible::queryAccessibleInterface(page.notificationSwitch())->text(QAccessible::Name),
             u"Guardrail Notifications"_s);
    // The keyboard reaches the switch, every segment, Rescan and the row buttons in the order
    // they stand, whatever order the cards were made in.
    page.setScope(Scope::resolved);
    page.setScope(Scope::all);
    QStringList walked;
    QWidget *widget = page.notificationSwitch();
    // Follows the focus chain from the switch until it comes round to it again. The limit of 40
    // steps ends the walk even if it never does.
    for (int i = 0; i < 40 && widget; ++i) {
        // The chain also links widgets that are hidden, do not accept Tab or lie outside the page,
        // so these are passed over.
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && page.isAncestorOf(widget)) {
            // A row's button says which incident it acts on.
            if (widget->objectName() == u"incidentButton"_s)
                walked.append(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description));
            else
                walked.append(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name));
        }
        widget = widget->nextInFocusChain();
        if (widget == page.notificationSwitch())
            break;
    }
    // "All" stands twice because both pickers begin with it, the scope picker first and the
    // severity picker after it. With the seven titles added, 15 stops are expected.
    QStringList expected{u"Guardrail Notifications"_s,
                         u"All"_s,
                         u"Active"_s,
                         u"Resolved"_s,
                         u"All"_s,
                         u"Warnings"_s,
                         u"Errors"_s,
                         u"Rescan"_s};
    for (const IncidentRecord &record : std::as_const(records))
        expected.append(record.title);
    // Only the beginning is compared, so further stops after the row buttons are allowed.
    QCOMPARE(walked.mid(0, expected.size()), expected);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page.incidentList());
    QCOMPARE(list->childCount(), int(records.size()));
    // With the scope at all, the list's accessible children match the rotated records one to one.
    // Each description has to open with the severity, which the title does not have to say.
    for (int row = 0; row < list->childCount(); ++row) {
        const QString description = list->child(row)->text(QAccessible::Description);
        QCOMPARE(list->child(row)->text(QAccessible::Name), records.at(row).title);
        QVERIFY2(description.startsWith(u"Error. "_s) || description.startsWith(u"Warning. "_s) ||
                     description.startsWith(u"Info. "_s) || description.startsWith(u"OK. "_s),
                 qPrintable(description));
    }
    // Space on a row's button acts on its incident; the keyboard stays on that row.
    QPushButton *first = page.incidentList()->rowButton(0);
    first->setFocus(Qt::TabFocusReason);
    QVERIFY(first->hasFocus());
    QCOMPARE(first->text(), u"Reopen"_s);
    QTest::keyClick(first, Qt::Key_Space);
    QVERIFY(!m_coordinator->incidents().at(0).isResolved);
    // It must be the same button object as before with a new text. A replaced button would lose
    // the focus, and a keyboard user would have to find the row again.
    QCOMPARE(page.incidentList()->rowButton(0), first);
    QCOMPARE(first->text(), u"Mark Resolved"_s);
    QVERIFY(first->hasFocus());
}

// Saves pictures for a person to look at. The checks cover only whether they could be saved, not
// how they look. The records mix domains, severities, states and text lengths, including one
// detail that is long enough to wrap.
void TestIncidentCenterView::pictures()
{
    QList<IncidentRecord> records = {
        incident(
            u"iCloud uploads are stalled"_s, DiagnosticSeverity::error, false, 4, DiagnosticDomain::iCloud,
            u"3 files in Client Work have been uploading for more than 20 minutes without progress; the "
            u"cloud agent may be stuck or the network may be filtering its traffic. Keep the machine awake "
            u"and check the sync client."_s),
        incident(u"Disk nearly full"_s, DiagnosticSeverity::error, false, 1, DiagnosticDomain::storage,
                 u"Only 4.2 GB free on the system volume."_s),
        incident(u"Default route missing"_s, DiagnosticSeverity::warning, false, 2, DiagnosticDomain::network,
                 u"No default route could be read."_s),
        incident(u"Finder extension not running"_s, DiagnosticSeverity::warning, false, 1,
                 DiagnosticDomain::finder, u"The file manager's sync badges are off."_s),
        incident(u"Battery low"_s, DiagnosticSeverity::warning, false, 3, DiagnosticDomain::power,
                 u"Battery at 9 % and discharging."_s),
        incident(u"Memory pressure high"_s, DiagnosticSeverity::info, false, 1, DiagnosticDomain::performance,
                 u"Kept from an edited register."_s),
        incident(u"System clock checked"_s, DiagnosticSeverity::ok, false, 1, DiagnosticDomain::system,
                 u"Kept from an edited register."_s),
        incident(u"Conflicted copy found"_s, DiagnosticSeverity::error, true, 5, DiagnosticDomain::iCloud,
                 u"A conflicted copy was resolved by hand."_s),
        incident(u"Thermal throttling"_s, DiagnosticSeverity::warning, true, 1, DiagnosticDomain::performance,
                 u"The CPU speed limit is back at 100 %."_s),
    };
    useRegister(records);
    std::unique_ptr<AppUpdateService> updates(ViewFixture::makeUpdateService());
    // Starts empty and holds just this one variable, so the machine's own environment cannot
    // influence which tab the shell opens.
    QProcessEnvironment environment;
    environment.insert(u"SYNCWARDEN_DEMO_TAB"_s, u"incidents"_s);
    // Pictured without showing the window, so no refresh rewrites the register first.
    MainTabShellView shell(m_coordinator, updates.get(), nullptr, environment);
    auto *page = qobject_cast<IncidentCenterView *>(shell.currentPage());
    QVERIFY(page);
    for (const QSize &size : {QSize(1100, 1000), QSize(860, 700)}) {
        shell.resize(size);
        // The scope is set in each round because the round before left it at all. The whole shell
        // is pictured with the open incidents, then the page's column with the resolved ones
        // added.
        page->setScope(Scope::active);
        QVERIFY(PictureFixture::saveRendered(
            &shell, u"incident-center-%1x%2"_s.arg(size.width()).arg(size.height())));
        page->setScope(Scope::all);
        QVERIFY(PictureFixture::saveRendered(page->scaffold()->widget(),
                                             u"incident-center-all-column-%1"_s.arg(size.width())));
    }
    // The cards in the other look, switched while shown.
    ViewSettings::instance().setVisualStyleRaw(u"classic"_s);
    QVERIFY(
        PictureFixture::saveRendered(page->scaffold()->widget(), u"incident-center-all-column-classic"_s));
    ViewSettings::instance().setVisualStyleRaw(u"liquid"_s);
    useRegister({});
    IncidentCenterView empty(m_coordinator);
    empty.resize(860, 600);
    QVERIFY(PictureFixture::saveRendered(&empty, u"incident-center-empty"_s));
    // Confirms that the last picture was taken with a register that was still empty.
    QCOMPARE(m_coordinator->incidents().size(), 0);
}

// Supplies main with an application object suited to widgets. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestIncidentCenterView)
#include "tst_incidentcenterview.moc"
