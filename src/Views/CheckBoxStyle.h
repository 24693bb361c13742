#pragma once

#include <QProxyStyle>

// Draws check boxes for the dark panels: a light-edged box that fills with blue and
// carries a white tick when checked, so the two states read apart in every look and
// under any desktop style. Everything else is left to the application's style.
class CheckBoxStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBoxStyle)

public:
    CheckBoxStyle();

    // One instance for the whole process, owned by the application object.
    static CheckBoxStyle *shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
