#pragma once

#include <QString>

#include <array>
#include <optional>

// The thirteen tabs of the main window, in the order the tab bar shows them.
enum class AppTab
{
    overview,
    why,
    incidents,
    status,
    iCloud,
    finder,
    system,
    network,
    storage,
    power,
    performance,
    faq,
    tools,
};

inline constexpr std::array<AppTab, 13> allAppTabs{
    AppTab::overview,    AppTab::why,    AppTab::incidents, AppTab::status,  AppTab::iCloud,
    AppTab::finder,      AppTab::system, AppTab::network,   AppTab::storage, AppTab::power,
    AppTab::performance, AppTab::faq,    AppTab::tools,
};

// The first six get their own buttons; the rest live in the "+7" menu.
inline constexpr std::array<AppTab, 6> primaryTabs{AppTab::overview, AppTab::why,    AppTab::incidents,
                                                   AppTab::status,   AppTab::iCloud, AppTab::finder};
inline constexpr std::array<AppTab, 7> extraTabs{AppTab::system, AppTab::network,     AppTab::storage,
                                                 AppTab::power,  AppTab::performance, AppTab::faq,
                                                 AppTab::tools};

// The stored text: the case name.
QString rawValue(AppTab tab);
// Exact, case-sensitive match; no trimming.
std::optional<AppTab> appTabFromRawValue(const QString &text);
QString title(AppTab tab);
QString sfSymbol(AppTab tab);
bool isExtraTab(AppTab tab);
