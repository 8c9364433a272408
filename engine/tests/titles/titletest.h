// What the title tests share: raster elements owned by the test, and their pixels.
#pragma once

#include "TitleObj.h"

#include <memory>

namespace titletest {

struct ElementDeleter {
    void operator()(QMR_ELEMENT* e) const { ElementFree(e); }
};
using Element = std::unique_ptr<QMR_ELEMENT, ElementDeleter>;

inline WORD AlphaAt(const QMR_ELEMENT* e, int x, int y)
{
    return reinterpret_cast<const WORD*>(e->alpha->pixels + size_t(y) * e->alpha->bytesPerRow)[x];
}

// Blue, green, red and a fourth byte.
inline const BYTE* ColourAt(const QMR_ELEMENT* e, int x, int y)
{
    return e->color->pixels + size_t(y) * e->color->bytesPerRow + size_t(x) * 4;
}

}  // namespace titletest
