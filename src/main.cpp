/*
 * Sets the application's identity, claims the data folder and, only as the primary instance,
 * builds the application object and runs the event loop. The other roles return before that object
 * exists, with 0 after a handover and 1 otherwise.
 */
#include "Services/DataFile.h"
#include "Services/SingleInstanceGuard.h"
#include "SyncwardenApp.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Qt builds its standard data and settings paths from these names, so they are set before
    // dataFolder() is called.
    QApplication::setOrganizationName(u"tarnfield"_s);
    QApplication::setOrganizationDomain(u"tarnfield.com"_s);
    QApplication::setApplicationName(u"Syncwarden"_s);
    // The installed desktop entry: launchers, task bars and notifications find the icon by it.
    QGuiApplication::setDesktopFileName(u"com.tarnfield.Syncwarden"_s);

    // Before anything reads the data files: one instance per data folder.
    SingleInstanceGuard guard(DataFile::dataFolder());
    switch (guard.claim()) {
    case SingleInstanceGuard::Role::handedOver:
        return 0;
    case SingleInstanceGuard::Role::failed:
        std::fputs("Syncwarden is already running but does not answer.\n", stderr);
        return 1;
    case SingleInstanceGuard::Role::unreachable:
        std::fputs("Syncwarden is already running with this data folder, but this launch cannot reach it "
                   "(it may run in another session).\n",
                   stderr);
        return 1;
    case SingleInstanceGuard::Role::primary:
        break;
    }

    SyncwardenApp syncwarden;
    // Connected before start(), so a request arriving once events run finds its receiver. The
    // guard is declared first and therefore outlives syncwarden.
    QObject::connect(&guard, &SingleInstanceGuard::showRequested, &syncwarden,
                     &SyncwardenApp::showMainWindow);
    syncwarden.start();
    return QApplication::exec();
}
