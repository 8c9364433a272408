// Drawing a title element into a YUY2 frame: the colour plane, converted to studio-range YUV,
// blended through the opacity plane times the call's own opacity, one field or the whole frame.
#include <fxbroker.h>
#include <fxbroker/drawlog.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace fxbroker {
namespace {

// Counts the brackets open in the whole process. It is atomic because it is changed outside
// g_logLock, and drawing never tests it: a call only notes it in its log entry.
std::atomic<int> g_bracketDepth{0};

// Guards g_logging and g_log together, so that no call is added to a log that has just been taken.
std::mutex g_logLock;
bool g_logging = false;
std::vector<DrawCall> g_log;

// BT.601 in 16.16 fixed point: full-range RGB to studio-range Y (16..235) and U, V (16..240).
constexpr int kYr = 16829, kYg = 33039, kYb = 6416;
// The three factors of each chroma row add up to 0, so any grey gives exactly 128 in U and V.
constexpr int kUr = -9714, kUg = -19070, kUb = 28784;
constexpr int kVr = 28784, kVg = -24103, kVb = -4681;

struct Yuv {
    int y, u, v;
};

// Adding 32768, half of 2^16, before the shift rounds to the nearest value. Pure red gives Y = 16
// + 65 = 81.
inline Yuv ToYuv(uint32_t bgrx)
{
    const int b = int(bgrx & 0xFF), g = int((bgrx >> 8) & 0xFF), r = int((bgrx >> 16) & 0xFF);
    return {16 + ((kYr * r + kYg * g + kYb * b + 32768) >> 16), 128 + ((kUr * r + kUg * g + kUb * b + 32768) >> 16),
            128 + ((kVr * r + kVg * g + kVb * b + 32768) >> 16)};
}

// Weights are opacity value x opacity argument: 0 .. 2^24.
constexpr int kWeightShift = 24;
constexpr int64_t kFullWeight = int64_t(1) << kWeightShift;

// Needs a weight of 0 to kFullWeight: the result then lies between base and top, so the cast needs
// no clamp. White at half weight over black gives (16 + 235) / 2 = 125.5, rounded to 126. The
// 64-bit weight matters, since 235 x 2^24 does not fit an int.
inline uint8_t BlendLuma(int base, int top, int64_t weight)
{
    return uint8_t((base * (kFullWeight - weight) + top * weight + (kFullWeight >> 1)) >> kWeightShift);
}

// The chroma of a pixel pair takes each pixel's colour at half its weight.
inline uint8_t BlendChroma(int base, int top0, int64_t weight0, int top1, int64_t weight1)
{
    // Both differences are taken from the same base, so the order of the pixels does not matter,
    // and a pixel of weight 0 adds nothing whatever its colour. The extra bit in the shift below
    // is the half weight.
    const int64_t change = weight0 * (top0 - base) + weight1 * (top1 - base);
    const int64_t shift = kWeightShift + 1;
    return uint8_t(std::clamp<int64_t>(base + ((change + (int64_t(1) << (shift - 1))) >> shift), 0, 255));
}

// Copies pitch x height bytes, padding included, so the last line must be readable to its full
// pitch. The header's pointer is cleared because the caller may change or free its plane later.
PlaneCopy CopyOf(const ElementPlane& plane)
{
    PlaneCopy copy;
    copy.header = plane;
    copy.header.data = nullptr;
    const auto* bytes = static_cast<const uint8_t*>(plane.data);
    copy.bytes.assign(bytes, bytes + size_t(plane.pitch) * size_t(plane.height));
    return copy;
}

// Keeps position and opacity as the caller gave them: 16.16 for a slide, and the opacity not yet
// clamped. Both planes are read here, so the element must have passed the check in Draw.
void Record(bool slide, const TitleElement& element, void* frame, int pitch, int width, int height, int column,
            int line, int opacity, int field)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    if (!g_logging)
        return;
    DrawCall call;
    call.slide = slide;
    call.element = element;
    call.opacity = CopyOf(*element.opacity);
    call.colour = CopyOf(*element.colour);
    call.frame = frame;
    call.pitch = pitch;
    call.width = width;
    call.height = height;
    call.column = column;
    call.line = line;
    call.opacityArgument = opacity;
    call.field = field;
    call.bracketDepth = g_bracketDepth.load();
    g_log.push_back(std::move(call));
}

