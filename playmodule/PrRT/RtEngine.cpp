/*
 * Sets up one shared playback engine on the first Start, tears it down on the last Shutdown, and
 * drives stills and play on the device in between. Still pictures come from bitmaps turned into
 * YUY2, fitted to the frame and encoded to DV, with black in their place when a bitmap is refused.
 * ShowCurrentFrame renders one frame into the device's buffers, while Play hands a range to the
 * render, reader and decoder threads and Stop parks them again. The threads and the host's calls
 * meet through the render state, the stop flag, the hold flag and the start event, so the order in
 * which these are set matters. The install folder has to be set before the first Start, which
 * reads the bitmaps.
 */
#include "RtEngine.h"

#include "FieldRenderThread.h"
#include "RtCutList.h"
#include "RtObject.h"

#include "qmcmzdv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Read only while Start does its first-time setup, so a change made while the engine is up takes
// effect after the next full shutdown and start.
std::string g_installFolder;

struct RtText {
    int id;
    const char* text;
};
const RtText kTexts[] = {
    {rtsFormat,
     "This plugin cannot operate with the current project settings.\nCheck the settings. For more details, read "
     "the manual."},
    {rtsFrameDrop, "Stop playback. Frame drop has occured."},
    {rtsBusBusy, "Stop playback. PCI bus is busy."},
    {rtsResources, "There is not enough system resource."},
    {rtsSyncRecDrop, "Stop SyncRec.. Frame drop has occured."},
    {rtsHardwareBusy, "The hardware is used by other applications."},
    {rtsDeviceGone, "Stop SyncRec. The DV device disconnected."},
    {rtsRebuild,
     "Since a hardware setting was changed, timelie needs to be rebuilt.\nPlease rebuilding timeline by pushing "
     "[Playback Settings] button in [Project]-[Project Settings]-[General] menu."},
};

// The values are put together byte by byte, low byte first, so the header fields can be read at
// any offset without alignment. The bytes 28 00 00 00 (hex) give 40.
uint16_t Read16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Read32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

const char* RtString(int nId)
{
    // An id that is not in the table still yields a non-null string, so RtMessage can pass the
    // result straight on.
    for (const RtText& t : kTexts)
        if (t.id == nId)
            return t.text;
    return "";
}

// MessageBoxA returns only when the user has closed the box, so Stop and Play wait here in the
// meantime.
int RtMessage(int nId, UINT nIcon) { return MessageBoxA(nullptr, RtString(nId), "Sarvico Trelvix", MB_OK | nIcon); }

