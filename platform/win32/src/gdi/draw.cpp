// Lines, shapes, fills, pixels and pattern blits, with Windows' pixel rules: a line leaves out
// its end point, a rectangle ends one pixel inside its right and bottom, styled pens step their
// own pattern, and every binary raster operation works on the raw pixel values.
#include "gdi.h"

#include <win32/winerror.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace win32::gdi {
namespace {

// The on/off runs of the styled pens, in pixels.
const std::vector<int>& StylePattern(int style) {
    // Each list alternates on and off runs, beginning with on. The empty solid list makes plot
    // draw every pixel. The lists are static because PixelWriter keeps a pointer to the one it is
    // given.
    static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
    }
}

// Writes pixels of one drawing call: clipped, through the DC's binary raster operation.
struct PixelWriter {
    Target& t;
    int rop2;
    // pen and gap hold raw pixel values in the image's own format, already converted by NativeOf,
    // so that put can hand them straight to Rop2.
    uint32_t pen;
    uint32_t gap = 0;
    bool drawGaps = false;
    const std::vector<int>* pattern = nullptr;
    int step = 0;  // position in the pattern, carried along a polyline
    uint32_t mask;

    // The mask keeps the bits that the format stores. An operation such as R2_NOT sets the unused
    // high bits of the 32-bit value, and put strips them before writing: 16 bits remain for RGB16,
    // 15 for RGB555 and 24 otherwise.
    PixelWriter(Target& target, int rop, QRgb color) : t(target), rop2(rop) {
        const QImage::Format f = t.image->format();
        pen = NativeOf(color, f);
        mask = f == QImage::Format_RGB16 ? 0xFFFF : f == QImage::Format_RGB555 ? 0x7FFF : 0xFFFFFF;
    }

    // A pixel outside the clip is neither read nor written and leaves dirty alone. Since the
    // operation may read the destination, putting the same pixel twice can differ from putting it
    // once: a second XOR restores the old value. Callers that walk a border therefore visit each
    // pixel once.
    void put(int x, int y, uint32_t value) {
        if (!t.clip.contains(QPoint(x, y))) return;
        WriteNative(*t.image, x, y, Rop2(rop2, value, ReadNative(*t.image, x, y)) & mask);
        t.dirty |= QRect(x, y, 1, 1);
    }

    void plot(int x, int y) {
        if (!pattern || pattern->empty()) {
            put(x, y, pen);
            return;
        }
        int total = 0;
        for (int v : *pattern) total += v;
        // Finds the run that holds this step. With 9, 6, 3, 6 the total is 24; step 16 loses 9 and
        // then 6, which leaves position 1 in run 2. Even runs are drawn with the pen, odd ones are
        // gaps. The step advances for clipped pixels too, so clipping does not shift the pattern.
        int pos = step++ % total, i = 0;
        while (pos >= (*pattern)[size_t(i)]) pos -= (*pattern)[size_t(i++)];
        if ((i & 1) == 0) put(x, y, pen);
        else if (drawGaps) put(x, y, gap);
    }

