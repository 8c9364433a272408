// The effect section of projects and undo snapshots: the transition and title lists against
// byte images laid out by hand, round trips, segment files reopened (or not) as the lists load,
// records that do not fit the clips, stale blocks, clips the track reader left out, and
// sections cut short.
#include "mltavi_fixture.h"

#include <fxbroker.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mltavitest;
using avitest::Put16;
using avitest::Put32;
namespace fs = std::filesystem;

// The archive's forms.
void PutString(Bytes& b, const std::string& s)
{
    // The archive writes a CString shorter than 255 characters as one length byte and its
    // characters; 255 announces a longer form, which is not laid out here. An empty string is the
    // single byte 0.
    ASSERT_LT(s.size(), 255u);
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Appends the bytes with no count of their own, so whoever calls it writes the size first where
// the format has one.
void PutBytes(Bytes& b, const Bytes& bytes)
{
    b.insert(b.end(), bytes.begin(), bytes.end());
}

// An effect instance: name, PAL flag, safe rectangle, block size and block.
Bytes EffectImage(const std::string& name, bool pal, const Bytes& block)
{
    Bytes b;
    PutString(b, name);
    Put32(b, pal ? 1 : 0);
    // Left, top, width and height: 36 + 648 + 36 is 720 across, and 24 + 528 + 24 is 576 down, or
    // 480 with 432. The effect's length and the full frame size are not in the image.
    for (uint32_t v : {36u, 24u, 648u, pal ? 528u : 432u})
        Put32(b, v);
    Put32(b, uint32_t(block.size()));
    PutBytes(b, block);
    return b;
}

// A title object without objects.
Bytes TitleObjImage(int32_t value)
{
    Bytes b;
    Put32(b, TITLE_ARCHIVE_MARK);
    Put32(b, uint32_t(value));
    Put32(b, 0);
    return b;
}

// One transition record. It holds no length: that follows from the clips, as the frames from
// offset in clip first up to the start of clip end. With 20-frame clips {0, 15, 1} is 5 frames and
// {0, 10, 2} is 10 + 20 = 30.
struct StoredTransition {
    uint32_t first, offset, end;
    uint16_t showA;
    Bytes effect;
    std::string file;
};

Bytes TransitionsImage(const std::vector<StoredTransition>& list)
{
    Bytes b;
    Put32(b, uint32_t(list.size()));
    for (const StoredTransition& t : list) {
        Put32(b, t.first);
        Put32(b, t.offset);
        Put32(b, t.end);
        Put16(b, t.showA);
        PutBytes(b, t.effect);
        PutString(b, t.file);
    }
    return b;
}

// One title record in stored order. The sizes stand apart from the data, so that a test can claim
// a size the bytes do not back up.
struct StoredTitle {
    uint32_t start, length, inLength;
    std::string inName;
    uint32_t inSize;
    Bytes inData;
    uint32_t outLength;
    std::string outName;
    uint32_t outSize;
    Bytes outData;
    Bytes title;
    std::string file;
};

Bytes TitlesImage(const std::vector<StoredTitle>& list)
{
    Bytes b;
    Put32(b, uint32_t(list.size()));
    for (const StoredTitle& t : list) {
        Put32(b, t.start);
        Put32(b, t.length);
        Put32(b, t.inLength);
        PutString(b, t.inName);
        // Writes the claimed size and not inData.size(); the damaged-file case depends on the two
        // being able to differ.
        Put32(b, t.inSize);
        PutBytes(b, t.inData);
        Put32(b, t.outLength);
        PutString(b, t.outName);
        Put32(b, t.outSize);
        PutBytes(b, t.outData);
        PutBytes(b, t.title);
        PutString(b, t.file);
    }
    return b;
}

// The effect manager's block of a soft wipe (8 bytes), from the title effect plug-in.
constexpr const char* kWipe = "SoftWipe Left";

// Shared ground of the section tests: a source clip on disk, and helpers that turn a serialize
// call into bytes and bytes back into a load result.
class EffectSections : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        clip = WriteAvi("clip.avi", 0, 40);
        // The block tests are built around 8 bytes for this effect, so another size, or a plug-in
        // that is not found, stops here and not in a puzzling comparison later.
        ASSERT_EQ(EffGetParamSize(kWipe), 8u) << "the title effect plug-in is not in the program folder";
    }

    // Four clips of 20 frames: 80 frames before any transition.
    void AddClips(CMltAvi& engine, int count = 4)
    {
        // The range includes both ends, so 0 to 19 gives 20 frames. The length check below counts
        // only these clips, so the engine must have an empty timeline when this is called.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(engine.AddClip(clip.c_str(), 0, 19, FALSE));
        ASSERT_EQ(engine.GetTimelineLength(), 20 * count);
    }

    // A segment file of n records as the renderer writes them; damage changes the bytes.
    std::string WriteSegment(const std::string& winPath, int n, const std::function<void(Bytes&)>& damage = nullptr)
    {
        // Each record is an 8-byte header (id and size) and one frame, so record k starts at k *
        // (frameBytes + 8). Its frame is filled with the value k, which lets a test tell from any
        // byte which record it was given.
        const uint32_t frameBytes = CAVIThread::s_nFrameBytes;
        Bytes b;
        for (int k = 0; k < n; ++k) {
            avitest::PutId(b, "00db");
            Put32(b, frameBytes);
            b.resize(b.size() + frameBytes, uint8_t(k));
        }
        // Runs once the records are complete, so a damage function can reach any offset in the
        // file.
        if (damage)
            damage(b);
        avitest::SaveFile(linux(winPath), b);
        return winPath;
    }

    static Bytes Store(const std::function<void(CArchive&)>& serialize)
    {
        // Runs a store into memory and returns exactly the bytes written.
        CMemFile file;
        {
            // The archive buffers its output. Closing it flushes the rest into the file, and must
            // happen before the length is taken below.
            CArchive ar(&file, CArchive::store);
            serialize(ar);
            ar.Close();
        }
        const UINT n = UINT(file.GetLength());
        Bytes bytes(n);
        // Storing left the position at the end; without the seek the read would return nothing.
        file.SeekToBegin();
        file.Read(bytes.data(), n);
        return bytes;
    }

    // Loads the image; FALSE when the archive's exception came out.
    static bool Load(Bytes image, const std::function<void(CArchive&)>& serialize)
    {
        // The memory file works directly on the vector's buffer and does not copy or free it. The
        // image is therefore taken by value: the buffer is writable and outlives both file and
        // archive.
        CMemFile file(image.data(), UINT(image.size()));
        CArchive ar(&file, CArchive::load);
        try {
            serialize(ar);
        } catch (CArchiveException* e) {
            // MFC exceptions caught by pointer are freed with Delete. Abort then shuts the archive
            // without throwing again, which Close might do.
            e->Delete();
            ar.Abort();
            return false;
        }
        // True means only that nothing was thrown. Bytes left over after the section are not
        // noticed here, so tests compare what was loaded as well.
        ar.Close();
        return true;
    }
    static bool LoadTransitions(CMltAvi& engine, const Bytes& image)
    {
        return Load(image, [&](CArchive& ar) { engine.SerializeTransitions(ar); });
    }
    static bool LoadTitles(CMltAvi& engine, const Bytes& image)
    {
        return Load(image, [&](CArchive& ar) { engine.SerializeTitles(ar); });
    }

    std::string clip;
    // The two names differ in case and extension on purpose: the loading tests expect both forms
    // to be taken as segments.
    const std::string seg0 = "C:\\Windows\\Temp\\Zun90.tmp";
    const std::string seg1 = "C:\\Windows\\Temp\\ZUN91.DVF";
};