BOOL RtLoadPreviewPicture(LPCSTR pszPath, int nLines, RtPreviewPicture& picture)
{
    HANDLE file = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    std::vector<BYTE> data;
    const DWORD size = GetFileSize(file, nullptr);
    // A preview picture is at most 720 x 576 at 32 bits with its headers and palette.
    const DWORD limit = 14 + 40 + 1024 + 720 * 4 * 576;
    // The size is checked before any memory is taken. A file that is too large, or is read short,
    // leaves `data` empty and falls out at the 54-byte check below, after the handle has been
    // closed.
    if (size != INVALID_FILE_SIZE && size <= limit) {
        data.resize(size);
        DWORD read = 0;
        if (!ReadFile(file, data.data(), size, &read, nullptr) || read != size)
            data.clear();
    }
    CloseHandle(file);
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M' || Read32(&data[14]) < 40)
        return FALSE;
    const BYTE* info = &data[14];
    const int32_t width = int32_t(Read32(info + 4));
    int32_t height = int32_t(Read32(info + 8));
    const int bits = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    // A negative height marks a bitmap stored top row first; the sign is kept here because the
    // height itself is made positive next.
    const BOOL topDown = height < 0;
    if (height < 0)
        height = -height;
    // Only uncompressed pictures are taken. The width must be a multiple of 4, so the pixels
    // always pair up for YUY2, where two pixels share one U and one V.
    if (compression != 0 || (bits != 8 && bits != 24 && bits != 32) || width <= 0 || width % 4 != 0 ||
        height <= 0)
        return FALSE;
    // The picture must fit the frame, and its rows the file.
    if (width > 720 || height > nLines)
        return FALSE;
    const BYTE* palette = nullptr;
    if (bits == 8) {
        // 256 entries of 4 bytes follow the headers. With all 1024 bytes present the largest
        // index, 255, reads up to byte 1023 of the palette.
        if (data.size() < 14 + 40 + 1024)
            return FALSE;
        palette = &data[54];
    }
    const uint64_t offset = Read32(&data[10]);
    // Rows are counted in multiples of 4 bytes: 100 pixels at 24 bits give 300.
    const uint64_t rowBytes = (uint64_t(width) * bits / 8 + 3) & ~uint64_t(3);
    // The offset is tested first so that the subtraction cannot wrap below zero; the row loop
    // relies on this check and makes none of its own.
    if (offset > data.size() || rowBytes * uint64_t(height) > data.size() - offset)
        return FALSE;
    // The caller's picture is touched only from here on, so every refusal above leaves it as it
    // was.
    picture.width = width;
    picture.height = height;
    picture.yuy2.assign(size_t(width) * height * 2, 0);
    for (int32_t row = 0; row < height; ++row) {
        const BYTE* src = &data[size_t(offset + rowBytes * uint64_t(row))];
        // The output is always top row first. In a bottom-up file of 4 rows, file row 0 becomes
        // output row 3.
        const int32_t outRow = topDown ? row : height - 1 - row;
        BYTE* out = &picture.yuy2[size_t(outRow) * width * 2];
        for (int32_t x = 0; x < width; x += 2) {
            const BYTE* c[2];
            for (int k = 0; k < 2; ++k)
                c[k] = bits == 8 ? palette + 4 * src[x + k] : src + size_t(x + k) * (bits / 8);
            RtBgrPairToYuy2(c[0], c[1], out + 2 * x);
        }
    }
    return TRUE;
}

// Works in 15-bit fixed point, where 16384 is the rounding half. Y covers the full 0 to 255 here:
// a white pair gives Y 255 and U and V 128.
void RtBgrPairToYuy2(const BYTE* pFirst, const BYTE* pSecond, BYTE* pOut)
{
    int y[2], u[2], v[2];
    const BYTE* pixels[2] = {pFirst, pSecond};
    for (int k = 0; k < 2; ++k) {
        const int b = pixels[k][0], g = pixels[k][1], r = pixels[k][2];
        y[k] = (19235 * g + 9798 * r + 3736 * b + 16384) >> 15;
        u[k] = (16384 * b - 10855 * g - 5529 * r + 16384) >> 15;
        v[k] = (16384 * r - 13720 * g - 2664 * b + 16384) >> 15;
    }
    pOut[0] = BYTE(Clamp255(y[0]));
    // The two pixels' colour differences are averaged around 128; 257 is twice 128 plus 1 for
    // rounding. Two pure blue pixels have u = 128 each, so (128 + 128 + 257) / 2 = 256, which is
    // why the clamp to 255 is needed.
    pOut[1] = BYTE(Clamp255((u[0] + u[1] + 257) / 2));
    pOut[2] = BYTE(Clamp255(y[1]));
    pOut[3] = BYTE(Clamp255((v[0] + v[1] + 257) / 2));
}

void RtFitPreviewPicture(const RtPreviewPicture* pPicture, int nLines, BYTE* pFrame)
{
    // The frame is handled as 32-bit words of one pixel pair each, so a 720-pixel line is 360
    // words.
    uint32_t* words = reinterpret_cast<uint32_t*>(pFrame);
    if (!pPicture || pPicture->width <= 0 || pPicture->height <= 0) {
        std::fill(words, words + size_t(nLines) * 360, kRtBlack);
        return;
    }
    const int pairs = pPicture->width / 2;
    // Half of the unused width goes to the left. A 640-pixel picture has 320 pairs, so left is 20:
    // words 0 to 19 repeat pair 0 and words 340 to 359 repeat pair 319.
    const int left = (360 - pairs) / 2;
    const int top = (nLines - pPicture->height) / 2;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(pPicture->yuy2.data());
    for (int line = 0; line < nLines; ++line) {
        const int row = std::clamp(line - top, 0, pPicture->height - 1);
        const uint32_t* in = src + size_t(row) * pairs;
        uint32_t* out = words + size_t(line) * 360;
        for (int x = 0; x < 360; ++x)
            out[x] = in[std::clamp(x - left, 0, pairs - 1)];
    }
}