    // Bresenham from a to b, leaving out b.
    void line(QPoint a, QPoint b) {
        // err holds the combined error of both axes, with dy kept negative, so one loop serves
        // every direction and slope. From (0,0) to (4,2) it plots (0,0), (1,1), (2,1) and (3,2),
        // then stops on reaching the end. Equal points plot nothing.
        int x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            plot(x0, y0);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
};

// The pen as the drawing code needs it: resolved to a device colour and a device width. The
// defaults describe a null pen, which PenOf returns for a missing object or PS_NULL.
struct PenInfo {
    bool null = true;
    bool wide = false;
    int width = 1;  // device pixels
    QRgb color = 0;
    int style = PS_SOLID;
};

PenInfo PenOf(DC& dc, int bpp) {
    PenInfo p;
    auto pen = Find<Pen>(dc.s.pen, Kind::Pen);
    if (!pen || pen->style == PS_NULL) return p;
    p.null = false;
    p.style = pen->style;
    p.color = DeviceColor(pen->color, bpp, &dc);
    // The width follows the horizontal scale only and never falls below one pixel. A width of 3 at
    // scale 0.5 rounds to 2 and is wide; a width of 2 at scale 0.25 rounds to 1 and is thin.
    int w = int(std::lround(pen->width * std::fabs(ScaleX(dc.s))));
    p.width = std::max(1, w);
    // Both widths must exceed 1, so a pen of logical width 1 takes the one-pixel path however far
    // the mapping enlarges it.
    p.wide = pen->width > 1 && p.width > 1;
    return p;
}

void SetupWriter(PixelWriter& w, DC& dc, const PenInfo& p, int bpp) {
    // The test relies on the dashed styles having consecutive values from PS_DASH to
    // PS_DASHDOTDOT. For other styles the writer keeps its null pattern and draws solid. Gaps are
    // painted in the background colour only in OPAQUE mode; otherwise the destination shows
    // through.
    if (p.style >= PS_DASH && p.style <= PS_DASHDOTDOT) {
        w.pattern = &StylePattern(p.style);
        w.drawGaps = dc.s.bkMode == OPAQUE;
        w.gap = NativeOf(DeviceColor(dc.s.bkColor, bpp, &dc), w.t.image->format());
    }
}

// Coverage of a painter path (device pixels of the target image), drawn without antialiasing.
QImage Coverage(const QRect& bounds, const std::function<void(QPainter&)>& draw) {
    // The image starts fully transparent, since a non-zero alpha is what marks a pixel as drawn.
    // Moving the painter by the negative top left lets the callback use target coordinates on an
    // image that is only as large as bounds.
    QImage cov(bounds.size(), QImage::Format_ARGB32);
    cov.fill(0u);
    QPainter p(&cov);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-bounds.topLeft());
    draw(p);
    p.end();
    return cov;
}

// Draws a polyline through device points (target image coordinates).
void StrokeDevice(DC& dc, Target& t, const std::vector<QPoint>& pts, bool closed) {
    PenInfo p = PenOf(dc, t.bpp);
    if (p.null || pts.size() < 2) return;
    // Wide pens are drawn solid, by QPainter. The whole figure goes into one coverage image before
    // it is combined, so segments that overlap at a joint meet the raster operation once. The
    // bounds grow by the full pen width on each side to hold round caps and joins.
    if (p.wide) {
        QRect b;
        for (auto& q : pts) b |= QRect(q, QSize(1, 1));
        b.adjust(-p.width, -p.width, p.width, p.width);
        QImage cov = Coverage(b, [&](QPainter& qp) {
            QPen pen(QColor::fromRgb(p.color), p.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            qp.setPen(pen);
            QPolygon poly(int(pts.size()));
            for (size_t i = 0; i < pts.size(); ++i) poly.setPoint(int(i), pts[i]);
            if (closed) qp.drawPolygon(poly);
            else qp.drawPolyline(poly);
        });
        CombineCoverage(t, cov, b.topLeft(), dc.s.rop2);
        return;
    }
    PixelWriter w(t, dc.s.rop2, p.color);
    SetupWriter(w, dc, p, t.bpp);
    // One writer serves all segments, so its step runs on and the dash pattern does not restart at
    // a corner. Each line leaves out its end, which the next one draws as its start; in an open
    // polyline the last point stays undrawn.
    for (size_t i = 1; i < pts.size(); ++i) w.line(pts[i - 1], pts[i]);
    if (closed) w.line(pts.back(), pts.front());
}

// Logical coordinates become device coordinates and then image coordinates. Everything handed to
// the writer, the coverage functions or FillTargetRect must have passed through here or DevRect.
QPoint Dev(DC& dc, const Target& t, int x, int y) { return ToDevice(dc.s, x, y) + t.origin; }

QRect DevRect(DC& dc, const Target& t, const RECT& r) { return ToDevice(dc.s, r).translated(t.origin); }

// The DC's brush for the target, its pattern aligned to the brush origin.
BrushPaint SelectedBrush(DC& dc, const Target& t) {
    return BrushFor(dc, static_cast<HBRUSH>(dc.s.brush), t.bpp, Dev(dc, t, dc.s.brushOrg.x, dc.s.brushOrg.y));
}

// Common frame of the drawing calls: find the DC, lock it, and run f on its target. Only an
// unknown handle fails. The result of WithTarget is ignored, so a DC that draws nowhere still
// reports TRUE.
template <class F>
BOOL Draw(HDC hdc, F&& f) {
    auto dc = FindDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DCLock lock(dc);
    WithTarget(*dc, [&](Target& t) { f(*dc, t); });
    return TRUE;
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

WIN32_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    DCLock lock(dc);
    // The old position is stored before it is overwritten. Positions stay in logical units and are
    // mapped only when a line is drawn, so a later change of mapping affects where the next line
    // starts.
    if (lppt) *lppt = dc->s.pos;
    dc->s.pos = POINT{x, y};
    return TRUE;
}

WIN32_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    auto dc = FindDC(hdc);
    if (!dc || !lppt) return FALSE;
    DCLock lock(dc);
    *lppt = dc->s.pos;
    return TRUE;
}

