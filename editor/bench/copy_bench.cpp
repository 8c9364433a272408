// Figures of a 3000-frame PAL clip copied into a new AVI file: the copy job alone, waited for
// in a plain loop, against the same job run by the save clip dialog, which follows its progress
// on screen (offscreen Qt) until it closes itself. Both copies read the same source in the same
// run, alternately, three times each. A timing program: it prints its figures and asserts none.
#include "CreateAviDialog.h"

#include <CopyThread.h>

#include "avi_fixture.h"
#include "board_stub.h"
#include "usertest.h"

#include <winqt/winqt.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

class CCopyBenchApp : public CWinApp { };
CCopyBenchApp theApp;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class CopyBench : public usertest::UserTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "editor_copy_bench";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        root.appendMachineIni("[System]\nLanguage=1033\n");
        enginetest::SetBoardAdjustments(1, 0);
        std::filesystem::create_directories(root.driveC() + "/caps");
    }
    void TearDown() override { QApplication::processEvents(); }
    std::string Linux(const std::string& name) const { return root.driveC() + "/caps/" + name; }
};

TEST_F(CopyBench, Figures)
{
    const LONG frames = 3000;
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi "
                                    "-i sine=frequency=600:sample_rate=48000 -frames:v 3000 -t 120 -ac 2 "
                                    "-pix_fmt yuv420p -c:v dvvideo -c:a pcm_s16le '" + Linux("source.avi") + "'"));
    std::vector<double> alone, dialog;
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove(Linux("alone.avi"));
        std::filesystem::remove(Linux("dialog.avi"));
        {
            CCopyThread copy;
            copy.SetSource("C:\\caps\\source.avi", 0, frames - 1);
            const Clock::time_point start = Clock::now();
            ASSERT_TRUE(copy.StartJob(CCopyThread::modeFullCopy, "C:\\caps\\alone.avi", 0, NULL));
            while (copy.IsJobRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            alone.push_back(Seconds(start));
        }
        {
            CCreateAviDialog dlg;
            const Clock::time_point start = Clock::now();
            ASSERT_TRUE(dlg.SetupJob("C:\\caps\\source.avi", 0, frames - 1, "C:\\caps\\dialog.avi", FALSE));
            ASSERT_EQ(dlg.DoModal(), IDOK);
            dialog.push_back(Seconds(start));
        }
        ASSERT_EQ(std::filesystem::file_size(Linux("alone.avi")), std::filesystem::file_size(Linux("dialog.avi")));
    }
    const double a = *std::min_element(alone.begin(), alone.end());
    const double d = *std::min_element(dialog.begin(), dialog.end());
    std::printf("copy of %ld PAL frames, best of 3: job alone %.2f s (%.0f frames/s), through the save clip dialog "
                "%.2f s (%.0f frames/s); the dialog costs %+.1f%%\n",
                static_cast<long>(frames), a, frames / a, d, frames / d, (d / a - 1) * 100);
    for (int i = 0; i < 3; ++i)
        std::printf("  round %d: alone %.2f s, dialog %.2f s\n", i + 1, alone[i], dialog[i]);
    for (const char* name : {"source.avi", "alone.avi", "dialog.avi"})
        std::filesystem::remove(Linux(name));
}

}  // namespace
