// Program start-up and end: the process attach of the libraries a program links at build time,
// their detach at exit, and the program's end when one of them refuses to initialise.
#include "modules/images.h"
#include "modules/loader.h"

#include <win32/winuser.h>
#include <win32x/machine.h>
#include <win32x/modules.h>
#include <win32x/process.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace win32::detail {
namespace {

using namespace modules;

// Every library still attached, the last attached first: the libraries that LoadLibrary opened
// and never freed, then the program's own.
void DetachAllAtExit()
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    SetExiting();
    std::vector<uintptr_t> bases = AttachedImages();
    for (auto it = bases.rbegin(); it != bases.rend(); ++it)
        if (Image* image = LookupModule(reinterpret_cast<HMODULE>(*it)))
            Detach(*image, kStaticOrExit);
}

void ReportStartupFailure(const std::string& library)
{
    std::string caption;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        caption = WindowsFileName(ProgramImage());
    }
    std::string text = "The library " + library + " failed to initialise. The program cannot start.";
    DebugLog(caption + ": " + text);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace

namespace modules {

void EnsureProcessExitHook()
{
    static std::once_flag once;
    std::call_once(once, [] { OnProcessExit(DetachAllAtExit); });
}

}  // namespace modules

bool AttachLinkedModules(std::string& failedModule)
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    ProgramImage();
    LayerImage();
    std::vector<Image*> linked;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        for (auto& [base, image] : Images())
            if (!image->linked && !image->attached && image->loadCount == 0)
                linked.push_back(image.get());
    }
    // The dynamic loader made the statics of a library's dependencies before its own, and with
    // them their declarations: the order of registration puts every library after those it needs.
    std::sort(linked.begin(), linked.end(), [](Image* a, Image* b) { return a->registered < b->registered; });
    for (size_t i = 0; i < linked.size(); ++i) {
        linked[i]->linked = true;
        if (Attach(*linked[i], kStaticOrExit))
            continue;
        {
            std::lock_guard<std::mutex> guard(TableLock());
            failedModule = WindowsFileName(*linked[i]);
        }
        // The libraries that did initialise are told the process ends, so that what they
        // share with other processes is left in order.
        for (size_t j = i; j-- > 0;)
            Detach(*linked[j], kStaticOrExit);
        return false;
    }
    return true;
}

void RunProgramStartup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string failed;
        if (!AttachLinkedModules(failed)) {
            ReportStartupFailure(failed);
            std::exit(kExitLibraryInitFailed);
        }
        // Made after the libraries' statics and before the program's: at exit the program's
        // statics go first, then the libraries hear their detach, then their statics go. The
        // hook for ExitProcess is made first, so that this one runs before it at exit.
        EnsureProcessExitHook();
        std::atexit(DetachAllAtExit);
    });
}

const char* SkipProgramName(const char* commandLine)
{
    if (!commandLine)
        return "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p > ' ')
            ++p;
    }
    while (*p && *p <= ' ')
        ++p;
    return reinterpret_cast<const char*>(p);
}

}  // namespace win32::detail
