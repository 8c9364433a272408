// The editor's command rules: which commands a user can reach in which state of the editor,
// the check marks of the settings, and the clip clipboard other editors read.
#include "CommandRules.h"
#include "resource.h"

#include <SharedStateBlock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Checks the command rules without an editor: each test fills a CommandState by hand, passes it to
// the rule functions and compares the answers with a table of expected values. Most loops start
// from a fresh state for every row, so one row cannot influence the next. The tables also cover
// the values beside each limit and the combinations that must not match. The clipboard test works
// differently, on a zeroed shared memory structure of its own, and compares raw byte positions as
// well as fields.
CommandState Idle()
{
    CommandState s;
    return s;
}

CommandState WithClips()
{
    CommandState s;
    s.bClips = TRUE;
    return s;
}

// One column of the rule table: change is applied to a fresh CommandState, and name appears only
// in failure messages.
struct Row {
    const char* name;
    std::function<void(CommandState&)> change;
};

// Each state against every edit and effect command: enabled or greyed.
TEST(CommandRules, EditAndEffectCommandsFollowTheirRules)
{
    // The order matters, because the position of a state here is the position of its character in
    // every enabledIn string. A new state belongs at the end, with one more character added to
    // each rule; inserted in the middle it would shift the meaning of all the columns after it.
    const Row states[] = {
        {"empty", [](CommandState&) {}},
        {"clips", [](CommandState& s) { s.bClips = TRUE; }},
        {"clips+title", [](CommandState& s) { s.bClips = s.bTitleOpen = TRUE; }},
        {"clips+playing+placeable",
         [](CommandState& s) { s.bClips = s.bPlaying = s.bCanTransition = s.bCanFadeIn = s.bCanFadeOut = TRUE; }},
        {"clips+placeable", [](CommandState& s) { s.bClips = s.bCanTransition = s.bCanFadeIn = s.bCanFadeOut = TRUE; }},
        {"clips+fadein only", [](CommandState& s) { s.bClips = s.bCanFadeIn = TRUE; }},
        {"clipboard", [](CommandState& s) { s.bClipboard = TRUE; }},
        {"clipboard+title", [](CommandState& s) { s.bClipboard = s.bTitleOpen = TRUE; }},
        {"bin", [](CommandState& s) { s.bBinItems = TRUE; }},
        {"bin+title", [](CommandState& s) { s.bBinItems = s.bTitleOpen = TRUE; }},
        {"undo+redo", [](CommandState& s) { s.bUndo = s.bRedo = TRUE; }},
        {"undo+redo+title", [](CommandState& s) { s.bUndo = s.bRedo = s.bTitleOpen = TRUE; }},
        {"clips+job", [](CommandState& s) { s.bClips = s.bJob = TRUE; }},
        {"smart", [](CommandState& s) { s.bSmartPlayer = TRUE; }},
        {"request taken", [](CommandState& s) { s.bRequestTaken = TRUE; }},
        {"unrendered", [](CommandState& s) { s.bUnrendered = TRUE; }},
        {"unrendered+playing", [](CommandState& s) { s.bUnrendered = s.bPlaying = TRUE; }},
    };
    // Per command the states (by index above) in which it is enabled.
    const struct {
        UINT id;
        // The ruler below counts in the style of hex digits, a to g standing for states 10 to 16.
        // For example, ID_TRANS_END_HERE has its x at 4 and 5: it is enabled with placeable
        // effects and with only a fade-in possible, but greyed at 3, where the same placeable
        // clips are playing.
        std::string enabledIn;  // one character per state: 'x' enabled, '.' greyed
    } rules[] = {
        //                               0123456789abcdefg
        {ID_EDIT_UNDO,                  "..........x......"},
        {ID_EDIT_REDO,                  "..........x......"},
        {ID_EDIT_CUT_CLIP,              ".x.xxx......x...."},
        {ID_EDIT_COPY_CLIP,             ".xxxxx......x...."},
        {ID_EDIT_PASTE_CLIP,            "......x.........."},
        {ID_EDIT_PASTE_TO_BIN,          "......xx........."},
        {ID_EDIT_DELETE_CLIP,           ".x.xxx......x...."},
        {ID_EDIT_CLEAR_TIMELINE,        ".x.xxx......x...."},
        {ID_EDIT_CLEAR_BIN,             "........xx......."},
        {ID_EDIT_SEPARATE,              "xxxxxxxxxxxxxxxxx"},
        {ID_EDIT_SET_IN,                ".x.xxx......x...."},
        {ID_EDIT_TRIM,                  ".x.xxx......x...."},
        {ID_SEARCH_JUMP,                ".xxxxx......x...."},
        {ID_EDIT_ARRANGE,               "........x........"},
        {ID_EDIT_MAINAV_TO_BIN,         ".xxxxx......x...."},
        {ID_EDIT_SMART_TO_BIN,          ".............x..."},
        {ID_EDIT_SAVE_STILL,            "xx..xxx.x.x.xxxx."},
        {ID_BIN_ARRANGE,                "xx.xxxx.x.x.xxxxx"},
        {ID_BIN_ARRANGE_REVERSE,        "xx.xxxx.x.x.xxxxx"},
        {ID_BIN_CREATE_REFAVI,          "xxxxxxxxxxxxxxxxx"},
        {ID_TL_CREATE_AVI,              ".x.xxx......x...."},
        {ID_TL_CREATE_REFAVI,           ".x.xxx......x...."},
        {ID_TL_PROPERTY,                ".x.xxx......x...."},
        {ID_TRACK_PROPERTY,             "xxxxxxxxxxxxxxxxx"},
        {ID_BIN_PROPERTY,               "xxxxxxxxxxxxxxxxx"},
        {ID_TRANS_1,                    "....x............"},
        {ID_TRANS_DEFAULT,              "....x............"},
        {ID_TRANS_START_HERE,           "....x............"},
        {ID_TRANS_END_HERE,             "....xx..........."},
        {ID_TRANS_ALL,                  ".x.xxx......x...."},
        {ID_FADEIN_HALF,                "....xx..........."},
        {ID_FADEIN_DEFAULT,             "....xx..........."},
        {ID_FADEOUT_5,                  "....x............"},
        {ID_FADEOUT_DEFAULT,            "....x............"},
        {ID_EFFECT_TITLE,               ".x.xxx..........."},
        {ID_EFFECT_RENDER,              "...............x."},
        {ID_CLOSE_EDIT_WINDOWS,         "..............x.."},
        {ID_TL_OPEN_ZUNVIDEO,           "xxxxxxxxxxxxxxxxx"},
        {ID_NOTHING_CTRL_M,             "xxxxxxxxxxxxxxxxx"},
        {ID_TL_PREV_FRAME,              ".xxxxx......x...."},
        {ID_SYNC_REC,                   ".x.xxx......x...."},
    };
    for (const auto& rule : rules) {
        // Checked before the inner loop, which would otherwise index past the end of a string that
        // is too short. ASSERT leaves the whole test at the first bad row.
        ASSERT_EQ(rule.enabledIn.size(), std::size(states)) << rule.id;
        for (size_t i = 0; i < std::size(states); ++i) {
            CommandState s;
            states[i].change(s);
            CommandUpdate u = GetCommandUpdate(rule.id, s);
            // A command the rules do not know must not pass as one that is merely greyed.
            EXPECT_TRUE(u.bKnown) << rule.id;
            // Comparing with FALSE turns the BOOL into a bool first, so any nonzero value counts
            // as enabled.
            EXPECT_EQ(u.bEnabled != FALSE, rule.enabledIn[i] == 'x') << "command " << rule.id << " in " << states[i].name;
        }
    }
}

