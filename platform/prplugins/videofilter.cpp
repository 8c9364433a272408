// The video filter plug-in: a luma gain and offset over the frame. Keyframe 0's parameter data
// holds two 32-bit values, the gain in 256ths (256 leaves the luma as it is) and the offset added
// after it; chroma passes unchanged. The plug-in keeps its luma table as private data.
#include "premiere/PrPlayHost.h"

#include <win32x/exports.h>

#include <algorithm>
#include <cstring>

namespace {

struct Parameters {
    int32_t gain = 256;
    int32_t offset = 0;
};

struct Private {
    Parameters made;
    uint8_t table[256];
};

Parameters Read(const PrFilterRecord* record)
{
    Parameters p;
    if (record->parameters && *record->parameters)
        std::memcpy(&p, *record->parameters, sizeof p);
    return p;
}

void MakeTable(Private& state, const Parameters& p)
{
    for (int y = 0; y < 256; ++y)
        state.table[y] = uint8_t(std::clamp(y * p.gain / 256 + p.offset, 0, 255));
    state.made = p;
}

int32_t Process(PrFilterRecord* record)
{
    const Parameters p = Read(record);
    Private* state = static_cast<Private*>(record->privateData);
    if (!state) {
        state = new Private;
        MakeTable(*state, p);
        record->privateData = state;
    } else if (state->made.gain != p.gain || state->made.offset != p.offset) {
        MakeTable(*state, p);
    }
    const PrFrameDescriptor* src = record->source;
    const PrFrameDescriptor* dst = record->destination;
    if (!src || !dst || !src->picture || !dst->picture)
        return 0;
    const int width = std::min(src->width, dst->width);
    const int height = std::min(src->height, dst->height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(src->picture) + size_t(y) * size_t(src->rowBytes);
        uint8_t* out = static_cast<uint8_t*>(dst->picture) + size_t(y) * size_t(dst->rowBytes);
        for (int x = 0; x < width * 2; x += 2) {
            out[x] = state->table[in[x]];
            out[x + 1] = in[x + 1];
        }
    }
    return 0;
}

int32_t CALLBACK xFilter(int32_t selector, PrFilterRecord** records)
{
    PrFilterRecord* record = records ? *records : nullptr;
    if (!record)
        return 0;
    switch (selector) {
    case kPrFilterProcess:
        return Process(record);
    case kPrFilterQuery: {
        const Parameters p = Read(record);
        return p.gain != 256 || p.offset != 0;
    }
    case kPrFilterCleanUp:
        delete static_cast<Private*>(record->privateData);
        record->privateData = nullptr;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

TAVIK_MODULE("fl-Sarvico Video Filter.prm");
TAVIK_EXPORT(xFilter);
