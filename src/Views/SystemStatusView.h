#pragma once

#include "Models/SystemStatus.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

class DashboardViewModel;
class LinearCapacityGauge;
class PremiumCard;
class PremiumTabScaffold;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "Status" tab: the coordinator's latest machine sample as a column of cards (capture
// time with Refresh, CPU, memory with its gauge, storage, power, network, and a hint when
// no temperature sensor answers). Keeps no sample of its own; it redraws whenever the
// coordinator publishes one.
class SystemStatusView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemStatusView)

public:
    // The value rows of the page, in the order shown.
    enum class Metric
    {
        captured,
        usage,
        load,
        thermalState,
        temperature,
        memoryUsed,
        memoryTotal,
        diskFree,
        diskTotal,
        battery,
        charging,
        lowPowerMode,
        uptime,
        reachability
    };
    Q_ENUM(Metric)

    explicit SystemStatusView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // The text of one row for a sample; "Unknown" stands for an absent measurement.
    static QString valueText(const SystemStatusSnapshot &snapshot, Metric metric);
    // The three load averages with two decimals, "-" for an absent one: "1.50 / - / 0.25".
    static QString loadText(const SystemStatusSnapshot &snapshot);
    static QString temperatureText(const SystemStatusSnapshot &snapshot);
    static QString batteryText(const SystemStatusSnapshot &snapshot);
    // Used over total, not clamped; absent without a used amount or with a zero total.
    static std::optional<double> memoryUsageRatio(const SystemStatusSnapshot &snapshot);
    // Red above 0.85, orange above 0.7, otherwise green.
    static QColor gaugeTint(double ratio);
    // The ratio as a whole percentage: "75%".
    static QString gaugeValueText(double ratio);

    PremiumTabScaffold *scaffold() const { return m_scaffold; }
    QLabel *valueLabel(Metric metric) const { return m_values.value(metric); }
    QPushButton *refreshButton() const { return m_refresh; }
    // Shown only while the sample has a usage ratio.
    QWidget *memoryGaugeBlock() const { return m_gaugeBlock; }
    LinearCapacityGauge *memoryGauge() const { return m_gauge; }
    QLabel *memoryGaugeValue() const { return m_gaugeValue; }
    // Shown only while the sample has no temperature.
    PremiumCard *optionalSensorsCard() const { return m_sensorsCard; }

private:
    PremiumCard *addCard(const QString &objectName);
    PremiumCard *addMetricCard(const QString &objectName, const QString &title,
                               std::initializer_list<std::pair<Metric, QString>> rows);
    void addMetricRow(PremiumCard *card, Metric metric, const QString &label);
    void buildMemoryGauge(PremiumCard *card);
    void showSnapshot();

    DashboardViewModel *m_viewModel;
    PremiumTabScaffold *m_scaffold;
    QMap<Metric, QLabel *> m_values;
    QPushButton *m_refresh = nullptr;
    QWidget *m_gaugeBlock = nullptr;
    LinearCapacityGauge *m_gauge = nullptr;
    QLabel *m_gaugeValue = nullptr;
    PremiumCard *m_sensorsCard = nullptr;
};
