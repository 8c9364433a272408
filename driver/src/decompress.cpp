// Hardware decompression: a DV frame sent to the board's decoder, its two fields read back in
// bands of twelve lines and converted to a 24-bit bitmap while the next band is in transfer.
#include "board.h"
#include "dv_internal.h"

#include <kvtx32.h>
#include <kvtx32.h>
#include <win32x/exports.h>

#include <cstring>

namespace kvtx {
namespace {

constexpr uint32_t kRouteDecoder = 49;
constexpr uint32_t kFieldBit = 0x4000;
constexpr int32_t kRowStepBottomUp = -6480;  // first picture row last in memory
constexpr int32_t kRowStepTopDown = 2160;    // first picture row first in memory

bool BeginAccepted(uint32_t state)
{
    switch (state) {
    case 0: case 1: case 2: case 3: case 17: case 18: case 19: case 33: case 49:
        return true;
    default:
        return false;
    }
}

// Reads one field from the decoder's output, converting each band while the next one is read.
// A field line is followed by the row step: the next line of the field lies two rows away.
void ReadField(uint8_t* firstRow, int32_t rowStep)
{
    const ProcessState& p = Proc();
    const uint32_t bands = 2 * p.difSequences;
    uint8_t* row = firstRow;
    auto convert = [&](uint32_t buffer) {
        const uint8_t* line = p.thumbnailUser + buffer * kBandBytes;
        for (uint32_t l = 0; l < kBandLines; ++l, line += kCodecLineBytes) {
            CodecLineToRgb(line, row, p.pal, Shared());
            row += ptrdiff_t(kRgbRowBytes) + rowStep;
        }
    };
    DebiDmaRead(0x1032, p.thumbnailPhysical, kBandBytes);
    uint32_t filled = 0;
    for (uint32_t b = 1; b < bands; ++b) {
        DebiDmaReadStart(0x1032, p.thumbnailPhysical + (filled ^ 1) * kBandBytes, kBandBytes);
        convert(filled);
        DebiDmaWait(kBandBytes);
        filled ^= 1;
    }
    convert(filled);
}

BOOL DecompressFrame(const void* dvFrame, void* bitmap, int32_t rowStep)
{
    if (!dvFrame || !bitmap || !HasBoard() || !LockBoard())
        return FALSE;
    ProcessState& p = Proc();
    BOOL result = FALSE;
    const bool fits = FrameFitsCallersBuffer();
    if (fits && (GetControl(kDriverState) == KVT_STATE_DECOMPRESSING || BeginDecompression(kPictureWidth, 480))) {
        Shared().decompressRowStep = rowStep;
        const uint32_t program = GetControl(kTask0Address);
        const bool ran = Task0Running();
        if (ran && !SignalledStopRpsTask0()) {
            // Stopped all the same: the program that ran goes on, the frame is not decoded.
            StartRpsTask0(program);
        } else {
            if (GetControl(kBoardRoute) != kRouteDecoder)
                SwitchRoute(kRouteDecoder);
            std::memcpy(p.ringUser, dvFrame, p.frameBytes);
            SilenceFrameAudio(p.ringUser, p.difSequences);
            WriteBoardRegister(0x1000, 0x1D9);
            WaitBitLowThenHigh(0x1010, 0x10, 1000, 1000);
            WaitBitHighThenLow(0x1010, 0x10, 1000, 1000);
            WriteBoardRegister(0x1024, 0);
            for (uint32_t s = 0; s < p.difSequences; ++s)
                DebiDmaWrite(0x1020, p.ringPhysical + s * kSequenceBytes + kHeaderBlockBytes, kSequencePayload);
            WriteBoardRegister(0x1024, 0);
            WaitBitHighThenLow(0x1010, 0x10, 1000, 1000);
            for (uint32_t i = 0; i < Shared().decompressWait + 3; ++i)
                WaitBitLowThenHigh(0x1010, 0x10, 1000, 1000);
            WriteBoardRegister(0x1000, 0x1D9);

            auto* rows = static_cast<uint8_t*>(bitmap);
            const size_t last = size_t(p.height - 1) * kRgbRowBytes;
            // Rows 0, 2, 4, ... come with the field bit set, rows 1, 3, 5, ... with it clear.
            for (uint32_t field = 0; field < 2; ++field) {
                AndBoardRegister(0x1004, 0xBFFF);
                if (field == 0)
                    OrBoardRegister(0x1004, kFieldBit);
                WriteBoardRegister(0x1036, 0);
                uint8_t* first = rowStep < 0 ? rows + last - field * kRgbRowBytes : rows + field * kRgbRowBytes;
                ReadField(first, rowStep);
            }
            if (ran)
                StartRpsTask0(program);
            result = TRUE;
        }
    }
    UnlockBoard();
    return result;
}

}  // namespace

BOOL BeginDecompression(uint32_t width, uint32_t height)
{
    ReclaimAbandonedState();
    const uint32_t state = GetControl(kDriverState);
    if (!BeginAccepted(state))
        return FALSE;
    if (state != KVT_STATE_IDLE && state != KVT_STATE_DECOMPRESSING)
        LeaveDriverState();
    if ((ReadReg(kRegMc1) & 0x10) && ReadReg(kRegVideoDma3Even) != 0)
        WriteReg(kRegMc1, 0x04100400);
    Shared().decompressWidth = width;
    Shared().decompressHeight = height;
    SwitchRoute(kRouteDecoder);
    SetDriverState(KVT_STATE_DECOMPRESSING);
    return TRUE;
}

BOOL EndDecompression()
{
    SetDriverState(KVT_STATE_IDLE);
    return TRUE;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtDecompressBeginEx(DWORD width, DWORD height, DWORD bitCount)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    BOOL result = BeginDecompression(width, height);
    UnlockBoard();
    return result;
}

BOOL WINAPI KvtDecompressBegin(void)
{
    return KvtDecompressBeginEx(kPictureWidth, 480, 24);
}

BOOL WINAPI KvtDecompressFrame(const void* dvFrame, void* bitmap)
{
    return DecompressFrame(dvFrame, bitmap, kRowStepBottomUp);
}

BOOL WINAPI KvtDecompressFrameBottomUp(const void* dvFrame, void* bitmap)
{
    return DecompressFrame(dvFrame, bitmap, kRowStepTopDown);
}

BOOL WINAPI KvtDecompressEnd(void)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    BOOL result = GetControl(kDriverState) == KVT_STATE_DECOMPRESSING ? EndDecompression() : FALSE;
    UnlockBoard();
    return result;
}

}  // extern "C"

TAVIK_EXPORT(KvtDecompressBegin);
TAVIK_EXPORT(KvtDecompressBeginEx);
TAVIK_EXPORT(KvtDecompressFrame);
TAVIK_EXPORT(KvtDecompressFrameBottomUp);
TAVIK_EXPORT(KvtDecompressEnd);
