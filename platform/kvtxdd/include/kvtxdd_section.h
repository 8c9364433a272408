// The layout of the overlay surface's shared section, for the board model that writes the
// picture into it from another process: a header page that tells the surface's geometry,
// followed by the pixels. The words of the header are read while their owner changes them, so
// readers access them atomically; the pitch is published last (0 while no surface exists).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvtxdd {

inline constexpr const char* kSectionName = "KVTXDD.OverlaySurface";
inline constexpr uint32_t kMaxWidth = 720;
inline constexpr uint32_t kMaxLines = 576;
inline constexpr uint32_t kBytesPerPixel = 2;
inline constexpr uint32_t kHeaderBytes = 4096;
inline constexpr uint32_t kPixelBytes = kMaxWidth * kMaxLines * kBytesPerPixel;
inline constexpr uint32_t kSectionBytes = kHeaderBytes + kPixelBytes;

struct SurfaceHeader
{
    uint32_t width;
    uint32_t lines;
    uint32_t type;
    uint32_t window;  // the view that shows the surface
    int32_t pitch;    // 0 while no surface exists
    // How the surface is shown: through the key colour of the display (0x00RRGGBB), from the
    // source rectangle (surface pixels) into the destination rectangle (screen coordinates).
    uint32_t key;
    uint32_t keySet;
    uint32_t shown;
    int32_t source[4];
    int32_t destination[4];
    uint32_t keyRgb;  // the key as the windows' 8-8-8 pixels show it
    // The low 32 bits of the address at which the process that made the surface sees the first
    // byte of its pixels: the address that process hands the board for the surface. The board
    // writes the picture only through addresses that fall inside the pixels from this one.
    uint32_t pixelsAddress;
};
static_assert(sizeof(SurfaceHeader) == 72);
static_assert(offsetof(SurfaceHeader, pitch) == 16);
static_assert(offsetof(SurfaceHeader, destination) == 48);
static_assert(offsetof(SurfaceHeader, pixelsAddress) == 68);

}  // namespace kvtxdd
