// Longest stall of the GUI event loop while the incident centre shows a full register of
// 800 incidents and its filters are switched. Run by hand (offscreen works):
//   QT_QPA_PLATFORM=offscreen bench_incidentcenter [ROUNDS]
// The program uses a data and settings folder of its own under the system temporary folder.

#include "BenchFixture.h"
#include "Models/Incident.h"
#include "Services/IncidentStore.h"
#include "StallMeter.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/IncidentCenterView.h"
#include "Views/IncidentListModel.h"
#include "Views/IncidentListView.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SegmentedPicker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder outlives the application and the
    // coordinator that use it.
    QTemporaryDir sandbox(QDir::tempPath() + u"/syncwarden-bench-XXXXXX"_s);
    if (!sandbox.isValid())
        return 1;
    // Set before the application and the stores exist, since a path looked up earlier would point
    // at the user's own folders.
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(u"config"_s)));
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and so one round; no argument gives three.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const QString file = sandbox.filePath(u"incidents.json"_s);
    {
        // The inner scope closes the file and flushes it to disk before the store below opens it.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(QJsonDocument(BenchFixture::fullRegister()).toJson()) <= 0)
            return 1;
    }
    DashboardViewModel coordinator(nullptr, nullptr, nullptr, nullptr, nullptr,
                                   std::make_unique<IncidentStore>(file));
    std::printf("register: %lld incidents\n", static_cast<long long>(coordinator.incidents().size()));

    StallMeter meter;
    // Waits in a nested event loop instead of sleeping, so painting, queued events and the meter's
    // ticks go on meanwhile.
    const auto settle = [&](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Runs one step on the loop and reports the longest gap until the page has settled.
    const auto measure = [&](const char *what, const std::function<void()> &step, IncidentCenterView *&page) {
        // Work left over from the previous step runs off here, before the gap is reset, and is not
        // charged to this step.
        settle(50);
        meter.resetGap();
        QElapsedTimer call;
        call.start();
        step();
        // Only the step's synchronous part. The meter cannot tick during it, so the gap holds this
        // time plus any loop work done before the next tick: a 12 ms step followed by 8 ms of
        // layout can show as a gap of about 20 ms.
        const qint64 stepNs = call.nsecsElapsed();
        // The gap is recorded by the first tick after the step, so without running the loop here
        // it would not include the step at all.
        settle(100);
        std::printf("%-34s step %7.2f ms, longest loop gap %7.2f ms, cards shown %lld\n", what, stepNs / 1e6,
                    meter.longestGapNs() / 1e6,
                    page ? static_cast<long long>(page->incidentList()->model()->rowCount()) : 0LL);
        return meter.longestGapNs();
    };

    qint64 worst = 0;
    meter.start();
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        // Each round builds a new page on the same coordinator. measure takes this pointer by
        // reference because it is still null when the first call is made and is set inside that
        // step.
        IncidentCenterView *page = nullptr;
        worst = std::max(worst, measure(
                                    "build and draw the page",
                                    [&] {
                                        QElapsedTimer parts;
                                        parts.start();
                                        page = new IncidentCenterView(&coordinator);
                                        // Splits the step in two: what follows this reading, the
                                        // resize and the show, is printed as the first show.
                                        const qint64 made = parts.nsecsElapsed();
                                        page->resize(980, 760);
                                        page->show();
                                        std::printf("  (construction %.2f ms, first show %.2f ms)\n",
                                                    made / 1e6, (parts.nsecsElapsed() - made) / 1e6);
                                    },
                                    page));
        // An empty tag leaves that picker as it is, so the choices carry over: "scope Resolved"
        // runs with Warnings still selected, and "severity All" then widens it. The last entry
        // ends on all scopes and severities, which the scrolling and resolving below start from.
        const QList<std::pair<const char *, std::pair<QString, QString>>> switches = {
            {"scope All", {u"all"_s, QString()}},
            {"severity Errors", {QString(), u"error"_s}},
            {"severity Warnings", {QString(), u"warning"_s}},
            {"scope Resolved", {u"resolved"_s, QString()}},
            {"severity All", {QString(), u"all"_s}},
            {"scope Active", {u"active"_s, QString()}},
            {"scope All again", {u"all"_s, QString()}},
        };
        for (const auto &[what, tags] : switches) {
            // The tags are captured through a copy of their own, as lambdas could not capture
            // structured bindings before C++20.
            worst = std::max(worst, measure(
                                        what,
                                        [&, tags = tags] {
                                            if (!tags.first.isEmpty())
                                                page->scopePicker()->segment(tags.first)->click();
                                            if (!tags.second.isEmpty())
                                                page->severityPicker()->segment(tags.second)->click();
                                        },
                                        page));
        }
        for (int i = 1; i <= 3; ++i) {
            worst = std::max(worst, measure(
                                        "scroll to the end",
                                        [&] {
                                            // The maximum is read anew each time: if the page has
                                            // grown since the last scroll, this goes on to the new
                                            // end, otherwise the value stays the same.
                                            QScrollBar *scroll = page->scaffold()->verticalScrollBar();
                                            scroll->setValue(scroll->maximum());
                                        },
                                        page));
        }
        // The register's own change and save, without the page: the same change on a copy
        // of the file, made before the measured step.
        QFile::remove(file + u".copy"_s);
        // QFile::copy does not overwrite, so without the removal above later rounds would reuse
        // the first round's copy.
        QFile::copy(file, file + u".copy"_s);
        qint64 storeNs = 0;
        {
            // Loading the copy happens before the timer starts and is left out of storeNs.
            IncidentStore copy(file + u".copy"_s);
            QElapsedTimer store;
            store.start();
            // Takes the record of row 0, the row whose button is clicked below, so both timings
            // concern the same incident. The list must not be empty here. Fetching the record from
            // the model falls inside the timed part.
            copy.markResolved(page->incidentList()
                                  ->model()
                                  ->index(0, 0)
                                  .data(IncidentListModel::recordRole)
                                  .value<IncidentRecord>());
            storeNs = store.nsecsElapsed();
        }
        worst =
            std::max(worst, measure(
                                "mark the first incident resolved",
                                [&] {
                                    QElapsedTimer parts;
                                    parts.start();
                                    parts.restart();
                                    page->incidentList()->rowButton(0)->click();
                                    std::printf("  (click %.2f ms, of which the register's change and save "
                                                "alone take about %.2f ms)\n",
                                                parts.nsecsElapsed() / 1e6, storeNs / 1e6);
                                },
                                page));
        worst = std::max(worst, measure(
                                    "resize to 860 wide", [&] { page->resize(860, 700); }, page));
        // Deleted outside the measured steps; the next round's settling and gap reset keep this
        // cost out of its figures. A page left alive would add its own work to later rounds.
        delete page;
    }
    meter.stop();
    std::printf("longest GUI event-loop stall over %d rounds: %.2f ms\n", rounds, worst / 1e6);
    return 0;
}
