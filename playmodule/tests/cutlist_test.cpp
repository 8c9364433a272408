// The cut list against a test host and a recording device: the project check, the construction
// steps and the device set-up, the audio mode watch, the edits (insert, ripple insert and delete,
// the timeline move, merges, saved classes), and the render objects the segments hold.
#include "readertest.h"
#include "testhost.h"

#include "DvAviReader.h"
#include "RtCutList.h"
#include "RtEngine.h"
#include "RtObject.h"

#include <win32test/msgbox.h>
#include <win32x/paths.h>

#include "qmcmzdv.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace testhost;
using avitest::Bytes;
using Spans = std::vector<std::pair<int, int>>;

// ---- the project check ----

TEST(ProjectFormat, FlagsFollowSizeRateAudioAndCodec)
{
    // values holds the host's answers keyed by question number, and flags the word the check must
    // build from them. A row that expects 0 is a format the check gives no flags at all, not even
    // the bits that would match on their own.
    struct Case {
        const char* name;
        std::map<int32_t, int32_t> values;
        uint32_t flags;
    };
    // The base answers describe 720 by 480 at 2997/100 frames a second with 48000 Hz audio. The
    // other rows change as few answers as they need, so a failing row points at the answer it
    // changed.
    const std::map<int32_t, int32_t> ntsc = {{1, 720}, {2, 480}, {11, 100}, {12, 2997}, {6, 2},
                                             {8, 2},   {9, 16},  {10, 48000}, {13, 262174}};
    // The map comes in by value, so the changes land on a copy and the shared base stays intact.
    // Assigning through the index replaces a base answer, where an insert would leave the old one
    // standing.
    auto with = [&](std::map<int32_t, int32_t> v, std::initializer_list<std::pair<const int32_t, int32_t>> change) {
        for (auto& c : change)
            v[c.first] = c.second;
        return v;
    };
    // The expected words add one bit per property. 0x95 is 0x01 for NTSC, 0x04 for normal width,
    // 0x10 for 48 kHz and 0x80 for the board's codec. 0x14A is 0x02 for PAL, 0x08 for wide, 0x40
    // for 32 kHz and 0x100 for another codec. Wide means 856 pixels in NTSC but 1024 in PAL, which
    // is why each of these widths gives 0 under the other standard.
    const Case cases[] = {
        {"NTSC 48 kHz, the board's codec", ntsc, 0x95},
        {"PAL wide 32 kHz, another codec", with(ntsc, {{1, 1024}, {2, 576}, {11, 1}, {12, 25}, {10, 32000}, {13, 0}}), 0x14A},
        {"NTSC wide 44.1 kHz", with(ntsc, {{1, 856}, {10, 44100}}), 0x09 | 0x20 | 0x80},
        {"PAL normal", with(ntsc, {{2, 576}, {11, 1}, {12, 25}}), 0x06 | 0x10 | 0x80},
        {"NTSC at 30/1", with(ntsc, {{11, 1}, {12, 30}}), 0},
        {"PAL at NTSC's rate", with(ntsc, {{2, 576}}), 0},
        {"NTSC 1024 wide", with(ntsc, {{1, 1024}}), 0},
        {"PAL 856 wide", with(ntsc, {{1, 856}, {2, 576}, {11, 1}, {12, 25}}), 0},
        {"other height", with(ntsc, {{2, 486}}), 0},
        {"field value not 2", with(ntsc, {{6, 1}}), 0},
        {"no audio bits", with(ntsc, {{9, 0}}), 0},
        {"no audio channels", with(ntsc, {{8, 0}}), 0},
        {"22 kHz audio", with(ntsc, {{10, 22050}}), 0},
    };
    for (const Case& c : cases) {
        Host host;
        host.values = c.values;
        EXPECT_EQ(CheckProjectFormat(&host.record), c.flags) << c.name;
    }
    Host host;
    CheckProjectFormat(&host.record);
    // The exact list fixes both the order and the number of questions: an accepted format has each
    // answer fetched once, and the codec, number 13, comes last.
    EXPECT_EQ(host.asked, (std::vector<int32_t>{1, 2, 11, 12, 6, 9, 8, 10, 13}));
}

// ---- cut lists ----

class CutListTest : public readertest::ReaderTest {
protected:
    // The module and its settings are shared by every list in the process, and tests here write to
    // them. They are reset before each test, after the base fixture's own set-up.
    void SetUp() override
    {
        ReaderTest::SetUp();
        testhost::ResetModule();
        RtResetSettings(RtModule().settings);
    }
    // The engine is one object for the whole process. The forced shutdown clears it whatever
    // references a failed test left behind, so the next test starts with none.
    void TearDown() override { RtEngine::Get().Shutdown(TRUE); }

    // Builds a list on the given device. With a clip path the list is a single-clip one, without
    // it a timeline list, which the module counts. The device belongs to the caller, who declares
    // it before the list so that it is still there when the list's destructor releases it.
    std::unique_ptr<RtCutList> Make(RecordingHal& hal, const char* clip = nullptr)
    {
        // The factory hands out whatever device stands here, so it has to be set before the
        // constructor runs.
        g_nextDevice = &hal;
        return std::make_unique<RtCutList>(&host.record, &host.cut, &Factory, &host.audio, clip);
    }
    // Both ends of a span are inclusive, so {10, 19} is ten frames and the next segment starts at
    // 20.
    static Spans SpansOf(const RtCutList& list)
    {
        Spans out;
        for (const RtSegment* s : list.m_Segments)
            out.push_back({s->m_nStart, s->m_nEnd});
        return out;
    }
    static PrCutRecord Black(int s, int e) { return BlackCut(s, e); }
    // A cut record of one opaque DV clip over [s, e], its first frame the file's frame `in`.
    static std::unique_ptr<ClipHolder> Clip(const std::string& path, int s, int e, int in = 0, double speed = 1.0,
                                            int options = 0, const char* subtype = "dvsd", int scale = 100)
    {
        // scale is the number of host time units in a frame. The default of 100 goes with the NTSC
        // projects here, and the PAL clips pass 1.
        return ClipCut(path, s, e, in, speed, options, subtype, scale);
    }
    // Saves a clip and gives its path. With streams at 1 the file has no audio. The file name
    // carries all three parameters, so clips of different shapes made in one test do not overwrite
    // each other.
    std::string NtscClip(int frames = 30, uint32_t streams = 2, uint32_t rate = 48000)
    {
        avitest::AviSpec s = readertest::Spec(false, frames, streams);
        s.rate = rate;
        return save("ntsc" + std::to_string(frames) + "_" + std::to_string(streams) + "_" + std::to_string(rate) + ".avi",
                    readertest::Build(s));
    }
    // An NTSC clip of real DV frames, each the encoded luma ramp of its number.
    std::string RampClip(int frames, std::vector<Bytes>* dv = nullptr)
    {
        // The chunks made by the builder are replaced below with encoded pictures. The caller can
        // also have the encoded frames through dv, to compare with what a play delivers.
        avitest::AviSpec s = readertest::Spec(false, frames);
        const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        for (int i = 0; i < frames; ++i) {
            // 480 lines of 720 pixels, two bytes a pixel, which makes 1440 bytes a line.
            Bytes picture(480 * 1440);
            for (size_t p = 0; p < picture.size(); p += 2) {
                // Luma rises from left to right and shifts with the frame number, so neighbouring
                // frames differ everywhere. Column 360 of frame 3 gets 16 + 360 * 200 / 720 + 3 =
                // 119. The cast keeps the low eight bits, so the right-hand columns wrap round
                // once the frame number passes 40.
                picture[p] = BYTE(16 + (p / 2 % 720) * 200 / 720 + i);
                // The odd bytes are chroma, and 128 is neutral, so the picture is grey.
                picture[p + 1] = 128;
            }
            // The encoder writes straight into the chunk, so it must have the full 120000 bytes of
            // an NTSC DV frame before the call.
            s.chunks[size_t(i)].data.assign(120000, 0);
            // The helper returns a string, and the fatal ASSERT macros compile only in functions
            // that return nothing, so a failed encode is reported with EXPECT.
            EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), s.chunks[size_t(i)].data.data()));
            if (dv)
                dv->push_back(s.chunks[size_t(i)].data);
        }
        return save("ramp" + std::to_string(frames) + ".avi", readertest::Build(s));
    }
    // Finds the clip a segment shows, looking through one layer stack if there is one. It gives
    // null for any other kind of content, so callers check the result before they use it.
    static const RtClipObject* ClipOf(const RtSegment* s)
    {
        const RtObject* root = s->Content();
        if (root && root->GetType() == rtTypeLayerStack)
            root = static_cast<const RtLayerStackObject*>(root)->m_pTree;
        return root && root->GetType() == rtTypeClip ? static_cast<const RtClipObject*>(root) : nullptr;
    }

    // A fixture member, so it outlives the lists, which are locals of the test bodies and hold
    // pointers into it.
    Host host;
    // Takes the message boxes the module puts up and keeps their text and style for the tests to
    // read.
    win32test::ScriptedMessageBoxes boxes;
};

