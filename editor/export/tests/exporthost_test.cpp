// The editor's export hosts against the test export library in the machine's system folder:
// the records it is given, the order of its entries and what each refusal skips, the board
// and the engine around the encoding call, the pictures and audio of the callbacks (with the
// ends of the timeline and of the ring), and the failures the host reports.
#include "export_fixture.h"
#include "exptest.h"

#include <SharedStateBlock.h>
#include <kvtx32.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace mltavitest;
using namespace exporttest;

bool Busy() { return sharedstate::IsBusy(sharedstate::Block(enginetest::CommonMemory())); }

void Probe(ExpTestScript* s)
{
    s->busyAtEncode = Busy() ? 1 : 0;
    s->windowAtEncode = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_callbackWindow));
    s->rateCodeAtEncode = CAVIThread::GetAudioRateCode();
}

std::string SystemText(DWORD error)
{
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                             nullptr);
    std::string s = n ? std::string(text) : "";
    if (text)
        LocalFree(text);
    return s;
}

class ExportHost : public ExportTimelineTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        const std::string system = root.driveC() + "/Windows/System32";
        std::filesystem::create_directories(system);
        std::filesystem::copy_file(EXPTEST_LIBRARY, system + "/exptest.so");
        library = ::LoadLibraryA("exptest.dll");
        ASSERT_NE(library, nullptr);
        script = std::bit_cast<ExpTestScriptProc>(::GetProcAddress(library, "ExpTestGetScript"))();
        *script = ExpTestScript{};
        std::bit_cast<ExpTestSetProbeProc>(::GetProcAddress(library, "ExpTestSetProbe"))(Probe);
        procs = reinterpret_cast<EXPORT_PROCS*>(::GetProcAddress(library, "ExportProcs"));
        ASSERT_NE(procs, nullptr);
        // Two clips of 20 frames.
        MakeTimeline(2, 20);
    }
    void TearDown() override
    {
        if (library)
            ::FreeLibrary(library);
        ExportTimelineTest::TearDown();
    }

    HMODULE library = nullptr;
    ExpTestScript* script = nullptr;
    EXPORT_PROCS* procs = nullptr;
};

