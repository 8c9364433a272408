// Frames a second of a seamless capture run shown by the run dialog (its status refreshed on
// every driver callback), against the same job with no dialog, onto a memory file system
// (/dev/shm): three segments of PAL frames from the deck's generated tape on the in-process
// board.
//  - with the board's clock at twenty times real time (500 frames a second), as the daemon's
//    board runs with [Clock] Speed=20;
//  - with the board's clock moved as soon as the job is close behind it, so that the rate is the
//    job's own.
// Run by hand: editor_capture_dialog_bench (prints the figures and their ratios).
#include "BatchCaptureDlg.h"

#include "media_world_test.h"

#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

class CBenchApp : public CWinApp { };
CBenchApp theApp;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class CaptureDialogBench : public mediatest::MediaWorldTest {
protected:
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        root.appendMachineIni("[System]\nLanguage=1033\n");
        static int argc = 1;
        static char name[] = "editor_capture_dialog_bench";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        // The run's closing report is answered at once.
        boxes = std::make_unique<win32test::ScriptedMessageBoxes>();
        worldSettings.dv[0].deck.transport = dvworld::Transport::Play;
        Start(true);
        ASSERT_TRUE(KvtSetInputChannel(16));
        folder = "/dev/shm/tavik-capdlg-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        StopPacing();
        boxes.reset();
        std::filesystem::remove_all(folder);
        QApplication::processEvents();
        MediaWorldTest::TearDown();
    }
    std::string Windows(const std::string& name) const
    {
        std::string path = "Z:" + folder + "/" + name;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    // Board time at twenty times the wall clock, whatever the job does.
    void PaceAtSpeed20()
    {
        advanced = 0;
        const Clock::time_point start = Clock::now();
        PaceBy(
            [this, start] {
                if (double(advanced) >= 20.0 * Seconds(start) * 1000.0)
                    return false;
                ++advanced;
                return true;
            },
            std::chrono::microseconds(0));
    }
    // Board time moves while the board does not capture or the job is close behind it.
    void PaceByTheJob()
    {
        PaceBy([this] {
            if (KvtGetDriverState() != 2)
                return true;
            const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
            return lag <= 4 || lag >= 0x80000000u;
        });
    }

    // The run through the dialog; frames a second of wall time from the start to its end.
    double WithTheDialog(const char* stem)
    {
        CBatchCaptureDlg dlg(nullptr, CaptureRunSettings{});
        for (int i = 1; i <= 3; ++i)
            dlg.AddRun(Windows(stem + std::to_string(i) + ".avi").c_str(), -1, kFrames);
        const Clock::time_point t = Clock::now();
        const INT_PTR result = dlg.DoModal();
        const double seconds = Seconds(t);
        StopPacing();
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_Job.GetTotalCaptured(), 3 * kFrames);
        return double(dlg.m_Job.GetTotalCaptured()) / seconds;
    }
    // The same list as the job alone, its callbacks to the test's window.
    double WithoutADialog(const char* stem)
    {
        CMltAvi job;
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(job.AppendAviFile(Windows(stem + std::to_string(i) + ".avi").c_str(), -1, kFrames));
        const Clock::time_point t = Clock::now();
        EXPECT_TRUE(job.StartJob(CAVIThread::modeDeckCapture, "", 0, window.hwnd));
        while (job.IsJobRunning()) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = Seconds(t);
        StopPacing();
        EXPECT_EQ(job.GetTotalCaptured(), 3 * kFrames);
        return double(job.GetTotalCaptured()) / seconds;
    }

    static constexpr LONG kFrames = 500;
    std::atomic<uint64_t> advanced{0};
    std::string folder;
    std::unique_ptr<win32test::ScriptedMessageBoxes> boxes;
};

TEST_F(CaptureDialogBench, SeamlessRunWithTheDialogAgainstTheJobAlone)
{
    PaceAtSpeed20();
    const double alone20 = WithoutADialog("a");
    PaceAtSpeed20();
    const double dialog20 = WithTheDialog("b");
    std::printf("speed 20: %.1f frames/s with the run dialog, %.1f without: ratio %.3f\n", dialog20, alone20,
                dialog20 / alone20);
    PaceByTheJob();
    const double alone = WithoutADialog("c");
    PaceByTheJob();
    const double dialog = WithTheDialog("d");
    std::printf("as fast as the job: %.1f frames/s with the run dialog, %.1f without: ratio %.3f\n", dialog, alone,
                dialog / alone);
}

}  // namespace