TEST_F(CutListTest, ConstructionSetsTheDeviceUpInOrderAndStartsWithOneOpenBlackSegment)
{
    RecordingHal hal;
    auto list = Make(hal);
    // The device: its audio interface, then the settings' Initialize between two Enables.
    std::vector<std::string> order;
    // Only these three kinds of call are compared, so other set-up calls may come between them
    // without breaking the test.
    for (const std::string& c : hal.calls)
        if (c.rfind("GetInterface", 0) == 0 || c.rfind("Initialize", 0) == 0 || c.rfind("Enable", 0) == 0)
            order.push_back(c);
    // The last Enable carries the list's own active state, which is 0 in a new list. A list that
    // is active gets Enable(1) in that place, as the quality change in the next test shows.
    EXPECT_EQ(order, (std::vector<std::string>{"GetInterface(3)", "Enable(0)", "Initialize(48000,0)", "Enable(0)"}));
    EXPECT_EQ(list->m_nProjectFlags, 0x95u);
    EXPECT_EQ(list->m_nAppliedFlags, 0x95u);
    EXPECT_EQ(list->HalAudio(), static_cast<IHalAudio*>(&hal));
    // The timeline's open end is 0x0FFFFFFF host units. At 100 units a frame the integer division
    // gives 2684354 as the last frame.
    ASSERT_EQ(SpansOf(*list), (Spans{{0, 0x0FFFFFFF / 100}}));
    RtSegment* first = list->m_Segments[0];
    EXPECT_EQ(first->GetStatus(), 0);
    EXPECT_TRUE(first->Content()->IsEmpty());
    EXPECT_EQ(first->NeedsHostRender(), 0);
    EXPECT_EQ(RtModule().nTimelineLists, 1);
    EXPECT_TRUE(boxes.boxes().empty());

    // The log is matched letter for letter, spelling included, so the message and this string have
    // to change together.
    std::ifstream log(root.path() + "/debug.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("CreateDeviceOjbect()"), std::string::npos);

    // The list is destroyed inside the test, while the device still exists, so that its release
    // can be counted. The timeline count and the engine's references have to fall back to 0 with
    // it.
    list.reset();
    EXPECT_EQ(hal.releases, 1);
    EXPECT_EQ(RtModule().nTimelineLists, 0);
    EXPECT_EQ(RtEngine::Get().References(), 0);
}

TEST_F(CutListTest, DeviceFlagsCarryTheWideBitAndTheOverlayQualityAndAQualityChangeReinitialises)
{
    struct Case {
        int width;
        int quality;
        const char* init;
    };
    // The second number combines two settings. Width 856 sets bit 0, and the quality adds 0, 4 or
    // 6 for 0, 1 or 2. Wide at quality 2 is therefore 6 + 1 = 7.
    const Case cases[] = {{720, 0, "Initialize(48000,0)"}, {856, 2, "Initialize(48000,7)"},
                          {720, 1, "Initialize(48000,4)"}, {856, 0, "Initialize(48000,1)"}};
    for (const Case& c : cases) {
        host.Ntsc(c.width);
        WritePrivateProfileStringA("Premiere", "OverlayQuality", std::to_string(c.quality).c_str(), "SARVICO.INI");
        // -1 equals none of the qualities in the table, so a row cannot pass on the value left by
        // the row before it.
        RtModule().nOverlayQuality = -1;
        RecordingHal hal;
        auto list = Make(hal);
        EXPECT_EQ(hal.Calls("Initialize"), (std::vector<std::string>{c.init})) << c.width << " " << c.quality;
    }
    // The same settings again do nothing; the quality alone re-initialises with the list's state.
    WritePrivateProfileStringA("Premiere", "OverlayQuality", "0", "SARVICO.INI");
    host.Ntsc();
    RecordingHal hal;
    auto list = Make(hal);
    // Set directly on the list, so that the last Enable of the re-initialisation shows whether the
    // list's state or a fixed 0 is passed.
    list->m_nActive = 1;
    hal.calls.clear();
    list->ApplySettings(&host.settings);
    EXPECT_TRUE(hal.calls.empty());
    WritePrivateProfileStringA("Premiere", "OverlayQuality", "2", "SARVICO.INI");
    list->ApplySettings(&host.settings);
    // The device is switched off before Initialize and then put back to the list's state. The 6 is
    // quality 2 at normal width.
    EXPECT_EQ(hal.calls, (std::vector<std::string>{"Enable(0)", "Initialize(48000,6)", "Enable(1)"}));
}

TEST_F(CutListTest, ASettingsRecordIsTakenOnlyWhenValid)
{
    RecordingHal hal;
    auto list = Make(hal);
    PrPlaySettings record = host.settings;
    record.bufferStatus = 1;
    // One byte short of the 256 that passes below. The record is refused as a whole, so
    // bufferStatus keeps its old value although that field itself is sound.
    record.size = 255;
    list->ApplySettings(&record);
    EXPECT_EQ(RtModule().settings.bufferStatus, 0);
    record.size = 256;
    record.colourSpace = 1;
    list->ApplySettings(&record);
    EXPECT_EQ(RtModule().settings.bufferStatus, 1);
    EXPECT_EQ(RtModule().nColourSpace, 1);
}

TEST_F(CutListTest, AFormatOfTheOtherStandardIsRefusedWithItsMessage)
{
    // The project becomes PAL while the device stays NTSC. The list is still constructed, and the
    // mismatch shows in the message and in FormatCheck.
    host.Pal();
    RecordingHal hal;  // an NTSC board
    auto list = Make(hal);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, RtString(rtsFormat));
    EXPECT_TRUE(boxes.boxes()[0].style & MB_ICONEXCLAMATION);
    EXPECT_FALSE(list->FormatCheck(FALSE));
    // Flags given in the call are checked in place of the project's own, so the same list accepts
    // a format its device can show.
    EXPECT_TRUE(list->FormatCheck(FALSE, rtFormatNtsc | rtFormatNormal));
}

TEST_F(CutListTest, APalAudioModeChangeToOrFromModeTwoRemakesTheStillsAndAsksForARebuildOnce)
{
    host.Pal();
    // The PAL project counts one host unit a frame, against 100 in the NTSC tests.
    host.cut.frameDuration = 1;
    RecordingHal hal(true);
    auto list = Make(hal);
    // The modes run to 2, then 0, then 1. The first two steps cross mode 2 and each asks for a
    // rebuild. The last goes from 0 to 1, which only updates the stored mode.
    hal.audioMode = 2;
    list->Activate(TRUE);
    hal.audioMode = 0;
    list->Activate(TRUE);
    hal.audioMode = 1;  // neither side is mode 2
    list->Activate(TRUE);
    EXPECT_EQ(host.rebuilds, (std::vector<std::vector<int32_t>>{{0, 0, 0x0FFFFFFF, 1}, {0, 0, 0x0FFFFFFF, 1}}));
    // Two rebuilds were asked for but the user is told once.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, RtString(rtsRebuild));
    EXPECT_EQ(RtModule().nAudioMode, 1);

    // An older host gets neither; an NTSC board never.
    list.reset();
    host.record.version = 2;
    RecordingHal older(true);
    auto second = Make(older);
    older.audioMode = 2;
    second->Activate(TRUE);
    // The count is still the two from the first list, so the version 2 host was not asked although
    // its mode went to 2.
    EXPECT_EQ(host.rebuilds.size(), 2u);
}

TEST_F(CutListTest, InsertsAndRipplesCutTheSegmentsTheyMeet)
{
    const int open = 0x0FFFFFFF / 100;
    struct Op {
        char kind;  // i insert, r ripple insert, d ripple delete
        int s, e;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        Spans spans;
    };
    // In the fourth list of edits, 15 to 55 trims 10 to 19 at its tail, swallows 30 to 39 and the
    // black around it, and trims 50 to 59 at its head to 56. Ripple edits also move what follows.
    // Two frames inserted at 12 split 10 to 19, and its rest 12 to 19 becomes 14 to 21. Ten frames
    // deleted from 5 pull 15 to 19 back to 5 to 9. The last segment's end stays at the open end in
    // all of them.
    const Case cases[] = {
        {"inside one segment", {{'i', 10, 19}}, {{0, 9}, {10, 19}, {20, open}}},
        {"at a segment's start", {{'i', 0, 4}}, {{0, 4}, {5, open}}},
        {"over several segments",
         {{'i', 10, 19}, {'i', 30, 39}, {'i', 50, 59}, {'i', 15, 55}},
         {{0, 9}, {10, 14}, {15, 55}, {56, 59}, {60, open}}},
        {"over one segment exactly", {{'i', 10, 19}, {'i', 10, 19}}, {{0, 9}, {10, 19}, {20, open}}},
        {"ripple insert at a cut", {{'i', 10, 19}, {'r', 10, 14}}, {{0, 9}, {10, 14}, {15, 24}, {25, open}}},
        {"ripple insert inside a segment",
         {{'i', 10, 19}, {'r', 12, 13}},
         {{0, 9}, {10, 11}, {12, 13}, {14, 21}, {22, open}}},
        {"ripple delete inside a segment", {{'i', 10, 19}, {'d', 12, 13}}, {{0, 9}, {10, 11}, {12, 17}, {18, open}}},
        {"ripple delete across a cut", {{'i', 10, 19}, {'d', 5, 14}}, {{0, 4}, {5, 9}, {10, open}}},
        {"ripple delete of a whole segment", {{'i', 10, 19}, {'d', 10, 19}}, {{0, 9}, {10, open}}},
    };
    for (const Case& c : cases) {
        // Each row gets a new device and list, because its spans are the sum of all edits made
        // since construction.
        RecordingHal hal;
        auto list = Make(hal);
        for (const Op& op : c.ops) {
            const PrCutRecord cut = Black(op.s, op.e);
            if (op.kind == 'i')
                list->InsertSegment(&cut);
            else if (op.kind == 'r')
                list->InsertRipple(&cut);
            else
                list->DeleteRipple(&cut);
        }
        EXPECT_EQ(SpansOf(*list), c.spans) << c.name;
        // The render object keeps a start of its own, separate from the segment's. A split or
        // shift that moved one without the other would pass the span check above and fail here.
        for (const RtSegment* s : list->m_Segments)
            EXPECT_EQ(s->Content()->GetStart(), s->m_nStart) << c.name;
    }
}

TEST_F(CutListTest, ASplitClipKeepsShowingItsOwnSourceFramesInTheTail)
{
    RecordingHal hal;
    const std::string path = NtscClip(40);
    auto list = Make(hal);
    // The clip covers timeline frames 10 to 29 and starts at file frame 5, so timeline frame t
    // shows file frame t - 5.
    auto clip = Clip(path, 10, 29, 5);
    list->InsertSegment(&clip->cut);
    const PrCutRecord hole = Black(14, 16);
    list->InsertSegment(&hole);
    ASSERT_EQ(SpansOf(*list), (Spans{{0, 9}, {10, 13}, {14, 16}, {17, 29}, {30, 0x0FFFFFFF / 100}}));
    const RtClipObject* head = ClipOf(list->m_Segments[1]);
    const RtClipObject* tail = ClipOf(list->m_Segments[3]);
    ASSERT_TRUE(head && tail);
    // The split makes a second object for the tail. The two count as the same because they show
    // the same source frames at the same timeline positions, though their spans differ.
    EXPECT_NE(head, tail);
    EXPECT_TRUE(head->IsSameAs(tail));
    // Head and tail each hold a reference to the one shared reader.
    EXPECT_EQ(head->m_pReader->m_nRefCount, 2);
    EXPECT_EQ(tail->m_nStream, 0);  // its own segment's stream
    EXPECT_EQ(head->GetLength(), 4);
    EXPECT_EQ(tail->GetLength(), 13);

    // Timeline frame 17 is the file's frame 5 + 7.
    DvAviReader reader;
    // A separate reader, opened outside the shared ones, supplies the expected bytes, so the check
    // does not rest on the path it is testing.
    ASSERT_TRUE(reader.Open(path.c_str(), 1));
    Bytes want(120000), got(120000);
    ASSERT_EQ(reader.ReadFrame(12, 120000, want.data()), 120000);
    // The lookup helper gives a const pointer, and reading a frame is not a const call.
    ASSERT_EQ(const_cast<RtClipObject*>(tail)->ReadDvFrame(17, got.data()), 120000);
    EXPECT_EQ(got, want);
    list.reset();
    EXPECT_EQ(SharedReaderCount(), 0);
}

