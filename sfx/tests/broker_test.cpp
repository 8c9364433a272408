// The editor's calls of the effect manager over the plug-in: the effect list, settings, set-up,
// and which part's effect draws each frame of a title.
#include "plugin.h"
#include "titles.h"

#include <string>
#include <vector>

namespace sfxtest {
namespace {

using fxtest::Frame;
using fxtest::MakeBlock;
using fxtest::Title;

class EffectBroker : public win32test::MachineRootTest {};

// The loop ends at the first null title, so the comparison fixes the order and also the number of
// effects: 1 + 12 = 13. Dissolve takes index 0, so a plug-in effect's index here is one more than
// its place among the plug-in's own effects.
TEST_F(EffectBroker, ListsItsOwnThenThePluginsEffectsInOrder)
{
    std::vector<std::string> names;
    for (int i = 0; const char* name = EffGetTitle(i); ++i)
        names.push_back(name);
    const std::vector<std::string> expected = {
        "Dissolve",
        "Laser Left",     "Laser Right",     "Laser Up",     "Laser Down",
        "SoftWipe Left",  "SoftWipe Right",  "SoftWipe Up",  "SoftWipe Down",
        "SoftSlide Left", "SoftSlide Right", "SoftSlide Up", "SoftSlide Down",
    };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(EffGetTitle(-1), nullptr);
}

TEST_F(EffectBroker, SettingsAndSetupByName)
{
    // A size of 0 is the answer for an effect without settings and also for an unknown or null
    // name, so the size alone cannot tell them apart.
    EXPECT_EQ(EffGetParamSize("SoftSlide Up"), 12u);
    EXPECT_EQ(EffGetParamSize("SoftWipe Left"), 8u);
    EXPECT_EQ(EffGetParamSize("Laser Down"), 0u);
    EXPECT_EQ(EffGetParamSize("No Such Effect"), 0u);
    EXPECT_EQ(EffGetParamSize(nullptr), 0u);

    SoftSlideSettings slide{};
    EXPECT_TRUE(EffGetParam("SoftSlide Right", &slide));
    EXPECT_EQ(slide.size, 12u);
    EXPECT_EQ(slide.borderWidth, 48);
    EXPECT_EQ(slide.flags, 0u);
    EXPECT_FALSE(EffGetParam("No Such Effect", &slide));

    EXPECT_TRUE(EffSetupQuery("SoftWipe Down"));
    EXPECT_FALSE(EffSetupQuery("Laser Left"));
    EXPECT_FALSE(EffSetupQuery("No Such Effect"));
    EXPECT_NE(EffGetDescription("Laser Up"), nullptr);
    EXPECT_EQ(EffGetDescription("No Such Effect"), nullptr);

    // Set-up needs an effect on the side it edits.
    EffectBlock block{};
    block.size = sizeof block;
    block.inName = "SoftSlide Right";
    block.inSettings = &slide;
    // Only the in side has a name. outName is null from the zeroed block, so set-up of the out
    // side has nothing to edit and must leave the in side's record at 48.
    block.setupSide = FX_SETUP_OUT;
    EXPECT_FALSE(EffSetup(&block));
    block.setupSide = 2;
    EXPECT_FALSE(EffSetup(&block));
    EXPECT_FALSE(EffSetup(nullptr));
    EXPECT_EQ(slide.borderWidth, 48);
}

// A title of 30 frames: 8 in, 10 out, unchanged between frames 8 and 19.
class TitleRender : public EffectBroker {
protected:
    // Takes the title through one Begin, a Calculate for each frame and one End, and keeps the
    // draw calls of frame n in frames[n]. An ASSERT that fails here leaves Run but not the test
    // that called it, so a test that indexes frames has to check their count first.
    void Run(const char* in, const char* out)
    {
        block.inName = in;
        block.outName = out;
        const int depth = fxbroker::DrawBracketDepth();
        ASSERT_TRUE(EffCalculateBegin(&block));
        for (int n = 0; n < block.titleLength; ++n) {
            block.currentFrame = n;
            fxbroker::StartDrawLog();
            ASSERT_TRUE(EffCalculate(&block));
            frames.push_back(fxbroker::TakeDrawLog());
            // Begin leaves one drawing bracket open until End. An effect may close and reopen it
            // within a frame, as RenderWipe does, but has to return with the depth it found.
            EXPECT_EQ(fxbroker::DrawBracketDepth(), depth + 1) << n;
        }
        ASSERT_TRUE(EffCalculateEnd(&block));
        EXPECT_EQ(fxbroker::DrawBracketDepth(), depth);
    }
    // Members are initialised in the order of their declaration, so frame and title must stand
    // before block, which is built from them.
    Frame frame;
    Title title{200, 100};
    EffectBlock block = MakeBlock(title, frame, 100, 200, 30, 8, 10);
    std::vector<std::vector<fxbroker::DrawCall>> frames;
};

TEST_F(TitleRender, EachPartsEffectDrawsItsFramesAndTheTitleStandsBetween)
{
    Run("Laser Left", "SoftSlide Down");
    ASSERT_EQ(frames.size(), 30u);
    for (int n = 0; n < 30; ++n) {
        SCOPED_TRACE(n);
        const auto& calls = frames[size_t(n)];
        if (n < 8) {
            // The laser draws a widened picture twice, one field each.
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_FALSE(calls[0].slide);
            // The picture of Laser Left reaches from the frame's left edge to the title's right
            // edge: 100 + 200 = 300 columns.
            EXPECT_EQ(calls[0].opacity.header.width, 300);
            EXPECT_EQ(calls[0].field, 2);
            EXPECT_EQ(calls[1].field, 1);
        } else if (n < 20) {
            ASSERT_EQ(calls.size(), 1u);
            // Comparing addresses shows that the title's own plane is drawn here and not a working
            // copy. Field 0 marks a single draw for both fields.
            EXPECT_EQ(calls[0].element.opacity, &title.opacityPlane());
            EXPECT_EQ(calls[0].column, 100);
            EXPECT_EQ(calls[0].line, 200);
            EXPECT_EQ(calls[0].field, 0);
            EXPECT_EQ(calls[0].opacityArgument, FX_OPAQUE);
        } else {
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_TRUE(calls[0].slide);
        }
    }
    EXPECT_NE(block.inIdentity, block.outIdentity);
    EXPECT_NE(block.inIdentity, 0u);
}

TEST_F(TitleRender, PartsWithoutAKnownEffectDrawTheTitleUnchanged)
{
    Run(nullptr, "No Such Effect");
    for (const auto& calls : frames) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].field, 0);
    }
    EXPECT_EQ(block.inIdentity, 0u);
    EXPECT_EQ(block.outIdentity, 0u);
}

TEST_F(TitleRender, OneEffectForBothPartsHasOneIdentity)
{
    // One identity on both sides is a condition of the combined slide, and so is the border
    // inside, set here in both records. The parts last only 8 + 10 = 18 of the 30 frames, though,
    // so they are still rendered separately.
    SoftSlideSettings in{12, 48, 1}, out{12, 48, 1};
    block.inSettings = &in;
    block.outSettings = &out;
    Run("SoftSlide Up", "SoftSlide Up");
    EXPECT_EQ(block.inIdentity, block.outIdentity);
    EXPECT_NE(block.inIdentity, 0u);
}

TEST_F(EffectBroker, RefusesBlocksItCannotTake)
{
    EXPECT_FALSE(EffCalculateBegin(nullptr));
    EXPECT_FALSE(EffCalculate(nullptr));
    EXPECT_FALSE(EffCalculateEnd(nullptr));
    EffectBlock small{};
    small.size = 108;  // the size of a block with 32-bit addresses
    EXPECT_FALSE(EffCalculate(&small));
}

}  // namespace
}  // namespace sfxtest
