/*
 * Tests the watch list store through what it leaves behind: the list in memory, the foldersChanged
 * signal and the JSON file. Each test works in a temporary folder of its own, with a home folder
 * that may or may not hold an iCloud Drive root, and hands both paths to the store's constructor.
 * Constructing a store loads the file or, with nothing usable in it, seeds the list from that
 * root, so a test must prepare the disk first. A change then goes from the list to the file, which
 * the tests read back on their own or through a second store. As saves may finish later, tests
 * that expect no file wait for pending writes first.
 */
#include "FileFixture.h"

#include "Models/JsonCodec.h"
#include "Services/WatchlistStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using FileFixture::damagedCopies;
using FileFixture::readBytes;
using FileFixture::writeBytes;

const QString cloudRootSuffix = u"/Library/Mobile Documents/com~apple~CloudDocs"_s;

// Decodes the file without going through a store, so memory and disk can be compared. Text that is
// not JSON and a list that fails to decode both come out as an empty list, so a test that must
// tell these apart compares the bytes.
QList<WatchFolder> readFolders(const QString &path)
{
    const QJsonDocument document = QJsonDocument::fromJson(readBytes(path));
    return decodeRecordList<WatchFolder>(document.array()).value_or(QList<WatchFolder>{});
}

// Keeps the list's order, so comparing the result checks the sorting as well as the contents.
QStringList names(const QList<WatchFolder> &folders)
{
    QStringList result;
    for (const WatchFolder &folder : folders)
        result.append(folder.name);
    return result;
}

QStringList paths(const QList<WatchFolder> &folders)
{
    QStringList result;
    for (const WatchFolder &folder : folders)
        result.append(folder.path);
    return result;
}

} // namespace

// The private slots are the tests. A slot with a _data twin runs once per row, with init() and
// cleanup() around each row, so no row sees another's files.
class TestWatchlistStore final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStart_data();
    void firstStart();
    void defaultLocationIsTheDataFolder();
    void removingEveryFolderWritesEmptyListAndNextStartSeedsAgain();
    void addingTheSamePathTwiceChangesNothing();
    void pathsDifferingByLinkOrCaseAreSeparateEntries_data();
    void pathsDifferingByLinkOrCaseAreSeparateEntries();
    void naming_data();
    void naming();
    void sortsByNameIgnoringCase_data();
    void sortsByNameIgnoringCase();
    void equalNamesKeepTheirOrder();
    void loadedListKeepsFileOrderUntilNextAddition();
    void removeKeepsTheOrderOfTheRest();
    void removingAnUnknownIdStillSaves();
    void escapedSlashesRoundTrip();
    void damagedFile_data();
    void damagedFile();
    void failedWriteKeepsTheNewList();

private:
    // The temporary folder holds three separate places: "home" for the cloud root, "data" for the
    // list and "disk" for local folders.
    QString homePath() const { return m_dir->path() + u"/home"_s; }
    QString cloudRoot() const { return homePath() + cloudRootSuffix; }
    QString filePath() const { return m_dir->path() + u"/data/watchlist.json"_s; }
    QString localFolder(const QString &name) const { return m_dir->path() + u"/disk/"_s + name; }
    // QVERIFY returns from this helper alone: on failure the test is marked as failed, but the
    // caller carries on.
    void makeCloudRoot() const { QVERIFY(QDir().mkpath(cloudRoot())); }

    FileFixture::TemporaryDir m_dir;
};

// Makes the home folder but not the data folder, so a store's first save has to create that
// itself.
void TestWatchlistStore::init()
{
    m_dir = FileFixture::temporaryDir(u"watchlist"_s);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(homePath()));
}

void TestWatchlistStore::cleanup()
{
    // Undoes the locale set by the sorting test. It stands here because cleanup() also runs after
    // a failed check, which would have left the test early.
    QLocale::setDefault(QLocale::system());
    m_dir.reset();
}

void TestWatchlistStore::firstStart_data()
{
    QTest::addColumn<QString>("root"); // what stands at the iCloud Drive root's path
    QTest::addColumn<bool>("seeded");

    QTest::newRow("root folder exists") << u"folder"_s << true;
    // It is enough that something exists at the root's path; the store does not ask for a folder.
    QTest::newRow("something else stands there") << u"file"_s << true;
    QTest::newRow("no root") << u"none"_s << false;
    // The parent folder on its own does not count as a root.
    QTest::newRow("only the container folder") << u"parent"_s << false;
}

