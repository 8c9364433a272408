// A record of the drawing calls, for tests: while it is on, every EffTextCalculate and
// EffSlideCalculate call is kept with copies of the element and of both planes as they were at
// the call.
#pragma once

#include <fxbroker.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fxbroker {

struct PlaneCopy {
    ElementPlane header{};          // data points at nothing: the bytes are in `bytes`
    std::vector<uint8_t> bytes;     // height x pitch bytes

    // Value at (line, column): 16-bit for opacity planes, 32-bit for colour planes.
    uint32_t At(int line, int column) const
    {
        const uint8_t* p = bytes.data() + size_t(header.pitch) * size_t(line);
        if (header.bitsPerPixel == 16) {
            uint16_t v;
            std::memcpy(&v, p + 2 * column, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p + 4 * column, 4);
        return v;
    }
};

struct DrawCall {
    bool slide = false;             // EffSlideCalculate; else EffTextCalculate
    TitleElement element{};         // the element as passed (its plane pointers as they were)
    PlaneCopy opacity;
    PlaneCopy colour;
    void* frame = nullptr;
    int pitch = 0, width = 0, height = 0;
    int column = 0, line = 0;       // EffTextCalculate: pixels; EffSlideCalculate: 16.16
    int opacityArgument = 0;
    int field = 0;
    int bracketDepth = 0;           // Begin calls not yet ended at the call
};

__attribute__((visibility("default"))) void StartDrawLog();
// Stops recording and hands over what was recorded.
__attribute__((visibility("default"))) std::vector<DrawCall> TakeDrawLog();
// Begin calls not yet ended.
__attribute__((visibility("default"))) int DrawBracketDepth();

}  // namespace fxbroker
