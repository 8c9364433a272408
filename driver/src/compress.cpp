// Hardware compression: a 24-bit picture fed to the board's encoder in bands of twelve field
// lines (converted while the other band is in transfer), or a YUV picture that the compression
// RPS program encodes from one of its two input buffers while the caller prepares the next.
#include "av_internal.h"
#include "board.h"
#include "dv_internal.h"
#include "rps.h"

#include <kvtx32.h>
#include <kvtx32.h>
#include <mmsystem.h>
#include <win32x/exports.h>

#include <cstring>

namespace kvtx {
namespace {

constexpr uint32_t kRouteEncoder = 48;
constexpr uint32_t kFieldBit = 0x4000;
constexpr uint32_t kPrimeBytes = 600;
constexpr uint32_t kYuvBufferStride = 69120;  // x S: the distance of the two input buffers
constexpr uint32_t kYuvBufferStart = 24000;   // x S: the first input buffer after ring slots 0, 1
constexpr DWORD kFetchTimeoutMs = 5000;

// This process's pipeline: which input buffer the next picture goes to, which output frame
// comes next, and which buffers the program still holds. Saved scaler registers of the begin.
struct Pipeline {
    uint32_t feed = 0;
    uint32_t fetch = 0;
    bool busy[2] = {false, false};
    bool scalerSaved = false;
    uint32_t scaler[3] = {};
};
Pipeline g_pipeline;

constexpr uint32_t kScalerRegisters[3] = {0x50, 0x54, 0x58};

bool BeginAccepted(uint32_t state)
{
    switch (state) {
    case 0: case 1: case 2: case 3: case 17: case 18: case 19: case 49:
        return true;
    default:
        return false;
    }
}

uint8_t* BandUser(uint32_t i)
{
    return Proc().thumbnailUser + i * kBandBytes;
}

uint32_t BandPhysical(uint32_t i)
{
    return Proc().thumbnailPhysical + i * kBandBytes;
}

uint8_t* YuvInput(uint32_t buffer)
{
    return Proc().ringUser + size_t(buffer * kYuvBufferStride + kYuvBufferStart) * Proc().difSequences;
}

// Signals 0 and 1 tell the program that an input buffer is ready, 3 and 4 that its frame is not
// fetched yet; cleared, no buffer is taken for a fed one.
void ClearBufferSignals()
{
    WriteReg(kRegMc2, 0xD8000000);
}

void StartCompressProgram()
{
    const RpsTarget target = CurrentRpsTarget();
    WriteRpsProgram(BuildCompressProgram(target, Shared().compressWait, GetControl(kCopy1004)));
    StartRpsTask0(target.rpsPhysical);
}

// The encoder's field select.
void SelectField(uint32_t fieldBit)
{
    AndBoardRegister(0x1004, 0xBFFF);
    if (fieldBit)
        OrBoardRegister(0x1004, static_cast<uint16_t>(fieldBit));
}

// The short block that starts the encoder on a field.
void SendPrimeBlock()
{
    DebiDmaWrite(0x1030, BandPhysical(0), kPrimeBytes);
}

// Converts one band of field lines into band buffer i; each field line lies two bitmap rows
// further up in memory than the one before.
void ConvertRgbBand(const uint8_t* firstLine, uint32_t i)
{
    uint8_t* out = BandUser(i);
    for (uint32_t l = 0; l < kBandLines; ++l)
        RgbLineToCodec(firstLine - ptrdiff_t(l) * 2 * kRgbRowBytes, out + l * kCodecLineBytes, Proc().pal, Shared());
}

// One field of the bottom-up bitmap, starting at a bitmap row, through the band pipeline.
void FeedRgbField(const uint8_t* bitmap, uint32_t startRow)
{
    const uint32_t bands = 2 * Proc().difSequences;
    const uint8_t* line = bitmap + size_t(startRow) * kRgbRowBytes;
    const ptrdiff_t bandStep = -ptrdiff_t(kBandLines) * 2 * kRgbRowBytes;
    uint32_t filled = 0;
    ConvertRgbBand(line, filled);
    // Each band is converted while the one before it is in transfer.
    for (uint32_t b = 1; b < bands; ++b) {
        line += bandStep;
        const bool started = DebiDmaWriteStart(0x1030, BandPhysical(filled), kBandBytes);
        ConvertRgbBand(line, filled ^ 1);
        if (started)
            DebiDmaWait(kBandBytes);
        filled ^= 1;
    }
    DebiDmaWrite(0x1030, BandPhysical(filled), kBandBytes);
}

// A frame in the ring as the caller gets it: header blocks (the board sends the sequences
// without them) and silent audio.
void FinishFrame(uint8_t* frame, void* destination)
{
    ProcessState& p = Proc();
    WriteFrameHeaders(frame, p.difSequences, p.pal);
    SilenceFrameAudio(frame, p.difSequences);
    std::memcpy(destination, frame, p.frameBytes);
}

// The fetch of the pipeline, with the board mutex held.
bool FetchLocked(void* destination)
{
    Pipeline& q = g_pipeline;
    if (!FrameFitsCallersBuffer() || GetControl(kBoardRoute) != kRouteEncoder || !q.busy[q.fetch])
        return false;
    const uint32_t pending = q.fetch ? (1u << 12 | 1u << 15) : (1u << 11 | 1u << 14);
    if (ReadReg(kRegMc2) & pending)
        return false;
    FinishFrame(Proc().frameTable[q.fetch], destination);
    q.busy[q.fetch] = false;
    q.fetch ^= 1;
    return true;
}

// The feed of the pipeline, with the board mutex held.
bool FeedLocked(const void* source)
{
    Pipeline& q = g_pipeline;
    if (!FrameFitsCallersBuffer() || GetControl(kBoardRoute) != kRouteEncoder || q.busy[q.feed])
        return false;
    // A synchronous compression leaves the program stopped; a feed then would never be served.
    if (!Task0Running())
        StartCompressProgram();
    const ProcessState& p = Proc();
    const auto* picture = static_cast<const uint8_t*>(source);
    uint8_t* out = YuvInput(q.feed);
    const size_t fieldBytes = size_t(2160) * 16 * p.difSequences;
    for (uint32_t field = 0; field < 2; ++field) {
        uint8_t* line = out + field * fieldBytes;
        for (uint32_t row = 1 - field; row < p.height; row += 2, line += kCodecLineBytes)
            Yuy2LineToCodec(picture + size_t(row) * kCodecLineBytes, line, p.pal);
    }
    WriteReg(kRegMc2, q.feed ? 0x10001000 : 0x08000800);
    q.busy[q.feed] = true;
    q.feed ^= 1;
    return true;
}

// The pipeline emptied, with the board mutex held: the program stopped between frames, the
// signals of both buffers cleared, no buffer held, and the program started again.
void RestartPipelineLocked()
{
    SignalledStopRpsTask0();
    ClearBufferSignals();
    Pipeline& q = g_pipeline;
    q.feed = q.fetch = 0;
    q.busy[0] = q.busy[1] = false;
    StartCompressProgram();
}

// A program that did not stop in time was stopped all the same; the one that ran is started
// again, so that interrupts, counters and the status mirror go on.
void RestartAfterStopTimeOut(uint32_t program)
{
    if (program)
        StartRpsTask0(program);
}

// Runs body with the board mutex and the compression state; 0 when either is not had.
template <class Body>
BOOL Compressing(Body body)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    BOOL result = BeginCompression() ? body() : FALSE;
    // A store that did not reach the board made no frame: what the ring holds is an older one.
    return UnlockBoard() ? result : FALSE;
}

}  // namespace

