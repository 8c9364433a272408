// The timeline engine's rules in tables: transitions through trims, title placement, the ripple
// shift of positioned material, the render drops of a trim, crossfades around resizes, the
// positioned tracks and the lookup caches.
#include "mltavi_fixture.h"

#include <fstream>
#include <random>

namespace {

using namespace mltavitest;

class TimelineEdits : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        for (int f = 0; f < 3; ++f)
            paths.push_back(WriteAvi("clip" + std::to_string(f) + ".avi", f, 40));
        segment = "C:\\Windows\\Temp\\seg.tmp";
        std::ofstream(linux(segment)) << "frames";
    }
    void Clips(std::initializer_list<std::pair<LONG, LONG>> ranges)
    {
        int f = 0;
        for (auto r : ranges)
            ASSERT_TRUE(engine.AddClip(paths[f++ % 3].c_str(), r.first, r.second, FALSE));
    }
    std::vector<int> TransitionFields() const
    {
        std::vector<int> v;
        for (int t = 0; t < engine.GetTransitionCount(); ++t) {
            const CMltAvi::Transition* tr = engine.GetTransition(t);
            v.insert(v.end(), {int(tr->nFirst), int(tr->nOffset), int(tr->nEnd), int(tr->wRendered)});
        }
        return v;
    }
    int Title(DWORD start, DWORD length, DWORD in = 2, DWORD out = 2)
    {
        return engine.AddTitle(start, in, "In", nullptr, 0, length, out, "Out", nullptr, 0, new CTitleObj);
    }
    std::vector<int> TitleFields() const
    {
        std::vector<int> v;
        for (int n = 0; n < engine.GetTitleCount(); ++n) {
            const CMltAvi::Title* t = engine.GetTitle(n);
            v.insert(v.end(), {int(t->nStart), int(t->nLength), int(t->nInLength), int(t->nOutLength)});
        }
        return v;
    }
    std::vector<int> Rendered() const
    {
        std::vector<int> v;
        for (int n = 0; n < engine.GetTitleCount(); ++n)
            v.push_back(engine.GetTitle(n)->wRendered);
        return v;
    }
    void RenderAllTitles()
    {
        for (int n = 0; n < engine.GetTitleCount(); ++n)
            ASSERT_TRUE(engine.SetTitleRendered(n, segment.c_str()));
    }

    CMltAvi engine;
    std::vector<std::string> paths;
    std::string segment;
};

