// RtEngine: the process-wide playback engine, shared by every cut list. It holds the frame
// geometry of the board's standard, the picture pool (pictures from the host's memory group), the
// three DV still frames with their preview pictures, the play parameters and the thread states.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "IHal.h"
#include "premiere/PrPlayHost.h"

class RtCutList;
class RtSegment;
class RtClipObject;

// The messages of the play module, by string number.
enum RtStringId {
    rtsFormat = 1,
    rtsFrameDrop = 2,
    rtsBusBusy = 3,
    rtsResources = 4,
    rtsSyncRecDrop = 5,
    rtsHardwareBusy = 6,
    rtsDeviceGone = 7,
    rtsRebuild = 103,
};
const char* RtString(int nId);
int RtMessage(int nId, UINT nIcon);

// Black of the realtime path, one pixel pair (Y 16, U and V 128).
constexpr uint32_t kRtBlack = 0x80108010;
constexpr int kRtNoFrame = 0x10000000;
constexpr int kRtOpenEnd = 0x0FFFFFFF;
constexpr int kRtMaxStreams = 8;

// The preview pictures: a Windows bitmap turned into YUY2 and fitted to 720 x lines.
struct RtPreviewPicture {
    std::vector<BYTE> yuy2;  // width x height x 2
    int width = 0;
    int height = 0;
};
// Loads a bitmap file; FALSE (and nothing) for anything it does not take. Pictures wider than
// 720 or higher than `nLines`, and rows outside the file, are refused.
BOOL RtLoadPreviewPicture(LPCSTR pszPath, int nLines, RtPreviewPicture& picture);
// Fills a 720 x lines YUY2 frame from the picture, centred, its edge rows and pixel pairs
// repeated; black without a picture.
void RtFitPreviewPicture(const RtPreviewPicture* pPicture, int nLines, BYTE* pFrame);
// One YUY2 pixel pair (Y U Y V) from two pixels of a 32-bit or 24-bit picture (B, G, R first).
void RtBgrPairToYuy2(const BYTE* pFirst, const BYTE* pSecond, BYTE* pOut);
// The paused field of a still: 1 copies the second line of each pair over the first, 2 the first
// over the second.
void RtApplyPauseField(int nPauseField, int nLines, BYTE* pFrame);

class RtEngine {
public:
    enum { stateNone = 0, stateIdle = 1, stateParked = 2, stateRunning = 3, stateDraining = 4 };
    enum { stopNone = 0, stopEscape = 1, stopFrameDrop = 2, stopBusUnderrun = 3, stopSyncRecDrop = 4,
           stopDeviceGone = 5 };
    enum { framesPerBank = 16, banks = 4, ringFrames = 64, maxDvFrame = 144000 };

    static RtEngine& Get();

    // The board software's installation folder (Windows path, no trailing separator): the preview
    // pictures are read from its "VP" folder. Set by the module's start-up.
    static void SetInstallFolder(LPCSTR pszFolder);

    // One reference more; the first sets the engine up on the device.
    BOOL Start(const PrHostRecord* pHost, PrAudioRecord* pAudio, IHal* pHal);
    // One reference less (all of them with force); the last ends the engine.
    void Shutdown(BOOL bForce);
    LONG References() const { return m_nRefs; }

    // The picture pool: 16-byte aligned pictures of the largest frame.
    void* TakePicture();
    void ReturnPicture(void* pPicture);
    size_t FreePictures() const { return m_Free.size(); }
    size_t BusyPictures() const { return m_Busy.size(); }