// The position moves only after Draw has succeeded, because the stroke still needs the old one as
// its start. It moves even when a null pen drew nothing.
WIN32_API BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    return Draw(hdc, [&](DC& dc, Target& t) {
        StrokeDevice(dc, t, {Dev(dc, t, dc.s.pos.x, dc.s.pos.y), Dev(dc, t, x, y)}, false);
    }) && MoveToEx(hdc, x, y, nullptr);
}

WIN32_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) return FALSE;
    return Draw(hdc, [&](DC& dc, Target& t) {
        std::vector<QPoint> pts;
        for (int i = 0; i < cpt; ++i) pts.push_back(Dev(dc, t, apt[i].x, apt[i].y));
        StrokeDevice(dc, t, pts, false);
    });
}

WIN32_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) return FALSE;
    return Draw(hdc, [&](DC& dc, Target& t) {
        std::vector<QPoint> pts;
        QPolygon poly;
        for (int i = 0; i < cpt; ++i) {
            pts.push_back(Dev(dc, t, apt[i].x, apt[i].y));
            poly << pts.back();
        }
        // The interior is combined first and the outline afterwards, so the pen lies on top. White
        // in the coverage only marks the area; PaintCoverage then replaces it with the brush's
        // colour or tile.
        BrushPaint b = SelectedBrush(dc, t);
        if (!b.null) {
            QRect bounds = poly.boundingRect().adjusted(-1, -1, 1, 1);
            QImage cov = Coverage(bounds, [&](QPainter& qp) {
                qp.setPen(Qt::NoPen);
                qp.setBrush(Qt::white);
                qp.drawPolygon(poly, Qt::OddEvenFill);
            });
            PaintCoverage(cov, bounds.topLeft(), b);
            CombineCoverage(t, cov, bounds.topLeft(), dc.s.rop2);
        }
        StrokeDevice(dc, t, pts, true);
    });
}

WIN32_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return Draw(hdc, [&](DC& dc, Target& t) {
        QRect r = DevRect(dc, t, RECT{left, top, right, bottom});
        if (r.width() <= 0 || r.height() <= 0) return;
        PenInfo p = PenOf(dc, t.bpp);
        BrushPaint b = SelectedBrush(dc, t);
        if (p.null) {
            // Without a pen the filled area is one pixel smaller to the right and bottom.
            FillTargetRect(t, r.adjusted(0, 0, -1, -1), b, dc.s.rop2);
            return;
        }
        // A wide pen is centred on the border and reaches inwards by about half its width, so the
        // fill starts further in. With width 3 the inset is 1 and the fill begins two pixels from
        // the edge; with a thin pen it begins one pixel from it.
        int inset = p.wide ? p.width / 2 : 0;
        QRect inner = r.adjusted(1 + inset, 1 + inset, -1 - inset, -1 - inset);
        if (inner.width() > 0 && inner.height() > 0) FillTargetRect(t, inner, b, dc.s.rop2);
        // rr and bb are the last column and row inside the rectangle: left 10 and width 5 give rr
        // = 14.
        const int l = r.left(), tp = r.top(), rr = r.left() + r.width() - 1, bb = r.top() + r.height() - 1;
        if (p.wide) {
            StrokeDevice(dc, t, {QPoint(l, tp), QPoint(rr, tp), QPoint(rr, bb), QPoint(l, bb)}, true);
            return;
        }
        // One pass around the border, each pixel once.
        PixelWriter w(t, dc.s.rop2, p.color);
        SetupWriter(w, dc, p, t.bpp);
        // A rectangle one pixel wide or high would be walked forth and back by the four sides, and
        // XOR would erase it. It is drawn as a single line instead, its end moved one pixel on so
        // that the last pixel is included. For a single pixel that line is empty, hence the plot.
        if (rr == l || bb == tp) {
            w.line(QPoint(l, tp), QPoint(rr + (rr == l ? 0 : 1), bb + (bb == tp ? 0 : 1)));
            if (rr == l && bb == tp) w.plot(l, tp);
            return;
        }
        // Each side leaves its last corner to the next side, so every corner is drawn once. A 3 by
        // 3 border takes four lines of two pixels, eight in all.
        w.line(QPoint(l, tp), QPoint(rr, tp));
        w.line(QPoint(rr, tp), QPoint(rr, bb));
        w.line(QPoint(rr, bb), QPoint(l, bb));
        w.line(QPoint(l, bb), QPoint(l, tp));
    });
}

