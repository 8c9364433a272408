// The editor's side of the export libraries: the common preparation, the two hosts, the
// callbacks and the clean-up.
#include "ExportHost.h"

#include "MediaUtil.h"
#include "MltAvi.h"

#include <SharedStateBlock.h>
#include <kvtx32.h>
#include <qmcmzdv.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr DWORD kMaxFramePairs = 2000;  // one frame's pairs at 48 kHz, with room
constexpr DWORD kAudioBufferPairs = kExportMaxAudioRequest;

// One export at a time: what the callbacks read.
struct ExportState {
    CMltAvi* engine = nullptr;
    BOOL pal = TRUE;
    std::unique_ptr<BYTE[]> dv;       // one DV frame
    std::unique_ptr<BYTE[]> picture;  // export procedures: one YUY2 picture
    std::unique_ptr<BYTE[]> ring;     // 49000 pairs
    std::unique_ptr<BYTE[]> audio;    // export procedures: 4000 pairs
    DWORD ringFill = 0;
    DWORD ringRead = 0;
    LONG nextAudioFrame = 0;
    LONG totalFrames = 0;
    DWORD totalSamples = 0;
};
ExportState g_state;

int Lines(BOOL pal) { return pal ? 576 : 480; }
int DvBytes(BOOL pal) { return pal ? 144000 : 120000; }

DWORD TotalSamples(CMltAvi* engine, LONG frames, int rate)
{
    int64_t bytes = engine->AudioBytesAtFrame(std::max<LONG>(frames, 0), rate);
    return static_cast<DWORD>(std::clamp<int64_t>(bytes / 4, 0, INT32_MAX));
}

// The rate an engine rate code exports at; 0 makes the program run at 48 kHz from now on.
int ExportRate()
{
    int code = CAVIThread::GetAudioRateCode();
    if (code == 0) {
        CAVIThread::SetAudioRateCode(48000);
        return 48000;
    }
    return code == 32012 || code == 32016 ? 32000 : code;
}

// The rate code an encoding runs at: 32 kHz as its 16-bit form.
int EncodingRateCode(int rate) { return rate == 32000 ? 32016 : rate; }

CString CurrentFolderWith(LPCTSTR lpszName)
{
    char folder[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof folder, folder);
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + lpszName;
}

// The project's path without its extension.
CString BaseName(const CString& project)
{
    if (project.IsEmpty())
        return CurrentFolderWith("Untitled");
    int dot = project.ReverseFind('.');
    int slash = project.ReverseFind('\\');
    return dot > slash ? project.Left(dot) : project;
}

BOOL AllocateSource(BOOL pal, BOOL pictureBuffers)
{
    ExportState& s = g_state;
    s.dv.reset(new (std::nothrow) BYTE[DvBytes(pal)]);
    s.ring.reset(new (std::nothrow) BYTE[exporthost::kRingSamples * 4]);
    if (pictureBuffers) {
        s.picture.reset(new (std::nothrow) BYTE[size_t(1440) * Lines(pal)]);
        s.audio.reset(new (std::nothrow) BYTE[kAudioBufferPairs * 4]);
    }
    if (!s.dv || !s.ring || (pictureBuffers && (!s.picture || !s.audio))) {
        exporthost::ReleaseSource();
        return FALSE;
    }
    return TRUE;
}

void ResetSource(CMltAvi* engine, BOOL pal, DWORD total)
{
    ExportState& s = g_state;
    s.engine = engine;
    s.pal = pal;
    s.ringFill = 0;
    s.ringRead = 0;
    s.nextAudioFrame = 0;
    s.totalFrames = engine->GetFrameCount();
    s.totalSamples = total;
}

// One second of the timeline's audio (25 or 30 frames) from the next audio frame into the
// emptied ring; silence up to its end once the timeline has no more frames.
void RefillRing()
{
    ExportState& s = g_state;
    s.ringFill = 0;
    s.ringRead = 0;
    const int frames = s.pal ? 25 : 30;
    for (int i = 0; i < frames; ++i) {
        if (s.nextAudioFrame >= s.totalFrames)
            break;
        if (s.ringFill + kMaxFramePairs > exporthost::kRingSamples)
            break;  // a frame must fit whole; the rest comes with the next refill
        int pairs = s.engine->GetAudioAtFrame(s.nextAudioFrame, s.ring.get() + s.ringFill * 4);
        s.ringFill += static_cast<DWORD>(std::clamp<int>(pairs, 0, kMaxFramePairs));
        ++s.nextAudioFrame;
    }
    if (s.nextAudioFrame >= s.totalFrames) {
        std::memset(s.ring.get() + s.ringFill * 4, 0, (exporthost::kRingSamples - s.ringFill) * 4);
        s.ringFill = exporthost::kRingSamples;
    }
}

