// The host's side of the play module interface: what the host hands the play module (host record,
// utility groups, project values, audio and memory records) and the timeline records it describes
// a project with (cut description, cut records, layer nodes, clip records). Records the host keeps
// in its own process hold native pointers where the classic interface had 32-bit addresses; the
// order of the fields is kept, and each layout is pinned below.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "IHal.h"

extern "C" {

// Project values the play module asks for by id.
enum PrProjectValueId : int32_t {
    kPrValueWidth = 1,
    kPrValueHeight = 2,
    kPrValueFieldOrder = 6,   // must be 2
    kPrValueAudioChannels = 8,
    kPrValueAudioBits = 9,
    kPrValueAudioRate = 10,
    kPrValueTimeScale = 11,
    kPrValueTimeRate = 12,
    kPrValueCodec = 13,       // 262174 for the board's own codec
};

typedef int32_t(CALLBACK* PrProjectValueProc)(void* project, int32_t id);

// The memory group (second entry of the utility table): plain blocks and movable handles.
typedef void*(CALLBACK* PrNewPtrProc)(int32_t size);
typedef void(CALLBACK* PrDisposePtrProc)(void* block);
typedef void**(CALLBACK* PrNewHandleProc)(int32_t size);
typedef void(CALLBACK* PrDisposeHandleProc)(void** handle);
typedef int32_t(CALLBACK* PrGetHandleSizeProc)(void** handle);
typedef void*(CALLBACK* PrLockHandleProc)(void** handle);
typedef void(CALLBACK* PrUnlockHandleProc)(void** handle);

struct PrMemoryGroup {
    PrNewPtrProc newPtr;
    PrDisposePtrProc disposePtr;
    PrNewHandleProc newHandle;
    PrDisposeHandleProc disposeHandle;
    PrGetHandleSizeProc getHandleSize;
    PrLockHandleProc lockHandle;
    PrUnlockHandleProc unlockHandle;
};

// A picture the host holds for selector 49.
struct PrPictureInfo {
    int32_t width;
    int32_t height;
    int32_t rowBytes;  // of the host's pixels (32-bit B, G, R, A, top-down)
};

// The timeline group (sixth entry of the utility table).
// Rebuild request: (0, 0, 0x0FFFFFFF, 1) asks the host to rebuild the whole timeline.
typedef int32_t(CALLBACK* PrRebuildProc)(int32_t a, int32_t start, int32_t end, int32_t all);
// Range invalidation: the span start .. end (host time) must be rendered by the host.
typedef int32_t(CALLBACK* PrInvalidateRangeProc)(int32_t a, int32_t start, int32_t end, int32_t flag,
                                                 const char* reason);
typedef HWND(CALLBACK* PrMainWindowProc)(void);
typedef int32_t(CALLBACK* PrPictureInfoProc)(void* handle, PrPictureInfo* info);
typedef const void*(CALLBACK* PrPicturePixelsProc)(void* handle);
typedef int32_t(CALLBACK* PrCurrentPositionProc)(void* hostReference);

struct PrTimelineGroup {
    PrRebuildProc rebuild;
    PrInvalidateRangeProc invalidateRange;
    PrMainWindowProc mainWindow;
    PrPictureInfoProc pictureInfo;
    PrPicturePixelsProc picturePixels;
    PrCurrentPositionProc currentPosition;
};

// The frame services (fourth entry of the utility table): the host draws one of its clips (a
// title, a colour matte) into a frame of its own, 32 bits a pixel (B, G, R, A), bottom-up, width
// x 4 bytes a line.
enum : int32_t { kPrDrawClipFrame = 12832 };
typedef void*(CALLBACK* PrNewFrameProc)(const RECT* bounds);
typedef int32_t(CALLBACK* PrDrawClipProc)(void* frame, int32_t code, int32_t fileReference);  // 0: drawn
typedef void*(CALLBACK* PrLockFrameProc)(void* frame);
typedef void(CALLBACK* PrUnlockFrameProc)(void* frame);
typedef void(CALLBACK* PrDisposeFrameProc)(void* frame);

struct PrFrameGroup {
    PrNewFrameProc newFrame;
    PrDrawClipProc drawClip;
    PrLockFrameProc lockFrame;
    PrUnlockFrameProc unlockFrame;
    PrDisposeFrameProc disposeFrame;
};

// The utility table: groups by position.
struct PrUtilityTable {
    void* group0;
    PrMemoryGroup* memory;  // second entry
    void* group2;
    PrFrameGroup* frames;   // fourth entry
    void* group4;
    PrTimelineGroup* timeline;  // sixth entry
};

// Registration: the module's class code and its settings record.
typedef int32_t(CALLBACK* PrRegisterClassProc)(uint32_t classCode, void* settings);
struct PrRegistration {
    PrRegisterClassProc registerClass;
};

// The host record every selector gets.
struct PrHostRecord {
    int32_t version;               // host interface version
    PrRegistration* registration;  // second field
    PrUtilityTable* utilities;     // third field
    void* settings;                // field 3: the project's 256-byte settings record
    PrProjectValueProc projectValue;
    void* project;                 // passed back to projectValue
};

// The 24-byte start-up block the engine keeps a copy of (its first field the host version).
struct PrMemoryRecord {
    int32_t version;
    int32_t reserved[5];
};
static_assert(sizeof(PrMemoryRecord) == 24, "the start-up block is 24 bytes");

// The 20-byte window record of the host.
struct PrWindowRecord {
    HWND window;
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
};

// Drawing entry of the audio record: the host draws the frame at `time` itself.
typedef int32_t(CALLBACK* PrDrawFrameProc)(void* hostReference, int32_t time, const PrWindowRecord* window);

// The audio record: the host's two reader kinds and its scale record for the second kind.
struct PrAudioRecord {
    HalAudioReader reader;
    HalAudioReader2 reader2;
    int32_t scale;  // the step of the second kind
    PrDrawFrameProc drawFrame;
};

// The cut description of selectors 3 and 21.
struct PrCutDescription {
    int32_t size;
    int32_t frameDuration;        // second field: host time units a frame
    PrWindowRecord* window;       // third field
    PrAudioRecord* audio;         // the host's audio readers for this timeline
    int32_t reserved[3];
    void* hostReference;          // ninth field
};

struct PrClipRecord;

// A layer node: the list runs from the bottom layer upward.
struct PrLayerNode {
    int32_t reserved0;
    int32_t reserved4;
    int32_t layerCode;  // 0 = opaque
    PrClipRecord* clip;
    PrLayerNode* next;
};

// A cut record: one timeline span. Frame = time / scale.
struct PrCutRecord {
    int32_t size;  // 36 when the module builds one itself
    int32_t kind;  // 1
    int32_t start;
    int32_t end;
    int32_t rate;   // 2997 NTSC, 25 PAL
    int32_t scale;  // 100 NTSC, 1 PAL
    void* reserved24;
    int32_t reserved28;
    PrLayerNode* layers;
};

// One entry of a filter's keyframe list.
struct PrKeyframe {
    int32_t time;
    void** data;  // the host's handle of the keyframe's parameters, or null
};

#pragma pack(push, 1)
// The body of a DV clip (clip type 0 without title data).
struct PrClipBody {
    uint8_t reserved0[16];
    char path[256];       // 16
    uint32_t fileType;    // 272: 'AVIV'
    uint32_t subtype;     // 276: the DV code
    int32_t reserved280;  // 280: title data marker (record offset 284)
    int32_t inPoint;      // 284
    int32_t start;        // 288
    double speed;         // 292
    int32_t reserved300;
    int32_t sourceScale;  // 304
    int32_t reserved308[2];
    int32_t length;       // 316
    uint8_t reserved320[17];
    int32_t optionBits;   // 337 (record offset 341)
    int32_t reserved341;
    int32_t titleParameter;  // 345 (record offset 349)
    uint8_t reserved349[15];
};

// A clip record: the type and the body of that type.
struct PrClipRecord {
    int32_t type;  // 0 clip or title, 1 filter, 2 transition, 3 nested sequence
    PrClipBody body;
};

static_assert(offsetof(PrClipBody, path) == 16 && offsetof(PrClipBody, fileType) == 272 &&
                  offsetof(PrClipBody, subtype) == 276 && offsetof(PrClipBody, inPoint) == 284 &&
                  offsetof(PrClipBody, start) == 288 && offsetof(PrClipBody, speed) == 292 &&
                  offsetof(PrClipBody, sourceScale) == 304 && offsetof(PrClipBody, length) == 316,
              "clip body offsets");
static_assert(offsetof(PrClipRecord, body) + offsetof(PrClipBody, reserved280) == 284 &&
                  offsetof(PrClipRecord, body) + offsetof(PrClipBody, optionBits) == 341 &&
                  offsetof(PrClipRecord, body) + offsetof(PrClipBody, titleParameter) == 349,
              "clip record offsets");
static_assert(offsetof(PrCutRecord, start) == 8 && offsetof(PrCutRecord, scale) == 20 &&
                  offsetof(PrCutRecord, reserved24) == 24 &&
                  offsetof(PrCutRecord, layers) == 24 + 2 * sizeof(void*),
              "cut record: the pointer fields widened in place");
static_assert(offsetof(PrLayerNode, layerCode) == 8 && offsetof(PrLayerNode, clip) == 16 &&
                  offsetof(PrLayerNode, next) == 16 + sizeof(void*),
              "layer node: the pointer fields widened in place");
static_assert(offsetof(PrCutDescription, frameDuration) == 4 && offsetof(PrCutDescription, window) == 8,
              "cut description");

// The body of a title or colour matte (clip type 0 with its title word set), read over the same
// bytes as PrClipBody: the file data handle widened in place takes the classic file reference's
// place, which moves past the length.
struct PrTitleBody {
    uint8_t reserved0[16];
    char path[256];        // 16
    uint32_t fileType;     // 272: 'Ttl5', 'COLR', or the host's own
    uint32_t subtype;      // 276
    int32_t titleWord;     // 280: the title kind, 0 for a plain clip
    int32_t inPoint;       // 284
    int32_t start;         // 288
    double speed;          // 292
    int32_t reserved300;
    int32_t sourceScale;   // 304
    void** fileData;       // 308: the clip's file data, or null
    int32_t length;        // 316
    int32_t fileReference; // 320: what the host draws the clip by
};
static_assert(offsetof(PrTitleBody, fileType) == 272 && offsetof(PrTitleBody, titleWord) == 280 &&
                  offsetof(PrTitleBody, start) == 288 && offsetof(PrTitleBody, fileData) == 308 &&
                  offsetof(PrTitleBody, length) == 316 && sizeof(PrTitleBody) <= offsetof(PrClipBody, optionBits),
              "title body: the data handle widened in place, clear of the option bits");
inline const PrTitleBody* PrTitleBodyOf(const PrClipBody* body) { return reinterpret_cast<const PrTitleBody*>(body); }
constexpr uint32_t kPrFileTypeTtl5 = 0x54746C35;
constexpr uint32_t kPrFileTypeColr = 0x434F4C52;

// The body of a filter (clip type 1), read over the same bytes as PrClipBody: the name, the
// filtered clip record, the span and the keyframe list.
struct PrFilterBody {
    uint8_t reserved0[8];
    char name[256];         // 8
    PrClipRecord* input;    // 264
    int32_t start;          // 264 + pointer
    int32_t length;
    int32_t keyframeCount;
    PrKeyframe* keyframes;
};
static_assert(offsetof(PrFilterBody, input) == 264 && offsetof(PrFilterBody, start) == 264 + sizeof(void*) &&
                  sizeof(PrFilterBody) <= offsetof(PrClipBody, optionBits),
              "filter body: the pointer fields widened in place, clear of the option bits");
inline const PrFilterBody* PrFilterBodyOf(const PrClipRecord* record)
{
    return reinterpret_cast<const PrFilterBody*>(&record->body);
}

// The body of a transition or key effect (clip type 2), packed: the effect's name, its two input
// clip records, the reverse and variant words, its span and its parameters. The two input
// pointers widened in place move everything after them 8 bytes on, in the classic order.
struct PrTransitionBody {
    uint8_t reserved0[8];
    char name[256];            // 8
    PrClipRecord* first;       // 264
    PrClipRecord* second;      // 272
    uint8_t reserved280;
    int32_t reverse;           // 281: non-zero swaps the inputs' roles
    int32_t variant;           // 285: its low byte goes to the plug-in
    uint8_t reserved289[44];
    int32_t start;             // 333
    int32_t length;            // 337
    void** parameters;         // 341: the effect's parameter data, or null
};
static_assert(offsetof(PrTransitionBody, first) == 264 && offsetof(PrTransitionBody, second) == 272 &&
                  offsetof(PrTransitionBody, reverse) == 281 && offsetof(PrTransitionBody, variant) == 285 &&
                  offsetof(PrTransitionBody, start) == 333 && offsetof(PrTransitionBody, length) == 337 &&
                  offsetof(PrTransitionBody, parameters) == 341 && sizeof(PrTransitionBody) <= sizeof(PrClipBody),
              "transition body: the classic offsets 8 bytes on after the two input pointers");
inline const PrTransitionBody* PrTransitionBodyOf(const PrClipRecord* record)
{
    return reinterpret_cast<const PrTransitionBody*>(&record->body);
}
#pragma pack(pop)

// The frame descriptor a filter plug-in gets for its source and its destination.
struct PrFrameDescriptor {
    int32_t width;
    int32_t height;
    void* picture;
    const void* alpha;    // the source's alpha plane at its rectangle's origin, or null
    int32_t rect[4];      // left, top, right, bottom
    int16_t opacity[2];   // the two fields, 0 .. 4096
    int32_t values[4];
    uint8_t reserved[64];
    int32_t rowBytes;
};
static_assert(sizeof(PrFrameDescriptor) == 128 && offsetof(PrFrameDescriptor, rect) == 24 &&
                  offsetof(PrFrameDescriptor, opacity) == 40 && offsetof(PrFrameDescriptor, rowBytes) == 124,
              "frame descriptor: the pointer fields widened in place");

#pragma pack(push, 1)
// The record the filter and effect plug-ins work on.
struct PrFilterRecord {
    void** parameters;              // keyframe 0's parameter data
    PrFrameDescriptor* source;
    PrFrameDescriptor* destination;
    int32_t frame;                  // within the object
    int32_t length;
    uint8_t reserved0;
    int32_t reserved1[3];
    int16_t reserved2[2];
    int32_t reserved3[2];
    void* privateData;              // the plug-in's; non-zero: it must be told to clean up
    const PrMemoryRecord* startup;
    uint8_t reserved4[36];
};
#pragma pack(pop)
static_assert(offsetof(PrFilterRecord, frame) == 3 * sizeof(void*) && offsetof(PrFilterRecord, privateData) == 57 &&
                  sizeof(PrFilterRecord) == 109,
              "filter record: 89 bytes with the four pointer fields widened in place");

// The plug-ins' single entry.
enum : int32_t { kPrFilterProcess = -1, kPrFilterQuery = -2, kPrFilterCleanUp = -4 };
typedef int32_t(CALLBACK* PrFilterEntry)(int32_t selector, PrFilterRecord** record);

#pragma pack(push, 1)
// The record the effect plug-ins (a two-picture transition, or a picture keyed over the output)
// work on: the classic 136 bytes with the five pointer fields widened in place.
struct PrEffectRecord {
    void** parameters;               // the effect's parameter data (the module's copy)
    PrFrameDescriptor* source1;      // classic 4
    PrFrameDescriptor* source2;      // classic 8; null for a key effect
    PrFrameDescriptor* destination;  // classic 12
    int32_t frame;                   // classic 16: frame - start
    int32_t length;                  // classic 20
    int16_t reserved24;
    uint8_t variant;                 // classic 26: the variant word's low byte
    uint8_t reserved27[25];
    int32_t reserved52[3];
    int16_t reserved64[2];
    int32_t severalTransitions;      // classic 68: the segment plays two or more
    int32_t reserved72;
    const PrMemoryRecord* startup;   // classic 76
    void* privateData;               // classic 80: the plug-in's; non-zero: it must be told to clean up
    uint8_t reserved88[48];
};
#pragma pack(pop)
static_assert(offsetof(PrEffectRecord, source1) == 8 && offsetof(PrEffectRecord, frame) == 32 &&
                  offsetof(PrEffectRecord, variant) == 42 && offsetof(PrEffectRecord, severalTransitions) == 84 &&
                  offsetof(PrEffectRecord, startup) == 92 && offsetof(PrEffectRecord, privateData) == 100 &&
                  sizeof(PrEffectRecord) == 136 + 5 * 4,
              "effect record: 136 bytes with the five pointer fields widened in place");
typedef int32_t(CALLBACK* PrEffectEntry)(int32_t selector, PrEffectRecord** record);

// The play module's settings record, 256 bytes, kept by the host per project. Its two entries
// (device factory, notification) are native pointers widened in place: the choices after them
// sit 8 bytes later than in the classic record, and the record keeps its 256 bytes.
#pragma pack(push, 4)
struct PrPlaySettings {
    uint32_t tag;  // 'TVKx'
    int32_t version;
    int32_t size;  // 256
    void* deviceFactory;        // 12
    void* notification;         // 20
    int32_t monitorPreview;     // 28
    int32_t bufferStatus;       // 32
    int32_t stopAtFrameDrop;    // 36
    int32_t reserved40;
    int32_t quickTransparency;  // 44
    int32_t colourSpace;        // 48
    int32_t performance;        // 52
    int32_t decision;           // 56
    uint8_t reserved60[256 - 60];
};
#pragma pack(pop)
static_assert(sizeof(PrPlaySettings) == 256 && offsetof(PrPlaySettings, deviceFactory) == 12 &&
                  offsetof(PrPlaySettings, notification) == 12 + sizeof(void*) &&
                  offsetof(PrPlaySettings, monitorPreview) == 12 + 2 * sizeof(void*) &&
                  offsetof(PrPlaySettings, decision) == 40 + 2 * sizeof(void*),
              "the settings record: 256 bytes with its two entries widened in place");

// Selector 3: a single clip to play, its cut description and its file.
struct PrClipPlayDescription {
    PrCutDescription cut;
    char path[260];
};

// Selector 9: the play record. Times in host units.
typedef void(CALLBACK* PrPlayStartProc)(void* hostReference);
struct PrPlayRecord {
    int32_t start;
    int32_t end;
    int32_t current;
    int32_t loop;
    int32_t speed;  // hundredths
    int32_t volume;
    PrPlayStartProc startNotification;  // fifth field, or null
};

// Selector 14: the file types the module plays.
struct PrFileTypeInfo {
    uint32_t fileType;  // 'AVIV'
    uint32_t subtype;   // 'TVKX'
    int32_t flags[3];
    int32_t count;
    int32_t version3[3];  // host version 3 and later
    uint32_t codec;
};

// Selector 22: one clip to insert (a non-zero flag inserts an empty span).
struct PrInsertClipRecord {
    int32_t flag;
    int32_t reserved[2];
    char name[256];  // byte 12
    int32_t start;
    int32_t end;
    int32_t rate;
    int32_t scale;
    int32_t opacity;  // percent
};
static_assert(offsetof(PrInsertClipRecord, name) == 12, "the clip's file name at byte 12");

// Selector 35: a preference text for the render objects.
struct PrPreferenceRecord {
    int32_t kind;  // non-zero: the second handler
    int32_t reserved[2];
    const char* text;  // fourth field
};

// Selector 34: the host's settings slot; its fourth field holds the project's record.
struct PrSettingsSlot {
    int32_t reserved[3];
    void* settings;
};

}  // extern "C"

// Four-character codes as the host writes them ('AVIV' is the multi-character constant).
constexpr uint32_t PrFourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kPrFileTypeAviv = 0x41564956;

// Fills a text field of a host record: at most its size (a full field has no NUL), the rest 0.
template <size_t N>
inline void PrSetText(char (&field)[N], const char* text)
{
    size_t n = 0;
    while (text && n < N && text[n])
        ++n;
    for (size_t i = 0; i < N; ++i)
        field[i] = i < n ? text[i] : '\0';
}
constexpr uint32_t kPrSettingsTag = PrFourCc('T', 'V', 'K', 'x');
