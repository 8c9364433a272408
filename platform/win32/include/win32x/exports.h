// The module declaration and export table of a deliverable: its Windows file name, its entry
// point and what GetProcAddress finds in it. Write these at namespace scope in one of the
// library's (or program's) sources:
//
//     TAVIK_MODULE("kvtx32.dll", DllMain);             // or TAVIK_MODULE("zunedit.exe");
//     TAVIK_EXPORT(KvtGetVersion);                     // by its own name
//     TAVIK_EXPORT_AS("_TRQOpen@12", TRQOpen);          // under another (decorated) name
//     TAVIK_EXPORT_ORDINAL(11, "CreateSplash", CreateSplash);  // name and ordinal
//     TAVIK_EXPORT_NONAME(3, KVTConfigDoModal);        // by ordinal only
//     TAVIK_EXPORT(ExportProcs);                       // data: the address of the object
//     TAVIK_SHARED_SECTION(SharedFlags, g_flags);      // data every instance shares (below)
//
// The declarations register when the library is loaded, whether a program links it at build
// time or LoadLibrary opens it; each belongs to the library it is compiled into. Exported
// functions need no particular visibility: the table holds their addresses, so they may be static.
#pragma once

#include <win32/types.h>
#include <win32/libloaderapi.h>

#include <atomic>
#include <cstddef>
#include <type_traits>

// The entry point of a library. Declared hidden here so that each library's DllMain stays its
// own: otherwise the first DllMain loaded would stand in for every later one.
extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved)
    __attribute__((visibility("hidden")));

// Set by the C++ runtime in every library and program; its address tells which one a
// declaration belongs to.
extern "C" void* __dso_handle __attribute__((visibility("hidden")));

namespace win32::detail {

using DllEntryProc = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

class WIN32_CXXAPI ModuleDeclaration {
public:
    ModuleDeclaration(void* dso, const char* windowsName, DllEntryProc entry = nullptr);
    ~ModuleDeclaration();
    ModuleDeclaration(const ModuleDeclaration&) = delete;
    ModuleDeclaration& operator=(const ModuleDeclaration&) = delete;

private:
    void* dso_;
};

class WIN32_CXXAPI ExportDeclaration {
public:
    // name may be null (an export by ordinal only); ordinal 0 means none.
    ExportDeclaration(void* dso, const char* name, WORD ordinal, const void* address);
    ~ExportDeclaration();
    ExportDeclaration(const ExportDeclaration&) = delete;
    ExportDeclaration& operator=(const ExportDeclaration&) = delete;

private:
    void* dso_;
};

// A shared data section of a module (see TAVIK_SHARED_SECTION): what the loader attaches and
// detaches. The loader sets the address; the module reads it.
class WIN32_CXXAPI SharedSectionDeclaration {
public:
    SharedSectionDeclaration(void* dso, const char* name, size_t size);
    virtual ~SharedSectionDeclaration();
    SharedSectionDeclaration(const SharedSectionDeclaration&) = delete;
    SharedSectionDeclaration& operator=(const SharedSectionDeclaration&) = delete;

    const char* Name() const { return name_; }
    size_t Size() const { return size_; }
    // What the first process of the machine copies into a new section.
    virtual const void* Image() const = 0;
    void* Address() const { return address_.load(std::memory_order_acquire); }
    void SetAddress(void* address) { address_.store(address, std::memory_order_release); }

private:
    void* dso_;
    const char* name_;
    size_t size_;
    std::atomic<void*> address_{nullptr};
};

template <class T>
class SharedSection final : public SharedSectionDeclaration {
    static_assert(std::is_standard_layout_v<T>, "a shared section holds plain data");

public:
    using ImageProc = const T& (*)();
    SharedSection(void* dso, const char* name, ImageProc image = nullptr)
        : SharedSectionDeclaration(dso, name, sizeof(T)), image_(image)
    {
    }
    const void* Image() const override
    {
        if (image_)
            return &image_();
        static const T fresh{};
        return &fresh;
    }
    T* get() const { return static_cast<T*>(Address()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    ImageProc image_;
};

// A function's address as data: what the export table holds. Sources that refuse
// conditionally-supported casts (the class library's users) declare exports too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconditionally-supported"
template <class T>
const void* ExportAddress(T* symbol)
{
    return reinterpret_cast<const void*>(symbol);
}
#pragma GCC diagnostic pop

}  // namespace win32::detail

#define TAVIK_EXPORTS_CAT2(a, b) a##b
#define TAVIK_EXPORTS_CAT(a, b) TAVIK_EXPORTS_CAT2(a, b)
// Declarations are made before the library's other statics, so that they hold while those
// are made and destroyed, and before a program's start-up runs the entry points.
#define TAVIK_EXPORTS_PRIORITY __attribute__((init_priority(200)))

#define TAVIK_MODULE(windowsName, ...)                                                            \
    static ::win32::detail::ModuleDeclaration TAVIK_EXPORTS_CAT(tavik_module_, __COUNTER__)      \
        TAVIK_EXPORTS_PRIORITY{&__dso_handle, windowsName __VA_OPT__(, ) __VA_ARGS__}

#define TAVIK_EXPORT_ORDINAL(ordinal, name, symbol)                                               \
    static ::win32::detail::ExportDeclaration TAVIK_EXPORTS_CAT(tavik_export_, __COUNTER__)      \
        TAVIK_EXPORTS_PRIORITY{&__dso_handle, name, ordinal, ::win32::detail::ExportAddress(&symbol)}

#define TAVIK_EXPORT_AS(name, symbol) TAVIK_EXPORT_ORDINAL(0, name, symbol)
#define TAVIK_EXPORT(symbol) TAVIK_EXPORT_ORDINAL(0, #symbol, symbol)
#define TAVIK_EXPORT_NONAME(ordinal, symbol) TAVIK_EXPORT_ORDINAL(ordinal, nullptr, symbol)

// A shared data section: data of a library or program that every process of the machine root
// which loads it shares, as a section marked shared is on Windows (the instance flags of a
// program, the one-instance flag, a library's state across its clients). Write at namespace
// scope in one of the module's sources, beside its TAVIK_MODULE:
//
//     struct SharedFlags {
//         LONG instances = 0;   // the first process starts from a default-made SharedFlags
//         DWORD mainThread = 0;
//     };
//     TAVIK_SHARED_SECTION(SharedFlags, g_flags);
//     ... InterlockedIncrement(&g_flags->instances) ...
//
//     TAVIK_SHARED_SECTION(BoardState, g_state, InitialState);  // or from const BoardState& InitialState()
//
// The type is plain data (standard layout; fixed-width fields where other builds read it too).
// The loader attaches a library's sections before its DllMain hears DLL_PROCESS_ATTACH and
// detaches them after DLL_PROCESS_DETACH; a program's are attached at its start, before the
// libraries it links, and detached at its end. A section that cannot be had (one of another size
// is live: a different build of the module) fails the library's load, or the program's start,
// as an image that cannot be mapped does on Windows. The first process makes the section from
// the image; it goes with the last process that holds it, also when processes died. Several
// sections of one module are told apart by their variables' names.
#define TAVIK_SHARED_SECTION(Type, variable, ...)                                                 \
    ::win32::detail::SharedSection<Type> variable TAVIK_EXPORTS_PRIORITY {                         \
        &__dso_handle, #variable __VA_OPT__(, ) __VA_ARGS__                                       \
    }