// The element's top left pixel lands on frame (left, top).
void Blend(const TitleElement& element, uint8_t* frame, int pitch, int width, int height, int64_t left, int64_t top,
           int opacity, int field)
{
    const ElementPlane& alpha = *element.opacity;
    const ElementPlane& colour = *element.colour;
    // The opacity plane's size serves for both planes, which relies on Draw having refused planes
    // of different sizes.
    const int w = alpha.width, h = alpha.height;
    // A YUY2 line holds whole pixel pairs.
    const int frameWidth = width & ~1;
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    // The end is exclusive. Left and top are 64-bit, so adding the element's size cannot overflow
    // for a position far outside the frame.
    const int64_t endColumn = std::min<int64_t>(left + w, frameWidth);
    if (firstColumn >= endColumn || opacity <= 0)
        return;
    // Rounds outwards to whole pairs: columns 23 to 32 give pairs 11 to 16, and the first of them
    // also holds column 22, which the loop over s leaves out.
    const int64_t firstPair = firstColumn / 2, endPair = (endColumn + 1) / 2;
    for (int i = 0; i < h; ++i) {
        const int64_t y = top + i;
        // The field goes by the frame's line, not the element's: 1 draws even lines, 2 odd ones, 0
        // both.
        if (y < 0 || y >= height || (field == 1 && y % 2 != 0) || (field == 2 && y % 2 == 0))
            continue;
        const auto* a = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(alpha.data) + size_t(alpha.pitch) * i);
        const auto* c = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(colour.data) + size_t(colour.pitch) * i);
        uint8_t* row = frame + size_t(pitch) * size_t(y);
        for (int64_t pair = firstPair; pair < endPair; ++pair) {
            int64_t weight[2] = {0, 0};
            Yuv top2[2] = {{0, 0, 0}, {0, 0, 0}};
            for (int s = 0; s < 2; ++s) {
                const int64_t x = pair * 2 + s;
                if (x < firstColumn || x >= endColumn)
                    continue;
                const int64_t j = x - left;
                // Capping the plane's value here, with the argument already clamped in Draw, keeps
                // the weight within 2^24, as BlendLuma requires.
                weight[s] = int64_t(std::min<int>(a[j], FX_OPAQUE)) * opacity;
                if (weight[s])
                    top2[s] = ToYuv(c[j]);
            }
            if (!weight[0] && !weight[1])
                continue;
            // A pair is four bytes: Y of the left pixel, U, Y of the right pixel, V.
            uint8_t* p = row + pair * 4;
            if (weight[0])
                p[0] = BlendLuma(p[0], top2[0].y, weight[0]);
            if (weight[1])
                p[2] = BlendLuma(p[2], top2[1].y, weight[1]);
            p[1] = BlendChroma(p[1], top2[0].u, weight[0], top2[1].u, weight[1]);
            p[3] = BlendChroma(p[3], top2[0].v, weight[0], top2[1].v, weight[1]);
        }
    }
}

// The position comes twice: column and line in whole pixels for blending, recordColumn and
// recordLine as passed for the log. An opacity of 0 or less, or an element wholly outside the
// frame, draws nothing but still returns TRUE and is logged.
BOOL Draw(bool slide, const TitleElement* element, void* frame, int pitch, int width, int height, int64_t column,
          int64_t line, int recordColumn, int recordLine, int opacity, int field)
{
    // Comes before Record and Blend, which follow the plane pointers unchecked. With width at
    // least 0, the pitch test also refuses a negative pitch.
    if (!FxElementReadable(element) || !frame || width < 0 || height < 0 || int64_t(pitch) < int64_t(width) * 2 ||
        field < 0 || field > 2)
        return FALSE;
    Record(slide, *element, frame, pitch, width, height, recordColumn, recordLine, opacity, field);
    Blend(*element, static_cast<uint8_t*>(frame), pitch, width, height, column + element->xOffset,
          line + element->yOffset, std::clamp(opacity, 0, FX_OPAQUE), field);
    return TRUE;
}

}  // namespace

// Starting again drops whatever was logged and not yet taken.
void StartDrawLog()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log.clear();
    g_logging = true;
}

std::vector<DrawCall> TakeDrawLog()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_logging = false;
    // The move is spelled out because a global is not moved on return by itself; without it every
    // plane copy would be copied again.
    return std::move(g_log);
}

int DrawBracketDepth()
{
    return g_bracketDepth.load();
}

}  // namespace fxbroker

using namespace fxbroker;

BOOL WINAPI EffTextCalculateBegin(void)
{
    g_bracketDepth.fetch_add(1);
    return TRUE;
}

BOOL WINAPI EffTextCalculateEnd(void)
{
    // A plain decrement could take the depth below 0 when two threads end the last bracket at
    // once. A failed exchange reloads depth, so the test for 0 is made again on the new value.
    int depth = g_bracketDepth.load();
    do {
        if (depth <= 0)
            return FALSE;
    } while (!g_bracketDepth.compare_exchange_weak(depth, depth - 1));
    return TRUE;
}

BOOL WINAPI EffTextCalculate(const TitleElement* element, void* frame, int pitch, int width, int height, int column,
                             int columnUnit, int line, int lineUnit, int opacity, int field)
{
    return Draw(false, element, frame, pitch, width, height, column, line, column, line, opacity, field);
}

BOOL WINAPI EffSlideCalculate(const SlideTarget* target, const TitleElement* element, int column, int line,
                              int opacity)
{
    // The target is read to build the arguments below, so it is checked here; the element and the
    // buffer are left to Draw.
    if (!target)
        return FALSE;
    // Arithmetic shifts: the integer part rounded down, also left of or above the frame.
    return Draw(true, element, target->buffer, target->pitch, target->width, target->height, column >> 16, line >> 16,
                column, line, opacity, target->field);
}
