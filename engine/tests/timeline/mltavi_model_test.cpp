// The timeline engine's main track against a flat model the test keeps itself: a scripted run of
// adds, inserts, moves, trims, transitions and deletes on DV AVI clips whose pictures carry their
// file and frame, compared after every step frame by frame. Also the sharing of media objects,
// the media-change check, level points and bad input.
#include "mltavi_fixture.h"

#include "DvAudio.h"

#include <win32test/msgbox.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace mltavitest;
namespace fs = std::filesystem;

struct FlatClip {
    int file;
    LONG in;
    LONG length;
};
struct FlatTransition {
    int first;
    LONG offset;
    int end;
    bool showA = false;
};

// The timeline laid out frame by frame: a clip follows the one before it, except an end clip,
// which begins where its transition begins inside the first clip.
struct FlatModel {
    std::vector<FlatClip> clips;
    std::vector<FlatTransition> transitions;
    std::vector<std::pair<LONG, LONG>> inserts;  // position and length of each insert clip

    std::vector<LONG> Starts() const
    {
        std::vector<LONG> starts(clips.size(), 0);
        for (size_t i = 1; i < clips.size(); ++i) {
            starts[i] = starts[i - 1] + clips[i - 1].length;
            for (const FlatTransition& t : transitions)
                if (t.end == static_cast<int>(i))
                    starts[i] = starts[t.first] + t.offset;
        }
        return starts;
    }
    LONG Frames() const
    {
        const std::vector<LONG> starts = Starts();
        LONG n = 0;
        for (size_t i = 0; i < clips.size(); ++i)
            n = std::max(n, starts[i] + clips[i].length);
        return n;
    }
    // The first clip holding the frame.
    int Owner(LONG frame) const
    {
        const std::vector<LONG> starts = Starts();
        for (size_t i = 0; i < clips.size(); ++i)
            if (starts[i] <= frame && frame < starts[i] + clips[i].length)
                return static_cast<int>(i);
        return -1;
    }
    int Visible(LONG frame) const
    {
        const std::vector<LONG> starts = Starts();
        for (const FlatTransition& t : transitions) {
            const LONG first = starts[t.first] + t.offset;
            LONG length = clips[t.first].length - t.offset;
            for (int k = t.first + 1; k < t.end; ++k)
                length += clips[k].length;
            if (first <= frame && frame < first + length)
                return t.showA ? t.first : t.end;
        }
        return -1;
    }
};

