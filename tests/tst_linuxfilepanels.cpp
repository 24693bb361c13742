/*
 * Checks that the file panels open as Qt dialogs with the right titles, button text, filters and
 * start folder, and that a request is answered through its callback after the dialog closes. A
 * test asks for a panel, waits until openDialog() finds the visible QFileDialog, inspects it,
 * accepts or rejects it and waits for the answer. The callbacks write to locals of the test
 * function, so the answer has to arrive before the function returns. No dialog may stay visible at
 * the end of a data row, or the next row would pick it up.
 */
#include "FileFixture.h"

#include "Platform/LinuxFilePanels.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Finds a visible file dialog among the application's top-level widgets, or returns null when
// there is none. Dialogs that are hidden but not yet deleted are passed over, so polling for null
// tells when a panel has closed.
QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestLinuxFilePanels final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderPanel_data();
    void folderPanel();
    void savePanel_data();
    void savePanel();
    void panelsOpenInTheDocumentsFolder_data();
    void panelsOpenInTheDocumentsFolder();

private:
    FileFixture::TemporaryDir m_tmp;
};

// Qt Test runs this before each data row, so files left by one row can't reach the next.
void TestLinuxFilePanels::init()
{
    m_tmp = FileFixture::temporaryDir(u"panels"_s);
    QVERIFY(m_tmp->isValid());
}

void TestLinuxFilePanels::folderPanel_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestLinuxFilePanels::folderPanel()
{
    QFETCH(bool, confirm);
    const QString folder = m_tmp->filePath(u"Documents"_s);
    QVERIFY(QDir().mkpath(folder));

    LinuxFilePanels panels;
    // Counted apart from the answer, because a cancelled panel answers with nullopt, which is also
    // the value held before any answer.
    int answers = 0;
    std::optional<QUrl> answer;
    panels.chooseFolder(u"Add Critical Folder"_s, u"Add to Watchlist"_s, [&](std::optional<QUrl> url) {
        ++answers;
        answer = std::move(url);
    });
    // The call returns at once; the answer comes when the panel closes.
    QCOMPARE(answers, 0);
    QTRY_VERIFY(openDialog());
    QFileDialog *dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"Add Critical Folder"_s);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), u"Add to Watchlist"_s);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);

    dialog->setDirectory(m_tmp->path());
    dialog->selectFile(folder);
    // Goes through QDialog's public slot because QFileDialog's own accept() is protected; the
    // virtual call still ends there.
    if (confirm)
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    else
        QMetaObject::invokeMethod(dialog, &QDialog::reject);

    QTRY_COMPARE(answers, 1);
    if (confirm)
        QCOMPARE(answer, std::optional<QUrl>(QUrl::fromLocalFile(folder)));
    else
        QVERIFY(!answer);
    QTRY_VERIFY(!openDialog());
}

void TestLinuxFilePanels::savePanel_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestLinuxFilePanels::savePanel()
{
    QFETCH(bool, confirm);
    LinuxFilePanels panels;
    int answers = 0;
    std::optional<QUrl> answer;
    panels.chooseSaveLocation(u"Export Proof Packet"_s, u"syncwarden-proof-2026-02-03-0905.json"_s,
                              {u"json"_s}, [&](std::optional<QUrl> url) {
                                  ++answers;
                                  answer = std::move(url);
                              });
    QTRY_VERIFY(openDialog());
    QFileDialog *dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"Export Proof Packet"_s);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The extension passed in shows up twice: as the name filter and as the suffix added to a name
    // typed without one.
    QCOMPARE(dialog->nameFilters(), QStringList{u"JSON (*.json)"_s});
    QCOMPARE(dialog->defaultSuffix(), u"json"_s);

    // The bare name selected next is resolved against the dialog's folder, so the accepted path
    // lies in the temporary folder.
    dialog->setDirectory(m_tmp->path());
    dialog->selectFile(u"syncwarden-proof-2026-02-03-0905.json"_s);
    if (confirm)
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    else
        QMetaObject::invokeMethod(dialog, &QDialog::reject);

    QTRY_COMPARE(answers, 1);
    if (confirm) {
        // Checked first, since the next line dereferences the optional.
        QVERIFY(answer);
        QCOMPARE(answer->toLocalFile(), m_tmp->filePath(u"syncwarden-proof-2026-02-03-0905.json"_s));
    } else {
        QVERIFY(!answer);
    }
}

void TestLinuxFilePanels::panelsOpenInTheDocumentsFolder_data()
{
    QTest::addColumn<bool>("hasDocuments");
    QTest::addColumn<bool>("savePanel");
    QTest::newRow("save, Documents") << true << true;
    QTest::newRow("save, no Documents") << false << true;
    QTest::newRow("folder, Documents") << true << false;
    QTest::newRow("folder, no Documents") << false << false;
}

void TestLinuxFilePanels::panelsOpenInTheDocumentsFolder()
{
    QFETCH(bool, hasDocuments);
    QFETCH(bool, savePanel);
    // The test's own home folder, never the working directory of the process.
    const QString home = QDir::homePath();
    QVERIFY(QDir().mkpath(home));
    const QString documents = home + u"/Documents"_s;
    // Each row sets up the folder state it needs, so the rows don't depend on their order;
    // removeRecursively() also succeeds when there is nothing to remove.
    if (hasDocuments)
        QVERIFY(QDir().mkpath(documents));
    else
        QVERIFY(QDir(documents).removeRecursively());
    const QString expected = hasDocuments ? documents : home;
    QCOMPARE(LinuxFilePanels::documentsFolder(), expected);
    // If the two were equal, a panel that merely opened in the working directory would pass as
    // well.
    QVERIFY(QDir::currentPath() != expected);

    LinuxFilePanels panels;
    bool answered = false;
    // Only the fact that the panel answered matters here, so the URL is dropped.
    const auto answer = [&](std::optional<QUrl>) { answered = true; };
    if (savePanel)
        panels.chooseSaveLocation(u"Export Proof Packet"_s, u"proof.json"_s, {u"json"_s}, answer);
    else
        panels.chooseFolder(u"Add Critical Folder"_s, u"Add to Watchlist"_s, answer);
    QTRY_VERIFY(openDialog());
    QFileDialog *dialog = openDialog();
    QCOMPARE(dialog->directory().absolutePath(), expected);
    if (savePanel) {
        // The suggested name stays in that folder.
        QCOMPARE(dialog->selectedFiles(), QStringList{expected + u"/proof.json"_s});
    }
    QMetaObject::invokeMethod(dialog, &QDialog::reject);
    QTRY_VERIFY(answered);

    // Another start folder for the test's own panels.
    LinuxFilePanels fixed(m_tmp->path());
    // Cleared so that the wait below ends on the second panel's answer and not on the first one's.
    answered = false;
    fixed.chooseSaveLocation(u"Export Proof Packet"_s, u"proof.json"_s, {u"json"_s}, answer);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->directory().absolutePath(), QDir(m_tmp->path()).absolutePath());
    QMetaObject::invokeMethod(openDialog(), &QDialog::reject);
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!openDialog());
}

QTEST_MAIN(TestLinuxFilePanels)
#include "tst_linuxfilepanels.moc"