bool FrameFitsCallersBuffer()
{
    return !Proc().pal || Shared().videoStandard != 0;
}

BOOL BeginCompression()
{
    ReclaimAbandonedState();
    const uint32_t state = GetControl(kDriverState);
    if (state == KVT_STATE_COMPRESSING)
        return TRUE;
    if (!BeginAccepted(state))
        return FALSE;
    if (state != KVT_STATE_IDLE)
        LeaveDriverState();
    const uint32_t running = GetControl(kTask0Address);
    if (!SignalledStopRpsTask0()) {
        RestartAfterStopTimeOut(running);
        return FALSE;
    }
    Pipeline& q = g_pipeline;
    q.feed = q.fetch = 0;
    q.busy[0] = q.busy[1] = false;
    for (int i = 0; i < 3; ++i)
        q.scaler[i] = ReadReg(kScalerRegisters[i]);
    q.scalerSaved = true;
    // The sample-rate converter takes its commands at every begin; the route switch sends them only
    // when it switches.
    if (GetControl(kBoardRoute) == kRouteEncoder) {
        SendConverterCommand(0x800);
        SendConverterCommand(0);
    }
    SwitchRoute(kRouteEncoder);
    for (uint32_t fieldBit : {0u, kFieldBit}) {
        SelectField(fieldBit);
        WriteBoardRegister(0x1034, 0);
        SendPrimeBlock();
    }
    WriteBoardRegister(0x1000, 0x1D8);
    WriteReg(0x50, (q.scaler[0] & 0xFBFFFBFF) | 0x03000300);
    WriteReg(0x54, q.scaler[1] | 0x04000400);
    // One line less in the field of bits 19-28; an empty field stays empty instead of borrowing
    // from the bits above it.
    const uint32_t lines = q.scaler[2] & 0x1FF80000;
    WriteReg(0x58, (q.scaler[2] & 0xE007FFFF) | (lines ? lines - 0x80000 : 0));
    WriteReg(kRegMc2, 0x07100710);
    // What the interrupt thread or playback left in the buffer signals must not start a frame.
    ClearBufferSignals();
    StartCompressProgram();
    SetDriverState(KVT_STATE_COMPRESSING);
    return TRUE;
}