TEST_F(CutListTest, TheTimelineMoveShiftsFromItsPointAndKeepsTheOpenEnd)
{
    const int open = 0x0FFFFFFF / 100;
    struct Case {
        // Both are in frames here and are multiplied by 100 for the call, which takes host units.
        int point, amount;
        Spans spans;
    };
    // A positive amount opens a black gap at the point: {15, 5} splits 10 to 19 at 15, and its
    // second half moves to 20 to 24. A negative amount removes the frames just before the point:
    // {20, -15} drops 5 to 19, so the middle segment goes, the first is cut to 0 to 4, and the
    // open one starts at 5.
    const Case cases[] = {
        {10, 5, {{0, 9}, {10, 14}, {15, 24}, {25, open}}},
        {15, 5, {{0, 9}, {10, 14}, {15, 19}, {20, 24}, {25, open}}},
        {20, -5, {{0, 9}, {10, 14}, {15, open}}},
        {20, -15, {{0, 4}, {5, open}}},
        {10, -5, {{0, 4}, {5, 14}, {15, open}}},
        {10, 0, {{0, 9}, {10, 19}, {20, open}}},
    };
    for (const Case& c : cases) {
        RecordingHal hal;
        auto list = Make(hal);
        const PrCutRecord cut = Black(10, 19);
        list->InsertSegment(&cut);
        EXPECT_TRUE(list->MoveTimeline(c.point * 100, -1, c.amount * 100));
        EXPECT_EQ(SpansOf(*list), c.spans) << c.point << " " << c.amount;
    }
    RecordingHal hal;
    auto list = Make(hal);
    // With 0 as the second argument, where the rows above pass -1, the move is refused and the
    // spans stay as they were.
    EXPECT_FALSE(list->MoveTimeline(1000, 0, 500));
    EXPECT_EQ(SpansOf(*list), (Spans{{0, open}}));
}

TEST_F(CutListTest, TidyingMergesRunsOfEmptySegmentsAndRestoresSavedClassesOfTheSameSpans)
{
    const int open = 0x0FFFFFFF / 100;
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    for (const PrCutRecord& cut : {Black(5, 9), Black(10, 14)})
        list->InsertSegment(&cut);
    auto clip = Clip(path, 20, 29);
    list->InsertSegment(&clip->cut);
    ASSERT_EQ(SpansOf(*list), (Spans{{0, 4}, {5, 9}, {10, 14}, {15, 19}, {20, 29}, {30, open}}));

    // Index 4 is the clip at 20 to 29, the one segment here that is not empty and so survives the
    // merge.
    list->m_Segments[4]->m_nOverride = 1;
    list->SaveRealtimeClasses();
    // With all marks cleared, a 1 found after the tidying can have come from the saved table
    // alone.
    for (RtSegment* s : list->m_Segments)
        s->m_nOverride = -1;
    list->Tidy();
    EXPECT_EQ(SpansOf(*list), (Spans{{0, 19}, {20, 29}, {30, open}}));
    // The mark has followed its span: the clip was segment 4 when the table was saved and is
    // segment 1 after the four empty segments before it became one.
    EXPECT_EQ(list->m_Segments[1]->m_nOverride, 1);
    EXPECT_TRUE(list->m_Segments[0]->Content()->IsEmpty());
    EXPECT_EQ(list->m_Segments[0]->Content()->GetLength(), 20);

    // A table of other spans sets nothing, and is gone afterwards.
    list->SaveRealtimeClasses();
    list->m_Segments[1]->m_nOverride = -1;
    const PrCutRecord cut = Black(2, 3);
    list->InsertSegment(&cut);
    // The spans have to be compared before the merge. The insert splits 0 to 19 into three empty
    // pieces, and the merge joins them into 0 to 19 again. A comparison made after that would find
    // the saved spans and wrongly bring the mark back.
    list->Tidy();
    EXPECT_FALSE(RtModule().bHaveSavedClasses);
    for (const RtSegment* s : list->m_Segments)
        EXPECT_EQ(s->m_nOverride, -1);
}

TEST_F(CutListTest, LookupFindsTheSegmentFromTheHintAndGivesTheLastOnePastTheEnd)
{
    RecordingHal hal;
    auto list = Make(hal);
    for (const PrCutRecord& cut : {Black(10, 19), Black(20, 29)})
        list->InsertSegment(&cut);
    // The hint is an index that is read and written. It starts on the last of four segments, so
    // the first lookup has to go backwards, and it comes back as the index found.
    int hint = 3;
    EXPECT_EQ(list->Lookup(15, &hint), list->m_Segments[1]);
    EXPECT_EQ(hint, 1);
    EXPECT_EQ(list->Lookup(5, &hint), list->m_Segments[0]);
    EXPECT_EQ(hint, 0);
    // The hint may be left out. A frame beyond the open end gives the last segment, not null.
    EXPECT_EQ(list->Lookup(0x7FFFFFFF), list->m_Segments.back());
}

// ---- clip objects ----

TEST_F(CutListTest, ClipStatusesFollowFileTypeSpeedAndOptionBits)
{
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    struct Case {
        const char* name;
        double speed;
        int options;
        const char* subtype;
        bool aviv;
        std::string path;
        int status;
    };
    // Status 0 is a clip the board can play directly, 5 one whose type, speed or options rule that
    // out, and -2 one whose file cannot be opened. The missing file is given an accepted subtype,
    // speed and options, so nothing else can account for its status.
    const Case cases[] = {
        {"DV at 1.0", 1.0, 0, "dvsd", true, path, 0},
        {"allowed bits at 1.0", 1.0, 0x101, "MZDV", true, path, 0},
        {"bit 0x40 at 1.0", 1.0, 0x40, "dvsd", true, path, 5},
        {"bit 0x40 at 0.5", 0.5, 0x40, "dvsd", true, path, 5},
        {"not a DV subtype", 1.0, 0, "cvid", true, path, 5},
        {"not an AVI", 1.0, 0, "dvsd", false, path, 5},
        {"missing file", 1.0, 0, "nvsd", true, "C:\\clips\\none.avi", -2},
    };
    for (const Case& c : cases) {
        auto h = Clip(c.path, 0, 9, 0, c.speed, c.options, c.subtype);
        // The builder makes an AVI record, so the file type is overwritten afterwards for the one
        // row that needs another.
        if (!c.aviv)
            h->clip.body.fileType = PrFourCc('W', 'A', 'V', 'E');
        // A segment made without a cut record has no content. It only serves as the owner of the
        // object under test, and its scale is set by hand because no record supplies one.
        RtSegment segment(list.get(), nullptr);
        segment.m_nScale = 100;
        RtClipObject object(list.get(), &segment, 0, 1, &h->clip.body, h->clip.body.optionBits);
        EXPECT_EQ(object.GetStatus(), c.status) << c.name;
    }
    // A speed other than 1.0 allows bit 0x40: the reader is taken (status 5 for the speed only).
    auto slow = Clip(path, 0, 9, 0, 0.5, 0x40);
    RtSegment segment(list.get(), nullptr);
    RtClipObject object(list.get(), &segment, 0, 1, &slow->clip.body, 0x40);
    EXPECT_EQ(object.m_pReader, nullptr);  // not a real-time type, and no reader was shared yet
}

TEST_F(CutListTest, ClipsOnOneFileShareOneReaderAndTheLastClosesIt)
{
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    auto a = Clip(path, 0, 9);
    auto b = Clip(path, 20, 29);
    list->InsertSegment(&a->cut);
    list->InsertSegment(&b->cut);
    EXPECT_EQ(SharedReaderCount(), 1);
    const RtClipObject* first = ClipOf(list->m_Segments[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_pReader, ClipOf(list->m_Segments[2])->m_pReader);
    EXPECT_EQ(first->m_pReader->m_nRefCount, 2);
    // Covering the first clip destroys its object. The reader has to stay open, because the second
    // clip still holds it, and its count falls from 2 to 1.
    const PrCutRecord cover = Black(0, 9);
    list->InsertSegment(&cover);
    EXPECT_EQ(SharedReaderCount(), 1);
    EXPECT_EQ(ClipOf(list->m_Segments[2])->m_pReader->m_nRefCount, 1);
    list.reset();
    EXPECT_EQ(SharedReaderCount(), 0);
}

TEST_F(CutListTest, AClipLongerThanItsFileGivesTheNotRenderedFramePastTheFilesEnd)
{
    RecordingHal hal;
    const std::string path = NtscClip(10);
    auto list = Make(hal);
    // The cut asks for 20 frames of a file that has 10, so frames 10 to 19 have no source.
    auto h = Clip(path, 0, 19);
    list->InsertSegment(&h->cut);
    RtClipObject* clip = const_cast<RtClipObject*>(ClipOf(list->m_Segments[0]));
    ASSERT_TRUE(clip);
    // The filler shows whether a render really wrote the buffer. The 144000 bytes are the size of
    // a PAL DV frame, more than the 120000 needed here.
    Bytes dv(144000, 0xEE);
    EXPECT_EQ(clip->ReadDvFrame(9, dv.data()), 120000);
    // A frame outside the file, before its start or past its end, reads 0 bytes and is not an
    // error. Render then has to supply the not-rendered frame, so that no old data goes out.
    EXPECT_EQ(clip->ReadDvFrame(10, dv.data()), 0);
    EXPECT_EQ(clip->ReadDvFrame(-1, dv.data()), 0);
    std::vector<BYTE> picture(480 * 1440);
    clip->Render(15, picture.data(), dv.data());
    EXPECT_EQ(std::memcmp(dv.data(), RtEngine::Get().UnrenderedDv(), 120000), 0);
    clip->Render(5, picture.data(), dv.data());
    Bytes frame(120000);
    DvAviReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), 1));
    reader.ReadFrame(5, 120000, frame.data());
    EXPECT_EQ(std::memcmp(dv.data(), frame.data(), 120000), 0);  // a plain DV frame passes through
}