TEST_F(TimelineEdits, TrimsMoveResizeOrDeleteTheTransitionsOfTheClip)
{
    struct Case {
        const char* what;
        int clip;
        LONG in, out;
        int mode;
        std::vector<int> want;  // first, offset, end, rendered of each transition
    };
    // Three clips of 20 frames (in 0); transitions at the end of clips 0 and 1, 6 frames each.
    const Case cases[] = {
        {"out shortened: offset follows the end, render dropped", 1, 0, 15, 1, {0, 14, 1, 1, 1, 10, 2, 0}},
        {"out shortened so far that the offset meets the transition ending here", 1, 0, 6, 1, {0, 14, 1, 1}},
        {"in moved: the B side's render goes, the offset is pushed one frame past it", 1, 10, 19, 1,
         {0, 14, 1, 0, 1, 7, 2, 0}},
        {"in moved past the B side: shortened, the next one deleted", 1, 15, 19, 1, {0, 15, 1, 0}},
        {"first clip cut below its transition: length set to the clip, offset 0", 0, 16, 19, 1,
         {0, 0, 1, 0, 1, 14, 2, 1}},
        {"mode 2 counts both points as changed", 1, 0, 19, 2, {0, 14, 1, 0, 1, 14, 2, 0}},
        {"mode 0 stores the points only", 1, 0, 15, 0, {0, 14, 1, 1, 1, 14, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.ResetTimeline();
        Clips({{0, 19}, {0, 19}, {0, 19}});
        ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);
        ASSERT_EQ(engine.AddTransition(1, -1, 6, nullptr), 1);
        ASSERT_TRUE(engine.SetTransitionRendered(0, segment.c_str()));
        ASSERT_TRUE(engine.SetTransitionRendered(1, segment.c_str()));
        ASSERT_TRUE(engine.SetClipInOut(c.clip, c.in, c.out, c.mode));
        EXPECT_EQ(TransitionFields(), c.want);
        // The frame count holds the clips less the transitions.
        LONG total = 0;
        for (int i = 0; i < engine.GetClipCount(); ++i) {
            LONG length = 0;
            engine.GetClipStart(i, &length);
            total += length;
        }
        for (int t = 0; t < engine.GetTransitionCount(); ++t)
            total -= engine.GetTransitionLength(t);
        EXPECT_EQ(engine.GetFrameCount(), total);
    }
}

TEST_F(TimelineEdits, TransitionRefusalsAndLengths)
{
    Clips({{0, 19}, {0, 0}, {0, 19}, {0, 39}, {0, 39}});
    EXPECT_EQ(engine.AddTransition(4, -1, 5, nullptr), -1);   // after the last clip
    EXPECT_EQ(engine.AddTransition(0, 20, 5, nullptr), -1);   // an offset at the clip's end
    EXPECT_EQ(engine.AddTransition(0, 25, 5, nullptr), -1);   // and beyond it
    EXPECT_EQ(engine.AddTransition(0, -1, 0, nullptr), -1);   // no frames
    ASSERT_EQ(engine.AddTransition(0, -1, 5, nullptr), 0);     // 1 frame: all of clip 1
    EXPECT_EQ(engine.GetTransitionLength(0), 1);
    EXPECT_EQ(engine.AddTransition(1, -1, 5, nullptr), -1);   // clip 1 has no room left
    EXPECT_EQ(engine.AddTransition(0, -1, 5, nullptr), -1);   // and one starts there already
    ASSERT_EQ(engine.AddTransition(2, 4, 2, nullptr), 1);      // offset given: runs to the end
    EXPECT_EQ(engine.GetTransitionLength(1), 16);
    EXPECT_EQ(engine.GetFrameCount(), 121 - 1 - 16);
    // The default effect is named for the system's language, with the safe area.
    const CEffectParam* effect = engine.GetTransition(1)->pEffect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::string(effect->m_strName), "ディゾルブ");
    EXPECT_EQ(effect->m_Info.nSafeLeft, (720 - 672) / 2);
    EXPECT_EQ(effect->m_Info.nSafeTop, (576 - 538) / 2);
    EXPECT_EQ(effect->m_Info.dwDuration, 16u);

    // Lengthened past the start of the track: first clip 0, offset 0. The A side's frames run
    // on from clip 0 into the clips after it, the B side's from the end clip into the next.
    engine.DeleteTransition(0);
    engine.SetTransitionLength(0, 1000);
    const CMltAvi::Transition* tr = engine.GetTransition(0);
    EXPECT_EQ(tr->nFirst, 0u);
    EXPECT_EQ(tr->nOffset, 0u);
    EXPECT_EQ(tr->nEnd, 3u);
    EXPECT_EQ(engine.GetTransitionLength(0), 41);
    EXPECT_EQ(engine.GetFrameCount(), 121 - 41);
    LONG first = -1, last = -1;
    ASSERT_TRUE(engine.GetTransitionSpan(0, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 40);
    EXPECT_EQ(engine.GetClipStart(3), 0);
    EXPECT_EQ(engine.GetClipStart(4), 40);
    struct Side {
        int side;
        LONG k;
        int file, frame;
    };
    const Side sides[] = {{0, 19, 0, 19}, {0, 20, 1, 0}, {0, 21, 2, 0}, {0, 40, 2, 19}, {1, 39, 0, 39}, {1, 40, 1, 0}};
    std::vector<BYTE> frame(144000);
    for (const Side& s : sides) {
        SCOPED_TRACE(std::to_string(s.side) + "/" + std::to_string(s.k));
        ASSERT_TRUE(engine.ReadTransitionSourceFrame(0, s.side, s.k, frame.data()));
        EXPECT_NEAR(ReadMarks(frame.data()).first, FileMark(s.file), 2);
        EXPECT_NEAR(ReadMarks(frame.data()).second, FrameMark(s.frame), 2);
    }
    // Deleting a clip the B side reaches takes the transition with it.
    engine.DeleteTransitionsOnClip(4);
    EXPECT_EQ(engine.GetTransitionCount(), 0);
}

// The geometry of the transitions worked out from the clips alone: each one lies inside the
// clips it joins, its B side has the frames it needs behind the end clip, no two overlap, and the
// engine's spans and frame count agree.
void ExpectSoundTransitions(const CMltAvi& engine)
{
    std::vector<LONG> length, start{0};
    for (int i = 0; i < engine.GetClipCount(); ++i) {
        LONG n = 0;
        engine.GetClipStart(i, &n);
        length.push_back(n);
        start.push_back(start.back() + n);
    }
    LONG total = start.back(), before = 0, lastEnd = -1;
    for (int t = 0; t < engine.GetTransitionCount(); ++t) {
        SCOPED_TRACE("transition " + std::to_string(t));
        const CMltAvi::Transition* tr = engine.GetTransition(t);
        const int first = int(tr->nFirst), end = int(tr->nEnd);
        ASSERT_LT(first, end);
        ASSERT_LT(end, engine.GetClipCount());
        ASSERT_LT(LONG(tr->nOffset), length[first]);
        const LONG n = start[end] - start[first] - LONG(tr->nOffset);
        EXPECT_EQ(engine.GetTransitionLength(t), n);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, start.back() - start[end]) << "the B side runs past the last clip";
        const LONG spanFirst = start[first] + LONG(tr->nOffset) - before;
        EXPECT_GT(spanFirst, lastEnd) << "overlaps the transition before";
        LONG f = -1, l = -1;
        ASSERT_TRUE(engine.GetTransitionSpan(t, &f, &l));
        EXPECT_EQ(f, spanFirst);
        EXPECT_EQ(l, spanFirst + n - 1);
        lastEnd = spanFirst + n - 1;
        before += n;
        total -= n;
    }
    EXPECT_EQ(engine.GetFrameCount(), total);
    EXPECT_LT(lastEnd, total);
}