WIN32_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return Draw(hdc, [&](DC& dc, Target& t) {
        QRect r = DevRect(dc, t, RECT{left, top, right, bottom});
        if (r.width() <= 1 || r.height() <= 1) return;
        PenInfo p = PenOf(dc, t.bpp);
        BrushPaint b = SelectedBrush(dc, t);
        QRect bounds = r.adjusted(-p.width, -p.width, p.width, p.width);
        // The outline runs through pixel centres: left 0 and width 10 give a shape from 0.5 to
        // 9.5, which keeps a thin outline within the rectangle.
        QRectF shape(r.left() + 0.5, r.top() + 0.5, r.width() - 1.0, r.height() - 1.0);
        if (!b.null) {
            QImage cov = Coverage(bounds, [&](QPainter& qp) {
                qp.setPen(Qt::NoPen);
                qp.setBrush(QColor::fromRgb(b.solid ? b.color : 0xFFFFFFFFu));
                qp.drawEllipse(shape);
            });
            PaintCoverage(cov, bounds.topLeft(), b);
            CombineCoverage(t, cov, bounds.topLeft(), dc.s.rop2);
        }
        if (!p.null) {
            QImage cov = Coverage(bounds, [&](QPainter& qp) {
                // Width 0 is Qt's cosmetic pen, one pixel wide.
                qp.setPen(QPen(QColor::fromRgb(p.color), p.wide ? p.width : 0));
                qp.setBrush(Qt::NoBrush);
                qp.drawEllipse(shape);
            });
            CombineCoverage(t, cov, bounds.topLeft(), dc.s.rop2);
        }
    });
}

// Writes the colour directly, without the DC's raster operation, and returns what the pixel then
// reads back as. On a 16-bit target a red of 255 comes back as 248. A point outside the clip, like
// a DC without a target, gives CLR_INVALID.
WIN32_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    COLORREF result = CLR_INVALID;
    Draw(hdc, [&](DC& dc, Target& t) {
        QPoint p = Dev(dc, t, x, y);
        if (!t.clip.contains(p)) return;
        QRgb c = DeviceColor(color, t.bpp, &dc);
        WriteNative(*t.image, p.x(), p.y(), NativeOf(c, t.image->format()));
        t.dirty |= QRect(p, QSize(1, 1));
        result = ReadBack(*t.image, t.bpp, p.x(), p.y());
    });
    return result;
}

WIN32_API BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

WIN32_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    DCLock lock(dc);
    // Stays CLR_INVALID when the point lies outside the readable area or there is no target to
    // read.
    COLORREF result = CLR_INVALID;
    ReadTarget(*dc, [&](const QImage& img, int bpp, QPoint origin, const QRegion& area) {
        QPoint p = ToDevice(dc->s, x, y) + origin;
        if (area.contains(p)) result = ReadBack(img, bpp, p.x(), p.y());
    });
    return result;
}

WIN32_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (!lprc) return 0;
    // A COLOR_x + 1 value names the system colour's brush.
    if (reinterpret_cast<uintptr_t>(hbr) > 0 && reinterpret_cast<uintptr_t>(hbr) <= 31)
        hbr = GetSysColorBrush(int(reinterpret_cast<uintptr_t>(hbr)) - 1);
    // Checked after a system colour number has been turned into a brush: 6 means colour index 5.
    // The offset of one keeps index 0 distinct from a null handle.
    if (!Find<Brush>(hbr, Kind::Brush)) return 0;
    return Draw(hDC, [&](DC& dc, Target& t) {
        BrushPaint b = BrushFor(dc, hbr, t.bpp, Dev(dc, t, dc.s.brushOrg.x, dc.s.brushOrg.y));
        FillTargetRect(t, DevRect(dc, t, *lprc), b, R2_COPYPEN);  // FillRect ignores the ROP2
    });
}