// Clearing all temporary files reverts rendered effects: it needs clips, a transition or title,
// and no media job. The edit defaults and clearing the unused files are always there.
TEST(CommandRules, ClearingTemporaryFilesNeedsEffectsOnTheTimelineAndNoJob)
{
    // The first row meets every condition and each later row breaks exactly one: no clips, no
    // effects, then a running job. A condition dropped from the rule therefore fails its own row.
    const struct {
        BOOL clips, effects, job;
        BOOL enabled;
    } cases[] = {{TRUE, TRUE, FALSE, TRUE},
                 {FALSE, TRUE, FALSE, FALSE},
                 {TRUE, FALSE, FALSE, FALSE},
                 {TRUE, TRUE, TRUE, FALSE}};
    for (const auto& c : cases) {
        CommandState s;
        s.bClips = c.clips;
        s.bEffects = c.effects;
        s.bJob = c.job;
        EXPECT_EQ(GetCommandUpdate(ID_FILE_CLEAR_TEMP, s).bEnabled, c.enabled) << c.clips << c.effects << c.job;
        // Asked in every row, so neither of these two commands may depend on clips, effects or a
        // job.
        EXPECT_TRUE(GetCommandUpdate(ID_FILE_CLEAR_UNUSED_TEMP, s).bEnabled);
        EXPECT_TRUE(GetCommandUpdate(ID_SET_EDIT_DEFAULTS, s).bEnabled);
    }
    // An exact comparison: the command must report this need and no other.
    EXPECT_EQ(CommandNeeds(ID_FILE_CLEAR_TEMP), kNeedsEffects) << "the view asks the model for its effects";
}