void RtApplyPauseField(int nPauseField, int nLines, BYTE* pFrame)
{
    // Lines are taken in pairs, and a last line without a partner is left alone. A pause field
    // other than 1 or 2 changes nothing.
    for (int line = 0; line + 1 < nLines; line += 2) {
        BYTE* first = pFrame + size_t(line) * 1440;
        if (nPauseField == 1)
            std::memcpy(first, first + 1440, 1440);
        else if (nPauseField == 2)
            std::memcpy(first + 1440, first, 1440);
    }
}

RtEngine& RtEngine::Get()
{
    // Built on the first call. The locks inside it exist only between the first Start and End.
    static RtEngine engine;
    return engine;
}

void RtEngine::SetInstallFolder(LPCSTR pszFolder) { g_installFolder = pszFolder ? pszFolder : ""; }

BOOL RtEngine::Start(const PrHostRecord* pHost, PrAudioRecord* pAudio, IHal* pHal)
{
    // Only the first reference does the setup; later callers just add to the count, and their
    // host, audio and device arguments are not used.
    if (InterlockedIncrement(&m_nRefs) > 1)
        return TRUE;
    RtModule().settings.tag = kPrSettingsTag;
    // Only the version is filled in; HostVersion answers from it, with 0 when there is no host
    // record.
    std::memset(&m_Memory, 0, sizeof m_Memory);
    m_Memory.version = pHost ? pHost->version : 0;
    m_pMemory = pHost && pHost->utilities ? pHost->utilities->memory : nullptr;
    m_pAudio = pAudio;
    m_pHal = pHal;

    const HalBoardInfo* info = pHal ? pHal->GetBoardInfo() : nullptr;
    m_nBoardFlags = info ? info->flags : 0;
    // The count is limited to the size of m_Streams, as Play loops over the array up to it.
    // Without board information it is 0.
    m_nStreams = info ? std::clamp<int>(info->streamCount, 0, kRtMaxStreams) : 0;
    m_bPal = pHal && pHal->GetVideoStandard() == 1;
    m_nAudioMode = pHal ? pHal->GetAudioMode() : 0;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    m_bNT = !GetVersionExA(&version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT;

    m_nLines = m_bPal ? 576 : 480;
    m_nDvSize = m_bPal ? 144000 : 120000;
    // Two bytes a pixel make 1440 bytes a line: 829440 bytes for 576 lines, 691200 for 480.
    m_nPictureSize = m_nLines * 1440;
    m_nRenderState = stateNone;
    m_bHold = FALSE;
    m_bStopFlag = FALSE;
    m_nStopReason = stopNone;

    InitializeCriticalSection(&m_PoolLock);
    // One picture a stream to begin with, of the largest frame.
    for (int i = 0; i < std::max(m_nStreams, 1); ++i) {
        // The 16 spare bytes leave room to round the address up to a multiple of 16, which moves
        // it by at most 15. The block's own address is kept beside the aligned one, because that
        // is what the host has to get back.
        void* block = m_pMemory && m_pMemory->newPtr ? m_pMemory->newPtr(720 * 576 * 2 + 16) : nullptr;
        if (block)
            m_Free.push_back({block, reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15))});
    }

    std::string vp = g_installFolder + "\\VP\\";
    // A bitmap that is missing or refused is no failure of Start: its still becomes black.
    m_bHaveUnrendered = RtLoadPreviewPicture((vp + "PRNYR.BMP").c_str(), m_nLines, m_UnrenderedPreview);
    m_bHaveError = RtLoadPreviewPicture((vp + "PRERR.BMP").c_str(), m_nLines, m_ErrorPreview);
    m_UnrenderedPicture.assign(size_t(m_nPictureSize), 0);
    m_ErrorPicture.assign(size_t(m_nPictureSize), 0);
    RtFitPreviewPicture(m_bHaveUnrendered ? &m_UnrenderedPreview : nullptr, m_nLines, m_UnrenderedPicture.data());
    RtFitPreviewPicture(m_bHaveError ? &m_ErrorPreview : nullptr, m_nLines, m_ErrorPicture.data());
    // Needs the standard, the line count and the two previews, so it comes after all of them.
    MakeStillFrames(m_nAudioMode);
    InitializeCriticalSection(&m_FrameLock);
    InitializeCriticalSection(&m_ParkLock);
    // The threads start last, when the locks, the pool and the still frames are in place; End goes
    // the other way and ends them first.
    if (!StartThreads()) {
        // Without its threads the engine plays nothing; the cut lists still build.
        EndThreads();
    }
    return TRUE;
}