WIN32_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (!lprc || !Find<Brush>(hbr, Kind::Brush)) return 0;
    return Draw(hDC, [&](DC& dc, Target& t) {
        QRect r = DevRect(dc, t, *lprc);
        if (r.width() <= 0 || r.height() <= 0) return;
        BrushPaint b = BrushFor(dc, hbr, t.bpp, Dev(dc, t, dc.s.brushOrg.x, dc.s.brushOrg.y));
        // The four strips overlap at the corners, which does no harm because R2_COPYPEN ignores
        // the destination. QRect's right and bottom are the last pixels inside, so the strips stay
        // within the rectangle.
        FillTargetRect(t, QRect(r.left(), r.top(), r.width(), 1), b, R2_COPYPEN);
        FillTargetRect(t, QRect(r.left(), r.bottom(), r.width(), 1), b, R2_COPYPEN);
        FillTargetRect(t, QRect(r.left(), r.top(), 1, r.height()), b, R2_COPYPEN);
        FillTargetRect(t, QRect(r.right(), r.top(), 1, r.height()), b, R2_COPYPEN);
    });
}

WIN32_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    if (!lprc) return FALSE;
    return Draw(hDC, [&](DC& dc, Target& t) {
        // R2_NOT depends on the destination alone, so the colour left at 0 has no effect.
        BrushPaint b;
        b.null = false;
        b.solid = true;
        FillTargetRect(t, DevRect(dc, t, *lprc), b, R2_NOT);
    });
}

// A frame of every other pixel, drawn by XOR, so that a second call removes it.
WIN32_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    if (!lprc) return FALSE;
    return Draw(hDC, [&](DC& dc, Target& t) {
        QRect r = DevRect(dc, t, *lprc);
        if (r.width() <= 0 || r.height() <= 0) return;
        PixelWriter w(t, R2_XORPEN, qRgb(255, 255, 255));
        const int l = r.left(), tp = r.top(), rr = r.right(), bb = r.bottom();
        // All four sides keep one checkerboard phase: a pixel is drawn when its distances from the
        // left and top add up to an even number. For l = 0, tp = 0, rr = 3, bb = 2 these are 0 and
        // 2 in the top and bottom rows and (3,1) on the right. The columns skip both rows, and a
        // one-pixel side is not repeated, since a second XOR would erase it.
        for (int x = l; x <= rr; x += 2) w.put(x, tp, w.pen);
        for (int x = l + ((bb - tp) & 1); x <= rr && bb != tp; x += 2) w.put(x, bb, w.pen);
        for (int y = tp + 2; y < bb; y += 2) w.put(l, y, w.pen);
        for (int y = tp + 2 - ((rr - l) & 1); y < bb && rr != l; y += 2)
            if (y > tp) w.put(rr, y, w.pen);
    });
}

