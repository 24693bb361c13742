// Longest stall of the GUI event loop while the tools page runs installs through a package
// manager that writes a lot of output, and how long the installs take. Run by hand:
//   bench_toolinstallstall [MEGABYTES] [INSTALLS]
// The package manager is a shell script in a temporary folder writing MEGABYTES (default
// 50) to its output; INSTALLS (default 3) tools are installed at the same time.

#include "StallMeter.h"
#include "Views/ToolsView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int installs = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 8) : 3;
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;

    QFile brew(sandbox.filePath(u"brew"_s));
    if (!brew.open(QIODevice::WriteOnly))
        return 1;
    brew.write("#!/bin/sh\nhead -c " + QByteArray::number(qint64(megabytes) * 1000000) +
               " /dev/zero\nexit 0\n");
    brew.close();
    brew.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ToolLocations locations;
    locations.packageManagerCandidates = {brew.fileName()};
    locations.fixedSearchFolders = sandbox.filePath(u"bin"_s);
    locations.pathVariable = QString();
    ToolsView page(nullptr, std::make_shared<OptionalToolService>(locations), {}, [](const QUrl &) {});
    page.resize(1000, 800);
    page.show();

    StallMeter meter;

    int finished = 0;
    QObject::connect(&page, &ToolsView::installedStatesChanged, &app, [&] {
        if (meter.isStarted() && page.installing().isEmpty() && ++finished == 1) {
            const qint64 tookNs = meter.elapsedNs();
            std::printf("%d installs of %d MB output each: %.2f s, longest GUI stall %.2f ms\n", installs,
                        megabytes, tookNs / 1e9, meter.longestGapNs() / 1e6);
            app.quit();
        }
        if (meter.isStarted())
            return;
        // The first presence check is in: start the installs.
        meter.start();
        const QList<OptionalToolService::OptionalTool> &tools = OptionalToolService::catalogue();
        for (int i = 0; i < installs; ++i)
            page.findChild<QPushButton *>(u"install-"_s + tools[i].command)->click();
    });
    return app.exec();
}
