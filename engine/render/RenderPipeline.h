// The render pipeline that transitions and titles share: the buffers of one render run, the
// segment file of the item, the four-slot ring between producing (decode and effect) and
// consuming (encode and write), and the counters the window thread and the decode thread share.
#pragma once

#include "MltAvi.h"

#include <fxbroker.h>
#include <qmraster.h>

#include <atomic>
#include <memory>
#include <vector>

// The blocks the effects receive carry pointers where the plug-ins of old had 32-bit addresses
// (the image descriptors and the information block are checked where they are declared). The
// title effect block: 25 values of which the two names, the two parameter blocks, the picture and
// the element are addresses, each aligned; its first value is the block's own widened size.
static_assert(sizeof(void*) != 8 || (offsetof(EffectBlock, inName) == 16 && offsetof(EffectBlock, frameWidth) == 72 &&
                                     offsetof(EffectBlock, frameBuffer) == 88 && offsetof(EffectBlock, element) == 120 &&
                                     offsetof(EffectBlock, currentFrame) == 128),
              "title effect block with widened addresses");
static_assert(sizeof(void*) != 4 || offsetof(EffectBlock, currentFrame) == 24 * 4 + 8);

struct CMltAvi::RenderState {
    // The standard.
    LONG nLines = 576;
    DWORD nFrameBytes = 144000;
    LONG nChunk = 50;
    DWORD nPictureBytes = 576 * 1440;
    BOOL bTitle = FALSE;
    BOOL bHardware = FALSE;  // the board's compressor encodes, else the software codec
    BOOL bWide = FALSE;      // 16:9 edit mode

    // Buffers (sizes as allocated; B side only for transitions).
    std::unique_ptr<BYTE[]> pSourcesA, pSourcesB, pPictureA, pPictureB, pRing, pOutput;
    BITMAPINFOHEADER header = {};

    // The item being rendered.
    CNoBufferingFile* pFile = NULL;
    LONG nSpanFirst = 0;     // timeline frame of index 0
    LONG nLength = 0;        // frames of the span
    BOOL bStopped = FALSE;
    BOOL bWriteFailed = FALSE;

    // Transitions: the effect's information block and picture descriptors.
    EFFECT_INFO info = {};
    EFFECT_IMAGE imageA = {}, imageB = {}, imageOut = {};
    CString strEffect;
    const BYTE* pParams = NULL;
    CAVIThread* pLastStill[2] = {NULL, NULL};

    // Titles: the effect block, the merged element as the effect manager reads it, the static
    // range of title frame indexes and the still-keep flags of the chunk.
    EffectBlock block = {};
    QMR_ELEMENT* pMerged = NULL;
    ElementPlane opacity = {}, colour = {};
    TitleElement element = {};
    LONG nStaticFirst = 0, nStaticEnd = 0;
    std::vector<BYTE> keep;
    CAVIThread* pLastBackground = NULL;
    LONG nLastReported = -1;

    // Shared counters of one chunk. produced (decode thread) and handed (window thread) publish
    // ring slots: their increments are releases, the other side's reads acquires.
    std::atomic<LONG> nChunkCount{0};
    std::atomic<LONG> nProduced{0};
    std::atomic<LONG> nHanded{0};
    std::atomic<LONG> nWritten{0};
    std::atomic<LONG> nChunkReady{0};
    std::atomic<LONG> nDecodeState{0};  // 0 idle, 1 running, 2 stop asked, -1 the effect did not begin
    std::atomic<LONG> nRepeatRequest{0};
    LONG nFrameBase = 0;     // index within the span of the chunk's first frame
    LONG nCompressorIn = 0;  // pictures the board's compressor holds (hardware path)

    BYTE* Slot(LONG n) const { return pRing.get() + size_t(n & 3) * nPictureBytes; }
    BYTE* SourceA(LONG i) const { return pSourcesA.get() + size_t(i) * nFrameBytes; }
    BYTE* SourceB(LONG i) const { return pSourcesB.get() + size_t(i) * nFrameBytes; }
};