// The model the first tests store and load: transitions (0 → 1, 5 frames, rendered) and
// (1 → 2, 4 frames, A flag, no block); a title with a soft wipe in and a dissolve out, rendered.
class KnownSections : public EffectSections {
protected:
    void SetUp() override
    {
        EffectSections::SetUp();
        // The record counts match the spans: 5 frames for the first transition, 10 for the title.
        // With fewer records the segment would not be adopted and the tests that expect rendered
        // effects would fail.
        WriteSegment(seg0, 5);
        WriteSegment(seg1, 10);
        wipeBlock = {1, 2, 3, 4, 5, 6, 7, 8};
        // These images and Build() describe the same model by two routes. A change to one needs
        // the same change in the other, or the store test fails.
        transitions = TransitionsImage({
            {0, 15, 1, 0, EffectImage("Dissolve", true, {9, 8, 7}), seg0},
            {1, 16, 2, 1, EffectImage("Dissolve", false, {}), ""},
        });
        titles = TitlesImage({
            {2, 10, 3, kWipe, 8, wipeBlock, 2, "Dissolve", 0, {}, TitleObjImage(7), seg1},
        });
    }

    // Makes the model through the editing calls, so that storing it can be compared with the
    // images laid out by hand. The effects, blocks and title object are handed to the engine and
    // not freed here.
    void Build(CMltAvi& engine)
    {
        AddClips(engine);
        auto* a = new CEffectParam;
        a->Init("Dissolve", TRUE, 5, 720, 576, 36, 24, 648, 528);
        a->SetData(new BYTE[3]{9, 8, 7}, 3);
        // Five frames at the end of a 20-frame clip give the stored offset 20 - 5 = 15 and end
        // clip 1. The 4-frame one below gives 16 and end clip 2.
        ASSERT_EQ(engine.AddTransition(0, -1, 5, a), 0);
        auto* b = new CEffectParam;
        b->Init("Dissolve", FALSE, 4, 720, 480, 36, 24, 648, 432);
        ASSERT_EQ(engine.AddTransition(1, -1, 4, b), 1);
        engine.SetTransitionShowA(1, TRUE);
        ASSERT_TRUE(engine.SetTransitionRendered(0, seg0.c_str()));
        auto* title = new CTitleObj;
        title->m_nValue = 7;
        // The engine gets a heap copy of its own, because wipeBlock is still needed as the
        // expected value.
        BYTE* block = new BYTE[8];
        std::copy(wipeBlock.begin(), wipeBlock.end(), block);
        // The call takes the in length (3) before the title's whole length (10), while the record
        // stores 10 first. The two orders are easy to mix up.
        ASSERT_EQ(engine.AddTitle(2, 3, kWipe, block, 8, 10, 2, "Dissolve", nullptr, 0, title), 0);
        ASSERT_TRUE(engine.SetTitleRendered(0, seg1.c_str()));
    }