TEST_F(ExportHost, TheLibraryGetsTheRecordsAndPullsEveryPictureAndPairInTurn)
{
    script->frames = {0, 25, 39, 40, 1000};
    script->wholeAudio = true;
    script->wholeRequest = 6000;
    EXPECT_TRUE(RunExportPlugin(source, "exptest.dll"));
    EXPECT_EQ(script->calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    const EXPORT_PARAM& p = script->paramAtOpen;
    EXPECT_EQ(p.dwSize, sizeof(EXPORT_PARAM));
    EXPECT_EQ(script->projectPath, "C:\\clips\\Untitled.tsm");
    EXPECT_EQ(p.hwndMain, 0x4321u);
    EXPECT_EQ(p.nWidth, 720);
    EXPECT_EQ(p.nLines, 576);
    EXPECT_EQ(p.nPitch, 1440);
    EXPECT_EQ(p.bPal, 1);
    EXPECT_EQ(p.bWide, 0);
    EXPECT_EQ(p.nFrames, 40);
    EXPECT_EQ(p.nRate, 48000);
    EXPECT_EQ(p.nChannels, 2);
    EXPECT_EQ(p.nTotalSamples, 40 * 1920);
    EXPECT_EQ(p.nSafeWidth, 672);
    EXPECT_EQ(p.nSafeHeight, 538);
    EXPECT_EQ(script->callbacksSize, sizeof(EXPORT_CALLBACKS));

    // During the encoding: the board held, no callback window, the 48 kHz code.
    EXPECT_EQ(script->busyAtEncode, 1);
    EXPECT_EQ(script->windowAtEncode, 0u);
    EXPECT_EQ(script->rateCodeAtEncode, 48000);
    // Afterwards all is as it was.
    EXPECT_FALSE(Busy());
    EXPECT_EQ(g_callbackWindow, kMainWindow);
    EXPECT_EQ(CAVIThread::GetAudioRateCode(), 48000);

    // A picture for every frame of the timeline, none at or past its end.
    EXPECT_EQ(script->pictures, (std::vector<bool>{true, true, true, false, false}));
    ASSERT_EQ(script->firstPicture.size(), size_t(1440) * 576);
    auto marks = AverageMarks([&](int x, int y) { return int(script->firstPicture[(size_t(y) * 720 + x) * 2]); });
    EXPECT_NEAR(marks.first, FileMark(0), 2);
    EXPECT_NEAR(marks.second, FrameMark(0), 2);

    // Requests of 6000: 4000 delivered and written back each time, the last one cut to what is
    // left (800) and so written back.
    ASSERT_GE(script->audioCounts.size(), 2u);
    EXPECT_EQ(script->audioCounts.front(), 4000u);
    EXPECT_EQ(script->audioCounts.back(), 800u);
    const std::vector<int16_t> want = TimelineAudio();
    ASSERT_EQ(want.size(), size_t(40) * 1920 * 2);
    ASSERT_EQ(script->samples.size(), want.size());
    EXPECT_TRUE(std::equal(script->samples.begin(), script->samples.end(), want.begin()));
}

TEST_F(ExportHost, EachRefusalSkipsWhatFollowsIt)
{
    const struct {
        const char* name;
        void (*set)(ExpTestScript&);
        std::vector<int> calls;
        bool ok;
    } cases[] = {
        {"entry 1 refuses", [](ExpTestScript& s) { s.openResult = 0; }, {1}, false},
        {"entry 2 cancels", [](ExpTestScript& s) { s.setupResult = 0; }, {1, 2, 8}, false},
        {"entry 3 declines", [](ExpTestScript& s) { s.queryResult = 0; }, {1, 2, 3, 5, 6, 7, 8}, false},
        {"entry 4 fails", [](ExpTestScript& s) { s.encodeResult = 0; }, {1, 2, 3, 4, 5, 6, 7, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *script = ExpTestScript{};
        c.set(*script);
        script->fileName = "C:\\clips\\out.asf";
        win32test::ScriptedMessageBoxes boxes;
        EXPECT_EQ(RunExportPlugin(source, "exptest.dll"), c.ok);
        EXPECT_EQ(script->calls, c.calls);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_FALSE(Busy());
        EXPECT_EQ(g_callbackWindow, kMainWindow);
    }
}

TEST_F(ExportHost, ANullSlotOrAMissingLibraryIsReportedAndNothingRuns)
{
    {
        win32test::ScriptedMessageBoxes boxes;
        EXPORTENTRYPROC kept = procs->pfnGetSummary;
        procs->pfnGetSummary = nullptr;
        EXPECT_FALSE(RunExportPlugin(source, "exptest.dll"));
        procs->pfnGetSummary = kept;
        EXPECT_TRUE(script->calls.empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Load error EXP***.DLL");
        EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    }
    for (bool mpeg : {false, true}) {
        SCOPED_TRACE(mpeg);
        win32test::ScriptedMessageBoxes boxes;
        if (mpeg)
            RunMpegEncoderPlugin(source, "nothere.dll");
        else
            EXPECT_FALSE(RunExportPlugin(source, "nothere.dll"));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, SystemText(ERROR_MOD_NOT_FOUND));
        EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        EXPECT_FALSE(Busy());
        EXPECT_EQ(g_callbackWindow, kMainWindow);
    }
}

// Entry 2 may change the frame count and the rate: the total follows, 32 kHz runs as its 16-bit
// code while encoding, and the program's code is back afterwards.
TEST_F(ExportHost, TheRateAndCountOfEntryTwoSettleTheTotal)
{
    CAVIThread::SetAudioRateCode(32012);
    script->setupFrames = 30;
    script->wholeAudio = true;
    EXPECT_TRUE(RunExportPlugin(source, "exptest.dll"));
    EXPECT_EQ(script->paramAtOpen.nRate, 32000);
    EXPECT_EQ(script->paramAtOpen.nTotalSamples, 40 * 1280);
    EXPECT_EQ(script->paramAtEncode.nTotalSamples, 30 * 1280);
    EXPECT_EQ(script->rateCodeAtEncode, 32016);
    EXPECT_EQ(CAVIThread::GetAudioRateCode(), 32012);
    EXPECT_EQ(script->samples.size(), size_t(30) * 1280 * 2);

    *script = ExpTestScript{};
    CAVIThread::SetAudioRateCode(0);
    script->setupRate = 44100;
    EXPECT_TRUE(RunExportPlugin(source, "exptest.dll"));
    EXPECT_EQ(script->paramAtOpen.nRate, 48000);
    EXPECT_EQ(script->paramAtEncode.nTotalSamples, 40 * 1764);
    EXPECT_EQ(script->rateCodeAtEncode, 44100);
    // A program without a rate code runs at 48 kHz from the first export on.
    EXPECT_EQ(CAVIThread::GetAudioRateCode(), 48000);
}

TEST_F(ExportHost, TheEncoderGetsItsRecordAndRequestsLargerThanTheRingAreMet)
{
    source.strProjectPath = "D:\\work\\a.tsm";
    source.bWide = TRUE;
    script->dialogRate = 48000;
    script->frames = {0, 39, 40};
    script->audio = {{0, 60000}, {60000, 60000}, {76800, 10}};
    RunMpegEncoderPlugin(source, "exptest.dll");
    EXPECT_EQ(script->calls, (std::vector<int>{10, 11}));
    const WMXENC_PARAM& p = script->encoderParam;
    EXPECT_EQ(p.dwSize, sizeof(WMXENC_PARAM));
    EXPECT_EQ(p.dwVersion, 0x10023u);
    EXPECT_STREQ(p.szBaseName, "D:\\work\\a");
    EXPECT_STREQ(p.szBaseName2, "D:\\work\\a");
    EXPECT_EQ(p.nWidth, 1024);
    EXPECT_EQ(p.nLines, 576);
    EXPECT_EQ(p.bWide, 1);
    EXPECT_EQ(p.nFrames, 40);
    EXPECT_EQ(p.nRate, 48000);
    EXPECT_EQ(p.nTotalSamples, 40 * 1920);
    EXPECT_EQ(script->busyAtEncode, 1);
    EXPECT_EQ(script->windowAtEncode, 0u);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(script->pictures, (std::vector<bool>{true, true, false}));
    // 60000 pairs at once, then what is left, then nothing past the total.
    EXPECT_EQ(script->audioCounts, (std::vector<DWORD>{60000, 16800, 0}));
    const std::vector<int16_t> want = TimelineAudio();
    ASSERT_EQ(script->samples.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), script->samples.begin()));
}

TEST_F(ExportHost, TheEncoderDialogsAnswerAndBaseNames)
{
    // Cancelled: no encoding.
    script->dialogResult = 0;
    RunMpegEncoderPlugin(source, "exptest.dll");
    EXPECT_EQ(script->calls, (std::vector<int>{10}));
    EXPECT_STREQ(script->encoderParam.szBaseName, "C:\\clips\\Untitled");
    EXPECT_EQ(script->encoderParam.nWidth, 720);

    // The chosen rate goes into the record and the total; NTSC widths in 16:9.
    *script = ExpTestScript{};
    script->dialogRate = 32000;
    CAVIThread::SetAudioRateCode(48000);
    RunMpegEncoderPlugin(source, "exptest.dll");
    EXPECT_EQ(script->encoderParam.nRate, 32000);
    EXPECT_EQ(script->encoderParam.nTotalSamples, 40 * 1280);
    EXPECT_EQ(script->rateCodeAtEncode, 32016);
    EXPECT_EQ(CAVIThread::GetAudioRateCode(), 48000);

    // A base name that does not fit its 260 bytes ends the export before any library runs.
    *script = ExpTestScript{};
    win32test::ScriptedMessageBoxes boxes;
    source.strProjectPath = ("C:\\" + std::string(292, 'x') + "\\a.tsm").c_str();
    RunMpegEncoderPlugin(source, "exptest.dll");
    EXPECT_TRUE(script->calls.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, SystemText(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(Busy());
    // The export procedures take the long path whole.
    EXPECT_TRUE(RunExportPlugin(source, "exptest.dll"));
    EXPECT_EQ(script->projectPath, std::string(source.strProjectPath));
}

TEST_F(ExportHost, CommandsNeedALibraryAClipASecondAndNoCaptureOrTitleEditor)
{
    EXPECT_TRUE(CanExportTimeline(TRUE, &engine, TRUE, FALSE));
    EXPECT_FALSE(CanExportTimeline(FALSE, &engine, TRUE, FALSE));
    EXPECT_FALSE(CanExportTimeline(TRUE, &engine, TRUE, TRUE));
    for (DWORD state : {1u, 2u, 3u}) {
        enginetest::SetDriverState(state);
        EXPECT_FALSE(CanExportTimeline(TRUE, &engine, TRUE, FALSE)) << state;
    }
    enginetest::SetDriverState(4);
    EXPECT_TRUE(CanExportTimeline(TRUE, &engine, TRUE, FALSE));
    enginetest::SetDriverState(0);
    g_syncRec = TRUE;
    EXPECT_FALSE(CanExportTimeline(TRUE, &engine, TRUE, FALSE));
    g_syncRec = FALSE;
    // A second of the standard at least: 24 PAL frames are too few, 25 enough.
    ASSERT_TRUE(engine.SetClipInOut(1, 0, 3, 0));
    EXPECT_EQ(engine.GetFrameCount(), 24);
    EXPECT_FALSE(CanExportTimeline(TRUE, &engine, TRUE, FALSE));
    ASSERT_TRUE(engine.SetClipInOut(1, 0, 4, 0));
    EXPECT_EQ(engine.GetFrameCount(), 25);
    EXPECT_TRUE(CanExportTimeline(TRUE, &engine, TRUE, FALSE));
    EXPECT_FALSE(CanExportTimeline(TRUE, &engine, FALSE, FALSE));  // NTSC needs 30
    CMltAvi empty;
    EXPECT_FALSE(CanExportTimeline(TRUE, &empty, TRUE, FALSE));
    EXPECT_TRUE(IsExportLibraryPresent("exptest.dll"));
    EXPECT_FALSE(IsExportLibraryPresent("nothere.dll"));
}

}  // namespace
