#pragma once

#include <QString>

#include <array>
#include <optional>

// The two looks of every window: the backdrop and the card background follow it.
enum class VisualStyle
{
    liquid,
    classic
};

inline constexpr std::array<VisualStyle, 2> allVisualStyles{VisualStyle::liquid, VisualStyle::classic};

QString rawValue(VisualStyle style);
// Exact, case-sensitive match of a stored text; anything else is no style.
std::optional<VisualStyle> visualStyleFromRawValue(const QString &text);
// The name shown in the style pickers.
QString title(VisualStyle style);
// How every reader turns the stored setting into a look: only "classic" is classic.
VisualStyle visualStyleForStoredText(const QString &text);
