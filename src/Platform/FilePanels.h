#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The system's open and save panels. Each call shows one modal panel and answers
// once, after it closed: the chosen location, or nothing when the user cancelled.
class FilePanels
{
public:
    using Answer = std::function<void(std::optional<QUrl>)>;

    virtual ~FilePanels() = default;

    // One folder, no files.
    virtual void chooseFolder(const QString &title, const QString &prompt, Answer answer) = 0;
    // A file to write, offered under suggestedName, limited to the given file name suffixes.
    virtual void chooseSaveLocation(const QString &title, const QString &suggestedName,
                                    const QStringList &allowedSuffixes, Answer answer) = 0;
};
