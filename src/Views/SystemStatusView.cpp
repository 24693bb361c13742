/*
 * Shows one machine sample as a column of cards that is built once and then only refilled. The
 * constructor creates every label and records it in m_values under its Metric, so later code finds
 * a row by key and not by position. Each systemStatusChanged signal runs showSnapshot, which turns
 * the view model's sample into text through the static formatting methods and sets the visibility
 * of the memory gauge and the sensor hint. Those formatting methods depend only on their
 * arguments, so they can be called without a view. The cards must all exist before showSnapshot
 * first runs.
 */
#include "Views/SystemStatusView.h"

#include "Models/DisplayFormat.h"
#include "Models/FixedPoint.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/LinearCapacityGauge.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A function and not a constant, so the translation is looked up at each call. The call is
// qualified because a free function has no tr context of its own.
QString unknown()
{
    return SystemStatusView::tr("Unknown");
}

// A count past the signed range reads as the largest signed count rather than as a negative one.
qint64 signedCount(quint64 bytes)
{
    // The limit is held as quint64 so both arguments of std::min have one type. An input of 2^63
    // comes out as 2^63 - 1, which the cast can hold.
    constexpr auto largest = quint64(std::numeric_limits<qint64>::max());
    return qint64(std::min(bytes, largest));
}

// Runs text on the contained value only when there is one, so the callers' lambdas never have to
// handle an empty optional.
template <typename T, typename Text>
QString textOr(const std::optional<T> &value, Text text, const QString &absent = unknown())
{
    return value ? text(*value) : absent;
}

// The row's name in object names: the metric's own name.
QString metricName(SystemStatusView::Metric metric)
{
    // The lookup works because Metric is registered with Q_ENUM. Metric::memoryUsed gives
    // "memoryUsed" and so the label name "value-memoryUsed"; renaming an enumerator therefore
    // renames the widget too.
    return QString::fromLatin1(QMetaEnum::fromType<SystemStatusView::Metric>().valueToKey(int(metric)));
}

// Gives textOr a plain function to pass by name for the disk rows.
QString bytes(qint64 count)
{
    return DisplayFormat::byteText(count);
}

} // namespace

// The viewModel must not be null, since the constructor already reads a sample from it. It is kept
// as a plain pointer and is not reparented to this widget. The scaffold is created in the
// initialiser list because addCard puts every card into its content layout.
SystemStatusView::SystemStatusView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_scaffold(new PremiumTabScaffold(
          tr("Live Status"), tr("Hardware and subsystem signals that affect reliability and confidence."),
          this))
{
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scaffold);

    // This card is laid out by hand because its value shares one line with a button and it has no
    // heading. Its label still goes into m_values, so showSnapshot fills it like the others.
    PremiumCard *capture = addCard(u"captureCard"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(
        Theme::label(tr("Captured"), Theme::font(Theme::TextStyle::headline), Theme::white(), capture));
    row->addStretch(1);
    QLabel *captured =
        Theme::label(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.75), capture);
    captured->setObjectName(u"value-"_s + metricName(Metric::captured));
    m_values.insert(Metric::captured, captured);
    row->addWidget(captured);
    m_refresh = new QPushButton(tr("Refresh"), capture);
    m_refresh->setObjectName(u"refreshButton"_s);
    m_refresh->setStyleSheet(Theme::tintedButtonStyle(0.2));
    // A click only calls the view model. The labels change when systemStatusChanged is emitted,
    // not in response to the click itself.
    connect(m_refresh, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    row->addWidget(m_refresh);
    capture->contentLayout()->addLayout(row);

    addMetricCard(u"cpuCard"_s, tr("CPU"),
                  {{Metric::usage, tr("Usage")},
                   {Metric::load, tr("Load")},
                   {Metric::thermalState, tr("Thermal State")},
                   {Metric::temperature, tr("Temperature")}});
    // The card is kept so the gauge can be appended below its two rows.
    PremiumCard *memory =
        addMetricCard(u"memoryCard"_s, tr("Memory"),
                      {{Metric::memoryUsed, tr("Used")}, {Metric::memoryTotal, tr("Total")}});
    buildMemoryGauge(memory);
    addMetricCard(u"storageCard"_s, tr("Storage"),
                  {{Metric::diskFree, tr("Free")}, {Metric::diskTotal, tr("Total")}});
    addMetricCard(u"powerCard"_s, tr("Power"),
                  {{Metric::battery, tr("Battery")},
                   {Metric::charging, tr("Charging")},
                   {Metric::lowPowerMode, tr("Low Power Mode")},
                   {Metric::uptime, tr("Uptime")}});
    addMetricCard(u"networkCard"_s, tr("Network"), {{Metric::reachability, tr("iCloud Reachability")}});

    // An empty row list leaves just the heading; the hint is added below, and showSnapshot shows
    // or hides the card as a whole.
    m_sensorsCard = addMetricCard(u"optionalSensorsCard"_s, tr("Optional Sensors"), {});
    QLabel *hint =
        Theme::wrappedLabel(tr("Exact CPU temperature may be unavailable from default system APIs. Desktop "
                               "tools can unlock richer hardware telemetry."),
                            Theme::font(Theme::TextStyle::subheadline), Theme::white(0.75), m_sensorsCard);
    hint->setObjectName(u"optionalSensorsText"_s);
    // Across the card, wrapping only where the card is too narrow for it.
    QSizePolicy across = hint->sizePolicy();
    // Changing a copy of the label's policy keeps its vertical policy and height-for-width flag as
    // they were.
    across.setHorizontalPolicy(QSizePolicy::Expanding);
    hint->setSizePolicy(across);
    m_sensorsCard->contentLayout()->addWidget(hint);

    connect(m_viewModel, &DashboardViewModel::systemStatusChanged, this, &SystemStatusView::showSnapshot);
    // Fills the page at once without waiting for a signal. It has to come last, because it
    // dereferences the gauge and sensor card pointers set above.
    showSnapshot();
}

