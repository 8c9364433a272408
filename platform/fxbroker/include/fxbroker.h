// The effect manager "FXBROKER.dll": the title effects of the editor. It loads the effect
// plug-in "sfxmotor.dll" of the program folder, lists its effects, hands their settings to the
// editor and draws each title frame through the effect of the title's in and out parts.
//
// The records below go between the editor, this library and the plug-in inside one process.
// Their address fields are pointers; every other field keeps its place in the order of the
// fields, and each offset is checked here. The settings records of the soft effects are exact:
// hosts store them as they are in project and title files.
#pragma once

#include <windef.h>

#include <cstddef>
#include <cstdint>

#define FXBROKER_API extern "C" __attribute__((visibility("default")))

// Four-character codes as the records carry them.
#define FX_FOURCC(a, b, c, d) \
    (uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24))
#define FX_FORMAT_YUY2 FX_FOURCC('Y', 'U', 'Y', '2')
#define FX_KIND_ELEM FX_FOURCC('E', 'L', 'E', 'M')

// One picture of a title element: 16-bit opacity (0 transparent .. 4096 opaque) or 32-bit
// colour (blue, green, red, unused byte).
struct ElementPlane {
    int32_t width;          // pixels per line
    int32_t height;         // lines
    int32_t pitch;          // bytes per line, a multiple of 4
    int32_t bitsPerPixel;   // 16 opacity, 32 colour
    void* data;             // height x pitch bytes
    uint32_t reserved;      // 0
    uint32_t further[2];    // copied from the plane a new plane is made after
};
static_assert(offsetof(ElementPlane, width) == 0);
static_assert(offsetof(ElementPlane, height) == 4);
static_assert(offsetof(ElementPlane, pitch) == 8);
static_assert(offsetof(ElementPlane, bitsPerPixel) == 12);
static_assert(offsetof(ElementPlane, data) == 16);
static_assert(offsetof(ElementPlane, reserved) == 24);
static_assert(offsetof(ElementPlane, further) == 28);
static_assert(sizeof(ElementPlane) == 40);

// A title's picture: its place within the title's rectangle and its two planes, which have the
// same width and height.
struct TitleElement {
    int32_t xOffset;        // column of the picture within the title's rectangle
    int32_t yOffset;        // line of the picture within the title's rectangle
    int32_t width;          // extent across
    int32_t height;         // extent down
    ElementPlane* opacity;  // plane 1
    ElementPlane* colour;   // plane 2
    uint32_t further[2];
};
static_assert(offsetof(TitleElement, xOffset) == 0);
static_assert(offsetof(TitleElement, yOffset) == 4);
static_assert(offsetof(TitleElement, width) == 8);
static_assert(offsetof(TitleElement, height) == 12);
static_assert(offsetof(TitleElement, opacity) == 16);
static_assert(offsetof(TitleElement, colour) == 24);
static_assert(offsetof(TitleElement, further) == 32);
static_assert(sizeof(TitleElement) == 40);

// A plane whose lines hold `width` values of `bytes` bytes each, and an element whose two
// planes can be read as opacity and colour of one size.
inline bool FxPlaneReadable(const ElementPlane* plane, int bytes)
{
    return plane && plane->data && plane->width >= 0 && plane->height >= 0 &&
           int64_t(plane->pitch) >= int64_t(plane->width) * bytes;
}

inline bool FxElementReadable(const TitleElement* element)
{
    return element && FxPlaneReadable(element->opacity, 2) && FxPlaneReadable(element->colour, 4) &&
           element->opacity->width == element->colour->width && element->opacity->height == element->colour->height;
}

