/*
 * Keeps a timeline, or one clip, as an ordered list of segments with inclusive frame ranges, and
 * drives the output device that shows it. Construction takes the device from the factory, starts
 * the engine with it, probes the clip if there is a path, and leaves one empty segment up to the
 * open end. The edits then cut, shift, drop and insert segments so that the order by start holds,
 * which the searches for an insertion place rely on. Window, settings, audio mode and saved
 * classes live in one module-wide state that outlasts a list and is handed on to the next one.
 */
#include "RtCutList.h"

#include "DvAviReader.h"
#include "FieldRenderThread.h"
#include "RtEngine.h"
#include "RtObject.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A missing host record or callback reads as 0, and a height of 0 already fails the project check.
int32_t ProjectValue(const PrHostRecord* pHost, int32_t id)
{
    return pHost && pHost->projectValue ? pHost->projectValue(pHost->project, id) : 0;
}

const PrTimelineGroup* Timeline(const PrHostRecord* pHost)
{
    return pHost && pHost->utilities ? pHost->utilities->timeline : nullptr;
}

// Built byte by byte, so the source needs no alignment; each byte is widened first because
// shifting an int left by 24 could reach the sign bit.
uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

// The state is constructed on the first call and lives until the module ends, so it carries values
// from one cut list to the next.
RtModuleState& RtModule()
{
    static RtModuleState state;
    return state;
}

void RtResetSettings(PrPlaySettings& settings)
{
    std::memset(&settings, 0, sizeof settings);
    settings.size = 256;
    settings.stopAtFrameDrop = 1;
}

BOOL RtSettingsValid(const void* pRecord)
{
    if (!pRecord)
        return FALSE;
    const PrPlaySettings* settings = static_cast<const PrPlaySettings*>(pRecord);
    // ApplySettings copies a whole record after this test, so a record of another size or version
    // must not pass.
    return settings->tag == kPrSettingsTag && settings->size == 256 && settings->version == 0;
}

int RtPlayRate(int32_t nSpeed, int32_t nStart, int32_t nEnd, const RtCutList* pList)
{
    // The remainder is non-zero for negative speeds too, so 150 and -150 are both refused while
    // -200 goes on.
    if (nSpeed == 0 || nSpeed % 100 != 0)
        return 0;
    if (pList && !pList->m_bTimeline && pList->m_pClipReader && (pList->m_nClipFlags & rtFormatWide) &&
        nSpeed != 100 && nSpeed != -100)
        return 0;
    // The sign of the speed is dropped here; direction comes from start and end alone. A speed of
    // -200 from frame 0 to 50 gives 2, and 5000 from 50 to 0 gives 50, held to 32, then -32.
    int rate = nSpeed < 0 ? -(nSpeed / 100) : nSpeed / 100;
    if (rate > 32)
        rate = 32;
    return nEnd < nStart ? -rate : rate;
}

// Each standard needs its exact size, rate, field order and audio, and one mismatch makes the
// whole result 0. A 720 by 480 project at 2997/100 with 48000 Hz audio and the known codec gives
// 0x05 | 0x10 | 0x80 = 0x95.
uint32_t CheckProjectFormat(const PrHostRecord* pHost)
{
    const int32_t width = ProjectValue(pHost, kPrValueWidth);
    const int32_t height = ProjectValue(pHost, kPrValueHeight);
    const int32_t scale = ProjectValue(pHost, kPrValueTimeScale);
    const int32_t rate = ProjectValue(pHost, kPrValueTimeRate);
    uint32_t flags = 0;
    if (height == 480) {
        if (scale != 100 || rate != 2997)
            return 0;
        // 0x05 is NTSC with normal width, 0x09 NTSC with wide; the PAL values below, 0x06 and
        // 0x0A, are built the same way.
        flags = width == 720 ? 0x05 : width == 856 ? 0x09 : 0;
    } else if (height == 576) {
        if (scale != 1 || rate != 25)
            return 0;
        flags = width == 720 ? 0x06 : width == 1024 ? 0x0A : 0;
    }
    if (!flags)
        return 0;
    if (ProjectValue(pHost, kPrValueFieldOrder) != 2)
        return 0;
    const int32_t bits = ProjectValue(pHost, kPrValueAudioBits);
    const int32_t channels = ProjectValue(pHost, kPrValueAudioChannels);
    if (!bits || !channels)
        return 0;
    switch (ProjectValue(pHost, kPrValueAudioRate)) {
    case 32000:
        flags |= rtFormat32k;
        break;
    case 44100:
        flags |= rtFormat44k;
        break;
    case 48000:
        flags |= rtFormat48k;
        break;
    default:
        return 0;
    }
    // The codec never refuses a project; it only selects which of the two flags is set.
    flags |= ProjectValue(pHost, kPrValueCodec) == 262174 ? rtFormatCodec : rtFormatOtherCodec;
    return flags;
}

