// The idle update pass of a frame whose toolbar has 60 command buttons, against dispatching 60
// WM_NULL messages through the queue; and the CPU time an idle program uses while it waits.
// Run by hand: out/release/bin/mfc_framework_bench.
#include <afxwin.h>

#include "testroot.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Command ids 33000 to 33059, one per button; the message map ranges include both ends, hence
// kFirst + kCount - 1.
constexpr UINT kFirst = 33000, kCount = 60;

class CBenchApp : public CWinApp { };
CBenchApp theApp;

class CBenchFrame : public CFrameWnd {
public:
    CToolBar m_bar;
    int runs = 0;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base class goes first, and -1 from either step makes the window's creation fail.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        UINT ids[kCount];
        for (UINT i = 0; i < kCount; ++i)
            ids[i] = kFirst + i;
        if (!m_bar.Create(this) || !m_bar.SetButtons(ids, kCount))
            return -1;
        return 0;
    }
    afx_msg void OnRange(UINT) { ++runs; }
    // Odd ids are enabled and even ones disabled: 33000 is greyed, 33001 is live, 30 of each.
    afx_msg void OnUpdateRange(UINT id, CCmdUI* pCmdUI) { pCmdUI->Enable((id & 1) != 0); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBenchFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND_RANGE(kFirst, kFirst + kCount - 1, OnRange)
    ON_UPDATE_COMMAND_UI_RANGE(kFirst, kFirst + kCount - 1, OnUpdateRange)
END_MESSAGE_MAP()

CBenchFrame* MakeFrame()
{
    // Made with new because a CFrameWnd deletes itself once its window is destroyed; callers end
    // with DestroyWindow and must not use the pointer afterwards.
    auto* f = new CBenchFrame;
    f->Create(nullptr, "bench");
    f->ShowWindow(SW_SHOW);
    // OnIdle updates the thread's main window, so IdleCpu's idle passes depend on this.
    theApp.m_pMainWnd = f;
    return f;
}

void BM_IdleUpdatePass60(benchmark::State& state)
{
    win32test::ScopedMachineRoot root;
    CBenchFrame* f = MakeFrame();
    // Called directly, so no queue traffic is counted in the pass.
    for (auto _ : state)
        f->OnUpdateControlBars();
    f->DestroyWindow();
    MSG m;
    // Drops what is left, including the WM_QUIT posted when the main window goes; left queued, it
    // would end IdleCpu's loop at once.
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}
BENCHMARK(BM_IdleUpdatePass60);

void BM_Dispatch60Null(benchmark::State& state)
{
    win32test::ScopedMachineRoot root;
    CBenchFrame* f = MakeFrame();
    MSG m;
    for (auto _ : state) {
        // One iteration is 60 posts plus the retrieval and dispatch that empty the queue again.
        for (UINT i = 0; i < kCount; ++i)
            ::PostMessageA(f->m_hWnd, WM_NULL, 0, 0);
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&m);
    }
    f->DestroyWindow();
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}
BENCHMARK(BM_Dispatch60Null);

// The CPU time of the program's loop over a wait with nothing to do (a timer ends it).
void IdleCpu(int seconds)
{
    win32test::ScopedMachineRoot root;
    CBenchFrame* f = MakeFrame();
    ::SetTimer(f->m_hWnd, 1, static_cast<UINT>(seconds * 1000), nullptr);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    MSG m;
    for (;;) {
        LONG count = 0;
        // PM_NOREMOVE leaves a waiting message for GetMessage below, which blocks once OnIdle
        // returns 0. The count restarts at 0 after each dispatched message.
        while (!::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && theApp.OnIdle(count++)) {}
        if (!::GetMessageA(&m, nullptr, 0, 0) || m.message == WM_TIMER)
            break;
        ::DispatchMessageA(&m);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    // User plus system time. The microsecond difference may be negative and still sums correctly:
    // 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
    double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                 ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;
    std::printf("idle frame with a bar: %.3f s CPU over %.1f s (%.2f%% of one core)\n", cpu, wall, 100 * cpu / wall);
    f->DestroyWindow();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmark filter was given, adding about ten seconds.
    IdleCpu(10);
    return 0;
}
