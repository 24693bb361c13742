#pragma once

// A software-update framework's standard controller, already started; it reads
// its feed and signing key from the information dictionary itself.
class UpdaterController
{
public:
    virtual ~UpdaterController() = default;
    // A user-initiated check; its outcome is the framework's own business.
    virtual void checkForUpdates() = 0;
};
