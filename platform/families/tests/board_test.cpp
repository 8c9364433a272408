// The Kelbrin-RT family's core library over its simulated board, loaded by name as the realtime
// layer loads it: the counter on the layer's clock at the standard's rate, the output holding at
// the committed limit, stepped by hand, and the output record (log and WAVE file).
#include <families/audioarea.h>
#include <families/board.h>

#include <testroot.h>

#include <win32/libloaderapi.h>
#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One pointer per library entry the tests call. All start null, so a test that binds only some of
// them must call only those.
struct Core {
    HMODULE module = nullptr;
    BOOL(WINAPI* VPOpen)(DWORD) = nullptr;
    DWORD(WINAPI* KvtGetDriverState)(void) = nullptr;
    DWORD(WINAPI* KvtGetAdjustment)(DWORD) = nullptr;
    BOOL(WINAPI* RtuGetVideoDMAInfo)(LPVOID, DWORD*) = nullptr;
    BOOL(WINAPI* RtuBeginPlayback)(void) = nullptr;
    BOOL(WINAPI* RtuStartPlayback)(void) = nullptr;
    BOOL(WINAPI* RtuStopPlayback)(void) = nullptr;
    BOOL(WINAPI* RtuEndPlayback)(void) = nullptr;
    DWORD(WINAPI* RtuGetPlaybackFrame)(void) = nullptr;
    LPVOID(WINAPI* RtuGetPlaybackFrameAddr)(DWORD) = nullptr;
    DWORD(WINAPI* RtuSetPlaybackFrame)(DWORD) = nullptr;
    BOOL(WINAPI* RtuGetPlaybackError)(void) = nullptr;
    BOOL(WINAPI* RtuClearPlaybackError)(void) = nullptr;
};

// F is deduced from the field passed in, so the cast takes that field's exact signature. A name
// the library does not export leaves the field null rather than failing here.
template <class F>
void Bind(HMODULE m, const char* name, F& f)
{
    f = reinterpret_cast<F>(GetProcAddress(m, name));
}

class FamilyBoardTest : public win32test::MachineRootTest
{
protected:
    // The settings go into the machine's ini before the library is loaded, so they are in place
    // whenever the library reads them. A test has to call this before it touches any pointer in
    // core.
    void Load(const std::string& machineIni)
    {
        root.appendMachineIni(machineIni);
        core.module = LoadLibraryA("klbcore.dll");
        ASSERT_NE(core.module, nullptr);
        HMODULE m = core.module;
        Bind(m, "VPOpen", core.VPOpen);
        Bind(m, "KvtGetDriverState", core.KvtGetDriverState);
        Bind(m, "KvtGetAdjustment", core.KvtGetAdjustment);
        Bind(m, "RtuGetVideoDMAInfo", core.RtuGetVideoDMAInfo);
        Bind(m, "RtuBeginPlayback", core.RtuBeginPlayback);
        Bind(m, "RtuStartPlayback", core.RtuStartPlayback);
        Bind(m, "RtuStopPlayback", core.RtuStopPlayback);
        Bind(m, "RtuEndPlayback", core.RtuEndPlayback);
        Bind(m, "RtuGetPlaybackFrame", core.RtuGetPlaybackFrame);
        Bind(m, "RtuGetPlaybackFrameAddr", core.RtuGetPlaybackFrameAddr);
        Bind(m, "RtuSetPlaybackFrame", core.RtuSetPlaybackFrame);
        Bind(m, "RtuGetPlaybackError", core.RtuGetPlaybackError);
        Bind(m, "RtuClearPlaybackError", core.RtuClearPlaybackError);
        ASSERT_TRUE(core.RtuClearPlaybackError) << "every entry bound";
        ASSERT_TRUE(core.VPOpen(0));
    }
    void TearDown() override
    {
        // The module is null when loading failed or a test never called Load. Otherwise this
        // balances the one LoadLibraryA in Load.
        if (core.module)
            FreeLibrary(core.module);
    }
    std::filesystem::path Folder() const { return std::filesystem::path(root.path()) / "families" / "klb"; }
    // Frame n: its picture marked, its audio area holding pairs (n, -n).
    void Fill(uint32_t n, int pairs)
    {
        auto* picture = static_cast<uint8_t*>(core.RtuGetPlaybackFrameAddr(n));
        // Marks 16 lines of 1440 bytes, 23040 in all. The mark is n + 1 so that frame 0 differs
        // from zeroed memory.
        std::memset(picture, int(n + 1), 720 * 2 * 16);
        std::vector<int16_t> audio(size_t(pairs) * 2);
        for (int k = 0; k < pairs; ++k)
            audio[2 * size_t(k)] = int16_t(n), audio[2 * size_t(k) + 1] = int16_t(-int(n));
        // The audio area ends exactly where the picture begins, so its start is found by stepping
        // back from the picture's address.
        ASSERT_TRUE(families::WriteAudioArea(picture - families::kAudioAreaBytes, audio.data(), pairs));
    }
    // Each record of the log is a frame number and a sum. The sum is read only to reach the next
    // number. A log that cannot be opened gives an empty list.
    std::vector<uint32_t> LoggedFrames() const
    {
        std::ifstream log(Folder() / "output.log");
        std::vector<uint32_t> out;
        uint32_t n = 0, sum = 0;
        while (log >> n >> sum)
            out.push_back(n);
        return out;
    }
    Core core;
};

