#include "SyncwardenApp.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(u"tarnfield"_s);
    QApplication::setOrganizationDomain(u"tarnfield.com"_s);
    QApplication::setApplicationName(u"Syncwarden"_s);
    // The installed desktop entry: launchers, task bars and notifications find the icon by it.
    QGuiApplication::setDesktopFileName(u"com.tarnfield.Syncwarden"_s);

    const QString serverName = SyncwardenApp::instanceServerName();
    if (SyncwardenApp::askRunningInstanceToShow(serverName))
        return 0;

    SyncwardenApp syncwarden;
    syncwarden.listenForLaterLaunches(serverName);
    syncwarden.start();
    return QApplication::exec();
}
