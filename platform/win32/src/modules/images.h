// The loader's table of images: every library and program in the process that declared a
// module or exports, the layer itself, and libraries that LoadLibrary opened without a
// declaration. An image is keyed by its base address, which is also its HMODULE.
#pragma once

#include <win32x/clock.h>
#include <win32x/exports.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win32::detail::modules {

struct Export {
    std::string name;  // empty: by ordinal only
    WORD ordinal = 0;  // 0: by name only
    const void* address = nullptr;
};

struct Image {
    uintptr_t base = 0;
    void* dso = nullptr;        // the image's runtime handle, for its exit hook (null: undeclared)
    std::string linuxPath;
    std::string windowsName;    // as declared; empty when the image declared no module
    DllEntryProc entry = nullptr;
    bool isProgram = false;
    bool isLayer = false;
    uint64_t registered = 0;    // order of first registration: the loader's order of initialisation

    std::vector<Export> exports;
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<WORD, size_t> byOrdinal;

    // Loader state, guarded by the loader lock.
    bool linked = false;        // linked at build time (or the program, or the layer): never unloaded
    bool attached = false;
    bool threadCalls = true;
    bool exitHookSet = false;
    long loadCount = 0;
    uint64_t attachedAt = 0;    // order of attach
    void* dlHandle = nullptr;   // the loader's own reference while loaded
    std::vector<uintptr_t> deps;  // images whose load counts this one holds
};

// The table lock guards the map, the names and the exports; it is never held while an entry
// point, a dlopen or a dlclose runs. The loader lock (recursive: entry points load and free
// libraries) serialises loading, unloading and every entry-point call.
win32::detail::ClockedRecursiveMutex& LoaderLock();
std::mutex& TableLock();
std::map<uintptr_t, std::unique_ptr<Image>>& Images();

// The image at a base (the table lock held), or null.
Image* FindImage(uintptr_t base);

// The image a dlopen handle names, entered into the table when it declared nothing.
Image* ImageOfHandle(void* handle);

// The layer's and the program's images, made on first use.
Image& LayerImage();
Image& ProgramImage();

// Windows file name of an image: the declared name, else the file's stem with ".dll" (".exe"
// for the program).
std::string WindowsFileName(const Image& image);

// A name without the Windows or Linux extension that maps to our files (".dll", ".drv",
// ".prm", ".exe", ".so"); a trailing dot goes too.
std::string ModuleStem(const std::string& fileName);

// "Kernel32.dll", "user32" ...: the system libraries whose functions the layer provides.
bool IsLayerModuleName(const std::string& name);

// A Linux path with links and "." or ".." resolved, as images keep their paths.
std::string Canonical(const std::string& path);

bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace win32::detail::modules
