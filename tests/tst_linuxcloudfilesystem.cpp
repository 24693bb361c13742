/*
 * Runs LinuxCloudFileSystem against real files, links and extended attributes in a temporary
 * directory and compares what it answers with values worked out another way. Single reads are
 * checked field by field, while walks are flattened into lists and compared with a plain readdir
 * recursion, a hand-written list or a one-thread walk. Tests build their trees under fresh
 * numbered paths, so they share just the temporary directory and the counter behind those paths.
 * initTestCase() has to succeed first, because it creates that directory and checks that user
 * attributes work there. Reads that hang are simulated by a gate that holds a chosen read until
 * the test releases it.
 */
#include "CloudFixture.h"
#include "FileFixture.h"

#include "Platform/LinuxCloudFileSystem.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using CloudFixture::Attributes;

namespace {

// The 250 ms part makes a comparison fail if the reader drops fractions of a second, and UTC keeps
// the value independent of the machine's time zone.
const QDateTime modified = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 250), Qt::UTC);

// A copy of what the walk handed to its callback, comparable as a whole, so that two walks can be
// checked for the same items, order and values with one QCOMPARE.
struct Visited
{
    QByteArray path;
    // Empty means that the walk gave a null values pointer, its sign for an item that could not be
    // read. That differs from a value whose fields are empty, which is a successful read that
    // found no attributes.
    std::optional<CloudItemValues> values;

    friend bool operator==(const Visited &, const Visited &) = default;
};

QList<Visited> walkAll(const CloudFileSystem &fileSystem, const QString &folder)
{
    QList<Visited> visited;
    fileSystem.walk(folder, [&visited](const CloudItem &item) {
        // Path and values are both copied here, so the list does not depend on the item after the
        // callback returns.
        visited.append({item.path.toByteArray(),
                        item.values ? std::optional<CloudItemValues>(*item.values) : std::nullopt});
    });
    return visited;
}

// Looks at the text after the last dot, ignoring case: "Talk.Key" gives "key" and is a package,
// while "archive.app.zip" gives "zip" and is not.
bool isPackage(const QByteArray &name)
{
    static const QList<QByteArray> extensions{
        "app", "bundle", "framework",     "plugin",       "kext",   "pages",     "numbers",
        "key", "rtfd",   "photoslibrary", "musiclibrary", "logicx", "xcodeproj", "playground"};
    const qsizetype dot = name.lastIndexOf('.');
    // The test for a dot matters: without it lastIndexOf() would give -1, mid(0) the whole name,
    // and a folder simply called "app" would count as a package.
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

// The plain depth-first readdir walk the fast one must agree with: paths and whether
// each is a directory. Each folder is opened from its parent, so any depth works.
void referenceWalk(int folderFd, const QByteArray &folder, QList<QPair<QByteArray, bool>> &out)
{
    // On success the stream owns the descriptor and closedir() closes it. On failure it still
    // belongs to this function, which therefore closes it itself before returning.
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Besides hidden items this drops "." and "..", without which the recursion would enter
        // the same folder again and again.
        if (name.startsWith('.'))
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status;
        // A link is judged as itself, so a link to a folder comes out as false and is not entered.
        // If fstatat() fails, the && stops before the unfilled status is looked at, and the item
        // counts as no directory.
        const bool isDirectory =
            ::fstatat(::dirfd(dir), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode);
        // Appended before descending, so a folder comes ahead of its contents. A package is listed
        // too, but the condition below keeps its contents out.
        out.append({path, isDirectory});
        if (isDirectory && !isPackage(name)) {
            // One name relative to the open parent keeps the argument short at any depth. The
            // parent's stream stays open during the recursion, so a chain of 400 folders holds
            // about 400 descriptors at once, which counts against the process limit.
            const int child = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0)
                referenceWalk(child, path, out);
        }
    }
    ::closedir(dir);
}

void referenceWalk(const QByteArray &folder, QList<QPair<QByteArray, bool>> &out)
{
    // The starting folder may itself be a link, as O_NOFOLLOW is left out here, unlike for the
    // folders below it. If it cannot be opened, the list stays as it was.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
        referenceWalk(fd, folder, out);
}

// Removes a tree of any depth (QTemporaryDir cannot name what lies past PATH_MAX).
void removeTree(int parentFd, const char *name)
{
    // A link is not opened, so nothing behind it is deleted. When the open fails, the function
    // goes straight to the final removal of the name.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        // Names are collected before anything is deleted, because removing entries while readdir()
        // is still going through the folder leaves it unspecified which of the rest it returns.
        QList<QByteArray> names;
        while (const dirent *entry = ::readdir(dir)) {
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        }
        for (const QByteArray &child : names) {
            // With flag 0 unlinkat() removes files and links but refuses a directory, so a failure
            // leads into the recursion, which empties the folder and then removes it with
            // AT_REMOVEDIR.
            if (::unlinkat(::dirfd(dir), child.constData(), 0) != 0)
                removeTree(::dirfd(dir), child.constData());
        }
        ::closedir(dir);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Gives the walk's result in the same form as referenceWalk(), so both can be compared directly.
// An item without values, or with no answer about being a directory, counts as false and would
// mismatch if it were a folder.
QList<QPair<QByteArray, bool>> typedWalk(const CloudFileSystem &fileSystem, const QString &folder)
{
    QList<QPair<QByteArray, bool>> walked;
    fileSystem.walk(folder, [&walked](const CloudItem &item) {
        walked.append({item.path.toByteArray(), item.values && item.values->isDirectory.value_or(false)});
    });
    return walked;
}

// Fields not named here keep their defaults, so a test row sets just those its attributes should
// produce.
CloudItemValues values(std::optional<bool> isDirectory, std::optional<QDateTime> date = std::nullopt)
{
    CloudItemValues v;
    v.isDirectory = isDirectory;
    v.contentModificationDate = date;
    return v;
}

// The walk on a thread of its own that reads as a user without the power to read what a
// file's mode forbids; the walk's threads inherit that from it.
QList<Visited> walkWithoutOverride(const CloudFileSystem &fileSystem, const QString &folder)
{
    QList<Visited> visited;
    bool dropped = false;
    // Linux keeps capabilities per thread, so giving them up in a short-lived thread leaves the
    // test's own thread able to change modes back and clean up afterwards.
    std::thread walker([&] {
        dropped = CloudFixture::dropFileModeOverride();
        if (dropped)
            visited = walkAll(fileSystem, folder);
    });
    // After the join no other thread touches dropped or visited, so both can be read without a
    // lock.
    walker.join();
    // The list is empty in this case, which the caller turns into a failure by requiring at least
    // one item. The warning tells that cause apart from a walk that found nothing.
    if (!dropped)
        qWarning("could not give up the file-mode capabilities");
    return visited;
}

} // namespace

