/*
 * Maps each visual style to its stored text and its title through one table, and turns stored text
 * back into a style either strictly or with a fallback.
 */
#include "Models/VisualStyle.h"

using namespace Qt::StringLiterals;

namespace {

// The stored text and the name shown in the pickers, both the system's own.
struct StyleNames
{
    QLatin1StringView rawValue;
    QLatin1StringView title;
};

// Indexed by the enumerator's value, so rows must follow the enum's order: liquid is 0, classic is
// 1.
constexpr StyleNames styleNames[] = {
    {"liquid"_L1, "Liquid Glass"_L1},
    {"classic"_L1, "Classic"_L1},
};

} // namespace

QString rawValue(VisualStyle style)
{
    return styleNames[static_cast<int>(style)].rawValue;
}

std::optional<VisualStyle> visualStyleFromRawValue(const QString &text)
{
    for (VisualStyle style : allVisualStyles) {
        if (rawValue(style) == text)
            return style;
    }
    return std::nullopt;
}

QString title(VisualStyle style)
{
    return styleNames[static_cast<int>(style)].title;
}

// Never fails, unlike visualStyleFromRawValue: "Classic" with a capital gives liquid here and
// nullopt there.
VisualStyle visualStyleForStoredText(const QString &text)
{
    return text == "classic"_L1 ? VisualStyle::classic : VisualStyle::liquid;
}