    Bytes wipeBlock, transitions, titles;
};

TEST_F(KnownSections, StoresTheListsFieldByField)
{
    CMltAvi engine;
    Build(engine);
    EXPECT_EQ(Store([&](CArchive& ar) { engine.SerializeTransitions(ar); }), transitions);
    EXPECT_EQ(Store([&](CArchive& ar) { engine.SerializeTitles(ar); }), titles);
}

TEST_F(KnownSections, LoadsOntoTheClipsAlreadyReadAndReopensTheSegments)
{
    CMltAvi engine;
    // The clips have to be on the track before the sections load, since each transition is checked
    // against them and shortens the timeline they make.
    AddClips(engine);
    ASSERT_TRUE(LoadTransitions(engine, transitions));
    ASSERT_TRUE(LoadTitles(engine, titles));

    ASSERT_EQ(engine.GetTransitionCount(), 2);
    const CMltAvi::Transition* t0 = engine.GetTransition(0);
    const CMltAvi::Transition* t1 = engine.GetTransition(1);
    EXPECT_EQ(std::vector<DWORD>({t0->nFirst, t0->nOffset, t0->nEnd, t0->wShowA}), std::vector<DWORD>({0, 15, 1, 0}));
    EXPECT_EQ(std::vector<DWORD>({t1->nFirst, t1->nOffset, t1->nEnd, t1->wShowA}), std::vector<DWORD>({1, 16, 2, 1}));
    // Worked out on loading from the clip and the offset: 20 - 15 = 5 and 20 - 16 = 4.
    EXPECT_EQ(engine.GetTransitionLength(0), 5);
    EXPECT_EQ(engine.GetTransitionLength(1), 4);
    EXPECT_EQ(engine.GetTimelineLength(), 80 - 5 - 4);
    EXPECT_STREQ(t0->pEffect->m_strName, "Dissolve");
    EXPECT_TRUE(t0->pEffect->IsPal());
    ASSERT_EQ(t0->pEffect->m_dwDataSize, 3u);
    EXPECT_EQ(Bytes(t0->pEffect->m_pData, t0->pEffect->m_pData + 3), Bytes({9, 8, 7}));
    EXPECT_FALSE(t1->pEffect->IsPal());
    // A stored block size of 0 loads as a null pointer, not as an empty allocation.
    EXPECT_EQ(t1->pEffect->m_pData, nullptr);

    // The named segment is open and rendered; the other has neither name nor file.
    EXPECT_EQ(t0->wRendered, 1);
    ASSERT_NE(t0->pRenderedName, nullptr);
    EXPECT_EQ(std::string(*t0->pRenderedName), seg0);
    EXPECT_EQ(t1->wRendered, 0);
    EXPECT_EQ(t1->pRenderedName, nullptr);
    EXPECT_EQ(t1->pSegment, nullptr);
    LONG first = 0, last = 0;
    ASSERT_TRUE(engine.GetTransitionSpan(0, &first, &last));
    std::vector<BYTE> frame(CAVIThread::s_nFrameBytes);
    // The frame number is a timeline position. The span starts at 15 and has 5 frames, so its last
    // is 19, which is record 19 - 15 = 4.
    ASSERT_TRUE(engine.ReadTransitionSegmentFrame(frame.data(), 0, last));
    EXPECT_EQ(frame[100], 4);  // record 4 of the file

    ASSERT_EQ(engine.GetTitleCount(), 1);
    const CMltAvi::Title* title = engine.GetTitle(0);
    EXPECT_EQ(std::vector<DWORD>({title->nStart, title->nLength, title->nInLength, title->nOutLength}),
              std::vector<DWORD>({2, 10, 3, 2}));
    EXPECT_STREQ(title->strInName, kWipe);
    EXPECT_STREQ(title->strOutName, "Dissolve");
    ASSERT_EQ(title->nInSize, 8u);
    EXPECT_EQ(Bytes(title->pInData, title->pInData + 8), wipeBlock);
    EXPECT_EQ(title->pOutData, nullptr);
    EXPECT_EQ(title->nOutSize, 0u);
    EXPECT_EQ(title->pTitle->m_nValue, 7);
    EXPECT_EQ(title->wRendered, 1);
    // The title covers timeline frames 2 to 11, so frame 11 is its record 9.
    ASSERT_TRUE(engine.ReadTitleSegmentFrame(frame.data(), 0, 2 + 9));
    EXPECT_EQ(frame[0], 9);

    // Stored again: the same bytes (an undo snapshot taken and restored).
    EXPECT_EQ(Store([&](CArchive& ar) { engine.SerializeTransitions(ar); }), transitions);
    EXPECT_EQ(Store([&](CArchive& ar) { engine.SerializeTitles(ar); }), titles);
}

