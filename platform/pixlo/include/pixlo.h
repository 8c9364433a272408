// The image library: still image files of many formats loaded into 32-bit images or packed DIBs,
// 24-bit pictures saved, images resampled, and the file-dialog lists of the formats it handles.
//
// Formats: Windows and OS/2 bitmaps, JPEG, PNG, TIFF, GIF, Targa, Photoshop and PPM are read and
// written. The format of a file being read comes from its contents (Targa, which has no mark,
// from the name's extension); the format of a file being written from the name's extension.
//
// Every image a load may allocate is capped in pixels: key MaxPixels of section [Pixlo] in
// Pixlo.ini of the Windows folder, read by IMG_Initialize; 8192 x 8192 when not set. Files whose
// header gives a size of 0, a size past the cap, or that are damaged or not images are refused
// with nothing left allocated.
#pragma once

#include <windef.h>

#include <stddef.h>

#define PIXLO_API __attribute__((visibility("default")))

// The list codes of IMG_GetExtensionList.
#define IMG_LIST_READ_PATTERNS 1   // the patterns of every readable still, ";"-separated
#define IMG_LIST_READ_STILLS 10    // filter pairs of the readable stills
#define IMG_LIST_TITLE_IMAGES 14   // filter pairs of the images a title may hold
#define IMG_LIST_WRITE_STILLS 30   // filter pairs of the writable stills

#define IMG_DEFAULT_MAX_PIXELS (8192 * 8192)

#ifdef __cplusplus
extern "C" {
#endif

// An image: width x height pixels of 32 bits (blue, green, red, alpha), top-down rows of
// bytesPerRow bytes. An empty image has width, height and pixels 0.
typedef struct tagIMGIMAGE {
    LONG width;
    LONG height;
    LONG bitsPerPixel;  // 32
    LONG bytesPerRow;   // width x 4
    LPBYTE pixels;
} IMGIMAGE;

#ifdef __cplusplus
static_assert(offsetof(IMGIMAGE, width) == 0 && offsetof(IMGIMAGE, height) == 4, "width and height lead");
static_assert(offsetof(IMGIMAGE, pixels) == 4 * sizeof(LONG), "the pixel address is the fifth field");
#endif

// Non-zero when the library is ready. Reads the pixel cap.
PIXLO_API BOOL IMG_Initialize(void);
PIXLO_API void IMG_Terminate(void);

// The list of the code (above), owned by the library; an empty text for any other code.
PIXLO_API LPCSTR IMG_GetExtensionList(LONG list);

// A non-zero type of the format that the name's extension names, or 0 when the name has none the
// library knows.
PIXLO_API LONG IMG_GetQTFileType(LPCSTR fileName, LONG reserved);

// Writes width x height pixels of 24 bits (bottom-up rows of blue, green, red, each padded to a
// multiple of 4 bytes) in the format of the name's extension, resampled to outWidth x outHeight
// when that differs. Non-zero on success; a failed write leaves no file behind.
PIXLO_API BOOL IMG_Save_RGB(LPCSTR fileName, const void* pixels, LONG width, LONG height, LONG bitsPerPixel,
                            LONG outWidth, LONG outHeight);

// A movable global memory block (GlobalAlloc) holding a packed 24-bit DIB of the file: a
// 40-byte BITMAPINFOHEADER, then bottom-up rows of blue, green, red padded to 4 bytes. 0 when
// the file does not load or bits is not 24. The caller locks it and frees it with GlobalFree.
PIXLO_API HGLOBAL IMG_Load_DIB(LPCSTR fileName, LONG bitsPerPixel);

// A new empty image, or 0.
PIXLO_API IMGIMAGE* IMG_Create(void);
PIXLO_API void IMG_Destroy(IMGIMAGE* image);

// Non-zero when the file was read into the image; on failure the image is left as it was.
PIXLO_API BOOL IMG_Load(LPCSTR fileName, IMGIMAGE* image);

// The destination becomes a copy of the source. Non-zero on success.
PIXLO_API BOOL IMG_Duplicate(IMGIMAGE* destination, const IMGIMAGE* source);

// Gives the image width x height cleared pixels (transparent black). Non-zero on success; sizes
// below 1 or past the pixel cap are refused and leave the image as it was.
PIXLO_API BOOL IMG_SetSize(IMGIMAGE* image, LONG width, LONG height);

// Resamples the source into the destination's size, alpha included: area averaging along an
// axis that shrinks, bilinear along one that grows; colours are weighted by their alpha.
// Non-zero on success; either image empty gives 0.
PIXLO_API BOOL IMG_StretchARGB(IMGIMAGE* destination, const IMGIMAGE* source);

#ifdef __cplusplus
}
#endif