// Centres a rectangle of the configured size in the 720-wide frame. The defaults for 480 lines,
// 672 by 452, give left 24, top 14, right 696 and bottom 466. The ini file is named without a
// path, so Windows looks for it in its own directory.
RECT RtSafeArea()
{
    const BOOL pal = GetPrivateProfileIntA("Tavik", "VideoStandard", 0, "sarvico.ini") != 0;
    const int lines = pal ? 576 : 480;
    const int x = int(GetPrivateProfileIntA("Tavik", "OverScanX", 672, "sarvico.ini"));
    const int y = int(GetPrivateProfileIntA("Tavik", "OverScanY", pal ? 538 : 452, "sarvico.ini"));
    RECT rect;
    rect.left = (720 - x) / 2;
    rect.top = (lines - y) / 2;
    rect.right = rect.left + x;
    rect.bottom = rect.top + y;
    return rect;
}

RtCutList::RtCutList(const PrHostRecord* pHost, const PrCutDescription* pCut, CREATEDEVICEOBJECTPROC pFactory,
                     PrAudioRecord* pAudio, LPCSTR pszClipPath)
    : m_nTag(kPrSettingsTag), m_pHost(pHost)
{
    RtModuleState& module = RtModule();
    // 1.
    if (pCut) {
        // The duration divides times in MoveTimeline and OpenEnd, so zero and negative values
        // become 1.
        m_nFrameDuration = pCut->frameDuration > 0 ? pCut->frameDuration : 1;
        m_pHostReference = pCut->hostReference;
        if (pCut->window)
            m_WindowRecord = *pCut->window;
    }
    // 2.
    m_nProjectFlags = CheckProjectFormat(pHost);
    // 3.
    OutputDebugStringA("CreateDeviceOjbect()\n");
    m_pHAL = pFactory ? pFactory(nullptr) : nullptr;
    // 4.
    RtEngine& engine = RtEngine::Get();
    // The engine is given the device, so the device has to exist first; the destructor's Shutdown
    // is the counterpart of this call.
    engine.Start(pHost, pAudio, m_pHAL);
    // 5.
    const int mode = m_pHAL ? m_pHAL->GetAudioMode() : 0;
    engine.MakeStillFrames(mode);
    // Only the first list sets the module's mode (-1 until then); later changes are left for
    // AudioModeWatch to notice.
    if (module.nAudioMode < 0)
        module.nAudioMode = mode;
    // 6.
    m_bOption1 = m_bOption2 = FALSE;
    m_bOk = 1;
    // 7.
    if (pszClipPath) {
        m_nReaders = 1;
        // Lists on the same path share one reader; each holds a reference, which the destructor
        // gives back through ReleaseSharedReader.
        DvAviReader* reader = FindSharedReader(pszClipPath);
        if (reader) {
            ++reader->m_nRefCount;
        } else {
            // The reader class follows the engine's standard, which is why the engine is started
            // before the clip is probed.
            reader = engine.IsPal() ? static_cast<DvAviReader*>(new DvAviProbeReaderPAL)
                                    : static_cast<DvAviReader*>(new DvAviProbeReaderNTSC);
            reader->m_nRefCount = 1;
            BOOL accepted = reader->Open(pszClipPath, DvAviReader::openParse);
            // With an NTSC engine, opening is not enough: the clip's compression must also be a DV
            // code.
            if (accepted && !engine.IsPal())
                accepted = RtIsDvCode(reader->GetVideoCompression());
            if (accepted) {
                // Registered only once accepted, so that no other list can find a reader that is
                // about to be deleted.
                AddSharedReader(pszClipPath, reader);
            } else {
                delete reader;
                reader = nullptr;
            }
        }
        if (reader) {
            m_pClipReader = reader;
            const std::vector<BYTE>& avih = reader->GetMainHeader();
            // In an AVI main header width and height lie at 32 and 36; 40 and 44 fit a buffer that
            // still begins with the eight-byte chunk header. A shorter buffer gives 0 by 0, which
            // counts as normal width.
            const LONG width = avih.size() >= 48 ? LONG(Le32(avih.data() + 40)) : 0;
            const LONG height = avih.size() >= 48 ? LONG(Le32(avih.data() + 44)) : 0;
            const BOOL wide = (width == 856 && height == 480) || (width == 1024 && height == 576);
            // The mask clears the two width flags and the three audio rates, and keeps standard
            // and codec from the project. Project flags 0x95 with a wide 32000 Hz clip become 0x81
            // | 0x08 | 0x40 = 0xC9.
            m_nClipFlags = (m_nProjectFlags & ~0x7Cu) | (wide ? rtFormatWide : rtFormatNormal);
            // A clip without audio takes the project's rate; a rate other than 32000 or 44100
            // counts as 48000.
            const DWORD audio = reader->AudioRate();
            if (!audio)
                m_nClipFlags |= m_nProjectFlags & (rtFormat48k | rtFormat44k | rtFormat32k);
            else
                m_nClipFlags |= audio == 32000 ? rtFormat32k : audio == 44100 ? rtFormat44k : rtFormat48k;
        } else {
            // A refused clip still leaves a complete object: the project's flags serve for the
            // device set-up, and m_nNotPlayable keeps the output from being enabled.
            m_bOk = 0;
            m_nReaders = 0;
            m_nNotPlayable = 1;
            m_nClipFlags = m_nProjectFlags;
        }
    } else {
        // Clip flags of 0 make the later steps fall back on the project's flags. The count is
        // taken back in the destructor.
        m_bTimeline = TRUE;
        InterlockedIncrement(&module.nTimelineLists);
        m_nNotPlayable = 0;
        m_nClipFlags = 0;
    }
    // 8.
    m_nPendingFrame = 0x10000000;
    const PrTimelineGroup* timeline = Timeline(pHost);
    m_hMainWindow = timeline && timeline->mainWindow ? timeline->mainWindow() : nullptr;
    m_pHalAudio = m_pHAL ? static_cast<IHalAudio*>(m_pHAL->GetInterface(kHalInterfaceAudioAlias)) : nullptr;
    // The window comes from the list destroyed last, which left its own in the module state.
    m_hWindow = module.hWindow;
    m_rcWindow = module.rcWindow;
    m_nActive = 0;
    m_bStep = FALSE;
    m_nCurrentFrame = 0;
    // With applied flags of 0, any real format counts as changed in ApplySettings below and
    // initialises the device. The windows must be set by then, because that call hands them to the
    // device.
    m_nAppliedFlags = 0;
    // 9.
    ApplySettings(pHost ? pHost->settings : nullptr);
    // 10.
    const uint32_t flags = m_nClipFlags ? m_nClipFlags : m_nProjectFlags;
    if (flags)
        FormatCheck(TRUE);
    // 11.
    m_bWide = (flags & rtFormatWide) != 0;
    m_bOutputOff = m_pHAL && m_pHAL->IsVideoOutputOn() == 0;
    // 12.
    const PrCutRecord first = EmptyCutRecord(0, kOpenEndTime);
    // The list starts as one empty segment from 0 to the open end, which later edits cut up.
    m_Segments.push_back(MakeSegment(&first));
    // 13.
    m_rcSafe = RtSafeArea();
    // 14.
    module.nBusBandControl = int(GetPrivateProfileIntA("Premiere", "PCIBusBandControl", 0, "SARVICO.INI"));
}

