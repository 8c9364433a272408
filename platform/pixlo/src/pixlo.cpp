// The entries of the image library and its module declaration.
#include <pixlo.h>

#include "codec.h"
#include "stretch.h"

#include <win32/memoryapi.h>
#include <win32/profile.h>
#include <win32/wingdi.h>
#include <win32x/exports.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The lists. A filter pair is a description and its patterns, each ended by a vertical bar.
#define PIXLO_BMP "Windows Bitmap (*.bmp;*.dib)|*.bmp;*.dib|"
#define PIXLO_PNG "PNG (*.png)|*.png|"
#define PIXLO_PPM "Portable Pixmap (*.ppm;*.pnm)|*.ppm;*.pnm|"
#define PIXLO_JPEG "JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|"
#define PIXLO_TIFF "TIFF (*.tif;*.tiff)|*.tif;*.tiff|"
#define PIXLO_PSD "Photoshop (*.psd)|*.psd|"
#define PIXLO_TGA "Targa (*.tga)|*.tga|"
#define PIXLO_GIF "GIF (*.gif)|*.gif|"
// Repeats by hand the patterns of the eight pairs above, so a pattern added to a pair has to be
// added here too.
#define PIXLO_PATTERNS "*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.png;*.tif;*.tiff;*.gif;*.tga;*.psd;*.ppm;*.pnm"

constexpr char kReadPatterns[] = PIXLO_PATTERNS;
constexpr char kReadStills[] = PIXLO_BMP PIXLO_JPEG PIXLO_PNG PIXLO_TIFF PIXLO_GIF PIXLO_TGA PIXLO_PSD PIXLO_PPM;
constexpr char kTitleImages[] = "All Images (" PIXLO_PATTERNS ")|" PIXLO_PATTERNS "|" PIXLO_PNG PIXLO_TGA PIXLO_PSD
    PIXLO_TIFF PIXLO_BMP PIXLO_JPEG PIXLO_GIF PIXLO_PPM;
// The still dialog takes positions 3 to 6 as JPEG, TIFF, Photoshop and Targa.
constexpr char kWriteStills[] = PIXLO_BMP PIXLO_PNG PIXLO_PPM PIXLO_JPEG PIXLO_TIFF PIXLO_PSD PIXLO_TGA;

// Rounds a row up to the 4-byte boundary that bitmap rows need: 13 pixels take 39 bytes, and (39 +
// 3) & ~3 gives 40.
LONG RowBytes24(LONG width)
{
    return (width * 3 + 3) & ~3;
}

// Puts the image back in the empty state that IMG_Create gives it. free accepts null, so an image
// without pixels may be cleared too.
void Clear(IMGIMAGE* image)
{
    std::free(image->pixels);
    *image = IMGIMAGE{0, 0, 32, 0, nullptr};
}

// Gives the image the pixels (width x height x 4 bytes, top-down), replacing what it held.
bool Adopt(IMGIMAGE* image, LONG width, LONG height, const uint8_t* pixels)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Null pixels ask for a zeroed block, which is how IMG_SetSize gets its blank image.
    auto* block = static_cast<LPBYTE>(pixels ? std::malloc(bytes) : std::calloc(bytes, 1));
    if (!block)
        return false;
    if (pixels)
        std::memcpy(block, pixels, bytes);
    // The old block goes only after the new one is allocated and filled, so a failed allocation
    // leaves the image as it was.
    Clear(image);
    *image = IMGIMAGE{width, height, 32, width * 4, block};
    return true;
}

bool SizeWithinCap(LONG width, LONG height)
{
    // The sign tests must come first: as unsigned 64-bit values, -1 x -1 wraps to 1 and would pass
    // the limit. The widening keeps 100000 x 100000 from overflowing a 32-bit product.
    return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= pixlo::PixelLimit();
}

}  // namespace

