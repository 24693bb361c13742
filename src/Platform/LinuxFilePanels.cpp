/*
 * Creates a file dialog for each request and reports the outcome through the caller's callback:
 * the chosen URL, or nullopt when there is none. The two choose methods configure the dialog and
 * give it to runPanel(), which shows it and returns at once, so the answer comes later from the
 * event loop. The dialog deletes itself on closing and needs no other owner.
 */
#include "Platform/LinuxFilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

static void runPanel(QFileDialog *dialog, FilePanels::Answer answer)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The finished signal comes for a cancelled dialog too, so the caller also hears about that.
    // The callback is moved into the connection, which lives as long as the dialog.
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answer = std::move(answer)](int result) {
                         const QList<QUrl> urls = dialog->selectedUrls();
                         if (result == QDialog::Accepted && !urls.isEmpty() && urls.constFirst().isValid())
                             answer(urls.constFirst());
                         else
                             answer(std::nullopt);
                     });
    // Shown, not exec()ed: modal without a nested event loop.
    dialog->show();
}

LinuxFilePanels::LinuxFilePanels(QString startFolder) : m_startFolder(std::move(startFolder)) {}

QString LinuxFilePanels::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The reported location may name a folder that was never created, so it is checked first.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void LinuxFilePanels::chooseFolder(const QString &title, const QString &prompt, Answer answer)
{
    auto *dialog = new QFileDialog(nullptr, title, m_startFolder);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    runPanel(dialog, std::move(answer));
}

void LinuxFilePanels::chooseSaveLocation(const QString &title, const QString &suggestedName,
                                         const QStringList &allowedSuffixes, Answer answer)
{
    auto *dialog = new QFileDialog(nullptr, title, m_startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const QString &suffix : allowedSuffixes)
        patterns.append(u"*."_s + suffix);
    // Suffixes png and jpg give the filter "PNG (*.png *.jpg)", and a name typed without a suffix
    // gets ".png". With an empty list neither is set.
    if (!patterns.isEmpty()) {
        dialog->setNameFilter(allowedSuffixes.constFirst().toUpper() + u" ("_s + patterns.join(u' ') + u')');
        dialog->setDefaultSuffix(allowedSuffixes.constFirst());
    }
    dialog->selectFile(suggestedName);
    runPanel(dialog, std::move(answer));
}

std::unique_ptr<FilePanels> systemFilePanels()
{
    return std::make_unique<LinuxFilePanels>();
}
