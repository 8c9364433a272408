// The parts of the layer's standard controls drawn with the desktop's Qt style,
// in the layer's system colours, on the surface the control's DC draws into.
#include "forms.h"

#include <win32x/controls.h>

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace winqt {

namespace {

// A COLORREF holds red in its low byte, the reverse of Qt's packed order, so the channels are
// taken out singly: 0x00FF0000 is pure blue.
QColor Sys(int index)
{
    COLORREF c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Starts from the application's palette, so roles not set below keep the desktop's colours.
QPalette SystemPalette(bool disabled)
{
    QPalette pal = QApplication::palette();
    // All three groups are filled because a style may pick a group itself, from the option's
    // state, instead of using the current one.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, Sys(COLOR_BTNFACE));
        pal.setColor(group, QPalette::Button, Sys(COLOR_BTNFACE));
        // Disabled fields take the face colour as their background, so they blend into the dialog.
        pal.setColor(group, QPalette::Base, Sys(group == QPalette::Disabled ? COLOR_BTNFACE : COLOR_WINDOW));
        pal.setColor(group, QPalette::Text, Sys(group == QPalette::Disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        pal.setColor(group, QPalette::WindowText, Sys(group == QPalette::Disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        pal.setColor(group, QPalette::ButtonText, Sys(group == QPalette::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        pal.setColor(group, QPalette::Highlight, Sys(COLOR_HIGHLIGHT));
        pal.setColor(group, QPalette::HighlightedText, Sys(COLOR_HIGHLIGHTTEXT));
        pal.setColor(group, QPalette::Light, Sys(COLOR_3DHILIGHT));
        pal.setColor(group, QPalette::Midlight, Sys(COLOR_3DLIGHT));
        pal.setColor(group, QPalette::Mid, Sys(COLOR_3DSHADOW));
        pal.setColor(group, QPalette::Dark, Sys(COLOR_3DSHADOW));
        pal.setColor(group, QPalette::Shadow, Sys(COLOR_3DDKSHADOW));
    }
    // Lookups that name no group, such as the Base fill in EditFrame, follow this choice.
    pal.setCurrentColorGroup(disabled ? QPalette::Disabled : QPalette::Active);
    return pal;
}

// RECT's right and bottom lie outside the rectangle, so the differences are width and height: left
// 10, right 30 gives a width of 20. QRect's own right() would then answer 29.
QRect RectOf(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Keeps no state between calls: each part is drawn from its ControlPaint alone, so one object
// serves all controls.
class StylePainter : public win32::detail::ControlPainter {
public:
    bool draw(HDC hdc, const win32::detail::ControlPaint& part) override
    {
        QStyle* style = QApplication::style();
        // Qt's widget styles may be used on the GUI thread only. False tells the caller that
        // nothing was painted.
        if (!style || !OnGuiThread())
            return false;
        using win32::detail::ControlPart;
        // The result is PaintOnDC's own. A part without a case below paints nothing and does not
        // change that result.
        return win32::detail::PaintOnDC(hdc, [&](QPainter& p) {
            // Disabled has no flag of its own in Qt; it is the absence of State_Enabled.
            QStyle::State state = part.disabled ? QStyle::State_None : QStyle::State_Enabled;
            if (part.focused)
                state |= QStyle::State_HasFocus;
            QPalette pal = SystemPalette(part.disabled);
            QRect rect = RectOf(part.rect);
            switch (part.part) {
            // The bevel alone; no label is set in the option or drawn here.
            case ControlPart::PushButton: {
                QStyleOptionButton opt;
                opt.rect = rect;
                opt.palette = pal;
                // Raised and sunken exclude each other, so exactly one is added to the common
                // state.
                opt.state = state | (part.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
                if (part.isDefault)
                    opt.features |= QStyleOptionButton::DefaultButton;
                style->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, nullptr);
                break;
            }
            case ControlPart::CheckBox:
            case ControlPart::RadioButton: {
                QStyleOptionButton opt;
                opt.rect = rect;
                opt.palette = pal;
                // check 1 is ticked and 2 is the undecided third state; any other value draws as
                // off.
                opt.state = state | (part.check == 1   ? QStyle::State_On
                                     : part.check == 2 ? QStyle::State_NoChange
                                                       : QStyle::State_Off);
                // Added to the mark's state rather than replacing it, so a ticked box held down
                // still shows its tick.
                if (part.pressed)
                    opt.state |= QStyle::State_Sunken;
                // Just the indicator, filling part.rect; the caption beside it is not drawn.
                style->drawPrimitive(part.part == ControlPart::CheckBox ? QStyle::PE_IndicatorCheckBox
                                                                        : QStyle::PE_IndicatorRadioButton,
                                     &opt, &p, nullptr);
                break;
            }
            case ControlPart::GroupFrame: {
                QStyleOptionFrame opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state;
                opt.lineWidth = 1;
                opt.midLineWidth = 0;
                // The line of the frame only: the group's controls lie on the dialog's face.
                style->drawPrimitive(QStyle::PE_Frame, &opt, &p, nullptr);
                break;
            }
            case ControlPart::EditFrame: {
                QStyleOptionFrame opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state | QStyle::State_Sunken;
                opt.lineWidth = 1;
                // Filled before the frame, which would otherwise be painted over. Base gives the
                // window colour, or the face colour when disabled.
                p.fillRect(rect, pal.color(QPalette::Base));
                style->drawPrimitive(QStyle::PE_FrameLineEdit, &opt, &p, nullptr);
                break;
            }
            case ControlPart::ComboField: {
                QStyleOptionComboBox opt;
                opt.rect = rect;
                opt.palette = pal;
                // An open or held field is both on and sunken, since styles differ in which of the
                // two flags they look at.
                opt.state = state | (part.pressed ? QStyle::State_On | QStyle::State_Sunken : QStyle::State_None);
                opt.editable = part.editable;
                opt.frame = true;
                // Has the style draw the whole control, the field as well as the arrow button.
                opt.subControls = QStyle::SC_All;
                style->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, nullptr);
                break;
            }
            case ControlPart::ScrollTrack: {
                // The track between the face and the highlight, darker while held.
                QColor face = Sys(COLOR_SCROLLBAR), light = Sys(COLOR_3DHILIGHT);
                // The mean of each channel, rounded down: 200 and 255 give 227.
                QColor track((face.red() + light.red()) / 2, (face.green() + light.green()) / 2,
                             (face.blue() + light.blue()) / 2);
                p.fillRect(rect, part.pressed ? Sys(COLOR_3DSHADOW) : track);
                break;
            }
            case ControlPart::ScrollArrow:
            case ControlPart::ScrollThumb: {
                // Arrows and thumb are buttons of the style; the arrow is its indicator.
                QStyleOptionButton opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state | (part.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
                style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, nullptr);
                if (part.part == ControlPart::ScrollArrow) {
                    // Indexed by part.arrow, so the order matters: 0 left, 1 up, 2 right, 3 down.
                    // The mask below keeps the index inside the table; 5 would draw as 1.
                    static const QStyle::PrimitiveElement arrows[] = {
                        QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowRight,
                        QStyle::PE_IndicatorArrowDown};
                    QStyleOption arrow;
                    // Three pixels are left free on each side for the button's edge: a 16 by 16
                    // button gets a 10 by 10 arrow.
                    arrow.rect = rect.adjusted(3, 3, -3, -3);
                    // The arrow moves one pixel right and down along with the pressed button face.
                    if (part.pressed)
                        arrow.rect.translate(1, 1);
                    arrow.palette = pal;
                    arrow.state = state;
                    style->drawPrimitive(arrows[part.arrow & 3], &arrow, &p, nullptr);
                }
                break;
            }
            // The selection bar alone, in the same colour for enabled and disabled lists. Text has
            // to be drawn after it, or the fill covers it.
            case ControlPart::ListItem: p.fillRect(rect, Sys(COLOR_HIGHLIGHT)); break;
            // A sunken frame for the groove; no background is filled here first.
            case ControlPart::TrackChannel: {
                QStyleOptionFrame opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state | QStyle::State_Sunken;
                opt.lineWidth = 1;
                style->drawPrimitive(QStyle::PE_Frame, &opt, &p, nullptr);
                break;
            }
            // Drawn the same way as the scroll bar's thumb, as a plain button panel.
            case ControlPart::TrackThumb: {
                QStyleOptionButton opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state | (part.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
                style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, nullptr);
                break;
            }
            case ControlPart::ProgressGroove: {
                QStyleOptionProgressBar opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state;
                // Any range but 0 to 0 will do: Qt reads that one as a busy bar of unknown length.
                // The filled part is not taken from this option; it comes as ProgressChunk.
                opt.minimum = 0;
                opt.maximum = 100;
                style->drawControl(QStyle::CE_ProgressBarGroove, &opt, &p, nullptr);
                break;
            }
            // The length of the bar is decided by the caller through part.rect; no percentage is
            // worked out here.
            case ControlPart::ProgressChunk: p.fillRect(rect, pal.color(QPalette::Highlight)); break;
            case ControlPart::TabPane: {
                QStyleOptionTabWidgetFrame opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state;
                // Tabs along the top edge. The Tab case uses the same shape, and the two must
                // agree for tab and pane to join.
                opt.shape = QTabBar::RoundedNorth;
                style->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, nullptr);
                break;
            }
            case ControlPart::Tab: {
                QStyleOptionTab opt;
                opt.rect = rect;
                opt.palette = pal;
                // Styles draw the selected tab differently, often joined to the pane, so this flag
                // marks which one is in front.
                opt.state = state | (part.selected ? QStyle::State_Selected : QStyle::State_None);
                opt.shape = QTabBar::RoundedNorth;
                // The shape without its label.
                style->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, nullptr);
                break;
            }
            case ControlPart::HeaderSection: {
                QStyleOptionHeader opt;
                opt.rect = rect;
                opt.palette = pal;
                opt.state = state | (part.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
                // Set explicitly, as styles draw the edges and separators of horizontal and
                // vertical headers differently.
                opt.orientation = Qt::Horizontal;
                style->drawControl(QStyle::CE_HeaderSection, &opt, &p, nullptr);
                break;
            }
            }
        });
    }
};

// Created at the first install and kept from then on, since the layer holds the bare pointer.
StylePainter* g_painter = nullptr;

} // namespace

// May be called again, also after a removal: the same painter is handed over each time.
void InstallControlStyle()
{
    if (!g_painter)
        g_painter = new StylePainter;
    win32::detail::SetControlPainter(g_painter);
}

// Leaves the layer with no painter at all; one set before InstallControlStyle is not put back. The
// object itself stays for a later install.
void RemoveControlStyle()
{
    win32::detail::SetControlPainter(nullptr);
}

} // namespace winqt