    // The DV still frames for the device's audio mode.
    void MakeStillFrames(int nAudioMode);
    const BYTE* BlackDv() const { return m_BlackDv.data(); }
    const BYTE* ErrorDv() const { return m_ErrorDv.data(); }
    const BYTE* UnrenderedDv() const { return m_UnrenderedDv.data(); }
    const BYTE* ErrorPicture() const { return m_ErrorPicture.data(); }
    const BYTE* UnrenderedPicture() const { return m_UnrenderedPicture.data(); }
    // Encodes a DV frame from a YUY2 picture for the audio mode; FALSE when the codec refuses.
    BOOL EncodeDv(const void* pPicture, void* pDv, int nAudioMode) const;
    // Decodes a DV frame into a 720 x lines YUY2 picture, or into one field of 360 x lines / 2 on a
    // 1440-byte pitch when halved.
    BOOL DecodeDv(const void* pDv, void* pPicture, uint32_t nFlags, BOOL bHalved = FALSE) const;

    // Frame geometry.
    BOOL IsPal() const { return m_bPal; }
    int Lines() const { return m_nLines; }
    int DvFrameSize() const { return m_nDvSize; }
    int PictureSize() const { return m_nPictureSize; }
    int StreamCount() const { return m_nStreams; }
    uint32_t BoardFlags() const { return m_nBoardFlags; }
    int AudioMode() const { return m_nAudioMode; }
    int HostVersion() const { return m_Memory.version; }
    const PrMemoryRecord* MemoryRecord() const { return &m_Memory; }
    BOOL IsNT() const { return m_bNT; }
    PrAudioRecord* AudioRecord() const { return m_pAudio; }

    LONG RenderState() const { return m_nRenderState; }
    BOOL IsPlaying() const { return m_nRenderState == stateRunning || m_nRenderState == stateDraining; }
    BOOL HoldFlag() const { return m_bHold; }

    // Positions the cut list at a frame.
    void Position(RtCutList* pList, int nFrame);
    // Shows the cut list's current frame as a still.
    void ShowCurrentFrame(RtCutList* pList, BOOL bUnmute, BOOL bShift);
    // Stops play and reports the stop reason.
    void Stop(RtCutList* pList);

    // Starts play of the cut list over frames [start, end) (end exclusive; backward when the rate
    // is negative) from `current`; FALSE when the device refused.
    BOOL Play(RtCutList* pList, int nStart, int nCurrent, int nEnd, BOOL bLoop, int nRate, int nDivisor);
    // A new rate for the running play (selector 28): FALSE while it drains or when refused.
    BOOL ChangeRate(RtCutList* pList, int nStart, int nCurrent, int nEnd, BOOL bLoop, int nRate, int nDivisor);
    // The stop request of the notification entry and of the Escape key.
    void RequestStop(int nReason);
    int StopReason() const { return m_nStopReason; }
    // The frame a ring place and a bank belong to (|rate| steps, never negative).
    static int RingPlace(int nFrame, int nRate);
    static int BankOf(int nFrame, int nRate);

    // The decode of a clip frame by its stream's decoder thread during play: the request, and the
    // wait for it. The wait answers whether the picture was decoded, and the stream's DV frame
    // of that frame (null when the reader had none).
    void DecodeRequest(int nStream, RtClipObject* pClip, int nFrame, void* pPicture, uint32_t nFlags);
    BOOL WaitForDecode(int nStream, const BYTE** ppDv);
    // The frame a stream's ring place holds (kRtNoFrame when empty).
    int RingTag(int nStream, int nPlace) const { return m_Streams[nStream].tags[nPlace]; }
    LONG ReaderState() const { return m_nReaderState; }
    LONG DecoderState(int nStream) const { return m_Streams[nStream].state; }
    // Every thread idle (stop flag set, the start event down) or parked by self-suspension.
    void BringToIdle();
    void ParkAll();

    CRITICAL_SECTION m_FrameLock;

private:
    RtEngine() = default;
    void End();
    void FreePool();

    LONG m_nRefs = 0;
    PrMemoryRecord m_Memory{};
    PrMemoryGroup* m_pMemory = nullptr;
    PrAudioRecord* m_pAudio = nullptr;
    IHal* m_pHal = nullptr;
    BOOL m_bPal = FALSE;
    BOOL m_bNT = TRUE;
    uint32_t m_nBoardFlags = 0;
    int m_nStreams = 1;
    int m_nAudioMode = 0;
    int m_nLines = 480;
    int m_nDvSize = 120000;
    int m_nPictureSize = 480 * 1440;

