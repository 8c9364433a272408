// The compressor driver's state: one module state per process, shared by every instance of the
// process, and the codec instances. Every message runs under the module lock, so applications may
// call from any number of threads.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvtxcodc {

constexpr DWORD kMzdv = mmioFOURCC('M', 'Z', 'D', 'V');
constexpr DWORD kVidc = mmioFOURCC('v', 'i', 'd', 'c');
constexpr DWORD kPalFrameBytes = 144000;
constexpr DWORD kNtscFrameBytes = 120000;
constexpr int kWidth = 720;
// The first word of the header handed to the software codec.
constexpr DWORD kCodecHeaderWord = 0xC4000000u;

struct Module {
    std::recursive_mutex lock;
    HINSTANCE instance = nullptr;
    bool boardOpened = false;
    bool boardPresent = false;
    DWORD decompressEngine = 0;  // adjustment 6
    DWORD compressEngine = 0;    // adjustment 5: 0 the board's encoder, else software
    bool softwareEncode = false;
    bool softwareDecode = false;
    bool pal = false;
    int lines = 480;
    DWORD frameBytes = kNtscFrameBytes;
    COLORREF keyColor = 0x00FF00FF;
    int drawLevel = 2;
    int stretchMode = 0;
    // Drawing to the board's output, one per process: the window and device context of the last
    // draw begin, the display overlay (source in picture pixels, destination on the screen) and
    // the frames handed to the board's playback ring since the playback began.
    HWND drawWindow = nullptr;
    HDC drawDC = nullptr;
    bool overlayOn = false;
    RECT overlaySource{};
    RECT overlayDestination{};
    void* overlaySurface = nullptr;
    DWORD framesWritten = 0;
    // The board playback in progress was begun by a draw of this process: only such a playback is
    // fed, drained and stopped by the draw and its close.
    bool ownPlayback = false;
};
Module& TheModule();

// A picture-sized working buffer. Each instance has its own, freed when it closes.
struct Scratch {
    std::vector<uint8_t> bytes;
    uint8_t* Get(size_t size);
};

struct Instance {
    DWORD streamType = 0;
    DWORD openFlags = 0;
    DWORD state[2] = {kMzdv, 2};
    bool compressBegun = false;
    bool decompressBegun = false;
    bool drawBegun = false;
    bool drawStarted = false;
    bool overlayOwner = false;
    bool windowPainted = false;
    DWORD playbackState = 0;
    LONG(CALLBACK* status)(LPARAM, UINT, LONG) = nullptr;
    LPARAM statusParam = 0;
    HANDLE referenceFile = INVALID_HANDLE_VALUE;
    std::string referencePath;
    std::vector<uint8_t> referenceFrame;  // 144000 bytes, or empty when it could not be had
    Scratch scratch;
};

// Compression (ICM_COMPRESS_*).
LRESULT CompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT CompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT CompressGetSize(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT CompressBegin(Instance& inst, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT Compress(Instance& inst, ICCOMPRESS* ic);
LRESULT CompressEnd(Instance& inst);

// Decompression (ICM_DECOMPRESS_* and the EX forms). Rectangles use -1 for "the whole picture".
struct Rect {
    int x = 0, y = 0, dx = -1, dy = -1;
};
LRESULT DecompressQuery(const BITMAPINFOHEADER* in, Rect src, const BITMAPINFOHEADER* out, Rect dst);
LRESULT DecompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT DecompressBegin(Instance& inst, const BITMAPINFOHEADER* in, Rect src, BITMAPINFOHEADER* out, Rect dst);
LRESULT Decompress(Instance& inst, DWORD flags, const BITMAPINFOHEADER* in, const void* data, Rect src,
                   BITMAPINFOHEADER* out, void* picture, Rect dst);
LRESULT DecompressEnd(Instance& inst);

// Drawing (ICM_DRAW_*): frames copied into the board's playback ring, shown on screen through the
// display overlay behind the key colour.
LRESULT DrawQuery(const BITMAPINFOHEADER* format);
LRESULT DrawBegin(Instance& inst, const ICDRAWBEGIN* begin);
LRESULT Draw(Instance& inst, const ICDRAW* draw);
LRESULT DrawWindow(Instance& inst, const RECT* screen);
LRESULT DrawEnd(Instance& inst);
// The close of an instance: drains and stops the playback its draw fed, closes its overlay.
void CloseDraw(Instance& inst);
// The key colour (0x00BBGGRR) as a pixel value of a display of that bit count and masks; -1 when
// the display format has none (8 bits: the key is looked up in the system palette instead).
int64_t KeyValue(COLORREF key, DWORD bits, DWORD redMask, DWORD greenMask, DWORD blueMask);

// Reference frames: the DV frame a "REF " record names, read into the instance's buffer; null
// when it cannot be read. size is how many bytes of the record there are.
const uint8_t* ReadReferenceFrame(Instance& inst, const uint8_t* record, size_t size);
void CloseReferenceFile(Instance& inst);
// A reference record opens with the tag "REF "; data shorter than the tag is no record.
constexpr size_t kReferenceTagBytes = 4;
bool IsReferenceRecord(const void* data);

// The scalers of the converting paths.
void SmoothScale(const uint8_t* src, int srcWidth, int srcRows, uint8_t* dst, int dstWidth, int dstRows,
                 int dstRowBytes, int bytesPerPixel);
void NearestRows(uint8_t* dst, int dstWidth, int rows, const uint8_t* src, int srcWidth);
// 5-5-5 pictures to and from 24-bit ones, row lengths padded to 4 bytes.
void Unpack555(const uint8_t* src, uint8_t* dst, int width, int rows);
void Pack555(const uint8_t* src, uint8_t* dst, int width, int rows);

// Row length of a picture, padded to 4 bytes.
inline size_t RowBytes(int width, int bitCount) { return ((size_t(width) * bitCount + 31) / 32) * 4; }

// The header handed to the software codec: a copy of the picture's with the flags word and the
// sizes cleared.
BITMAPINFOHEADER CodecHeader(const BITMAPINFOHEADER& picture);

}  // namespace kvtxcodc