// Trimming a clip that a long transition's B side reaches behind its end clip shortens the
// transition to the frames left there.
TEST_F(TimelineEdits, ATrimBehindTheEndClipShortensTheTransitionThatReachesIt)
{
    Clips({{0, 29}, {0, 1}, {0, 6}, {0, 34}});
    ASSERT_EQ(engine.AddTransition(0, -1, 2, nullptr), 0);
    engine.SetTransitionLength(0, 25);
    ASSERT_EQ(engine.GetTransitionLength(0), 25);
    ASSERT_TRUE(engine.SetClipInOut(3, 20, 29, 2));  // 35 frames become 10
    EXPECT_EQ(engine.GetTransitionLength(0), 2 + 7 + 10);
    ExpectSoundTransitions(engine);
    ASSERT_TRUE(engine.SetClipInOut(1, 0, 0, 1));  // a trim of the end clip itself cuts to it
    EXPECT_EQ(engine.GetTransitionLength(0), 1);
    ExpectSoundTransitions(engine);
}

// Random edits of clips and transitions, checked against the geometry above after each one.
TEST_F(TimelineEdits, RandomEditsKeepTheTransitionsSound)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        engine.ResetTimeline();
        for (int i = 0; i < 6; ++i) {
            const int in = pick(0, 30);
            ASSERT_TRUE(engine.AddClip(paths[i % 3].c_str(), in, pick(in, 39), FALSE));
        }
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int clips = engine.GetClipCount();
            const int transitions = engine.GetTransitionCount();
            switch (pick(0, 3)) {
            case 0:
                engine.AddTransition(pick(0, clips - 1), -1, pick(1, 60), nullptr);
                break;
            case 1:
                if (transitions)
                    engine.SetTransitionLength(pick(0, transitions - 1), pick(1, 80));
                break;
            default: {
                const int in = pick(0, 39);
                ASSERT_TRUE(engine.SetClipInOut(pick(0, clips - 1), in, pick(in, 39), pick(1, 2)));
                break;
            }
            }
            ExpectSoundTransitions(engine);
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

