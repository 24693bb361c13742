#pragma once

// Open and save panels of the test's own. Every request is recorded with its answer;
// panels made to answer at once answer with the next folder or save location, the others
// wait until the test calls the recorded answer.

#include "Platform/FilePanels.h"

#include <QList>

class FakeFilePanels final : public FilePanels
{
public:
    enum class Answering
    {
        later,
        atOnce
    };
    struct Request
    {
        QString title;
        QString promptOrName;
        QStringList suffixes;
        Answer answer;
    };

    explicit FakeFilePanels(Answering answering = Answering::later) : m_answering(answering) {}

    // What panels that answer at once answer; nothing is a cancelled panel.
    std::optional<QUrl> nextFolder;
    std::optional<QUrl> nextSave;
    QList<Request> folderRequests;
    QList<Request> saveRequests;

    void chooseFolder(const QString &title, const QString &prompt, Answer answer) override
    {
        folderRequests.append({title, prompt, {}, answer});
        if (m_answering == Answering::atOnce)
            answer(nextFolder);
    }
    void chooseSaveLocation(const QString &title, const QString &suggestedName,
                            const QStringList &allowedSuffixes, Answer answer) override
    {
        saveRequests.append({title, suggestedName, allowedSuffixes, answer});
        if (m_answering == Answering::atOnce)
            answer(nextSave);
    }

private:
    Answering m_answering;
};