RtCutList::~RtCutList()
{
    RtModuleState& module = RtModule();
    if (m_pHAL)
        m_pHAL->Release();
    m_pHAL = nullptr;
    m_pHalAudio = nullptr;
    // m_pHeld points at a segment owned by the list, so it is cleared before the segments are
    // deleted.
    m_pHeld = nullptr;
    for (RtSegment* segment : m_Segments)
        delete segment;
    m_Segments.clear();
    ReleaseSharedReader(m_pClipReader);
    if (m_bTimeline) {
        InterlockedDecrement(&module.nTimelineLists);
        // Once a timeline list is gone, the rebuild message may be shown again.
        module.bHardwareMessage = FALSE;
    }
    module.hWindow = m_hWindow;
    module.rcWindow = m_rcWindow;
    RtEngine::Get().Shutdown(FALSE);
}

// Times are in units of rate and scale, not frames: at 2997/100 frame 10 is time 1000. A running
// engine decides the standard; without one the flags do. The layers stay null, which makes the
// span empty.
PrCutRecord RtCutList::EmptyCutRecord(int nStartTime, int nEndTime) const
{
    const BOOL ntsc = RtEngine::Get().References() > 0 ? !RtEngine::Get().IsPal()
                                                      : ((m_nClipFlags ? m_nClipFlags : m_nProjectFlags) & rtFormatNtsc);
    PrCutRecord cut{};
    cut.size = 36;
    cut.kind = 1;
    cut.start = nStartTime;
    cut.end = nEndTime;
    cut.rate = ntsc ? 2997 : 25;
    cut.scale = ntsc ? 100 : 1;
    return cut;
}