QString SystemStatusView::valueText(const SystemStatusSnapshot &s, Metric metric)
{
    // There is no default branch, so a compiler that checks enum switches can report a newly added
    // Metric without a case. The return after the switch covers values outside the enum.
    switch (metric) {
    case Metric::captured:
        return DisplayFormat::timeOfDay(s.capturedAt);
    case Metric::usage:
        // The stated return type makes the lambda yield a real QString even where operator+ is
        // configured to build a lazy string expression.
        return textOr(s.cpuUsagePercent, [](double v) -> QString { return fixedPoint(v, 1) + u'%'; });
    case Metric::load:
        return loadText(s);
    case Metric::thermalState:
        return s.thermalState;
    case Metric::temperature:
        return temperatureText(s);
    case Metric::memoryUsed:
        return textOr(s.memoryUsedBytes, [](quint64 v) -> QString { return bytes(signedCount(v)); });
    case Metric::memoryTotal:
        // The total is a plain number and not an optional, so zero is formatted as a byte count
        // and does not read "Unknown". The same zero hides the gauge through memoryUsageRatio.
        return bytes(signedCount(s.memoryTotalBytes));
    case Metric::diskFree:
        return textOr(s.diskFreeBytes, bytes);
    case Metric::diskTotal:
        return textOr(s.diskTotalBytes, bytes);
    case Metric::battery:
        return batteryText(s);
    case Metric::charging:
        // Three outcomes: an absent value stays "Unknown" and is not folded into "No".
        return textOr(s.batteryCharging, [](bool v) -> QString { return v ? tr("Yes") : tr("No"); });
    case Metric::lowPowerMode:
        return s.lowPowerMode ? tr("On") : tr("Off");
    case Metric::uptime:
        return DisplayFormat::durationText(s.uptimeSeconds).value_or(unknown());
    case Metric::reachability:
        return textOr(s.networkReachable,
                      [](bool v) -> QString { return v ? tr("Reachable") : tr("Not Reachable"); });
    }
    return unknown();
}

QString SystemStatusView::loadText(const SystemStatusSnapshot &s)
{
    // Each average is formatted on its own, so a missing one keeps its place and the order of 1, 5
    // and 15 minutes stays readable.
    const auto one = [](const std::optional<double> &load) -> QString {
        return textOr(
            load, [](double v) -> QString { return fixedPoint(v, 2); }, u"-"_s);
    };
    return one(s.load1m) + u" / "_s + one(s.load5m) + u" / "_s + one(s.load15m);
}

QString SystemStatusView::temperatureText(const SystemStatusSnapshot &s)
{
    return textOr(
        s.cpuTemperatureC, [](double v) -> QString { return tr("%1 C").arg(fixedPoint(v, 1)); },
        tr("Unknown (optional sensor required)"));
}

QString SystemStatusView::batteryText(const SystemStatusSnapshot &s)
{
    return textOr(s.batteryPercent, [](int v) -> QString { return QString::number(v) + u'%'; });
}