// The frame composed, shown on the board's outputs without sound, and decoded to YUY2.
BOOL ComposePicture(DWORD dwFrame, BYTE* pDest)
{
    ExportState& s = g_state;
    if (!s.engine || !s.dv || static_cast<int64_t>(dwFrame) >= s.totalFrames)
        return FALSE;
    if (!s.engine->ComposeFrame(static_cast<LONG>(dwFrame), s.dv.get()))
        return FALSE;
    s.engine->OutputFrame(s.dv.get(), TRUE);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 720;
    header.biHeight = Lines(s.pal);
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    return SoftCodecDecodeDV(s.dv.get(), &header, pDest);
}

// The shared state block's busy word and the driver's callback window while a library runs.
class BoardHeld {
public:
    BoardHeld()
    {
        sharedstate::SetBusy(sharedstate::Block(KvtGetCommonMem()), true);
        window_ = GetCallbackWindowHandle();
        SetCallbackWindowHandle(NULL);
    }
    ~BoardHeld()
    {
        sharedstate::SetBusy(sharedstate::Block(KvtGetCommonMem()), false);
        SetCallbackWindowHandle(window_);
    }
    BoardHeld(const BoardHeld&) = delete;
    BoardHeld& operator=(const BoardHeld&) = delete;

private:
    HWND window_ = NULL;
};

// The engine set for the encoding call and put back after it.
class EncodingSetup {
public:
    EncodingSetup(CMltAvi* engine, int rate) : engine_(engine), code_(CAVIThread::GetAudioRateCode())
    {
        CAVIThread::SetAudioRateCode(EncodingRateCode(rate));
        engine_->PrepareOutput(2);
        preview_ = engine_->SetTitlePreview(FALSE);
        stillMode_ = CMltAvi::SetStillFieldMode(0);
    }
    ~EncodingSetup()
    {
        CMltAvi::SetStillFieldMode(stillMode_);
        engine_->SetTitlePreview(preview_);
        engine_->PrepareOutput(0);
        CAVIThread::SetAudioRateCode(code_);
    }
    EncodingSetup(const EncodingSetup&) = delete;
    EncodingSetup& operator=(const EncodingSetup&) = delete;

private:
    CMltAvi* engine_;
    int code_;
    BOOL preview_ = FALSE;
    int stillMode_ = 0;
};

// Steps 1 and 2 of the preparation: the engine idle and the cursor's frame on the board.
void StopTimeline(const ExportSource& source)
{
    if (source.stopAndWait)
        source.stopAndWait();
    if (source.pEngine->GetPlaybackState() == 0)
        source.pEngine->GoToFrame(source.pEngine->GetPosition());
}

// After the export: the buffers freed and the cursor's frame shown again, without its sound.
void ShowCursorFrameSilently(CMltAvi* engine)
{
    exporthost::ReleaseSource();
    engine->SetSilentShow(TRUE);
    engine->GoToFrame(engine->GetPosition());
    engine->SetSilentShow(FALSE);
}

void ShowError(DWORD error)
{
    ::SetLastError(error);
    ShowLastError();
}

}  // namespace

namespace exporthost {

BOOL PrepareSource(CMltAvi* pEngine, BOOL bPal, DWORD dwTotalSamples, BOOL bPictureBuffers)
{
    if (!AllocateSource(bPal, bPictureBuffers))
        return FALSE;
    ResetSource(pEngine, bPal, dwTotalSamples);
    return TRUE;
}

void ReleaseSource()
{
    ExportState& s = g_state;
    s.dv.reset();
    s.picture.reset();
    s.ring.reset();
    s.audio.reset();
    s.engine = nullptr;
}

}  // namespace exporthost

// ---- callbacks ----

const BYTE* WINAPI ExportVideoCallback(DWORD dwFrame)
{
    // A frame past the end or one that cannot be composed is no picture: the library must
    // not take the previous one for it.
    if (!g_state.picture || !ComposePicture(dwFrame, g_state.picture.get()))
        return NULL;
    return g_state.picture.get();
}

