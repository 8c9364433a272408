#include <qmcommon.h>
#include <win32x/exports.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Larger bitmaps than this are refused: rows stay addressable with 32-bit strides.
constexpr uint64_t kMaxBytes = uint64_t{1} << 31;

}  // namespace

extern "C" MYBMP* WINAPI MyBmpAlloc(LONG width, LONG height, LONG bitsPerPixel, DWORD code, DWORD reserved)
{
    if (reserved != 0 || width < 1 || height < 1)
        return nullptr;
    if (!((code == MYBMP_RGBQ && bitsPerPixel == 32) || (code == MYBMP_PWRW && bitsPerPixel == 16)))
        return nullptr;
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(bitsPerPixel) / 8 + 3) & ~uint64_t{3};
    const uint64_t bytes = rowBytes * uint64_t(height);
    if (rowBytes > uint64_t(std::numeric_limits<LONG>::max()) || bytes > kMaxBytes)
        return nullptr;
    void* block = std::calloc(1, sizeof(MYBMP) + bytes);
    if (!block)
        return nullptr;
    auto* bitmap = static_cast<MYBMP*>(block);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bytesPerRow = LONG(rowBytes);
    bitmap->pixels = static_cast<LPBYTE>(block) + sizeof(MYBMP);
    return bitmap;
}

extern "C" void WINAPI MyBmpFree(MYBMP* bitmap)
{
    std::free(bitmap);
}

TAVIK_MODULE("qmcommon.dll");
TAVIK_EXPORT(MyBmpAlloc);
TAVIK_EXPORT(MyBmpFree);