void RtCutList::ApplySettings(const void* pRecord)
{
    RtModuleState& module = RtModule();
    // An invalid or missing record leaves the module's earlier settings in force.
    if (RtSettingsValid(pRecord))
        std::memcpy(&module.settings, pRecord, sizeof module.settings);
    const int quality = int(GetPrivateProfileIntA("Premiere", "OverlayQuality", 0, "SARVICO.INI"));
    const uint32_t flags = m_nClipFlags ? m_nClipFlags : m_nProjectFlags;
    // The module's quality starts at -1, so the first list with a device initialises it even when
    // its flags are 0.
    if ((flags != m_nAppliedFlags || quality != module.nOverlayQuality) && m_pHAL) {
        // The output is switched off for the set-up, and comes back on only for a playable list
        // that is active.
        m_pHAL->Enable(m_hWindow, 0);
        const int32_t rate = (flags & rtFormat48k) ? 48000 : (flags & rtFormat44k) ? 44100 : (flags & rtFormat32k) ? 32000 : 48000;
        // Bit 0 is wide, and the overlay quality adds 4 or 6: a wide picture at quality 2 gives 7,
        // a normal one at quality 0 gives 0.
        uint32_t device = (flags & rtFormatWide) ? 1 : 0;
        device += quality == 1 ? 4 : quality == 2 ? 6 : 0;
        m_pHAL->Initialize(m_hMainWindow, rate, device);
        if (!m_nNotPlayable)
            m_pHAL->Enable(m_hWindow, int32_t(m_nActive != 0));
    }
    m_nAppliedFlags = flags;
    module.nOverlayQuality = quality;
    module.nColourSpace = module.settings.colourSpace;
}

BOOL RtCutList::FormatCheck(BOOL bMessage, uint32_t nForced)
{
    uint32_t flags = nForced;
    if (!flags) {
        // With flags from a clip and none forced, the result is TRUE without asking the board.
        if (m_nClipFlags)
            return TRUE;
        flags = m_nProjectFlags;
    }
    // Without a device the standard is -1, which matches neither NTSC (0) nor PAL (1), so the
    // check fails.
    const int standard = m_pHAL ? m_pHAL->GetVideoStandard() : -1;
    const BOOL pass = flags && !((flags & rtFormatNtsc) && standard != 0) && !((flags & rtFormatPal) && standard != 1);
    if (!pass && bMessage)
        RtMessage(rtsFormat, MB_ICONEXCLAMATION);
    return pass;
}

void RtCutList::AudioModeWatch()
{
    if (!m_pHAL)
        return;
    RtModuleState& module = RtModule();
    const int mode = m_pHAL->GetAudioMode();
    if (mode == module.nAudioMode)
        return;
    const int old = module.nAudioMode;
    // Stored before the tests below, so one change is handled once even when nothing has to be
    // rebuilt.
    module.nAudioMode = mode;
    // Only a PAL board entering or leaving mode 2 needs new still frames; a change from 0 to 1 is
    // just recorded.
    if (m_pHAL->GetVideoStandard() != 1 || (old != 2 && mode != 2))
        return;
    RtEngine::Get().MakeStillFrames(mode);
    if (m_pHost && m_pHost->version >= 3) {
        const PrTimelineGroup* timeline = Timeline(m_pHost);
        if (timeline && timeline->rebuild)
            timeline->rebuild(0, 0, kOpenEndTime, 1);
        if (!module.bHardwareMessage) {
            // Set before the message goes up, so a further mode change does not bring a second
            // one.
            module.bHardwareMessage = TRUE;
            RtMessage(rtsRebuild, MB_ICONINFORMATION);
        }
    }
}

void RtCutList::Activate(BOOL bActive)
{
    AudioModeWatch();
    // Kept even when the device is left alone below, since ApplySettings and PutHostPicture enable
    // the output from it.
    m_nActive = bActive ? 1 : 0;
    // In print-to-tape a loss of activation is ignored, so the output keeps running.
    if (!m_pHAL || (IsPrintToTape() && !bActive) || m_nNotPlayable)
        return;
    if (bActive) {
        m_pHAL->Enable(m_hWindow, 1);
        if (IsPrintToTape())
            RtEngine::Get().ShowCurrentFrame(this, FALSE, FALSE);
    } else {
        // Playback is stopped before its window is switched off.
        if (RtEngine::Get().IsPlaying())
            RtEngine::Get().Stop(this);
        m_pHAL->Enable(m_hWindow, 0);
    }
}

void RtCutList::SetWindowRecord(const PrWindowRecord* pRecord)
{
    if (!pRecord || !pRecord->window)
        return;
    m_WindowRecord = *pRecord;
    m_hWindow = pRecord->window;
    // The record gives position and size, the device wants edges: left 10 and width 720 make right
    // 730.
    m_rcWindow.left = pRecord->left;
    m_rcWindow.top = pRecord->top;
    m_rcWindow.right = pRecord->left + pRecord->width;
    m_rcWindow.bottom = pRecord->top + pRecord->height;
    if (m_pHAL)
        m_pHAL->SetWindow(m_hWindow, &m_rcWindow);
}