BOOL EndCompression()
{
    const uint32_t running = GetControl(kTask0Address);
    if (!SignalledStopRpsTask0()) {
        RestartAfterStopTimeOut(running);
        return FALSE;
    }
    Pipeline& q = g_pipeline;
    // Only the process that began the compression holds the registers it changed.
    if (q.scalerSaved)
        for (int i = 0; i < 3; ++i)
            WriteReg(kScalerRegisters[i], q.scaler[i]);
    q.scalerSaved = false;
    q.busy[0] = q.busy[1] = false;
    WriteReg(kRegMc2, 0x07100710);
    StartIdleProgram();
    SetDriverState(KVT_STATE_IDLE);
    return TRUE;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtCompressBegin(void)
{
    return Compressing([] { return TRUE; });
}

BOOL WINAPI KvtCompressFrame(const void* bitmap, void* dvFrame)
{
    if (!bitmap || !dvFrame)
        return FALSE;
    return Compressing([&]() -> BOOL {
        if (!FrameFitsCallersBuffer())
            return FALSE;
        if (Task0Running() && !SignalledStopRpsTask0())
            return FALSE;
        if (GetControl(kBoardRoute) != kRouteEncoder)
            SwitchRoute(kRouteEncoder);
        const ProcessState& p = Proc();
        const auto* rows = static_cast<const uint8_t*>(bitmap);
        WriteBoardRegister(0x1026, 0);
        // Picture rows 1, 3, 5, ... with the field bit clear, then rows 0, 2, 4, ... with it set.
        for (uint32_t field = 0; field < 2; ++field) {
            SelectField(field ? kFieldBit : 0);
            SendPrimeBlock();
            WriteBoardRegister(0x1034, 0);
            FeedRgbField(rows, p.height - 2 + field);
            WriteBoardRegister(0x1034, 0);
        }
        for (uint32_t i = 0; i < Shared().compressWait + 2; ++i)
            WaitBitLowThenHigh(0x1010, 0x10, 1000, 1000);
        for (uint32_t s = 0; s < p.difSequences; ++s)
            DebiDmaRead(0x1022, p.ringPhysical + s * kSequenceBytes + kHeaderBlockBytes, kSequencePayload);
        FinishFrame(p.ringUser, dvFrame);
        WriteBoardRegister(0x1000, 0x1D8);
        return TRUE;
    });
}

BOOL WINAPI KvtCompressFrameYUVpIn(const void* picture)
{
    if (!picture)
        return FALSE;
    return Compressing([&] { return BOOL(FeedLocked(picture)); });
}

BOOL WINAPI KvtCompressFrameYUVpOut(void* dvFrame)
{
    if (!dvFrame)
        return FALSE;
    return Compressing([&] { return BOOL(FetchLocked(dvFrame)); });
}

BOOL WINAPI KvtCompressFrameYUV(const void* picture, void* dvFrame)
{
    if (!KvtCompressFrameYUVpIn(picture))
        return FALSE;
    // The program encodes one buffer per frame period; the mutex is let go between the polls.
    const DWORD start = timeGetTime();
    do {
        if (KvtCompressFrameYUVpOut(dvFrame))
            return TRUE;
        Sleep(1);
    } while (timeGetTime() - start < kFetchTimeoutMs);
    // The picture is given up with the pipeline: left there, its buffer would stay held and its
    // frame, arriving late, would answer the next picture.
    if (HasBoard() && LockBoard()) {
        if (GetControl(kDriverState) == KVT_STATE_COMPRESSING && GetControl(kBoardRoute) == kRouteEncoder)
            RestartPipelineLocked();
        UnlockBoard();
    }
    return FALSE;
}

BOOL WINAPI KvtCompressEnd(void)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    BOOL result = GetControl(kDriverState) == KVT_STATE_COMPRESSING ? EndCompression() : FALSE;
    return UnlockBoard() ? result : FALSE;
}

}  // extern "C"

TAVIK_EXPORT(KvtCompressBegin);
TAVIK_EXPORT(KvtCompressFrame);
TAVIK_EXPORT(KvtCompressFrameYUV);
TAVIK_EXPORT(KvtCompressFrameYUVpIn);
TAVIK_EXPORT(KvtCompressFrameYUVpOut);
TAVIK_EXPORT(KvtCompressEnd);