void TestWatchlistStore::firstStart()
{
    QFETCH(QString, root);
    QFETCH(bool, seeded);

    if (root == "folder"_L1)
        makeCloudRoot();
    else if (root == "file"_L1)
        writeBytes(cloudRoot(), "x");
    else if (root == "parent"_L1)
        QVERIFY(QDir().mkpath(homePath() + u"/Library/Mobile Documents"_s));

    // Loading and seeding both happen in the constructor, so the list can be checked right after
    // it.
    WatchlistStore store(filePath(), homePath());
    if (!seeded) {
        QVERIFY(store.folders().isEmpty());
        // An absent file proves something once pending writes have had time to land; checked at
        // once, a late write would be missed.
        FileFixture::waitForWrites();
        FileFixture::waitForWrites();
        QVERIFY(!QFileInfo::exists(filePath()));
        return;
    }
    QCOMPARE(store.folders().size(), 1);
    const WatchFolder folder = store.folders().constFirst();
    QCOMPARE(folder.name, u"iCloud Drive"_s);
    QCOMPARE(folder.path, cloudRoot());
    QVERIFY(!folder.id.isNull());
    // The seeded entry is saved as well, with no change by the user needed.
    QCOMPARE(readFolders(filePath()), store.folders());
}

void TestWatchlistStore::defaultLocationIsTheDataFolder()
{
    // Relies on XDG_DATA_HOME being set for the test run; if it is not, this path would start at
    // the file system root.
    const QString path =
        qEnvironmentVariable("XDG_DATA_HOME") + u"/com.tarnfield.Syncwarden/watchlist.json"_s;
    // This folder lies outside the temporary one and outlives the test, so a list left from an
    // earlier run would be loaded.
    QFile::remove(path);
    {
        // No path given makes the store choose its own place. The home folder is still passed in,
        // and it has no cloud root, so nothing is seeded.
        WatchlistStore store(std::nullopt, homePath());
        store.addFolder(QUrl::fromLocalFile(localFolder(u"Projects"_s)));
        QCOMPARE(readFolders(path), store.folders());
    }
    QVERIFY(QFile::remove(path));
}

void TestWatchlistStore::removingEveryFolderWritesEmptyListAndNextStartSeedsAgain()
{
    makeCloudRoot();
    {
        WatchlistStore store(filePath(), homePath());
        store.addFolder(QUrl::fromLocalFile(localFolder(u"Projects"_s)));
        // The seeded root and the added folder.
        QCOMPARE(store.folders().size(), 2);
        QSignalSpy changed(&store, &WatchlistStore::foldersChanged);
        // A copy, since each removal changes the store's own list while the loop is running.
        const QList<WatchFolder> folders = store.folders();
        for (const WatchFolder &folder : folders)
            store.removeFolder(folder.id);
        QCOMPARE(changed.count(), 2);
        QVERIFY(store.folders().isEmpty());
        QCOMPARE(QJsonDocument::fromJson(readBytes(filePath())).array(), QJsonArray{});
    }
    // A stored list with no entries is treated like a first start, so the root comes back.
    WatchlistStore again(filePath(), homePath());
    QCOMPARE(paths(again.folders()), QStringList{cloudRoot()});
    QCOMPARE(readFolders(filePath()), again.folders());
}

void TestWatchlistStore::addingTheSamePathTwiceChangesNothing()
{
    WatchlistStore store(filePath(), homePath());
    QSignalSpy changed(&store, &WatchlistStore::foldersChanged);
    const QUrl url = QUrl::fromLocalFile(localFolder(u"Projects"_s));
    store.addFolder(url);
    QCOMPARE(changed.count(), 1);
    const QList<WatchFolder> before = store.folders();

    // With the file gone, any rewrite would show.
    FileFixture::waitForWrites();
    QVERIFY(QFile::remove(filePath()));
    // A path already in the list leads to no signal and no save, so the file that was just deleted
    // must stay away.
    store.addFolder(url);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store.folders(), before);
    FileFixture::waitForWrites();
    QVERIFY(!QFileInfo::exists(filePath()));
}