class TimelineScript : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        for (int f = 0; f < 4; ++f)
            paths.push_back(WriteAvi("clip" + std::to_string(f) + ".avi", f, 40));
    }

    void Add(int file, LONG in, LONG out)
    {
        ASSERT_TRUE(engine.AddClip(paths[file].c_str(), in, out, FALSE));
        model.clips.push_back({file, in, out - in + 1});
    }

    // Every frame of the timeline: the clip and source frame, the clip shown inside transitions,
    // the clips' starts and ends, the frame count, the transition records and the media objects.
    void Compare(const char* step, bool pictures = false)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(engine.GetClipCount(), static_cast<int>(model.clips.size()));
        const std::vector<LONG> starts = model.Starts();
        for (size_t i = 0; i < model.clips.size(); ++i) {
            SCOPED_TRACE("clip " + std::to_string(i));
            LONG in = -1, out = -1;
            CAVIThread* media = engine.GetClipMedia(static_cast<int>(i), &in, &out);
            ASSERT_NE(media, nullptr);
            EXPECT_EQ(std::string(media->GetFileName()), paths[model.clips[i].file]);
            EXPECT_EQ(in, model.clips[i].in);
            EXPECT_EQ(out, model.clips[i].in + model.clips[i].length - 1);
            EXPECT_EQ(engine.GetClipStart(static_cast<int>(i)), starts[i]);
            EXPECT_EQ(engine.GetClipEnd(static_cast<int>(i)), starts[i] + model.clips[i].length - 1);
        }
        ASSERT_EQ(engine.GetTransitionCount(), static_cast<int>(model.transitions.size()));
        for (size_t t = 0; t < model.transitions.size(); ++t) {
            const CMltAvi::Transition* tr = engine.GetTransition(static_cast<int>(t));
            EXPECT_EQ(static_cast<int>(tr->nFirst), model.transitions[t].first) << "transition " << t;
            EXPECT_EQ(static_cast<LONG>(tr->nOffset), model.transitions[t].offset) << "transition " << t;
            EXPECT_EQ(static_cast<int>(tr->nEnd), model.transitions[t].end) << "transition " << t;
        }
        const LONG frames = model.Frames();
        ASSERT_EQ(engine.GetFrameCount(), frames);
        std::vector<BYTE> buffer(144000);
        for (LONG f = 0; f < frames + 2; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const int owner = f < frames ? model.Owner(f) : -1;
            LONG source = -2;
            ASSERT_EQ(engine.MapFrameToClip(f, &source, FALSE), owner);
            if (owner >= 0)
                EXPECT_EQ(source, model.clips[owner].in + f - starts[owner]);
            const int visible = f < frames ? model.Visible(f) : -1;
            EXPECT_EQ(engine.GetVisibleClipAtFrame(f), visible);
            EXPECT_EQ(engine.IsFrameInTransition(f, nullptr), visible >= 0);
            if (pictures && owner >= 0) {
                const int shown = visible >= 0 ? visible : owner;
                LONG shownSource = -1;
                ASSERT_EQ(engine.MapFrameToClip(f, &shownSource, TRUE), shown);
                CAVIThread* media = engine.GetClipMedia(shown);
                ASSERT_TRUE(media->ReadFrameRaw(shownSource, buffer.data()));
                const auto marks = ReadMarks(buffer.data());
                EXPECT_NEAR(marks.first, FileMark(model.clips[shown].file), 2);
                EXPECT_NEAR(marks.second, FrameMark(model.clips[shown].in + f - starts[shown]), 2);
            }
        }
        // The insert track: positions, and the clip under every frame.
        ASSERT_EQ(engine.GetInsClipCount(), static_cast<int>(model.inserts.size()));
        LONG end = frames;
        for (size_t i = 0; i < model.inserts.size(); ++i) {
            EXPECT_EQ(engine.GetInsClipPosition(static_cast<int>(i)), model.inserts[i].first) << "insert " << i;
            end = std::max(end, model.inserts[i].first + model.inserts[i].second - 1);
        }
        EXPECT_EQ(engine.GetTimelineLength(), end);
        for (LONG f = 0; f < end + 2; ++f) {
            int want = -1;
            for (size_t i = 0; i < model.inserts.size() && want < 0; ++i)
                if (model.inserts[i].first <= f && f < model.inserts[i].first + model.inserts[i].second)
                    want = static_cast<int>(i);
            int index = -1;
            LONG source = -1;
            EXPECT_EQ(engine.MapFrameToInsClip(f, &source, &index), want >= 0) << "frame " << f;
            if (want >= 0)
                EXPECT_EQ(index, want) << "frame " << f;
        }
        std::set<int> files;
        for (const FlatClip& c : model.clips)
            files.insert(c.file);
        if (!model.inserts.empty())
            files.insert(1);
        EXPECT_EQ(engine.GetMediaCount(), static_cast<int>(files.size()));
    }

    CMltAvi engine;
    FlatModel model;
    std::vector<std::string> paths;
};

