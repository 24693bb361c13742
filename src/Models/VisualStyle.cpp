#include "Models/VisualStyle.h"

using namespace Qt::StringLiterals;

QString rawValue(VisualStyle style)
{
    switch (style) {
    case VisualStyle::liquid:
        return u"liquid"_s;
    case VisualStyle::classic:
        return u"classic"_s;
    }
    return u"liquid"_s;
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
    switch (style) {
    case VisualStyle::liquid:
        return u"Liquid Glass"_s;
    case VisualStyle::classic:
        return u"Classic"_s;
    }
    return u"Liquid Glass"_s;
}

VisualStyle visualStyleForStoredText(const QString &text)
{
    return text == "classic"_L1 ? VisualStyle::classic : VisualStyle::liquid;
}