TEST_F(CutListTest, AFullLengthPathIsTakenWithoutItsNeighbours)
{
    RecordingHal hal;
    auto list = Make(hal);
    auto h = Clip("", 0, 9);
    // The path field is filled to its last byte and has no terminator. A copy that looked for one
    // would run on into the fields behind it.
    std::memset(h->clip.body.path, 'a', sizeof h->clip.body.path);
    RtSegment segment(list.get(), nullptr);
    RtClipObject object(list.get(), &segment, 0, 1, &h->clip.body, 0);
    // Exactly the 256 bytes of the field are taken. No such file exists, which gives the -2 below.
    EXPECT_EQ(object.m_Path, std::string(256, 'a'));
    EXPECT_EQ(object.GetStatus(), -2);
}

TEST_F(CutListTest, StreamsAreSharedByClipsShowingTheSameFramesAndAFullTableGivesNoStream)
{
    RecordingHal hal(false, 3);
    const std::string path = NtscClip();
    auto list = Make(hal);
    auto h = Clip(path, 0, 9);
    list->InsertSegment(&h->cut);
    RtSegment* segment = list->m_Segments[0];
    // The segment's own clip holds stream 0, so the first clip attached below gets 1.
    ASSERT_EQ(segment->m_nStreamsUsed, 1);
    // The records are declared before the clips and are therefore destroyed after them, so a clip
    // object does not outlive the record it was made from.
    std::vector<std::unique_ptr<ClipHolder>> records;
    std::vector<std::unique_ptr<RtClipObject>> clips;
    // Attaches one more clip to the same segment, starting at the given file frame, and gives the
    // stream it got. The start frame is the only difference between the clips, so it alone decides
    // whether two of them can share a stream.
    auto attach = [&](int in) {
        records.push_back(Clip(path, 0, 9, in));
        clips.push_back(std::make_unique<RtClipObject>(list.get(), segment, 0, 1, &records.back()->clip.body, 0));
        clips.back()->AttachToSegment(segment);
        return clips.back()->m_nStream;
    };
    EXPECT_EQ(attach(3), 1);
    // The same frames at every frame: a follower, with the NOT of the match's index.
    EXPECT_EQ(attach(3), ~1);
    // The follower took no stream of its own. The two in use are the segment's clip from frame 0
    // and the clip from frame 3.
    EXPECT_EQ(segment->m_nStreamsUsed, 2);
    EXPECT_EQ(attach(5), 2);
    // The table is full: the stream count comes back, which is no stream.
    EXPECT_EQ(attach(7), -1);
    // The count goes past the three streams the device has, since the refused clip is counted too.
    // That is how the segment comes to report status 1 below.
    EXPECT_EQ(segment->m_nStreamsUsed, 4);
    EXPECT_EQ(segment->GetRealtimeStatus(), 1);
}

TEST_F(CutListTest, ASpanNeedingMoreStreamsThanTheBoardDecodesShowsTheNotRenderedPicture)
{
    // No decoder streams at all, so even a single plain clip asks for more than the board has.
    RecordingHal hal(false, 0);
    const std::string path = NtscClip();
    auto list = Make(hal);
    auto h = Clip(path, 0, 9);
    list->InsertSegment(&h->cut);
    RtSegment* segment = list->m_Segments[0];
    EXPECT_EQ(segment->m_pRoot->GetType(), rtTypeUnrendered);
    ASSERT_NE(segment->m_pStashed, nullptr);
    EXPECT_EQ(segment->m_pStashed->GetType(), rtTypeLayerStack);
    EXPECT_EQ(segment->m_nStreamsUsed, 0);
    EXPECT_EQ(segment->NeedsHostRender(), 1);
    std::vector<BYTE> picture(480 * 1440), dv(144000);
    segment->m_pRoot->Render(0, picture.data(), dv.data());
    EXPECT_EQ(std::memcmp(picture.data(), RtEngine::Get().UnrenderedPicture(), picture.size()), 0);
    // This object does not count as the same even when compared with itself.
    EXPECT_FALSE(segment->m_pRoot->IsSameAs(segment->m_pRoot));
}

TEST_F(CutListTest, StacksShowTheTopOpaqueLayerAndFallBackToBlack)
{
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    // Two opaque layers: only the upper one stays.
    auto lower = Clip("C:\\clips\\none.avi", 0, 9);
    auto upper = Clip(path, 0, 9);
    // next points to the layer above. The lower layer names a file that does not exist, so the
    // segment's status of 0 also shows that this layer plays no part.
    lower->node.next = &upper->node;
    list->InsertSegment(&lower->cut);
    const RtClipObject* shown = ClipOf(list->m_Segments[0]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_Path, path);
    EXPECT_EQ(list->m_Segments[0]->GetStatus(), 0);
    // An unknown clip type: black for the whole stack.
    auto odd = Clip(path, 20, 29);
    odd->clip.type = 9;
    list->InsertSegment(&odd->cut);
    // The insert at 20 leaves a black segment at 10 to 19, so the clips of this test land on the
    // even indices 0, 2, 4 and 6.
    EXPECT_EQ(list->m_Segments[2]->GetStatus(), 0);
    EXPECT_TRUE(list->m_Segments[2]->Content()->IsEmpty());
    // A layer with no fade over nothing plays as its clip.
    auto blended = Clip(path, 40, 49);
    blended->node.layerCode = 1;
    list->InsertSegment(&blended->cut);
    shown = ClipOf(list->m_Segments[4]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_Path, path);
    EXPECT_EQ(list->m_Segments[4]->NeedsHostRender(), 0);
    // A file that cannot be opened: the error object, and the resources message.
    auto broken = Clip("C:\\clips\\none.avi", 60, 69);
    list->InsertSegment(&broken->cut);
    EXPECT_EQ(list->m_Segments[6]->m_pRoot->GetType(), rtTypeError);
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes().back().text, RtString(rtsResources));
}

TEST_F(CutListTest, APalClipPassesItsDvOnlyWhenItsFirstFrameMatchesTheBoardsDvMode)
{
    // byte203 is written into the clip's first frame and mode is what the board reports. The pairs
    // 0x10 with mode 2 and 0x00 with mode 0 match. Each of the other rows changes one side of such
    // a pair.
    struct Case {
        BYTE byte203;
        int32_t mode;
        BOOL match;
        size_t frameBytes;
    };
    const Case cases[] = {{0x10, 2, TRUE, 144000}, {0x10, 0, FALSE, 144000}, {0x20, 2, FALSE, 144000},
                          {0x90, 0, FALSE, 144000}, {0x00, 0, TRUE, 144000},
                          // A first frame whose chunk claims far more than a DV frame.
                          {0x10, 2, TRUE, 1000000}};
    host.Pal();
    // A running number gives each row its own file name, so no row reads the clip of another.
    int n = 0;
    for (const Case& c : cases) {
        avitest::AviSpec s = readertest::Spec(true, 3);
        s.chunks[0].data.resize(c.frameBytes, 0x55);
        s.chunks[0].data[203] = c.byte203;
        const std::string path = save("pal" + std::to_string(n++) + ".avi", readertest::Build(s));
        RecordingHal hal(true);
        // The mode is set before the list is made, so that construction already sees it.
        hal.audioMode = c.mode;
        auto list = Make(hal);
        auto h = Clip(path, 0, 2, 0, 1.0, 0, "MZDV", 1);
        list->InsertSegment(&h->cut);
        const RtClipObject* clip = ClipOf(list->m_Segments[0]);
        ASSERT_TRUE(clip) << int(c.byte203);
        EXPECT_EQ(clip->IsPlainDvClip(), c.match) << int(c.byte203) << " mode " << c.mode;
    }
}

// ---- single-clip cut lists ----

TEST_F(CutListTest, ASingleClipGivesItsOwnSizeAndAudioBits)
{
    struct Case {
        uint32_t streams;
        uint32_t rate;
        int32_t projectRate;
        uint32_t flags;
    };
    // Each row gives the project a different audio rate from the clip's, so the audio bit tells
    // which of the two it was taken from. A 44100 Hz clip in a 48000 Hz project has to give 0x20,
    // not 0x10.
    const Case cases[] = {
        {2, 44100, 48000, 0x01 | 0x04 | 0x20 | 0x80},
        {2, 32000, 48000, 0x01 | 0x04 | 0x40 | 0x80},
        {2, 48000, 32000, 0x01 | 0x04 | 0x10 | 0x80},
        {1, 48000, 32000, 0x01 | 0x04 | 0x40 | 0x80},  // no audio: the project's bit
    };
    for (const Case& c : cases) {
        host.Ntsc();
        // The project rate is written after the NTSC answers are put back, since that call would
        // otherwise restore the rate as well.
        host.values[10] = c.projectRate;
        const std::string path = NtscClip(5, c.streams, c.rate);
        RecordingHal hal;
        auto list = Make(hal, path.c_str());
        EXPECT_EQ(list->m_nClipFlags, c.flags) << c.rate;
        EXPECT_EQ(list->m_nNotPlayable, 0);
        EXPECT_EQ(list->m_nReaders, 1);
        // A single-clip list is left out of the module's count of timeline lists.
        EXPECT_EQ(RtModule().nTimelineLists, 0);
    }
    RecordingHal hal;
    auto list = Make(hal, "C:\\clips\\none.avi");
    // A clip that cannot be opened still leaves a constructed list. It is marked as not playable,
    // and its flags fall back to the project's.
    EXPECT_EQ(list->m_nNotPlayable, 1);
    EXPECT_EQ(list->m_bOk, 0);
    EXPECT_EQ(list->m_nClipFlags, list->m_nProjectFlags);
}