TEST_F(TimelineScript, EditsKeepTheGeometryOfAFlatModel)
{
    Add(0, 0, 19);
    Add(1, 5, 24);
    Add(2, 0, 29);
    Add(0, 20, 34);  // the same file again: one media object
    Compare("adds", true);

    ASSERT_EQ(engine.AddTransition(0, -1, 8, nullptr), 0);
    model.transitions.push_back({0, 12, 1});
    Compare("transition at the end of clip 0");

    // An offset given: the length argument is not used, the transition runs to the end of the
    // first clip, limited by the room clip 1 has beside the transition that ends in it.
    ASSERT_EQ(engine.AddTransition(1, 5, 99, nullptr), 1);
    model.transitions.push_back({1, 8, 2});
    Compare("transition with an offset", true);

    // A shorter clip inserted where a transition ends becomes its end clip and shortens it.
    ASSERT_TRUE(engine.InsertClip(2, paths[3].c_str(), 0, 9));
    model.clips.insert(model.clips.begin() + 2, {3, 0, 10});
    model.transitions[1] = {1, 10, 2};
    Compare("insert under a transition's end");

    // Lengthened across a whole clip: the first clip moves back, the clip between is covered.
    engine.DeleteTransition(0);
    model.transitions.erase(model.transitions.begin());
    engine.SetTransitionLength(0, 30);
    model.transitions[0] = {0, 10, 2};
    Compare("lengthened across a whole clip", true);

    // Trims: a clip away from transitions (mode 1), then the end clip of the long transition
    // cut shorter than the transition (mode 2): the transition follows it.
    ASSERT_TRUE(engine.SetClipInOut(3, 5, 29, 1));
    model.clips[3] = {2, 5, 25};
    Compare("trim in, mode 1");
    ASSERT_TRUE(engine.SetClipInOut(2, 0, 4, 2));
    model.clips[2] = {3, 0, 5};
    model.transitions[0] = {1, 15, 2};
    Compare("end clip trimmed below the transition's length", true);
    ASSERT_TRUE(engine.SetClipInOut(4, 22, 30, 0));
    model.clips[4] = {0, 22, 9};
    Compare("trim, mode 0");

    // Moves: the first clip to the end (the transition is renumbered), then the end clip of the
    // transition to the front (the transition goes).
    ASSERT_EQ(engine.MoveClip(0, -1), 4);
    std::rotate(model.clips.begin(), model.clips.begin() + 1, model.clips.end());
    model.transitions[0] = {0, 15, 1};
    Compare("move to the end");
    ASSERT_EQ(engine.MoveClip(1, 0), 0);
    std::swap(model.clips[0], model.clips[1]);
    model.transitions.clear();
    Compare("move the end clip before the first", true);

    // Trimming the first clip of a transition at its in point keeps the transition's distance
    // from the clip's end.
    ASSERT_EQ(engine.AddTransition(1, -1, 6, nullptr), 0);
    model.transitions.push_back({1, model.clips[1].length - 6, 2});
    Compare("new transition");
    ASSERT_TRUE(engine.SetClipInOut(1, model.clips[1].in + 3, model.clips[1].in + model.clips[1].length - 1, 1));
    model.clips[1].in += 3;
    model.clips[1].length -= 3;
    model.transitions[0].offset -= 3;
    Compare("first clip trimmed at its in point", true);

    // The A flag makes the first clip stand for the transition.
    engine.SetTransitionShowA(0, TRUE);
    model.transitions[0].showA = true;
    Compare("A flag");

    // Deletes: the transition's end clip takes the transition with it; then all of file 0.
    ASSERT_TRUE(engine.DeleteClip(2));
    model.clips.erase(model.clips.begin() + 2);
    model.transitions.clear();
    Compare("delete the end clip");
    for (int i = engine.GetClipCount() - 1; i >= 0; --i)
        if (model.clips[i].file == 0) {
            ASSERT_TRUE(engine.DeleteClip(i));
            model.clips.erase(model.clips.begin() + i);
        }
    Compare("file 0 gone", true);
    EXPECT_EQ(engine.FindMedia(paths[0].c_str()), nullptr);

    // Ripple: material behind the edit moves with it. An insert clip of file 1 after the end.
    engine.SetRipple(TRUE);
    const LONG after = engine.GetFrameCount() + 5;
    ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 0, 9, after));
    model.inserts.push_back({after, 10});
    Compare("insert clip after the end");
    ASSERT_TRUE(engine.InsertClip(0, paths[3].c_str(), 0, 9));
    model.clips.insert(model.clips.begin(), {3, 0, 10});
    model.inserts[0].first += 10;
    Compare("ripple insert");
    ASSERT_TRUE(engine.SetClipInOut(0, 2, 9, 1));  // in point only: from the clip's start
    model.clips[0] = {3, 2, 8};
    model.inserts[0].first -= 2;
    Compare("ripple trim of the in point");
    ASSERT_TRUE(engine.SetClipInOut(0, 2, 6, 1));  // out point only: from the clip's end
    model.clips[0] = {3, 2, 5};
    model.inserts[0].first -= 3;
    Compare("ripple trim of the out point");
    ASSERT_TRUE(engine.SetClipInOut(0, 0, 9, 2));  // both: by the change of length
    model.clips[0] = {3, 0, 10};
    model.inserts[0].first += 5;
    Compare("ripple trim of both points");
    // Moved to the end: the timeline keeps its length, so does what lies after it.
    ASSERT_EQ(engine.MoveClip(0, -1), engine.GetClipCount() - 1);
    std::rotate(model.clips.begin(), model.clips.begin() + 1, model.clips.end());
    Compare("ripple move to the end", true);
    ASSERT_EQ(engine.MoveClip(engine.GetClipCount() - 1, 0), 0);
    std::rotate(model.clips.rbegin(), model.clips.rbegin() + 1, model.clips.rend());
    Compare("ripple move to the front");
    ASSERT_TRUE(engine.DeleteClip(0));
    model.clips.erase(model.clips.begin());
    model.inserts[0].first -= 10;
    Compare("ripple delete", true);
    engine.SetRipple(FALSE);
    ASSERT_TRUE(engine.DeleteClip(0));
    model.clips.erase(model.clips.begin());
    Compare("delete without ripple");
}

