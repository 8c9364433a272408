// Layer-internal, shared with the widget layer: how the standard controls draw
// their parts.
//
// The controls keep their behaviour, geometry and text in the layer; the
// frames, bevels, check marks and arrows come from a painter that the widget
// layer installs (the desktop's style). Without one the layer draws them with
// GDI.
#pragma once

#include <win32/types.h>

#include <functional>

class QPainter;

namespace win32::detail {

enum class ControlPart {
    PushButton,  // the bevel of a push button (isDefault, pressed, focused)
    CheckBox,    // the box of a check box in rect (check: 0, 1, 2 for indeterminate)
    RadioButton, // the circle of a radio button in rect
    GroupFrame,  // the frame of a group box (rect: where the line runs)
    EditFrame,   // the sunken frame and white field of an edit or list box
    ComboField,  // the field and drop button of a combo box (editable:
                 // CBS_DROPDOWN)
    ScrollArrow, // an arrow button of a scroll bar (arrow: 0 left, 1 up, 2 right,
                 // 3 down)
    ScrollThumb, // the thumb of a scroll bar
    ScrollTrack, // the track of a scroll bar between its arrows and thumb
    ListItem,    // the highlight of a selected list item
    // The common controls (an up-down's buttons are ScrollArrows, a list view's field an
    // EditFrame).
    TrackChannel,   // the groove of a trackbar (horizontal or not)
    TrackThumb,     // the thumb of a trackbar (pressed while dragged)
    ProgressGroove, // the frame of a progress bar
    ProgressChunk,  // the filled part of a progress bar
    TabPane,        // the frame of a tab control's display area
    Tab,            // one tab (selected)
    HeaderSection,  // one section of a report list's header
};

struct ControlPaint {
    ControlPart part = ControlPart::PushButton;
    RECT rect{}; // in the DC's logical coordinates (the control's client area)
    bool pressed = false;
    bool focused = false;
    bool disabled = false;
    bool isDefault = false;
    bool horizontal = false;
    bool editable = false;
    int check = 0;
    int arrow = 0;
    bool selected = false;
};

class WIN32_CXXAPI ControlPainter {
public:
    virtual ~ControlPainter() = default;
    // Draws the part on the DC; false when it cannot (the layer then draws it
    // with GDI).
    virtual bool draw(HDC hdc, const ControlPaint& part) = 0;
};

// Installs the painter of the process (null: the layer's GDI drawing). It must
// outlive its use.
WIN32_CXXAPI void SetControlPainter(ControlPainter* painter);

// Runs fn with a painter on what the DC draws into: translated so that the DC's
// logical origin (MM_TEXT) is the painter's origin, clipped to the DC's clip
// and visible region. What fn draws is marked for the screen. False (fn not
// called) when the DC draws nowhere.
WIN32_CXXAPI bool PaintOnDC(HDC hdc, const std::function<void(QPainter&)>& fn);

} // namespace win32::detail