TEST_F(KnownSections, AnUndoSnapshotRestoresTheRendersItNames)
{
    CMltAvi engine;
    Build(engine);
    // A snapshot holds the segment's file name, not its frames. Restoring a render therefore
    // relies on the file still being on disk after ResetTimeline.
    const Bytes snapTransitions = Store([&](CArchive& ar) { engine.SerializeTransitions(ar); });
    const Bytes snapTitles = Store([&](CArchive& ar) { engine.SerializeTitles(ar); });
    engine.ResetTimeline();
    AddClips(engine);
    ASSERT_TRUE(LoadTransitions(engine, snapTransitions));
    ASSERT_TRUE(LoadTitles(engine, snapTitles));
    EXPECT_EQ(engine.GetTimelineLength(), 71);
    EXPECT_EQ(engine.GetTransition(0)->wRendered, 1);
    EXPECT_EQ(engine.GetTitle(0)->wRendered, 1);
    std::vector<BYTE> frame(CAVIThread::s_nFrameBytes);
    // Frame 15 is the first of the transition: the 20 frames of clip 0 less the 5 that overlap.
    EXPECT_TRUE(engine.ReadTransitionSegmentFrame(frame.data(), 0, 15));
    EXPECT_EQ(engine.GetTransition(1)->wRendered, 0);
}