TEST_F(TimelineScript, ClampsAndStillClips)
{
    struct Case {
        LONG in, out;
        LONG wantIn, wantLength;
    };
    const Case cases[] = {
        {0, 99, 0, 40},    // out beyond the end: the last frame
        {50, 60, 0, 40},   // in beyond the end: frame 0, out then the last frame
        {-1, -1, 0, 40},   // the whole file
        {30, 10, 30, 1},   // out before in: one frame
        {5, 5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + ".." + std::to_string(c.out));
        engine.ResetTimeline();
        ASSERT_TRUE(engine.AddClip(paths[0].c_str(), c.in, c.out, FALSE));
        LONG in = 0, out = 0;
        engine.GetClipMedia(0, &in, &out);
        EXPECT_EQ(in, c.wantIn);
        EXPECT_EQ(out - in + 1, c.wantLength);
        EXPECT_EQ(engine.GetFrameCount(), c.wantLength);
        // The same clamps on a trim of the clip and on the insert track.
        ASSERT_TRUE(engine.SetClipInOut(0, c.in, c.out, 1));
        engine.GetClipMedia(0, &in, &out);
        EXPECT_EQ(in, c.wantIn);
        EXPECT_EQ(out - in + 1, c.wantLength);
        ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), c.in, c.out, 7));
        engine.GetInsClipMedia(0, &in, &out);
        EXPECT_EQ(in, c.wantIn);
        EXPECT_EQ(out - in + 1, c.wantLength);
    }

    engine.ResetTimeline();
    const Bytes& frame = Frame(3, 7);
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", frame.data(), static_cast<DWORD>(frame.size()), 0, nullptr));
    ASSERT_TRUE(engine.AddStillClip("C:\\clips\\picture.bmp", frame.data(), static_cast<DWORD>(frame.size()), 10, nullptr));
    EXPECT_EQ(engine.GetMediaCount(), 1);
    EXPECT_EQ(engine.GetFrameCount(), 25 + 10);  // length 0: a second of PAL
    LONG in = 0, out = 0;
    engine.GetClipMedia(1, &in, &out);
    EXPECT_EQ(in, CMltAvi::stillIn);
    EXPECT_EQ(out, CMltAvi::stillIn + 9);
    for (LONG f : {0L, 24L, 25L, 34L})
        EXPECT_TRUE(engine.IsFrameComposed(f)) << f;
    std::vector<BYTE> buffer(144000);
    LONG source = 0;
    const int clip = engine.MapFrameToClip(30, &source, TRUE);
    ASSERT_TRUE(engine.GetClipMedia(clip)->ReadFrameRaw(source, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(7), 2);
}