// A source frame that repeats the previous frame's still image carries this text at its start in
// place of the frame; its picture is the one decoded before.
BOOL IsSameStillMark(const BYTE* pFrame);
void SetSameStillMark(BYTE* pFrame);

// The render code's access to the engine.
class CRenderPipeline {
public:
    explicit CRenderPipeline(CMltAvi& e) : m(e) {}

    // Buffers of a run: transitions (both sides) or titles; FALSE when memory runs out.
    BOOL Allocate(BOOL bTitle);
    void Free();
    static BOOL ShiftEscHeld();

    // The segment file of an item: a new temporary name, the object made or closed, the file
    // created. FALSE (with the system's message when the file cannot be created) leaves the
    // item without segment and name.
    BOOL CreateSegment(CString*& pName, CNoBufferingFile*& pSegment, LONG nFrames);
    // The start of an item's render: a standalone render's own buffers (the system's message when
    // memory runs out), else the run's of the item's kind; then its segment file. FALSE leaves
    // nothing allocated by the call; the item is marked unrendered once its old segment is gone.
    BOOL BeginItem(BOOL bTitle, BOOL bStandalone, CString*& pName, CNoBufferingFile*& pSegment, WORD& wRendered,
                   LONG nFrames);
    // Record k of the span: header and frame.
    BOOL WriteRecord(const BYTE* pFrame);
    // Silent audio packs at the output rate and the 16:9 marks of the edit mode.
    void FinishFrame(BYTE* pFrame, LONG k);

    // The counters of a new chunk of frames [nFirst, nFirst + nCount) of the span.
    void PublishChunk(LONG nFirst, LONG nCount);
    // One consuming step of either encoder; TRUE when it wrote a frame or handed the board's
    // compressor a picture.
    BOOL ConsumeStep(BOOL bReport);
    // A round of an encoding loop that moved nothing: the thread gives its core up, for a
    // millisecond while the board's compressor works, else to the decode thread.
    void Idle();
    // The last written frame again, with fresh packs (a repeated still title frame).
    void RepeatLastFrame();

    // The encoder of an item: a standalone render begins the board's compressor of its own (TRUE
    // when it did); without a begun compressor the software codec encodes.
    BOOL BeginItemCompressor(BOOL bStandalone);
    // Shift+Esc stops the item. TRUE when it is stopped or every frame of the chunk is written;
    // else the produced and handed counts of the chunk.
    BOOL ChunkSettled(LONG nCount, LONG& nProduced, LONG& nHanded);
    // The end of an item's encoding: the run's compressor emptied of a stopped item's pictures,
    // the segment closed and opened again for reading, the item's own compressor ended and a
    // standalone run's buffers freed. TRUE when the item is stopped (or cannot be read back).
    BOOL FinishItem(CNoBufferingFile* pSegment, const CString& strName, BOOL bStandalone, BOOL bOwnCompressor);

    // Transitions.
    BOOL ReadTransitionChunk(int t, LONG nFirst, LONG nCount);
    void ProduceTransitionFrame();
    BOOL BeginEffect();

    // Titles.
    BOOL MergeTitleObjects(const CTitleObj* pTitle);
    CAVIThread* StillShownAt(LONG nFrame);
    LONG ComposeTitleChunk(LONG nFirst, LONG nCount);
    // The producing step of a title frame; a marked frame inside the static range asks for a
    // repeat instead (one thread: done here; two threads: the request to the window thread).
    void ProduceTitleFrame(BOOL bTwoThreads);
    // The window thread's side of a repeat request: TRUE when it wrote the repeated frame.
    BOOL ServeRepeatRequest();

    // The decode thread (job modes 7 and 8).
    static void DecodeJob(CMltAvi* pEngine, int nMode);
    // Starts it and waits for it to be running; FALSE when it did not start or did not begin.
    BOOL StartDecodeThread(int nMode);
    void StopDecodeThread();

    CMltAvi& m;
};
