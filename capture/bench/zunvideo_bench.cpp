// Figures of the capture program on the board's daemon, in one run:
//  - frames a second of a capture of the deck on DV1 with the board's clock at twenty times real
//    time: the engine's capture job alone (in this process), then the same through Zun Video
//    (its window, panes and slider taking every frame report and interrupt meanwhile);
//  - the program's processor time over ten seconds of idle live picture.
// Run by hand: zunvideo_bench [frames] (prints the figures).
#include <AVIThread.h>

#include <kvtx32.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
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

// User and system ticks of a process.
long long CpuTicks(pid_t pid)
{
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

}  // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000;
    char root[] = "/tmp/zunvideo-bench-XXXXXX";
    if (mkdtemp(root) == nullptr)
        return 1;
    setenv("TAVIK_ROOT", root, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::ofstream(std::string(root) + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nTransport=play\n";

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

    // The program.
    std::ofstream(std::string(root) + "/drive_c/Windows/zunvideo.ini")
        << "[Config]\nCreateNewFileName=1\nOpenDir=C:\\\nInputChannel=16\nEnableCapEndFrame=1\nCaptureEndFrame="
        << frames << "\nWindowWidth=760\nWindowHeight=700\n";
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string program = Folder() + "/zunvideo";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    HWND w = NULL;
    for (int i = 0; i < 6000 && w == NULL; ++i) {
        w = FindWindowA(NULL, "Untitled - Zun Video");
        if (w == NULL)
            w = FindWindowA(NULL, "Zun Video");
        Sleep(10);
    }
    if (w == NULL) {
        std::printf("the program did not come up\n");
        kill(pid, SIGKILL);
        return 1;
    }
    Sleep(3000);  // the first paint and the live picture
    SetSpeed("20");
    const std::string log = std::string(root) + "/messagebox.log";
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
    const long long before = CpuTicks(pid);
    Sleep(10000);
    const long long after = CpuTicks(pid);
    const double cpu = double(after - before) / double(sysconf(_SC_CLK_TCK)) / 10.0 * 100;
    std::printf("Zun Video idle with the live picture: %.1f %% of one processor over 10 s\n", cpu);
    PostMessageA(w, WM_CLOSE, 0, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    std::system(("rm -rf '" + std::string(root) + "'").c_str());
    return 0;
}
