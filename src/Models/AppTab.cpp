/*
 * Gives each tab its stored text, title and symbol name from one table, and finds a tab again by
 * searching that table for its stored text. The forward lookups use the enum value as the row
 * number, so the rows must stand in the enum's order. Which tabs count as extra is decided by the
 * header's list alone.
 */
#include "Models/AppTab.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TabText
{
    AppTab tab;
    QLatin1StringView raw;
    QLatin1StringView title;
    QLatin1StringView symbol;
};

// A new tab needs its row at the same position as its case: AppTab::iCloud has the value 4 and so
// reads row 4, counted from 0.
constexpr std::array<TabText, 13> tabTexts{{
    {AppTab::overview, "overview"_L1, "Overview"_L1, "gauge.with.dots.needle.67percent"_L1},
    {AppTab::why, "why"_L1, "Why"_L1, "checklist"_L1},
    {AppTab::incidents, "incidents"_L1, "Incidents"_L1, "exclamationmark.bubble"_L1},
    {AppTab::status, "status"_L1, "Status"_L1, "waveform.path.ecg"_L1},
    {AppTab::iCloud, "iCloud"_L1, "iCloud"_L1, "icloud.fill"_L1},
    {AppTab::finder, "finder"_L1, "Finder"_L1, "folder"_L1},
    {AppTab::system, "system"_L1, "System"_L1, "desktopcomputer"_L1},
    {AppTab::network, "network"_L1, "Network"_L1, "network"_L1},
    {AppTab::storage, "storage"_L1, "Storage"_L1, "internaldrive.fill"_L1},
    {AppTab::power, "power"_L1, "Power"_L1, "battery.75"_L1},
    {AppTab::performance, "performance"_L1, "Performance"_L1, "speedometer"_L1},
    {AppTab::faq, "faq"_L1, "FAQ"_L1, "questionmark.circle"_L1},
    {AppTab::tools, "tools"_L1, "Tools"_L1, "square.and.arrow.down"_L1},
}};

const TabText &textOf(AppTab tab)
{
    return tabTexts[static_cast<std::size_t>(tab)];
}

} // namespace

QString rawValue(AppTab tab)
{
    return textOf(tab).raw;
}

// Empty or unknown text gives no tab, which leaves the fallback to the caller.
std::optional<AppTab> appTabFromRawValue(const QString &text)
{
    for (const TabText &entry : tabTexts) {
        if (text == entry.raw)
            return entry.tab;
    }
    return std::nullopt;
}

QString title(AppTab tab)
{
    return textOf(tab).title;
}

QString sfSymbol(AppTab tab)
{
    return textOf(tab).symbol;
}

bool isExtraTab(AppTab tab)
{
    return std::find(extraTabs.begin(), extraTabs.end(), tab) != extraTabs.end();
}
