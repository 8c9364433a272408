// The timeline engine's generated files (still frame files and segment files committed, reverted,
// replaced; foreign names left alone), the effect set-up with its preview, the picture reduction,
// and the stop that every change waits for.
#include "mltavi_fixture.h"

#include <win32test/msgbox.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>

namespace {

using namespace mltavitest;
namespace fs = std::filesystem;

// Fixture shared by the tests here: an engine plus a 40-frame AVI written with file number 0. The
// numbers passed to WriteAvi and Frame come back as FileMark and FrameMark brightness in the
// decoded picture, which is how the tests tell which source and frame they are looking at.
class TimelineFiles : public MltAviTest {
protected:
    // The base set-up has to run first, because WriteAvi belongs to the base fixture. The engine
    // member already exists by then, so it was constructed before this set-up.
    void SetUp() override
    {
        MltAviTest::SetUp();
        clip = WriteAvi("clip.avi", 0, 40);
    }
    // Stands in for a rendered segment: the content is plain text, since these tests only follow
    // the file's name and existence. The stream is a temporary, so the file is written and closed
    // before its Windows path is returned.
    std::string Segment(const std::string& name)
    {
        const std::string path = "C:\\Windows\\Temp\\" + name;
        std::ofstream(linux(path)) << "rendered frames";
        return path;
    }
    bool Exists(const std::string& winPath) const { return fs::exists(linux(winPath)); }