TEST(CommandRules, OnlyTheSearchSubmenuIsGreyedWithItsCommands)
{
    CommandState empty = Idle(), clips = WithClips();
    // A submenu is named by the ID of one of its items. The same item is asked with an empty
    // timeline and with clips, so only the clips can make the difference.
    EXPECT_FALSE(IsSubmenuEnabled(ID_SEARCH_SCENE_PREV, empty));
    EXPECT_TRUE(IsSubmenuEnabled(ID_SEARCH_SCENE_PREV, clips));
    // The other submenus open whatever their items say; their items grey themselves.
    for (UINT first : {ID_TRANS_HALF, ID_FADEIN_HALF, ID_FADEOUT_HALF, ID_SCALE_1F, ID_MIX_0, ID_CAPRATE_48K,
                       ID_PLAYRATE_ORIGINAL})
        EXPECT_TRUE(IsSubmenuEnabled(first, empty)) << first;
}

TEST(CommandRules, TheBoardIsFreeOnlyWithoutJobAndOutsideDriverStatesOneToThree)
{
    // States 0 and 4 sit on either side of the busy range and 18 lies well beyond it, so a rule
    // that treated every nonzero state as busy would fail. The last row has a free driver state,
    // which leaves the job as the only reason to refuse.
    const struct {
        BOOL job;
        DWORD driver;
        BOOL free;
    } cases[] = {{FALSE, 0, TRUE}, {FALSE, 1, FALSE}, {FALSE, 2, FALSE}, {FALSE, 3, FALSE},
                 {FALSE, 4, TRUE}, {FALSE, 18, TRUE}, {TRUE, 0, FALSE}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsBoardFree(c.job, c.driver), c.free) << c.driver;
        CommandState s = Idle();
        s.bJob = c.job;
        s.nDriverState = c.driver;
        for (UINT id : {ID_FILE_ADD_TO_BIN, ID_OPEN_ZUNAUDIO, ID_OPEN_ZUNVIDEO, ID_SETTINGS_PROPERTIES, ID_FILE_BATCH_CAPTURE})
            EXPECT_EQ(GetCommandUpdate(id, s).bEnabled, c.free) << id << " in driver state " << c.driver;
        // The same state is used again with the title editor open: the settings properties are now
        // greyed even where the board is free, while ID_OPEN_ZUNAUDIO still follows the board
        // alone.
        s.bTitleOpen = TRUE;
        EXPECT_FALSE(GetCommandUpdate(ID_SETTINGS_PROPERTIES, s).bEnabled);
        EXPECT_EQ(GetCommandUpdate(ID_OPEN_ZUNAUDIO, s).bEnabled, c.free);
    }
    CommandState handed = Idle();
    // Nothing but this flag differs from the idle state, and it is enough to grey batch capture.
    handed.bHandedOver = TRUE;
    EXPECT_FALSE(GetCommandUpdate(ID_FILE_BATCH_CAPTURE, handed).bEnabled);
}