TEST_F(CutListTest, PlaySpeedsGiveWholeRatesOfAtMost32InTheDirectionOfTheSpan)
{
    RecordingHal hal;
    auto timeline = Make(hal);
    const std::string path = NtscClip(5, 2, 48000);
    RecordingHal clipHal;
    auto clip = Make(clipHal, path.c_str());
    struct Row {
        int32_t speed, start, end;
        int timelineRate, wideClipRate;
    };
    // The speed is a percentage and only its size counts: the sign of the rate comes from the
    // order of start and end. 200 from 10 down to 0 gives -2, and -100 from 0 up to 10 gives 1.
    // Whole rates are cut at 32, so 5000 gives 32 and not 50. 150, -50 and 0 are not whole rates
    // and give 0. A wide clip plays at 1 or -1 and nothing else.
    const Row rows[] = {
        {100, 0, 10, 1, 1},     {-100, 0, 10, 1, 1},   {200, 0, 10, 2, 0},    {-200, 10, 0, -2, 0},
        {200, 10, 0, -2, 0},    {5000, 0, 10, 32, 0},  {-3300, 10, 0, -32, 0}, {3200, 0, 10, 32, 0},
        {100, 5, 5, 1, 1},      {150, 0, 10, 0, 0},    {0, 0, 10, 0, 0},      {-50, 0, 10, 0, 0},
        {-100, 10, 0, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " " << row.start << ".." << row.end);
        EXPECT_EQ(RtPlayRate(row.speed, row.start, row.end, timeline.get()), row.timelineRate);
        // Only the two size bits are exchanged, so the same list acts first as a wide clip and
        // then as a normal one.
        clip->m_nClipFlags = (clip->m_nClipFlags & ~uint32_t(rtFormatNormal)) | rtFormatWide;
        EXPECT_EQ(RtPlayRate(row.speed, row.start, row.end, clip.get()), row.wideClipRate);
        clip->m_nClipFlags = (clip->m_nClipFlags & ~uint32_t(rtFormatWide)) | rtFormatNormal;
        EXPECT_EQ(RtPlayRate(row.speed, row.start, row.end, clip.get()), row.timelineRate) << "a clip of normal size";
    }
}

TEST_F(CutListTest, TheHostsPictureGoesOutAsItsDvFrameWhenItHasTheProjectsSize)
{
    RecordingHal hal;
    auto list = Make(hal);
    // Left half white, right half black, the bottom quarter a middle grey.
    auto paint = [&](int width, int height) {
        host.hostPictureInfo = {width, height, width * 4};
        host.hostPicture.assign(size_t(width) * height * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const BYTE v = y >= height * 3 / 4 ? 128 : x < width / 2 ? 255 : 0;
                BYTE* p = &host.hostPicture[(size_t(y) * width + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
    };
    struct Row {
        int width, height;
        BOOL shown;
    };
    // The accepted size stands last, so each refusal is checked on a device that has not yet been
    // given a picture.
    for (const Row& row : {Row{640, 480, FALSE}, Row{720, 576, FALSE}, Row{720, 480, TRUE}}) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        paint(row.width, row.height);
        // The calls made by construction and by the rows before are dropped, so an empty list
        // means this row did not touch the device.
        hal.calls.clear();
        std::fill(hal.dv.begin(), hal.dv.end(), BYTE(0));
        EXPECT_EQ(list->PutHostPicture(&host.hostPicture), row.shown);
        if (!row.shown) {
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(hal.calls.empty()) << hal.calls.front();
            continue;
        }
        EXPECT_EQ(hal.Calls("Enable"), std::vector<std::string>{"Enable(0)"});
        EXPECT_EQ(hal.Calls("Mute"), std::vector<std::string>{"Mute(1)"});
        EXPECT_EQ(hal.Calls("Update"), std::vector<std::string>{"Update(0)"});
        EXPECT_EQ(hal.Calls("SetWindow").size(), 1u);
        // The device's DV frame shows the picture.
        std::vector<BYTE> decoded(size_t(720) * 480 * 2);
        ASSERT_TRUE(RtEngine::Get().DecodeDv(hal.dv.data(), decoded.data(), 40));
        // Pixels take two bytes each with luma in the first, so the byte at twice the pixel index
        // is the brightness.
        auto luma = [&](int x, int y) { return int(decoded[(size_t(y) * 720 + x) * 2]); };
        // DV compression loses detail, hence the margin of 6. White is expected at 255 and black
        // at 0, so the levels keep the full range of a byte.
        EXPECT_NEAR(luma(100, 100), 255, 6);
        EXPECT_NEAR(luma(600, 100), 0, 6);
        EXPECT_NEAR(luma(360, 440), 128, 6);
    }
    EXPECT_FALSE(list->PutHostPicture(nullptr)) << "a handle the host does not know";
}

// ---- the engine's pool and still pictures ----

TEST_F(CutListTest, ThePoolKeepsNineFreePicturesAndGivesTheNextBackToTheHost)
{
    RecordingHal hal(false, 1);
    auto list = Make(hal);
    RtEngine& engine = RtEngine::Get();
    std::vector<void*> taken;
    // Ten pictures are taken, one more than the pool keeps, so that giving them back goes one past
    // the limit.
    for (int i = 0; i < 10; ++i) {
        taken.push_back(engine.TakePicture());
        ASSERT_NE(taken.back(), nullptr);
        // Each picture starts on a 16-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(taken.back()) % 16, 0u);
    }
    const int released = host.releases;
    for (void* p : taken)
        engine.ReturnPicture(p);
    EXPECT_EQ(engine.FreePictures(), 9u);
    EXPECT_EQ(host.releases, released + 1);
    // Its first return already put this picture into the pool. A second entry would let the same
    // memory be handed out twice.
    engine.ReturnPicture(taken[0]);  // not busy: ignored
    EXPECT_EQ(host.releases, released + 1);
    // The most recently freed comes back first.
    EXPECT_EQ(engine.TakePicture(), taken[8]);
    list.reset();
    // Every allocation is matched by a release once the list is gone, including the picture that
    // was taken again above and not returned.
    EXPECT_EQ(host.releases, host.allocations);
}

class PreviewTest : public win32test::MachineRootTest {
protected:
    // A bitmap file of the given size and bits, pixel (x, y) coloured by its position.
    static Bytes Bitmap(int32_t width, int32_t height, int bits, uint32_t pixelOffset = 0, size_t rows = SIZE_MAX)
    {
        Bytes f;
        // An 8-bit file needs 256 palette entries of four bytes.
        const uint32_t palette = bits == 8 ? 1024 : 0;
        // Rows are padded to a multiple of four bytes. 62 pixels of 24 bits are 186 bytes and are
        // stored as 188.
        const uint32_t rowBytes = (uint32_t(width) * uint32_t(bits) / 8 + 3) & ~3u;
        // A negative height marks a file whose rows run from top to bottom, so the number of lines
        // is its absolute value.
        const int32_t lines = height < 0 ? -height : height;
        f.push_back('B');
        f.push_back('M');
        avitest::Put32(f, 0);
        avitest::Put32(f, 0);
        // The pixels normally follow the 14-byte file header, the 40-byte picture header and the
        // palette. A row of the table can name another offset while the data stays where it is.
        avitest::Put32(f, pixelOffset ? pixelOffset : 54 + palette);
        avitest::Put32(f, 40);
        avitest::Put32(f, uint32_t(width));
        avitest::Put32(f, uint32_t(height));
        avitest::Put16(f, 1);
        avitest::Put16(f, uint16_t(bits));
        avitest::Put32(f, 0);
        // Fills the rest of the header with zeros and makes room for the palette, which the loop
        // below sets to a grey ramp.
        f.resize(54 + palette, 0);
        for (uint32_t i = 0; i < palette / 4; ++i)
            f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = BYTE(i);
        // The header still promises all the lines. A smaller rows value leaves the file short of
        // what it claims.
        const size_t count = std::min<size_t>(rows, size_t(lines));
        for (size_t y = 0; y < count; ++y)
            for (uint32_t x = 0; x < rowBytes; ++x)
                f.push_back(BYTE(y * 3 + x));
        return f;
    }
    // The file is written through the test machine's drive folder and named by its Windows path.
    // Each save replaces the one before, so a path is good only until the next save.
    std::string Save(const Bytes& b)
    {
        avitest::SaveFile(root.driveC() + "/p.bmp", b);
        return "C:\\p.bmp";
    }
};

TEST_F(PreviewTest, BitmapsAreTakenOnlyWhenTheyFitTheFrameAndTheirRowsTheFile)
{
    struct Case {
        const char* name;
        Bytes file;
        BOOL taken;
    };
    // Most refused rows miss by a single point. 481 lines is one too many, 724 is a multiple of 4
    // but wider than 720, and 31 stored rows are one short of 32. The offset 0x7FFFFFF0 is so
    // close to the top of a signed 32-bit number that adding the 6144 bytes of rows would overflow
    // it.
    const Case cases[] = {
        {"24 bits bottom-up", Bitmap(64, 32, 24), TRUE},
        {"32 bits top-down", Bitmap(64, -32, 32), TRUE},
        {"8 bits", Bitmap(64, 32, 8), TRUE},
        {"full frame", Bitmap(720, 480, 24), TRUE},
        {"2000 by 2000", Bitmap(2000, 2000, 24), FALSE},
        {"one line too high", Bitmap(720, 481, 24), FALSE},
        {"wider than the frame", Bitmap(724, 8, 24), FALSE},
        {"rows past the file", Bitmap(64, 32, 24, 54, 31), FALSE},
        {"pixel data beyond the file", Bitmap(64, 32, 24, 0x7FFFFFF0), FALSE},
        {"width not a multiple of 4", Bitmap(62, 32, 24), FALSE},
        {"16 bits", Bitmap(64, 32, 16), FALSE},
    };
    for (const Case& c : cases) {
        RtPreviewPicture picture;
        EXPECT_EQ(RtLoadPreviewPicture(Save(c.file).c_str(), 480, picture), c.taken) << c.name;
        if (c.taken) {
            EXPECT_EQ(picture.yuy2.size(), size_t(picture.width) * picture.height * 2) << c.name;
        }
    }
}

TEST_F(PreviewTest, APictureIsCentredWithItsEdgesRepeatedAndBlackWithoutOne)
{
    RtPreviewPicture picture;
    // The negative height makes the file's first row the picture's first row, so the positions
    // below need no flipping.
    ASSERT_TRUE(RtLoadPreviewPicture(Save(Bitmap(8, -4, 32)).c_str(), 480, picture));
    std::vector<BYTE> frame(480 * 1440);
    RtFitPreviewPicture(&picture, 480, frame.data());
    // A 32-bit word holds two pixels, so a frame line is 360 words and a line of this picture is
    // 4. Centred, the 8 by 4 picture starts at line (480 - 4) / 2 = 238 and pixel 356, which is
    // word 178.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(frame.data());
    const uint32_t* pic = reinterpret_cast<const uint32_t*>(picture.yuy2.data());
    EXPECT_EQ(words[0], pic[0]);                          // above and left: the first pair of the first row
    EXPECT_EQ(words[479 * 360 + 359], pic[3 * 4 + 3]);    // below and right: the last of the last row
    EXPECT_EQ(words[(238 + 1) * 360 + 178 + 2], pic[1 * 4 + 2]);  // inside: the picture itself
    RtFitPreviewPicture(nullptr, 480, frame.data());
    for (size_t i = 0; i < frame.size() / 4; ++i)
        ASSERT_EQ(words[i], kRtBlack);
}

}  // namespace

// ---- the engine's play ----

namespace {

// A render object that notes the frames it renders.
class FrameLog : public RtObject {
public:
    // It poses as a black object with status 0, so the list treats it as content that is ready to
    // play.
    FrameLog(RtCutList* pOwner, std::vector<int>* pFrames) : RtObject(pOwner, 0, rtTypeBlack), m_pFrames(pFrames)
    {
        m_nStatus = 0;
    }
    void Render(int nFrame, void* pPicture, void* pDv) override
    {
        // The engine's render thread writes this list during play. Tests read it only after play
        // has gone idle or has been stopped.
        m_pFrames->push_back(nFrame);
        ++rendered;
        std::memset(pPicture, 0, size_t(RtEngine::Get().PictureSize()));
        // The number goes one line down, because reverse play lifts the picture by a line. It is
        // then found at byte 0 in reverse and at byte 1440 in forward play.
        static_cast<BYTE*>(pPicture)[1440] = BYTE(nFrame);  // the second line carries the frame
    }
    BOOL IsPassThrough() const override { return TRUE; }
    // The copy writes to the same list of frames, so frames rendered after a split are still
    // logged in one sequence.
    RtObject* Clone(RtSegment*) const override { return new FrameLog(m_pOwner, m_pFrames); }
    // Belongs to the test and is not freed here.
    std::vector<int>* m_pFrames;
    // Counts over all objects of this class, and is atomic because a test polls it while the
    // render thread adds to it.
    static inline std::atomic<int> rendered{0};
};

class PlayTest : public CutListTest {
protected:
    // Replaces the first segment's content with the logging object. The old root is deleted first,
    // since its pointer is overwritten, and the segment takes over the new one.
    void Log(RtCutList& list)
    {
        RtSegment* s = list.m_Segments[0];
        delete s->m_pRoot;
        s->m_pRoot = new FrameLog(&list, &frames);
    }
    // Waits without a limit until play has run to its end, so it suits only plays that finish by
    // themselves. It does not stop the engine, and callers still do that.
    static void WaitIdle()
    {
        while (RtEngine::Get().RenderState() != RtEngine::stateIdle)
            Sleep(1);
    }
    std::vector<int> frames;
};

}  // namespace

TEST_F(PlayTest, RatesStepThroughTheRangeInTheirDirection)
{
    struct Case {
        int start, current, end, rate;
        std::vector<int> frames;
    };
    // The end is included when a step lands on it. From 0 to 100 in steps of 8 the last frame is
    // 96, because 104 would be past the end.
    auto range = [](int from, int to, int step) {
        std::vector<int> v;
        for (int t = from; step > 0 ? t <= to : t >= to; t += step)
            v.push_back(t);
        return v;
    };
    const Case cases[] = {
        {0, 0, 30, 1, range(0, 30, 1)},
        {100, 100, 50, -2, range(100, 50, -2)},
        {0, 0, 100, 8, range(0, 96, 8)},
        {10, 10, 10, 1, {10}},  // start = end shows one frame
        {0, 5, 20, 1, range(5, 20, 1)},
    };
    // With the choice to stop at dropped frames off, play runs through the whole range whatever
    // buffer level the device reports.
    host.settings.stopAtFrameDrop = 0;
    for (const Case& c : cases) {
        RecordingHal hal;
        auto list = Make(hal);
        Log(*list);
        frames.clear();
        ASSERT_TRUE(RtEngine::Get().Play(list.get(), c.start, c.current, c.end, FALSE, c.rate, 1));
        WaitIdle();
        EXPECT_EQ(frames, c.frames) << c.rate;
        // Both bytes are read before the stop, because the stop renders one more frame over this
        // picture.
        const BYTE lifted = hal.picture[0], second = hal.picture[1440];
        RtEngine::Get().Stop(list.get());
        // The device is given an end one frame past the last in the direction of play: 0 to 30
        // becomes 31, and 100 down to 50 becomes 49. Equal start and end count as forward.
        EXPECT_EQ(hal.Calls("Play"), (std::vector<std::string>{"Play(" + std::to_string(c.start) + "," +
                                                              std::to_string(c.start == c.end ? c.end + 1 : c.end + (c.rate > 0 ? 1 : -1)) +
                                                              "," + std::to_string(c.current) + ")"}));
        // Every frame after the lead is put out; reverse play lifts the picture by a line.
        EXPECT_EQ(hal.Calls("Update(0)").size(), c.frames.size() > 10 ? c.frames.size() - 10 + 1 : 1u);
        if (c.rate < 0)
            EXPECT_EQ(lifted, BYTE(c.frames.back()));
        else
            EXPECT_EQ(second, BYTE(c.frames.back()));
        // The stop shows the frame play ended on.
        EXPECT_EQ(frames.back(), c.rate > 0 ? std::max(c.end, c.start) : c.end) << c.rate;
    }
}

TEST_F(PlayTest, SoundPlaysAlongWithoutRepeatsAtSmallRatesOrOnNT)
{
    host.settings.stopAtFrameDrop = 0;
    struct Case {
        bool nineX;
        int rate, divisor;
        const char* mute;
    };
    // Mute(0) leaves the sound on. A divisor of 2 repeats frames and is muted on both platforms.
    // On 9x rate -4 is heard and 8 is not, while on NT 8 is heard. The NT rows stand first,
    // because the platform line is added to the machine's settings and not taken out again.
    const Case cases[] = {{false, 1, 1, "Mute(0)"}, {false, 8, 1, "Mute(0)"}, {false, 1, 2, "Mute(1)"},
                          {true, -4, 1, "Mute(0)"}, {true, 8, 1, "Mute(1)"},  {true, 1, 2, "Mute(1)"}};
    for (const Case& c : cases) {
        if (c.nineX)
            root.appendMachineIni("[System]\nPlatform=9x\n");
        RecordingHal hal;
        auto list = Make(hal);
        // Dropping the calls of construction makes the first Mute in the list the one that play
        // itself made.
        hal.calls.clear();
        ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 3, FALSE, c.rate, c.divisor));
        WaitIdle();
        RtEngine::Get().Stop(list.get());
        ASSERT_FALSE(hal.Calls("Mute").empty());
        EXPECT_EQ(hal.Calls("Mute")[0], c.mute) << c.rate << "/" << c.divisor << (c.nineX ? " 9x" : " NT");
        list.reset();
        // The forced shutdown ends the engine between rows, so each one starts it anew under its
        // own platform.
        RtEngine::Get().Shutdown(TRUE);
    }
}

