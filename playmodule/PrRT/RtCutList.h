// RtCutList: the play module's object for one timeline (or one clip) the host wants played. It
// owns one device object of the realtime layer, the window the picture is shown in, and the
// ordered segments the timeline is cut into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "IHal.h"
#include "RtObject.h"
#include "premiere/PrPlayHost.h"
#include "qmcmzdv.h"

// Format flags: the project check, the clip check and the device set-up speak them.
enum : uint32_t {
    rtFormatNtsc = 0x01,
    rtFormatPal = 0x02,
    rtFormatNormal = 0x04,
    rtFormatWide = 0x08,
    rtFormat48k = 0x10,
    rtFormat44k = 0x20,
    rtFormat32k = 0x40,
    rtFormatCodec = 0x80,
    rtFormatOtherCodec = 0x100,
};

// The project check: the format flags of the host's project, 0 when the board cannot play it.
uint32_t CheckProjectFormat(const PrHostRecord* pHost);

// The module-wide values kept beside the cut lists.
struct RtModuleState {
    LONG nTimelineLists = 0;
    HWND hWindow = nullptr;
    RECT rcWindow{};
    int nOverlayQuality = -1;
    int nAudioMode = -1;
    BOOL bHardwareMessage = FALSE;
    int nColourSpace = 0;
    int nBusBandControl = 0;
    PrPlaySettings settings{};
    // Saved realtime classes: (class, start, end).
    struct SavedClass {
        int nClass, nStart, nEnd;
    };
    std::vector<SavedClass> savedClasses;
    BOOL bHaveSavedClasses = FALSE;
    // The filter plug-ins bound at start-up (null when not loaded).
    PrFilterEntry videoFilter = nullptr;
    PrFilterEntry titleMotionFilter = nullptr;
    // The effect plug-ins: transition, picture in picture, chroma key, luminance key.
    PrEffectEntry effects[4] = {};
    // The software DV codec bound at start-up: the decode entry of the decoder threads, the one
    // of the still pictures, and the encoder. A call through an entry that is not bound fails.
    SOFTCODECDECODEDVPROC decodeDv = nullptr;
    SOFTCODECDECODEDVPROC stillDecodeDv = nullptr;
    SOFTCODECENCODEDVPROC encodeDv = nullptr;
    // The timeline must be rebuilt before the next setup (answered with string 102 there), and
    // the realtime evaluation may be run again (asked with string 100 on the setup's OK).
    BOOL bPendingRebuild = FALSE;
    BOOL bRealtimeEvaluation = FALSE;
};
RtModuleState& RtModule();
// The defaults of the settings record.
void RtResetSettings(PrPlaySettings& settings);
BOOL RtSettingsValid(const void* pRecord);

class RtCutList {
public:
    // The construction steps: format flags, the device, the engine, the clip probe (with a path),
    // the settings, the format check, the first open segment, the safe area.
    RtCutList(const PrHostRecord* pHost, const PrCutDescription* pCut, CREATEDEVICEOBJECTPROC pFactory,
              PrAudioRecord* pAudio, LPCSTR pszClipPath);
    ~RtCutList();
    RtCutList(const RtCutList&) = delete;
    RtCutList& operator=(const RtCutList&) = delete;

    // Settings from the host's record (copied when valid), the overlay quality, and the device
    // re-initialised when the flags or the quality changed.
    void ApplySettings(const void* pRecord);
    // 1 when the flags are non-zero and name the board's standard; string 1 when not and asked.
    BOOL FormatCheck(BOOL bMessage, uint32_t nForced = 0);
    // The device's audio mode against the module-wide one (at the start of activation).
    void AudioModeWatch();
    void Activate(BOOL bActive);
    void SetWindowRecord(const PrWindowRecord* pRecord);

    // Edits.
    void InsertSegment(const PrCutRecord* pCut);
    void InsertClip(int nFlag, const char* pszPath, int nStart, int nEnd, int nRate, int nScale, int nOpacity);
    void InsertRipple(const PrCutRecord* pCut);
    void DeleteRipple(const PrCutRecord* pCut);
    // Selector 44: TRUE when done.
    BOOL MoveTimeline(int nTime, int nMinusOne, int nLength);
    void ReleaseHeld();
    // Selector 49: the host's picture of the handle on the output; TRUE once it is shown (at
    // once while playing), FALSE when it is not the project's size or in print-to-tape.
    BOOL PutHostPicture(void* pHandle);
    void Tidy();
    void SaveRealtimeClasses();
    void RestoreRealtimeClasses();
    void MergeEmptySegments();
    // The segment holding a frame (the last one at or past its end); the hint gets its index.
    RtSegment* Lookup(int nFrame, int* pHint = nullptr) const;
    static BOOL SegmentsAlike(const RtSegment* a, const RtSegment* b);

    int OpenEnd() const { return kOpenEndTime / (m_nFrameDuration ? m_nFrameDuration : 1); }
    PrCutRecord EmptyCutRecord(int nStartTime, int nEndTime) const;
    const PrHostRecord* Host() const { return m_pHost; }
    IHal* Hal() const { return m_pHAL; }
    IHalAudio* HalAudio() const { return m_pHalAudio; }

    static constexpr int kOpenEndTime = 0x0FFFFFFF;

    uint32_t m_nTag;
    std::vector<RtSegment*> m_Segments;
    int m_nCurrentFrame = 0;
    BOOL m_bWide = FALSE;
    BOOL m_bOutputOff = FALSE;
    int m_nNotPlayable = 0;
    uint32_t m_nClipFlags = 0;
    uint32_t m_nAppliedFlags = 0;
    uint32_t m_nProjectFlags = 0;
    int m_nFrameDuration = 1;
    void* m_pHostReference = nullptr;
    PrWindowRecord m_WindowRecord{};
    BOOL m_bStep = FALSE;
    INT_PTR m_nActive = 0;
    HWND m_hWindow = nullptr;
    RECT m_rcWindow{};
    RECT m_rcSafe{};
    BYTE m_bOk = 0;
    int m_nReaders = 0;
    int m_nPendingFrame = 0x10000000;
    BOOL m_bOption1 = FALSE;
    BOOL m_bOption2 = FALSE;
    int m_nEditCounts[3] = {};
    RtSegment* m_pHeld = nullptr;
    IHal* m_pHAL = nullptr;
    IHalAudio* m_pHalAudio = nullptr;
    HWND m_hMainWindow = nullptr;
    BOOL m_bTimeline = FALSE;
    // The first position of a single-clip list.
    int m_nFirstPosition = -1;
    // The single clip's shared reader.
    DvAviReader* m_pClipReader = nullptr;

private:
    RtSegment* MakeSegment(const PrCutRecord* pCut);
    RtSegment* Split(RtSegment* pSegment);
    void RemoveAt(size_t nIndex);
    BOOL IsPrintToTape() const { return m_pHAL && m_pHAL->IsPrintToTape(); }

    const PrHostRecord* m_pHost;
};

// The play rate of a speed in hundredths from start to end (negative when the end lies before the
// start), at most 32 either way; 0 when the speed is refused: 0, not whole, or other than normal
// speed for a wide single clip.
int RtPlayRate(int32_t nSpeed, int32_t nStart, int32_t nEnd, const RtCutList* pList);

// The safe area of the output (from the board's settings).
RECT RtSafeArea();
