// "qmwmenc.dll": the encoder functions over FFmpeg, an MPEG-2 program stream with MPEG-2 video
// (at the record's width: 720, or 1024 / 856 in 16:9 editing) and MPEG-1 layer II audio.
#include "avwriter.h"
#include "dialog.h"

#include <exporters.h>
#include <win32x/exports.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The library's settings record (it belongs to the library; the editor reads only the rate).
struct Settings {
    // Thousands of bits per second; WMXENC_Encode replaces zero or less with 6000.
    int32_t kbits;
    // Padding that places rate: 4 bytes of kbits and 14 x 4 here put it at byte 60.
    int32_t reserved[14];
    int32_t rate;  // at kWmxencSettingsRateOffset, where the editor reads it
    char file[MAX_PATH];
};

Settings* SettingsOf(void* p) { return static_cast<Settings*>(p); }

// Reads the rate at the agreed byte offset, the same place as Settings::rate; memcpy makes no
// demand on the alignment of the caller's block.
int32_t ReadRate(const void* settings)
{
    int32_t rate = 0;
    std::memcpy(&rate, static_cast<const BYTE*>(settings) + kWmxencSettingsRateOffset, sizeof rate);
    return rate;
}

void WriteRate(void* settings, int32_t rate)
{
    std::memcpy(static_cast<BYTE*>(settings) + kWmxencSettingsRateOffset, &rate, sizeof rate);
}

std::string Counts(const WMXENC_PARAM* p)
{
    return "frames=" + std::to_string(p->nFrames) + " rate=" + std::to_string(p->nRate) +
           " total=" + std::to_string(p->nTotalSamples) + " width=" + std::to_string(p->nWidth) +
           " lines=" + std::to_string(p->nLines) + " wide=" + std::to_string(p->bWide);
}

// Also requires a terminating zero within szBaseName, because the dialog function builds a string
// from it and would otherwise read past the array.
bool Valid(const WMXENC_PARAM* p, const void* settings)
{
    return p && settings && p->dwSize == sizeof(WMXENC_PARAM) && p->dwVersion == kWmxencVersion &&
           std::memchr(p->szBaseName, 0, sizeof p->szBaseName);
}

}  // namespace

// The build stops if a changed member moves the rate away from the shared offset, or if the record
// outgrows the caller's block, which the dialog function clears by sizeof(Settings).
static_assert(offsetof(Settings, rate) == kWmxencSettingsRateOffset);
static_assert(sizeof(Settings) <= kWmxencSettingsBytes);

// Mode 0 belongs to this function and mode 1 to WMXENC_Encode. The settings block is written only
// after OK, so a refused or cancelled dialog leaves it as it was.
extern "C" int __cdecl WMXENC_ShowDialog(int nMode, WMXENC_PARAM* p, void* pSettings, HWND hwndMain)
{
    if (nMode != 0 || !Valid(p, pSettings)) {
        exporters::Log("qmwmenc dialog refused");
        return 0;
    }
    exporters::Log("qmwmenc dialog " + exporters::HostState() + " " + Counts(p));
    exporters::DialogValues values;
    values.file = std::string(p->szBaseName) + ".mpg";
    values.rate = p->nRate;
    // A value other than zero also makes the dialog show and read its bit rate field.
    values.kbits = 6000;
    if (!exporters::RunExportDialog("qmwmenc.dll", hwndMain, values)) {
        exporters::Log("qmwmenc dialog cancelled");
        return 0;
    }
    Settings* s = SettingsOf(pSettings);
    // Clearing comes first: strncpy copies at most MAX_PATH - 1 characters and relies on the last
    // byte being zero already.
    std::memset(s, 0, sizeof *s);
    std::strncpy(s->file, values.file.c_str(), sizeof s->file - 1);
    s->kbits = values.kbits;
    WriteRate(pSettings, values.rate);
    exporters::Log("qmwmenc dialog file=" + values.file + " rate=" + std::to_string(values.rate));
    return 1;
}

// Takes the file, bit rate and audio rate from the settings block and the rest from the record,
// then runs the whole export in this one call.
extern "C" int __cdecl WMXENC_Encode(int nMode, WMXENC_PARAM* p, void* pSettings, HWND)
{
    if (nMode != 1 || !Valid(p, pSettings))
        return 0;
    const Settings* s = SettingsOf(pSettings);
    exporters::Log("qmwmenc encode " + exporters::HostState() + " " + Counts(p));
    // A width other than 1024 or 856 is written as 720.
    const int width = p->nWidth == 1024 || p->nWidth == 856 ? p->nWidth : 720;
    exporters::FileSpec spec;
    spec.path = s->file;
    spec.container = exporters::Container::MpegPs;
    spec.width = width;
    spec.lines = p->nLines;
    // The standard follows from the line count: 576 gives 25 pictures a second, any other count
    // 30000/1001.
    spec.pal = p->nLines == 576;
    spec.wide = p->bWide != 0;
    // The rate picked in the dialog lives in the settings block; p->nRate was only its starting
    // value.
    spec.rate = ReadRate(pSettings);
    // Widened before multiplying and turned into bits: 6000 becomes 6000000.
    spec.videoBitRate = int64_t(s->kbits > 0 ? s->kbits : 6000) * 1000;
    exporters::FileWriter writer;
    if (!writer.Open(spec)) {
        exporters::Log(std::string("qmwmenc cannot create ") + spec.path);
        return 0;
    }
    // One buffer serves all pictures, 1440 x 576 = 829440 bytes for PAL; the callback fills it and
    // WriteVideo has converted it before the next call.
    std::vector<BYTE> picture(size_t(1440) * p->nLines);
    for (int32_t f = 0; f < p->nFrames; ++f) {
        if (!p->pfnVideo(static_cast<DWORD>(f), 0, 0, picture.data(), 0)) {
            exporters::Log("qmwmenc failed at frame " + std::to_string(f));
            writer.Abort();
            return 0;
        }
        // The writer scales the 720 pixels of the editor to the record's width.
        if (!writer.WriteVideo(picture.data())) {
            writer.Abort();
            return 0;
        }
    }
    // Two 16-bit samples for each pair, so the largest request fits.
    std::vector<int16_t> pairs(size_t(kExportMaxAudioRequest) * 2);
    for (DWORD at = 0; at < static_cast<DWORD>(std::max(p->nTotalSamples, 0));) {
        DWORD want = std::min<DWORD>(kExportMaxAudioRequest, static_cast<DWORD>(p->nTotalSamples) - at);
        // The callback returns the pairs it delivered, which may be fewer than wanted; the
        // position advances by that number, and 0 ends the sound early without failing the export.
        DWORD got = p->pfnAudio(at, want, reinterpret_cast<BYTE*>(pairs.data()));
        if (got == 0)
            break;
        if (!writer.WriteAudio(pairs.data(), static_cast<int>(got))) {
            writer.Abort();
            return 0;
        }
        at += got;
    }
    // On failure the writer has already deleted the file, so no Abort is needed here.
    if (!writer.Finish()) {
        exporters::Log("qmwmenc failed to finish");
        return 0;
    }
    exporters::Log(std::string("qmwmenc wrote ") + spec.path);
    return 1;
}

TAVIK_MODULE("qmwmenc.dll");
TAVIK_EXPORT(WMXENC_ShowDialog);
TAVIK_EXPORT(WMXENC_Encode);
