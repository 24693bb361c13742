// The application's tray watch as the desktop drives it: started with its own tray
// presence, it says "tray" once the icon is built; each line read then is one check for
// the tray, answered with how long it took in milliseconds.

#include "SyncwardenApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SyncwardenApp app;
    app.start();
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!app.trayIcon())
            return;
        ready.stop();
        std::puts("tray");
        std::fflush(stdout);
    });
    ready.start();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QCoreApplication::quit();
            return;
        }
        QElapsedTimer asked;
        asked.start();
        app.checkForTray();
        std::printf("%lld\n", static_cast<long long>(asked.elapsed()));
        std::fflush(stdout);
    });
    return QApplication::exec();
}
