#include "ViewFixture.h"

#include "Platform/CommandRunner.h"
#include "Services/GuardrailNotificationService.h"
#include "Services/IncidentStore.h"
#include "Services/PlatformDiagnosticsService.h"
#include "Services/ScanHistoryStore.h"
#include "Services/SystemStatusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace {

// Every tool fails and nothing runs: the probes answer at once and add no findings of
// this machine.
class SilentCommandRunner final : public CommandRunner
{
public:
    std::optional<QString> runCommand(const QString &, const QStringList &) override { return std::nullopt; }
    bool isProcessRunning(const QString &) override { return false; }
};

} // namespace

DashboardViewModel *ViewFixture::makeCoordinator(const QString &dir)
{
    return makeCoordinator(dir, nullptr, nullptr);
}

DashboardViewModel *ViewFixture::makeCoordinator(const QString &dir,
                                                 std::shared_ptr<const CloudFileSystem> fileSystem,
                                                 std::unique_ptr<FileReveal> fileReveal)
{
    auto runner = std::make_shared<SilentCommandRunner>();
    return new DashboardViewModel(
        std::make_unique<WatchlistStore>(dir + u"/watchlist.json"_s, dir + u"/no-home"_s),
        std::make_unique<ScanHistoryStore>(dir + u"/history.json"_s),
        fileSystem ? std::make_unique<ICloudScanEngine>(1200, systemNow, std::move(fileSystem)) : nullptr,
        std::make_unique<PlatformDiagnosticsService>(runner), std::make_unique<SystemStatusService>(runner),
        std::make_unique<IncidentStore>(dir + u"/incidents.json"_s),
        // No bus: the verdict notifications go nowhere.
        std::make_unique<GuardrailNotificationService>(QDBusConnection(u"syncwarden-no-bus"_s)), nullptr,
        std::move(fileReveal));
}

bool ViewFixture::savePicture(QWidget *widget, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/pictures"_s;
    if (!QDir().mkpath(folder))
        return false;
    widget->ensurePolished();
    // Pending layout work first, as the event loop would do before painting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    if (widget->size().isEmpty())
        return false;
    // On the backdrop's darkest colour, as a page that does not draw its own ground is seen.
    QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor::fromRgbF(0.04f, 0.05f, 0.10f));
    QPainter painter(&picture);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return picture.save(folder + u'/' + name + u".png"_s);
}