TEST_F(KnownSections, DeletedSegmentsLoadUnrenderedWithTheLengthStillReduced)
{
    fs::remove(linux(seg0));
    fs::remove(linux(seg1));
    CMltAvi engine;
    AddClips(engine);
    ASSERT_TRUE(LoadTransitions(engine, transitions));
    ASSERT_TRUE(LoadTitles(engine, titles));
    ASSERT_EQ(engine.GetTransitionCount(), 2);
    // The overlap belongs to the transition and not to its render, so the length is 80 - 5 - 4 =
    // 71 with or without the files.
    EXPECT_EQ(engine.GetTimelineLength(), 71);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(engine.GetTransition(t)->wRendered, 0);
        EXPECT_EQ(engine.GetTransition(t)->pRenderedName, nullptr);
        EXPECT_EQ(engine.GetTransition(t)->pSegment, nullptr);
    }
    ASSERT_EQ(engine.GetTitleCount(), 1);
    EXPECT_EQ(engine.GetTitle(0)->wRendered, 0);
    EXPECT_EQ(engine.GetTitle(0)->pRenderedName, nullptr);
    EXPECT_TRUE(engine.HasUnrenderedEffects());
}

TEST_F(EffectSections, TransitionsThatDoNotFitTheClipsAreDropped)
{
    const Bytes effect = EffectImage("Dissolve", true, {});
    // Each case loads onto four fresh 20-frame clips, numbered 0 to 3, and gives the records that
    // stay and the timeline length that results.
    struct Case {
        const char* what;
        std::vector<StoredTransition> stored;
        std::vector<std::vector<DWORD>> kept;  // first, offset, end
        LONG frames;
    };
    // Records are judged in stored order, and one that is dropped takes no frames. In "overlapping
    // the span before", the first uses frames 0 to 4 of clip 1, so a start at 3 collides. In "B
    // side past the track", clips 1 and 2 give 40 frames for the A side, but only the 20 of clip 3
    // remain for B. As a signed number the huge offset is -16, which a signed comparison would let
    // through.
    const std::vector<Case> cases = {
        {"two neighbours", {{0, 15, 1, 0, effect, ""}, {1, 16, 2, 0, effect, ""}}, {{0, 15, 1}, {1, 16, 2}}, 71},
        {"over a whole clip", {{0, 10, 2, 0, effect, ""}}, {{0, 10, 2}}, 50},
        {"end clip past the track", {{0, 15, 1, 0, effect, ""}, {1, 16, 4, 0, effect, ""}}, {{0, 15, 1}}, 75},
        {"first at its end clip", {{2, 16, 2, 0, effect, ""}}, {}, 80},
        {"first after its end clip", {{2, 16, 1, 0, effect, ""}}, {}, 80},
        {"offset at the clip's end", {{1, 20, 2, 0, effect, ""}}, {}, 80},
        {"offset huge", {{1, 0xFFFFFFF0u, 2, 0, effect, ""}}, {}, 80},
        {"the same first clip twice", {{0, 15, 1, 0, effect, ""}, {0, 10, 1, 0, effect, ""}}, {{0, 15, 1}}, 75},
        {"out of order", {{2, 16, 3, 0, effect, ""}, {1, 16, 2, 0, effect, ""}}, {{2, 16, 3}}, 76},
        {"inside the one before", {{0, 10, 2, 0, effect, ""}, {1, 16, 2, 0, effect, ""}}, {{0, 10, 2}}, 50},
        {"overlapping the span before", {{0, 15, 1, 0, effect, ""}, {1, 3, 2, 0, effect, ""}}, {{0, 15, 1}}, 75},
        {"B side past the track", {{1, 0, 3, 0, effect, ""}}, {}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMltAvi engine;
        AddClips(engine);
        // A record that does not fit is skipped and does not fail the load; only the archive's
        // exception makes this false.
        ASSERT_TRUE(LoadTransitions(engine, TransitionsImage(c.stored)));
        std::vector<std::vector<DWORD>> kept;
        for (int t = 0; t < engine.GetTransitionCount(); ++t) {
            const CMltAvi::Transition* tr = engine.GetTransition(t);
            kept.push_back({tr->nFirst, tr->nOffset, tr->nEnd});
            EXPECT_GT(engine.GetTransitionLength(t), 0);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(engine.GetTimelineLength(), c.frames);
    }
}

TEST_F(EffectSections, OnlyTheEnginesOwnIntactSegmentsAreAdopted)
{
    const uint32_t frameBytes = CAVIThread::s_nFrameBytes;
    const std::string foreign = "C:\\clips\\clip.avi";
    struct Case {
        const char* what;
        std::string name;
        int records;
        std::function<void(Bytes&)> damage;
        bool adopted;
    };
    // The transition {0, 15, 1} needs 5 records, so a file of 6 is accepted and one of 4 is not.
    // The header damage turns "00db" into "00wb". The size damage skips four whole records and the
    // 4-byte id of the fifth, then flips the lowest bit of its size, so checking only the first
    // record would miss it.
    const std::vector<Case> cases = {
        {"a temporary segment", "C:\\Windows\\Temp\\Zun80.tmp", 5, nullptr, true},
        {"a committed one, in capitals", "C:\\Windows\\Temp\\Zun81.DVF", 5, nullptr, true},
        {"padded past its records", "C:\\Windows\\Temp\\Zun82.dvf", 6, nullptr, true},
        {"another extension", "C:\\Windows\\Temp\\Zun83.seg", 5, nullptr, false},
        {"a record short", "C:\\Windows\\Temp\\Zun84.tmp", 4, nullptr, false},
        {"first header wrong", "C:\\Windows\\Temp\\Zun85.tmp", 5, [](Bytes& b) { b[2] = 'w'; }, false},
        {"last record's size wrong", "C:\\Windows\\Temp\\Zun86.tmp", 5,
         [frameBytes](Bytes& b) { b[size_t(4) * (frameBytes + 8) + 4] ^= 1; }, false},
        {"missing", "C:\\Windows\\Temp\\Zun87.tmp", 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero records means that no file is written, which is the "missing" case.
        if (c.records)
            WriteSegment(c.name, c.records, c.damage);
        CMltAvi engine;
        AddClips(engine);
        ASSERT_TRUE(LoadTransitions(engine, TransitionsImage({{0, 15, 1, 0, EffectImage("Dissolve", true, {}), c.name}})));
        // Refusing the segment must not cost the transition: it stays, unrendered, and still takes
        // its 5 frames from the 80.
        ASSERT_EQ(engine.GetTransitionCount(), 1);
        EXPECT_EQ(engine.GetTimelineLength(), 75);
        const CMltAvi::Transition* t = engine.GetTransition(0);
        EXPECT_EQ(t->wRendered, c.adopted ? 1 : 0);
        EXPECT_EQ(t->pRenderedName != nullptr, c.adopted);
        EXPECT_EQ(t->pSegment != nullptr, c.adopted);
    }

    // A project that names one of the user's files: never opened as a segment, so discarding
    // the work leaves it where it is.
    CMltAvi engine;
    AddClips(engine);
    ASSERT_TRUE(LoadTransitions(engine, TransitionsImage({{0, 15, 1, 0, EffectImage("Dissolve", true, {}), foreign}})));
    ASSERT_TRUE(LoadTitles(engine, TitlesImage({{0, 5, 0, "", 0, {}, 0, "", 0, {}, TitleObjImage(0), foreign}})));
    EXPECT_EQ(engine.GetTransition(0)->wRendered, 0);
    EXPECT_EQ(engine.GetTitle(0)->wRendered, 0);
    // Both calls act on the segments the engine holds. Had the foreign file been adopted by either
    // list, they could have moved or removed it.
    engine.CommitRenderFiles();
    engine.RevertToTempFiles();
    EXPECT_TRUE(fs::exists(linux(foreign)));
}

TEST_F(EffectSections, TitleBlocksAreKeptOnlyAtTheEffectsSize)
{
    const Bytes tail = TitleObjImage(3);
    struct Case {
        const char* what;
        std::string name;
        uint32_t size;
        Bytes data;
        bool kept;
    };
    // For a title, the stored size must equal the size the effect reports; otherwise the block is
    // read past and dropped. This differs from transitions, where a 3-byte "Dissolve" block is
    // kept as stored.
    const std::vector<Case> cases = {
        {"the effect's size", kWipe, 8, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"shorter than the effect's", kWipe, 4, {1, 2, 3, 4}, false},
        {"longer than the effect's", kWipe, 12, Bytes(12, 5), false},
        {"an effect without parameters", "Dissolve", 6, Bytes(6, 9), false},
        {"an effect that is not there", "Nothing", 6, Bytes(6, 9), false},
        {"no block", kWipe, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMltAvi engine;
        AddClips(engine);
        // The block is the out effect's too, and a second title follows: both read in place.
        ASSERT_TRUE(LoadTitles(engine, TitlesImage({
                                           {2, 10, 3, c.name, c.size, c.data, 4, c.name, c.size, c.data, tail, ""},
                                           {30, 6, 1, "", 0, {}, 1, "", 0, {}, TitleObjImage(4), ""},
                                       })));
        ASSERT_EQ(engine.GetTitleCount(), 2);
        const CMltAvi::Title* t = engine.GetTitle(0);
        // The out length lies behind the in block in the record, so a 4 here shows that a dropped
        // block was still skipped by its stored size.
        EXPECT_EQ(t->nOutLength, 4u);
        for (auto [data, size] : {std::pair{t->pInData, t->nInSize}, std::pair{t->pOutData, t->nOutSize}}) {
            EXPECT_EQ(data != nullptr, c.kept);
            // Pointer and size go together: a dropped block leaves null and 0, never a size
            // without data.
            EXPECT_EQ(size, c.kept ? c.size : 0u);
            if (c.kept)
                EXPECT_EQ(Bytes(data, data + size), c.data);
        }
        EXPECT_EQ(t->pTitle->m_nValue, 3);
        EXPECT_EQ(engine.GetTitle(1)->nStart, 30u);
        EXPECT_EQ(engine.GetTitle(1)->pTitle->m_nValue, 4);
    }

    // A size past the end of the file is a damaged file, whatever the effect.
    for (const char* name : {kWipe, "Nothing"}) {
        SCOPED_TRACE(name);
        CMltAvi engine;
        AddClips(engine);
        // The image claims about 2 GB, yet only a few bytes follow. Even for an effect that is not
        // there, whose block would be dropped anyway, the load has to fail rather than skip ahead.
        Bytes image = TitlesImage({{2, 10, 3, name, 0x7FFFFFF0u, {}, 0, "", 0, {}, tail, ""}});
        EXPECT_FALSE(LoadTitles(engine, image));
        EXPECT_EQ(engine.GetTitleCount(), 0);
    }

    // Stored: each block's own size and bytes, whatever the effect's size.
    CMltAvi engine;
    AddClips(engine);
    // Three bytes for an effect that takes 8: storing does not apply the size rule, so the record
    // carries 3. Loading that record would drop the block, as the "shorter" case shows.
    ASSERT_EQ(engine.AddTitle(2, 3, kWipe, new BYTE[3]{1, 2, 3}, 3, 10, 2, "Dissolve", nullptr, 0, new CTitleObj), 0);
    EXPECT_EQ(Store([&](CArchive& ar) { engine.SerializeTitles(ar); }),
              TitlesImage({{2, 10, 3, kWipe, 3, {1, 2, 3}, 2, "Dissolve", 0, {}, TitleObjImage(0), ""}}));
}

TEST_F(EffectSections, TransitionsOnClipsTheTrackReaderLeftOutAreDropped)
{
    // Stored on five clips; stored clip 1 did not load, so four clips are on the track.
    const Bytes effect = EffectImage("Dissolve", true, {});
    // With stored clip 1 gone, stored clips 0, 2, 3, 4 become 0, 1, 2, 3. The first two records
    // name clip 1 and go; {2, 16, 3} becomes {1, 16, 2} and {3, 10, 4} becomes {2, 10, 3}.
    const Bytes image = TransitionsImage({
        {0, 15, 1, 0, effect, ""},
        {1, 16, 2, 0, effect, ""},
        {2, 16, 3, 0, effect, ""},
        {3, 10, 4, 1, effect, ""},
    });
    auto kept = [](const CMltAvi& engine) {
        std::vector<std::vector<DWORD>> out;
        for (int t = 0; t < engine.GetTransitionCount(); ++t) {
            const CMltAvi::Transition* tr = engine.GetTransition(t);
            out.push_back({tr->nFirst, tr->nOffset, tr->nEnd, tr->wShowA});
        }
        return out;
    };

    CMltAvi engine;
    AddClips(engine);
    // Set after the clips are added and before the transitions load, because the load uses the
    // list up.
    engine.SetDroppedMainClips({1});
    ASSERT_TRUE(LoadTransitions(engine, image));
    EXPECT_EQ(kept(engine), (std::vector<std::vector<DWORD>>{{1, 16, 2, 0}, {2, 10, 3, 1}}));
    EXPECT_EQ(engine.GetTimelineLength(), 80 - 4 - 10);

    // The list is for one load: the next one takes the stored indexes as they are.
    CMltAvi again;
    AddClips(again);
    again.SetDroppedMainClips({1});
    // Even a section with no records uses up the list. The full image then loads unshifted, and
    // its last record is dropped because clip 4 is past the track.
    ASSERT_TRUE(LoadTransitions(again, TransitionsImage({})));
    ASSERT_TRUE(LoadTransitions(again, image));
    EXPECT_EQ(kept(again), (std::vector<std::vector<DWORD>>{{0, 15, 1, 0}, {1, 16, 2, 0}, {2, 16, 3, 0}}));

    // Nor does a list survive a new timeline.
    again.ResetTimeline();
    AddClips(again);
    again.SetDroppedMainClips({1});
    // The reset must clear the list as well as the clips. If it stayed, the load below would shift
    // the indexes and keep two transitions, not three.
    again.ResetTimeline();
    AddClips(again);
    ASSERT_TRUE(LoadTransitions(again, image));
    EXPECT_EQ(again.GetTransitionCount(), 3);

    // Several left out, the last clip among them.
    CMltAvi several;
    AddClips(several, 2);
    // The indexes come unsorted and with 4 given twice. Stored clips 1 and 3 are the two that
    // remain, and each of the four records names at least one clip that is gone, so none is kept.
    several.SetDroppedMainClips({4, 0, 4, 2});
    ASSERT_TRUE(LoadTransitions(several, image));
    EXPECT_TRUE(kept(several).empty());
    EXPECT_EQ(several.GetTimelineLength(), 40);
}

TEST_F(KnownSections, ASectionCutShortThrowsAndAddsNothing)
{
    // Tries each length short of the whole. The longest cut lacks only the last byte, the empty
    // file name of the second transition, and still must add nothing, so the first record cannot
    // be put on the timeline before the rest is read.
    for (size_t n = 0; n < transitions.size(); ++n) {
        SCOPED_TRACE(n);
        CMltAvi engine;
        AddClips(engine);
        ASSERT_FALSE(LoadTransitions(engine, Bytes(transitions.begin(), transitions.begin() + n)));
        ASSERT_EQ(engine.GetTransitionCount(), 0);
        ASSERT_EQ(engine.GetTimelineLength(), 80);
    }
    // One engine takes all the failed title loads in turn, so anything left behind by one of them
    // would show in the count after it.
    CMltAvi engine;
    AddClips(engine);
    for (size_t n = 0; n < titles.size(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(LoadTitles(engine, Bytes(titles.begin(), titles.begin() + n)));
        ASSERT_EQ(engine.GetTitleCount(), 0);
    }
    // Nothing was left open: the segments can be deleted.
    EXPECT_TRUE(DeleteFile(seg0.c_str()));
    // The engine of the title loads is still alive here, so its destructor cannot have closed a
    // segment that a failed load left open.
    EXPECT_TRUE(DeleteFile(seg1.c_str()));
}

}  // namespace