// The parameter block of a title: what EffCalculateBegin, EffCalculate, EffCalculateEnd and
// EffSetup take, and what the effects' commands receive. size holds sizeof(EffectBlock).
struct EffectBlock {
    uint32_t size;
    int32_t titleLength;        // frames of the whole title
    int32_t inLength;           // frames of the in part (the first frames)
    uint32_t pad0;
    const char* inName;         // effect of the in part, or null
    void* inSettings;           // its settings record, or null
    int32_t outLength;          // frames of the out part (the last frames)
    uint32_t pad1;
    const char* outName;
    void* outSettings;
    uint32_t ownerWindow;       // window handle value: parent of the set-up dialog
    int32_t setupSide;          // settings that set-up edits: 1 in, 3 out
    uint32_t reserved0[2];
    int32_t frameWidth;         // pixels per line (720)
    int32_t frameHeight;        // lines (480 or 576)
    int32_t framePitch;         // bytes per line (1440)
    uint32_t pixelFormat;       // FX_FORMAT_YUY2
    void* frameBuffer;          // the frame to draw into, set for every frame
    int32_t titleX;             // frame column of the title's rectangle
    int32_t titleY;             // frame line of the title's rectangle
    int32_t titleWidth;
    int32_t titleHeight;
    uint32_t reserved1;
    uint32_t elementKind;       // FX_KIND_ELEM
    TitleElement* element;      // the title's picture
    int32_t currentFrame;       // frame within the title, from 0
    uint32_t inIdentity;        // filled by the effect manager: the in part's effect
    uint32_t outIdentity;       // the out part's; equal when both name the same effect
    uint32_t pad2;
};
static_assert(offsetof(EffectBlock, size) == 0);
static_assert(offsetof(EffectBlock, titleLength) == 4);
static_assert(offsetof(EffectBlock, inLength) == 8);
static_assert(offsetof(EffectBlock, inName) == 16);
static_assert(offsetof(EffectBlock, inSettings) == 24);
static_assert(offsetof(EffectBlock, outLength) == 32);
static_assert(offsetof(EffectBlock, outName) == 40);
static_assert(offsetof(EffectBlock, outSettings) == 48);
static_assert(offsetof(EffectBlock, ownerWindow) == 56);
static_assert(offsetof(EffectBlock, setupSide) == 60);
static_assert(offsetof(EffectBlock, reserved0) == 64);
static_assert(offsetof(EffectBlock, frameWidth) == 72);
static_assert(offsetof(EffectBlock, frameHeight) == 76);
static_assert(offsetof(EffectBlock, framePitch) == 80);
static_assert(offsetof(EffectBlock, pixelFormat) == 84);
static_assert(offsetof(EffectBlock, frameBuffer) == 88);
static_assert(offsetof(EffectBlock, titleX) == 96);
static_assert(offsetof(EffectBlock, titleY) == 100);
static_assert(offsetof(EffectBlock, titleWidth) == 104);
static_assert(offsetof(EffectBlock, titleHeight) == 108);
static_assert(offsetof(EffectBlock, reserved1) == 112);
static_assert(offsetof(EffectBlock, elementKind) == 116);
static_assert(offsetof(EffectBlock, element) == 120);
static_assert(offsetof(EffectBlock, currentFrame) == 128);
static_assert(offsetof(EffectBlock, inIdentity) == 132);
static_assert(offsetof(EffectBlock, outIdentity) == 136);
static_assert(sizeof(EffectBlock) == 144);

#define FX_SETUP_IN 1
#define FX_SETUP_OUT 3

// The frame that EffSlideCalculate draws into.
struct SlideTarget {
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t bitsPerPixel;   // 16
    void* buffer;
    uint32_t reserved;      // 0
    uint32_t format;        // FX_FORMAT_YUY2
    int32_t field;          // 0 every line, 1 the even lines, 2 the odd lines
};
static_assert(offsetof(SlideTarget, width) == 0);
static_assert(offsetof(SlideTarget, height) == 4);
static_assert(offsetof(SlideTarget, pitch) == 8);
static_assert(offsetof(SlideTarget, bitsPerPixel) == 12);
static_assert(offsetof(SlideTarget, buffer) == 16);
static_assert(offsetof(SlideTarget, reserved) == 24);
static_assert(offsetof(SlideTarget, format) == 28);
static_assert(offsetof(SlideTarget, field) == 32);
static_assert(sizeof(SlideTarget) == 40);

// Settings of the soft wipes and the soft slides, little-endian, exact.
struct SoftWipeSettings {
    uint32_t size;          // 8
    int32_t borderWidth;    // pixels of the soft edge
};
static_assert(offsetof(SoftWipeSettings, borderWidth) == 4);
static_assert(sizeof(SoftWipeSettings) == 8);