BOOL WINAPI EncoderVideoCallback(DWORD dwFrame, DWORD_PTR, DWORD_PTR, BYTE* pDest, DWORD_PTR)
{
    if (!pDest)
        return FALSE;
    return ComposePicture(dwFrame, pDest);
}

DWORD WINAPI EncoderAudioCallback(DWORD dwStart, DWORD dwCount, BYTE* pDest)
{
    ExportState& s = g_state;
    if (!s.engine || !s.ring || !pDest || dwStart >= s.totalSamples)
        return 0;
    // The start only bounds the count: the pairs come in sequence from the first one.
    const DWORD n = std::min<DWORD>(dwCount, s.totalSamples - dwStart);
    DWORD done = 0;
    // A request larger than the ring is met by refilling it as often as it takes.
    while (done < n) {
        if (s.ringRead >= s.ringFill) {
            RefillRing();
            if (s.ringFill == 0)
                break;
        }
        const DWORD take = std::min(n - done, s.ringFill - s.ringRead);
        std::memcpy(pDest + done * 4, s.ring.get() + s.ringRead * 4, take * 4);
        s.ringRead += take;
        done += take;
    }
    return done;
}

const BYTE* WINAPI ExportAudioCallback(DWORD dwStart, DWORD* pdwCount)
{
    if (!pdwCount || !g_state.audio)
        return NULL;
    const DWORD asked = std::min<DWORD>(*pdwCount, kAudioBufferPairs);
    // What was delivered, also when the end gave fewer pairs than asked: the library must not
    // take the buffer's older bytes for audio.
    *pdwCount = EncoderAudioCallback(dwStart, asked, g_state.audio.get());
    return g_state.audio.get();
}

// ---- commands ----

BOOL CanExportTimeline(BOOL bLibraryPresent, CMltAvi* pEngine, BOOL bPal, BOOL bTitleEditorOpen)
{
    if (!bLibraryPresent || !pEngine || bTitleEditorOpen)
        return FALSE;
    if (pEngine->GetClipCount() < 1 || pEngine->GetFrameCount() < (bPal ? 25 : 30))
        return FALSE;
    const DWORD state = KvtGetDriverState();
    return state != 1 && state != 2 && state != 3 && !KvtIsSyncRec();
}

BOOL IsExportLibraryPresent(LPCTSTR lpszLibrary)
{
    HMODULE module = ::LoadLibraryA(lpszLibrary);
    if (!module)
        return FALSE;
    ::FreeLibrary(module);
    return TRUE;
}

BOOL RunExportPlugin(const ExportSource& source, LPCTSTR lpszLibrary)
{
    CMltAvi* engine = source.pEngine;
    if (!engine)
        return FALSE;
    StopTimeline(source);

    const CString project = source.strProjectPath.IsEmpty() ? CurrentFolderWith("Untitled.tsm") : source.strProjectPath;
    const int rate = ExportRate();
    const DWORD total = TotalSamples(engine, engine->GetFrameCount(), rate);

    EXPORT_CALLBACKS callbacks{};
    callbacks.dwSize = sizeof callbacks;
    callbacks.pfnVideo = ExportVideoCallback;
    callbacks.pfnAudio = ExportAudioCallback;
    EXPORT_PARAM param{};
    param.dwSize = sizeof param;
    param.pCallbacks = &callbacks;
    param.hwndMain = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source.hMainWnd));
    param.pszProjectPath = project;
    param.nWidth = 720;
    param.nLines = Lines(source.bPal);
    param.nPitch = 1440;
    param.bPal = source.bPal ? 1 : 0;
    param.bWide = source.bWide ? 1 : 0;
    param.nFrames = engine->GetFrameCount();
    param.nRate = rate;
    param.nChannels = 2;
    param.nTotalSamples = static_cast<int32_t>(total);
    param.nSafeWidth = engine->GetSafeWidth();
    param.nSafeHeight = engine->GetSafeHeight();

    if (!exporthost::PrepareSource(engine, source.bPal, total, TRUE))
        return FALSE;

    BOOL succeeded = FALSE;
    CString written;
    {
        BoardHeld held;
        HMODULE module = ::LoadLibraryA(lpszLibrary);
        if (!module) {
            ShowLastError();
        } else {
            const EXPORT_PROCS* procs = reinterpret_cast<const EXPORT_PROCS*>(::GetProcAddress(module, "ExportProcs"));
            if (!procs) {
                ShowLastError();
            } else if (!procs->pfnOpen || !procs->pfnSetup || !procs->pfnQuery || !procs->pfnEncode ||
                       !procs->pfnFinish || !procs->pfnGetFileName || !procs->pfnGetSummary || !procs->pfnClose) {
                AfxMessageBox("Load error EXP***.DLL", MB_OK | MB_ICONINFORMATION);
            } else if (DWORD_PTR context = procs->pfnOpen(&param)) {
                if (procs->pfnSetup(&param, context)) {
                    const DWORD settled = TotalSamples(engine, param.nFrames, param.nRate);
                    param.nTotalSamples = static_cast<int32_t>(settled);
                    g_state.totalSamples = settled;
                    if (procs->pfnQuery(&param, context)) {
                        EncodingSetup setup(engine, param.nRate);
                        succeeded = procs->pfnEncode(&param, context) != 0;
                    }
                    procs->pfnFinish(&param, context);
                    if (const char* name = reinterpret_cast<const char*>(procs->pfnGetFileName(&param, context)))
                        written = name;
                    CString summary;
                    if (const char* text = reinterpret_cast<const char*>(procs->pfnGetSummary(&param, context)))
                        summary = text;
                }
                procs->pfnClose(&param, context);
            }
            ::FreeLibrary(module);
        }
    }
    if (succeeded && !written.IsEmpty()) {
        char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
        _splitpath(written, drive, dir, NULL, NULL);
        ::ShellExecuteA(source.hMainWnd, "open", written, NULL, CString(drive) + dir, SW_SHOWNORMAL);
    }
    ShowCursorFrameSilently(engine);
    return succeeded;
}

