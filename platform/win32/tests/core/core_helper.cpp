// A second process for the cross-process tests. The first argument says what to do; the test
// and the helper meet through named objects of the machine root both share.
#include <windows.h>
#include <win32x/machine.h>
#include <win32x/process.h>
#include <win32x/shared.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void Signal(const char* name)
{
    HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (e) {
        SetEvent(e);
        CloseHandle(e);
    }
}

// Blocks until the test sets the named manual-reset event "quit".
void WaitForQuit()
{
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, "quit");
    WaitForSingleObject(quit, INFINITE);
}

std::string RootFile(const char* name)
{
    return win32::detail::MachineRoot() + "/" + name;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "hold-mutex" && argc > 2) {
        // Takes the named mutex argv[2], says "ready" and keeps it until killed or told to quit.
        HANDLE m = CreateMutexA(nullptr, TRUE, argv[2]);
        if (!m || GetLastError() == ERROR_ALREADY_EXISTS)
            return 3;
        Signal("ready");
        WaitForQuit();
        return 0;
    }
    if (what == "hoard") {
        // Makes events until the layer refuses one, writes "<count> <error>" to <root>/hoard.txt,
        // says "ready" and keeps them until told to quit.
        unsigned count = 0;
        while (CreateEventA(nullptr, TRUE, FALSE, nullptr))
            ++count;
        DWORD error = GetLastError();
        std::ofstream(RootFile(argc > 2 ? argv[2] : "hoard.txt")) << count << " " << error << "\n";
        Signal("ready");
        WaitForQuit();
        return 0;
    }
    if (what == "arrive") {
        // Counts itself in on the semaphore "arrived" and stays until told to quit.
        HANDLE arrived = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, "arrived");
        if (!arrived || !ReleaseSemaphore(arrived, 1, nullptr))
            return 3;
        WaitForQuit();
        return 0;
    }
    if (what == "probe-tables" && argc > 2) {
        // Makes an object and looks for a window, so that both machine tables are searched and
        // written, then sets the event argv[2].
        HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!made)
            return 3;
        if (FindWindowA(nullptr, "no window has this title"))
            return 4;
        CloseHandle(made);
        Signal(argv[2]);
        return 0;
    }
    if (what == "winexec" && argc > 2) {
        // Starts the rest of the command line as a program: the code WinExec gave is the exit code.
        std::string line;
        for (int i = 2; i < argc; ++i)
            line += std::string(i > 2 ? " " : "") + argv[i];
        return static_cast<int>(WinExec(line.c_str(), SW_SHOW));
    }
    if (what == "set-event" && argc > 2) {
        Signal(argv[2]);
        return 0;
    }
    if (what == "section" && argc > 3) {
        // Attaches the shared section of library argv[2], writes "created" or "attached" and what
        // the section held to <root>/section-<argv[3]>.txt, stores argv[3], says "ready" and stays.
        char image[64] = "initial";
        bool created = false;
        char* section = static_cast<char*>(win32::detail::AttachSharedSection(argv[2], image, sizeof image, &created));
        if (!section)
            return 3;
        {
            std::ofstream out(RootFile((std::string("section-") + argv[3] + ".txt").c_str()));
            out << (created ? "created" : "attached") << " " << section << "\n";
        }
        std::snprintf(section, sizeof image, "%s", argv[3]);
        Signal("ready");
        WaitForQuit();
        win32::detail::DetachSharedSection(argv[2], section);
        return 0;
    }
    if (what == "cmdline") {
        // Writes its command line and its arguments, one per line, to <root>/cmdline.txt.
        std::ofstream out(RootFile("cmdline.txt"));
        out << GetCommandLineA() << "\n";
        for (int i = 2; i < argc; ++i)
            out << argv[i] << "\n";
        return 0;
    }
    if (what == "exit" && argc > 2) {
        // Ends with ExitProcess(code) after its exit hook wrote <root>/exit-hook.txt.
        win32::detail::OnProcessExit([] { std::ofstream(RootFile("exit-hook.txt")) << "ran\n"; });
        ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)));
    }
    if (what == "return" && argc > 2) {
        // Returns from main; the exit hook still runs.
        win32::detail::OnProcessExit([] { std::ofstream(RootFile("exit-hook.txt")) << "ran\n"; });
        return std::atoi(argv[2]);
    }
    if (what == "wait") {
        // Registers an exit hook, says "ready" and waits for "quit" (or to be terminated).
        win32::detail::OnProcessExit([] { std::ofstream(RootFile("exit-hook.txt")) << "ran\n"; });
        Signal("ready");
        WaitForQuit();
        return 0;
    }
    if (what == "write-mapping" && argc > 3) {
        // Writes argv[3] at offset 65536 of the named mapping argv[2].
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, argv[2]);
        if (!m)
            return 3;
        char* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 65536, 0));
        if (!view)
            return 4;
        std::strcpy(view, argv[3]);
        UnmapViewOfFile(view);
        CloseHandle(m);
        return 0;
    }
    std::fprintf(stderr, "core_helper: unknown request\n");
    return 2;
}