extern "C" {

BOOL IMG_Initialize(void)
{
    const UINT cap = GetPrivateProfileIntA("Pixlo", "MaxPixels", IMG_DEFAULT_MAX_PIXELS, "Pixlo.ini");
    // A setting of 0 falls back to the default instead of refusing every picture. The setting is
    // read on each call, so an edited Pixlo.ini counts from the next IMG_Initialize.
    pixlo::SetPixelLimit(cap > 0 ? cap : IMG_DEFAULT_MAX_PIXELS);
    return TRUE;
}

void IMG_Terminate(void) {}

// The lists are constants, so the caller must not free them. An unknown code gives an empty
// string, not null.
LPCSTR IMG_GetExtensionList(LONG list)
{
    switch (list) {
    case IMG_LIST_READ_PATTERNS: return kReadPatterns;
    case IMG_LIST_READ_STILLS: return kReadStills;
    case IMG_LIST_TITLE_IMAGES: return kTitleImages;
    case IMG_LIST_WRITE_STILLS: return kWriteStills;
    default: return "";
    }
}

// The result is the position in pixlo::Format, such as 3 for Png and 0 for None or a null name, so
// reordering that enum changes what callers get.
LONG IMG_GetQTFileType(LPCSTR fileName, LONG reserved)
{
    return fileName ? LONG(pixlo::FormatOfName(fileName)) : 0;
}

BOOL IMG_Save_RGB(LPCSTR fileName, const void* pixels, LONG width, LONG height, LONG bitsPerPixel, LONG outWidth,
                  LONG outHeight)
{
    if (!fileName || !pixels || bitsPerPixel != 24 || !SizeWithinCap(width, height) ||
        !SizeWithinCap(outWidth, outHeight))
        return FALSE;
    // Bottom-up padded rows to top-down packed ones.
    const auto* in = static_cast<const uint8_t*>(pixels);
    const LONG inRow = RowBytes24(width);
    std::vector<uint8_t> bgr;
    try {
        bgr.resize(size_t(width) * height * 3);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // With height 4, y = 0 reads stored row 3. Only width x 3 bytes are taken from each row, which
    // leaves the padding behind.
    for (LONG y = 0; y < height; ++y)
        std::memcpy(bgr.data() + size_t(y) * width * 3, in + size_t(height - 1 - y) * inRow, size_t(width) * 3);
    if (outWidth != width || outHeight != height) {
        // StretchArgb works on 4-byte pixels, so each one gets alpha 255; with every pixel opaque,
        // its weighting by alpha does not shift the colours.
        std::vector<uint8_t> argb(size_t(width) * height * 4), scaled(size_t(outWidth) * outHeight * 4);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            std::memcpy(&argb[4 * i], &bgr[3 * i], 3);
            argb[4 * i + 3] = 255;
        }
        pixlo::StretchArgb({argb.data(), width, height, width * 4}, scaled.data(), outWidth, outHeight, outWidth * 4);
        bgr.assign(size_t(outWidth) * outHeight * 3, 0);
        for (size_t i = 0; i < size_t(outWidth) * outHeight; ++i)
            std::memcpy(&bgr[3 * i], &scaled[4 * i], 3);
    }
    return pixlo::WritePicture(fileName, bgr, outWidth, outHeight) ? TRUE : FALSE;
}

// The caller owns the returned block, which comes back unlocked, and releases it with GlobalFree.
// The rows follow the header directly, as a 24-bit bitmap has no palette here; alpha is dropped,
// not blended.
HGLOBAL IMG_Load_DIB(LPCSTR fileName, LONG bitsPerPixel)
{
    pixlo::Picture picture;
    if (!fileName || bitsPerPixel != 24 || !pixlo::ReadPicture(fileName, picture))
        return nullptr;
    const LONG row = RowBytes24(picture.width);
    const size_t imageBytes = size_t(row) * picture.height;
    // The zeroed block matters for the row padding, which the copy loop below does not write.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + imageBytes);
    if (!block)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return nullptr;
    }
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = picture.width;
    // A positive height declares the rows bottom-up, so it must agree with the flipped row order
    // written below.
    header->biHeight = picture.height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(imageBytes);
    auto* rows = reinterpret_cast<uint8_t*>(header + 1);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.pixels.data() + size_t(y) * picture.width * 4;
        uint8_t* out = rows + size_t(picture.height - 1 - y) * row;
        for (int x = 0; x < picture.width; ++x)
            std::memcpy(out + 3 * x, in + 4 * x, 3);
    }
    GlobalUnlock(block);
    return block;
}

IMGIMAGE* IMG_Create(void)
{
    auto* image = new (std::nothrow) IMGIMAGE{0, 0, 32, 0, nullptr};
    return image;
}

void IMG_Destroy(IMGIMAGE* image)
{
    if (!image)
        return;
    // The pixels come from malloc and the structure from new, so each is released its own way, the
    // pixels first while their pointer can still be read.
    Clear(image);
    delete image;
}

BOOL IMG_Load(LPCSTR fileName, IMGIMAGE* image)
{
    pixlo::Picture picture;
    // The file is decoded into a local picture, so a failed read leaves the image's old pixels in
    // place.
    if (!fileName || !image || !pixlo::ReadPicture(fileName, picture))
        return FALSE;
    return Adopt(image, picture.width, picture.height, picture.pixels.data()) ? TRUE : FALSE;
}

BOOL IMG_Duplicate(IMGIMAGE* destination, const IMGIMAGE* source)
{
    if (!destination || !source)
        return FALSE;
    if (destination == source)
        return TRUE;
    if (!source->pixels) {
        Clear(destination);
        return TRUE;
    }
    // Adopt expects rows of exactly width x 4 bytes, so the copy goes row by row and drops
    // whatever bytesPerRow holds beyond that.
    std::vector<uint8_t> packed(size_t(source->width) * source->height * 4);
    for (LONG y = 0; y < source->height; ++y)
        std::memcpy(&packed[size_t(y) * source->width * 4], source->pixels + size_t(y) * source->bytesPerRow,
                    size_t(source->width) * 4);
    return Adopt(destination, source->width, source->height, packed.data()) ? TRUE : FALSE;
}

BOOL IMG_SetSize(IMGIMAGE* image, LONG width, LONG height)
{
    if (!image || !SizeWithinCap(width, height))
        return FALSE;
    return Adopt(image, width, height, nullptr) ? TRUE : FALSE;
}

// The destination's own size sets the scale, so it needs an earlier IMG_SetSize; an image without
// pixels is refused on either side.
BOOL IMG_StretchARGB(IMGIMAGE* destination, const IMGIMAGE* source)
{
    if (!destination || !source || !destination->pixels || !source->pixels || destination == source)
        return FALSE;
    pixlo::StretchArgb({source->pixels, source->width, source->height, source->bytesPerRow}, destination->pixels,
                       destination->width, destination->height, destination->bytesPerRow);
    return TRUE;
}

}  // extern "C"

TAVIK_MODULE("Pixlo.dll");
TAVIK_EXPORT(IMG_Initialize);
TAVIK_EXPORT(IMG_Terminate);
TAVIK_EXPORT(IMG_GetExtensionList);
TAVIK_EXPORT(IMG_GetQTFileType);
TAVIK_EXPORT(IMG_Save_RGB);
TAVIK_EXPORT(IMG_Load_DIB);
TAVIK_EXPORT(IMG_Create);
TAVIK_EXPORT(IMG_Destroy);
TAVIK_EXPORT(IMG_Load);
TAVIK_EXPORT(IMG_Duplicate);
TAVIK_EXPORT(IMG_SetSize);
TAVIK_EXPORT(IMG_StretchARGB);
