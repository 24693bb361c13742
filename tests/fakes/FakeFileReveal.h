#pragma once

// A file manager of the test's own: records the paths it is asked to show, in its own
// list or in one of the test's that outlives it.

#include "Platform/FileReveal.h"

#include <QStringList>

class FakeFileReveal final : public FileReveal
{
public:
    explicit FakeFileReveal(QStringList *into = nullptr) : m_revealed(into ? into : &m_own) {}

    void reveal(const QString &path) override { m_revealed->append(path); }
    const QStringList &revealed() const { return *m_revealed; }

private:
    QStringList m_own;
    QStringList *m_revealed;
};