WIN32_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    if (!qrc) return FALSE;
    const COLORREF light = SysColor(COLOR_3DLIGHT), hilight = SysColor(COLOR_3DHILIGHT), shadow = SysColor(COLOR_3DSHADOW),
                   dark = SysColor(COLOR_3DDKSHADOW), face = SysColor(COLOR_3DFACE);
    // A working copy that each ring shrinks. The caller's rectangle changes only with BF_ADJUST.
    RECT r = *qrc;
    auto line = [&](COLORREF tl, COLORREF br) {
        BOOL ok = Draw(hdc, [&](DC& dc, Target& t) {
            QRect d = DevRect(dc, t, r);
            if (d.width() <= 0 || d.height() <= 0) return;
            auto fill = [&](const QRect& q, COLORREF c) {
                BrushPaint b;
                b.null = false;
                b.solid = true;
                b.color = DeviceColor(c, t.bpp, &dc);
                FillTargetRect(t, q, b, R2_COPYPEN);
            };
            // Bottom and right are filled after top and left, so their colour wins in the two
            // corners they share.
            if (grfFlags & BF_TOP) fill(QRect(d.left(), d.top(), d.width(), 1), tl);
            if (grfFlags & BF_LEFT) fill(QRect(d.left(), d.top(), 1, d.height()), tl);
            if (grfFlags & BF_BOTTOM) fill(QRect(d.left(), d.bottom(), d.width(), 1), br);
            if (grfFlags & BF_RIGHT) fill(QRect(d.right(), d.top(), 1, d.height()), br);
        });
        // Only the sides named in the flags move in, in logical units. With all four, 0,0,100,20
        // becomes 1,1,99,19 after the outer ring and 2,2,98,18 after the inner one, which is what
        // BF_MIDDLE then fills.
        if (grfFlags & BF_LEFT) r.left++;
        if (grfFlags & BF_TOP) r.top++;
        if (grfFlags & BF_RIGHT) r.right--;
        if (grfFlags & BF_BOTTOM) r.bottom--;
        return ok;
    };
    const bool mono = grfFlags & BF_MONO, flat = grfFlags & BF_FLAT;
    // Outer ring: raised is light over dark shadow, sunken shadow over highlight; inner ring:
    // raised is highlight over shadow, sunken dark shadow over light.
    if (edge & BDR_OUTER) {
        COLORREF tl = (edge & BDR_RAISEDOUTER) ? light : shadow, br = (edge & BDR_RAISEDOUTER) ? dark : hilight;
        if (mono) tl = br = SysColor(COLOR_WINDOWFRAME);
        else if (flat) tl = br = shadow;
        line(tl, br);
    }
    if (edge & BDR_INNER) {
        COLORREF tl = (edge & BDR_RAISEDINNER) ? hilight : dark, br = (edge & BDR_RAISEDINNER) ? shadow : light;
        if (mono || flat) tl = br = face;
        line(tl, br);
    }
    if (grfFlags & BF_MIDDLE) {
        HBRUSH b = GetSysColorBrush(mono ? COLOR_WINDOW : COLOR_3DFACE);
        FillRect(hdc, &r, b);
    }
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
}

// Icons come from resources; without icon support a handle draws nothing.
WIN32_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    if (!FindDC(hDC) || !hIcon) return FALSE;
    // An icon made from a bitmap handle (the layer's icons are bitmaps) is copied at its size.
    auto bm = Find<Bitmap>(reinterpret_cast<HGDIOBJ>(hIcon), Kind::Bitmap);
    if (!bm) return FALSE;
    HDC mem = CreateCompatibleDC(hDC);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(hIcon));
    BOOL ok = old ? BitBlt(hDC, X, Y, bm->width, bm->height, mem, 0, 0, SRCCOPY) : FALSE;
    // The previous bitmap goes back before the DC is deleted, so the icon's bitmap is no longer
    // selected anywhere by this call.
    if (old) SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

int win32::gdi::PatternRop2(DWORD rop) {
    if (rop & 0xFF000000u) return 0;
    // The operation's code is its truth table, bit (pattern * 4 + source * 2 + destination).
    const unsigned code = (rop >> 16) & 0xFFu;
    unsigned table = 0;
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned d = 0; d < 2; ++d) {
            const unsigned bit = (code >> (p * 4 + d)) & 1u;
            // The result must be the same for source 0 and source 1. PATCOPY has code 0xF0, which
            // passes and gives table 12, so 13, R2_COPYPEN. SRCCOPY has 0xCC, where bits 0 and 2
            // differ, so it returns 0.
            if (bit != ((code >> (p * 4 + 2 + d)) & 1u)) return 0;  // it reads the source
            table |= bit << (p * 2 + d);
        }
    return static_cast<int>(table) + 1;  // R2_BLACK is table 0, R2_WHITE table 15
}

WIN32_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    const int rop2 = PatternRop2(rop);
    if (!rop2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Whether the result depends on the brush: the table differs between pattern 0 and 1.
    const unsigned table = static_cast<unsigned>(rop2 - 1);
    // The low two bits are the results for pattern 0, the next two those for pattern 1. DSTINVERT
    // gives table 5, both halves 1, and needs no brush; PATCOPY gives 12, halves 0 and 3, and
    // does.
    const bool usesBrush = (table & 3u) != (table >> 2);
    return Draw(hdc, [&](DC& dc, Target& t) {
        BrushPaint b;
        if (usesBrush) {
            b = SelectedBrush(dc, t);
        } else {
            b.null = false;
            b.solid = true;
        }
        FillTargetRect(t, DevRect(dc, t, RECT{x, y, x + w, y + h}), b, rop2);
    });
}