TEST_F(TimelineScript, MediaIsSharedByPathAndReleasedWithItsLastClip)
{
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 0, 9, FALSE));
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 10, 19, FALSE));
    ASSERT_TRUE(engine.AddInsClip(paths[0].c_str(), 0, 4, 100));
    ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 0, 4, 200));
    EXPECT_EQ(engine.GetMediaCount(), 2);
    EXPECT_EQ(engine.GetClipMedia(0), engine.GetInsClipMedia(0, nullptr, nullptr));
    // The path compares exactly: another case is another file name.
    std::string upper = paths[0];
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(engine.FindMedia(upper.c_str()), nullptr);

    ASSERT_TRUE(engine.DeleteInsClip(0));
    ASSERT_TRUE(engine.DeleteClip(0));
    EXPECT_EQ(engine.GetMediaCount(), 2);
    ASSERT_TRUE(engine.DeleteClip(0));
    EXPECT_EQ(engine.GetMediaCount(), 1);
    EXPECT_EQ(engine.FindMedia(paths[0].c_str()), nullptr);

    // Parked in the pool for a reload: the same object comes back for its path.
    CAVIThread* parked = engine.FindMedia(paths[1].c_str());
    engine.ReleaseMediaToPool();
    engine.ResetTimeline();
    EXPECT_EQ(engine.GetPoolCount(), 1);
    ASSERT_TRUE(engine.AddClip(paths[1].c_str(), 0, 9, FALSE));
    EXPECT_EQ(engine.GetClipMedia(0), parked);
    engine.FreeMediaPool();
    EXPECT_EQ(engine.GetPoolCount(), 0);

    // WAVE media: one object for both extra audio tracks.
    const std::string wave = WriteWave("music.wav", 50);
    ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 99, 0));
    ASSERT_TRUE(engine.AddExClip(1, wave.c_str(), 10, 19, 30));
    EXPECT_EQ(engine.GetWaveMediaCount(), 1);
    LONG in = 0, out = 0, position = 0, frames = 0;
    ASSERT_TRUE(engine.GetExClipInfo(0, 0, nullptr, &in, &out, &position, &frames));
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(out, 49);
    EXPECT_EQ(engine.GetExClipAudioRate(0, 0), 48000u);
    ASSERT_TRUE(engine.DeleteExClip(0, 0));
    EXPECT_EQ(engine.GetWaveMediaCount(), 1);
    ASSERT_TRUE(engine.DeleteExClip(1, 0));
    EXPECT_EQ(engine.GetWaveMediaCount(), 0);
}

TEST_F(TimelineScript, AudioRateStreamOffAndStillFieldMode)
{
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 0, 9, FALSE));
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 10, 19, FALSE));
    // A file without its own audio stream: the rate comes from frame 0's audio, once.
    CAVIThread* media = engine.GetClipMedia(0);
    media->SetSourceAudioRate(0);
    EXPECT_EQ(engine.GetClipAudioRate(1), 48000u);
    EXPECT_EQ(media->GetSourceAudioRate(), 48000u);
    // While the media-change check is armed the file is not read.
    media->SetSourceAudioRate(0);
    engine.NoteMediaFileSizes();
    EXPECT_EQ(engine.GetClipAudioRate(0), 0u);
    engine.RefreshChangedMedia();

    media->SetHasAudio(TRUE);
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 20, 29, TRUE));
    EXPECT_FALSE(media->HasAudio());  // for every clip of the file

    EXPECT_EQ(CMltAvi::SetStillFieldMode(2), 0);
    EXPECT_EQ(DvAudioData().stillFieldByte, 0x1C);
    EXPECT_EQ(CMltAvi::SetStillFieldMode(0), 2);
}

TEST_F(TimelineScript, WaveMediaIsCheckedAndMeasuredInFrames)
{
    struct Case {
        const char* name;
        uint16_t channels, bits;
        uint32_t rate, pairs;
        const char* message;  // null: accepted
        LONG frames;
    };
    const Case cases[] = {
        {"a.wav", 2, 16, 48000, 48000 * 2, nullptr, 50},
        {"b.WAV", 2, 16, 32000, 32000 + 640, nullptr, 26},   // half a frame's samples or more count
        {"c.wav", 2, 16, 44100, 44100 + 800, nullptr, 25},   // less do not
        {"d.wav", 1, 16, 48000, 48000, "このＷＡＶＥファイルは扱えません。", 0},
        {"e.wav", 2, 8, 48000, 48000, "このＷＡＶＥファイルは扱えません。", 0},
        {"f.wav", 2, 16, 22050, 22050, "このＷＡＶＥファイルは扱えません。", 0},
        {"g.snd", 2, 16, 48000, 48000, "ＷＡＶＥファイルではありません。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b;
        avitest::PutId(b, "RIFF");
        avitest::Put32(b, 0);
        avitest::PutId(b, "WAVE");
        avitest::PutId(b, "LIST");  // a chunk before the format
        avitest::Put32(b, 3);
        b.insert(b.end(), {1, 2, 3});
        avitest::PutId(b, "fmt ");
        avitest::Put32(b, 18);
        avitest::Put16(b, 1);
        avitest::Put16(b, c.channels);
        avitest::Put32(b, c.rate);
        avitest::Put32(b, c.rate * c.channels * c.bits / 8);
        avitest::Put16(b, uint16_t(c.channels * c.bits / 8));
        avitest::Put16(b, c.bits);
        avitest::Put16(b, 0);
        avitest::PutId(b, "data");
        avitest::Put32(b, c.pairs * c.channels * 2);
        b.resize(b.size() + c.pairs * c.channels * 2, 0);
        const std::string path = std::string("C:\\clips\\") + c.name;
        avitest::SaveFile(linux(path), b);
        win32test::ScriptedMessageBoxes boxes;
        CSNDThread wave;
        EXPECT_EQ(wave.OpenWave(path.c_str()), c.message == nullptr);
        EXPECT_EQ(wave.GetFrameCount(), c.frames);
        if (c.message) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.substr(0, std::strlen(c.message)), c.message);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(wave.GetSourceAudioRate(), c.rate);
        }
    }
    EXPECT_TRUE(CSNDThread().OpenWave(""));
}