// Stepped by hand: each period outputs the next committed frame, the output holds at the limit
// minus one, and every frame output is in the log once, its audio in the WAVE file.
TEST_F(FamilyBoardTest, TheOutputHoldsAtTheCommittedLimitAndIsRecorded)
{
    // With the manual clock the board moves only by Step, so the counts below do not depend on how
    // long the test runs.
    Load("[Families]\nClock=manual\nRingFrames=8\n");
    DWORD frames = 0;
    ASSERT_TRUE(core.RtuGetVideoDMAInfo(nullptr, &frames));
    EXPECT_EQ(frames, 8u);
    EXPECT_EQ(core.KvtGetAdjustment(0x101), 1u) << "PAL";
    EXPECT_EQ(core.KvtGetDriverState(), 0u);
    ASSERT_TRUE(core.RtuBeginPlayback());
    EXPECT_FALSE(core.RtuBeginPlayback()) << "begun once";
    // The state goes 0, 512 once begun, 513 while playing, then back through 512 to 0 as playback
    // is stopped and ended.
    EXPECT_EQ(core.KvtGetDriverState(), 512u);
    // All six frames are filled before the limit admits them. They fit the ring of 8, so none
    // lands on another's place.
    for (uint32_t n = 0; n < 6; ++n)
        Fill(n, 1920);
    // A limit of 5 admits frames 0 to 4. Frame 5 is already filled but has to wait for the next
    // commit.
    core.RtuSetPlaybackFrame(5);
    ASSERT_TRUE(core.RtuStartPlayback());
    EXPECT_EQ(core.KvtGetDriverState(), 513u);
    // The test's side of the board: the same board as the library's, through the control header.
    families::FamilyBoard* board = families::FamilyBoard::Open("klb");
    ASSERT_NE(board, nullptr);
    // Ten steps are asked for where only five frames are committed, so the surplus steps must
    // neither move the counter past 4 nor output a frame again.
    board->Step(10);
    EXPECT_EQ(core.RtuGetPlaybackFrame(), 4u) << "held at the limit minus one";
    core.RtuSetPlaybackFrame(6);
    board->Step(1);
    EXPECT_EQ(core.RtuGetPlaybackFrame(), 5u);
    // Comparing the whole list catches a gap, a repeat during the hold and a wrong order alike.
    EXPECT_EQ(LoggedFrames(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

    std::ifstream wav(Folder() / "output.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), {});
    // A 44-byte header, then 6 frames of 1920 pairs at 4 bytes a pair: 44 + 46080 = 46124 bytes.
    ASSERT_EQ(bytes.size(), 44 + 6 * 1920 * 4u);
    uint32_t dataBytes = 0;
    // In this 44-byte layout the length of the sample data is the 32-bit value at byte 40, right
    // before the samples.
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    EXPECT_EQ(dataBytes, 6 * 1920 * 4u);
    int16_t pair[2];
    // Frame 3 begins after three frames of 7680 bytes, at byte 44 + 23040 = 23084. Fill gave it
    // pairs (3, -3), so a lost or doubled frame before it would show here.
    std::memcpy(pair, bytes.data() + 44 + 3 * 1920 * 4, 4);
    EXPECT_EQ(pair[0], 3);
    EXPECT_EQ(pair[1], -3) << "frame 3's audio in its place";

    ASSERT_TRUE(core.RtuStopPlayback());
    EXPECT_EQ(core.KvtGetDriverState(), 512u);
    ASSERT_TRUE(core.RtuEndPlayback());
    EXPECT_EQ(core.KvtGetDriverState(), 0u);
}

// On the layer's clock the counter runs at the standard's frame rate.
TEST_F(FamilyBoardTest, TheCounterRunsAtTheStandardsRate)
{
    // How far the clock is moved after the start, and the counter expected then.
    struct Case {
        const char* standard;
        uint64_t ms;
        uint32_t frames;
    };
    // A PAL frame lasts 40 ms, so 400 ms give 10 and 39 ms still give 0. NTSC runs at 30000/1001
    // frames a second: 1001 ms are exactly 30 frames, and 34 ms just pass the first at about 33.37
    // ms.
    const Case cases[] = {{"PAL", 400, 10}, {"PAL", 39, 0}, {"NTSC", 1001, 30}, {"NTSC", 34, 1}};
    // One clock serves all the cases and is not set back between them, so the counter has to count
    // from its own start of playback.
    win32test::ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " " + std::to_string(c.ms));
        // Each case has a machine root of its own, so the standard of one case does not carry over
        // into the ini of the next.
        win32test::ScopedMachineRoot own;
        own.appendMachineIni(std::string("[Families]\nStandard=") + c.standard + "\n");
        HMODULE m = LoadLibraryA("klbcore.dll");
        ASSERT_NE(m, nullptr);
        Core k;
        Bind(m, "RtuBeginPlayback", k.RtuBeginPlayback);
        Bind(m, "RtuStartPlayback", k.RtuStartPlayback);
        Bind(m, "RtuGetPlaybackFrame", k.RtuGetPlaybackFrame);
        Bind(m, "RtuSetPlaybackFrame", k.RtuSetPlaybackFrame);
        Bind(m, "KvtGetAdjustment", k.KvtGetAdjustment);
        EXPECT_EQ(k.KvtGetAdjustment(0x101), std::string(c.standard) == "PAL" ? 1u : 0u);
        ASSERT_TRUE(k.RtuBeginPlayback());
        // Far above the 30 frames of the longest case, so the clock and not the limit decides the
        // count.
        k.RtuSetPlaybackFrame(1000);
        ASSERT_TRUE(k.RtuStartPlayback());
        clock.advance(c.ms);
        EXPECT_EQ(k.RtuGetPlaybackFrame(), c.frames);
        FreeLibrary(m);
    }
}

TEST_F(FamilyBoardTest, AnOutputErrorStaysUntilCleared)
{
    Load("[Families]\nClock=manual\n");
    EXPECT_FALSE(core.RtuGetPlaybackError());
    // The error is raised on the board directly and then read through the library, which shows
    // that both work on the same board.
    families::FamilyBoard::Open("klb")->RaiseOutputError();
    EXPECT_TRUE(core.RtuGetPlaybackError());
    EXPECT_TRUE(core.RtuGetPlaybackError()) << "until cleared";
    core.RtuClearPlaybackError();
    EXPECT_FALSE(core.RtuGetPlaybackError());
}

// The tool moves and tells the board another process of the machine uses.
TEST_F(FamilyBoardTest, TheToolStepsAndTellsTheBoard)
{
    Load("[Families]\nClock=manual\nRingFrames=8\n");
    ASSERT_TRUE(core.RtuBeginPlayback());
    core.RtuSetPlaybackFrame(4);
    ASSERT_TRUE(core.RtuStartPlayback());
    // Cuts out the last line without its newline: for "a\nb\n" end is 2, start is 1, and the
    // result is "b". Lines printed before the status do not matter.
    auto last = [](const std::string& text) {
        const size_t end = text.find_last_not_of('\n');
        const size_t start = text.rfind('\n', end);
        return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    };
    win32test::ProgramRun run = win32test::RunTestProgram("famboard step klb 10");
    ASSERT_EQ(run.code, 0) << run.output;
    // With a limit of 4 the ten steps output frames 0 to 3: the counter stays on 3, the last of
    // them, while output counts 4 frames.
    EXPECT_EQ(last(run.output), "state=513 counter=3 limit=4 ring=8 output=4 error=0 standard=PAL deck=0");
    EXPECT_EQ(core.RtuGetPlaybackFrame(), 3u) << "the library sees what the tool did";
    run = win32test::RunTestProgram("famboard error klb");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(core.RtuGetPlaybackError());
    // A deck plugged by hand answers on the DV port, and goes again when pulled.
    run = win32test::RunTestProgram("famboard plug klb");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(last(run.output).find("deck=1"), std::string::npos);
    EXPECT_TRUE(families::FamilyBoard::Open("klb")->DeckConnected());
    ASSERT_EQ(win32test::RunTestProgram("famboard pull klb").code, 0);
    EXPECT_FALSE(families::FamilyBoard::Open("klb")->DeckConnected());
    // A verb the tool does not know ends with code 2, although the board itself could be opened.
    EXPECT_EQ(win32test::RunTestProgram("famboard jump klb").code, 2);
}

}  // namespace