TEST_F(PlayTest, ADroppingBoardStopsPlayWithItsReasonAndMessage)
{
    struct Case {
        int32_t level;
        int reason;
        int text;
    };
    // The reported buffer level carries either a plain count or one of the special values, and
    // each special value has its own reason and message. A plain 0 means no frames are left, which
    // is an ordinary drop.
    const Case cases[] = {{kHalLevelUnderrun, RtEngine::stopBusUnderrun, rtsBusBusy},
                          {kHalLevelRecording, RtEngine::stopSyncRecDrop, rtsSyncRecDrop},
                          {kHalLevelDeckGone, RtEngine::stopDeviceGone, rtsDeviceGone},
                          {0, RtEngine::stopFrameDrop, rtsFrameDrop}};
    for (const Case& c : cases) {
        RecordingHal hal;
        hal.bufferLevel = c.level;
        hal.drainAt = 41;  // the board plays out once every frame is in
        auto list = Make(hal);
        Log(*list);
        frames.clear();
        const size_t before = boxes.boxes().size();
        ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 100, FALSE, 1, 1));
        WaitIdle();
        EXPECT_EQ(RtEngine::Get().StopReason(), c.reason);
        EXPECT_EQ(frames.size(), 10u);  // the lead, then the first check stops
        RtEngine::Get().Stop(list.get());
        ASSERT_EQ(boxes.boxes().size(), before + 1) << c.level;
        EXPECT_EQ(boxes.boxes().back().text, RtString(c.text));
        // The stop clears the reason once its message has been shown, so it does not carry over
        // into the next play.
        EXPECT_EQ(RtEngine::Get().StopReason(), 0);
    }
    // A drop without the stop choice marks the span for the host to render and plays on.
    host.settings.stopAtFrameDrop = 0;
    RecordingHal hal;
    auto list = Make(hal);
    Log(*list);
    const PrCutRecord cut = Black(20, 29);
    list->InsertSegment(&cut);
    // Cleared after the insert, so that what is left was asked for by play.
    host.invalidations.clear();
    ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 40, FALSE, 1, 1));
    WaitIdle();
    RtEngine::Get().Stop(list.get());
    // The drop is marked on every span that was played through, first 0 to 19 and then the
    // inserted 20 to 29.
    EXPECT_EQ(list->m_Segments[0]->m_nOverride, 1);
    EXPECT_EQ(list->m_Segments[1]->m_nOverride, 1);
    // The spans are given to the host in its units, so frame 19 becomes 1900. The last end is
    // 2684354 * 100, which is 55 less than 0x0FFFFFFF because the division dropped the remainder.
    EXPECT_EQ(host.invalidations,
              (std::vector<std::pair<int32_t, int32_t>>{{0, 1900}, {2000, 2900}, {3000, 0x0FFFFFFF / 100 * 100}}));
}