void RtEngine::Shutdown(BOOL bForce)
{
    // A Shutdown without a matching Start is ignored, so the count does not fall below zero and
    // End does not run twice.
    if (m_nRefs <= 0)
        return;
    if (bForce)
        m_nRefs = 0;
    else if (InterlockedDecrement(&m_nRefs) > 0)
        return;
    RtModule().settings.tag = 0;
    End();
}

void RtEngine::End()
{
    // The threads go before the pool and the locks, which must not disappear under a thread that
    // still runs.
    EndThreads();
    // The next session's single clip then records a first start of its own in Play.
    m_nFirstStart = -1;
    FreePool();
    DeleteCriticalSection(&m_PoolLock);
    DeleteCriticalSection(&m_ParkLock);
    DeleteCriticalSection(&m_FrameLock);
    m_BlackDv.clear();
    m_ErrorDv.clear();
    m_UnrenderedDv.clear();
    m_ErrorPicture.clear();
    m_UnrenderedPicture.clear();
    m_ErrorPreview = {};
    m_UnrenderedPreview = {};
    m_nRenderState = stateNone;
    m_pHal = nullptr;
}

void RtEngine::FreePool()
{
    // Pictures still in use are freed too, so a pointer from TakePicture is dead after this.
    for (auto* list : {&m_Busy, &m_Free}) {
        for (PoolPicture& p : *list)
            if (m_pMemory && m_pMemory->disposePtr)
                m_pMemory->disposePtr(p.block);
        list->clear();
    }
}

// Reuses the picture returned last, and asks the host for a new block only when none is free, so
// the pool grows with demand. Null means that none was free and the host gave none.
void* RtEngine::TakePicture()
{
    EnterCriticalSection(&m_PoolLock);
    PoolPicture picture{};
    if (!m_Free.empty()) {
        picture = m_Free.back();
        m_Free.pop_back();
    } else if (m_pMemory && m_pMemory->newPtr) {
        picture.block = m_pMemory->newPtr(m_nPictureSize + 16);
        picture.aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(picture.block) + 15) & ~uintptr_t(15));
    }
    if (picture.block)
        m_Busy.push_back(picture);
    LeaveCriticalSection(&m_PoolLock);
    // The aligned address is also the key by which ReturnPicture finds the block.
    return picture.block ? picture.aligned : nullptr;
}

void RtEngine::ReturnPicture(void* pPicture)
{
    EnterCriticalSection(&m_PoolLock);
    // A pointer that is not in the busy list, such as one already returned, is ignored.
    auto it = std::find_if(m_Busy.begin(), m_Busy.end(), [&](const PoolPicture& p) { return p.aligned == pPicture; });
    if (it != m_Busy.end()) {
        const PoolPicture picture = *it;
        m_Busy.erase(it);
        // Up to nine free pictures are kept; a further one goes back to the host.
        if (m_Free.size() > 8) {
            if (m_pMemory && m_pMemory->disposePtr)
                m_pMemory->disposePtr(picture.block);
        } else {
            m_Free.push_back(picture);
        }
    }
    LeaveCriticalSection(&m_PoolLock);
}

BOOL RtEngine::EncodeDv(const void* pPicture, void* pDv, int nAudioMode) const
{
    BITMAPINFOHEADER header{};
    // biSize does not always hold the structure's size: PAL with audio mode 2 puts another value
    // there, which is how the audio mode reaches the codec.
    header.biSize = m_bPal && nAudioMode == 2 ? 0x80000001u : 40u;
    header.biWidth = 720;
    header.biHeight = m_nLines;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    const SOFTCODECENCODEDVPROC encode = RtModule().encodeDv;
    // Without a loaded codec the result is FALSE and the output buffer stays untouched.
    return encode ? encode(&header, pPicture, pDv) : FALSE;
}