// A new AVI file from the timeline needs clips, a closed title editor, and neither a capture
// nor a synchronised recording; the board's state is read for it.
TEST(CommandRules, TimelineFilesAreWrittenOnlyWhileNothingIsCaptured)
{
    // Driver states 0 and 4 are allowed and 1 to 3 refused. The last three rows keep driver state
    // 0 and fail for one reason each: a synchronised recording, no clips, an open title editor.
    const struct {
        BOOL clips, title;
        DWORD driver;
        BOOL syncRec, enabled;
    } cases[] = {
        {TRUE, FALSE, 0, FALSE, TRUE},  {TRUE, FALSE, 4, FALSE, TRUE},  {TRUE, FALSE, 1, FALSE, FALSE},
        {TRUE, FALSE, 2, FALSE, FALSE}, {TRUE, FALSE, 3, FALSE, FALSE}, {TRUE, FALSE, 0, TRUE, FALSE},
        {FALSE, FALSE, 0, FALSE, FALSE}, {TRUE, TRUE, 0, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        CommandState s;
        s.bClips = c.clips;
        s.bTitleOpen = c.title;
        s.nDriverState = c.driver;
        s.bSyncRec = c.syncRec;
        // The conditional binds more loosely than the ors, so this reads: outside states 1 to 3
        // the answer is !syncRec, inside them FALSE. Driver 4 without a recording gives 1, driver
        // 2 gives 0. It is checked apart from c.enabled because the rows without clips or with a
        // title open are not capturing and yet greyed.
        EXPECT_EQ(IsNotCapturing(c.driver, c.syncRec), c.driver < 1 || c.driver > 3 ? !c.syncRec : FALSE);
        for (UINT id : {ID_FILE_AVI_FROM_TIMELINE, ID_FILE_REFAVI_FROM_TIMELINE}) {
            EXPECT_EQ(GetCommandUpdate(id, s).bEnabled, c.enabled) << id << " driver " << c.driver;
            EXPECT_EQ(CommandNeeds(id), kNeedsBoard);
        }
    }
}

TEST(CommandRules, TheTimeScaleIsCheckedAtItsValueAndFitOtherwise)
{
    // In the same order as each values array below: ids[k] is the item for values[k].
    const UINT ids[] = {ID_SCALE_1F, ID_SCALE_10F, ID_SCALE_1S, ID_SCALE_2S, ID_SCALE_5S,
                        ID_SCALE_10S, ID_SCALE_15S, ID_SCALE_30S, ID_SCALE_1M};
    // Frames per column. The items in seconds and minutes grow with the frame rate, those in
    // frames do not: two seconds are 2 * 25 = 50 or 2 * 30 = 60, one minute is 1500 or 1800, and
    // ten frames stay 10.
    const struct {
        int fps;
        uint32_t values[9];
    } standards[] = {{25, {1, 10, 25, 50, 125, 250, 375, 750, 1500}}, {30, {1, 10, 30, 60, 150, 300, 450, 900, 1800}}};
    for (const auto& st : standards) {
        for (size_t k = 0; k < 9; ++k) {
            // All nine items are asked for each value, which proves that the matching one is
            // checked and that no second one is.
            CommandState s = WithClips();
            s.nFps = st.fps;
            s.nFramesPerColumn = st.values[k];
            for (size_t j = 0; j < 9; ++j)
                EXPECT_EQ(GetCommandUpdate(ids[j], s).nCheck, j == k ? 1 : 0) << st.fps << " " << st.values[k];
            EXPECT_EQ(GetCommandUpdate(ID_SCALE_FIT, s).nCheck, 0);
        }
        // A fitted scale, and a PAL value seen on NTSC.
        for (uint32_t other : {7u, 26u, st.fps == 25 ? 30u : 25u}) {
            // 7 and 26 are in neither table, 26 being just beside a real value. 30 is one second
            // at 30 fps but no item at 25 fps, and 25 the other way round, so a scale kept from
            // the other standard must show as fitted.
            CommandState s = WithClips();
            s.nFps = st.fps;
            s.nFramesPerColumn = other;
            EXPECT_EQ(GetCommandUpdate(ID_SCALE_FIT, s).nCheck, 1) << st.fps << " " << other;
            for (UINT id : ids)
                EXPECT_EQ(GetCommandUpdate(id, s).nCheck, 0);
        }
    }
}

TEST(CommandRules, SettingsAreCheckedByTheirValues)
{
    // The mixing values: 0-5 and 7, never 6.
    const UINT mix[] = {ID_MIX_0, ID_MIX_1, ID_MIX_2, ID_MIX_3, ID_MIX_4, ID_MIX_5, ID_MIX_7};
    // Parallel to mix. The last entry is 7 at index 6, so the value cannot be taken from an item's
    // position.
    const int values[] = {0, 1, 2, 3, 4, 5, 7};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(MixOfCommand(mix[i]), values[i]);
        CommandState s = Idle();
        s.nAudioMix = values[i];
        for (size_t j = 0; j < 7; ++j)
            EXPECT_EQ(GetCommandUpdate(mix[j], s).nCheck, i == j ? 1 : 0);
    }
    CommandState six = Idle();
    // A stored value without an item leaves the whole menu unchecked; it is not rounded to a
    // neighbour.
    six.nAudioMix = 6;
    for (UINT id : mix)
        EXPECT_EQ(GetCommandUpdate(id, six).nCheck, 0);

    // Capture rates: both values must match; 32868 is the 32 kHz item's twin.
    const struct {
        // Each character of checked belongs to the capIds entry at the same index. 32000 with 12
        // bits gives "..xx", so both 32 kHz items are checked at once; 32000 with 16 bits matches
        // the rate only and checks none.
        int rate, bits;
        const char* checked;  // 48, 44.1, 32, 32868
    } capture[] = {{48000, 16, "x..."}, {44100, 16, ".x.."}, {32000, 12, "..xx"}, {32000, 16, "...."}, {48000, 12, "...."}};
    const UINT capIds[] = {ID_CAPRATE_48K, ID_CAPRATE_44K, ID_CAPRATE_32K, ID_CAPRATE_32K_B};
    for (const auto& c : capture) {
        CommandState s = Idle();
        s.nSamplingRate = c.rate;
        s.nSamplingBits = c.bits;
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(GetCommandUpdate(capIds[j], s).nCheck, c.checked[j] == 'x' ? 1 : 0) << c.rate << "/" << c.bits;
    }
    CommandState noAdj8 = Idle();
    // Without adjustment 8 only the 44.1 kHz item is greyed; 48 kHz stays available.
    noAdj8.nAdjustment8 = 0;
    EXPECT_FALSE(GetCommandUpdate(ID_CAPRATE_44K, noAdj8).bEnabled);
    EXPECT_TRUE(GetCommandUpdate(ID_CAPRATE_48K, noAdj8).bEnabled);
    // Depends on the default CommandState holding a value of nAdjustment8 that permits 44.1 kHz.
    EXPECT_TRUE(GetCommandUpdate(ID_CAPRATE_44K, Idle()).bEnabled);

    // Playback codes: 32016 and 32012 are two items; a stored code picks its command.
    const struct {
        UINT id;
        int code;
    } play[] = {{ID_PLAYRATE_ORIGINAL, 0}, {ID_PLAYRATE_48K, 48000}, {ID_PLAYRATE_44K, 44100},
                {ID_PLAYRATE_32K16, 32016}, {ID_PLAYRATE_32K12, 32012}};
    for (const auto& p : play) {
        // Both directions are checked, so a code stored from a command leads back to that same
        // command.
        EXPECT_EQ(PlayRateOfCommand(p.id), p.code);
        EXPECT_EQ(CommandOfPlayRate(p.code), p.id);
        CommandState s = Idle();
        s.nPlayRateCode = p.code;
        for (const auto& q : play)
            EXPECT_EQ(GetCommandUpdate(q.id, s).nCheck, q.id == p.id ? 1 : 0);
    }
    // A code without an item falls back to the original rate. Plain 32000 is one of these, since
    // the two 32 kHz items use 32016 and 32012, and so is a negative value.
    EXPECT_EQ(CommandOfPlayRate(32000), UINT(ID_PLAYRATE_ORIGINAL));
    EXPECT_EQ(CommandOfPlayRate(-5), UINT(ID_PLAYRATE_ORIGINAL));

    // Toggles: checked at 1, enabled always.
    const struct {
        UINT id;
        // A pointer to member lets one loop set a different field of CommandState for each row.
        int CommandState::*value;
    } toggles[] = {{ID_SET_RELEASE_OVERLAY, &CommandState::nReleaseOverlay}, {ID_PREVIEW_SQUARE, &CommandState::nSquarePixel},
                   {ID_SET_REPEAT, &CommandState::nRepeat},           {ID_SET_TRANSIT34, &CommandState::nTransit34},
                   {ID_SET_SYNC_CAMCODER, &CommandState::nSyncCamcoder}, {ID_SET_NO_AUDIO_TRACK, &CommandState::nNoAudioTrack},
                   {ID_SET_TRACK34, &CommandState::nTrack34},         {ID_SET_SEPARATE_CAPTURE, &CommandState::nSeparateCapture},
                   {ID_SET_16BY9, &CommandState::n16by9},             {ID_SET_RIPPLE, &CommandState::nRipple},
                   {ID_VIEW_FIXED_MAINAV, &CommandState::nFixedMainAv}, {ID_VIEW_SMALL_BIN, &CommandState::nSmallBin},
                   {ID_VIEW_SMALL_TIMELINE, &CommandState::nSmallTimeline}, {ID_VIEW_FILMSTRIP, &CommandState::nShowFilmStrip}};
    for (const auto& t : toggles)
        for (int v : {0, 1}) {
            CommandState s = Idle();
            // A job and an open title editor grey many other commands; with both set, the toggles
            // must still be enabled.
            s.bJob = s.bTitleOpen = TRUE;
            // The dot binds tighter than .*, so this is s.*(t.value): the field that the row
            // points to.
            s.*t.value = v;
            CommandUpdate u = GetCommandUpdate(t.id, s);
            EXPECT_EQ(u.nCheck, v) << t.id;
            EXPECT_TRUE(u.bEnabled) << t.id;
        }
    EXPECT_EQ(PauseFieldOfCommand(ID_PAUSE_FIELD_BOTH), 0);
    EXPECT_EQ(PauseFieldOfCommand(ID_PAUSE_FIELD_FIRST), 1);
    EXPECT_EQ(PauseFieldOfCommand(ID_PAUSE_FIELD_SECOND), 2);
    // A command that is no pause field gives -1, because 0 is already the answer for
    // ID_PAUSE_FIELD_BOTH.
    EXPECT_EQ(PauseFieldOfCommand(ID_SPLIT_STORE), -1);
}