struct SoftSlideSettings {
    uint32_t size;          // 12
    int32_t borderWidth;
    uint32_t flags;         // FX_SLIDE_BORDER_INSIDE
};
static_assert(offsetof(SoftSlideSettings, borderWidth) == 4);
static_assert(offsetof(SoftSlideSettings, flags) == 8);
static_assert(sizeof(SoftSlideSettings) == 12);

#define FX_SLIDE_BORDER_INSIDE 0x1u

// The command procedure of one effect of a plug-in, and the plug-in's export "Effects", which
// gives the procedure of effect 0, 1, ... and null after the last.
typedef int(WINAPI* EFFECTPROC)(uint32_t command, void* parameter);
typedef EFFECTPROC(WINAPI* EFFECTSPROC)(int index);

// Commands of an effect procedure.
enum : uint32_t {
    kFxVersion = 0,          // answers kFxInterfaceVersion
    kFxName = 1,             // const char** receives the name
    kFxCategory = 2,         // const char** receives the category
    kFxDescription = 3,      // const char** receives the description
    kFxSettingsSize = 10,
    kFxGetDefaults = 11,     // settings record to fill
    kFxSetDefaults = 12,     // settings record to take
    kFxHasSetup = 20,
    kFxSetup = 21,           // EffectBlock
    kFxInBegin = 30,
    kFxInRender = 31,
    kFxInEnd = 32,
    kFxOutBegin = 40,
    kFxOutRender = 41,
    kFxOutEnd = 42,
};
#define FX_INTERFACE_VERSION 100

// Opacity that the drawing calls take as fully opaque, for the element's values and for their
// own opacity argument.
#define FX_OPAQUE 4096

// ---- The editor's calls. A name is an effect's name as EffGetTitle lists it.

// The name of effect `index` (0, 1, ...): the manager's own "Dissolve", then every effect of the
// loaded plug-in; null after the last.
FXBROKER_API const char* WINAPI EffGetTitle(int index);
// Bytes of the effect's settings record; 0 for none or for an unknown name.
FXBROKER_API UINT WINAPI EffGetParamSize(const char* name);
// Fills `settings` (EffGetParamSize bytes) with the effect's defaults; 0 for an unknown name.
FXBROKER_API BOOL WINAPI EffGetParam(const char* name, void* settings);
// Non-zero when the effect has a set-up dialog.
FXBROKER_API BOOL WINAPI EffSetupQuery(const char* name);
// The effect's description, or null.
FXBROKER_API const char* WINAPI EffGetDescription(const char* name);
// Runs the set-up dialog of the side the block names (its in or out effect) on the block's
// settings record; the dialog's answer, 0 when there is none.
FXBROKER_API BOOL WINAPI EffSetup(EffectBlock* block);
// A title render: Begin once, Calculate for each frame (frame buffer and current frame set),
// End after the last frame. Each answers 0 for a block it cannot take.
FXBROKER_API BOOL WINAPI EffCalculateBegin(EffectBlock* block);
FXBROKER_API BOOL WINAPI EffCalculate(EffectBlock* block);
FXBROKER_API BOOL WINAPI EffCalculateEnd(EffectBlock* block);

// ---- The plug-ins' calls: drawing a title element into a YUY2 frame.

// Brackets of drawing; Begin and End pair up. End without a Begin answers 0.
FXBROKER_API BOOL WINAPI EffTextCalculateBegin(void);
FXBROKER_API BOOL WINAPI EffTextCalculateEnd(void);
// Blends the element's colour through its opacity, times opacity / 4096, into the frame:
// element pixel (i, j) lands on frame column column + xOffset + j, line line + yOffset + i,
// clipped to the frame. field 0 draws every line, 1 the even lines, 2 the odd lines (counting
// from 0). The two unit arguments (1) are not read. 0 when the element or the frame cannot be
// read.
FXBROKER_API BOOL WINAPI EffTextCalculate(const TitleElement* element, void* frame, int pitch, int width,
                                          int height, int column, int columnUnit, int line, int lineUnit,
                                          int opacity, int field);
// The same with the frame in a SlideTarget and the position in 16.16 fixed point, placed at
// its integer part (rounded down).
FXBROKER_API BOOL WINAPI EffSlideCalculate(const SlideTarget* target, const TitleElement* element, int column,
                                           int line, int opacity);