// The zero test prevents a division by zero, and both operands become double first because integer
// division would drop the fraction: 12 of 16 gives 0.75, not 0.
std::optional<double> SystemStatusView::memoryUsageRatio(const SystemStatusSnapshot &s)
{
    if (!s.memoryUsedBytes || s.memoryTotalBytes == 0)
        return std::nullopt;
    return double(*s.memoryUsedBytes) / double(s.memoryTotalBytes);
}

QColor SystemStatusView::gaugeTint(double ratio)
{
    using C = Theme::NamedColor;
    // The higher limit is tested first, since a ratio above 0.85 also passes the 0.7 test. Both
    // comparisons are strict: exactly 0.85 is orange and exactly 0.7 is green.
    return Theme::named(ratio > 0.85 ? C::red : ratio > 0.7 ? C::orange : C::green);
}

QString SystemStatusView::gaugeValueText(double ratio)
{
    return fixedPoint(ratio * 100, 0) + u'%';
}

PremiumCard *SystemStatusView::addCard(const QString &objectName)
{
    // Created without a parent; adding it to the scaffold's layout places it under that layout's
    // widget. The order of calls is the order of cards on the page.
    auto *card = new PremiumCard;
    card->setObjectName(objectName);
    m_scaffold->contentLayout()->addWidget(card);
    return card;
}

PremiumCard *SystemStatusView::addMetricCard(const QString &objectName, const QString &title,
                                             std::initializer_list<std::pair<Metric, QString>> rows)
{
    PremiumCard *card = addCard(objectName);
    QLabel *heading = Theme::cardTitle(title, card);
    heading->setObjectName(u"cardTitle"_s);
    card->contentLayout()->addWidget(heading);
    for (const auto &[metric, label] : rows)
        addMetricRow(card, metric, label);
    return card;
}

// The value label starts empty and gets its text from showSnapshot. A metric may have one row
// only: a second insert would replace the first label in m_values, which would then no longer be
// updated.
void SystemStatusView::addMetricRow(PremiumCard *card, Metric metric, const QString &label)
{
    auto *row = new QHBoxLayout;
    QLabel *name = Theme::label(label, Theme::font(Theme::TextStyle::subheadline), Theme::white(0.82), card);
    row->addWidget(name);
    row->addStretch(1);
    QLabel *value = Theme::label(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(), card);
    value->setObjectName(u"value-"_s + metricName(metric));
    // Two rows are called "Total": the screen reader hears which one.
    value->setAccessibleDescription(label);
    row->addWidget(value);
    card->contentLayout()->addLayout(row);
    m_values.insert(metric, value);
}

void SystemStatusView::buildMemoryGauge(PremiumCard *card)
{
    // The caption, percentage and bar share this one parent, so a single setVisible call hides
    // them together.
    m_gaugeBlock = new QWidget(card);
    m_gaugeBlock->setObjectName(u"memoryGaugeBlock"_s);
    auto *block = new QVBoxLayout(m_gaugeBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    auto *labels = new QHBoxLayout;
    labels->addWidget(Theme::label(tr("Memory"), Theme::font(Theme::TextStyle::subheadline),
                                   Theme::white(0.82), m_gaugeBlock));
    labels->addStretch(1);
    m_gaugeValue =
        Theme::label(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(), m_gaugeBlock);
    m_gaugeValue->setObjectName(u"memoryGaugeValue"_s);
    labels->addWidget(m_gaugeValue);
    block->addLayout(labels);
    m_gauge = new LinearCapacityGauge(m_gaugeBlock);
    m_gauge->setObjectName(u"memoryGauge"_s);
    m_gauge->setAccessibleName(tr("Memory"));
    block->addWidget(m_gauge);
    card->contentLayout()->addWidget(m_gaugeBlock);
}

void SystemStatusView::showSnapshot()
{
    const SystemStatusSnapshot &snapshot = m_viewModel->systemStatus();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        it.value()->setText(valueText(snapshot, it.key()));

    const std::optional<double> ratio = memoryUsageRatio(snapshot);
    // Without a ratio the gauge keeps its previous values, but they are out of sight until a later
    // sample sets new ones.
    m_gaugeBlock->setVisible(ratio.has_value());
    if (ratio) {
        m_gauge->setRatio(*ratio);
        // The tint uses the unrounded ratio, so two samples can both read "85%" in different
        // colours: 0.85 is orange, 0.851 is red.
        m_gauge->setTint(gaugeTint(*ratio));
        m_gaugeValue->setText(gaugeValueText(*ratio));
        // The accessible name stays "Memory"; the description repeats the visible percentage, so
        // both change together.
        m_gauge->setAccessibleDescription(m_gaugeValue->text());
    }
    m_sensorsCard->setVisible(!snapshot.cpuTemperatureC.has_value());
}