TEST_F(TimelineEdits, EnglishSystemsGetTheEnglishDefaultEffect)
{
    root.appendMachineIni("[System]\nLanguage=1033\n");
    Clips({{0, 19}, {0, 19}});
    ASSERT_EQ(engine.AddTransition(0, -1, 5, nullptr), 0);
    EXPECT_EQ(std::string(engine.GetTransition(0)->pEffect->m_strName), "Dissolve");
}

TEST_F(TimelineEdits, TitlesArePlacedInStartOrderWithoutOverlaps)
{
    struct Case {
        const char* what;
        DWORD start, length;
        int wantIndex;
        std::vector<int> want;  // start, length, in, out of every title after the add
    };
    // The timeline is 60 frames; a title already lies at 30..39.
    const Case cases[] = {
        {"at the last frame: one frame, no effects", 59, 5, 1, {30, 10, 2, 2, 59, 1, 0, 0}},
        {"after the last frame: refused", 60, 1, -1, {30, 10, 2, 2}},
        {"ending exactly at the last frame", 50, 10, 1, {30, 10, 2, 2, 50, 10, 0, 0}},
        {"ending one frame before it is stretched to it", 50, 9, 1, {30, 10, 2, 2, 50, 10, 0, 0}},
        {"ending two before it stays", 50, 8, 1, {30, 10, 2, 2, 50, 8, 2, 2}},
        {"running into the next title: shortened", 25, 10, 0, {25, 5, 0, 0, 30, 10, 2, 2}},
        {"an equal start goes after", 30, 5, 1, {30, 10, 2, 2, 30, 5, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.ResetTimeline();
        Clips({{0, 29}, {0, 29}});
        ASSERT_EQ(Title(30, 10), 0);
        EXPECT_EQ(Title(c.start, c.length), c.wantIndex);
        EXPECT_EQ(TitleFields(), c.want);
    }
    // No timeline: nothing to place a title on.
    engine.ResetTimeline();
    EXPECT_EQ(Title(0, 1), -1);
    EXPECT_EQ(engine.GetTitleCount(), 0);
}

TEST_F(TimelineEdits, TitleLookupsSortingAndTheirCache)
{
    Clips({{0, 39}, {0, 39}});
    ASSERT_EQ(Title(10, 5), 0);
    ASSERT_EQ(Title(40, 10), 1);
    int index = -1;
    EXPECT_TRUE(engine.GetTitleAtFrame(45, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(engine.GetTitleAtFrame(12, &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(engine.GetTitleAtFrame(20, &index));
    EXPECT_TRUE(engine.GetTitleAtFrame(45, &index));
    // The cached answer does not outlive the title.
    engine.DeleteTitle(1);
    EXPECT_FALSE(engine.GetTitleAtFrame(45, &index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(engine.CanPlaceTitle(0, 30));
    EXPECT_FALSE(engine.IsTitleRangeFree(-1, 14, 3));
    EXPECT_TRUE(engine.IsTitleRangeFree(0, 14, 3));
    ASSERT_EQ(Title(50, 5), 1);
    engine.SetTitleStart(0, 60);
    EXPECT_EQ(engine.SortTitle(0), 1);
    EXPECT_EQ(TitleFields(), (std::vector<int>{50, 5, 2, 2, 60, 5, 2, 2}));
    EXPECT_TRUE(engine.GetTitleAtFrame(62, &index));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(engine.SetTitleRendered(1, segment.c_str()));
    EXPECT_TRUE(engine.TakeTitleRendered(1));
    EXPECT_FALSE(engine.TakeTitleRendered(1));
}

TEST_F(TimelineEdits, TrimsKeepTheRendersOfTitlesWhoseSourceFramesStay)
{
    struct Case {
        const char* what;
        LONG from, to, newIn, newOut;
        std::vector<int> want;  // rendered flags of the titles at 120..129, 190..205 and 250..260
    };
    // The clip occupies 100..199 with old in 50 and old out 149: the first title shows source
    // frames 70..79.
    const Case cases[] = {
        {"source frames kept", 100, 199, 60, 149, {1, 0, 1}},
        {"in cut into the title", 100, 199, 75, 149, {0, 0, 1}},
        {"out cut into the title", 100, 199, 50, 78, {0, 0, 1}},
        {"limits of -1 drop every title meeting the range", 100, 199, -1, -1, {0, 0, 1}},
        {"a range that meets no title", 300, 400, 0, 10, {1, 1, 1}},
    };
    Clips({{0, 39}, {0, 39}, {0, 39}, {0, 39}, {0, 39}, {0, 39}, {0, 39}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (engine.GetTitleCount())
            engine.DeleteTitle(0);
        ASSERT_EQ(Title(120, 10), 0);
        ASSERT_EQ(Title(190, 16), 1);
        ASSERT_EQ(Title(250, 11), 2);
        RenderAllTitles();
        engine.DiscardTitleRendersInRange(c.from, c.to, c.newIn, c.newOut, 50, 149);
        EXPECT_EQ(Rendered(), c.want);
    }
    // The other drops.
    RenderAllTitles();
    engine.DiscardTitleRendersAcross(125);
    EXPECT_EQ(Rendered(), (std::vector<int>{0, 1, 1}));
    engine.DiscardTitleRendersAcross(190);  // at its start: not across
    EXPECT_EQ(Rendered(), (std::vector<int>{0, 1, 1}));
    engine.DiscardTitleRendersFrom(205);
    EXPECT_EQ(Rendered(), (std::vector<int>{0, 0, 0}));
}

TEST_F(TimelineEdits, RippleShiftsPositionedMaterialWhereItFits)
{
    struct Case {
        const char* what;
        LONG frame, delta;
        std::vector<LONG> wantIns;   // positions of the insert clips at 0 and 20 (10 frames each)
        std::vector<int> wantTitles;  // start and rendered of the titles at 10..14 and 30..34
    };
    const Case cases[] = {
        {"right from 0", 0, 15, {15, 35}, {25, 1, 45, 1}},
        {"left into what is before: stays", 15, -18, {0, 20}, {10, 1, 30, 0}},
        {"left where it fits", 15, -5, {0, 15}, {10, 1, 25, 1}},
        {"left before 0: to 0 when free, the render goes anyway", 0, -15, {0, 20}, {0, 0, 15, 1}},
        {"from after everything", 100, 50, {0, 20}, {10, 1, 30, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.ResetTimeline();
        Clips({{0, 39}, {0, 39}});
        ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 0, 9, 0));
        ASSERT_TRUE(engine.AddInsClip(paths[2].c_str(), 0, 9, 20));
        const std::string wave = WriteWave("music.wav", 20);
        ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 9, 0));
        ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 9, 20));
        ASSERT_EQ(Title(10, 5), 0);
        ASSERT_EQ(Title(30, 5), 1);
        RenderAllTitles();
        engine.ShiftTimelineAfter(c.frame, c.delta);
        std::vector<LONG> ins, ex;
        for (int i = 0; i < 2; ++i) {
            ins.push_back(engine.GetInsClipPosition(i));
            ex.push_back(engine.GetExClipPosition(0, i));
        }
        EXPECT_EQ(ins, c.wantIns);
        EXPECT_EQ(ex, c.wantIns);
        std::vector<int> titles;
        for (int n = 0; n < 2; ++n)
            titles.insert(titles.end(), {int(engine.GetTitle(n)->nStart), int(engine.GetTitle(n)->wRendered)});
        EXPECT_EQ(titles, c.wantTitles);
    }

    // Main-track edits ripple when the flag is set.
    engine.ResetTimeline();
    engine.SetRipple(TRUE);
    Clips({{0, 9}, {0, 9}});
    ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 0, 4, 12));
    ASSERT_TRUE(engine.InsertClip(0, paths[2].c_str(), 0, 4));
    EXPECT_EQ(engine.GetInsClipPosition(0), 17);
    ASSERT_TRUE(engine.DeleteClip(0));
    EXPECT_EQ(engine.GetInsClipPosition(0), 12);
    ASSERT_TRUE(engine.SetClipInOut(1, 3, 9, 1));  // in moved: from the clip's start by 3 back
    EXPECT_EQ(engine.GetInsClipPosition(0), 9);
}

TEST_F(TimelineEdits, InsertTrackLookupsAndMoves)
{
    Clips({{0, 39}, {0, 39}, {0, 39}, {0, 39}});
    ASSERT_TRUE(engine.AddInsClip(paths[0].c_str(), 10, 59, 100));  // a 40-frame file: 10..39
    ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 10, 19, 140));
    LONG source = -1;
    int index = -1;
    ASSERT_TRUE(engine.MapFrameToInsClip(120, &source, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(source, 30);
    ASSERT_TRUE(engine.MapFrameToInsClip(145, &source, &index));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(engine.MapFrameToInsClip(101, &source, &index));  // back again
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(engine.MapFrameToInsClip(135, &source, &index));
    engine.SetExcludedInsClip(0);
    EXPECT_FALSE(engine.MapFrameToInsClip(120, &source, &index));
    engine.SetExcludedInsClip(-1);
    EXPECT_EQ(std::string(engine.GetFileNameAtFrame(120)), paths[0]);
    EXPECT_EQ(std::string(engine.GetFileNameAtFrame(50)), paths[1]);
    EXPECT_EQ(engine.GetTimelineLength(), 160);
    ASSERT_TRUE(engine.AddInsClip(paths[2].c_str(), 0, 9, 200));
    EXPECT_EQ(engine.GetTimelineLength(), 209);

    EXPECT_EQ(engine.MoveInsClip(0, 1, FALSE), 0);   // to its own place
    EXPECT_EQ(engine.MoveInsClip(0, -1, FALSE), 2);  // to the end
    EXPECT_EQ(engine.GetInsClipPosition(2), 100);
    EXPECT_EQ(engine.MoveInsClip(2, 0, FALSE), 0);
    EXPECT_EQ(engine.MoveInsClip(0, 3, FALSE), 2);
    EXPECT_EQ(engine.GetInsClipPosition(2), 100);
    ASSERT_TRUE(engine.SetInsClip(2, 0, 4, -1, TRUE));  // -1 keeps the position
    EXPECT_EQ(engine.GetInsClipPosition(2), 100);
    EXPECT_EQ(engine.GetInsClipEnd(2), 104);
    // The frame's chunk comes from the insert clip's file.
    EXPECT_EQ(engine.GetFrameChunkOffset(145), engine.GetInsClipMedia(0, nullptr, nullptr)->GetVideoChunkOffset(15));
    EXPECT_NE(engine.GetFrameChunkOffset(145), 0u);
    EXPECT_EQ(engine.GetFrameChunkOffset(1000), 0u);
}

TEST_F(TimelineEdits, TheCopyThreadFindsTheSourceOfAReferenceFrame)
{
    // A reference AVI: its frame 0 is frame 2 of clip0.avi, its frame 1 a frame of its own.
    avitest::AviSpec source;
    for (int i = 0; i < 3; ++i)
        source.chunks.push_back({"00dc", Frame(0, i)});
    const Bytes file = avitest::BuildAvi(source);
    avitest::SaveFile(linux(paths[0]), file);
    const uint32_t offset = avitest::Get32(file, file.size() - 8 - 16 * 3 + 8 + 2 * 16 + 8);
    avitest::AviSpec ref;
    ref.flags = 0x10;
    ref.chunks = {{"00db", avitest::RefRecord(offset, 2, paths[0])}, {"00dc", Frame(1, 0)}};
    avitest::SaveFile(linux("C:\\clips\\ref.avi"), avitest::BuildAvi(ref));
    ASSERT_TRUE(engine.AddClip(paths[1].c_str(), 0, 9, FALSE));
    ASSERT_TRUE(engine.AddClip("C:\\clips\\ref.avi", 0, 1, FALSE));
    CAVIThread* media = engine.GetClipMedia(1);
    ASSERT_TRUE(media->IsReferenceAvi());
    EXPECT_NE(engine.GetFrameRefSource(10), nullptr);
    EXPECT_EQ(engine.GetFrameRefSource(10), media->GetRefSourceFile(0));
    EXPECT_EQ(engine.GetFrameRefSource(11), nullptr);  // a frame of its own
    EXPECT_EQ(engine.GetFrameRefSource(5), nullptr);   // an ordinary file
    EXPECT_EQ(engine.GetFrameChunkOffset(11), media->GetVideoChunkOffset(1));
    EXPECT_EQ(engine.GetFrameRefSource(12), nullptr);  // after the end
}

TEST_F(TimelineEdits, CrossfadesFollowTheTransitionAndUserFadesStay)
{
    Clips({{0, 19}, {0, 19}, {0, 19}});
    ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);  // offset 14
    engine.SetTransitionCrossfade(0, TRUE, TRUE, 80, 0xFFFF);  // B: the level there now
    EXPECT_EQ(engine.GetClipLevelPointCount(0), 1);
    EXPECT_EQ(engine.GetClipLevel(0, 0), 80);
    EXPECT_EQ(engine.GetClipLevel(0, -3), 0);
    EXPECT_EQ(engine.GetClipLevel(1, 0), 100);
    EXPECT_EQ(engine.GetClipLevel(1, -2), 0);

    // Resized: the crossfade moves to the new edges with its levels.
    engine.SetTransitionLength(0, 10);
    LONG frame = 0;
    ASSERT_EQ(engine.GetClipLevelPointCount(0), 1);
    EXPECT_EQ(engine.GetClipLevelPoint(0, 0, &frame), 80);
    EXPECT_EQ(frame, 10);
    ASSERT_EQ(engine.GetClipLevelPointCount(1), 1);
    EXPECT_EQ(engine.GetClipLevelPoint(1, 0, &frame), 100);
    EXPECT_EQ(frame, 10 + 10);
    engine.SetTransitionPosition(0, 12);
    EXPECT_EQ(engine.GetClipLevelPoint(0, 0, &frame), 80);
    EXPECT_EQ(frame, 12);
    EXPECT_EQ(engine.GetClipLevel(0, -3), 0);

    // Deleted: the crossfade goes, levels back to 100.
    engine.DeleteTransition(0);
    EXPECT_EQ(engine.GetClipLevelPointCount(0), 0);
    EXPECT_EQ(engine.GetClipLevel(0, -3), 100);
    EXPECT_EQ(engine.GetClipLevelPointCount(1), 0);
    EXPECT_EQ(engine.GetClipLevel(1, -2), 100);

    // A fade the user drew to silence has no point at the transition's edge: it stays.
    ASSERT_EQ(engine.AddTransition(1, -1, 6, nullptr), 0);
    engine.SetClipEdgeLevels(1, 100, 0);
    engine.SetTransitionLength(0, 4);
    EXPECT_EQ(engine.GetClipLevel(1, -3), 0);
    engine.DeleteTransition(0);
    EXPECT_EQ(engine.GetClipLevel(1, -3), 0);

    // Too short for a crossfade.
    ASSERT_EQ(engine.AddTransition(1, -1, 2, nullptr), 0);
    engine.SetTransitionCrossfade(0, TRUE, TRUE, 50, 50);
    EXPECT_EQ(engine.GetClipLevelPointCount(1), 0);
    EXPECT_EQ(engine.GetClipLevelPointCount(2), 0);
}

TEST_F(TimelineEdits, FlagsHitEdgesAndCommandEnabling)
{
    Clips({{0, 19}, {0, 19}, {0, 19}});
    ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);  // span 14..19
    EXPECT_EQ(engine.GetVisibleClipAtFrame(15), 1);
    EXPECT_TRUE(engine.UpdateTransitionFlags(0));
    EXPECT_EQ(engine.GetVisibleClipAtFrame(15), 0);
    EXPECT_TRUE(engine.IsClipUnderFlaggedTransition(0));
    EXPECT_FALSE(engine.UpdateTransitionFlags(0));
    LONG left = 0, right = 0;
    EXPECT_TRUE(engine.GetTransitionEdgeForClip(0, 1, &left, &right));  // clip 1 starts inside
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -1);
    EXPECT_TRUE(engine.UpdateTransitionFlags(1));
    EXPECT_EQ(engine.GetVisibleClipAtFrame(15), 1);
    EXPECT_TRUE(engine.GetTransitionEdgeForClip(0, 0, &left, &right));
    EXPECT_EQ(right, 14);
    EXPECT_FALSE(engine.GetTransitionEdgeForClip(0, 2, &left, &right));

    engine.SetPosition(15);
    EXPECT_FALSE(engine.CanAddTransitionAtCursor());
    engine.SetPosition(25);  // clip 1: its start is in the transition, its end is free
    EXPECT_TRUE(engine.CanAddTransitionAtCursor());
    EXPECT_FALSE(engine.CanAddFadeAtCursor(TRUE));
    EXPECT_TRUE(engine.CanAddFadeAtCursor(FALSE));
    engine.SetRecordToTape(TRUE);
    EXPECT_FALSE(engine.CanAddTransitionAtCursor());
    EXPECT_FALSE(engine.HasEffects());
    engine.SetRecordToTape(FALSE);
    EXPECT_TRUE(engine.HasEffects());
    EXPECT_TRUE(engine.HasUnrenderedEffects());
    ASSERT_TRUE(engine.SetTransitionRendered(0, segment.c_str()));
    EXPECT_FALSE(engine.HasUnrenderedEffects());
    EXPECT_TRUE(engine.IsFrameComposed(15));
    EXPECT_FALSE(engine.IsFrameComposed(5));
}