void TestWatchlistStore::pathsDifferingByLinkOrCaseAreSeparateEntries_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("entries");

    // Paths are compared as text with regard to letter case, even where a file system would treat
    // both as one folder.
    QTest::newRow("letter case") << u"Projects"_s << u"projects"_s << 2;
    QTest::newRow("symbolic link") << u"Projects"_s << u"link"_s << 2;
    // The trailing slash is dropped before the comparison, so both spellings give the same path.
    QTest::newRow("trailing slash") << u"Projects"_s << u"Projects/"_s << 1;
}

void TestWatchlistStore::pathsDifferingByLinkOrCaseAreSeparateEntries()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, entries);

    QVERIFY(QDir().mkpath(localFolder(u"Projects"_s)));
    // A real link to a real folder, so a store that resolved links would find one folder and fail
    // the row.
    QVERIFY(QFile::link(localFolder(u"Projects"_s), localFolder(u"link"_s)));
    WatchlistStore store(filePath(), homePath());
    store.addFolder(QUrl::fromLocalFile(localFolder(first)));
    store.addFolder(QUrl::fromLocalFile(localFolder(second)));
    QCOMPARE(store.folders().size(), entries);
    QCOMPARE(readFolders(filePath()), store.folders());
}

void TestWatchlistStore::naming_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    const QString home = u"/home/someone"_s;
    const QString cloud = home + cloudRootSuffix;
    const QString container = home + u"/Library/Mobile Documents/iCloud~com~example~Notes/Documents"_s;
    // A path at or under a cloud container is named after the service and not after its last part,
    // so "Taxes" further down does not appear in its name.
    QTest::newRow("iCloud Drive root") << QUrl::fromLocalFile(cloud) << cloud << u"iCloud Drive"_s;
    QTest::newRow("inside iCloud Drive")
        << QUrl::fromLocalFile(cloud + u"/Work/Taxes"_s) << cloud + u"/Work/Taxes"_s << u"iCloud Drive"_s;
    // A different container below Mobile Documents gets the same name, so the rule is not tied to
    // the one root in cloudRootSuffix.
    QTest::newRow("another app's container")
        << QUrl::fromLocalFile(container) << container << u"iCloud Drive"_s;
    QTest::newRow("local folder") << QUrl::fromLocalFile(u"/srv/data/Projects"_s) << u"/srv/data/Projects"_s
                                  << u"Projects"_s;
    QTest::newRow("trailing slash") << QUrl(u"file:///srv/data/Projects/"_s) << u"/srv/data/Projects"_s
                                    << u"Projects"_s;
    QTest::newRow("encoded space") << QUrl(u"file:///srv/My%20Files"_s) << u"/srv/My Files"_s
                                   << u"My Files"_s;
    // The root has no last part to take a name from, and its slash is not a trailing one to drop:
    // path and name are both "/".
    QTest::newRow("file system root") << QUrl::fromLocalFile(u"/"_s) << u"/"_s << u"/"_s;
    // An empty URL is still added, with an empty path and a fixed name in place of the missing
    // last part.
    QTest::newRow("no path") << QUrl() << QString() << u"Folder"_s;
}

void TestWatchlistStore::naming()
{
    QFETCH(QUrl, url);
    QFETCH(QString, path);
    QFETCH(QString, name);

    // The store's home is the temporary one while the rows lie under another, so the cloud name
    // must come from the form of the path and not from this home folder.
    WatchlistStore store(filePath(), homePath());
    store.addFolder(url);
    // There is no cloud root here, so the added folder is the sole entry.
    QCOMPARE(store.folders().size(), 1);
    QCOMPARE(store.folders().constFirst().path, path);
    QCOMPARE(store.folders().constFirst().name, name);
}

