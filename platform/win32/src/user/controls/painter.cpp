// The painter of the controls' parts: the one the widget layer installs, else
// GDI.
#include "common.h"

#include "gdi/gdi.h"

#include <QPainter>

#include <atomic>

namespace win32::detail {

namespace {
// Held as a raw pointer that nothing here deletes, so an installed painter must stay alive while a
// DrawPart call may still be using it.
std::atomic<ControlPainter*> g_painter{nullptr};
}

// Null removes the installed painter, and later DrawPart calls go straight to GdiPart.
void SetControlPainter(ControlPainter* painter)
{
    g_painter = painter;
}

// Runs fn with a QPainter set up in the DC's own coordinates. An unknown DC gives false without
// calling fn; with an empty clip fn is skipped as well.
bool PaintOnDC(HDC hdc, const std::function<void(QPainter&)>& fn)
{
    auto dc = gdi::FindDC(hdc);
    if (!dc)
        return false;
    // Taken before the origins are read and held until fn has returned, so the DC's state can't
    // change halfway through the drawing.
    gdi::DCLock lock(dc);
    // Maps logical to device coordinates by offset alone, without scaling: with vOrg.x 10 and
    // wOrg.x 3 the shift is 7, so logical x 5 lands on 12, plus the target's origin.
    QPoint shift(dc->s.vOrg.x - dc->s.wOrg.x, dc->s.vOrg.y - dc->s.wOrg.y);
    return gdi::WithTarget(*dc, [&](gdi::Target& t) {
        if (t.clip.isEmpty())
            return;
        {
            QPainter p(t.image);
            // The clip is in image coordinates, so it has to be set before translate; afterwards
            // Qt would move it along with the drawing.
            p.setClipRegion(t.clip);
            p.translate(t.origin + shift);
            fn(p);
        }
        // Marks the whole bounding box of the clip, whatever fn really drew, cut to the image's
        // bounds.
        t.dirty |= t.clip.boundingRect() & t.image->rect();
    });
}

} // namespace win32::detail

namespace win32::controls {

namespace {

// The arrow of a scroll button: a small filled triangle centred in r.
void Arrow(HDC hdc, RECT r, int arrow, bool disabled)
{
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A quarter of the shorter side, but at least 2: a 16 by 16 button at 0,0 gives s = 4 around
    // 8,8, so arrow 0 has its tip at 6,8 and its base at x 10.
    int s = std::max<int>(2, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    POINT pts[3];
    switch (arrow) {
    case 0:
        pts[0] = {cx - s / 2, cy};
        pts[1] = {cx + s / 2, cy - s};
        pts[2] = {cx + s / 2, cy + s};
        break;
    case 1:
        pts[0] = {cx, cy - s / 2};
        pts[1] = {cx - s, cy + s / 2};
        pts[2] = {cx + s, cy + s / 2};
        break;
    case 2:
        pts[0] = {cx + s / 2, cy};
        pts[1] = {cx - s / 2, cy - s};
        pts[2] = {cx - s / 2, cy + s};
        break;
    // Arrow 3, pointing down; the combo button passes it as well.
    default:
        pts[0] = {cx, cy + s / 2};
        pts[1] = {cx - s, cy - s / 2};
        pts[2] = {cx + s, cy - s / 2};
        break;
    }
    COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    HBRUSH b = CreateSolidBrush(c);
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, pen);
    Polygon(hdc, pts, 3);
    // The old objects go back into the DC first, because a brush or pen must not be deleted while
    // it is selected.
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(b);
    DeleteObject(pen);
}

void GdiPart(HDC hdc, const detail::ControlPaint& p)
{
    // A working copy: BF_ADJUST shrinks it to the inside of the edge, so the fills that follow
    // leave the border intact.
    RECT r = p.rect;
    switch (p.part) {
    case detail::ControlPart::PushButton:
        if (p.isDefault) {
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        DrawEdge(hdc, &r, p.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        break;
    case detail::ControlPart::CheckBox:
    case detail::ControlPart::RadioButton:
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(hdc, &r, GetSysColorBrush(p.pressed || p.disabled ? COLOR_BTNFACE : COLOR_WINDOW));
        // Any nonzero check draws the mark, and 2 draws it grey. In a 13 pixel box the edge leaves
        // 9 and the inset leaves a mark of 5.
        if (p.check) {
            InflateRect(&r, -2, -2);
            FillRect(hdc, &r, GetSysColorBrush(p.check == 2 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        }
        break;
    case detail::ControlPart::GroupFrame: DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT); break;
    case detail::ControlPart::EditFrame:
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(hdc, &r, GetSysColorBrush(p.disabled ? COLOR_BTNFACE : COLOR_WINDOW));
        break;
    case detail::ControlPart::ComboField: {
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(hdc, &r, GetSysColorBrush(p.disabled ? COLOR_BTNFACE : COLOR_WINDOW));
        int h = r.bottom - r.top;
        // The drop button is a square as high as the inner field: a 100 by 20 field leaves 2..98
        // inside, so the button spans x 82 to 98.
        RECT b{r.right - h, r.top, r.right, r.bottom};
        DrawEdge(hdc, &b, p.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        Arrow(hdc, b, 3, p.disabled);
        break;
    }
    case detail::ControlPart::ScrollArrow:
        DrawEdge(hdc, &r, p.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        Arrow(hdc, r, p.arrow, p.disabled);
        break;
    case detail::ControlPart::ScrollThumb: DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE); break;
    case detail::ControlPart::ScrollTrack:
        FillRect(hdc, &r, GetSysColorBrush(p.pressed ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR));
        break;
    case detail::ControlPart::ListItem: FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT)); break;
    case detail::ControlPart::TrackChannel: DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE); break;
    case detail::ControlPart::TrackThumb:
    case detail::ControlPart::HeaderSection:
        DrawEdge(hdc, &r, p.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        break;
    case detail::ControlPart::ProgressGroove:
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        break;
    case detail::ControlPart::ProgressChunk: FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT)); break;
    case detail::ControlPart::TabPane: DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT); break;
    // BF_BOTTOM is left out, so no line separates the tab from what lies below it.
    case detail::ControlPart::Tab: DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_MIDDLE); break;
    }
}

} // namespace

void DrawPart(HDC hdc, const detail::ControlPaint& part)
{
    // Loaded once, so that the null test and the call see the same pointer even if
    // SetControlPainter runs in between.
    detail::ControlPainter* painter = detail::g_painter.load();
    // A painter may decline a part by returning false, which leaves that part to GDI.
    if (painter && painter->draw(hdc, part))
        return;
    GdiPart(hdc, part);
}

} // namespace win32::controls
