#pragma once

#include "Platform/FilePanels.h"

// The panels as application-modal file dialogs, answered from their finished
// signal so no nested event loop runs.
class LinuxFilePanels final : public FilePanels
{
public:
    // The panels open in startFolder, not in the process's working directory.
    explicit LinuxFilePanels(QString startFolder = documentsFolder());

    // The user's Documents folder where it exists, else the home folder.
    static QString documentsFolder();

    void chooseFolder(const QString &title, const QString &prompt, Answer answer) override;
    void chooseSaveLocation(const QString &title, const QString &suggestedName,
                            const QStringList &allowedSuffixes, Answer answer) override;

private:
    QString m_startFolder;
};