// Turns a failed allocation into null, so that each edit can choose its own fallback.
RtSegment* RtCutList::MakeSegment(const PrCutRecord* pCut)
{
    try {
        return new RtSegment(this, pCut);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Returns a full copy, which overlaps the original until the caller trims both. The caller must
// put it into the list, which then owns it.
RtSegment* RtCutList::Split(RtSegment* pSegment)
{
    try {
        return new RtSegment(*pSegment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RtCutList::RemoveAt(size_t nIndex)
{
    // A held segment that is deleted would leave m_pHeld dangling. Later segments move down one
    // index, so loops that remove do not advance.
    if (m_pHeld == m_Segments[nIndex])
        m_pHeld = nullptr;
    delete m_Segments[nIndex];
    m_Segments.erase(m_Segments.begin() + ptrdiff_t(nIndex));
}

// Overwrites a span without moving what follows: 40 to 59 put into a segment 0 to 99 leaves 0 to
// 39, the new one, and 60 to 99.
void RtCutList::InsertSegment(const PrCutRecord* pCut)
{
    // Made before the list is touched: a failure then changes nothing, and the frame range is read
    // from the segment itself.
    RtSegment* added = pCut ? MakeSegment(pCut) : nullptr;
    if (!added) {
        // Nothing of the list changes; the span shows what it showed.
        return;
    }
    const int S = added->m_nStart, E = added->m_nEnd;
    for (size_t i = 0; i < m_Segments.size();) {
        RtSegment* r = m_Segments[i];
        if (r->m_nStart > E || r->m_nEnd < S) {
            ++i;
            continue;
        }
        if (r->m_nStart < S && r->m_nEnd > E) {
            // Copied before the original is shortened, because the tail needs the old end.
            RtSegment* tail = Split(r);
            r->SetEnd(S - 1);
            if (tail) {
                tail->SetStart(E + 1);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i) + 1, tail);
            }
            i += 2;
        } else if (r->m_nStart < S) {
            r->SetEnd(S - 1);
            ++i;
        } else if (r->m_nEnd <= E) {
            RemoveAt(i);
        } else {
            r->SetStart(E + 1);
            ++i;
        }
    }
    // Nothing overlaps the span any more, so placing it before the first segment that starts at or
    // after S keeps the order.
    auto at = std::find_if(m_Segments.begin(), m_Segments.end(), [&](const RtSegment* s) { return s->m_nStart >= S; });
    m_Segments.insert(at, added);
    ++m_nEditCounts[2];
}

void RtCutList::InsertClip(int nFlag, const char* pszPath, int nStart, int nEnd, int nRate, int nScale, int nOpacity)
{
    (void)nOpacity;
    PrCutRecord cut{};
    cut.size = 36;
    cut.kind = 1;
    cut.start = nStart;
    cut.end = nEnd;
    cut.rate = nRate;
    cut.scale = nScale;
    PrClipRecord clip{};
    PrLayerNode layer{};
    // Any other flag leaves the record without layers, so the span is inserted empty.
    if (nFlag == 0) {
        clip.type = 0;
        if (pszPath)
            PrSetText(clip.body.path, pszPath);
        clip.body.fileType = kPrFileTypeAviv;
        clip.body.subtype = PrFourCc('M', 'Z', 'D', 'V');
        clip.body.start = nStart;
        // Both ends are inclusive: 10 to 19 is a length of 10.
        clip.body.length = nEnd - nStart + 1;
        clip.body.speed = 1.0;
        clip.body.sourceScale = nScale;
        // An opaque layer shows the clip whole: its opacity matters to the blending layers only.
        layer.layerCode = 0;
        layer.clip = &clip;
        cut.layers = &layer;
    }
    InsertSegment(&cut);
}

// Inserts and pushes everything later back by the inserted length. With 40 to 59 put into a
// segment 0 to 99, the result is 0 to 39, 40 to 59, and the old tail at 60 to 119.
void RtCutList::InsertRipple(const PrCutRecord* pCut)
{
    if (!pCut)
        return;
    const int scale = pCut->scale ? pCut->scale : 1;
    const int S = pCut->start / scale, E = pCut->end / scale, L = E - S + 1;
    RtSegment* added = MakeSegment(pCut);
    if (!added)
        added = MakeSegment(nullptr);
    BOOL placed = FALSE;
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        RtSegment* r = m_Segments[i];
        if (r->m_nStart == S && !placed) {
            // A segment that would start beyond the open end is dropped, and the new one takes its
            // place.
            if (r->m_nStart + L > OpenEnd()) {
                RemoveAt(i);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i), added);
            } else {
                r->Shift(L);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i), added);
                // Steps over the segment just shifted; met again, it would start after S and be
                // shifted twice. The increments in the split case below do the same for the tail.
                ++i;
            }
            placed = TRUE;
        } else if (r->m_nStart < S && r->m_nEnd >= S && !placed) {
            RtSegment* tail = Split(r);
            r->SetEnd(S - 1);
            m_Segments.insert(m_Segments.begin() + ptrdiff_t(i) + 1, added);
            ++i;
            if (tail) {
                tail->SetStart(S);
                tail->Shift(L);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i) + 1, tail);
                ++i;
            }
            placed = TRUE;
        } else if (r->m_nStart > S) {
            r->Shift(L);
        }
    }
    // Reached when no segment starts at or covers S, for instance in an empty list.
    if (!placed) {
        auto at = std::find_if(m_Segments.begin(), m_Segments.end(), [&](const RtSegment* s) { return s->m_nStart >= S; });
        m_Segments.insert(at, added);
    }
    ++m_nEditCounts[0];
}