// Qt Test runs the private slots in their order of declaration, initTestCase() first. A slot
// ending in _data fills the table for the slot of the same name, which then runs once per row.
class TestLinuxCloudFileSystem final : public QObject
{
    Q_OBJECT

private:
    // Assigned in initTestCase(), so newFolder(), which reads its path, must not be called before
    // that.
    FileFixture::TemporaryDir m_dir;
    int m_counter = 0;

    // Returns a new path, "/t1" first, but creates nothing. Tests that need the folder itself call
    // mkpath(), while others let writeFile() make the folders on the way. The counter keeps rows
    // of one table from meeting each other's files.
    QString newFolder() { return m_dir->path() + u"/t"_s + QString::number(++m_counter); }

private slots:
    void initTestCase()
    {
        m_dir = FileFixture::temporaryDir(u"linuxfs"_s);
        QVERIFY(m_dir->isValid());
        // An empty text means that user attributes can be stored here. Otherwise the whole run
        // fails at this point with the reason, since Qt Test skips the remaining tests when
        // initTestCase() fails, instead of each one failing on missing attributes.
        const QString problem = CloudFixture::userAttributeProblem(m_dir->path());
        if (!problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void defaultThreadCount()
    {
        const int threads = LinuxCloudFileSystem::defaultThreadCount();
        // Just the range is fixed, not the number itself. An object built without an argument must
        // then report the same count, and one built with 3 must keep 3.
        QVERIFY(threads >= 1 && threads <= 8);
        QCOMPARE(LinuxCloudFileSystem().threadCount(), threads);
        QCOMPARE(LinuxCloudFileSystem(3).threadCount(), 3);
    }

    void readValues_data()
    {
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<CloudItemValues>("expected");

        // Both true and false occur among the Booleans, so a reader that took the mere presence of
        // an attribute for true would fail this row.
        CloudItemValues every = values(false, modified);
        every.isUbiquitousItem = true;
        every.isUploaded = false;
        every.isUploading = true;
        every.hasUnresolvedConflicts = false;
        every.downloadingStatus = u"notDownloaded"_s;
        every.uploadingError = u"Quota exceeded"_s;
        every.downloadingError = u"The server \u00E9chou\u00E9"_s;
        QTest::addRow("no attributes") << Attributes{} << values(false, modified);
        QTest::addRow("every value") << Attributes{{"ubiquitous", "1"},
                                                   {"uploaded", "0"},
                                                   {"uploading", "1"},
                                                   {"conflicts", "0"},
                                                   {"downloadingStatus", "notDownloaded"},
                                                   {"uploadingError", "Quota exceeded"},
                                                   {"downloadingError", "The server \xC3\xA9"
                                                                        "chou\xC3\xA9"}}
                                     << every;

        // Values such as "yes", "10" and "1\n" must give an absent field, not false: a reader that
        // looked at the first character alone would take the last two for true. Text is different,
        // as an unknown status like "sideways" is passed on unchanged.
        CloudItemValues odd = values(false, modified);
        odd.downloadingStatus = u"sideways"_s;
        // Assigning a QString, even an empty one, fills the optional, so the row expects a text
        // that is present and empty rather than an absent one.
        odd.uploadingError = QString();
        QTest::addRow("Booleans of another form are absent") << Attributes{{"ubiquitous", "yes"},
                                                                           {"uploaded", ""},
                                                                           {"uploading", "10"},
                                                                           {"conflicts", "1\n"},
                                                                           {"downloadingStatus", "sideways"},
                                                                           {"uploadingError", ""}}
                                                             << odd;

        CloudItemValues longText = values(false, modified);
        longText.isUbiquitousItem = true;
        // The text has to come back in full, so a reader that cut values at a smaller fixed buffer
        // would fail here.
        longText.uploadingError = QString(3000, u'e');
        QTest::addRow("long error text")
            << Attributes{{"ubiquitous", "1"}, {"uploadingError", QByteArray(3000, 'e')}} << longText;

        CloudItemValues notUtf8 = values(false, modified);
        // fromUtf8() turns the invalid byte into the replacement character. The row therefore asks
        // for readable text with one such character in it, not for the error to be dropped.
        notUtf8.downloadingError = QString::fromUtf8("bad \xff byte");
        QTest::addRow("error text that is not UTF-8")
            << Attributes{{"downloadingError", "bad \xff byte"}} << notUtf8;

        // A listing longer than the first buffer.
        Attributes crowded{{"ubiquitous", "1"}, {"conflicts", "1"}};
        // Each name has 35 characters before its number, so the 60 together take more than 2200
        // bytes in the listing, with the two real attributes somewhere among them.
        for (int i = 0; i < 60; ++i)
            crowded.insert("padding-attribute-with-a-long-name-" + QByteArray::number(i), "x");
        CloudItemValues crowdedValues = values(false, modified);
        crowdedValues.isUbiquitousItem = true;
        crowdedValues.hasUnresolvedConflicts = true;
        QTest::addRow("long attribute listing") << crowded << crowdedValues;

        // Matching by prefix would accept "ubiquitousX" and "uploading.old", and ignoring case
        // would accept "Uploaded". None of the three may set a field.
        CloudItemValues similar = values(false, modified);
        QTest::addRow("names that only look alike")
            << Attributes{{"ubiquitousX", "1"}, {"Uploaded", "0"}, {"uploading.old", "1"}} << similar;
    }

    void readValues()
    {
        QFETCH(Attributes, attributes);
        QFETCH(CloudItemValues, expected);
        const QString file = newFolder() + u"/item"_s;
        QVERIFY(CloudFixture::writeFile(file, attributes, modified));
        const std::optional<CloudItemValues> read = LinuxCloudFileSystem(1).readValues(file);
        // Stops the test before the optional is dereferenced below.
        QVERIFY(read.has_value());
        // Fields are compared one at a time, so that a failure names the field that differs rather
        // than the whole value.
        QCOMPARE(read->isDirectory, expected.isDirectory);
        QCOMPARE(read->contentModificationDate, expected.contentModificationDate);
        QCOMPARE(read->isUbiquitousItem, expected.isUbiquitousItem);
        QCOMPARE(read->isUploaded, expected.isUploaded);
        QCOMPARE(read->isUploading, expected.isUploading);
        QCOMPARE(read->hasUnresolvedConflicts, expected.hasUnresolvedConflicts);
        QCOMPARE(read->downloadingStatus, expected.downloadingStatus);
        QCOMPARE(read->uploadingError, expected.uploadingError);
        QCOMPARE(read->downloadingError, expected.downloadingError);
    }

    void readValuesOfDirectoriesAndLinks()
    {
        const QString folder = newFolder();
        const QString file = folder + u"/cloud.txt"_s;
        QVERIFY(CloudFixture::writeFile(file, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        // Set after the file is written, because writing it is what creates the folder.
        QVERIFY(CloudFixture::setAttributes(QFile::encodeName(folder), {{"ubiquitous", "1"}}));
        QVERIFY(QFile::link(file, folder + u"/link"_s));
        QVERIFY(QFile::link(folder, folder + u"/linkToFolder"_s));
        const LinuxCloudFileSystem fileSystem;

        const auto directory = fileSystem.readValues(folder);
        QVERIFY(directory);
        QCOMPARE(directory->isDirectory, true);
        QCOMPARE(directory->isUbiquitousItem, true);
        // Both targets carry ubiquitous = 1, and one of them is a directory, so following either
        // link would show up as a true where none is expected.
        for (const QString &link : QStringList{folder + u"/link"_s, folder + u"/linkToFolder"_s}) {
            const auto values = fileSystem.readValues(link);
            QVERIFY(values);
            QCOMPARE(values->isDirectory, false);             // a link is not a directory
            QCOMPARE(values->isUbiquitousItem, std::nullopt); // and its target is not read
        }
        // A path that names nothing gives no values at all, unlike a link, which gives values with
        // the cloud fields absent.
        QCOMPARE(fileSystem.readValues(folder + u"/missing"_s), std::nullopt);
        QCOMPARE(fileSystem.readValues(QString()), std::nullopt);
    }

    void exists()
    {
        const QString folder = newFolder();
        QVERIFY(CloudFixture::writeFile(folder + u"/f"_s));
        QVERIFY(QFile::link(folder + u"/nowhere"_s, folder + u"/dangling"_s));
        const LinuxCloudFileSystem fileSystem;
        // The answer is an optional Boolean, empty when the check did not finish in time.
        // Comparing with true or false therefore also fails if no answer came.
        QCOMPARE(fileSystem.exists(folder), true);
        QCOMPARE(fileSystem.exists(folder + u"/f"_s), true);
        // exists() looks at a link's target, in contrast to readValues(), which reads the link
        // itself. A link to nothing therefore does not exist.
        QCOMPARE(fileSystem.exists(folder + u"/dangling"_s), false);
        QCOMPARE(fileSystem.exists(folder + u"/nowhere"_s), false);
        QCOMPARE(fileSystem.exists(QString()), false);
    }

    void walkSkipsHiddenItemsAndPackageContents()
    {
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/a.txt"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/.hidden"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/.git/config"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/sub/b.txt"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/sub/.DS_Store"_s));
        // The capital K checks that package extensions are matched without regard to case.
        // "archive.app.zip" below checks the opposite mistake, taking an extension from the middle
        // of a name.
        QVERIFY(CloudFixture::writeFile(root + u"/Talk.Key/Index/slide"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/archive.app.zip"_s));
        QVERIFY(QDir().mkpath(root + u"/Project.xcodeproj"_s));
        QVERIFY(QDir().mkpath(root + u"/music.musiclibrary/x"_s));
        QVERIFY(QFile::link(root + u"/sub"_s, root + u"/subLink"_s));

        // A map sorts by path, so this test says nothing about order, which depends on the file
        // system and is checked against readdir in the tests that follow.
        QMap<QByteArray, bool> seen;
        LinuxCloudFileSystem(1).walk(root, [&seen](const CloudItem &item) {
            // QVERIFY returns from the lambda alone: the failure is recorded, but the walk goes on
            // to the next item.
            QVERIFY(item.values);
            seen.insert(item.path.toByteArray(), item.values->isDirectory.value_or(false));
        });
        const QByteArray base = QFile::encodeName(root);
        // The link to "sub" is listed as no directory and "b.txt" does not appear a second time
        // beneath it. Packages appear as directories, with none of their contents.
        const QMap<QByteArray, bool> expected{
            {base + "/a.txt", false},
            {base + "/sub", true},
            {base + "/sub/b.txt", false},
            {base + "/Talk.Key", true},
            {base + "/archive.app.zip", false},
            {base + "/Project.xcodeproj", true},
            {base + "/music.musiclibrary", true},
            {base + "/subLink", false},
        };
        QCOMPARE(seen, expected);
    }

    void walkFollowsEnumerationOrder()
    {
        const QString root = newFolder();
        // A fixed seed gives the same tree on each run, so a failure can be repeated.
        QRandomGenerator random(42);
        QStringList folders{root};
        for (int i = 0; i < 80; ++i) {
            // The parent is drawn from the folders made so far, which nests them at random. A
            // package can be drawn too, and what lands inside it must then be missing from both
            // walks.
            const QString parent = folders.at(random.bounded(folders.size()));
            const QString name = i % 11 == 0 ? QString(u"pkg"_s + QString::number(i) + u".bundle"_s)
                                             : QString(u"d"_s + QString::number(i));
            QVERIFY(QDir().mkpath(parent + u'/' + name));
            folders.append(parent + u'/' + name);
        }
        for (int i = 0; i < 600; ++i) {
            // Every thirteenth file gets a name starting with a dot, 47 of the 600, and has to be
            // left out.
            const QString parent = folders.at(random.bounded(folders.size()));
            QVERIFY(
                CloudFixture::writeFile(parent + (i % 13 == 0 ? u"/.f"_s : u"/f"_s) + QString::number(i)));
        }
        // The expected order is that of readdir, taken from this very tree after it is complete,
        // since it cannot be known beforehand.
        QList<QPair<QByteArray, bool>> reference;
        referenceWalk(QFile::encodeName(root), reference);
        // Guards against a tree in which packages swallow so much that the comparison would prove
        // little: 680 items are made, and more than 200 must be visible.
        QVERIFY(reference.size() > 200);
        // Order must not depend on how many threads read, so all three counts are held to the same
        // list.
        for (int threads : {1, 2, 8})
            QCOMPARE(typedWalk(LinuxCloudFileSystem(threads), root), reference);
    }

    void deepCombFollowsEnumerationOrder_data()
    {
        // A digit follows the repeated letter and a slash precedes it, so a level adds 3 or 26
        // bytes. Over 400 levels that makes 1200 bytes, or 10400, well past the 4096 of PATH_MAX.
        QTest::addColumn<int>("nameLength");
        QTest::addRow("short names") << 1;
        QTest::addRow("paths longer than PATH_MAX") << 24;
    }

    void deepCombFollowsEnumerationOrder()
    {
        // A deep chain with side folders at every level: more folders wait for their
        // subfolders to be read than the walk keeps open, so some are opened from further up.
        QFETCH(int, nameLength);
        const QString root = newFolder();
        QVERIFY(QDir().mkpath(root));
        // The descriptor moves down with the chain, so every call gets a short name relative to it
        // and no long path is passed to the kernel.
        int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < 400; ++level) {
            QVERIFY(fd >= 0);
            for (const char *side : {"s1", "s2"}) {
                // The side folders are made before the next link of the chain, and each holds one
                // file, so there is work waiting on both sides while the walk goes deeper.
                QCOMPARE(::mkdirat(fd, side, 0755), 0);
                const int sideFd = ::openat(fd, side, O_RDONLY | O_DIRECTORY);
                ::close(::openat(sideFd, "f", O_WRONLY | O_CREAT, 0644));
                ::close(sideFd);
            }
            const QByteArray next = QByteArray(nameLength, 'c') + QByteArray::number(level % 10);
            QCOMPARE(::mkdirat(fd, next.constData(), 0755), 0);
            // The child has to be opened while the parent's descriptor is still open, which is why
            // the parent is closed after this and not before.
            const int child = ::openat(fd, next.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = child;
        }
        ::close(fd);
        QList<QPair<QByteArray, bool>> reference;
        referenceWalk(QFile::encodeName(root), reference);
        // A level adds five items: two side folders, a file in each, and the next folder of the
        // chain. That gives 2000.
        QCOMPARE(reference.size(), 400 * 5);
        for (int threads : {1, 2, 8})
            QCOMPARE(typedWalk(LinuxCloudFileSystem(threads), root), reference);
        removeTree(AT_FDCWD, QFile::encodeName(root).constData());
        QVERIFY(!QFileInfo::exists(root));
    }

    void oneReaderReadsFoldersInTheOrderTheyAreVisited()
    {
        // Folders wait at several depths at once, and a later sibling is shallower than the
        // subtree before it: a reader that took them in another order would read ahead of the
        // visits and hold what it read until they catch up.
        const QString root = newFolder();
        // The paths make 17 folders, reaching four levels at "a/a1/a11/a111" and falling back to
        // one at "b". A reader going level by level would take "b" before "a/a1".
        for (const QString &folder : {u"a/a1/a11/a111"_s, u"a/a1/a12"_s, u"a/a2"_s, u"b"_s, u"c/c1/c11"_s,
                                      u"c/c2/c21/c211"_s, u"c/c2/c22"_s, u"c/c3"_s, u"d/d1"_s})
            QVERIFY(QDir().mkpath(root + u'/' + folder));
        for (const QString &file : {u"a/a1/f"_s, u"b/f"_s, u"c/c2/c21/f"_s, u"f"_s})
            QVERIFY(CloudFixture::writeFile(root + u'/' + file));

        // A folder's attributes are read before its listing, so its listing is the last read
        // naming it.
        QList<QByteArray> reads;
        // One reader makes the reads a single sequence whose order can be compared. The limit of
        // 30 seconds is long so that a slow machine does not turn a read into an error.
        const LinuxCloudFileSystem fileSystem(
            1, std::chrono::seconds(30), [&reads](QByteArrayView path) { reads.append(path.toByteArray()); });
        // The walk does not report its own starting folder, so it is entered by hand. With the 17
        // below it that makes the 18 checked after the walk.
        QList<QByteArray> visitedFolders{QFile::encodeName(root)};
        fileSystem.walk(root, [&visitedFolders](const CloudItem &item) {
            if (item.values && item.values->isDirectory == true)
                visitedFolders.append(item.path.toByteArray());
        });
        QCOMPARE(visitedFolders.size(), 18);
        QList<QByteArray> listed;
        // Going backwards, the first meeting with a folder is its last read, and prepending
        // restores the forward order. Reads of root, a, b, a, b give root, a, b, as expected,
        // while root, a, b, b, a give root, b, a and fail. Reads of files are filtered out.
        for (qsizetype i = reads.size() - 1; i >= 0; --i) {
            if (visitedFolders.contains(reads.at(i)) && !listed.contains(reads.at(i)))
                listed.prepend(reads.at(i));
        }
        QCOMPARE(listed, visitedFolders);
    }

    void walkNeverFollowsALinkOnTheWay()
    {
        // Once "a/b" has been met, "a" is swapped for a link to another tree holding a "b" of
        // its own: the walk still lists the "b" it met.
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/a/b/real"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/elsewhere/b/planted"_s));
        const QByteArray base = QFile::encodeName(root);
        // Paths are made ready as bytes, because the callback hands them to rename() and symlink()
        // in the middle of the walk.
        const QByteArray met = base + "/a/b", linked = base + "/a", moved = base + "/moved",
                         elsewhere = base + "/elsewhere";
        QList<QByteArray> walked;
        bool swapped = false;
        LinuxCloudFileSystem(1).walk(root + u"/a"_s, [&](const CloudItem &item) {
            walked.append(item.path.toByteArray());
            // The flag limits the swap to one time. The link is made only if the rename succeeded,
            // since the old name would otherwise still be taken.
            if (item.path == QByteArrayView(met) && !swapped) {
                swapped = ::rename(linked.constData(), moved.constData()) == 0 &&
                          ::symlink(elsewhere.constData(), linked.constData()) == 0;
            }
        });
        QVERIFY(swapped);
        // A walk that opened "a/b" again by its full path would now land in the other tree and
        // report "planted". The real file is reported under the path by which it was met, although
        // its folder has moved.
        QCOMPARE(walked, (QList<QByteArray>{base + "/a/b", base + "/a/b/real"}));
    }

    void parallelWalkEqualsSequentialWalk()
    {
        // Random shapes: wide, deep and empty folders, cloud files in every state.
        const QString root = newFolder();
        QRandomGenerator random(7);
        QStringList folders{root};
        for (int i = 0; i < 250; ++i) {
            // The first 20 of every 50 folders are each put into the one made just before, giving
            // long chains. The other 30 go to random places, so some folders get many children and
            // others may stay empty.
            const QString parent = i % 50 < 20 ? folders.last() : folders.at(random.bounded(folders.size()));
            folders.append(parent + u"/d"_s + QString::number(i));
            QVERIFY(QDir().mkpath(folders.last()));
        }
        const QList<QByteArray> statuses{"current", "downloaded", "notDownloaded"};
        for (int i = 0; i < 3000; ++i) {
            Attributes attributes;
            // About a quarter of the files become cloud files with random states. Of the rest, a
            // quarter carry an explicit "0", so that a present but false attribute is covered as
            // well as a missing one.
            if (random.bounded(4) == 0) {
                attributes.insert("ubiquitous", "1");
                attributes.insert("uploaded", random.bounded(2) ? "1" : "0");
                attributes.insert("uploading", random.bounded(2) ? "1" : "0");
                attributes.insert("downloadingStatus", statuses.at(random.bounded(3)));
                if (random.bounded(10) == 0)
                    attributes.insert("uploadingError", "e" + QByteArray::number(i));
            } else if (random.bounded(4) == 0) {
                attributes.insert("ubiquitous", "0");
            }
            const QString parent = folders.at(random.bounded(folders.size()));
            // Dates are spread over 5000 seconds, so that values given to the wrong file are
            // likely to show up in the comparison.
            QVERIFY(CloudFixture::writeFile(parent + u"/f"_s + QString::number(i), attributes,
                                            modified.addSecs(random.bounded(5000))));
        }
        const QList<Visited> sequential = walkAll(LinuxCloudFileSystem(1), root);
        // The 250 folders and 3000 files are all visible, as none has a hidden name or a package
        // extension.
        QCOMPARE(sequential.size(), 3250);
        // Thread timing differs from run to run, so each count is tried four times. Paths, order
        // and values must all equal those of the one-thread walk.
        for (int threads : {2, 3, 8, 16}) {
            for (int round = 0; round < 4; ++round)
                QCOMPARE(walkAll(LinuxCloudFileSystem(threads), root), sequential);
        }
        // A cloud file carries all its values; the walk reads them as the single reader does.
        const LinuxCloudFileSystem fileSystem;
        // Items not marked as cloud files are passed over: the comparison with a single read is
        // made just where the walk promises the full set of values.
        for (const Visited &item : sequential) {
            if (!item.values || item.values->isUbiquitousItem != true)
                continue;
            QCOMPARE(fileSystem.readValues(QFile::decodeName(item.path)), item.values);
        }
    }

    void deepTree_data()
    {
        // A level adds the name and a slash: 200 levels make 400 bytes with the short name and
        // 8200 with the long one.
        QTest::addColumn<int>("nameLength");
        QTest::addRow("short names") << 1;
        QTest::addRow("paths longer than PATH_MAX") << 40;
    }

    void deepTree()
    {
        QFETCH(int, nameLength);
        const QString root = newFolder();
        QVERIFY(QDir().mkpath(root));
        // Built and removed a level at a time: the paths may be too long for one call.
        const QByteArray name(nameLength, 'n');
        // All descriptors stay open until the end, because the tree is later taken down from the
        // bottom and each folder has to be removed through its parent.
        QList<int> fds{::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY)};
        QByteArray path = QFile::encodeName(root);
        for (int i = 0; i < 200; ++i) {
            QVERIFY(fds.last() >= 0);
            QCOMPARE(::mkdirat(fds.last(), name.constData(), 0755), 0);
            fds.append(::openat(fds.last(), name.constData(), O_RDONLY | O_DIRECTORY));
            path += '/' + name;
        }
        const int leaf = ::openat(fds.last(), "leaf", O_WRONLY | O_CREAT, 0644);
        QVERIFY(leaf >= 0);
        // Set through the descriptor, as the leaf's path may be too long to name. In the kernel
        // the attribute carries the prefix "user.cloud.", which the tests using Attributes leave
        // out.
        QCOMPARE(::fsetxattr(leaf, "user.cloud.ubiquitous", "1", 1, 0), 0);
        ::close(leaf);
        // Makes sure that the long row really goes past the limit it is meant to test.
        QVERIFY(path.size() > 4096 || nameLength == 1);

        for (int threads : {1, 4}) {
            const QList<Visited> items = walkAll(LinuxCloudFileSystem(threads), root);
            // The 200 folders and the leaf. Each folder holds a single item, so the leaf must come
            // last whatever order readdir uses.
            QCOMPARE(items.size(), 201);
            QCOMPARE(items.last().path, path + "/leaf");
            QVERIFY(items.last().values);
            QCOMPARE(items.last().values->isUbiquitousItem, true);
        }

        // The leaf goes first, since a folder that still holds something cannot be removed.
        QCOMPARE(::unlinkat(fds.last(), "leaf", 0), 0);
        // Taking the last descriptor closes the innermost folder and leaves its parent last in the
        // list, through which the folder is then removed. The loop ends with the root's descriptor
        // alone.
        while (fds.size() > 1) {
            ::close(fds.takeLast());
            QCOMPARE(::unlinkat(fds.last(), name.constData(), AT_REMOVEDIR), 0);
        }
        ::close(fds.last());
    }

    void unreadableItemsAreErrors_data()
    {
        // Each row: a tree (path, "dir" or "file", attributes, mode) and which items the walk
        // must hand over without values.
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addRow("cloud file that cannot be read")
            << QStringList{u"file c 1 000"_s, u"file plain 0 644"_s} << QStringList{u"c"_s};
        // The readable file next to the folder checks that one failure does not spoil its
        // siblings.
        QTest::addRow("folder whose attributes cannot be read")
            << QStringList{u"dir d 1 000"_s, u"file after 0 644"_s} << QStringList{u"d"_s};
        QTest::addRow("package whose attributes cannot be read")
            << QStringList{u"dir p.bundle 1 000"_s} << QStringList{u"p.bundle"_s};
        // Its attributes read as none, but what it holds is out of reach: one error for it,
        // however many of its reads fail.
        QTest::addRow("folder that cannot be opened")
            << QStringList{u"dir closed 0 755"_s, u"file closed/a 1 644"_s, u"file closed/b 1 644"_s,
                           u"chmod closed 000"_s, u"file after 0 644"_s}
            << QStringList{u"closed"_s};
        // Mode 311 lets the owner search the folder but not read it, so the names in it cannot be
        // listed.
        QTest::addRow("folder that cannot be listed")
            << QStringList{u"dir closed 0 755"_s, u"file closed/a 1 644"_s, u"chmod closed 311"_s}
            << QStringList{u"closed"_s};
        // "." stands for the root of the walk. The root is not reported in a normal walk, but here
        // it is the one item that can carry the error.
        QTest::addRow("watched folder that cannot be opened")
            << QStringList{u"file a 1 644"_s, u"chmod . 000"_s} << QStringList{u"."_s};
        // A folder that may be listed but not searched: nothing in it can be read.
        QTest::addRow("items of a folder that cannot be searched")
            << QStringList{u"dir s 0 755"_s,     u"file s/f 0 644"_s,   u"file s/c 1 644"_s,
                           u"dir s/sub 0 755"_s, u"dir s/sub2 1 755"_s, u"chmod s 444"_s}
            << QStringList{u"s/f"_s, u"s/c"_s, u"s/sub"_s, u"s/sub2"_s};
    }

    void unreadableItemsAreErrors()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, unreadable);
        const QString root = newFolder();
        QVERIFY(QDir().mkpath(root));
        // Kept apart because the "chmod" lines must take effect after the modes of the items: once
        // a folder is closed, what lies in it can no longer be reached to be changed.
        QList<QPair<QByteArray, int>> modes;
        QList<QPair<QByteArray, int>> laterModes;
        for (const QString &line : tree) {
            const QStringList parts = line.split(u' ');
            const QByteArray path = QFile::encodeName(root + u'/' + parts[1]);
            if (parts[0] == u"chmod"_s) {
                // Base 8, so "311" is read as the mode is usually written.
                laterModes.append({path, parts[2].toInt(nullptr, 8)});
                continue;
            }
            if (parts[0] == u"dir"_s)
                QCOMPARE(::mkdir(path.constData(), 0755), 0);
            else
                QVERIFY(CloudFixture::writeFile(path));
            if (parts[2] == u"1"_s)
                QVERIFY(CloudFixture::setAttributes(path, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
            modes.append({path, parts[3].toInt(nullptr, 8)});
        }
        // Modes last, deepest first, so that making the tree is not hindered.
        std::reverse(modes.begin(), modes.end());
        modes.append(laterModes);
        for (const auto &[path, mode] : modes)
            QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);

        QList<QByteArray> expected;
        for (const QString &name : unreadable)
            expected.append(QFile::encodeName(name == u"."_s ? root : root + u'/' + name));
        // Both lists are sorted, since the walk's order comes from readdir and the rows cannot
        // foresee it.
        std::sort(expected.begin(), expected.end());
        for (int threads : {1, 4}) {
            QList<QByteArray> failed;
            const QList<Visited> items = walkWithoutOverride(LinuxCloudFileSystem(threads), root);
            // Also catches the case in which the file-mode capabilities could not be given up and
            // no walk took place.
            QVERIFY(!items.isEmpty());
            for (const Visited &item : items) {
                if (!item.values)
                    failed.append(item.path);
            }
            std::sort(failed.begin(), failed.end());
            QCOMPARE(failed, expected);
        }
        // Undone in the opposite order, so a closed folder is opened before the items within it
        // are reached. Mode 0755 lets the temporary directory be deleted afterwards.
        for (auto it = modes.crbegin(); it != modes.crend(); ++it)
            ::chmod(it->first.constData(), 0755);
    }

    void singleReadThatDoesNotAnswerGivesUp_data()
    {
        QTest::addColumn<bool>("checkExistence");
        QTest::addRow("existence") << true;
        QTest::addRow("values") << false;
    }

    void singleReadThatDoesNotAnswerGivesUp()
    {
        // A hung share as the watched folder: its check or its values give up in time, and
        // while it hangs nothing waits on it again, a walk of it neither.
        QFETCH(bool, checkExistence);
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/f"_s, {{"ubiquitous", "1"}}));
        const QByteArray native = QFile::encodeName(root);
        // Holds reads that name the root and counts them, which is how the test below tells a
        // quick refusal from another attempt.
        CloudFixture::ReadGate gate(native);
        const LinuxCloudFileSystem fileSystem(2, std::chrono::milliseconds(300), gate.hook());
        // An empty optional stands for a read that gave up, for both calls. A plain false from
        // exists() would count as an answer here.
        const auto answered = [&] {
            return checkExistence ? fileSystem.exists(root).has_value()
                                  : fileSystem.readValues(root).has_value();
        };
        QVERIFY(!answered());
        // A wait of zero seconds just asks whether a read is held at this moment, which proves
        // that the missing answer came from the gate and not from another failure.
        QVERIFY(gate.waitUntilHeld(std::chrono::seconds(0)));
        const int calls = gate.calls();
        QVERIFY(!answered());
        QList<QPair<QByteArray, bool>> items;
        fileSystem.walk(root, [&items](const CloudItem &item) {
            items.append({item.path.toByteArray(), item.values != nullptr});
        });
        // The walk reports the root itself once without values, because its contents are out of
        // reach. The unchanged count of calls then shows that neither the second try nor the walk
        // started another read.
        QCOMPARE(items, (QList<QPair<QByteArray, bool>>{{native, false}}));
        QCOMPARE(gate.calls(), calls);
        // Once it answers, it is read again.
        gate.release();
        // Polled, because the released read finishes on its own time and the root may count as
        // hung for a moment longer.
        QTRY_VERIFY(answered());
        QCOMPARE(fileSystem.exists(root), true);
        QCOMPARE(fileSystem.readValues(root).value_or(CloudItemValues{}).isDirectory, true);
    }

    void readThatDoesNotAnswerIsAnError_data()
    {
        // The item whose read is held (below the watched folder; empty for the folder itself)
        // and how many reads naming it answer first: a folder's attributes are read before
        // its listing.
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("pass");
        QTest::addRow("a file's attributes") << u"mid/f07"_s << 0;
        // With 0 the first read naming the folder is held, its attributes. With 1 in the next row
        // that one passes and the listing is held. The walk must report the same in both cases.
        QTest::addRow("a folder's attributes") << u"mid/hung"_s << 0;
        QTest::addRow("a folder's listing") << u"mid/hung"_s << 1;
        QTest::addRow("the watched folder's listing") << QString() << 0;
    }

    void readThatDoesNotAnswerIsAnError()
    {
        QFETCH(QString, held);
        QFETCH(int, pass);
        const QString root = newFolder();
        for (int i = 0; i < 20; ++i) {
            // Padding to two digits gives names such as "f07", which the first row refers to.
            const QString n = QString::number(i).rightJustified(2, u'0');
            QVERIFY(CloudFixture::writeFile(root + u"/a"_s + n));
            QVERIFY(
                CloudFixture::writeFile(root + u"/mid/f"_s + n, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        }
        QVERIFY(CloudFixture::writeFile(root + u"/mid/hung/inside/deep"_s));
        QVERIFY(CloudFixture::writeFile(root + u"/mid/sub/z"_s));
        const QByteArray base = QFile::encodeName(root);
        const QByteArray heldPath = held.isEmpty() ? base : base + '/' + QFile::encodeName(held);

        // Every item with its values but the held one; nothing below it.
        QList<QPair<QByteArray, bool>> reference;
        referenceWalk(base, reference);
        // "whole" is the result when nothing hangs. In "expected" the held item stays in its place
        // in the order but has no values, and whatever lies below it is gone.
        QList<QPair<QByteArray, bool>> whole, expected;
        for (const auto &[path, isDirectory] : reference) {
            whole.append({path, true});
            // The slash keeps the prefix test to what is really below the item: for "mid/hung" it
            // would not touch a sibling called "mid/hungry".
            if (!path.startsWith(QByteArray(heldPath + '/')))
                expected.append({path, path != heldPath});
        }
        // The reference does not contain the root, so the loop cannot mark it. When the root's own
        // listing hangs, it is the single item expected.
        if (held.isEmpty())
            expected = {{base, false}};
        const auto walked = [&root](const CloudFileSystem &fileSystem) {
            QList<QPair<QByteArray, bool>> items;
            fileSystem.walk(root, [&items](const CloudItem &item) {
                items.append({item.path.toByteArray(), item.values != nullptr});
            });
            return items;
        };

        for (int threads : {1, 4}) {
            // Declared before the file system that receives its hook, so it is destroyed after it.
            // A fresh pair for each thread count starts with no read held.
            CloudFixture::ReadGate gate(heldPath, pass);
            const LinuxCloudFileSystem fileSystem(threads, std::chrono::milliseconds(500), gate.hook());
            QCOMPARE(walked(fileSystem), expected);
            QVERIFY(gate.waitUntilHeld(std::chrono::seconds(0)));
            // While the read is still held, a later walk does not wait on it again.
            const int calls = gate.calls();
            // The result has to be the same as before, while the unchanged count of calls shows
            // that it was reached without trying the held item again.
            QCOMPARE(walked(fileSystem), expected);
            QCOMPARE(gate.calls(), calls);
            // Once it answers, the item is read again.
            gate.release();
            // The walk is repeated until the released read has been noticed and all items have
            // their values again.
            QTRY_COMPARE(walked(fileSystem), whole);
        }
    }

    void walkOfWhatIsNotAFolder_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addRow("missing") << u"/missing"_s;
        QTest::addRow("a file") << u"/file"_s;
        QTest::addRow("empty folder") << u"/empty"_s;
        // The kernel would read only up to the NUL, which names the root itself.
        QTest::addRow("path cut short by a NUL") << QString(QChar(0)) + u"/elsewhere"_s;
    }

    void walkOfWhatIsNotAFolder()
    {
        // Nothing is reported in these cases, not even an error. A root that exists but cannot be
        // opened is different: it comes back as one item without values.
        QFETCH(QString, below);
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/file"_s));
        QVERIFY(QDir().mkpath(root + u"/empty"_s));
        for (int threads : {1, 4})
            QVERIFY(walkAll(LinuxCloudFileSystem(threads), root + below).isEmpty());
    }

    void pathHoldingNulNamesNothing()
    {
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/file"_s));
        const LinuxCloudFileSystem fileSystem(1);
        // Cut at the NUL, this path would name the root and give true. The path in the next check
        // would name the file, which is there, and give values.
        QCOMPARE(fileSystem.exists(root + QChar(0) + u"/file"_s), false);
        QVERIFY(!fileSystem.readValues(root + u"/file"_s + QChar(0)));
    }

    void watchedFolderMayBeALink()
    {
        const QString root = newFolder();
        QVERIFY(CloudFixture::writeFile(root + u"/real/f"_s));
        QVERIFY(QFile::link(root + u"/real"_s, root + u"/chosen"_s));
        // A link is followed when it is the starting folder, though not when it is met during a
        // walk. The slash at the end must not be doubled, and the reported path keeps the name
        // "chosen" rather than that of the target.
        const QList<Visited> items = walkAll(LinuxCloudFileSystem(1), root + u"/chosen/"_s);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].path, QFile::encodeName(root + u"/chosen/f"_s));
    }

    void namesThatAreNotUtf8()
    {
        const QString root = newFolder();
        QVERIFY(QDir().mkpath(root));
        // The bytes FF and FE do not occur in UTF-8, so a walk that passed names through QString
        // would lose them and then fail to find the file.
        const QByteArray name = QFile::encodeName(root) + "/\xff\xfe";
        QVERIFY(CloudFixture::writeFile(name, {{"ubiquitous", "1"}, {"uploaded", "0"}}));
        const QList<Visited> items = walkAll(LinuxCloudFileSystem(2), root);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].path, name); // the bytes, unchanged
        QVERIFY(items[0].values);
        // A definite false shows that the attributes were read through the unchanged name, not
        // merely that the name was listed.
        QCOMPARE(items[0].values->isUploaded, false);
        QCOMPARE(::unlink(name.constData()), 0); // QTemporaryDir cannot name it
    }
};

// Builds main() around QCoreApplication, so no display is needed. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLinuxCloudFileSystem)
#include "tst_linuxcloudfilesystem.moc"
