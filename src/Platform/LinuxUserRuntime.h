#pragma once

#include "Platform/UserRuntime.h"

#include <QByteArray>

#include <optional>

// XDG_RUNTIME_DIR when it is an absolute path to a folder of this user that nobody else
// may enter; otherwise "syncwarden-<uid>" in the fallback parent (a shared, sticky folder
// such as /tmp), made with mode 0700 and refused when it is anything else. Peers are
// checked with SO_PEERCRED.
class LinuxUserRuntime final : public UserRuntime
{
public:
    explicit LinuxUserRuntime(std::optional<QByteArray> runtimeDirectory = environmentRuntimeDirectory(),
                              QString fallbackParent = QStringLiteral("/tmp"));

    static std::optional<QByteArray> environmentRuntimeDirectory();

    QString privateFolder() const override;
    bool peerIsThisUser(qintptr socketDescriptor) const override;

private:
    std::optional<QByteArray> m_runtimeDirectory;
    QString m_fallbackParent;
};
