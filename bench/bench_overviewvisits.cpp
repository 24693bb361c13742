// Memory kept per visit of the overview tab: the main window's shell switches between the
// overview and the "why" tab, and the resident size and the heap in use are read before
// and after. Run by hand:
//   bench_overviewvisits [VISITS] [SNAPSHOTS]
// The history holds SNAPSHOTS scans (default 20), so the overview draws its score
// timeline. Data and settings live in a folder of their own under the system temporary
// folder; without a display it draws offscreen.

#include "BenchFixture.h"
#include "Services/AppUpdateService.h"
#include "Services/ScanHistoryStore.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/MainTabShellView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

// VmRSS of /proc/self/status, in kB.
long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long heapInUseKb()
{
    return long(mallinfo2().uordblks / 1024);
}

void visit(QApplication &app, MainTabShellView &shell, int visits)
{
    for (int i = 0; i < visits; ++i) {
        shell.selectTab(AppTab::overview);
        app.processEvents();
        shell.selectTab(AppTab::why);
        app.processEvents();
        // Widgets of a page left behind go with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;
    BenchFixture::useSandbox(sandbox);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int visits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int snapshots = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"motionEnabled"_s, false);

    DashboardViewModel coordinator;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < snapshots; ++i) {
        SyncHealthReport report;
        report.generatedAt = start.addSecs(i * 60);
        report.score = 40 + (i * 37) % 60;
        coordinator.historyStore()->record(report);
    }
    AppUpdateService updates;
    MainTabShellView shell(&coordinator, &updates);
    shell.resize(1100, 900);
    shell.show();

    // A first round builds what stays for good (fonts, caches, icons).
    visit(app, shell, 20);
    malloc_trim(0);
    const long rssBefore = residentKb();
    const long heapBefore = heapInUseKb();
    visit(app, shell, visits);
    malloc_trim(0);
    const long rssAfter = residentKb();
    const long heapAfter = heapInUseKb();
    std::printf("%d overview visits, %d snapshots\n", visits, snapshots);
    std::printf("resident: %ld kB -> %ld kB (%+ld kB, %+.1f kB per visit)\n", rssBefore, rssAfter,
                rssAfter - rssBefore, double(rssAfter - rssBefore) / visits);
    std::printf("heap in use: %ld kB -> %ld kB (%+ld kB, %+.1f kB per visit)\n", heapBefore, heapAfter,
                heapAfter - heapBefore, double(heapAfter - heapBefore) / visits);
    return 0;
}
