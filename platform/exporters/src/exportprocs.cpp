// "expasf.dll" and "expqt.dll": the export procedure table over FFmpeg. EXPORT_QUICKTIME
// makes the QuickTime library (Motion JPEG and big-endian PCM in a QuickTime movie), else the
// ASF one (MPEG-4 part 2 and PCM in an ASF file).
#include "avwriter.h"
#include "dialog.h"

#include <exporters.h>
#include <win32x/exports.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

#ifdef EXPORT_QUICKTIME
// Exports a project through a table of procedures that share one Context, created by Open and
// handed back to the host as an opaque number. Setup asks for the file name and rate, and Encode
// needs that name, so it has to come after Setup. Encode pulls pictures and then sound from the
// host's callbacks into a FileWriter and completes the file itself. The name and summary can be
// fetched until Close deletes the Context.
constexpr const char* kModule = "expqt.dll";
constexpr const char* kName = "expqt";
constexpr const char* kExtension = ".mov";
constexpr exporters::Container kContainer = exporters::Container::QuickTime;
#else
constexpr const char* kModule = "expasf.dll";
constexpr const char* kName = "expasf";
constexpr const char* kExtension = ".asf";
constexpr exporters::Container kContainer = exporters::Container::Asf;
#endif

struct Context {
    // Chosen in Setup; written and summary are filled only after a complete export, so they stay
    // empty after a failed first one.
    std::string file;
    std::string written;
    std::string summary;
};

Context* Of(DWORD_PTR context) { return reinterpret_cast<Context*>(context); }

std::string Counts(const EXPORT_PARAM* p)
{
    return "frames=" + std::to_string(p->nFrames) + " rate=" + std::to_string(p->nRate) +
           " total=" + std::to_string(p->nTotalSamples) + " lines=" + std::to_string(p->nLines) +
           " wide=" + std::to_string(p->bWide);
}

// The project's path with the library's extension in place of its own.
std::string DefaultFile(const char* project)
{
    std::string path = project ? project : "";
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('\\');
    // Only a dot after the last backslash starts an extension: in "C:\a.b\film" the dot belongs to
    // the folder and nothing is cut. A null project gives the bare extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + kExtension;
}

DWORD_PTR WINAPI Open(EXPORT_PARAM* p)
{
    // The size fields show that host and library agree on the layout of both records; no other
    // field is used before this check.
    if (!p || p->dwSize != sizeof(EXPORT_PARAM) || !p->pCallbacks || p->pCallbacks->dwSize != sizeof(EXPORT_CALLBACKS)) {
        exporters::Log(std::string(kName) + " open refused");
        return 0;
    }
    exporters::Log(std::string(kName) + " open " + Counts(p));
    // With nothrow a failed allocation becomes 0, the same answer as a refusal, instead of an
    // exception crossing into the host.
    Context* c = new (std::nothrow) Context;
    return reinterpret_cast<DWORD_PTR>(c);
}

DWORD_PTR WINAPI Setup(EXPORT_PARAM* p, DWORD_PTR context)
{
    exporters::DialogValues values;
    values.file = DefaultFile(p->pszProjectPath);
    values.rate = p->nRate;
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(p->hwndMain));
    if (!exporters::RunExportDialog(kModule, owner, values)) {
        exporters::Log(std::string(kName) + " dialog cancelled");
        return 0;
    }
    Of(context)->file = values.file;
    // The chosen rate goes back into the host's record, where Encode reads it.
    p->nRate = values.rate;
    exporters::Log(std::string(kName) + " dialog file=" + values.file + " rate=" + std::to_string(values.rate));
    return 1;
}

DWORD_PTR WINAPI Query(EXPORT_PARAM*, DWORD_PTR) { return 1; }

DWORD_PTR WINAPI Encode(EXPORT_PARAM* p, DWORD_PTR context)
{
    Context* c = Of(context);
    exporters::Log(std::string(kName) + " encode " + exporters::HostState() + " " + Counts(p));
    exporters::FileSpec spec;
    spec.path = c->file;
    spec.container = kContainer;
    spec.width = 720;
    spec.lines = p->nLines;
    spec.pal = p->bPal != 0;
    spec.wide = p->bWide != 0;
    spec.rate = p->nRate;
    exporters::FileWriter writer;
    // The writer has already cleaned up after itself here; spec is this function's own copy, so
    // its path is still there for the log.
    if (!writer.Open(spec)) {
        exporters::Log(std::string(kName) + " cannot create " + spec.path);
        return 0;
    }
    for (int32_t f = 0; f < p->nFrames; ++f) {
        const BYTE* picture = p->pCallbacks->pfnVideo(static_cast<DWORD>(f));
        // A null picture from the host ends the export just as a failed write does, and the
        // partial file is deleted.
        if (!picture || !writer.WriteVideo(picture)) {
            exporters::Log(std::string(kName) + " failed at frame " + std::to_string(f));
            writer.Abort();
            return 0;
        }
    }
    // Positions count sample pairs. A negative total is raised to 0 first, since as a DWORD it
    // would be a huge number.
    for (DWORD at = 0; at < static_cast<DWORD>(std::max(p->nTotalSamples, 0));) {
        DWORD count = std::min<DWORD>(kExportMaxAudioRequest, static_cast<DWORD>(p->nTotalSamples) - at);
        // count goes in as the number wanted and comes back as the number delivered: asked for
        // 1000 and given 400, the next request starts 400 further on.
        const BYTE* data = p->pCallbacks->pfnAudio(at, &count);
        // Sound that ends early is no failure; the file is finished with what has arrived.
        if (!data || count == 0)
            break;
        if (!writer.WriteAudio(reinterpret_cast<const int16_t*>(data), static_cast<int>(count))) {
            writer.Abort();
            return 0;
        }
        at += count;
    }
    if (!writer.Finish()) {
        exporters::Log(std::string(kName) + " failed to finish");
        return 0;
    }
    c->written = c->file;
    c->summary = std::string(kName) + ": " + std::to_string(p->nFrames) + " frames, " + std::to_string(p->nRate) + " Hz";
    exporters::Log(std::string(kName) + " wrote " + c->written);
    return 1;
}

// Encode has already completed and closed the file, so nothing is left to do.
DWORD_PTR WINAPI Finish(EXPORT_PARAM*, DWORD_PTR) { return 0; }
// The pointer refers to the string inside the Context: it is valid until Close, and a later
// successful Encode may change it.
DWORD_PTR WINAPI GetFileName(EXPORT_PARAM*, DWORD_PTR context)
{
    return reinterpret_cast<DWORD_PTR>(Of(context)->written.c_str());
}
DWORD_PTR WINAPI GetSummary(EXPORT_PARAM*, DWORD_PTR context)
{
    return reinterpret_cast<DWORD_PTR>(Of(context)->summary.c_str());
}
// After this the context number and the pointers from GetFileName and GetSummary are dead.
DWORD_PTR WINAPI Close(EXPORT_PARAM*, DWORD_PTR context)
{
    exporters::Log(std::string(kName) + " close " + exporters::HostState());
    delete Of(context);
    return 0;
}

}  // namespace

// Filled by position, so the order must match the members of EXPORT_PROCS.
EXPORT_PROCS ExportProcs = {nullptr, Open, Setup, Query, Encode, Finish, GetFileName, GetSummary, Close};

TAVIK_MODULE(kModule);
TAVIK_EXPORT(ExportProcs);