    CMltAvi engine;
    std::string clip;
};

// Follows one still, one transition segment and one title segment through commit, a second commit,
// revert and a second revert. Clip 0 is the still; clips 1 and 2 carry the transition.
TEST_F(TimelineFiles, CommitTwiceRevertAndTheFilesInUse)
{
    const Bytes& picture = Frame(1, 3);
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", picture.data(), DWORD(picture.size()), 10, nullptr));
    ASSERT_TRUE(engine.AddClip(clip.c_str(), 0, 19, FALSE));
    ASSERT_TRUE(engine.AddClip(clip.c_str(), 20, 39, FALSE));
    ASSERT_EQ(engine.AddTransition(1, -1, 5, nullptr), 0);
    ASSERT_EQ(engine.AddTitle(2, 0, "", nullptr, 0, 5, 0, "", nullptr, 0, new CTitleObj), 0);
    const std::string still = std::string(engine.GetClipStillFile(0));
    ASSERT_EQ(still.substr(still.size() - 4), ".tmp");
    ASSERT_TRUE(engine.SetTransitionRendered(0, Segment("Zun90.tmp").c_str()));
    // The upper-case extension is deliberate: Zun91.TMP must be recognised just like Zun90.tmp,
    // and both end up with a lower-case .dvf.
    ASSERT_TRUE(engine.SetTitleRendered(0, Segment("Zun91.TMP").c_str()));
    CStringArray names;
    engine.GetDvfFiles(names);
    EXPECT_EQ(names.GetSize(), 0);  // nothing saved yet

    // The second pass runs on files that already have their .dvf names and must change nothing.
    // The array is reused as well, so a count of 3 instead of 6 shows that GetDvfFiles replaces
    // the old content rather than appending to it.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        engine.CommitStillFiles();
        engine.CommitRenderFiles();
        // Cuts the three letters "tmp" but keeps the dot, so "x.tmp" gives "x." and then "x.dvf".
        const std::string committed = still.substr(0, still.size() - 3) + "dvf";
        EXPECT_EQ(std::string(engine.GetClipStillFile(0)), committed);
        EXPECT_TRUE(Exists(committed));
        EXPECT_FALSE(Exists(still));
        EXPECT_TRUE(Exists("C:\\Windows\\Temp\\Zun90.dvf"));
        EXPECT_TRUE(Exists("C:\\Windows\\Temp\\Zun91.dvf"));
        engine.GetDvfFiles(names);
        ASSERT_EQ(names.GetSize(), 3);
        // The order is part of the check: the still first, then the transition's segment, then the
        // title's.
        EXPECT_EQ(std::string(names[0]), committed);
        EXPECT_EQ(std::string(names[1]), "C:\\Windows\\Temp\\Zun90.dvf");
        EXPECT_EQ(std::string(names[2]), "C:\\Windows\\Temp\\Zun91.dvf");
    }
    // The view deletes the previous project's list: files the engine holds open stay.
    EXPECT_FALSE(DeleteFile(names[0]));
    EXPECT_FALSE(DeleteFile(names[1]));
    EXPECT_TRUE(Exists(std::string(names[1])));
    std::vector<BYTE> buffer(144000);
    // The clip must remain readable after its file was renamed under it. The expected mark is 3
    // because the picture came from Frame(1, 3).
    ASSERT_TRUE(engine.GetClipMedia(0)->ReadFrameRaw(0, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(3), 2);

    // Reverting treats the two kinds differently. The still gets its .tmp name back and keeps its
    // picture, while the segments lose their .dvf files and the transition and title go back to
    // not rendered.
    engine.RevertToTempFiles();
    EXPECT_EQ(std::string(engine.GetClipStillFile(0)), still);
    EXPECT_TRUE(Exists(still));
    EXPECT_FALSE(Exists("C:\\Windows\\Temp\\Zun90.dvf"));
    EXPECT_FALSE(Exists("C:\\Windows\\Temp\\Zun91.dvf"));
    EXPECT_EQ(engine.GetTransition(0)->wRendered, 0);
    EXPECT_EQ(engine.GetTitle(0)->wRendered, 0);
    engine.GetDvfFiles(names);
    EXPECT_EQ(names.GetSize(), 0);
    ASSERT_TRUE(engine.GetClipMedia(0)->ReadFrameRaw(0, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(3), 2);
    engine.RevertToTempFiles();  // again: the still keeps its file
    EXPECT_TRUE(Exists(still));
}

TEST_F(TimelineFiles, ForeignNamesAreNeverRenamedNorDeleted)
{
    // A project names a still file and a segment of its own choosing.
    const Bytes& picture = Frame(2, 5);
    avitest::SaveFile(linux("C:\\clips\\saved.still"), picture);
    // With no picture data and a length of 0, the still comes from the file named in the last
    // argument, and that name stays the clip's still file.
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", nullptr, 0, 10, "C:\\clips\\saved.still"));
    ASSERT_TRUE(engine.AddClip(clip.c_str(), 0, 19, FALSE));
    ASSERT_TRUE(engine.AddClip(clip.c_str(), 20, 39, FALSE));
    ASSERT_EQ(engine.AddTransition(1, -1, 5, nullptr), 0);
    std::ofstream(linux("C:\\clips\\render.avi")) << "frames";
    ASSERT_TRUE(engine.SetTransitionRendered(0, "C:\\clips\\render.avi"));
    // Neither name ends in .tmp, so both commits must pass over them, and the revert below must
    // not delete the segment as it does with a .dvf one.
    engine.CommitStillFiles();
    engine.CommitRenderFiles();
    EXPECT_EQ(std::string(engine.GetClipStillFile(0)), "C:\\clips\\saved.still");
    EXPECT_EQ(std::string(*engine.GetTransition(0)->pRenderedName), "C:\\clips\\render.avi");
    engine.RevertToTempFiles();
    EXPECT_TRUE(Exists("C:\\clips\\saved.still"));
    EXPECT_TRUE(Exists("C:\\clips\\render.avi"));
}

// A commit that fails must leave the clip as it was: the exception gets out to the caller, the
// clip keeps its .tmp name, and its picture can still be read.
TEST_F(TimelineFiles, ARefusedRenameReachesTheCaller)
{
    const Bytes& picture = Frame(1, 3);
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", picture.data(), DWORD(picture.size()), 10, nullptr));
    const std::string still = std::string(engine.GetClipStillFile(0));
    const std::string committed = still.substr(0, still.size() - 3) + "dvf";
    // Occupies the name the commit is going to use, which makes the rename fail.
    std::ofstream(linux(committed)) << "in the way";
    bool thrown = false;
    try {
        engine.CommitStillFiles();
    } catch (CFileException* e) {
        thrown = true;
        // MFC throws its exceptions as pointers, so whoever catches one has to release it with
        // Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(std::string(engine.GetClipStillFile(0)), still);
    std::vector<BYTE> buffer(144000);
    ASSERT_TRUE(engine.GetClipMedia(0)->ReadFrameRaw(0, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(3), 2);
}

TEST_F(TimelineFiles, ASharedStillGetsItsOwnObjectWhenReplaced)
{
    const Bytes& first = Frame(1, 3);
    const Bytes& second = Frame(1, 9);
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", first.data(), DWORD(first.size()), 10, nullptr));
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", first.data(), DWORD(first.size()), 10, nullptr));
    ASSERT_TRUE(engine.AddInsStillClip("C:\\clips\\picture.bmp", first.data(), DWORD(first.size()), 5, 50, nullptr));
    // Two clips and one insert clip were added with the same name and picture, and they share a
    // single media object.
    ASSERT_EQ(engine.GetMediaCount(), 1);
    // Only clip 1 may change. Replacing the picture inside the shared object would alter clip 0
    // and the insert clip too, so clip 1 needs an object of its own.
    ASSERT_TRUE(engine.SetClipStill(1, "C:\\clips\\other.bmp", second.data(), DWORD(second.size()), 7));
    EXPECT_EQ(engine.GetMediaCount(), 2);
    EXPECT_NE(engine.GetClipMedia(0), engine.GetClipMedia(1));
    EXPECT_EQ(engine.GetClipMedia(0), engine.GetInsClipMedia(0, nullptr, nullptr));
    // 10 frames of clip 0 plus the new 7 of clip 1; the insert clip adds nothing to the total.
    EXPECT_EQ(engine.GetFrameCount(), 17);
    std::vector<BYTE> buffer(144000);
    for (int i : {0, 1}) {
        ASSERT_TRUE(engine.GetClipMedia(i)->ReadFrameRaw(0, buffer.data()));
        EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(i ? 9 : 3), 2);
    }
    // An object given instead of a picture: the clip takes it, its own unshared one goes.
    CAVIThread* other = engine.GetClipMedia(1);
    ASSERT_TRUE(engine.SetInsClipStill(0, nullptr, other, 0, 5));
    EXPECT_EQ(engine.GetInsClipMedia(0, nullptr, nullptr), other);
    EXPECT_EQ(engine.GetMediaCount(), 2);  // clip 0 still holds the first
    // Clip 0 was the last holder of the first object, so that one is dropped and the count falls
    // to 1. Both clips and the insert clip now share the remaining object.
    ASSERT_TRUE(engine.SetClipStill(0, nullptr, other, 0, 10));
    EXPECT_EQ(engine.GetMediaCount(), 1);
    EXPECT_TRUE(engine.IsClipStill(0));
    EXPECT_TRUE(engine.IsInsClipStill(0));
}

TEST(TimelineReduceFrame, AreaAveragesWithIntegerDivisionAndLeavesTheFourthByte)
{
    // 3 x 2 source pixels to 2 x 1: each destination pixel covers one and a half columns.
    const BYTE source[2][3][4] = {{{0, 10, 200, 1}, {30, 40, 100, 1}, {90, 70, 0, 1}},
                                  {{10, 20, 210, 1}, {50, 40, 110, 1}, {91, 71, 3, 1}}};
    BYTE dest[8];
    // A known fill value makes it visible whether the fourth byte of a destination pixel was
    // touched.
    std::memset(dest, 0x77, sizeof(dest));
    // The strides are in bytes: 12 for three source pixels, 8 for two destination pixels. One and
    // a half columns by two rows cover 3 source pixels; doubled to stay in integers, a full column
    // weighs 2 and the shared middle column 1 per row, hence the divisor 6. Division truncates:
    // the left blue is 100 / 6 = 16.
    ReduceFrame(&source[0][0][0], 12, 3, 2, dest, 8, 2, 1);
    // Left: (2 * (0 + 10) + (30 + 50)) / 6 = 16 (blue), green (2 * 30 + 80) / 6 = 23,
    // red (2 * 410 + 210) / 6 = 171.
    EXPECT_EQ(dest[0], 16);
    EXPECT_EQ(dest[1], 23);
    EXPECT_EQ(dest[2], 171);
    EXPECT_EQ(dest[3], 0x77);
    // Right: blue (80 + 2 * 181) / 6 = 73, green (80 + 2 * 141) / 6 = 60, red (210 + 2 * 3) / 6 = 36.
    EXPECT_EQ(dest[4], 73);
    EXPECT_EQ(dest[5], 60);
    EXPECT_EQ(dest[6], 36);
    EXPECT_EQ(dest[7], 0x77);
    // Equal widths: rows only.
    BYTE rows[12];
    // Each pixel is now the mean of two rows, truncated: blue (0 + 10) / 2 = 5, the second pixel's
    // blue (30 + 50) / 2 = 40, and the third pixel's red (0 + 3) / 2 = 1.
    ReduceFrame(&source[0][0][0], 12, 3, 2, rows, 12, 3, 1);
    EXPECT_EQ(rows[0], 5);
    EXPECT_EQ(rows[4], 40);
    EXPECT_EQ(rows[10], 1);
}

using PreviewProc = DWORD(WINAPI*)(DWORD, const BYTE**, DWORD*);

// Adds a second source with file number 2 and a transition between the two, so that each side of a
// preview can be recognised. The test effect's module exports a function that hands back the
// picture it last received for a side, and SetUp looks it up among the loaded effect engines.
class TimelineSetup : public TimelineFiles {
protected:
    void SetUp() override
    {
        TimelineFiles::SetUp();
        other = WriteAvi("other.avi", 2, 40);
        ASSERT_TRUE(engine.AddClip(clip.c_str(), 0, 19, FALSE));
        ASSERT_TRUE(engine.AddClip(other.c_str(), 10, 29, FALSE));
        // Clip A ends at frame 19, so its last 8 frames start at 20 - 8 = 12; clip B starts at its
        // own first used frame.
        ASSERT_EQ(engine.AddTransition(0, -1, 8, nullptr), 0);  // A from frame 12, B from 10
        for (INT_PTR i = 0; i < engine.GetEffectDriver().GetEngines().GetSize(); ++i) {
            auto* e = static_cast<CEffectEngine*>(engine.GetEffectDriver().GetEngines()[i]);
            // Modules without this export give a null pointer and are skipped. If none has it, the
            // assertion after the loop fails and the test body does not run.
            if (auto p = std::bit_cast<PreviewProc>(GetProcAddress(e->m_hModule, "FxPreviewPicture")))
                picture = p;
        }
        ASSERT_NE(picture, nullptr);
    }
    // The raw parameter block of the test effect, 16 bytes, so field order and size matter. An
    // accept of 0 makes the set-up end as cancelled; frame selects the previewed frame within the
    // transition, and an accepted set-up returns it raised by 1000.
    struct Params {
        DWORD width, height, accept, frame;
    };
    void SetParams(const Params& p)
    {
        engine.SetTransitionEffect(0, "Test Preview");
        engine.SetTransitionParams(0, reinterpret_cast<const BYTE*>(&p), sizeof(p));
    }
    // Reads the block the transition holds now. It starts from zeros, so a missing block reads as
    // zeros, and it uses EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    Params Block() const
    {
        Params p{};
        const CEffectParam* e = engine.GetTransition(0)->pEffect;
        EXPECT_EQ(e->m_dwDataSize, sizeof(p));
        if (e->m_pData)
            std::memcpy(&p, e->m_pData, sizeof(p));
        return p;
    }

    std::string other;
    PreviewProc picture = nullptr;
};

TEST_F(TimelineSetup, PreviewsAtFullSizeAndReducedForBothSides)
{
    SetParams({720, 576, 1, 3});
    ASSERT_TRUE(engine.HasEffectSetup("Test Preview"));
    ASSERT_TRUE(engine.RunTransitionSetup(0, "Test Preview", nullptr));
    EXPECT_EQ(Block().frame, 1003u);  // the accepted parameters became the block
    EXPECT_EQ(std::string(engine.GetTransitionNameRef(0)), "Test Preview");
    // Full size: the frame decoded into the request as it is (YUY2, luma in every other byte).
    for (DWORD side = 0; side < 2; ++side) {
        const BYTE* bits = nullptr;
        DWORD size = 0;
        ASSERT_EQ(picture(side, &bits, &size), 1u) << side;
        ASSERT_EQ(size, 1440u * 576);
        // Side 0 is the outgoing clip and side 1 the incoming one. Frame 3 of the transition is
        // therefore source frame 15 of file 0 and source frame 13 of file 2.
        const int file = side ? 2 : 0, frame = side ? 10 + 3 : 12 + 3;
        // Row 300 at two bytes per pixel. Column 100 lies in the half that carries the file mark,
        // column 500 in the half with the frame mark.
        EXPECT_NEAR(bits[(300 * 720 + 100) * 2], FileMark(file), 3) << side;
        EXPECT_NEAR(bits[(300 * 720 + 500) * 2], FrameMark(frame), 3) << side;
    }

    // Any other size: one field reduced into 32-bit pixels; grey pictures give equal B, G, R.
    SetParams({90, 36, 1, 1});
    ASSERT_TRUE(engine.RunTransitionSetup(0, "Test Preview", nullptr));
    for (DWORD side = 0; side < 2; ++side) {
        const BYTE* bits = nullptr;
        DWORD size = 0;
        ASSERT_EQ(picture(side, &bits, &size), 1u) << side;
        ASSERT_EQ(size, 90u * 4 * 36);
        // Row 18 at four bytes per pixel; columns 10 and 70 fall in the left and right halves of
        // the 90-pixel picture.
        const BYTE* left = bits + (18 * 90 + 10) * 4;
        const BYTE* right = bits + (18 * 90 + 70) * 4;
        EXPECT_NEAR(left[0], left[1], 2);
        EXPECT_NEAR(left[1], left[2], 2);
        EXPECT_EQ(left[3], 0xEE);  // the fourth byte is not written
        // Luma 16..235 becomes 0..255.
        const int file = side ? 2 : 0, frame = side ? 11 : 13;
        // For example, a luma of 126 gives 110 * 255 / 219 = 128. The tolerance of 4 absorbs
        // coding and rounding differences.
        EXPECT_NEAR(left[1], (FileMark(file) - 16) * 255 / 219, 4) << side;
        EXPECT_NEAR(right[1], (FrameMark(frame) - 16) * 255 / 219, 4) << side;
    }
}

// A cancelled set-up must return FALSE and leave the stored block alone: frame stays 5 instead of
// becoming 1005.
TEST_F(TimelineSetup, CancelKeepsTheBlockAndOutsideASetUpThereIsNoPreview)
{
    SetParams({720, 576, 0, 5});
    EXPECT_FALSE(engine.RunTransitionSetup(0, "Test Preview", nullptr));
    EXPECT_EQ(Block().frame, 5u);
    EXPECT_EQ(Block().accept, 0u);
    // RunEffectSetup has no transition to preview.
    CEffectParam param;
    param.Init("Test Preview", TRUE, 30, 720, 576, 0, 0, 720, 576);
    Params p{720, 576, 1, 2};
    BYTE* block = new BYTE[sizeof(p)];
    std::memcpy(block, &p, sizeof(p));
    param.SetData(block, sizeof(p));
    // The set-up itself still succeeds and raises frame from 2 to 1002; only the preview request
    // is answered with nothing.
    ASSERT_TRUE(engine.RunEffectSetup(&param, 30, "Test Preview", nullptr));
    const BYTE* bits = nullptr;
    DWORD size = 0;
    EXPECT_EQ(picture(0, &bits, &size), 0u);
    EXPECT_EQ(reinterpret_cast<const Params*>(param.m_pData)->frame, 1002u);
    // Called with no set-up running, the callback must return 0 even though it is given a null
    // buffer.
    EXPECT_EQ(CMltAvi::SetupPreviewCallback(0, 0, nullptr), 0u);
}

// A block of another size than the effect's (a damaged or foreign project) is not the effect's:
// the set-up starts from the effect's own parameters instead of reading past the block.
TEST_F(TimelineSetup, ABlockOfAnotherSizeIsNotHandedToTheEffect)
{
    SetParams({720, 576, 1, 3});
    ASSERT_TRUE(engine.RunTransitionSetup(0, "Test Preview", nullptr));
    ASSERT_EQ(Block().frame, 1003u);  // the effect's own parameters now

    // 12 bytes against the effect's 16. Its values are chosen to show up if they were used: the
    // size would come back as 360 x 288 and the zero in third place would cancel the set-up.
    const DWORD shortBlock[3] = {360, 288, 0};  // width, height and a refusal, without its frame
    engine.SetTransitionParams(0, reinterpret_cast<const BYTE*>(shortBlock), sizeof(shortBlock));
    ASSERT_EQ(engine.GetTransition(0)->pEffect->m_dwDataSize, sizeof(shortBlock));
    EXPECT_TRUE(engine.RunTransitionSetup(0, "Test Preview", nullptr));
    const Params p = Block();
    EXPECT_EQ(p.width, 720u);
    EXPECT_EQ(p.height, 576u);
    // The effect's own parameters still held 1003 from the first set-up, and accepting again adds
    // another 1000.
    EXPECT_EQ(p.frame, 2003u);
}

// An engine whose play and capture jobs wait until they are stopped.
class WaitingEngine : public CMltAvi {
public:
    // Written by the worker and polled by the test thread, hence atomic.
    std::atomic<bool> started{false};
    std::atomic<LONG> workerFrame{-2};
    LONG CachedFrame() const { return m_nTransFrameHint; }

protected:
    // Sets the state before raising started. The other way round, the test could stop the job
    // first and this assignment would then undo the stop, leaving the loop running for good. The
    // lookup of frame 15, inside the transition, fills the frame cache from the worker thread.
    void PlaybackJob() override
    {
        m_nState = statePlaying;
        IsFrameInTransition(15, NULL);
        workerFrame = m_nTransFrameHint;
        started = true;
        while (m_nState == statePlaying)
            Sleep(1);
    }
    // Stays in the capturing state until something sets another one; StopJobAndWait alone does not
    // end it.
    void CaptureJob() override
    {
        m_nState = stateCapturing;
        started = true;
        while (m_nState == stateCapturing)
            Sleep(1);
    }
};

TEST_F(TimelineFiles, EditsWaitForTheJobAndACaptureRefusesThem)
{
    // The test has to create this lock itself. The inner block makes sure the engine is destroyed
    // before the lock is deleted.
    InitializeCriticalSection(&MediaStopLock);
    {
        WaitingEngine waiting;
        ASSERT_TRUE(waiting.AddClip(clip.c_str(), 0, 19, FALSE));
        ASSERT_TRUE(waiting.AddClip(clip.c_str(), 20, 39, FALSE));
        ASSERT_EQ(waiting.AddTransition(0, -1, 8, nullptr), 0);
        ASSERT_TRUE(waiting.StartJob(CAVIThread::modePlayback, "", 0, NULL));
        // The worker's values may only be checked once it has reported that it is running.
        while (!waiting.started)
            Sleep(1);
        EXPECT_EQ(waiting.workerFrame, 15);
        // Painting from this thread while the worker plays leaves the worker's cache alone.
        EXPECT_FALSE(waiting.IsFrameInTransition(3, nullptr));
        EXPECT_EQ(waiting.CachedFrame(), 15);
        // A change stops the job first.
        ASSERT_TRUE(waiting.DeleteClip(1));
        EXPECT_FALSE(waiting.IsJobRunning());
        EXPECT_EQ(waiting.GetClipCount(), 1);

        // Must be cleared while no job runs; otherwise the next wait would pass at once on the
        // value left by the playback job.
        waiting.started = false;
        ASSERT_TRUE(waiting.StartJob(CAVIThread::modeDeckCapture, "", 0, NULL));
        while (!waiting.started)
            Sleep(1);
        // During a capture the stop is refused, so the reset and the added clip must both leave
        // the single clip as it is.
        EXPECT_FALSE(waiting.StopJobAndWait());
        waiting.ResetTimeline();
        EXPECT_EQ(waiting.GetClipCount(), 1);
        EXPECT_FALSE(waiting.AddClip(clip.c_str(), 0, 9, FALSE));
        // Ends the capture loop from outside. The reset has to wait until the job is really gone,
        // since the worker may still be finishing after the state has changed.
        waiting.SetState(CAVIThread::stateStopped);
        while (waiting.IsJobRunning())
            Sleep(1);
        waiting.ResetTimeline();
        EXPECT_EQ(waiting.GetClipCount(), 0);
    }
    DeleteCriticalSection(&MediaStopLock);
}

// The constructor takes its settings from the board, the machine file and the ini file, so each
// case prepares all three before creating a new engine.
TEST_F(TimelineFiles, ConstructionReadsTheMachineAndTheIniFile)
{
    // A null ini means that no overscan values are set and the defaults for the video standard
    // apply; otherwise the width comes from ini and the height is 500.
    struct Case {
        DWORD standard;
        const char* ini;
        const char* machine;
        LONG width, height;
        int fieldRate;
        BOOL dual;
    };
    const Case cases[] = {
        {1, nullptr, "[System]\nProcessors=1\n", 672, 538, 50, FALSE},
        {0, nullptr, "[System]\nProcessors=2\n", 672, 452, 60, TRUE},
        {1, "600", "[System]\nProcessors=4\n", 600, 500, 50, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        enginetest::SetBoardAdjustments(c.standard, 0);
        root.appendMachineIni(c.machine);
        // Passing a null value removes the key, so a case without ini values does not see any that
        // were there before.
        WritePrivateProfileStringA("Tavik", "OverScanX", c.ini, "sarvico.ini");
        WritePrivateProfileStringA("Tavik", "OverScanY", c.ini ? "500" : nullptr, "sarvico.ini");
        CMltAvi fresh;
        EXPECT_EQ(fresh.GetSafeWidth(), c.width);
        EXPECT_EQ(fresh.GetSafeHeight(), c.height);
        EXPECT_EQ(fresh.GetFieldRate(), c.fieldRate);
        EXPECT_EQ(fresh.IsDualProcessor(), c.dual);
        EXPECT_EQ(fresh.GetBufferThreshold(), 15);
        EXPECT_EQ(fresh.GetPanelWord(), 1);
        EXPECT_FALSE(fresh.IsOpen());
        EXPECT_EQ(fresh.GetNextPlaybackFrame(), 0);
        CStringArray names;
        fresh.GetEffectNames(names);
        bool found = false;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            found |= names[i] == "Test Preview";
        EXPECT_TRUE(found);
    }
    // Leaves the board on standard 1, whatever the last case in the table used.
    enginetest::SetBoardAdjustments(1, 0);
}

}  // namespace
