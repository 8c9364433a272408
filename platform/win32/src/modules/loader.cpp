// LoadLibrary and FreeLibrary with load counts and entry points, GetProcAddress over the export
// tables, GetModuleHandle and GetModuleFileName.
//
// A library's load count holds its file open (the loader's own dlopen reference) and holds the
// counts of the libraries it links, as the images of a Windows process import each other: a
// library stays attached while any loaded library needs it.
#include "modules/images.h"
#include "modules/loader.h"

#include <win32/winerror.h>
#include <win32x/machine.h>
#include <win32x/modules.h>
#include <win32x/paths.h>
#include <win32x/process.h>
#include <win32x/threads.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso);

namespace fs = std::filesystem;

namespace win32::detail::modules {
namespace {

uint64_t g_attaches = 0;  // guarded by the loader lock
bool g_exiting = false;   // guarded by the loader lock

bool IsFile(const std::string& linuxPath)
{
    struct stat st{};
    return ::stat(linuxPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The libraries an image names as needed at link time that are images of the table.
std::vector<Image*> NeededImages(Image& image)
{
    std::vector<Image*> out;
    struct link_map* map = nullptr;
    if (!image.dlHandle || dlinfo(image.dlHandle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld)
        return out;
    const char* strtab = nullptr;
    std::vector<ElfW(Xword)> needed;
    for (const ElfW(Dyn)* dyn = map->l_ld; dyn->d_tag != DT_NULL; ++dyn) {
        if (dyn->d_tag == DT_STRTAB) {
            ElfW(Addr) addr = dyn->d_un.d_ptr;
            if (addr < map->l_addr)  // not relocated in place by the dynamic loader
                addr += map->l_addr;
            strtab = reinterpret_cast<const char*>(addr);
        } else if (dyn->d_tag == DT_NEEDED) {
            needed.push_back(dyn->d_un.d_val);
        }
    }
    if (!strtab)
        return out;
    for (ElfW(Xword) offset : needed) {
        void* handle = dlopen(strtab + offset, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            continue;
        struct link_map* dep = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &dep) == 0 && dep) {
            Dl_info info{};
            if (dladdr(dep->l_ld, &info)) {
                std::lock_guard<std::mutex> guard(TableLock());
                Image* found = FindImage(reinterpret_cast<uintptr_t>(info.dli_fbase));
                if (found && !found->isLayer && !found->isProgram)
                    out.push_back(found);
            }
        }
        dlclose(handle);
    }
    return out;
}

void CallEntry(Image& image, DWORD reason, LPVOID reserved, BOOL* result = nullptr)
{
    BOOL ok = image.entry ? image.entry(reinterpret_cast<HINSTANCE>(image.base), reason, reserved) : TRUE;
    if (result)
        *result = ok;
}

void ExitDetach(void* base);

void ExitDetach(void* base)
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    Image* image;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        image = FindImage(reinterpret_cast<uintptr_t>(base));
    }
    if (image && image->attached) {
        // Still attached while its statics go: the process is ending. Libraries that free
        // others from their detach keep their files until the end.
        SetExiting();
        Detach(*image, kStaticOrExit);
    }
}

// Threads that the layer starts tell the attached libraries, from the first one on.
[[gnu::constructor]] void InstallThreadHooks()
{
    AddThreadHooks(NotifyThreadAttach, NotifyThreadDetach);
}

}  // namespace

bool Attach(Image& image, LPVOID reserved)
{
    // Its shared sections are there before its entry point runs, as on Windows they are part of
    // the image that is mapped.
    if (!AttachSections(image))
        return false;
    image.attached = true;
    BOOL ok = TRUE;
    CallEntry(image, DLL_PROCESS_ATTACH, reserved, &ok);
    if (!ok) {
        // As on Windows, a library that refused its attach hears the detach before it goes.
        CallEntry(image, DLL_PROCESS_DETACH, reserved);
        DetachSections(image);
        image.attached = false;
        return false;
    }
    image.attachedAt = ++g_attaches;
    EnsureProcessExitHook();
    // The detach at exit must come before the library's statics are destroyed: a hook made now,
    // after they were all made, runs before them (and at its unload it finds nothing to do).
    if (!image.linked && image.dso && !image.exitHookSet) {
        image.exitHookSet = true;
        __cxa_atexit(ExitDetach, reinterpret_cast<void*>(image.base), image.dso);
    }
    return true;
}

void Detach(Image& image, LPVOID reserved)
{
    if (!image.attached)
        return;
    CallEntry(image, DLL_PROCESS_DETACH, reserved);
    DetachSections(image);
    image.attached = false;
}

void SetExiting()
{
    g_exiting = true;
}

ClockedRecursiveMutex& LoaderLock()
{
    static auto* lock = new ClockedRecursiveMutex;
    return *lock;
}

bool Acquire(Image& image)
{
    if (image.linked)
        return true;
    if (image.loadCount++ > 0)
        return true;
    if (!image.dlHandle)
        image.dlHandle = dlopen(image.linuxPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    for (Image* dep : NeededImages(image)) {
        if (!Acquire(*dep)) {
            Release(image);
            return false;
        }
        image.deps.push_back(dep->base);
    }
    if (!Attach(image, nullptr)) {
        Release(image);
        return false;
    }
    return true;
}

void Release(Image& image)
{
    if (image.linked || image.loadCount <= 0 || --image.loadCount > 0)
        return;
    Detach(image, g_exiting ? kStaticOrExit : nullptr);
    std::vector<uintptr_t> deps = std::move(image.deps);
    image.deps.clear();
    void* handle = image.dlHandle;
    image.dlHandle = nullptr;
    bool declared = image.dso != nullptr;
    uintptr_t base = image.base;
    if (!declared) {
        // An undeclared library leaves no trace that would drop it when it is unmapped.
        std::lock_guard<std::mutex> guard(TableLock());
        Images().erase(base);
    }
    // The library's statics go with its file, before the libraries it needs are released.
    if (handle && !g_exiting)
        dlclose(handle);
    for (auto it = deps.rbegin(); it != deps.rend(); ++it) {
        Image* dep;
        {
            std::lock_guard<std::mutex> guard(TableLock());
            dep = FindImage(*it);
        }
        if (dep)
            Release(*dep);
    }
}

bool ResolveModuleFile(const std::string& name, std::string& linuxPath, DWORD& error)
{
    size_t slash = name.find_last_of("\\/");
    bool hasPath = slash != std::string::npos || (name.size() >= 2 && name[1] == ':');
    size_t fileStart = slash != std::string::npos ? slash + 1 : (hasPath ? 2 : 0);
    std::string fileName = ModuleStem(name.substr(fileStart)) + ".so";
    std::vector<std::string> candidates;
    if (hasPath)
        candidates.push_back(name.substr(0, fileStart) + fileName);
    else {
        candidates.push_back(ToWindowsPath(ProgramFolder()) + "\\" + fileName);
        candidates.push_back("C:\\Windows\\System32\\" + fileName);
    }
    for (const std::string& candidate : candidates) {
        std::string path;
        DWORD pathError = 0;
        if (ToLinuxPath(candidate, path, pathError) && IsFile(path)) {
            linuxPath = path;
            return true;
        }
    }
    // A missing folder or drive is a missing module too, as LoadLibrary reports it.
    error = ERROR_MOD_NOT_FOUND;
    return false;
}

Image* LookupModule(HMODULE module)
{
    if (!module)
        return &ProgramImage();
    std::lock_guard<std::mutex> guard(TableLock());
    return FindImage(reinterpret_cast<uintptr_t>(module));
}

std::vector<uintptr_t> AttachedImages()
{
    std::vector<Image*> attached;
    std::lock_guard<std::mutex> guard(TableLock());
    for (auto& [base, image] : Images())
        if (image->attached)
            attached.push_back(image.get());
    std::sort(attached.begin(), attached.end(), [](Image* a, Image* b) { return a->attachedAt < b->attachedAt; });
    std::vector<uintptr_t> out;
    for (Image* image : attached)
        out.push_back(image->base);
    return out;
}

}  // namespace win32::detail::modules

using namespace win32::detail;
using namespace win32::detail::modules;

namespace win32::detail {

WIN32_CXXAPI bool TryWithLoaderLock(const std::function<void()>& work)
{
    std::unique_lock<ClockedRecursiveMutex> loader(LoaderLock(), std::try_to_lock);
    if (!loader.owns_lock())
        return false;
    work();
    return true;
}

}  // namespace win32::detail

namespace {

// The Linux path of a loaded module (linked, or loaded and not yet freed) whose Windows name has
// the stem of name; empty when there is none.
std::string LoadedModulePath(const std::string& name)
{
    std::string stem = ModuleStem(name);
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    std::lock_guard<std::mutex> guard(TableLock());
    const Image* best = nullptr;
    for (auto& [base, image] : Images()) {
        if (image->isProgram || image->isLayer || (!image->linked && image->loadCount <= 0))
            continue;
        if (!EqualNoCase(ModuleStem(WindowsFileName(*image)), stem))
            continue;
        if (!best || image->registered < best->registered)
            best = image.get();
    }
    return best ? best->linuxPath : std::string();
}

// The file a machine installed under a module's Windows name (machine.ini [Modules], as
// "kvtx32.dll=kvtx32rt.dll"); empty when none is listed. A listed file is a bare name, found as
// bare names are: an entry with a folder or drive in it is not taken.
std::string InstalledModuleFile(const std::string& name)
{
    // The last entry of the name counts, as for every machine setting.
    const std::string stem = ModuleStem(name);
    std::string listed;
    for (auto& [key, file] : MachineSection("Modules"))
        if (EqualNoCase(ModuleStem(key), stem))
            listed = file;
    return listed.find_first_of("\\/:") != std::string::npos ? std::string() : listed;
}

}  // namespace

WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = lpLibFileName;
    if (name.find_first_of("\\/:") == std::string::npos && IsLayerModuleName(name))
        return reinterpret_cast<HMODULE>(LayerImage().base);
    std::string path;
    DWORD error = 0;
    // A bare name names a module of that name that is loaded already, wherever it was loaded
    // from, before the folders are searched, as on Windows.
    // Else a module the machine installed under that name stands for it.
    std::string file = name;
    if (name.find_first_of("\\/:") == std::string::npos) {
        path = LoadedModulePath(name);
        if (path.empty())
            if (std::string installed = InstalledModuleFile(name); !installed.empty())
                file = installed;
    }
    if (path.empty() && !ResolveModuleFile(file, path, error)) {
        SetLastError(error);
        return nullptr;
    }

    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        std::string text = why ? why : "";
        DebugLog("LoadLibrary " + name + ": " + text);
        // A library that is there but needs one that is not fails as a missing module.
        bool missingDependency = text.find("cannot open shared object file") != std::string::npos &&
                                 text.compare(0, path.size(), path) != 0;
        SetLastError(missingDependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    Image* image = ImageOfHandle(handle);
    if (!image) {
        dlclose(handle);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    if (image->linked || image->loadCount > 0 || image->dlHandle)
        dlclose(handle);  // the loader's reference is held already
    else
        image->dlHandle = handle;
    HMODULE module = reinterpret_cast<HMODULE>(image->base);
    if (!Acquire(*image)) {
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return module;
}

WIN32_API HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    if (hFile || (dwFlags & ~DWORD(LOAD_WITH_ALTERED_SEARCH_PATH))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(lpLibFileName);
}

WIN32_API BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    Image* image = hLibModule ? LookupModule(hLibModule) : nullptr;
    if (!image || (!image->linked && image->loadCount <= 0)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    Release(*image);
    return TRUE;
}

WIN32_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    bool byOrdinal = IS_INTRESOURCE(lpProcName);
    bool layer = false;
    const void* address = nullptr;
    bool found = WithImage(hModule, [&](const Image& image) {
        layer = image.isLayer;
        if (byOrdinal) {
            auto it = image.byOrdinal.find(LOWORD(reinterpret_cast<ULONG_PTR>(lpProcName)));
            if (it != image.byOrdinal.end())
                address = image.exports[it->second].address;
        } else if (lpProcName) {
            auto it = image.byName.find(lpProcName);
            if (it != image.byName.end())
                address = image.exports[it->second].address;
        }
    });
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (layer && !byOrdinal && lpProcName) {
        // The layer's own C functions, by their names; a name without its A or W form finds the A
        // form. Only what the layer itself defines counts, not what it links.
        const Image& self = LayerImage();
        for (std::string name : {std::string(lpProcName), std::string(lpProcName) + "A"}) {
            void* symbol = dlsym(self.dlHandle, name.c_str());
            Dl_info info{};
            if (symbol && dladdr(symbol, &info) && reinterpret_cast<uintptr_t>(info.dli_fbase) == self.base) {
                address = symbol;
                break;
            }
        }
    }
    if (!address)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return const_cast<void*>(address);
}

WIN32_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(ProgramImage().base);
    std::string name = lpModuleName;
    bool hasPath = name.find_first_of("\\/:") != std::string::npos;
    if (!hasPath && IsLayerModuleName(name))
        return reinterpret_cast<HMODULE>(LayerImage().base);
    std::string path;
    DWORD error = 0;
    if (hasPath && !ResolveModuleFile(name, path, error)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string stem = ModuleStem(name);
    ProgramImage();  // in the table before it is searched
    std::lock_guard<std::mutex> guard(TableLock());
    const Image* best = nullptr;
    for (auto& [base, image] : Images()) {
        bool match = hasPath ? image->linuxPath == Canonical(path)
                             : EqualNoCase(ModuleStem(WindowsFileName(*image)), stem) ||
                                   EqualNoCase(ModuleStem(fs::path(image->linuxPath).filename().string()), stem);
        if (match && (!best || image->registered < best->registered))
            best = image.get();
    }
    if (!best) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(best->base);
}

WIN32_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path = win32::detail::ModuleWindowsPath(hModule);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A short buffer gets as much as fits and always its terminator.
    DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), nSize - 1));
    memcpy(lpFilename, path.data(), n);
    lpFilename[n] = '\0';
    if (n < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return n;
}

