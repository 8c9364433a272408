// The effect plug-ins: one source built once for each effect (EFFECT_KIND 0 transition, 1 picture
// in picture, 2 chroma key, 3 luminance key). See effects.h for what each does.
#include "effects.h"

#include <win32x/exports.h>

#include <algorithm>
#include <cstring>

namespace {

PrEffectTrace g_trace;
int g_private;  // the plug-in's private data: only whether it is set matters

void Trace(int32_t selector, const PrEffectRecord* record)
{
    g_trace.selector = selector;
    ++g_trace.calls;
    g_trace.record = *record;
    const PrFrameDescriptor* d[3] = {record->source1, record->source2, record->destination};
    for (int i = 0; i < 3; ++i)
        g_trace.descriptors[i] = d[i] ? *d[i] : PrFrameDescriptor{};
    std::memset(g_trace.parameters, 0, sizeof g_trace.parameters);
    if (record->parameters && *record->parameters)
        std::memcpy(g_trace.parameters, *record->parameters, sizeof g_trace.parameters);
}

int32_t Parameter(const PrEffectRecord* record, int i, int32_t fallback)
{
    int32_t value = fallback;
    if (record->parameters && *record->parameters)
        std::memcpy(&value, static_cast<const BYTE*>(*record->parameters) + 4 * i, 4);
    return value;
}

[[maybe_unused]] void Transition(const PrEffectRecord* record, const BYTE* a, const BYTE* b, BYTE* out, int lines)
{
    const int length = std::max(record->length, 1);
    const int f = std::clamp(record->frame, 0, length);
    if (record->variant == 1) {
        const int edge = 360 * f / length;
        for (int y = 0; y < lines; ++y)
            for (int pair = 0; pair < 360; ++pair) {
                const size_t at = size_t(y) * 1440 + size_t(pair) * 4;
                std::memcpy(out + at, (pair < edge ? b : a) + at, 4);
            }
        return;
    }
    for (size_t i = 0; i < size_t(lines) * 1440; ++i)
        out[i] = BYTE((a[i] * (length - f) + b[i] * f) / length);
}

[[maybe_unused]] void PictureInPicture(const PrEffectRecord* record, const BYTE* w, BYTE* out, int lines)
{
    const int left = std::clamp(Parameter(record, 0, 0), 0, 720) & ~1, top = std::clamp(Parameter(record, 1, 0), 0, lines);
    const int right = std::clamp(Parameter(record, 2, 720), 0, 720) & ~1, bottom = std::clamp(Parameter(record, 3, lines), 0, lines);
    if (right <= left || bottom <= top)
        return;
    for (int y = top; y < bottom; ++y) {
        const int sy = (y - top) * lines / (bottom - top);
        for (int x = left; x < right; x += 2) {
            const int sx = ((x - left) * 720 / (right - left)) & ~1;
            std::memcpy(out + size_t(y) * 1440 + size_t(x) * 2, w + size_t(sy) * 1440 + size_t(sx) * 2, 4);
        }
    }
}

[[maybe_unused]] void Key(const PrEffectRecord* record, const BYTE* w, BYTE* out, int lines, bool chroma)
{
    const int32_t p0 = Parameter(record, 0, 0), p1 = Parameter(record, 1, -1);
    const int32_t p2 = chroma ? Parameter(record, 2, 0) : 0, p3 = chroma ? Parameter(record, 3, -1) : 0;
    for (size_t at = 0; at < size_t(lines) * 1440; at += 4) {
        const BYTE* s = w + at;
        const bool keyed = chroma ? s[1] >= p0 && s[1] <= p1 && s[3] >= p2 && s[3] <= p3
                                  : (s[0] + s[2]) / 2 >= p0 && (s[0] + s[2]) / 2 <= p1;
        if (!keyed)
            std::memcpy(out + at, s, 4);
    }
}

int32_t Process(PrEffectRecord* record)
{
    const PrFrameDescriptor* s1 = record->source1;
    const PrFrameDescriptor* s2 = record->source2;
    const PrFrameDescriptor* d = record->destination;
    if (!s1 || !d || !s1->picture || !d->picture)
        return 0;
    record->privateData = &g_private;
    const int lines = std::min(s1->height, d->height);
    const BYTE* first = static_cast<const BYTE*>(s1->picture);
    BYTE* out = static_cast<BYTE*>(d->picture);
#if EFFECT_KIND == 0
    if (s2 && s2->picture)
        Transition(record, first, static_cast<const BYTE*>(s2->picture), out, lines);
#elif EFFECT_KIND == 1
    (void)s2;
    PictureInPicture(record, first, out, lines);
#else
    (void)s2;
    Key(record, first, out, lines, EFFECT_KIND == 2);
#endif
    return 0;
}

int32_t CALLBACK xEffect(int32_t selector, PrEffectRecord** records)
{
    PrEffectRecord* record = records ? *records : nullptr;
    if (!record)
        return 0;
    Trace(selector, record);
    switch (selector) {
    case kPrFilterProcess:
        return Process(record);
    case kPrFilterCleanUp:
        ++g_trace.cleanUps;
        record->privateData = nullptr;
        return 0;
    default:
        return 0;
    }
}

const PrEffectTrace* CALLBACK xLastRecord() { return &g_trace; }

}  // namespace

#if EFFECT_KIND == 0
TAVIK_MODULE("fx-Sarvico Transition.prm");
#elif EFFECT_KIND == 1
TAVIK_MODULE("fx-Sarvico Picture in Picture.prm");
#elif EFFECT_KIND == 2
TAVIK_MODULE("fx-Sarvico Chromakey.prm");
#else
TAVIK_MODULE("fx-Sarvico Luminancekey.prm");
#endif
TAVIK_EXPORT(xEffect);
TAVIK_EXPORT(xLastRecord);