void TestWatchlistStore::sortsByNameIgnoringCase_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    // All six orders of three names, so a sort that works just for some starting orders is caught.
    const QList<QStringList> orders = {
        {u"beta"_s, u"Alpha"_s, u"gamma"_s}, {u"beta"_s, u"gamma"_s, u"Alpha"_s},
        {u"Alpha"_s, u"beta"_s, u"gamma"_s}, {u"Alpha"_s, u"gamma"_s, u"beta"_s},
        {u"gamma"_s, u"Alpha"_s, u"beta"_s}, {u"gamma"_s, u"beta"_s, u"Alpha"_s},
    };
    for (const QString &locale : {u"en_US"_s, u"de_DE"_s, u"C"_s}) {
        // Kept in a variable because the row titles are formatted from a pointer into it, which
        // must stay valid through the loop body.
        const QByteArray name = locale.toLatin1();
        const char *l = name.constData();
        for (const QStringList &order : orders) {
            QTest::addRow("%s %s", l, qPrintable(order.join(u',')))
                << locale << order << QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s};
        }
        // Upper case does not come first, as it would by code points.
        QTest::addRow("%s Gamma,alpha,Beta", l) << locale << QStringList{u"Gamma"_s, u"alpha"_s, u"Beta"_s}
                                                << QStringList{u"alpha"_s, u"Beta"_s, u"Gamma"_s};
        // Names equal but for case keep the order they were added in.
        QTest::addRow("%s Docs,docs", l)
            << locale << QStringList{u"Docs"_s, u"docs"_s} << QStringList{u"Docs"_s, u"docs"_s};
        QTest::addRow("%s docs,Docs", l)
            << locale << QStringList{u"docs"_s, u"Docs"_s} << QStringList{u"docs"_s, u"Docs"_s};
    }
    // Letters with marks sort by the locale, not after "z".
    for (const QString &locale : {u"en_US"_s, u"de_DE"_s}) {
        // Plain code point order would give Zebra, apfel, Ärger. The "C" locale is left out, as it
        // has no language rules for letters with marks.
        QTest::addRow("%s Zebra,Ärger,apfel", qPrintable(locale))
            << locale << QStringList{u"Zebra"_s, u"Ärger"_s, u"apfel"_s}
            << QStringList{u"apfel"_s, u"Ärger"_s, u"Zebra"_s};
    }
}

void TestWatchlistStore::sortsByNameIgnoringCase()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);

    // Has to come before the store is used, as the names are compared by the default locale.
    QLocale::setDefault(QLocale(locale));
    WatchlistStore store(filePath(), homePath());
    // Each under its own parent, so names equal but for case are different paths.
    for (qsizetype i = 0; i < added.size(); ++i)
        store.addFolder(QUrl::fromLocalFile(localFolder(QString::number(i) + u'/' + added.at(i))));
    QCOMPARE(names(store.folders()), expected);
    // The file holds the sorted order too, not the order of adding.
    QCOMPARE(names(readFolders(filePath())), expected);
}

void TestWatchlistStore::equalNamesKeepTheirOrder()
{
    makeCloudRoot();
    WatchlistStore store(filePath(), homePath());
    // Both lie under the cloud root, so both are named "iCloud Drive" like the seeded root. Zeta
    // goes in first, to show that equal names are not ordered by path.
    const QStringList cloudPaths{cloudRoot() + u"/Zeta"_s, cloudRoot() + u"/Alpha"_s};
    for (const QString &path : cloudPaths)
        store.addFolder(QUrl::fromLocalFile(path));
    store.addFolder(QUrl::fromLocalFile(localFolder(u"Archive"_s)));
    store.addFolder(QUrl::fromLocalFile(localFolder(u"icloud drive"_s)));
    // The last name differs from the three before it by letter case alone. It counts as equal and
    // comes last because it was added last.
    QCOMPARE(names(store.folders()), (QStringList{u"Archive"_s, u"iCloud Drive"_s, u"iCloud Drive"_s,
                                                  u"iCloud Drive"_s, u"icloud drive"_s}));
    // Leaves out Archive at index 0; the rest must be in the order of adding: root, Zeta, Alpha,
    // then the local folder.
    QCOMPARE(paths(store.folders()).mid(1),
             (QStringList{cloudRoot(), cloudPaths.at(0), cloudPaths.at(1), localFolder(u"icloud drive"_s)}));
}

