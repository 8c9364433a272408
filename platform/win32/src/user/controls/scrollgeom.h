// The geometry and drawing of a scroll bar, shared by the ScrollBar class and the bars that
// lists draw for themselves.
#pragma once

#include "common.h"

#include <algorithm>

namespace win32::controls {

struct Values {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

inline int MaxPos(const Values& v)
{
    return v.max - std::max<int>(static_cast<int>(v.page) - 1, 0);
}

inline void Clamp(Values& v)
{
    if (v.max < v.min)
        v.max = v.min;
    UINT range = static_cast<UINT>(v.max - v.min + 1);
    if (v.page > range)
        v.page = range;
    v.pos = std::clamp(v.pos, v.min, std::max(v.min, MaxPos(v)));
}

enum class Hit { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct Layout {
    int length = 0, thickness = 0;
    int arrow = 0;                       // the size of each arrow button along the bar
    int thumbStart = 0, thumbLength = 0; // along the bar
    int trackStart = 0, trackEnd = 0;
};

inline Layout LayoutOf(const Values& v, int length, int thickness)
{
    Layout l;
    l.length = length;
    l.thickness = thickness;
    l.arrow = std::min(thickness, length / 2);
    l.trackStart = l.arrow;
    l.trackEnd = length - l.arrow;
    int track = l.trackEnd - l.trackStart;
    int range = v.max - v.min + 1;
    if (v.page > 0)
        l.thumbLength =
            std::max(std::min(8, track), static_cast<int>(static_cast<long long>(track) * v.page / std::max(1, range)));
    else
        l.thumbLength = std::min(thickness, track);
    int span = MaxPos(v) - v.min;
    int room = track - l.thumbLength;
    l.thumbStart = l.trackStart +
                   (span > 0 && room > 0 ? static_cast<int>(static_cast<long long>(room) * (v.pos - v.min) / span) : 0);
    if (room < 0 || track < 6)
        l.thumbLength = 0; // too small for a thumb
    return l;
}

inline Hit HitAt(const Layout& l, int along)
{
    if (along < 0 || along >= l.length)
        return Hit::None;
    if (along < l.arrow)
        return Hit::LineUp;
    if (along >= l.length - l.arrow)
        return Hit::LineDown;
    if (l.thumbLength && along >= l.thumbStart && along < l.thumbStart + l.thumbLength)
        return Hit::Thumb;
    return along < l.thumbStart || !l.thumbLength ? (l.thumbLength ? Hit::PageUp : Hit::None) : Hit::PageDown;
}

// The position a thumb dragged to thumbStart (along the bar) stands for.
inline int ThumbPos(const Values& v, int length, int thickness, int thumbStart)
{
    Values at = v;
    at.pos = v.min;
    Layout l = LayoutOf(at, length, thickness);
    int room = (l.trackEnd - l.trackStart) - l.thumbLength;
    int span = MaxPos(v) - v.min;
    if (room <= 0 || span <= 0)
        return v.min;
    int off = std::clamp(thumbStart - l.trackStart, 0, room);
    return v.min + static_cast<int>((static_cast<long long>(off) * span + room / 2) / room);
}

// Draws a bar laid out as l into area of the DC (the arrows at its ends).
void DrawBar(HDC hdc, RECT area, bool vertical, const Layout& l, Hit pressed, bool inside, bool disabled);

} // namespace win32::controls
