#pragma once

#include <QObject>

#include <memory>

// Whether the desktop has a tray for the application's icon. The answer is what the
// desktop last announced, so asking never waits; changed() follows each announcement
// that turns it. Made and asked on the GUI thread.
class TrayPresence : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayPresence)

public:
    TrayPresence() = default;
    ~TrayPresence() override = default;
    virtual bool isAvailable() const = 0;

signals:
    void changed();
};

std::unique_ptr<TrayPresence> systemTrayPresence();
