#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// Where the launches of one user meet, and who is at the other end of a local socket.
class UserRuntime
{
public:
    virtual ~UserRuntime() = default;

    // A folder that only this user can reach, made if needed; empty when no such folder
    // can be had (one that someone else owns or others may enter is refused).
    virtual QString privateFolder() const = 0;

    // True when the process at the other end of the connected local socket runs as this
    // same user.
    virtual bool peerIsThisUser(qintptr socketDescriptor) const = 0;

    // The platform's implementation.
    static std::shared_ptr<const UserRuntime> create();
};
