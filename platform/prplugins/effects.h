// The maker's effect plug-ins (entry xEffect) and what they do to their pictures, so that a
// caller can compute the pixels it expects. Pictures are YUY2, 720 pixels (1440 bytes) a line;
// f is the record's frame offset clamped to 0 .. L, L its length (at least 1).
//
// - "fx-Sarvico Transition.prm": two sources into the destination. Variant byte 0 dissolves:
//   every byte becomes (first x (L - f) + second x f) / L. Variant 1 wipes from the left: pixel
//   pairs of index below 360 x f / L come from the second source, the others from the first.
// - "fx-Sarvico Picture in Picture.prm": parameters int32 left, top, right, bottom (left and
//   right even, in the destination): the pair at x, line y inside takes the source's pair at
//   ((x - left) x 720 / (right - left)) rounded down to even, line (y - top) x height /
//   (bottom - top). Outside the rectangle the destination stays.
// - "fx-Sarvico Chromakey.prm": parameters int32 uLow, uHigh, vLow, vHigh: a source pair whose
//   U and V both lie in the ranges (inclusive) is keyed out, the destination's pair stays; every
//   other pair of the source replaces the destination's.
// - "fx-Sarvico Luminancekey.prm": parameters int32 yLow, yHigh: a source pair whose
//   (Y0 + Y1) / 2 lies in the range is keyed out, the others replace the destination's.
//
// Every effect sets the record's private data on its first frame and frees it on clean-up (-4).
// Each also exports xLastRecord: what the last call was given, for the tests. Parameter data,
// when there is any, holds at least the values the effect reads (and 8 bytes).
#pragma once

#include "premiere/PrPlayHost.h"

struct PrEffectTrace {
    int32_t selector;
    int32_t calls;
    int32_t cleanUps;
    PrEffectRecord record;               // as it was at the last call
    PrFrameDescriptor descriptors[3];    // source 1, source 2, destination (zero when absent)
    BYTE parameters[8];                  // the first 8 bytes of the parameter data
};
typedef const PrEffectTrace*(CALLBACK* PrEffectTraceProc)(void);
