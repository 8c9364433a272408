// A program written to WinMain that links ModTest (and through it ModDep) at build time. It
// records its statics and its WinMain in the journal, between the libraries' attach and detach,
// and ends with the exit code named on its command line: "exit=N" returns it from WinMain,
// "exitprocess=N" ends through ExitProcess. "load=<name>" loads a library that it never frees;
// "tellcwd" records the current directory.
#include "journal.h"

#include <windows.h>
#include <win32x/exports.h>

#include <cstdlib>
#include <cstring>

extern "C" BOOL DepAttached();
extern "C" int ModTestUnlisted();

namespace {

struct ProgramStatics {
    ProgramStatics() { JournalAdd(std::string("program statics, libraries ") + (DepAttached() ? "ready" : "not ready")); }
    ~ProgramStatics() { JournalAdd(std::string("program statics end, libraries ") + (DepAttached() ? "ready" : "gone")); }
} g_statics;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    JournalAdd(std::string("WinMain [") + commandLine + "] " + path);
    if (std::strstr(commandLine, "tellcwd")) {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        JournalAdd(std::string("cwd ") + cwd);
    }
    if (const char* load = std::strstr(commandLine, "load=")) {
        std::string name(load + 5, std::strcspn(load + 5, " "));
        if (!LoadLibraryA(name.c_str()))
            JournalAdd("cannot load " + name);
    }
    if (const char* code = std::strstr(commandLine, "exitprocess="))
        ExitProcess(std::atoi(code + 12));
    const char* code = std::strstr(commandLine, "exit=");
    return (code ? std::atoi(code + 5) : 0) + ModTestUnlisted();
}

TAVIK_MODULE("ModTest_Prog.exe");
