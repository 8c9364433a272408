// The test export library: the nine-slot table and the two encoder functions, scripted.
#include "exptest.h"

#include <win32x/exports.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// One record carries both the test's instructions and what the library saw, shared by the entries,
// the encoder functions and Pull. Results are appended, so a test assigns a fresh ExpTestScript
// before a second run; otherwise the earlier calls and samples stay in front.
ExpTestScript g_script;

ExpTestProbe g_probe = nullptr;

void Note(int call) { g_script.calls.push_back(call); }

DWORD_PTR WINAPI Open(EXPORT_PARAM* p)
{
    Note(1);
    g_script.paramAtOpen = *p;
    // The record copied above holds only the pointer, so the text is kept separately for checks
    // after the export.
    g_script.projectPath = p->pszProjectPath ? p->pszProjectPath : "";
    return g_script.openResult;
}

DWORD_PTR WINAPI Setup(EXPORT_PARAM* p, DWORD_PTR)
{
    Note(2);
    // A negative value leaves the host's number alone; zero would be written.
    if (g_script.setupFrames >= 0)
        p->nFrames = g_script.setupFrames;
    if (g_script.setupRate >= 0)
        p->nRate = g_script.setupRate;
    return g_script.setupResult;
}

DWORD_PTR WINAPI Query(EXPORT_PARAM*, DWORD_PTR)
{
    Note(3);
    return g_script.queryResult;
}

void Pull(int lines, const std::function<const BYTE*(DWORD)>& picture,
          const std::function<DWORD(DWORD, DWORD, int16_t*)>& audio, DWORD total)
{
    for (DWORD f : g_script.frames) {
        const BYTE* p = picture(f);
        g_script.pictures.push_back(p != nullptr);
        if (p && g_script.firstPicture.empty())
            g_script.firstPicture.assign(p, p + size_t(1440) * lines);
    }
    std::vector<int16_t> buffer;
    auto ask = [&](DWORD start, DWORD count) {
        // One spare pair, and room for at least one, keeps the pointer valid even for a count of
        // 0.
        buffer.assign(size_t(std::max<DWORD>(count, 1)) * 2 + 2, 0);
        DWORD got = audio(start, count, buffer.data());
        g_script.audioCounts.push_back(got);
        // The reported count may exceed the request, so it is capped before reading the buffer.
        g_script.samples.insert(g_script.samples.end(), buffer.begin(), buffer.begin() + size_t(std::min(got, count)) * 2);
        return got;
    };
    for (auto [start, count] : g_script.audio)
        ask(start, count);
    if (g_script.wholeAudio)
        for (DWORD at = 0; at < total;) {
            DWORD got = ask(at, g_script.wholeRequest);
            if (got == 0)
                break;
            // Advances by what was delivered, not requested: with 76800 pairs and requests of 6000
            // answered by 4000, nineteen rounds reach 76000 and the last yields 800.
            at += got;
        }
}

}  // namespace

extern "C" {

void ExpTestSetProbe(ExpTestProbe probe) { g_probe = probe; }
ExpTestScript* ExpTestGetScript() { return &g_script; }

}

namespace {

DWORD_PTR WINAPI Encode(EXPORT_PARAM* p, DWORD_PTR)
{
    Note(4);
    g_script.paramAtEncode = *p;
    g_script.callbacksSize = p->pCallbacks ? p->pCallbacks->dwSize : 0;
    // Runs before the first callback, while the host is still inside its encoding call.
    if (g_probe)
        g_probe(&g_script);
    EXPORT_CALLBACKS* cb = p->pCallbacks;
    Pull(
        p->nLines, [&](DWORD f) { return cb->pfnVideo(f); },
        [&](DWORD start, DWORD count, int16_t* out) {
            // In and out: the request goes in, the delivered count comes back. A pair is two
            // 16-bit samples, hence 4 bytes.
            DWORD n = count;
            const BYTE* data = cb->pfnAudio(start, &n);
            if (data)
                std::memcpy(out, data, size_t(std::min(n, count)) * 4);
            return n;
        },
        static_cast<DWORD>(p->nTotalSamples));
    return g_script.encodeResult;
}

DWORD_PTR WINAPI Finish(EXPORT_PARAM*, DWORD_PTR)
{
    Note(5);
    return 0;
}
DWORD_PTR WINAPI GetFileName(EXPORT_PARAM*, DWORD_PTR)
{
    Note(6);
    // Points into the script's own string, so it holds only until fileName is changed or the
    // script is reset.
    return reinterpret_cast<DWORD_PTR>(g_script.fileName.c_str());
}
DWORD_PTR WINAPI GetSummary(EXPORT_PARAM*, DWORD_PTR)
{
    Note(7);
    return reinterpret_cast<DWORD_PTR>("test export");
}
DWORD_PTR WINAPI Close(EXPORT_PARAM*, DWORD_PTR)
{
    Note(8);
    return 0;
}

int __cdecl ShowDialog(int, WMXENC_PARAM* p, void* settings, HWND)
{
    Note(10);
    g_script.encoderParam = *p;
    std::memcpy(static_cast<BYTE*>(settings) + kWmxencSettingsRateOffset, &g_script.dialogRate, 4);
    return g_script.dialogResult;
}

int __cdecl EncodeMpeg(int, WMXENC_PARAM* p, void*, HWND)
{
    Note(11);
    // Replaces the copy taken by ShowDialog, so after a full run the test sees the record as it
    // was at encoding.
    g_script.encoderParam = *p;
    if (g_probe)
        g_probe(&g_script);
    std::vector<BYTE> frame(size_t(1440) * p->nLines);
    // Here the callback fills the caller's buffer and returns a flag, which is turned into the
    // pointer or null that Pull expects.
    Pull(
        p->nLines, [&](DWORD f) { return p->pfnVideo(f, 0, 0, frame.data(), 0) ? frame.data() : nullptr; },
        [&](DWORD start, DWORD count, int16_t* out) { return p->pfnAudio(start, count, reinterpret_cast<BYTE*>(out)); },
        static_cast<DWORD>(p->nTotalSamples));
    return 0;
}

}  // namespace

// Each entry's index equals the number it notes, with slot 0 empty. The table is not const because
// a test clears a slot and restores it.
EXPORT_PROCS ExportProcs = {nullptr, Open, Setup, Query, Encode, Finish, GetFileName, GetSummary, Close};

TAVIK_MODULE("exptest.dll");
TAVIK_EXPORT(ExportProcs);
TAVIK_EXPORT_AS("WMXENC_ShowDialog", ShowDialog);
TAVIK_EXPORT_AS("WMXENC_Encode", EncodeMpeg);
TAVIK_EXPORT(ExpTestGetScript);
TAVIK_EXPORT(ExpTestSetProbe);