BOOL RtEngine::DecodeDv(const void* pDv, void* pPicture, uint32_t nFlags, BOOL bHalved) const
{
    BITMAPINFOHEADER header{};
    // The caller's flags travel in biSize, in place of the structure's size.
    header.biSize = nFlags;
    header.biWidth = bHalved ? 360 : 720;
    header.biHeight = bHalved ? m_nLines / 2 : m_nLines;
    // A halved row has 720 bytes of pixels but takes 1440 in the buffer, so the size is given
    // outright: 345600 bytes for 240 rows, 414720 for 288.
    if (bHalved)
        header.biSizeImage = DWORD(1440 * (m_nLines / 2));
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    const SOFTCODECDECODEDVPROC decode = RtModule().decodeDv;
    return decode ? decode(pDv, &header, pPicture) : FALSE;
}

void RtEngine::MakeStillFrames(int nAudioMode)
{
    std::vector<BYTE> picture(static_cast<size_t>(m_nPictureSize));
    // Each buffer has the larger DV size whatever the standard, and is zeroed first, so it stays
    // all zero if the codec refuses the picture.
    m_UnrenderedDv.assign(maxDvFrame, 0);
    m_ErrorDv.assign(maxDvFrame, 0);
    m_BlackDv.assign(maxDvFrame, 0);
    RtFitPreviewPicture(m_bHaveUnrendered ? &m_UnrenderedPreview : nullptr, m_nLines, picture.data());
    EncodeDv(picture.data(), m_UnrenderedDv.data(), nAudioMode);
    RtFitPreviewPicture(m_bHaveError ? &m_ErrorPreview : nullptr, m_nLines, picture.data());
    EncodeDv(picture.data(), m_ErrorDv.data(), nAudioMode);
    RtFitPreviewPicture(nullptr, m_nLines, picture.data());
    EncodeDv(picture.data(), m_BlackDv.data(), nAudioMode);
}

void RtEngine::Position(RtCutList* pList, int nFrame)
{
    if (!pList || m_nRefs <= 0)
        return;
    EnterCriticalSection(&m_FrameLock);
    // The first position of a single clip is noted as asked for, before the limits below change
    // it.
    if (!pList->m_bTimeline && pList->m_nFirstPosition < 0)
        pList->m_nFirstPosition = nFrame;
    // Frames outside 0 to kRtOpenEnd, kRtNoFrame among them, become frame 0.
    if (nFrame > kRtOpenEnd || nFrame < 0)
        nFrame = 0;
    if (!pList->m_bTimeline) {
        // The end of the last segment that holds a clip.
        for (auto it = pList->m_Segments.rbegin(); it != pList->m_Segments.rend(); ++it)
            if ((*it)->Content() && !(*it)->Content()->IsEmpty() && !(*it)->IsOpenEnd()) {
                // Only the last such segment counts: if it ends at 100, a request for frame 250
                // becomes 100.
                nFrame = std::min(nFrame, (*it)->m_nEnd);
                break;
            }
    }
    // ShowCurrentFrame returns at once while m_pHeld is set, so the held segment is let go before
    // the new frame is noted.
    pList->ReleaseHeld();
    pList->m_nCurrentFrame = nFrame;
    LeaveCriticalSection(&m_FrameLock);
}