TEST_F(PlayTest, AStillIsShownOnABoardThatNeverDrainsAndPlayIsRefusedByABusyOne)
{
    RecordingHal hal;
    hal.bufferLevel = 8;  // never down to 3
    auto list = Make(hal);
    Log(*list);
    list->m_nCurrentFrame = 7;
    RtEngine::Get().ShowCurrentFrame(list.get(), TRUE, FALSE);
    // The frame is rendered once, and the call returns although the device does not drain. A wait
    // for the usual low level would hang here.
    EXPECT_EQ(frames, (std::vector<int>{7}));
    EXPECT_EQ(hal.Calls("Mute"), (std::vector<std::string>{"Mute(0)", "Mute(1)"}));
    EXPECT_EQ(hal.Calls("Update"), (std::vector<std::string>{"Update(0)"}));
    EXPECT_EQ(hal.Calls("CueAudio").size(), 1u);

    // The device now refuses to be enabled.
    hal.enableAnswer = 0;
    hal.calls.clear();
    EXPECT_FALSE(RtEngine::Get().Play(list.get(), 0, 0, 10, FALSE, 1, 1));
    // Enabling is tried twice before play gives up with the message, and the device is not told to
    // play.
    EXPECT_EQ(hal.Calls("Enable"), (std::vector<std::string>{"Enable(1)", "Enable(1)"}));
    EXPECT_TRUE(hal.Calls("Play").empty());
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes().back().text, RtString(rtsHardwareBusy));
}

TEST_F(PlayTest, ARateChangeGoesOnFromTheRunningFrameWithoutANewStart)
{
    host.settings.stopAtFrameDrop = 0;
    RecordingHal hal;
    hal.bufferLevel = 5;
    auto list = Make(hal);
    Log(*list);
    RtEngine& engine = RtEngine::Get();
    // The counter is shared by the whole process and may still hold the frames of earlier tests.
    FrameLog::rendered = 0;
    ASSERT_TRUE(engine.Play(list.get(), 0, 0, 100000, TRUE, 1, 1));
    // Thirty frames are well beyond the ten of the lead, so the change meets a play that is
    // running.
    while (FrameLog::rendered < 30)
        Sleep(1);
    // kRtNoFrame in place of a current frame leaves it to the engine to go on from the frame it
    // has reached.
    ASSERT_TRUE(engine.ChangeRate(list.get(), 0, kRtNoFrame, 100000, TRUE, 20, 1));
    const int changed = FrameLog::rendered;
    while (FrameLog::rendered < changed + 30)
        Sleep(1);
    // Stopping parks the render thread, so the list of frames can be read without a race.
    engine.Stop(list.get());
    EXPECT_EQ(hal.Calls("Play").size(), 1u);
    EXPECT_EQ(hal.Calls("SetLeadFrames"), (std::vector<std::string>{"SetLeadFrames(7)"}));
    // Steps of one, then of twenty from one step and a frame past where the first play was.
    size_t at = 1;
    while (at < frames.size() && frames[at] - frames[at - 1] == 1)
        ++at;
    // Keeps the indices used below inside the list, up to at + 19.
    ASSERT_LT(at + 20, frames.size());
    // If the old rate ended on frame 40, play goes on from 41 and takes its first step of 20 from
    // there, to 61, which is 21 away.
    EXPECT_EQ(frames[at] - frames[at - 1], 21);
    for (size_t k = at + 1; k < at + 20; ++k)
        EXPECT_EQ(frames[k] - frames[k - 1], 20);
}

TEST_F(PlayTest, RingPlacesAndBanksStayInTheRingAtEveryRate)
{
    for (int rate : {1, 2, 8, 32, -1, -2, -8, -32})
        for (int frame : {0, 15, 16, 63, 64, 100, 1023, 1 << 20}) {
            const int place = RtEngine::RingPlace(frame, rate);
            // The ring has 64 places in four banks of 16. A frame's place depends on the size of
            // the rate and not on its sign, so forward and reverse play agree on where a frame
            // lies.
            EXPECT_TRUE(place >= 0 && place < 64) << frame << " " << rate;
            EXPECT_EQ(RtEngine::BankOf(frame, rate), place / 16);
            EXPECT_EQ(place, RtEngine::RingPlace(frame, -rate));
        }
}

TEST_F(PlayTest, ShutdownWithForceEndsPlayFromAnyReferenceCount)
{
    host.settings.stopAtFrameDrop = 0;
    RecordingHal hal;
    hal.bufferLevel = 5;  // the board never drains
    auto list = Make(hal);
    // A second list on the same device adds a second reference, so an ordinary release by one
    // owner would not end the engine.
    auto second = Make(hal);
    ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 1000000, TRUE, 1, 1));
    // The render thread is in the middle of a long play at this point. Both lists are destroyed
    // only afterwards, so their destructors have to cope with an engine that is already down.
    RtEngine::Get().Shutdown(TRUE);
    EXPECT_EQ(RtEngine::Get().References(), 0);
    EXPECT_EQ(RtEngine::Get().RenderState(), RtEngine::stateNone);
}

TEST_F(PlayTest, ClipsPlayThroughTheReaderAndTheirDecoderFrameForFrameInBothDirections)
{
    host.settings.stopAtFrameDrop = 0;
    std::vector<Bytes> dv;
    // 101 frames, numbered 0 to 100, so that the reverse play can start at frame 100.
    const std::string path = RampClip(101, &dv);
    struct Case {
        int start, end, rate;
    };
    // Forward over three banks; backward at rate -2 across bank boundaries from the bank's end.
    for (const Case c : {Case{0, 39, 1}, Case{100, 50, -2}}) {
        RecordingHal hal;
        auto list = Make(hal);
        auto clip = Clip(path, 0, 100);
        list->InsertSegment(&clip->cut);
        ASSERT_TRUE(ClipOf(list->m_Segments[0]));
        // Recording starts after the insert and ends before the stop, so the sums cover the frames
        // of the play and not the extra one that a stop shows.
        hal.recordFrames = true;
        ASSERT_TRUE(RtEngine::Get().Play(list.get(), c.start, c.start, c.end, FALSE, c.rate, 1));
        WaitIdle();
        hal.NoteFrame();
        hal.recordFrames = false;
        std::vector<uint64_t> dvWanted, pictureWanted;
        std::vector<std::string> primes;
        BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        header.biSize = 0xC4000000u;
        Bytes picture(480 * 1440);
        for (int f = c.start; c.rate > 0 ? f <= c.end : f >= c.end; f += c.rate) {
            dvWanted.push_back(RecordingHal::Sum(dv[size_t(f)].data(), 120000));
            ASSERT_TRUE(SoftCodecDecodeDV(dv[size_t(f)].data(), &header, picture.data()));
            if (c.rate < 0)  // reverse play lifts the picture by a line
                std::memmove(picture.data(), picture.data() + 1440, picture.size() - 1440);
            pictureWanted.push_back(RecordingHal::Sum(picture.data(), picture.size()));
            // The reader fills each ring place with its frame.
            EXPECT_EQ(RtEngine::Get().RingTag(0, RtEngine::RingPlace(f, c.rate)), f);
        }
        // Whole lists of sums are compared, so a missing, repeated or misplaced frame fails just
        // as a wrong picture does.
        EXPECT_EQ(hal.dvSums, dvWanted) << c.rate;
        EXPECT_EQ(hal.pictureSums, pictureWanted) << c.rate;
        // The device hears of every bank the reader filled, with its first frame.
        const std::vector<std::string> wantedPrimes =
            c.rate > 0 ? std::vector<std::string>{"PrimeAudio(0,16)", "PrimeAudio(16,16)", "PrimeAudio(32,16)"}
                       : std::vector<std::string>{"PrimeAudio(100,16)", "PrimeAudio(94,16)", "PrimeAudio(62,16)"};
        // At rate -2 the 16 places of a bank span 32 frames. Frame 100 lies in the bank for 96 to
        // 126 and is reported itself as the first one played. The next banks down are entered at
        // their tops, 94 and 62. Forward, the banks start at 0, 16 and 32.
        EXPECT_EQ(hal.Calls("PrimeAudio"), wantedPrimes) << c.rate;
        RtEngine::Get().Stop(list.get());
    }
}

TEST_F(PlayTest, ThreadsParkAtStopAndTheNextPlayResumesThem)
{
    host.settings.stopAtFrameDrop = 0;
    // Two decoder streams, so that there are two decoder threads to watch.
    RecordingHal hal(false, 2);
    auto list = Make(hal);
    Log(*list);
    RtEngine& engine = RtEngine::Get();
    auto states = [&] {
        return std::vector<LONG>{engine.RenderState(), engine.ReaderState(), engine.DecoderState(0),
                                 engine.DecoderState(1)};
    };
    using States = std::vector<LONG>;
    EXPECT_EQ(states(), (States{1, 1, 1, 1}));
    // The second round starts from threads that the first stop parked, so it fails if a parked
    // thread does not wake again.
    for (int round = 0; round < 2; ++round) {
        frames.clear();
        ASSERT_TRUE(engine.Play(list.get(), 0, 0, 20, FALSE, 1, 1));
        WaitIdle();
        // 0 to 20 is 21 frames with both ends. They are counted before the stop, which would add
        // one of its own.
        EXPECT_EQ(frames.size(), 21u) << round;
        engine.Stop(list.get());
        EXPECT_EQ(states(), (States{2, 2, 2, 2})) << round;
    }
    // A rate change brings the threads to idle and plays on; the stop parks them again.
    hal.bufferLevel = 5;
    ASSERT_TRUE(engine.Play(list.get(), 0, 0, 100000, TRUE, 1, 1));
    ASSERT_TRUE(engine.ChangeRate(list.get(), 0, kRtNoFrame, 100000, TRUE, 2, 1));
    EXPECT_EQ(engine.RenderState(), RtEngine::stateRunning);
    engine.Stop(list.get());
    EXPECT_EQ(states(), (States{2, 2, 2, 2}));
    list.reset();
    // The threads end with the last list, whereas a stop merely parks them.
    EXPECT_EQ(states(), (States{0, 0, 0, 0}));
}