TEST_F(TimelineScript, MissingFilesAndBadIndexesChangeNothing)
{
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 0, 9, FALSE));
    win32test::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(engine.AddClip("C:\\clips\\none.avi", 0, 9, FALSE));
    engine.SetLoading(TRUE);
    EXPECT_FALSE(engine.AddClip("C:\\clips\\none.avi", 0, 9, FALSE));
    EXPECT_FALSE(engine.AddInsClip("C:\\clips\\none.avi", 0, 9, 0));
    engine.SetLoading(FALSE);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_NE(boxes.boxes()[0].text.find("見つかりません"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[1].text,
              "プロジェクトで指定されたメディアファイルの一部が見つかりません。\nこれらのファイルを無視して読み込みを続けます。");
    EXPECT_EQ(boxes.boxes()[1].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(boxes.boxes()[2].text, boxes.boxes()[1].text);

    EXPECT_FALSE(engine.DeleteClip(1));
    EXPECT_FALSE(engine.DeleteClip(-1));
    EXPECT_FALSE(engine.SetClipInOut(5, 0, 1, 1));
    EXPECT_EQ(engine.MoveClip(3, 0), -1);
    EXPECT_FALSE(engine.InsertClip(3, paths[1].c_str(), 0, 9));
    EXPECT_EQ(engine.AddTransition(0, -1, 5, nullptr), -1);  // no clip after it
    EXPECT_EQ(engine.GetClipCount(), 1);
    EXPECT_EQ(engine.GetFrameCount(), 10);
    EXPECT_EQ(engine.GetMediaCount(), 1);
    EXPECT_EQ(engine.GetInsClipPosition(0), -1);
    EXPECT_EQ(engine.GetExClipEnd(0, 0), -1);
}

TEST_F(TimelineScript, ChangedMediaIsFoundAfterAnotherProgramEditedIt)
{
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 5, 14, FALSE));
    ASSERT_TRUE(engine.AddClip(paths[1].c_str(), 0, 9, FALSE));
    ASSERT_TRUE(engine.AddClip(paths[2].c_str(), 0, 9, FALSE));
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 20, 29, FALSE));
    ASSERT_TRUE(engine.AddInsClip(paths[2].c_str(), 0, 4, 3));
    EXPECT_FALSE(engine.RefreshChangedMedia());  // not armed: the last result

    engine.NoteMediaFileSizes();
    // Unchanged: reopened, nothing else.
    EXPECT_FALSE(engine.RefreshChangedMedia());
    EXPECT_EQ(engine.GetClipCount(), 4);

    engine.NoteMediaFileSizes();
    WriteAvi("clip0.avi", 0, 50);            // replaced by a longer file
    fs::remove(linux(paths[2]));             // deleted
    WriteAvi("clip1.avi", 1, 40);            // rewritten, same size
    win32test::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(engine.RefreshChangedMedia());
    EXPECT_FALSE(engine.IsMediaCheckArmed());
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // The clips of the deleted file are gone (main and insert); those of the longer file are
    // the whole new file.
    ASSERT_EQ(engine.GetClipCount(), 3);
    EXPECT_EQ(engine.GetInsClipCount(), 0);
    EXPECT_EQ(engine.GetMediaCount(), 2);
    for (int i : {0, 2}) {
        LONG in = -1, out = -1;
        CAVIThread* media = engine.GetClipMedia(i, &in, &out);
        EXPECT_EQ(std::string(media->GetFileName()), paths[0]);
        EXPECT_EQ(in, 0);
        EXPECT_EQ(out, 49);
    }
    EXPECT_EQ(engine.GetFrameCount(), 50 + 10 + 50);
    std::vector<BYTE> buffer(144000);
    ASSERT_TRUE(engine.GetClipMedia(0)->ReadFrameRaw(45, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(45), 2);
    ASSERT_TRUE(engine.GetClipMedia(1)->ReadFrameRaw(3, buffer.data()));
    EXPECT_NEAR(ReadMarks(buffer.data()).second, FrameMark(3), 2);
    EXPECT_TRUE(engine.RefreshChangedMedia());  // disarmed: the stored result
}