// Draws the frame straight into the device's buffers, encodes it to DV if there is a DV buffer,
// cues the sound and updates the device. It does nothing during play, during a rate change or
// while the list holds a segment.
void RtEngine::ShowCurrentFrame(RtCutList* pList, BOOL bUnmute, BOOL bShift)
{
    if (!pList || m_nRefs <= 0 || !m_pHal || IsPlaying() || m_bHold || pList->m_pHeld)
        return;
    IHal* hal = pList->Hal();
    if (!hal || hal->IsPrintToTape())
        return;
    if (pList->m_bTimeline && pList->m_nProjectFlags != pList->m_nAppliedFlags)
        return;
    EnterCriticalSection(&m_FrameLock);
    if (!pList->m_nNotPlayable)
        hal->Enable(pList->m_hWindow, int32_t(pList->m_nActive != 0));
    RtSegment* segment = pList->Lookup(pList->m_nCurrentFrame);
    hal->Mute(!bUnmute);
    void* picture = nullptr;
    void* dv = nullptr;
    // The blank buffer comes without a DV buffer, so `dv` stays null and the encode below is
    // skipped.
    if (pList->m_nNotPlayable)
        picture = hal->GetBlankFrameBuffer();
    else
        hal->GetBuffers(&picture, &dv);
    if (picture) {
        RtObject* object = segment ? segment->Content() : nullptr;
        if (object) {
            object->BeginPlay();
            object->Render(pList->m_nCurrentFrame, picture, nullptr);
            object->EndPlay();
        }
        RtApplyPauseField(hal->GetPauseField(), m_nLines, static_cast<BYTE*>(picture));
        // Moves the picture up by one line; the last line keeps its content. Source and target
        // overlap, so this has to be memmove.
        if (bShift)
            std::memmove(picture, static_cast<BYTE*>(picture) + 1440, size_t(m_nPictureSize) - 1440);
        // Encoded last, so the DV frame carries the same pause field and shift as the picture.
        if (dv)
            EncodeDv(picture, dv, hal->GetAudioMode());
    }
    IHalAudio* audio = pList->HalAudio();
    if (audio && m_pAudio) {
        if (pList->m_bOption1 && IsPlaying() && !hal->IsPrintToTape())
            audio->CueAudio2(pList->m_pHostReference, pList->m_nCurrentFrame, m_pAudio->reader2, m_pAudio->scale);
        else
            audio->CueAudio(pList->m_pHostReference, pList->m_nCurrentFrame, m_pAudio->reader);
    }
    hal->Update(0);
    if (segment && segment->NeedsHostRender() && HostVersion() < 3 && m_pAudio && m_pAudio->drawFrame)
        m_pAudio->drawFrame(pList->m_pHostReference, pList->m_nCurrentFrame * pList->m_nFrameDuration,
                            &pList->m_WindowRecord);
    else
        hal->SetWindow(pList->m_hWindow, &pList->m_rcWindow);
    hal->Mute(1);
    // The mark runs from 1 to 2 to 0, so a list marked 1 takes the blank buffer for two stills and
    // the normal path from the third.
    if (pList->m_nNotPlayable == 1)
        pList->m_nNotPlayable = 2;
    else if (pList->m_nNotPlayable == 2)
        pList->m_nNotPlayable = 0;
    // The board shows the still once its queue is down to a few frames; a device that never gets
    // there is given about a second of frames.
    for (int wait = 0; wait < 100 && hal->GetBufferLevel() > 3; ++wait)
        Sleep(10);
    LeaveCriticalSection(&m_FrameLock);
}

void RtEngine::Stop(RtCutList* pList)
{
    if (m_nRefs <= 0)
        return;
    // A rate change in progress finishes first (at most 10 s).
    for (int wait = 0; wait < 1000 && m_bHold; ++wait)
        Sleep(10);
    // Read before the threads are parked and the flag is cleared, because the frame drop message
    // depends on its value on entry.
    const BOOL stopFlag = m_bStopFlag;
    // Remembers whether there was a play to end; only then is a still shown afterwards.
    const BOOL wasRunning = m_hRenderThread && !AllInState(stateParked);
    if (wasRunning)
        ParkAll();
    m_pActive = nullptr;
    const int reason = m_nStopReason;
    // The threads are parked by now, so play does not run on behind an open message box. An Escape
    // stop falls to the default and shows nothing.
    switch (reason) {
    case stopFrameDrop:
        if (stopFlag)
            RtMessage(rtsFrameDrop, MB_ICONINFORMATION);
        break;
    case stopBusUnderrun:
        RtMessage(rtsBusBusy, MB_ICONEXCLAMATION);
        break;
    case stopSyncRecDrop:
        RtMessage(rtsSyncRecDrop, MB_ICONEXCLAMATION);
        break;
    case stopDeviceGone:
        RtMessage(rtsDeviceGone, MB_ICONEXCLAMATION);
        break;
    default:
        break;
    }
    m_nStopReason = stopNone;
    if (pList && pList->m_pHeld && pList->m_pHeld->Content())
        pList->m_pHeld->Content()->EndPlay();
    m_bStopFlag = FALSE;
    // Comes after the parking and the clearing of the held segment's play, since ShowCurrentFrame
    // refuses while the engine is playing.
    if (wasRunning && pList)
        ShowCurrentFrame(pList, FALSE, FALSE);
    SuspendAllReaders();
    if (pList && pList->Hal())
        pList->Hal()->Stop();
}