void RunMpegEncoderPlugin(const ExportSource& source, LPCTSTR lpszLibrary)
{
    CMltAvi* engine = source.pEngine;
    if (!engine)
        return;
    StopTimeline(source);

    const CString base = BaseName(source.strProjectPath);
    // A base name must fit its 260-byte fields whole: a cut one would name another file.
    if (base.GetLength() >= kWmxencNameBytes) {
        ShowError(ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    const int rate = ExportRate();
    const DWORD total = TotalSamples(engine, engine->GetFrameCount(), rate);

    WMXENC_PARAM param{};
    param.dwSize = sizeof param;
    param.dwVersion = kWmxencVersion;
    std::memcpy(param.szBaseName, static_cast<LPCTSTR>(base), base.GetLength());
    std::memcpy(param.szBaseName2, static_cast<LPCTSTR>(base), base.GetLength());
    param.nWidth = source.bWide ? (source.bPal ? 1024 : 856) : 720;
    param.nLines = Lines(source.bPal);
    param.bWide = source.bWide ? 1 : 0;
    param.nFrames = engine->GetFrameCount();
    param.pfnVideo = EncoderVideoCallback;
    param.nRate = rate;
    param.nTotalSamples = static_cast<int32_t>(total);
    param.pfnAudio = EncoderAudioCallback;

    if (!exporthost::PrepareSource(engine, source.bPal, total, FALSE))
        return;
    std::unique_ptr<BYTE[]> settings(new (std::nothrow) BYTE[kWmxencSettingsBytes]());
    if (!settings) {
        exporthost::ReleaseSource();
        return;
    }
    {
        BoardHeld held;
        HMODULE module = ::LoadLibraryA(lpszLibrary);
        if (!module) {
            ShowLastError();
        } else {
            WMXENCPROC showDialog = std::bit_cast<WMXENCPROC>(::GetProcAddress(module, "WMXENC_ShowDialog"));
            WMXENCPROC encode = showDialog ? std::bit_cast<WMXENCPROC>(::GetProcAddress(module, "WMXENC_Encode")) : NULL;
            if (!showDialog || !encode) {
                ShowLastError();
            } else if (showDialog(0, &param, settings.get(), source.hMainWnd) == 1) {
                int32_t chosen = 0;
                std::memcpy(&chosen, settings.get() + kWmxencSettingsRateOffset, sizeof chosen);
                param.nRate = chosen;
                const DWORD settled = TotalSamples(engine, engine->GetFrameCount(), chosen);
                param.nTotalSamples = static_cast<int32_t>(settled);
                g_state.totalSamples = settled;
                EncodingSetup setup(engine, chosen);
                encode(1, &param, settings.get(), source.hMainWnd);
            }
            ::FreeLibrary(module);
        }
    }
    ShowCursorFrameSilently(engine);
}
