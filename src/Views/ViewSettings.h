#pragma once

#include "Models/VisualStyle.h"

#include <QObject>
#include <QString>

// The three view settings ("visualStyle", "motionEnabled", "showTerminologyOnDashboard"),
// read from and written to the user defaults. There is one per process, so a change
// written by any view reaches every open view at once.
class ViewSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewSettings)
    Q_PROPERTY(QString visualStyleRaw READ visualStyleRaw WRITE setVisualStyleRaw NOTIFY visualStyleChanged)
    Q_PROPERTY(bool motionEnabled READ motionEnabled WRITE setMotionEnabled NOTIFY motionEnabledChanged)
    Q_PROPERTY(bool showTerminologyOnDashboard READ showTerminologyOnDashboard WRITE
                   setShowTerminologyOnDashboard NOTIFY showTerminologyOnDashboardChanged)

public:
    static ViewSettings &instance();

    // The stored text, "liquid" when nothing is stored.
    QString visualStyleRaw() const;
    VisualStyle visualStyle() const { return visualStyleForStoredText(visualStyleRaw()); }
    bool motionEnabled() const;
    bool showTerminologyOnDashboard() const;

    void setVisualStyleRaw(const QString &raw);
    void setMotionEnabled(bool enabled);
    void setShowTerminologyOnDashboard(bool shown);

signals:
    void visualStyleChanged();
    void motionEnabledChanged();
    void showTerminologyOnDashboardChanged();

private:
    ViewSettings() = default;
};
