// Figures of the capture program on the board's daemon, in one run:
//  - frames a second of a capture of the deck on DV1 with the board's clock at twenty times real
//    time: the engine's capture job alone (in this process), then the same through Zun Video
//    (its window, panes and slider taking every frame report and interrupt meanwhile);
//  - the program's processor time over ten seconds of idle live picture.
// Run by hand in a fresh machine root: TAVIK_ROOT=$(mktemp -d) zunvideo_bench [frames].
#include <AVIThread.h>

#include <kvtx32.h>
#include <windows.h>
#include <win32x/machine.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Folder()
{
    char self[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
}

bool SetSpeed(const std::string& speed)
{
    const bool ok = std::system((Folder() + "/kvtxboard set Clock.Speed=" + speed + " >/dev/null").c_str()) == 0;
    if (!ok)
        std::printf("the board's clock could not be set to %s\n", speed.c_str());
    return ok;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// User and system time of a process, in seconds.
double CpuSeconds(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& t) {
        return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000;
    // The machine root is the layer's (TAVIK_ROOT, read as the process starts): a fresh one.
    const std::string root = win32::detail::MachineRoot();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::ofstream(root + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nTransport=play\n";

    // The engine's job alone.
    if (!VPOpen(0)) {
        std::printf("no board\n");
        return 1;
    }
    KvtSetInputChannel(16);
    double engineRate = 0;
    {
        CAVIThread job;
        job.SetCaptureLimit(static_cast<LONG>(frames));
        SetSpeed("20");
        const auto start = Clock::now();
        if (job.StartJob(CAVIThread::modeCapture, "C:\\engine.avi", 0, NULL)) {
            while (job.IsJobRunning()) {
                MSG msg;
                while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
                    DispatchMessage(&msg);
                Sleep(1);
            }
            engineRate = double(job.GetFrameCount()) / Seconds(start);
            std::printf("engine's capture job alone: %ld frames at %.1f frames/s\n", long(job.GetFrameCount()), engineRate);
        }
        SetSpeed("1");
        job.OpenAvi("", FALSE);
    }
    VPClose();

    // The program, started as the suite starts its programs.
    std::filesystem::create_directories(root + "/drive_c/Windows");
    std::ofstream(root + "/drive_c/Windows/zunvideo.ini")
        << "[Config]\nCreateNewFileName=1\nOpenDir=C:\\\nInputChannel=16\nEnableCapEndFrame=1\nCaptureEndFrame="
        << frames << "\nWindowWidth=760\nWindowHeight=700\n";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = "zunvideo.exe";
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        std::printf("the program could not be started\n");
        return 1;
    }
    CloseHandle(pi.hThread);
    HWND w = NULL;
    for (int i = 0; i < 6000 && w == NULL; ++i) {
        w = FindWindowA(NULL, "Untitled - Zun Video");
        if (w == NULL)
            w = FindWindowA(NULL, "Zun Video");
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0)
            break;
    }
    if (w == NULL) {
        std::printf("the program did not come up\n");
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    Sleep(3000);  // the first paint and the live picture
    SetSpeed("20");
    const std::string log = root + "/messagebox.log";
    const auto start = Clock::now();
    PostMessageA(w, WM_COMMAND, 32777, 0);
    while (Read(log).find("captured") == std::string::npos && Seconds(start) < 600)
        Sleep(5);
    const double programRate = double(frames) / Seconds(start);
    SetSpeed("1");
    std::printf("capture through Zun Video: %ld frames at %.1f frames/s (%.0f %% of the job alone)\n", frames,
                programRate, engineRate > 0 ? 100 * programRate / engineRate : 0.0);

    // Idle live picture.
    Sleep(1000);
    const double before = CpuSeconds(pi.hProcess);
    Sleep(10000);
    const double after = CpuSeconds(pi.hProcess);
    const double cpu = (after - before) / 10.0 * 100;
    std::printf("Zun Video idle with the live picture: %.1f %% of one processor over 10 s\n", cpu);
    PostMessageA(w, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hProcess);
    return 0;
}
