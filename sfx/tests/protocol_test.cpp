// The command protocol of the twelve effects, and the effect heap's lifetime as a render sees it.
#include "plugin.h"
#include "titles.h"

#include <cstring>
#include <string>

namespace sfxtest {
namespace {

// Drives the effects' procedures one command at a time, checking the integer answers, what is
// written through the parameter and, for lifetime, how many draw calls a render logs. PluginTest
// loads the plug-in before each test and frees it afterwards. Defaults and heaps are kept by the
// plug-in rather than the fixture, so a test that changes them restores the defaults or sends the
// matching end. EffectHeap adds a title, a frame and a block, and leaves begin and end to each
// test, since their order is what it examines.
class EffectProtocol : public PluginTest {};

TEST_F(EffectProtocol, TheTableAnswersEachEffectsFixedWords)
{
    struct Row {
        const char* name;
        int size, setup;
    };
    // Rows stand in EffectIndex order, because the loop uses one index for both the row and the
    // effect.
    const Row rows[] = {
        {"Laser Left", 0, 0},      {"Laser Right", 0, 0},     {"Laser Up", 0, 0},
        {"Laser Down", 0, 0},      {"SoftWipe Left", 8, 1},   {"SoftWipe Right", 8, 1},
        {"SoftWipe Up", 8, 1},     {"SoftWipe Down", 8, 1},   {"SoftSlide Left", 12, 1},
        {"SoftSlide Right", 12, 1}, {"SoftSlide Up", 12, 1},   {"SoftSlide Down", 12, 1},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(rows[i].name);
        // Fatal, because Send calls through this pointer without checking it.
        ASSERT_NE(Effect(i), nullptr);
        const char* text = nullptr;
        EXPECT_EQ(Send(i, kFxVersion), 100);
        EXPECT_EQ(Send(i, kFxName, &text), 1);
        EXPECT_STREQ(text, rows[i].name);
        EXPECT_EQ(Send(i, kFxCategory, &text), 1);
        EXPECT_STREQ(text, "SFX");
        EXPECT_EQ(Send(i, kFxSettingsSize), rows[i].size);
        EXPECT_EQ(Send(i, kFxHasSetup), rows[i].setup);
        for (uint32_t other : {4u, 7u, 13u, 22u, 33u, 43u, 0xFFFFFFFFu})
            EXPECT_EQ(Send(i, other), 0) << other;
    }
    // One past each end of the valid indices 0 to 11, so both bounds are checked.
    EXPECT_EQ(effects_(12), nullptr);
    EXPECT_EQ(effects_(-1), nullptr);
}

TEST_F(EffectProtocol, DescriptionIsTheEffectsOwnBuffer)
{
    // The texts come from the library's string table; each effect hands out its own buffer.
    const char* first = nullptr;
    const char* second = nullptr;
    // Both pointers are fetched before either is compared; a buffer shared by the effects would
    // give the same address twice.
    EXPECT_EQ(Send(kWipeUp, kFxDescription, &first), 1);
    EXPECT_EQ(Send(kSlideUp, kFxDescription, &second), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // At most 255 characters, so text and terminator fit in 256 bytes.
    EXPECT_LT(std::strlen(first), 256u);
    // The library's table is Japanese: every effect's text, whatever the system's language.
    const char* texts[12] = {
        "タイトルの左側にあらわれるレーザー", "タイトルの右側にあらわれるレーザー",
        "タイトルの上側にあらわれるレーザー", "タイトルの下側にあらわれるレーザー",
        "右から左方向へのソフトワイプ",       "左から右方向へのソフトワイプ",
        "下から上方向へのソフトワイプ",       "上から下方向へのソフトワイプ",
        "右から左方向へのソフトスライド",     "左から右方向へのソフトスライド",
        "下から上方向へのソフトスライド",     "上から下方向へのソフトスライド",
    };
    for (int i = 0; i < 12; ++i) {
        const char* text = nullptr;
        EXPECT_EQ(Send(i, kFxDescription, &text), 1);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, texts[i]) << i;
    }
}

TEST_F(EffectProtocol, DefaultsAreReadAndReplacedByRecordsLargeEnough)
{
    struct Case {
        int effect;
        uint32_t size;
        int answer;
    };
    // Sizes are unsigned: a size word with the top bit set is large, not negative.
    const Case cases[] = {
        {kWipeRight, 8, 1}, {kWipeRight, 7, 0}, {kWipeRight, 0x80000000u, 1}, {kWipeRight, 12, 1},
        {kSlideDown, 8, 0}, {kSlideDown, 11, 0}, {kSlideDown, 12, 1}, {kSlideDown, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " size " << c.size);
        // Width 30 and flag 1 differ from the standing 48 and 0, so the read below tells an
        // accepted record from a refused one.
        uint32_t record[3] = {c.size, 30, 1};
        ASSERT_EQ(Send(c.effect, kFxSetDefaults, record), c.answer);
        // The size word goes in as 0 and the call still answers 1: reading does not depend on it.
        // The 77 marks a word that a wipe must leave alone.
        uint32_t read[3] = {0, 0, 77};
        ASSERT_EQ(Send(c.effect, kFxGetDefaults, read), 1);
        const bool slide = c.effect == kSlideDown;
        EXPECT_EQ(read[0], slide ? 12u : 8u);
        EXPECT_EQ(read[1], c.answer ? 30u : 48u);
        EXPECT_EQ(read[2], slide ? (c.answer ? 1u : 0u) : 77u);  // a wipe writes 8 bytes only
        // Size 12 is enough for both kinds. Without this, the 30 accepted in the first case would
        // still be there in the second, where the refused size 7 expects 48.
        uint32_t restore[3] = {12, 48, 0};
        ASSERT_EQ(Send(c.effect, kFxSetDefaults, restore), 1);
    }
    for (int effect : {kWipeLeft, kSlideUp}) {
        EXPECT_EQ(Send(effect, kFxGetDefaults, nullptr), 0);
        EXPECT_EQ(Send(effect, kFxSetDefaults, nullptr), 0);
    }
    // Lasers have no settings: they take and give nothing and answer 1.
    uint32_t untouched[3] = {5, 6, 7};
    EXPECT_EQ(Send(kLaserUp, kFxGetDefaults, untouched), 1);
    EXPECT_EQ(Send(kLaserUp, kFxSetDefaults, nullptr), 1);
    EXPECT_EQ(untouched[0], 5u);
}

TEST_F(EffectProtocol, SetupRefusesWhatItCannotEdit)
{
    SoftSlideSettings in{12, 48, 0}, out{12, 20, 1};
    EffectBlock block{};
    block.size = sizeof block;
    block.inSettings = &in;
    block.outSettings = &out;
    // Both records are present here, so the side alone causes the refusal. No step closes a dialog
    // in this test, so a refusal has to come without opening one.
    for (int side : {0, 2, 4, -1}) {
        block.setupSide = side;
        EXPECT_EQ(Send(kSlideLeft, kFxSetup, &block), 0) << side;
    }
    EXPECT_EQ(Send(kWipeLeft, kFxSetup, nullptr), 0);
    block.setupSide = FX_SETUP_IN;
    block.inSettings = nullptr;
    EXPECT_EQ(Send(kWipeLeft, kFxSetup, &block), 0);
    EXPECT_EQ(Send(kLaserLeft, kFxSetup, &block), 0);
    // The null in record refuses even when the out record is there.
    EXPECT_EQ(Send(kSlideLeft, kFxSetup, &block), 0);
    // The out record still holds its initial values: refusals write nothing.
    EXPECT_EQ(out.borderWidth, 20);
    EXPECT_EQ(out.flags, 1u);
}

// A soft wipe render draws only while the effect's heap exists.
class EffectHeap : public EffectProtocol {
protected:
    // Always sends the in render, whichever begin came before, so the count depends on the heap
    // alone: 2 with it, one draw per field, and 0 without.
    size_t Draws(int index)
    {
        fxbroker::StartDrawLog();
        Send(index, kFxInRender, &block);
        return fxbroker::TakeDrawLog().size();
    }
    fxtest::Frame frame{64, 16};
    fxtest::Title title{16, 8};
    // Declared after frame and title because its initialiser uses both. The title lasts 10 frames,
    // 5 in and 5 out.
    EffectBlock block = fxtest::MakeBlock(title, frame, 4, 4, 10, 5, 5);
};

TEST_F(EffectHeap, TwoBeginsAndOneEndKeepIt)
{
    EXPECT_EQ(Draws(kWipeDown), 0u);
    EXPECT_EQ(Send(kWipeDown, kFxInBegin, &block), 1);
    // In and out parts hold the same heap: two holds now, one after the in end, so the in render
    // still draws, and none after the out end.
    EXPECT_EQ(Send(kWipeDown, kFxOutBegin, &block), 1);
    EXPECT_EQ(Draws(kWipeDown), 2u);
    EXPECT_EQ(Send(kWipeDown, kFxInEnd, &block), 1);
    EXPECT_EQ(Draws(kWipeDown), 2u);
    EXPECT_EQ(Send(kWipeDown, kFxOutEnd, &block), 1);
    EXPECT_EQ(Draws(kWipeDown), 0u);
    // Each effect has its own heap.
    EXPECT_EQ(Send(kWipeUp, kFxInBegin, &block), 1);
    EXPECT_EQ(Draws(kWipeDown), 0u);
    EXPECT_EQ(Draws(kWipeUp), 2u);
    EXPECT_EQ(Send(kWipeUp, kFxInEnd, &block), 1);
}

TEST_F(EffectHeap, AnEndWithoutItsBeginDoesNotCostTheNextBeginItsHeap)
{
    // The stray end is answered like any other but must not be counted. A count taken to -1 here
    // would only reach 0 at the next begin, and the render would draw nothing.
    EXPECT_EQ(Send(kSlideRight, kFxInEnd, &block), 1);
    EXPECT_EQ(Send(kSlideRight, kFxInBegin, &block), 1);
    EXPECT_EQ(Draws(kSlideRight), 2u);
    EXPECT_EQ(Send(kSlideRight, kFxInEnd, &block), 1);
    // A single end releases the heap, so the stray one left no extra hold either.
    EXPECT_EQ(Draws(kSlideRight), 0u);
}

}  // namespace
}  // namespace sfxtest