TEST_F(TimelineEdits, LookupCachesFollowEveryChange)
{
    Clips({{0, 19}, {0, 19}, {0, 19}});
    ASSERT_EQ(engine.AddTransition(1, -1, 6, nullptr), 0);  // span 34..39
    int t = -1;
    EXPECT_TRUE(engine.IsFrameInTransition(35, &t));
    EXPECT_EQ(engine.GetVisibleClipAtFrame(35), 2);
    // A clip edit before the transition moves its span without touching the list.
    ASSERT_TRUE(engine.SetClipInOut(0, 0, 9, 1));
    EXPECT_FALSE(engine.IsFrameInTransition(35, &t));
    EXPECT_EQ(engine.GetVisibleClipAtFrame(35), -1);
    EXPECT_TRUE(engine.IsFrameInTransition(25, &t));

    // A state of 2 without a play job's span table: the lookups compute the spans.
    engine.SetState(CAVIThread::statePlaying);
    EXPECT_TRUE(engine.IsFrameInTransition(26, &t));
    LONG source = -1;
    EXPECT_EQ(engine.MapFrameToClip(12, &source, FALSE), 1);
    EXPECT_EQ(source, 2);
    // With the table built, the same answers from it.
    engine.BuildSpanCaches();
    EXPECT_EQ(engine.MapFrameToClip(12, &source, FALSE), 1);
    EXPECT_EQ(source, 2);
    EXPECT_EQ(engine.MapFrameToClip(40, &source, FALSE), 2);
    EXPECT_EQ(source, 40 - 24);
    EXPECT_EQ(engine.MapFrameToClip(44, &source, FALSE), -1);
    EXPECT_EQ(engine.MapFrameToClip(3, &source, FALSE), 0);
    EXPECT_TRUE(engine.IsFrameInTransition(29, &t));
    EXPECT_EQ(engine.GetClipBank(2), 1);
    EXPECT_EQ(engine.GetClipBank(1), 0);
    engine.ClearSpanCaches();
    engine.SetState(CAVIThread::stateStopped);
}

}  // namespace