TEST_F(TimelineScript, LevelPointsOfEveryTrack)
{
    ASSERT_TRUE(engine.AddClip(paths[0].c_str(), 10, 29, FALSE));  // frames 0..19
    ASSERT_TRUE(engine.AddInsClip(paths[1].c_str(), 10, 59, 100));  // 100..129, sources 10..39
    const std::string wave = WriteWave("music.wav", 60);
    ASSERT_TRUE(engine.AddExClip(1, wave.c_str(), 5, 24, 40));  // 40..59, sources 5..24

    EXPECT_EQ(engine.SetAudioLevelAtFrame(0, 50), -2);
    EXPECT_EQ(engine.SetAudioLevelAtFrame(19, 60), -3);
    EXPECT_EQ(engine.SetAudioLevelAtFrame(10, 70), 0);
    EXPECT_EQ(engine.SetAudioLevelAtFrame(5, 80), 0);  // before the first point
    EXPECT_EQ(engine.SetAudioLevelAtFrame(10, 90), 1);  // the same frame: that point
    EXPECT_EQ(engine.SetAudioLevelAtFrame(20, 90), -1);
    EXPECT_EQ(engine.GetClipLevelPointCount(0), 2);
    int start = 0, end = 0;
    engine.GetClipEdgeLevels(0, &start, &end);
    EXPECT_EQ(start, 50);
    EXPECT_EQ(end, 60);
    LONG frame = 0;
    EXPECT_EQ(engine.GetClipLevelPoint(0, 1, &frame), 90);
    EXPECT_EQ(frame, 10);
    LONG from = 0, to = 0;
    engine.GetClipLevelPointRange(0, -2, &from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
    engine.GetClipLevelPointRange(0, 0, &from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 10);
    engine.GetClipLevelPointRange(0, -3, &from, &to);
    EXPECT_EQ(from, 10);
    EXPECT_EQ(to, 19);
    engine.RemoveClipLevelPoint(0, -2);
    EXPECT_EQ(engine.GetClipLevel(0, -2), 100);
    // A trim removes the points outside the new in and out.
    ASSERT_TRUE(engine.SetClipInOut(0, 18, 29, 1));
    EXPECT_EQ(engine.GetClipLevelPointCount(0), 1);

    // The twins: the timeline frame of a point counts from the clip's position.
    EXPECT_EQ(engine.SetInsAudioLevelAtFrame(100, 40), -2);
    EXPECT_EQ(engine.SetInsAudioLevelAtFrame(120, 40), 0);
    EXPECT_EQ(engine.GetInsClipLevelPoint(0, 0, &frame), 40);
    EXPECT_EQ(frame, 120);
    engine.GetInsClipLevelPointRange(0, -3, &from, &to);
    EXPECT_EQ(from, 120);
    EXPECT_EQ(to, 129);
    EXPECT_EQ(engine.SetExAudioLevelAtFrame(1, 50, 30), 0);
    EXPECT_EQ(engine.GetExClipLevelPoint(1, 0, 0, &frame), 30);
    EXPECT_EQ(frame, 50);
    EXPECT_EQ(engine.GetExAudioLevelAt(1, 50), 30);
    EXPECT_EQ(engine.GetExAudioLevelAt(0, 50), 0);
    engine.SetExClipLevelAll(1, 0, 150);
    EXPECT_EQ(engine.GetExAudioLevelAt(1, 45), 150);
    engine.ResetExClipLevels(1, 0);
    EXPECT_EQ(engine.GetExClipLevelPointCount(1, 0), 0);
    EXPECT_EQ(engine.SetExAudioLevelAtFrame(0, 50, 30), -1);  // nothing on track 1
    engine.SetExTrackEnabled(1, FALSE);
    EXPECT_EQ(engine.GetExAudioLevelAt(1, 50), 0);
}

}  // namespace
