/*
 * Works on a copy of the timing, so moving one edge leaves the opposite edge where it was.
 */
#include "TitleTiming.h"

#include <algorithm>

TitleTiming DragTitleTiming(int nKind, LONG p, const TitleTiming& t)
{
    TitleTiming r = t;
    const LONG keep = std::max<LONG>(1, t.inLength + t.outLength);
    const LONG end = t.start + t.length;  // the frame after the last
    switch (nKind) {
    case 1:
        // With start 100, length 50 and effects of 10 and 10, a drag to 140 stops at 130, leaving
        // 20 frames.
        p = std::min(std::max<LONG>(p, 0), end - keep);
        r.start = p;
        r.length = end - p;
        break;
    case 2:
        // p is the new last frame.
        p = std::max(std::max<LONG>(p, 0), t.start + keep - 1);
        r.length = p - t.start + 1;
        break;
    case 5: r.inLength = std::max<LONG>(p - t.start, 0); break;
    case 6: r.outLength = std::max<LONG>(end - p, 0); break;
    default: break;
    }
    return r;
}