int RtEngine::RingPlace(int nFrame, int nRate)
{
    // Reverse play steps by a negative rate; the place is taken from the step count's magnitude.
    const int rate = nRate < 0 ? -nRate : nRate ? nRate : 1;
    // At rate 4 frame 100 is step 25, and so it is at rate -4. Frames 100 to 103 share that step.
    const int steps = nFrame / rate;
    // Adding the ring size keeps negative frames in range: frame -1 at rate 1 gives place 63, and
    // frame 70 gives 6.
    return ((steps % ringFrames) + ringFrames) % ringFrames;
}

// 64 places in banks of 16 give banks 0 to 3; place 25 lies in bank 1.
int RtEngine::BankOf(int nFrame, int nRate) { return RingPlace(nFrame, nRate) / framesPerBank; }

void RtEngine::RequestStop(int nReason)
{
    // The reason is written before the flag, so whoever acts on the flag finds it. This only asks
    // for the stop; Stop does the parking and the message.
    m_nStopReason = nReason;
    m_bStopFlag = TRUE;
}

BOOL RtEngine::Play(RtCutList* pList, int nStart, int nCurrent, int nEnd, BOOL bLoop, int nRate, int nDivisor)
{
    if (!pList || m_nRefs <= 0 || !pList->Hal() || nRate == 0 || !m_hRenderThread)
        return FALSE;
    // A play that still runs ends first.
    if (IsPlaying())
        ParkAll();
    IHal* hal = pList->Hal();
    // The sign of the rate decides how the range is read: forward it runs up to nEnd, backward
    // down to it, with nEnd itself not played.
    const BOOL forward = nRate > 0;
    // 3. A running play changes its rate without a new start of the device.
    m_bRateChange = m_bHold && (nRate != m_nRate || std::max(nDivisor, 1) != m_nDivisor);
    // 1. A single clip plays on from its first start.
    if (!pList->m_bTimeline && HostVersion() >= 3) {
        // The first start is a lower limit for later plays: after a first start at 50, a play from
        // 30 begins at 50.
        if (m_nFirstStart < 0)
            m_nFirstStart = nStart;
        else if (nStart < m_nFirstStart)
            nStart = m_nFirstStart;
    }
    // 2.
    if (!bLoop || !pList->m_bTimeline)
        nEnd += forward ? 1 : -1;
    // 4.
    nEnd = std::max(nEnd, -1);
    // The end may be -1 but the start may not: backward play from 99 down to 0 has the exclusive
    // end -1.
    nStart = std::max(nStart, 0);
    // A looped timeline's end is used as given, so a range of 40 to 40 would hold no frame; it
    // becomes 40 to 41.
    if (nStart == nEnd) {
        nEnd = nStart + 1;
        nCurrent = nStart;
    }
    // The current frame is brought into the range: forward over 10 to 20, 25 becomes 19; backward
    // from 99 to -1, 120 becomes 99 and -5 becomes 0. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow.
    if (forward)
        nCurrent = std::clamp(nCurrent, nStart, std::max(nStart, nEnd - 1));
    else if (nCurrent > nStart)
        nCurrent = nStart;
    else if (nCurrent <= nEnd)
        nCurrent = nEnd + 1;
    m_pActive = pList;
    m_nStart = nStart;
    m_nCurrent = nCurrent;
    m_nEnd = nEnd;
    m_bLoop = bLoop;
    m_nRate = std::clamp(nRate, -32, 32);
    m_nDivisor = std::max(nDivisor, 1);
    // 5.
    m_bStopFlag = FALSE;
    m_nStopReason = stopNone;
    // Clears signals left from the play before; it must come ahead of the SetEvent below or the
    // new start would be lost.
    ResetAllEvents();
    // 6.
    BOOL enabled = hal->Enable(pList->m_hWindow, 1);
    // A device that refuses gets one more try after 60 ms before the user is told; the start of
    // play below does the same.
    if (!enabled) {
        Sleep(60);
        enabled = hal->Enable(pList->m_hWindow, 1);
    }
    if (!enabled) {
        RtMessage(rtsHardwareBusy, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // 7. Sound plays along at the small rates without repeats (on NT at every rate); else muted.
    const BOOL sound = m_nDivisor == 1 && ((m_nRate >= -4 && m_nRate <= 4) || m_bNT);
    hal->Mute(sound ? 0 : 1);
    // 9.
    BOOL playing = m_bRateChange || hal->Play(nStart, nEnd, nCurrent);
    if (!playing) {
        Sleep(60);
        playing = hal->Play(nStart, nEnd, nCurrent);
    }
    if (!playing) {
        RtMessage(rtsHardwareBusy, MB_ICONEXCLAMATION);
        return FALSE;
    }
    IHalAudio* audio = pList->HalAudio();
    PrRTTrace("PlayRate = x%d / %d\n", m_nRate, m_nDivisor);
    if (audio)
        audio->SetAudioRange(nStart, nCurrent, nEnd, m_nRate, 0);
    // 8 and 9: the render thread takes the start (resumed when parked); the host's thread goes
    // on once it plays.
    const LONG plays = m_nPlays;
    LONG busy = 1;
    for (int j = 0; j < m_nStreams; ++j)
        if (m_Streams[j].thread && m_Streams[j].state != stateRunning)
            ++busy;
    // One for the reader plus one for each decoder that is not running yet. It is set before the
    // start event so that no thread takes the start against an old count.
    m_nReaderBusy = busy;
    SetEvent(m_hStart);
    // A parked thread has suspended itself, so the event alone would not wake it.
    ResumeParked(m_hRenderThread, m_nRenderState);
    // (A stop request meanwhile, the Escape key's, ends the wait too.)
    while (m_nPlays == plays && !m_bTerminate && !m_bStopFlag)
        Sleep(1);
    // TRUE means that the device accepted the play; a stop request during the wait gives TRUE as
    // well.
    return TRUE;
}

BOOL RtEngine::ChangeRate(RtCutList* pList, int nStart, int nCurrent, int nEnd, BOOL bLoop, int nRate, int nDivisor)
{
    if (!pList || m_nRefs <= 0 || !pList->Hal() || nRate == 0)
        return FALSE;
    // A play that is draining is already running out, so it is refused like an engine that is not
    // running.
    if (m_nRenderState == stateDraining) {
        PrRTTrace("Cannot change playrate.\n");
        return FALSE;
    }
    // Only a running play changes its rate: without one the device would not be playing.
    if (m_nRenderState != stateRunning)
        return FALSE;
    EnterCriticalSection(&m_FrameLock);
    // While the hold is set, Play recognises the rate change and does not start the device again,
    // Stop waits, and ShowCurrentFrame returns at once.
    m_bHold = TRUE;
    // The threads come to idle; the device goes on playing what it holds.
    BringToIdle();
    // Bringing the threads to idle uses the stop flag, so it is cleared before the new start.
    m_bStopFlag = FALSE;
    const int magnitude = nRate < 0 ? -nRate : nRate;
    // The lead follows the size of the rate, whichever the direction: 5 frames up to 15, 7 from 16
    // to 31, and 10 from 32.
    pList->Hal()->SetLeadFrames(magnitude <= 15 ? 5 : magnitude < 32 ? 7 : 10);
    if (nCurrent == kRtNoFrame)
        nCurrent = pList->m_nCurrentFrame;
    // Goes on one step and one frame further in the direction of play: from frame 100, rate 4
    // gives 105 and rate -4 gives 95. Play then brings the result into the range.
    nCurrent += nRate + (nRate > 0 ? 1 : -1);
    const BOOL playing = Play(pList, nStart, nCurrent, nEnd, bLoop, nRate, nDivisor);
    // Waits up to about 10 s for the hold to be lifted by the new play; a refused play is not
    // waited for.
    for (int wait = 0; wait < 1000 && playing && m_bHold; ++wait)
        Sleep(10);
    // Cleared whatever the outcome, as a hold left set would delay Stop and block stills.
    m_bHold = FALSE;
    LeaveCriticalSection(&m_FrameLock);
    return playing;
}