TEST_F(PlayTest, ASpanThatPlaysInTimeAfterADropIsRealTimeAgain)
{
    host.settings.stopAtFrameDrop = 0;
    // The first segment starts each row with the mark a drop leaves, a 1. The row then says
    // whether a play clears it to -1 and whether the host is told.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t level;
        int32_t version;
        int mark;             // of the first segment afterwards
        bool invalidated;     // its span handed back to the host
    };
    // Clearing the mark and telling the host are separate. Software playback and the version 2
    // host clear it without a call to the host, and a level of 2 is still good enough to clear it.
    // A board that takes DV frames keeps the mark, as does one that still drops.
    const Case cases[] = {
        {"in time", 0, 5, 3, -1, true},
        {"short of frames but few", 0, 2, 3, -1, true},
        {"software playback", kHalBoardSoftPlayback, 5, 3, -1, false},
        {"DV board", kHalBoardDvFrames, 5, 3, 1, false},
        {"old host", 0, 5, 2, -1, false},
        {"still dropping", 0, 0, 3, 1, false},
    };
    for (const Case& c : cases) {
        // Set before the list is made, so that the whole life of the list sees one host version.
        host.record.version = c.version;
        RecordingHal hal(false, 1, c.flags);
        hal.bufferLevel = c.level;
        hal.drainAt = 41;  // the board plays out once every frame is in
        auto list = Make(hal);
        Log(*list);
        const PrCutRecord cut = Black(20, 29);
        list->InsertSegment(&cut);
        list->m_Segments[0]->m_nOverride = 1;
        host.invalidations.clear();
        ASSERT_TRUE(RtEngine::Get().Play(list.get(), 0, 0, 40, FALSE, 1, 1));
        WaitIdle();
        RtEngine::Get().Stop(list.get());
        EXPECT_EQ(list->m_Segments[0]->m_nOverride, c.mark) << c.name;
        // Only the first segment's span is looked for, frames 0 to 19 as 0 and 1900 in host units,
        // so other spans may be handed back as well.
        const bool handedBack = std::find(host.invalidations.begin(), host.invalidations.end(),
                                          std::pair<int32_t, int32_t>{0, 1900}) != host.invalidations.end();
        EXPECT_EQ(handedBack, c.invalidated) << c.name;
        list.reset();
        RtEngine::Get().Shutdown(TRUE);
    }
}

// ---- filters ----

namespace {

// Runs the cut list tests with the real filter plug-in loaded. The plug-in has to stay loaded for
// as long as a list or the engine can call its entry point.
class FilterTest : public CutListTest {
protected:
    void SetUp() override
    {
        CutListTest::SetUp();
        const std::string path =
            win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\fl-Sarvico Video Filter.prm";
        module_ = LoadLibraryA(path.c_str());
        ASSERT_NE(module_, nullptr) << path;
        entry_ = reinterpret_cast<PrFilterEntry>(GetProcAddress(module_, "xFilter"));
        ASSERT_NE(entry_, nullptr);
        // Has to follow the base fixture's set-up, which resets the module and would clear the
        // entry again.
        RtModule().videoFilter = entry_;
    }
    // The order matters. The engine is shut down first, so nothing calls into the plug-in any
    // more. Then the parameter handles go back to the host, and the module's pointer is cleared
    // before the library behind it is unloaded.
    void TearDown() override
    {
        CutListTest::TearDown();
        for (void** h : params_)
            host.memory.disposeHandle(h);
        RtModule().videoFilter = nullptr;
        // Loading may have failed in the set-up, and there is then nothing to unload.
        if (module_)
            FreeLibrary(module_);
    }
    std::unique_ptr<FilterHolder> Filter(const std::string& path, int s, int e, int32_t gain, int32_t offset,
                                         const char* name = "fl-Sarvico Video Filter")
    {
        auto h = FilterCut(host, path, s, e, gain, offset, name);
        // The parameter handle is noted here because the tests do not dispose of it themselves.
        // The tear-down does.
        params_.push_back(h->keyframe.data);
        return h;
    }
    // The counterpart of ClipOf for filters: it looks through one layer stack and gives null when
    // the content is not a filter.
    static const RtFilterObject* FilterOf(const RtSegment* s)
    {
        const RtObject* root = s->Content();
        if (root && root->GetType() == rtTypeLayerStack)
            root = static_cast<const RtLayerStackObject*>(root)->m_pTree;
        return root && root->GetType() == rtTypeFilter ? static_cast<const RtFilterObject*>(root) : nullptr;
    }

    HMODULE module_ = nullptr;
    PrFilterEntry entry_ = nullptr;
    std::vector<void**> params_;
};

}  // namespace

TEST_F(FilterTest, TheFlagsNeedTheNameAndTheLoadedPluginAndDecideTheStatus)
{
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    struct Case {
        const char* name;
        bool loaded;
        int32_t gain;
        BOOL video;
        int status;
        BOOL blackFill;
    };
    // The name has to match in full, so the row with one trailing space fails, and so does the
    // right name without the plug-in. Either way the filter gets status 1 and is not played
    // directly. The black fill is set for a gain of 512 but not for 256, the gain that leaves the
    // luma as it is.
    const Case cases[] = {
        {"fl-Sarvico Video Filter", true, 512, TRUE, 0, TRUE},
        {"fl-Sarvico Video Filter", true, 256, TRUE, 0, FALSE},
        {"fl-Sarvico Video Filter", false, 512, FALSE, 1, FALSE},
        {"fl-Sarvico Video Filter ", true, 512, FALSE, 1, FALSE},
        {"fl-Sarvico Title Motion Filter", true, 512, FALSE, 1, FALSE},
        {"some other filter", true, 512, FALSE, 1, FALSE},
    };
    int n = 0;
    for (const Case& c : cases) {
        RtModule().videoFilter = c.loaded ? entry_ : nullptr;
        auto h = Filter(path, 10 * n, 10 * n + 9, c.gain, 0, c.name);
        // The filter object is first made alone on an empty segment, so that its own status can be
        // read. The whole segment is then built from the cut, to see whether it keeps the filter
        // or shows the not-rendered picture.
        RtSegment holder(list.get(), nullptr);
        holder.m_nScale = 100;
        std::unique_ptr<RtObject> object(CreateRenderObject(list.get(), &holder, 0, 1, &h->filter, 0, nullptr, 0));
        ASSERT_TRUE(object && object->GetType() == rtTypeFilter) << c.name;
        const RtFilterObject* filter = static_cast<const RtFilterObject*>(object.get());
        RtSegment segment(list.get(), &h->cut);
        EXPECT_EQ(filter->IsVideoFilter(), c.video) << c.name;
        EXPECT_EQ(filter->GetStatus(), c.status) << c.name;
        EXPECT_EQ(filter->m_bBlackFill, c.blackFill) << c.name;
        EXPECT_EQ(segment.m_pRoot->GetType(), c.status == 0 ? rtTypeLayerStack : rtTypeUnrendered) << c.name;
        ++n;
    }
}

TEST_F(FilterTest, TheFilterShowsTheSourceUnderItsGainAndPassesTheSourcesDv)
{
    RecordingHal hal;
    std::vector<Bytes> dv;
    const std::string path = RampClip(4, &dv);
    auto list = Make(hal);
    auto h = Filter(path, 0, 3, 384, -8);
    list->InsertSegment(&h->cut);
    RtSegment* segment = list->m_Segments[0];
    const RtFilterObject* filter = FilterOf(segment);
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->GetStatus(), 0);
    std::vector<BYTE> picture(480 * 1440), out(144000), plain(480 * 1440);
    // Rendering happens between BeginPlay and EndPlay, and EndPlay is what frees the record
    // checked at the end of the test.
    segment->m_pRoot->BeginPlay();
    segment->m_pRoot->Render(2, picture.data(), out.data());
    segment->m_pRoot->EndPlay();
    // The DV output is the source's own frame without the gain. Only the picture is filtered.
    EXPECT_EQ(std::memcmp(out.data(), dv[2].data(), 120000), 0);
    BITMAPINFOHEADER header = avitest::Yuy2Header(480);
    header.biSize = 0xC4000000u;
    ASSERT_TRUE(SoftCodecDecodeDV(dv[2].data(), &header, plain.data()));
    // Differences are counted rather than asserted one by one, so a fault in the filter gives one
    // failure and not one for each of the 345600 pixels.
    size_t wrong = 0;
    for (size_t p = 0; p < plain.size(); p += 2) {
        // Luma is scaled by 384 / 256 and lowered by 8, then held to 0 to 255. 100 gives 142, 200
        // gives 292 and is cut to 255, and 4 gives -2 and becomes 0. The chroma byte beside it has
        // to come through unchanged.
        wrong += picture[p] != BYTE(std::clamp(plain[p] * 384 / 256 - 8, 0, 255));
        wrong += picture[p + 1] != plain[p + 1];
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(filter->m_pRecord, nullptr);  // freed, and the plug-in's data with it
}

TEST_F(FilterTest, KeyframesAreDeepCopiesSharedByTheFiltersCopies)
{
    RecordingHal hal;
    const std::string path = NtscClip();
    auto list = Make(hal);
    const int before = host.handles;
    auto h = Filter(path, 10, 29, 300, 0);
    list->InsertSegment(&h->cut);
    EXPECT_EQ(host.handles, before + 2);  // the host's own and the module's copy
    const RtFilterObject* filter = FilterOf(list->m_Segments[1]);
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->m_pKeyframes->handles.size(), 1u);
    void** copy = filter->m_pKeyframes->handles[0];
    // A different handle with the same eight bytes, so the host may change or free its own without
    // affecting the filter.
    EXPECT_NE(copy, h->keyframe.data);
    EXPECT_EQ(std::memcmp(*copy, *h->keyframe.data, 8), 0);
    // A split shares the block.
    const PrCutRecord hole = Black(15, 16);
    // The hole splits the filter's span into 10 to 14 and 17 to 29, and the tail becomes segment
    // 3.
    list->InsertSegment(&hole);
    const RtFilterObject* tail = FilterOf(list->m_Segments[3]);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->m_pKeyframes, filter->m_pKeyframes);
    // The split added a reference to the block, not another handle. The handle is disposed of when
    // the last filter using it goes.
    EXPECT_EQ(filter->m_pKeyframes->nRefs, 2);
    EXPECT_TRUE(tail->IsSameAs(filter));
    list.reset();
    // With the list gone the module's copy is freed, and the host's own handle stays until the
    // tear-down.
    EXPECT_EQ(host.handles, before + 1);
}

TEST_F(FilterTest, ASoftwarePlaybackBoardRendersFilterSpansOnTheHost)
{
    RecordingHal hal(false, 1, kHalBoardSoftPlayback);
    const std::string path = NtscClip();
    auto list = Make(hal);
    auto plain = Clip(path, 0, 9);
    auto filtered = Filter(path, 10, 19, 512, 0);
    list->InsertSegment(&plain->cut);
    list->InsertSegment(&filtered->cut);
    EXPECT_EQ(list->m_Segments[0]->NeedsHostRender(), 0);
    // The span is left to the host although its status is 0, so the decision comes from the kind
    // of board and not from a fault in the filter. The plain clip on the same board still plays
    // directly.
    EXPECT_EQ(list->m_Segments[1]->NeedsHostRender(), 1);
    EXPECT_EQ(list->m_Segments[1]->GetStatus(), 0);
}
