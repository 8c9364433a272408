/*
 * Allocates and frees zeroed picture planes on a heap the caller names, and computes quotients in
 * 16.16 fixed point. A plane is two blocks, record and data, so it must go back through FreePlane
 * with the same heap.
 */
#include "planes.h"

#include <win32/memoryapi.h>

#include <limits>

namespace sfx {

ElementPlane* AllocPlane(HANDLE heap, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t further0,
                         uint32_t further1)
{
    if (!heap || width < 0 || height < 0 || bitsPerPixel < 0)
        return nullptr;
    // Worked out in 64 bits so that an oversized width is refused below instead of wrapping. Five
    // pixels of 16 bits take 10 bytes, rounded up to 12.
    const int64_t pitch = (int64_t(width) * ((int64_t(bitsPerPixel) + 7) / 8) + 3) & ~int64_t(3);
    if (pitch > std::numeric_limits<int32_t>::max())
        return nullptr;
    auto* plane = static_cast<ElementPlane*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ElementPlane)));
    if (!plane)
        return nullptr;
    void* data = HeapAlloc(heap, HEAP_ZERO_MEMORY, size_t(pitch) * size_t(height));
    if (!data) {
        HeapFree(heap, 0, plane);
        return nullptr;
    }
    *plane = ElementPlane{width, height, int32_t(pitch), bitsPerPixel, data, 0, {further0, further1}};
    return plane;
}

BOOL FreePlane(HANDLE heap, ElementPlane* plane)
{
    if (!plane)
        return FALSE;
    if (plane->data)
        HeapFree(heap, 0, plane->data);
    HeapFree(heap, 0, plane);
    return TRUE;
}

int64_t Fix(int64_t a, int64_t b, int64_t c)
{
    if (c <= 0)
        return 0;
    // Lengths and border widths come from stored effect blocks: the product of two of them can
    // pass 64 bits, its quotient by the third cannot.
    const __int128 product = __int128(a) * b;
    int64_t whole = int64_t(product / c), rest = int64_t(product % c);
    // Division truncates towards zero; this turns it into rounding down. For -7 / 2, -3 rest -1
    // becomes -4 rest 1.
    if (rest < 0) {
        --whole;
        rest += c;
    }
    return whole * 65536 + rest * 65537 / c;
}

}  // namespace sfx
