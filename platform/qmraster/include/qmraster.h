// The raster library: styled raster elements of title objects made from masks, and the merging
// of elements.
//
// A mask (the drawn text, or an image's alpha) is reduced to frame pixels with alpha values of 0
// to 4096 (4096 opaque). From it and the object's style CreateRaster makes up to three layers:
// - face: the reduced mask, coloured by the face fill, optionally embossed;
// - edge: the mask grown by the edge width with a round, anti-aliased outline, in the edge fill;
// - shadow: the mask moved by the shadow offset, optionally softened, in the shadow fill.
// Each layer has its own offset from the object's left and top (negative when it reaches out
// to the left or above), an alpha bitmap and a colour bitmap of the same size, and an opacity
// that the caller may change before MixRaster (4096 opaque, the default). MixRaster lays
// shadow, edge and face, in that order and each at its opacity, into one element with "over".
//
// Fills are arrays of 32-bit values; the first is the kind.
// - Solid (kind 0): { 0, colour }. Colours are 0x00BBGGRR.
// - Gradient (kind 2), 33 values:
//     [0] 2; [1] to [3] reserved (0, 1, 0 by default);
//     [4] number of colours, 1 to 4 (fewer or more are taken as 1 or 4);
//     [5] to [8] the colours, first to last;
//     [9] to [26] reserved;
//     [27], [28] the direction vector (x, y), y downwards: the colours run from the first to the
//       last along it, spread evenly across the layer's box (the box's corner furthest against
//       the vector gets the first colour, the furthest along it the last); (0, 0) gives the
//       first colour alone;
//     [29] to [32] reserved.
//   The title objects' default (0, 10) runs from top to bottom.
// Emboss block, 6 values, shading the face as a relief lit from one side:
//     [0] 1 raised, 2 sunken, any other value no relief;
//     [1] depth: 1 normal strength, each step one more (0 none);
//     [2] bevel width in frame pixels (the slope is this wide inside the outline);
//     [3] reserved;
//     [4], [5] the direction towards the light (x, y), y downwards; the default (2, -3) lights
//       the face from the upper right. Lit slopes go towards white, others towards black.
// Edge part parameters: width in frame pixels (0 to 64; 0 gives an edge the size of the face),
//     then one reserved value.
// Shadow part parameters, 9 values: [0] softening radius in frame pixels (0 to 64; 0 a hard
//     shadow; otherwise a box blur of that radius), [1] to [6] reserved, [7], [8] the offset
//     (x, y) of the shadow in frame pixels (-4096 to 4096).
#pragma once

#include <qmcommon.h>
#include <windef.h>

#define QMRASTER_API __attribute__((visibility("default")))

#define QMR_OPAQUE 4096

// Mask kinds.
#define QMR_MASK_BITS 0   // one bit per pixel, the leftmost in the high bit, rows padded to 16 bits
#define QMR_MASK_ALPHA 2  // 16-bit values 0 to 4096 (the pixels of a "PWRW" bitmap)

#define QMR_FILL_SOLID 0
#define QMR_FILL_GRADIENT 2
#define QMR_GRADIENT_VALUES 33
#define QMR_GRADIENT_COUNT 4
#define QMR_GRADIENT_COLOURS 5
#define QMR_GRADIENT_VECTOR 27

#ifdef __cplusplus
extern "C" {
#endif

// The mask of an object. width and height are the mask's own (the object's size times scale);
// the raster is width / scale by height / scale frame pixels (rounded up), each the average of
// its scale x scale block.
typedef struct tagQMR_MASK {
    LONG kind;
    const void* bits;
    LONG bytesPerRow;
    LONG width;
    LONG height;
    LONG scale;  // 1 to 64
} QMR_MASK;

// The style descriptor: the object's parts; edge and shadow are null when off.
typedef struct tagQMR_FACEPART {
    const LONG* fill;
    const LONG* emboss;  // null: no emboss
} QMR_FACEPART;

typedef struct tagQMR_EDGEPART {
    const LONG* fill;
    LONG params[2];
} QMR_EDGEPART;

typedef struct tagQMR_SHADOWPART {
    const LONG* fill;
    LONG params[9];
} QMR_SHADOWPART;

typedef struct tagQMR_STYLE {
    const QMR_FACEPART* face;
    const QMR_EDGEPART* edge;
    const QMR_SHADOWPART* shadow;
} QMR_STYLE;

// One layer: alpha ("PWRW", 0 to 4096) and colour ("RGBQ", fourth byte 0) bitmaps of one size.
typedef struct tagQMR_LAYER {
    LONG x;
    LONG y;
    LONG opacity;
    MYBMP* alpha;
    MYBMP* color;
} QMR_LAYER;

typedef struct tagQMR_RASTER {
    QMR_LAYER* face;
    QMR_LAYER* edge;    // null without an edge
    QMR_LAYER* shadow;  // null without a shadow
} QMR_RASTER;

// An element: offset from the object's left and top, size, alpha and colour bitmaps of that size.
typedef struct tagQMR_ELEMENT {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
    MYBMP* alpha;
    MYBMP* color;
} QMR_ELEMENT;

// The layers of the mask in the style, or null: for a mask of another kind, without bits, of a
// size below 1, a scale outside 1 to 64, rows shorter than the width, a style without a face
// fill of a known kind, or an edge width, softening or offset outside its range.
QMRASTER_API QMR_RASTER* WINAPI CreateRaster(const QMR_MASK* mask, const QMR_STYLE* style);

// The element of the layers, or null.
QMRASTER_API QMR_ELEMENT* WINAPI MixRaster(const QMR_RASTER* raster);

// Frees the layers; null is allowed.
QMRASTER_API void WINAPI DestroyRaster(QMR_RASTER* raster);

// A new element covering both, the top one laid over the base with its origin at (x, y) from the
// base's origin; its offset is the covered box's left and top from the base's origin. Null when
// an input is null or memory fails.
QMRASTER_API QMR_ELEMENT* WINAPI OverlayElement(const QMR_ELEMENT* base, LONG x, LONG y, const QMR_ELEMENT* top);

// Frees an element; null is allowed.
QMRASTER_API void WINAPI ElementFree(QMR_ELEMENT* element);

// Fills a 32-bit bitmap with one colour (0x00BBGGRR), fourth byte 0.
QMRASTER_API BOOL WINAPI SetSolidColor(MYBMP* bitmap, DWORD colour);

// Fills a 32-bit bitmap with a fill (solid or gradient, spread over the whole bitmap). The flag
// is reserved (callers pass 1).
QMRASTER_API BOOL WINAPI SetGradationColor(MYBMP* bitmap, const LONG* fill, LONG flag);

#ifdef __cplusplus
}
#endif
