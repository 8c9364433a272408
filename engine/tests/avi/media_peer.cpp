// A program of the suite as far as the media jobs' cross-process tests need one: it links
// kvtx32 and the engine, owns a window for job completions, and answers one line on standard
// output for every command line on standard input.
//   busy      the busy word of the shared state block, as this process sees it
//   start     starts a capture job that holds until "release"
//   release   lets the job end and waits for its completion message
#include "AVIThread.h"
#include "SharedStateBlock.h"

#include <kvtx32.h>

#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

bool g_done = false;

LRESULT CALLBACK Window(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == ID_MEDIA_CAPTURE_DONE) {
        g_done = true;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A capture whose body holds the job until it is released.
class HeldCapture : public CAVIThread {
public:
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~HeldCapture() override { CloseHandle(release); }

protected:
    void CaptureJob() override { WaitForSingleObject(release, 60000); }
};

}  // namespace

int main()
{
    InitializeCriticalSection(&MediaStopLock);
    WNDCLASSA c{};
    c.lpfnWndProc = Window;
    c.lpszClassName = "MediaPeer";
    RegisterClassA(&c);
    HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HeldCapture job;
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line) && line != "exit";) {
        std::ostringstream out;
        if (line == "busy") {
            out << "busy " << (sharedstate::IsBusy(CAVIThread::GetSharedState()) ? 1 : 0);
        } else if (line == "start") {
            g_done = false;
            out << "started " << job.StartJob(CAVIThread::modeCapture, "C:\\held.avi", 0, window);
        } else if (line == "release") {
            SetEvent(job.release);
            const DWORD start = GetTickCount();
            while ((!g_done || job.IsJobRunning()) && GetTickCount() - start < 30000) {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
                Sleep(1);
            }
            out << "done " << (g_done ? 1 : 0);
        } else {
            out << "unknown " << line;
        }
        std::cout << out.str() << std::endl;
    }
    DestroyWindow(window);
    DeleteCriticalSection(&MediaStopLock);
    return 0;
}
