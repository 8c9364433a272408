// What the renders of the twelve effects share: the terms they read from the block, the
// working opacity plane that stands in for the title's own while a render draws, and the ramps
// of opacity that the soft wipes and slides lay over it.
#pragma once

#include "planes.h"

#include <fxbroker.h>

#include <cstdint>

namespace sfx {

enum class Direction { Left, Right, Up, Down };
enum class Part { In, Out };

inline bool Horizontal(Direction d)
{
    return d == Direction::Left || d == Direction::Right;
}

// The terms of a render, read from the block at each call, all in 64 bits.
struct Terms {
    EffectBlock* block;
    TitleElement* element;
    ElementPlane* opacity;   // plane 1
    ElementPlane* colour;    // plane 2
    int64_t moment;          // the frame within the part: n (in) or n - (T - O) (out)
    int64_t length;          // frames of the part: L or O
    int64_t titleLength;     // T
    int64_t x, y;            // title position
    int64_t ex, ey;          // element offsets
    int64_t w, h;            // plane 1's size
};

// False when the render draws nothing: no block, element, readable planes or frame; an empty
// picture; a frame outside the part (in: n >= L; out: n >= T) or a part of no frames.
bool ReadTerms(EffectBlock* block, Part part, Terms& terms);

// The part's settings record, or null.
inline const void* SettingsOf(const EffectBlock* block, Part part)
{
    return part == Part::In ? block->inSettings : block->outSettings;
}

// The border width of a soft wipe or slide record (both keep it at offset 4): 48 without a
// record, and never below 1, so that the ramp's step can be taken.
int64_t BorderWidth(const void* settings);
// The raw border width: 48 without a record.
int64_t RawBorderWidth(const void* settings);

// Plane 1's data, replaced by a zeroed plane of its size from the effect's heap while the
// render draws; the title's own data is back when this ends, whatever the path.
class WorkingOpacity {
public:
    WorkingOpacity(HANDLE heap, ElementPlane& plane);
    ~WorkingOpacity();
    WorkingOpacity(const WorkingOpacity&) = delete;
    WorkingOpacity& operator=(const WorkingOpacity&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    // Line r of the title's own opacity and of the working plane.
    const uint16_t* Source(int64_t r) const;
    uint16_t* Line(int64_t r) const;

private:
    HANDLE heap_;
    ElementPlane& plane_;
    void* own_;
    void* data_;
};

// A stretch of indexes along the motion (columns or lines of the picture) and what it shows.
struct Segment {
    enum Kind { Copy, Rising, Falling } kind;
    int64_t begin, end;      // [begin, end), before limiting to the picture
    int64_t step;            // change of the ramp from one index to the next
    int64_t start;           // ramp value at the segment's first index inside the picture
};

// What one field moment shows along the motion: up to three segments, the rest transparent.
// A later segment wins where two overlap.
struct Profile {
    Segment segment[3];
    int count = 0;
    void Add(Segment s) { segment[count++] = s; }
};

// Along a line (Left, Right): writes the whole line dst of w values from src; ramps stay at 0
// or 65535 once they would pass them.
void FillAlong(const uint16_t* src, uint16_t* dst, int64_t w, const Profile& profile);

// From line to line (Up, Down): line r of a picture of h lines, as a whole. Only the ramp's
// lines of r's parity count when `stride` is 2. A falling ramp that has gone below 0 leaves
// the line transparent; a rising one that has passed 65535 copies it, or with
// `risingOverflowCopies` false leaves it transparent.
void FillLine(const uint16_t* src, uint16_t* dst, int64_t w, int64_t h, int64_t r, const Profile& profile,
              int stride, bool risingOverflowCopies);

// Ramp values at the first index inside the picture of a ramp that begins at `begin` (before
// the picture when negative): the soft wipes' and separate slides' rule.
inline int64_t RisingStart(int64_t begin, int64_t step)
{
    return begin < 0 ? step * -begin : step / 2;
}
inline int64_t FallingStart(int64_t begin, int64_t step)
{
    return 65535 - step / 2 - (begin < 0 ? step * -begin : 0);
}

// The renders. Each answers 1 whatever it drew.
int RenderLaser(Direction d, Part part, EffectBlock* block, HANDLE libraryHeap);
int RenderWipe(Direction d, Part part, EffectBlock* block, HANDLE effectHeap);
int RenderSlide(Direction d, Part part, EffectBlock* block, HANDLE effectHeap);

}  // namespace sfx