void TestWatchlistStore::loadedListKeepsFileOrderUntilNextAddition()
{
    const QList<WatchFolder> stored{
        {QUuid::createUuid(), u"gamma"_s, u"/g"_s},
        {QUuid::createUuid(), u"Alpha"_s, u"/a"_s},
    };
    // Written out of order on purpose, gamma before Alpha, so that a sort on loading would show.
    writeBytes(filePath(), JsonCodec::encodePretty(encodeRecordList(stored)));
    const QByteArray bytes = readBytes(filePath());

    WatchlistStore store(filePath(), homePath());
    QCOMPARE(store.folders(), stored);
    // Byte for byte the same: loading neither sorts the file nor writes it again.
    QCOMPARE(readBytes(filePath()), bytes);

    // An addition sorts the whole list, so the two loaded entries change places around the new
    // one: gamma moves from index 0 to 2 and Alpha from 1 to 0.
    store.addFolder(QUrl::fromLocalFile(u"/b/beta"_s));
    QCOMPARE(names(store.folders()), (QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s}));
    QCOMPARE(store.folders().at(0), stored.at(1));
    QCOMPARE(store.folders().at(2), stored.at(0));
}

void TestWatchlistStore::removeKeepsTheOrderOfTheRest()
{
    // Unsorted as loaded, with one id twice: both go, the rest keep their order.
    const QUuid twice = QUuid::createUuid();
    const QList<WatchFolder> stored{
        {QUuid::createUuid(), u"c"_s, u"/c"_s},
        {twice, u"a"_s, u"/a"_s},
        {QUuid::createUuid(), u"b"_s, u"/b"_s},
        {twice, u"d"_s, u"/d"_s},
    };
    writeBytes(filePath(), JsonCodec::encodePretty(encodeRecordList(stored)));
    WatchlistStore store(filePath(), homePath());
    QSignalSpy changed(&store, &WatchlistStore::foldersChanged);
    store.removeFolder(twice);
    // Two entries went, but one call gives one signal.
    QCOMPARE(changed.count(), 1);
    // What remains is c before b, so a removal, unlike an addition, does not sort.
    QCOMPARE(paths(store.folders()), (QStringList{u"/c"_s, u"/b"_s}));
    QCOMPARE(readFolders(filePath()), store.folders());
}

void TestWatchlistStore::removingAnUnknownIdStillSaves()
{
    WatchlistStore store(filePath(), homePath());
    store.addFolder(QUrl::fromLocalFile(localFolder(u"Projects"_s)));
    FileFixture::waitForWrites();
    // Deleted so that a save shows as the file coming back; otherwise an unchanged file would look
    // the same as one saved again.
    QVERIFY(QFile::remove(filePath()));
    QSignalSpy changed(&store, &WatchlistStore::foldersChanged);
    store.removeFolder(QUuid::createUuid());
    // The list did not change, so nobody is told, yet the call writes the file. That differs from
    // adding a known path, which does neither.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(readFolders(filePath()), store.folders());
}

void TestWatchlistStore::escapedSlashesRoundTrip()
{
    WatchlistStore store(filePath(), homePath());
    store.addFolder(QUrl::fromLocalFile(u"/srv/data/Projects"_s));
    // The path itself is /srv/a\b "quoted" ünïcödé: a backslash, quotes and letters beyond ASCII,
    // each of which the file format has to carry unharmed.
    store.addFolder(QUrl::fromLocalFile(u"/srv/a\\b \"quoted\" ünïcödé"_s));
    const QByteArray bytes = readBytes(filePath());
    // In the file each slash is written as \/ and the C++ literal doubles the backslash. The next
    // check makes sure that no path was written with a bare slash at its start.
    QVERIFY(bytes.contains("\"\\/srv\\/data\\/Projects\""));
    QVERIFY(!bytes.contains("\"/srv"));

    // A second store reads the same file, so escaping and reading back must cancel out exactly.
    WatchlistStore reread(filePath(), homePath());
    QCOMPARE(reread.folders(), store.folders());
}