// Removes a span and closes the hole: taking 40 to 59 out of 0 to 99 leaves 0 to 39 and the old 60
// to 99 at 40 to 79.
void RtCutList::DeleteRipple(const PrCutRecord* pCut)
{
    if (!pCut)
        return;
    const int scale = pCut->scale ? pCut->scale : 1;
    const int S = pCut->start / scale, E = pCut->end / scale, L = E - S + 1;
    for (size_t i = 0; i < m_Segments.size();) {
        RtSegment* r = m_Segments[i];
        if (r->m_nEnd < S) {
            ++i;
        } else if (r->m_nStart > E) {
            r->Shift(-L);
            ++i;
        } else if (r->m_nStart >= S && r->m_nEnd <= E) {
            RemoveAt(i);
        } else if (r->m_nStart < S && r->m_nEnd > E) {
            RtSegment* tail = Split(r);
            r->SetEnd(S - 1);
            ++i;
            if (tail) {
                tail->SetStart(E + 1);
                tail->Shift(-L);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i), tail);
                ++i;
            }
        } else if (r->m_nStart < S) {
            r->SetEnd(S - 1);
            ++i;
        } else {
            // Trimmed to E + 1 first, then moved back by L, so that it lands exactly on S.
            r->SetStart(E + 1);
            r->Shift(-L);
            ++i;
        }
    }
    ++m_nEditCounts[1];
}

// A positive length opens an empty gap at nTime, a negative one takes out the frames just before
// it. Both are cut down to whole frames, so less than one frame either way changes nothing and
// returns TRUE.
BOOL RtCutList::MoveTimeline(int nTime, int nMinusOne, int nLength)
{
    if (nMinusOne != -1)
        return FALSE;
    const int P = nTime / m_nFrameDuration;
    const int n = nLength / m_nFrameDuration;
    const int open = OpenEnd();
    if (n >= 0) {
        if (n == 0)
            return TRUE;
        // A segment across P is cut there, so that one starts at P.
        for (size_t i = 0; i < m_Segments.size(); ++i) {
            RtSegment* r = m_Segments[i];
            if (r->m_nStart < P && r->m_nEnd >= P) {
                // Copied before the original is trimmed, so that a failure here leaves the list as
                // it was.
                RtSegment* tail = Split(r);
                if (!tail)
                    return FALSE;
                r->SetEnd(P - 1);
                tail->SetStart(P);
                m_Segments.insert(m_Segments.begin() + ptrdiff_t(i) + 1, tail);
                break;
            }
        }
        for (size_t i = 0; i < m_Segments.size();) {
            RtSegment* r = m_Segments[i];
            if (r->m_nStart < P) {
                ++i;
                continue;
            }
            if (r->m_nStart + n > open) {
                RemoveAt(i);
                continue;
            }
            // Read before the shift: a closed segment pushed to or past the open end is clipped
            // there, while one that was open already is left alone.
            const BOOL wasOpen = r->IsOpenEnd();
            r->Shift(n);
            if (!wasOpen && r->m_nEnd >= open)
                r->SetEnd(open);
            ++i;
        }
        const int scale = EmptyCutRecord(0, 0).scale;
        // The record wants times, hence the scale: P = 40 and n = 20 at scale 100 give 4000 to
        // 5900, frames 40 to 59.
        const PrCutRecord gap = EmptyCutRecord(P * scale, (P + n - 1) * scale);
        RtSegment* added = MakeSegment(&gap);
        if (!added)
            return FALSE;
        auto at = std::find_if(m_Segments.begin(), m_Segments.end(), [&](const RtSegment* s) { return s->m_nStart >= P; });
        m_Segments.insert(at, added);
        return TRUE;
    }
    // n is negative here: P = 100 and n = -20 give cut = 80, and the frames to go are 80 to 99.
    const int cut = P + n;
    size_t i = 0;
    for (; i < m_Segments.size(); ++i) {
        RtSegment* r = m_Segments[i];
        if (r->m_nStart <= cut && r->m_nEnd >= cut)
            break;
    }
    if (i < m_Segments.size()) {
        RtSegment* r = m_Segments[i];
        if (!r->IsOpenEnd()) {
            // A segment that begins at cut has no frame left before it, so it is removed rather
            // than shortened.
            if (cut - 1 < r->m_nStart)
                RemoveAt(i);
            else
                r->SetEnd(cut - 1), ++i;
        } else {
            ++i;
        }
    }
    for (; i < m_Segments.size();) {
        RtSegment* r = m_Segments[i];
        // Segments that begin inside the removed span go; those from P on move down, so one at 100
        // lands on 80.
        if (r->m_nStart < P && r->m_nStart >= cut) {
            RemoveAt(i);
            continue;
        }
        if (r->m_nStart >= P)
            r->Shift(n);
        ++i;
    }
    return TRUE;
}

