// The timeline's transition and fade commands on a real timeline model of DV clips: the
// Transition dialog's answers, a transition on every boundary, copy and paste, and fades made
// of a one-colour clip and a transition.
#include "DefSheet.h"
#include "TransitionCommands.h"
#include "command_host_fake.h"

#include "ThumbnailPnl.h"
#include "mltavi_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commandtest::FakeHost;
using commandtest::LayerFirst;

// Each test builds a timeline of identical 30-frame clips, runs the commands against it and a fake
// host, then reads back both the model and the host's counters, so a refused command must leave
// the model as it was and add no undo step. LayerFirst heads the base list, so it is constructed
// before MltAviTest and destroyed after it. The commands hold to the model and host given at
// construction, and SetUp points the host at the same model.
class TransitionCommandsTest : public LayerFirst, public mltavitest::MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        clip = WriteAvi("t.avi", 1, 30);
        host.model = &model;
    }
    // Clip i covers frames 30 × i to 30 × i + 29 while no transition is present. A failed ASSERT
    // here leaves only this helper, so the calling test would carry on with fewer clips.
    void Clips(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(model.AddClip(clip.c_str(), 0, 29, FALSE));
    }
    // nFirst is the index of the clip before the boundary, so 0 stands for the join of clips 0 and
    // 1. The list keeps the model's own order, which the comparisons therefore check too.
    std::vector<int> Boundaries() const
    {
        std::vector<int> firsts;
        for (int t = 0; t < model.GetTransitionCount(); ++t)
            firsts.push_back(int(model.GetTransition(t)->nFirst));
        return firsts;
    }
    // Asks the thumbnail panel for the name, so the fade test compares paths without repeating the
    // naming scheme.
    static CString ColourName(COLORREF c)
    {
        CString name;
        CThumbnailPnl::MakeColorClipName(name, 1, &c, 0);
        return name;
    }

    // Declared before the commands, which are constructed from references to both objects and must
    // be destroyed first.
    CMltAvi model;
    FakeHost host;
    CTransitionCommands commands{model, host};
    std::string clip;
};