    static DWORD WINAPI RenderThreadProc(LPVOID pEngine);
    static DWORD WINAPI ReaderThreadProc(LPVOID pEngine);
    static DWORD WINAPI DecoderThreadProc(LPVOID pStream);
    void RenderThread();
    void RenderLoop();
    void ReaderThread();
    void ReadBanks();
    void DecoderThread(int nStream);
    // Waits for the start event in state idle; a set stop flag parks the thread (it suspends
    // itself) until it is resumed. FALSE on terminate.
    BOOL WaitForStart(volatile LONG& state, HANDLE* phSelf);
    // Resumes a parked thread until it runs again.
    static void ResumeParked(HANDLE hThread, volatile LONG& state);
    BOOL AllInState(LONG nState) const;
    void SetAllEvents();
    void ResetAllEvents();
    BOOL StartThreads();
    void EndThreads();
    // The buffer-level check at normal speed: FALSE when it stopped play.
    BOOL CheckBufferLevel(RtSegment* pSegment, int nFrame, int nMade);
    // Clears a recovered segment's drop mark after its last frame.
    void RecoverRealtime(RtSegment* pSegment, int nBehind);
    void InvalidateSpan(RtSegment* pSegment);

    RtCutList* m_pActive = nullptr;
    int m_nStart = 0, m_nCurrent = 0, m_nEnd = 0, m_nRate = 1, m_nDivisor = 1;
    BOOL m_bLoop = FALSE;
    int m_nFirstStart = -1;
    BOOL m_bRateChange = FALSE;
    std::vector<RtSegment*> m_Played;  // the segments whose objects got BeginPlay
    HANDLE m_hRenderThread = nullptr;
    HANDLE m_hReaderThread = nullptr;
    volatile LONG m_nRenderState = stateNone;
    volatile LONG m_nReaderState = stateNone;
    volatile LONG m_nReaderBusy = 0;  // the reader and the decoders still to take the start
    volatile LONG m_nPlays = 0;  // plays the render thread has begun
    volatile BOOL m_bTerminate = FALSE;
    HANDLE m_hStart = nullptr;
    HANDLE m_hBankFree[banks] = {};
    HANDLE m_hBankFilled[banks] = {};
    CRITICAL_SECTION m_ParkLock;

    // A decoder stream: its thread, its events, its request and its ring of DV frames.
    struct Stream {
        RtEngine* engine = nullptr;
        int index = 0;
        HANDLE thread = nullptr;
        HANDLE request = nullptr;
        HANDLE done = nullptr;
        volatile LONG state = stateNone;
        std::vector<BYTE> ring;  // ringFrames DV frames
        int tags[ringFrames] = {};
        int sizes[ringFrames] = {};  // bytes read, 0 when the clip had no frame
        // The request.
        RtClipObject* clip = nullptr;
        int frame = 0;
        void* picture = nullptr;
        uint32_t flags = 0;
        volatile BOOL pending = FALSE;
        volatile BOOL finished = FALSE;
        BOOL decoded = FALSE;
        const BYTE* dv = nullptr;
    };
    Stream m_Streams[kRtMaxStreams];
    volatile BOOL m_bHold = FALSE;
    volatile int m_nStopReason = stopNone;
    volatile BOOL m_bStopFlag = FALSE;

    struct PoolPicture {
        void* block;
        void* aligned;
    };
    std::vector<PoolPicture> m_Free;
    std::vector<PoolPicture> m_Busy;
    CRITICAL_SECTION m_PoolLock;

    std::vector<BYTE> m_BlackDv, m_ErrorDv, m_UnrenderedDv;
    std::vector<BYTE> m_ErrorPicture, m_UnrenderedPicture;  // fitted 720 x lines
    RtPreviewPicture m_ErrorPreview, m_UnrenderedPreview;
    BOOL m_bHaveError = FALSE, m_bHaveUnrendered = FALSE;
};
