// A title's timing while one of its edges or effect boundaries is dragged on the timeline.
#pragma once

#include <windows.h>

struct TitleTiming {
    LONG start = 0, length = 0, inLength = 0, outLength = 0;
};

// The timing after the grabbed part was dragged to frame p: 1 the start edge, 2 the end edge,
// 5 the end of the in-effect, 6 the start of the out-effect. An edge never makes the title
// shorter than its two effects together, nor shorter than one frame.
TitleTiming DragTitleTiming(int nKind, LONG p, const TitleTiming& t);