TEST_F(TransitionCommandsTest, SetAllClipsAddsWhereNoneIsAsOneUndoStep)
{
    Clips(1);
    commands.SetAllTransitions(10, nullptr);
    EXPECT_EQ(model.GetTransitionCount(), 0);
    EXPECT_EQ(host.undo, 0) << "one clip: no boundary, no step";

    // With the clip already there this makes four clips and boundaries 0, 1 and 2. Only the middle
    // one starts with a transition, of length 8, so two must be added around it.
    Clips(3);
    ASSERT_EQ(model.AddTransition(1, -1, 8, nullptr), 0);
    CEffectParam effect;
    effect.Init("SoftWipe Left", TRUE, 10, 720, 576, 0, 0, 720, 576);
    host.values[defAudioFadeOutFromA] = 1;
    commands.SetAllTransitions(10, &effect);
    EXPECT_EQ(Boundaries(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(host.undo, 1);
    EXPECT_EQ(host.modified, 1);
    EXPECT_STREQ(model.GetTransitionNameRef(0), "SoftWipe Left");
    EXPECT_STREQ(model.GetTransitionNameRef(2), "SoftWipe Left");
    EXPECT_NE(model.GetTransition(0)->pEffect, model.GetTransition(2)->pEffect) << "a copy for each";
    EXPECT_EQ(model.GetTransitionLength(0), 10);
    EXPECT_EQ(model.GetTransitionLength(1), 8) << "the one there stays";

    // Every boundary has one now: nothing added, the step dropped again.
    commands.SetAllTransitions(10, &effect);
    EXPECT_EQ(model.GetTransitionCount(), 3);
    EXPECT_EQ(host.undo, 1);

    host.titleOpen = TRUE;
    // Frees a boundary directly on the model, without an undo step. Otherwise the next call would
    // have nothing to add and the check would pass even if the open title were ignored.
    model.DeleteTransition(0);
    commands.SetAllTransitions(10, &effect);
    EXPECT_EQ(model.GetTransitionCount(), 2) << "not while a title is edited";
}

TEST_F(TransitionCommandsTest, TheDialogsAnswersAndDeleteCopyPaste)
{
    Clips(3);
    ASSERT_EQ(model.AddTransition(0, -1, 8, nullptr), 0);
    LONG first = 0, last = 0;
    ASSERT_TRUE(model.GetTransitionSpan(0, &first, &last));
    // A frame before the span selects nothing and leaves the selection at -1; a frame inside it
    // selects transition 0.
    EXPECT_FALSE(commands.SelectTransitionAt(first - 2));
    EXPECT_EQ(commands.m_nSelected, -1);
    ASSERT_TRUE(commands.SelectTransitionAt(first + 1));
    EXPECT_EQ(commands.m_nSelected, 0);

    // The fake's dialog counts as cancelled until dialogOk is set, so neither the length nor the
    // undo count may change.
    EXPECT_FALSE(commands.EditTransition()) << "Cancel";
    EXPECT_EQ(host.undo, 0);
    EXPECT_EQ(model.GetTransitionLength(0), 8);

    host.dialogOk = TRUE;
    host.dialogName = "SoftWipe Left";
    host.dialogDuration = 12;
    EXPECT_TRUE(commands.EditTransition());
    EXPECT_EQ(host.undo, 1);
    EXPECT_STREQ(model.GetTransitionNameRef(0), "SoftWipe Left");
    EXPECT_EQ(model.GetTransitionLength(0), 12);

    commands.CopyTransition();
    ASSERT_TRUE(commands.CanPasteTransition());
    // Deleting the source after copying shows that the later paste works from a copy of its own,
    // with the edited name and length 12.
    commands.DeleteTransition();
    EXPECT_EQ(model.GetTransitionCount(), 0);
    EXPECT_EQ(commands.m_nSelected, -1) << "a deleted transition is no longer selected";
    commands.DeleteTransition();
    EXPECT_EQ(host.undo, 2) << "a second delete has nothing to delete";

    // Pasted on the clip at the cursor: its boundary with the next one.
    model.GoToFrame(35);
    commands.PasteTransition();
    ASSERT_EQ(Boundaries(), (std::vector<int>{1}));
    EXPECT_STREQ(model.GetTransitionNameRef(0), "SoftWipe Left");
    EXPECT_EQ(model.GetTransitionLength(0), 12);
    EXPECT_EQ(host.undo, 3);
    // On the last clip there is no boundary: refused, no step.
    model.GoToFrame(model.GetFrameCount() - 1);
    commands.PasteTransition();
    EXPECT_EQ(model.GetTransitionCount(), 1);
    EXPECT_EQ(host.undo, 3);
}

TEST_F(TransitionCommandsTest, FadesInAndOutOfAOneColourClip)
{
    // The three clips cover frames 0–29, 30–59 and 60–89, so cursors 30 to 55 lie in clip 1 and
    // cursor 70 in clip 2.
    const struct {
        bool in;
        // The length asked for, or -1 to measure by the cursor: 37 − 30 = 7 frames before it for a
        // fade in, and 60 − 55 = 5 frames, the cursor's own included, for a fade out.
        LONG n, cursor;
        int colourAt;    // -1: nothing added
        LONG length;     // of the transition
        // A plain frame number, or -2 for the faded clip's first frame and -3 for its last. The
        // row that adds nothing never reads it.
        LONG cursorAfter;
    } cases[] = {
        {true, 12, 40, 1, 12, -2},     // the cursor to the faded clip's start
        {true, 100, 40, 1, 30, -2},    // never longer than the clip
        {true, -1, 37, 1, 7, 38},      // up to the cursor, then one after it
        {true, -1, 30, -1, 0, 0},      // at the clip's first frame: nothing
        {false, 25, 40, 2, 25, -3},    // fade out: the colour clip after the clip
        {false, -1, 55, 2, 5, 55},     // from the cursor to the clip's end
        {false, 12, 70, 3, 12, -3},    // the last clip: appended after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in ? "in " : "out ") << c.n << " at " << c.cursor);
        // These hide the fixture's members of the same names, so every row starts from three
        // untouched clips and zeroed counters; only the clip's path is shared.
        CMltAvi model;
        FakeHost host;
        CTransitionCommands commands{model, host};
        host.model = &model;
        // Two different colours, so the clip's name shows which of the two settings the command
        // used.
        host.values[defFadeInColor] = RGB(0, 0, 0);
        host.values[defFadeOutColor] = RGB(255, 255, 255);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(model.AddClip(clip.c_str(), 0, 29, FALSE));
        model.GoToFrame(c.cursor);
        if (c.in)
            commands.AddFadeIn(c.n);
        else
            commands.AddFadeOut(c.n);
        if (c.colourAt < 0) {
            EXPECT_EQ(model.GetClipCount(), 3);
            EXPECT_EQ(host.undo, 0);
            continue;
        }
        ASSERT_EQ(model.GetClipCount(), 4);
        EXPECT_EQ(host.undo, 1);
        CString path;
        LONG in = 0, out = 0;
        ASSERT_TRUE(model.GetClipInfo(c.colourAt, &path, &in, &out, nullptr));
        EXPECT_EQ(path, ColourName(c.in ? RGB(0, 0, 0) : RGB(255, 255, 255)));
        EXPECT_EQ(out - in + 1, c.length + 1) << "n + 1 frames";
        ASSERT_EQ(model.GetTransitionCount(), 1);
        EXPECT_EQ(model.GetTransitionLength(0), c.length);
        // A fade in puts the colour clip ahead of the faded one, moving that from index 1 to 2; a
        // fade out puts it behind, so the faded clip keeps its index.
        const int faded = c.in ? c.colourAt + 1 : c.colourAt - 1;
        LONG expected = c.cursorAfter;
        if (expected == -2)
            expected = model.GetClipStart(faded);
        // The last of the clip's 30 frames: a start of 30 gives 59.
        if (expected == -3)
            expected = model.GetClipStart(faded) + 30 - 1;
        EXPECT_EQ(model.GetPosition(), expected);
    }
}

TEST(FadeColourFrames, AColourFrameDecodesToItsColour)
{
    for (COLORREF c : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(200, 40, 60)}) {
        for (int lines : {576, 480}) {
            std::vector<BYTE> dv;
            ASSERT_TRUE(CTransitionCommands::RenderColorFrame(c, lines, dv));
            // A DV frame is 12 sequences of 12,000 bytes for 576 lines and 10 for 480.
            ASSERT_EQ(dv.size(), lines == 576 ? 144000u : 120000u);
            BITMAPINFOHEADER header;
            CThumbnailPnl::MakeFramePictureHeader(&header, lines);
            std::vector<BYTE> rgb(header.biSizeImage);
            ASSERT_TRUE(::SoftCodecDecodeDV(dv.data(), &header, rgb.data()));
            // The middle pixel of a 24-bit picture, stored blue, green, red. Rows of 720 × 3 =
            // 2160 bytes need no padding, and in a one-colour picture it does not matter whether
            // rows run from the top or the bottom.
            const BYTE* p = &rgb[(size_t(lines / 2) * 720 + 360) * 3];
            // The tolerance of 6 leaves room for the losses of DV's colour conversion and
            // compression.
            EXPECT_NEAR(p[2], GetRValue(c), 6) << lines;
            EXPECT_NEAR(p[1], GetGValue(c), 6) << lines;
            EXPECT_NEAR(p[0], GetBValue(c), 6) << lines;
        }
    }
}

}  // namespace
