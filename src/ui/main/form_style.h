// The look of the program's windows: Qt's Fusion style, whose metrics do not change with the
// desktop theme, with the group boxes of the form it was laid out on.
#pragma once

#include <QProxyStyle>

namespace sk::ui {

// Fusion puts a group box's caption above its frame and starts the frame below it, so a
// control placed near the top of the box by the form's pixel layout would stand on or above
// the frame. Here the frame starts at the box's top, halfway down the caption, as the form
// expects: an etched line with the caption drawn over it, 8 pixels in from the left.
class FormStyle : public QProxyStyle {
public:
    FormStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
};

} // namespace sk::ui
