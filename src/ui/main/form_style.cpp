// Fusion with the form's group boxes.
#include "ui/main/form_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace sk::ui {
namespace {

// Horizontal offset of the caption from the box's left edge; visualRect mirrors it for
// right-to-left layouts.
constexpr int kCaptionLeft = 8;

} // namespace

FormStyle::FormStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // Checkable group boxes and every other control keep Fusion's own geometry; only plain
    // captioned boxes get the form's layout.
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QFontMetrics& fm = box->fontMetrics;
    const QRect all = box->rect;
    // With no caption the height is 0, so the frame starts at the very top and the contents sit 2
    // pixels inside it.
    const int captionHeight = box->text.isEmpty() ? 0 : fm.height();
    switch (sub) {
    case SC_GroupBoxLabel:
        return visualRect(box->direction, all,
                          QRect(all.left() + kCaptionLeft, all.top(), fm.horizontalAdvance(box->text), captionHeight));
    case SC_GroupBoxFrame:
        // The frame's top runs through the caption's middle: a caption 13 pixels high puts it 6
        // pixels down, by integer division.
        return all.adjusted(0, captionHeight / 2, 0, 0);
    case SC_GroupBoxContents:
        // Contents start below the caption and at least 2 pixels inside the frame; with a 13-pixel
        // caption that is 13 down and 2 in on the other sides.
        return all.adjusted(2, std::max(captionHeight, 2), -2, -2);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Taken from this style's own geometry, so the caption is drawn exactly where the layout
    // placed it.
    const QRect caption = subControlRect(control, box, SC_GroupBoxLabel, widget);
    const bool hasCaption = (box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty();
    if (box->subControls & SC_GroupBoxFrame) {
        painter->save();
        // The line stops where the caption begins and goes on after it.
        if (hasCaption) painter->setClipRegion(QRegion(box->rect).subtracted(caption));
        // A sunken shade rectangle with line width 1 and no mid line gives the etched frame.
        qDrawShadeRect(painter, subControlRect(control, box, SC_GroupBoxFrame, widget), box->palette, true, 1, 0);
        painter->restore();
    }
    if (hasCaption) {
        // Mnemonic markers are hidden, and a disabled box draws its caption in the palette's
        // disabled colour.
        drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic, box->palette,
                     (box->state & State_Enabled) != 0, box->text, QPalette::WindowText);
    }
}

} // namespace sk::ui