TEST(CommandRules, InputsAreCheckedAtTheViewsChannelOnlyWhileNothingPlays)
{
    const struct {
        UINT id;
        // The numbers jump from 1 to 16, so a channel is not the position of its item in the menu.
        int channel;
    } inputs[] = {{ID_INPUT_1, 0}, {ID_INPUT_2, 1}, {ID_INPUT_DV1, 16}, {ID_INPUT_DV2, 17}};
    for (const auto& in : inputs) {
        CommandState s = Idle();
        s.nInputChannel = in.channel;
        for (const auto& other : inputs)
            EXPECT_EQ(GetCommandUpdate(other.id, s).nCheck, other.id == in.id ? 1 : 0);
        // The channel still matches here, so playback alone must take the check mark away.
        s.bBoardPlayback = TRUE;
        EXPECT_EQ(GetCommandUpdate(in.id, s).nCheck, 0);
        // Put back before the driver state changes, so that the greying below comes from state 2
        // and not from the playback.
        s.bBoardPlayback = FALSE;
        s.nDriverState = 2;
        EXPECT_FALSE(GetCommandUpdate(in.id, s).bEnabled);
    }
}

TEST(ClipClipboard, HoldsAPathWithInAndOutAndRefusesAPathThatDoesNotFit)
{
    // The braces zero the whole structure, so the path starts as an empty string and the clipboard
    // counts as empty.
    CommonMemory common{};
    SharedStateBlock* b = &common.block;
    EXPECT_FALSE(IsClipboardFull(b));
    ASSERT_TRUE(StoreClipboard(b, "C:\\clips\\a.avi", 12, 40));
    EXPECT_TRUE(IsClipboardFull(b));
    // Reads the bytes as a program that knows only the layout would. Counted from byte 8 of the
    // structure, the path starts at 4832 and the in point at 5088, which leaves 256 bytes for the
    // path; the out point follows 4 bytes later. Moving a field would break such readers even if
    // this program still compiled.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&common) + 8;
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 4832), "C:\\clips\\a.avi");
    int32_t in = 0, out = 0;
    // Copied out rather than read through a cast pointer, which avoids alignment and aliasing
    // trouble.
    std::memcpy(&in, raw + 5088, 4);
    std::memcpy(&out, raw + 5092, 4);
    EXPECT_EQ(in, 12);
    EXPECT_EQ(out, 40);

    // 255 characters fit with their terminating zero; 256 do not and change nothing.
    std::string longest(255, 'p');
    ASSERT_TRUE(StoreClipboard(b, longest.c_str(), 1, 2));
    EXPECT_EQ(std::string(b->clipboardPath), longest);
    std::string tooLong(256, 'q');
    // Refused as a whole, not cut short: the path, in and out must all keep the values of the
    // previous call, 1 and 2 rather than 7 and 8.
    EXPECT_FALSE(StoreClipboard(b, tooLong.c_str(), 7, 8));
    EXPECT_EQ(std::string(b->clipboardPath), longest);
    EXPECT_EQ(b->clipboardIn, 1);
    EXPECT_EQ(b->clipboardOut, 2);

    // A shorter path after a longer one leaves nothing of the old one behind its zero.
    ASSERT_TRUE(StoreClipboard(b, "b.avi", 0, 9));
    EXPECT_STREQ(b->clipboardPath, "b.avi");
    // Storing an empty path succeeds and is how the clipboard is emptied.
    ASSERT_TRUE(StoreClipboard(b, "", 0, 0));
    EXPECT_FALSE(IsClipboardFull(b));
    // A missing block is reported as a failure instead of being written through.
    EXPECT_FALSE(StoreClipboard(NULL, "a.avi", 0, 0));
}

}  // namespace