// The segment stays in the list; only its play is ended and the pointer dropped.
void RtCutList::ReleaseHeld()
{
    if (m_pHeld && m_pHeld->Content())
        m_pHeld->Content()->EndPlay();
    m_pHeld = nullptr;
}

namespace {

// The host's 32-bit top-down picture into a YUY2 picture of the same size, a field a thread.
class HostPictureConversion : public FieldJobTarget {
public:
    HostPictureConversion(const BYTE* pSource, int nRowBytes, BYTE* pTarget, int nLines)
        : m_pSource(pSource), m_nRowBytes(nRowBytes), m_pTarget(pTarget), m_nLines(nLines)
    {
    }
    void PixelConversionField(int nField) override
    {
        // A field is every second line, so two threads can convert fields 0 and 1 into one picture
        // without touching the same line.
        for (int line = nField; line < m_nLines; line += 2) {
            const BYTE* src = m_pSource + size_t(line) * size_t(m_nRowBytes);
            // 1440 is a YUY2 line of 720 pixels at two bytes each. The source uses its own row
            // size, which may include padding.
            BYTE* out = m_pTarget + size_t(line) * 1440;
            // YUY2 shares colour between two neighbouring pixels, so eight source bytes become
            // four.
            for (int x = 0; x < 720; x += 2)
                RtBgrPairToYuy2(src + 4 * x, src + 4 * (x + 1), out + 2 * x);
        }
    }

private:
    const BYTE* m_pSource;
    int m_nRowBytes;
    BYTE* m_pTarget;
    int m_nLines;
};

}  // namespace

BOOL RtCutList::PutHostPicture(void* pHandle)
{
    const PrTimelineGroup* timeline = Timeline(m_pHost);
    RtEngine& engine = RtEngine::Get();
    if (!m_pHAL || !timeline || !timeline->pictureInfo || !timeline->picturePixels)
        return FALSE;
    PrPictureInfo info{};
    if (timeline->pictureInfo(pHandle, &info) != 0)
        return FALSE;
    const int lines = engine.Lines();
    if (info.width != 720 || info.height != lines || info.rowBytes < 720 * 4)
        return FALSE;
    // During playback the output belongs to the engine; the picture is reported as shown and
    // nothing is touched.
    if (engine.IsPlaying())
        return TRUE;
    if (IsPrintToTape())
        return FALSE;
    const auto* pixels = static_cast<const BYTE*>(timeline->picturePixels(pHandle));
    if (!pixels)
        return FALSE;
    // Every early return lies above this point, so the lock is always left at the end.
    EnterCriticalSection(&engine.m_FrameLock);
    m_pHAL->Enable(m_hWindow, int32_t(m_nActive != 0));
    m_pHAL->Mute(1);
    void* picture = nullptr;
    void* dv = nullptr;
    m_pHAL->GetBuffers(&picture, &dv);
    if (picture) {
        HostPictureConversion job(pixels, info.rowBytes, static_cast<BYTE*>(picture), lines);
        if (FieldRenderThread::UseCount() > 0) {
            FieldRenderThread::PostPixelConversion(&job);
        } else {
            // Without field threads both fields are converted here, one after the other.
            job.PixelConversionField(0);
            job.PixelConversionField(1);
        }
        // Applied once both fields are in place and before encoding, so that the DV frame carries
        // the same picture.
        RtApplyPauseField(m_pHAL->GetPauseField(), lines, static_cast<BYTE*>(picture));
        if (dv)
            engine.EncodeDv(picture, dv, m_pHAL->GetAudioMode());
    }
    PrAudioRecord* audio = engine.AudioRecord();
    if (m_pHalAudio && audio) {
        if (m_bOption1 && engine.IsPlaying() && !IsPrintToTape())
            m_pHalAudio->CueAudio2(m_pHostReference, m_nCurrentFrame, audio->reader2, audio->scale);
        else
            m_pHalAudio->CueAudio(m_pHostReference, m_nCurrentFrame, audio->reader);
    }
    m_pHAL->Update(0);
    m_pHAL->SetWindow(m_hWindow, &m_rcWindow);
    LeaveCriticalSection(&engine.m_FrameLock);
    return TRUE;
}