WIN32_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule)
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    Image* image = hLibModule ? LookupModule(hLibModule) : nullptr;
    if (!image) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    image->threadCalls = false;
    return TRUE;
}

namespace win32::detail {

std::string ModuleWindowsPath(HMODULE module)
{
    std::string folder, name;
    if (!WithImage(module, [&](const Image& image) {
            folder = fs::path(image.linuxPath).parent_path().string();
            name = WindowsFileName(image);
        }))
        return "";
    return ToWindowsPath(folder) + "\\" + name;
}

std::string ProgramWindowsPath(uint32_t pid, uint64_t startTime)
{
    if (!IsProcessAlive(pid, startTime))
        return "";
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    // The process may end meanwhile and its id go to another: asked again after the link is read.
    if (ec || program.empty() || !IsProcessAlive(pid, startTime))
        return "";
    return ToWindowsPath(program.parent_path().string()) + "\\" + ModuleStem(program.filename().string()) + ".exe";
}

std::string ModuleLinuxPath(HMODULE module)
{
    std::string path;
    WithImage(module, [&](const Image& image) { path = image.linuxPath; });
    return path;
}

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return nullptr;
    uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    if (base == ProgramImage().base || base == LayerImage().base)
        return reinterpret_cast<HMODULE>(base);
    std::lock_guard<std::mutex> guard(TableLock());
    return FindImage(base) ? reinterpret_cast<HMODULE>(base) : nullptr;
}

namespace {

// An entry point may load or free libraries, so each image is looked up again before its call.
void NotifyThread(DWORD reason)
{
    std::lock_guard<ClockedRecursiveMutex> loader(LoaderLock());
    std::vector<uintptr_t> bases = AttachedImages();
    if (reason == DLL_THREAD_DETACH)
        std::reverse(bases.begin(), bases.end());
    for (uintptr_t base : bases) {
        Image* image = LookupModule(reinterpret_cast<HMODULE>(base));
        if (image && image->attached && image->threadCalls)
            CallEntry(*image, reason, nullptr);
    }
}

}  // namespace

void NotifyThreadAttach()
{
    NotifyThread(DLL_THREAD_ATTACH);
}

void NotifyThreadDetach()
{
    NotifyThread(DLL_THREAD_DETACH);
}

}  // namespace win32::detail
