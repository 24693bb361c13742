#pragma once

#include "Platform/FilePanels.h"

// The panels as application-modal file dialogs, answered from their finished
// signal so no nested event loop runs.
class LinuxFilePanels final : public FilePanels
{
public:
    void chooseFolder(const QString &title, const QString &prompt, Answer answer) override;
    void chooseSaveLocation(const QString &title, const QString &suggestedName,
                            const QStringList &allowedSuffixes, Answer answer) override;
};