void TestWatchlistStore::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rootExists");

    // Raw strings, so the quotes and the \/ stand as they do in the file.
    const QByteArray missingPath = R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Projects"}])";
    const QByteArray badId = R"([{"id":"nope","name":"Projects","path":"\/p"}])";
    // The two literals join into one array. Its first entry is good and its second has a number as
    // path; the test expects the whole list to be given up, not just that entry.
    const QByteArray oneBadAmongGood =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a","path":"\/a"},)"
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"b","path":7}])";
    const QList<std::pair<const char *, QByteArray>> kinds{
        {"not JSON", "garbage {"},         {"empty file", {}},
        {"not an array", R"({"id":"x"})"}, {"entry without path", missingPath},
        {"entry with a bad id", badId},    {"one bad entry among good", oneBadAmongGood},
    };
    // Six kinds of damage, each with and without a cloud root, make twelve rows. The root decides
    // whether the store saves at once or waits for a change.
    for (const auto &[kind, bytes] : kinds) {
        QTest::addRow("%s, with root", kind) << bytes << true;
        QTest::addRow("%s, without root", kind) << bytes << false;
    }
}

void TestWatchlistStore::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rootExists);

    if (rootExists)
        makeCloudRoot();
    writeBytes(filePath(), bytes);

    WatchlistStore store(filePath(), homePath());
    if (rootExists) {
        // The bootstrap's save replaced the file, after keeping it aside.
        QCOMPARE(paths(store.folders()), QStringList{cloudRoot()});
        QCOMPARE(readFolders(filePath()), store.folders());
    } else {
        // With nothing to seed there is no save, so the damaged file stays as it was and no copy
        // is made. The addition below is the first save, and that is when the copy appears.
        QVERIFY(store.folders().isEmpty());
        QCOMPARE(readBytes(filePath()), bytes);
        QVERIFY(damagedCopies(filePath()).isEmpty());
        store.addFolder(QUrl::fromLocalFile(localFolder(u"Projects"_s)));
        QCOMPARE(readFolders(filePath()), store.folders());
    }
    const QStringList copies = damagedCopies(filePath());
    // One copy, whether seeding or the addition caused the save.
    QCOMPARE(copies.size(), 1);
    // The copy's name adds a UTC time stamp: eight digits, a T, six digits and a Z. The anchors
    // rule out anything before or after it.
    QVERIFY2(QRegularExpression(u"^watchlist\\.json\\.damaged-\\d{8}T\\d{6}Z$"_s)
                 .match(copies.constFirst())
                 .hasMatch(),
             qPrintable(copies.constFirst()));
    const QString copy = QFileInfo(filePath()).dir().filePath(copies.constFirst());
    // The copy holds the original bytes, so what the user had can still be recovered by hand.
    QCOMPARE(readBytes(copy), bytes);

    // Later saves never touch the kept copy.
    store.addFolder(QUrl::fromLocalFile(localFolder(u"More"_s)));
    // The file is sound by now, so a further save makes no second copy.
    QCOMPARE(damagedCopies(filePath()), copies);
    QCOMPARE(readBytes(copy), bytes);
}

void TestWatchlistStore::failedWriteKeepsTheNewList()
{
    // The data folder's place is taken by a file, so no save can succeed.
    const QString blocker = m_dir->path() + u"/blocked"_s;
    writeBytes(blocker, "x");
    // A path below a plain file: its folder cannot be created while the blocker stands.
    const QString path = blocker + u"/watchlist.json"_s;

    WatchlistStore store(path, homePath());
    QSignalSpy changed(&store, &WatchlistStore::foldersChanged);
    store.addFolder(QUrl::fromLocalFile(localFolder(u"Projects"_s)));
    store.addFolder(QUrl::fromLocalFile(localFolder(u"Archive"_s)));
    // The signal follows the change in memory and does not depend on the save, so both additions
    // are reported.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(names(store.folders()), (QStringList{u"Archive"_s, u"Projects"_s}));
    // The failed saves must not have replaced or altered the file that stood in the way.
    QCOMPARE(readBytes(blocker), QByteArray("x"));

    // Once the folder can be made, the next change writes the whole list.
    QVERIFY(QFile::remove(blocker));
    // Just one folder is added now, yet Archive and Projects reach the file too, as a save writes
    // the list in memory and not the latest change.
    store.addFolder(QUrl::fromLocalFile(localFolder(u"Code"_s)));
    QCOMPARE(names(readFolders(path)), (QStringList{u"Archive"_s, u"Code"_s, u"Projects"_s}));
}

// The store needs no windows, so a core application will do and the tests run without a display.
QTEST_GUILESS_MAIN(TestWatchlistStore)
#include "tst_watchliststore.moc"
