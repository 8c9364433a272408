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
//
// The declarations register when the library is loaded, whether a program links it at build
// time or LoadLibrary opens it; each belongs to the library it is compiled into. Exported
// functions need no particular visibility: the table holds their addresses, so they may be static.
#pragma once

#include <win32/types.h>
#include <win32/libloaderapi.h>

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