// Classes are restored before merging, because they are matched by segment count and positions,
// which merging changes.
void RtCutList::Tidy()
{
    RestoreRealtimeClasses();
    InvalidateTitleCache();
    MergeEmptySegments();
}

// There is one snapshot for the module, so a second save replaces the first.
void RtCutList::SaveRealtimeClasses()
{
    RtModuleState& module = RtModule();
    module.savedClasses.clear();
    for (const RtSegment* s : m_Segments)
        module.savedClasses.push_back({s->m_nOverride, s->m_nStart, s->m_nEnd});
    module.bHaveSavedClasses = TRUE;
}

// The classes go back only if count and every start and end are unchanged. The snapshot is dropped
// either way, so it serves once.
void RtCutList::RestoreRealtimeClasses()
{
    RtModuleState& module = RtModule();
    if (module.bHaveSavedClasses && module.savedClasses.size() == m_Segments.size()) {
        BOOL same = TRUE;
        for (size_t i = 0; i < m_Segments.size() && same; ++i)
            same = m_Segments[i]->m_nStart == module.savedClasses[i].nStart &&
                   m_Segments[i]->m_nEnd == module.savedClasses[i].nEnd;
        if (same)
            for (size_t i = 0; i < m_Segments.size(); ++i)
                m_Segments[i]->m_nOverride = module.savedClasses[i].nClass;
    }
    module.savedClasses.clear();
    module.bHaveSavedClasses = FALSE;
}

void RtCutList::MergeEmptySegments()
{
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        RtSegment* first = m_Segments[i];
        if (!first->Content() || !first->Content()->IsEmpty())
            continue;
        int last = first->m_nEnd;
        BOOL merged = FALSE;
        // The neighbour is removed at i + 1, so i stays on the first of the run and the next
        // neighbour moves up to be tested.
        while (i + 1 < m_Segments.size() && m_Segments[i + 1]->Content() && m_Segments[i + 1]->Content()->IsEmpty()) {
            last = m_Segments[i + 1]->m_nEnd;
            RemoveAt(i + 1);
            merged = TRUE;
        }
        if (!merged)
            continue;
        const int start = first->m_nStart * m_nFrameDuration;
        // The open end must be given as kOpenEndTime: at a duration of 100 its frame is 2684354,
        // and multiplying back gives 268435400 instead of 268435455.
        const int end = last == OpenEnd() ? kOpenEndTime : last * m_nFrameDuration;
        PrCutRecord cut = EmptyCutRecord(start, end);
        RtSegment* empty = MakeSegment(&cut);
        if (empty) {
            RemoveAt(i);
            m_Segments.insert(m_Segments.begin() + ptrdiff_t(i), empty);
        } else {
            // If no new segment can be made, the first one is stretched over the removed ones, so
            // no hole remains.
            first->SetEnd(last);
        }
    }
}

RtSegment* RtCutList::Lookup(int nFrame, int* pHint) const
{
    if (m_Segments.empty())
        return nullptr;
    if (nFrame >= m_Segments.back()->m_nEnd)
        return m_Segments.back();
    const int count = int(m_Segments.size());
    // An index left over from a longer list is discarded and the search starts at 0.
    const int hint = pHint && *pHint >= 0 && *pHint < count ? *pHint : 0;
    for (int k = 0; k < count; ++k) {
        // The search begins at the hint and wraps round: with 5 segments and hint 3 it goes 3, 4,
        // 0, 1, 2, so playing forward finds its segment at once or one step on.
        const int i = (hint + k) % count;
        const RtSegment* s = m_Segments[size_t(i)];
        if (s->m_nStart <= nFrame && nFrame <= s->m_nEnd) {
            if (pHint)
                *pHint = i;
            return m_Segments[size_t(i)];
        }
    }
    return nullptr;
}

BOOL RtCutList::SegmentsAlike(const RtSegment* a, const RtSegment* b)
{
    if (!a || !b || a->GetStatus() != 0 || b->GetStatus() != 0)
        return FALSE;
    const RtObject* x = a->Content();
    const RtObject* y = b->Content();
    // Asked both ways, so that one object accepting the other is not enough by itself.
    return x && y && x->IsSameAs(y) && y->IsSameAs(x);
}
