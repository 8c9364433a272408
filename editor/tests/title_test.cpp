// The title editor without its windows: the Motion page's timing arithmetic, the Color and
// Attributes pages' rules on an object, the default attributes file and the sheet's object list
// and ownership.
#include "PreviewPnl.h"
#include "TextSetting.h"
#include "command_host_fake.h"

#include <fxbroker.h>
#include <testroot.h>
#include <win32test/keyboard.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The largest LONG. Sums of such values need 64-bit arithmetic before they are compared or
// clamped.
constexpr LONG kMax = 2147483647;

// ---- motion timing ----

TEST(TitleMotion, BoundaryButtonsKeepTheOtherBoundariesWhereTheyWere)
{
    using B = CTextFxPage::Boundary;
    // The columns are start, in, hold, out and the cursor, then the four values expected. 100, 10,
    // 20, 30 has its boundaries at 100, 110, 130 and 160. With the cursor at 115, "end in motion"
    // makes the in motion 15 and takes the 5 frames from the hold, so 130 and 160 stay. "Set in
    // point" differs: it changes the start alone, and the whole title moves.
    const struct {
        const char* what;
        B button;
        LONG s, i, h, o, c;
        // A cursor beyond the neighbouring boundary empties a part instead of making it negative.
        // "Start out motion" at 105 lies inside the in motion: the hold becomes 0 and the out
        // motion 50, so the title still ends at 100 + 10 + 0 + 50 = 160.
        LONG s2, i2, h2, o2;
    } cases[] = {
        {"set in point", CTextFxPage::setInPoint, 100, 10, 20, 30, 40, 40, 10, 20, 30},
        {"start in motion earlier", CTextFxPage::startInMotion, 100, 10, 20, 30, 95, 95, 15, 20, 30},
        {"start in motion past the in end", CTextFxPage::startInMotion, 100, 10, 20, 30, 150, 150, 0, 20, 30},
        {"end in motion before the start", CTextFxPage::endInMotion, 100, 10, 20, 30, 50, 100, 0, 30, 30},
        {"end in motion inside the hold", CTextFxPage::endInMotion, 100, 10, 20, 30, 115, 100, 15, 15, 30},
        {"end in motion past the hold", CTextFxPage::endInMotion, 100, 10, 20, 30, 200, 100, 100, 0, 30},
        {"start out motion inside the in motion", CTextFxPage::startOutMotion, 100, 10, 20, 30, 105, 100, 10, 0, 50},
        {"start out motion inside the hold", CTextFxPage::startOutMotion, 100, 10, 20, 30, 120, 100, 10, 10, 40},
        {"start out motion past the end", CTextFxPage::startOutMotion, 100, 10, 20, 30, 300, 100, 10, 190, 0},
        {"end out motion", CTextFxPage::endOutMotion, 100, 10, 20, 30, 140, 100, 10, 20, 10},
        {"end out motion before the hold ends", CTextFxPage::endOutMotion, 100, 10, 20, 30, 120, 100, 10, 20, 0},
        // Each field within 31 bits, their sums past 32: the arithmetic must not wrap.
        {"end out motion with huge fields", CTextFxPage::endOutMotion, kMax, kMax, kMax, 5, 0, kMax, kMax, kMax, 0},
        {"start out motion with huge fields", CTextFxPage::startOutMotion, kMax, kMax, kMax, kMax, 7, kMax, kMax, 0,
         kMax},
        {"end in motion with a huge hold", CTextFxPage::endInMotion, 0, 0, kMax, 0, 10, 0, 10, kMax - 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleTiming t;
        t.nStart = c.s, t.nIn = c.i, t.nHold = c.h, t.nOut = c.o;
        // The timing is changed in place by a static function, so the arithmetic can be tested
        // without a page window.
        CTextFxPage::MoveBoundary(t, c.button, c.c);
        EXPECT_EQ(t.nStart, c.s2);
        EXPECT_EQ(t.nIn, c.i2);
        EXPECT_EQ(t.nHold, c.h2);
        EXPECT_EQ(t.nOut, c.o2);
    }
}

// The "end" buttons go to the last frame inside a part, one below the boundary: for 10, 5, 6, 7
// the in motion ends on 14 and the out motion on 27, while the out motion starts on 21. A result
// of -1 means there is no frame to go to.
TEST(TitleMotion, GoAndLoopOnlyReachFramesBelowTheCountWithoutWrapping)
{
    using G = CTextFxPage::GoButton;
    const struct {
        const char* what;
        LONG s, i, h, o, count;
        G button;
        // The result is wider than the fields. With a start and an in length of 2^31 - 1 and a
        // hold of 2, the sum is exactly 2^32; in 32 bits that would be 0, a frame that exists.
        LONGLONG expected;
    } cases[] = {
        {"in start", 10, 5, 6, 7, 100, CTextFxPage::goInStart, 10},
        {"in end", 10, 5, 6, 7, 100, CTextFxPage::goInEnd, 14},
        {"out start", 10, 5, 6, 7, 100, CTextFxPage::goOutStart, 21},
        {"out end", 10, 5, 6, 7, 100, CTextFxPage::goOutEnd, 27},
        {"out end at the count", 10, 5, 6, 7, 27, CTextFxPage::goOutEnd, -1},
        {"in end of an empty in motion at 0", 0, 0, 6, 7, 100, CTextFxPage::goInEnd, -1},
        {"start past the count", 100, 5, 6, 7, 100, CTextFxPage::goInStart, -1},
        // 3 x (2^31 - 1) wraps to a small 32-bit number that the count would let through.
        {"out end of huge fields", kMax, kMax, kMax, 3, 100, CTextFxPage::goOutEnd, -1},
        {"out start of fields summing to 2^32", kMax, kMax, 2, 0, 100, CTextFxPage::goOutStart, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleTiming t;
        t.nStart = c.s, t.nIn = c.i, t.nHold = c.h, t.nOut = c.o;
        EXPECT_EQ(CTextFxPage::GoTarget(t, c.button, c.count), c.expected);
    }

    TitleTiming t;
    t.nStart = 10, t.nIn = 5, t.nHold = 6, t.nOut = 7;
    // The loop ends on the title's last frame, 10 + 5 + 6 + 7 - 1 = 27. That frame has to lie
    // below the count, so 28 frames are enough and 27 are not.
    EXPECT_EQ(CTextFxPage::LoopEnd(t, 28), 27);
    EXPECT_EQ(CTextFxPage::LoopEnd(t, 27), -1);
    t.nIn = kMax, t.nHold = kMax, t.nOut = 2;  // e wraps to 10 + 0 in 32 bits
    EXPECT_EQ(CTextFxPage::LoopEnd(t, 100), -1);
}

TEST(TitleMotion, SpinStepsBySecondsOrMinutesAndStaysWithin31Bits)
{
    // One step is one frame, with Shift one second and with Ctrl one minute. The last flag selects
    // 25 frames a second instead of 30: 10 + 2 x 25 = 60 against 10 + 2 x 30 = 70, and a minute is
    // 1500 or 1800 frames. The result is held between 0 and 2^31 - 1; 5 - 32767 x 1800 gives 0.
    const struct {
        LONG value;
        int pos;
        BOOL shift, ctrl, pal;
        LONG expected;
    } cases[] = {
        {10, 1, FALSE, FALSE, FALSE, 11},
        {10, -30, FALSE, FALSE, FALSE, 0},
        {10, 2, TRUE, FALSE, TRUE, 60},
        {10, 2, TRUE, FALSE, FALSE, 70},
        {10, 1, FALSE, TRUE, TRUE, 1510},
        {10, 1, FALSE, TRUE, FALSE, 1810},
        {10, 1, TRUE, TRUE, FALSE, 40},  // Shift wins
        {kMax - 5, 1800, FALSE, TRUE, FALSE, kMax},
        {5, -32767, FALSE, TRUE, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " + " << c.pos << " shift " << c.shift << " ctrl " << c.ctrl);
        EXPECT_EQ(CTextFxPage::StepTime(c.value, c.pos, c.shift, c.ctrl, c.pal), c.expected);
    }
    // A spin control moves to the next entry of this table after the button has been held for nSec
    // seconds. The increments are whole seconds and minutes of the standard: 25 and 1500 for PAL,
    // 300 or ten seconds for NTSC.
    const UDACCEL* pal = CTextFxPage::Acceleration(TRUE);
    EXPECT_EQ(pal[1].nInc, 25u);
    EXPECT_EQ(pal[3].nInc, 1500u);
    const UDACCEL* ntsc = CTextFxPage::Acceleration(FALSE);
    EXPECT_EQ(ntsc[2].nInc, 300u);
    EXPECT_EQ(ntsc[3].nSec, 9u);
}

// ---- colours ----

TEST(TitleColors, CountClampsAndSwitchesTheGradient)
{
    CTextObj o;
    // The count is held between 1 and 4, and the gradient is on exactly when the stored count is
    // above 1: 7 is stored as 4 with a gradient, -4 as 1 without.
    const struct {
        LONG typed;
        int stored;
        LONG gradient;
    } typed[] = {{7, 4, 1}, {0, 1, 0}, {3, 3, 1}, {-4, 1, 0}, {1, 1, 0}};
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        CTextColors::SetCount(&o, CTextColors::edge, c.typed);
        EXPECT_EQ(CTextColors::ShownCount(&o, CTextColors::edge), c.stored);
        EXPECT_EQ(o.m_bEdgeGradient, c.gradient);
        // The part points at one of two fills that the object keeps side by side. The pointer has
        // to change together with the flag, or the part would be drawn with the fill of the other
        // mode.
        EXPECT_EQ(o.m_edgePart.fill, c.gradient ? o.m_edgeGradientFill : o.m_edgeSolidFill);
    }
    // The count already shown is set again, and the call answers FALSE.
    EXPECT_FALSE(CTextColors::SetCount(&o, CTextColors::body, 1)) << "a new object shows one colour";

    CTextColors::StepCount(&o, CTextColors::body, 1);
    EXPECT_EQ(CTextColors::ShownCount(&o, CTextColors::body), 2);
    EXPECT_TRUE(o.m_bFaceGradient);
    CTextColors::StepCount(&o, CTextColors::body, -1);
    EXPECT_EQ(CTextColors::ShownCount(&o, CTextColors::body), 1);
    EXPECT_FALSE(o.m_bFaceGradient);
    // Steps are clamped like typed values: 1 + 9 gives 4, and 4 - 9 gives 1. Body, edge and shadow
    // keep separate counts.
    CTextColors::StepCount(&o, CTextColors::shadow, 9);
    EXPECT_EQ(CTextColors::ShownCount(&o, CTextColors::shadow), 4);
    CTextColors::StepCount(&o, CTextColors::shadow, -9);
    EXPECT_EQ(CTextColors::ShownCount(&o, CTextColors::shadow), 1);
    EXPECT_FALSE(o.m_bShadowGradient);
}

TEST(TitleColors, EdgeWidthsSwitchTheEdgeAndDirectionsGoThroughTheVector)
{
    CTextObj o;
    const struct {
        LONG hard, soft, hard2, soft2;
        BOOL on;
    } cases[] = {{0, 0, 0, 0, FALSE}, {3, 0, 3, 0, TRUE}, {0, 60, 0, 50, TRUE}, {-5, 0, 0, 0, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hard << "/" << c.soft);
        CTextColors::SetEdgeWidths(&o, c.hard, c.soft);
        EXPECT_EQ(o.m_edgePart.params[0], c.hard2);
        EXPECT_EQ(o.m_edgePart.params[1], c.soft2);
        EXPECT_EQ(o.m_bEdge, c.on);
        // While the edge is off, the object's style has a null edge pointer; drawing with that
        // style gives no edge even though the part keeps its widths.
        EXPECT_EQ(o.GetStyle()->edge != nullptr, c.on != 0);
    }
    EXPECT_EQ(CTextColors::Direction(&o, CTextColors::body), 4) << "the default runs downwards";
    // Eight directions, 0 to 7, each have their own vector, so writing one and reading it back
    // must return the same number.
    for (int d = 0; d < 8; ++d) {
        CTextColors::SetDirection(&o, CTextColors::shadow, d);
        EXPECT_EQ(CTextColors::Direction(&o, CTextColors::shadow), d);
    }
    CTextColors::SetDirection(&o, CTextColors::edge, 3);
    EXPECT_EQ(o.m_edgeGradientFill[QMR_GRADIENT_VECTOR], 10);
    EXPECT_EQ(o.m_edgeGradientFill[QMR_GRADIENT_VECTOR + 1], 10);
    // The direction is not stored; it is looked up from the two vector components. 3 and 10 belong
    // to none of the eight, and the lookup falls back to 0.
    o.m_edgeGradientFill[QMR_GRADIENT_VECTOR] = 3;
    EXPECT_EQ(CTextColors::Direction(&o, CTextColors::edge), 0) << "another vector reads as up";
}

// The window layer, started before anything draws (drawing alone would start a GUI application
// without the widgets that windows need).
void StartWindowLayer() { commandtest::StartWindowLayerOnce(); }

// Started before the fixture's members, so that the scripted message boxes stay the presenter.
struct WindowLayerStarted {
    WindowLayerStarted() { StartWindowLayer(); }
};

// WindowLayerStarted has to stay the first base, because bases are built left to right and before
// the members. The helpers build a title, open a sheet over it without a window, and read back
// texts and file bytes.
class TitleSheetTest : public WindowLayerStarted, public win32test::MachineRootTest {
protected:
    CWinApp app{"title_test"};
    win32test::ScriptedMessageBoxes boxes;

    static TitleTiming Dissolves()
    {
        // The parts run from 100, 110 and 130 to the end at 160. "Dissolve" has no parameter
        // block, so the settings pointers need no value here.
        TitleTiming t;
        t.nStart = 100, t.nIn = 10, t.nHold = 20, t.nOut = 30;
        t.strInEffect = "Dissolve";
        t.strOutEffect = "Dissolve";
        return t;
    }
    static void AddText(CTitleObj& title, const char* text, LONG x = 72, LONG y = 50)
    {
        // Only text and position are set. The bounds get their values when the object is drawn, so
        // tests that never draw fill in m_rcBounds themselves.
        CTextObj* o = title.AddTextObj();
        o->m_strText = text;
        o->m_nLeft = x;
        o->m_nTop = y;
    }
    // A sheet over the title whose default attributes file lies in the machine root.
    std::unique_ptr<CTextSetting> Open(const CTitleObj& title, const TitleTiming& timing = Dissolves())
    {
        auto sheet = std::make_unique<CTextSetting>(&title, timing, "Title", nullptr, 0);
        // Set after construction, so it redirects what the sheet saves and loads from here on.
        // Anything the constructor reads still comes from the program folder, which matters for
        // opening with Shift held.
        sheet->m_strProgramFolder = "C:\\";
        // Without a window nothing lays the sheet out, so it is marked ready by hand. The panel
        // tests set this back to FALSE to have the layout done at the first drawing.
        sheet->m_bReady = TRUE;
        return sheet;
    }
    static std::vector<std::string> Texts(const CTitleObj* title)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < title->GetCount(); ++i)
            texts.emplace_back(title->GetAt(i)->m_strText);
        return texts;
    }
    std::vector<unsigned char> Bytes(const std::string& path) const
    {
        std::ifstream in(root.onDriveC(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<unsigned char> Record(CTextObj& o)
    {
        // One object through its own Serialize, without the title's list around it. The inner
        // block ends the archive, and so flushes it, before the length is read.
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            o.Serialize(ar);
        }
        const auto n = static_cast<UINT>(file.GetLength());
        std::vector<unsigned char> bytes(n);
        file.SeekToBegin();
        file.Read(bytes.data(), n);
        return bytes;
    }
};

TEST_F(TitleSheetTest, ABodySwatchZeroIsTheColourOfNewTitlesAndEverySwatchAnswersWhateverTheCount)
{
    CTitleObj title;
    AddText(title, "A");
    auto sheet = Open(title);
    CTextObj* o = sheet->m_pCurrent;
    // A recognisable value is stored first, so that the next check can tell "not written" from
    // "written with a default".
    app.WriteProfileInt("Config", "TextColor", 0x123456);

    sheet->m_colorPage.SetPartColor(CTextColors::body, 2, 0x0000FF);
    EXPECT_EQ(app.GetProfileInt("Config", "TextColor", 0), 0x123456u) << "swatch 2 is no new title's colour";
    EXPECT_EQ(CTextColors::SwatchColor(o, CTextColors::body, 2), 0x0000FFu);
    // Swatch 0 of the body has a second effect: it sets the solid fill and is also stored in the
    // profile as the colour for titles made later.
    sheet->m_colorPage.SetPartColor(CTextColors::body, 0, 0x00FF00);
    EXPECT_EQ(app.GetProfileInt("Config", "TextColor", 0), 0x00FF00u);
    EXPECT_EQ(o->m_faceSolidFill[1], 0x00FF00);

    ASSERT_EQ(CTextColors::ShownCount(o, CTextColors::shadow), 1);
    // The shadow shows one colour at this point, yet swatch 3 is stored in the gradient fill,
    // where it waits until the count is raised.
    sheet->m_colorPage.SetPartColor(CTextColors::shadow, 3, 0xABCDEF);
    EXPECT_EQ(o->m_shadowGradientFill[QMR_GRADIENT_COLOURS + 3], 0xABCDEF);
    EXPECT_EQ(o->m_shadowSolidFill[1], 0) << "only swatch 0 is the solid colour";
    // 3 is past the last part. The call must leave everything alone, including the profile,
    // although swatch 0 is named.
    sheet->m_colorPage.SetPartColor(3, 0, 0x111111);
    EXPECT_EQ(app.GetProfileInt("Config", "TextColor", 0), 0x00FF00u) << "no such part";
}

// ---- attributes ----

TEST(TitleAttributes, NumericFieldsAreClampedByTheirRule)
{
    using A = CTextAttributePage;
    // The rules differ by field. The emboss filter stays within 1 to 10, and the light's Z is
    // never above -1, so both 0 and 5 become -1. Other fields have a lower limit of 1 or 0, while
    // tilt X, light X and distance Y keep negative values as typed.
    const struct {
        A::Field field;
        LONG typed, stored;
    } cases[] = {
        {A::embossFilter, 0, 1},  {A::embossFilter, 11, 10}, {A::embossEdge, -3, 1}, {A::embossEdge, 7, 7},
        {A::lightZ, 0, -1},       {A::lightZ, 5, -1},        {A::lightZ, -8, -8},    {A::sourceH, 0, 1},
        {A::shadowH, -2, 1},      {A::tiltY, 0, 1},          {A::shadowHue, -1, 0},  {A::shadowS, -9, 0},
        {A::tiltX, -500, -500},   {A::lightX, -7, -7},       {A::distY, -20, -20},
    };
    CTextObj o;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " typed " << c.typed);
        A::SetField(&o, c.field, c.typed);
        EXPECT_EQ(*A::FieldOf(&o, c.field), c.stored);
    }
    EXPECT_EQ(o.m_embossBlock[1], 10) << "the filter is the emboss block's strength";
    // The result says whether the sample has to be drawn again, not whether the value was stored.
    // The loop above stored its emboss and shadow values with both effects off.
    EXPECT_FALSE(A::SetField(&o, A::embossEdge, 4)) << "emboss off: no sample";
    o.SetEmbossEnable(TRUE);
    EXPECT_TRUE(A::SetField(&o, A::embossEdge, 4));
    EXPECT_FALSE(A::SetField(&o, A::distX, 4)) << "shadow off";
}

TEST(TitleAttributes, TheFontListHasEachFaceOnceOrEachScriptAndPicksTheFirstMultiByteFace)
{
    // Two lists are fed the same enumeration. With m_bAllFonts off, a face is listed once; with it
    // on, each face and script pair has an entry such as "Arial [Cyrillic]".
    CTextAttributePage once;
    once.m_bAllFonts = FALSE;
    CTextAttributePage all;
    all.m_bAllFonts = TRUE;
    const char kGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
    const struct {
        const char* face;
        const char* script;
        BYTE charset;
    } enumerated[] = {
        {"Arial", "Western", 0}, {"Arial", "Cyrillic", 204}, {"arial", "Western", 0},
        {"Symbol", "", 2},       {kGothic, "Western", 0},    {kGothic, "Japanese", 128},
    };
    for (const auto& e : enumerated) {
        once.AddFontEntry(e.face, e.script, e.charset);
        all.AddFontEntry(e.face, e.script, e.charset);
    }
    // Six enumerated pairs give four faces: the second "Arial" and the second script of the last
    // face are skipped. The names and charsets are parallel arrays, so both must grow together.
    ASSERT_EQ(once.m_faceNames.GetSize(), 4);
    EXPECT_STREQ(once.m_faceNames[1], "arial") << "faces are compared exactly";
    EXPECT_EQ(once.m_charSets[0], 0) << "the first charset enumerated";
    EXPECT_EQ(once.m_charSets[3], 0);
    ASSERT_EQ(all.m_faceNames.GetSize(), 6);
    EXPECT_STREQ(all.m_faceNames[1], "Arial [Cyrillic]");
    EXPECT_STREQ(all.m_faceNames[3], "Symbol") << "no script, no brackets";

    CTextObj o;
    // With the flag set, the script in brackets is cut off before the name is stored. The object
    // has to hold a real face name, since that is what a font is created from.
    all.SetFaceName(&o, all.m_faceNames[1]);
    EXPECT_STREQ(o.m_strFaceName, "Arial");
    o.m_nCharSet = 204;
    // Face and charset are compared first. If no entry matches both, the first entry that begins
    // with the face is taken, which is why charset 77 leads to entry 0.
    EXPECT_EQ(all.EntryForObject(&o), 1) << "face and charset";
    o.m_nCharSet = 77;
    EXPECT_EQ(all.EntryForObject(&o), 0) << "no charset matches: the prefix";
    o.m_strFaceName = "Times";
    EXPECT_EQ(once.EntryForObject(&o), -1) << "the selection stays";
    once.SetFaceName(&o, "Symbol [x]");
    EXPECT_STREQ(o.m_strFaceName, "Symbol [x]") << "without the flag the entry is the face";
    // The bracket starts after 100 characters, beyond the part that is searched, so the entry is
    // stored whole at 110 characters.
    const CString longFace = CString('F', 100) + " [Western]";
    all.SetFaceName(&o, longFace);
    EXPECT_EQ(o.m_strFaceName.GetLength(), longFace.GetLength()) << "a cut beyond 96 characters is none";

    o.m_strFaceName = "Arial";
    o.m_nCharSet = 0;
    once.m_pObject = &o;
    // The search goes by the charset stored for an entry. The list without scripts kept the
    // charset that was enumerated first for each face, so no entry there counts as multi-byte.
    EXPECT_FALSE(once.PickMultiByteFont()) << "listed once, the Japanese face carries its first charset, 0";
    EXPECT_STREQ(o.m_strFaceName, "Arial");
    all.m_pObject = &o;
    EXPECT_TRUE(all.PickMultiByteFont());
    EXPECT_STREQ(o.m_strFaceName, kGothic) << "cut at the script";
    // Face and charset are set together; a new face with the old charset would select a different
    // font.
    EXPECT_EQ(o.m_nCharSet, 128);
}

// ---- the sheet ----

TEST(TitleCaption, ShowsPositionAndSizeInThreeDigits)
{
    CTextObj o;
    o.m_nLeft = 7, o.m_nTop = 250;
    // The size is right - left and bottom - top, here 1000 and 12. Three digits are a minimum
    // width, so 12 is padded and 1000 is not cut.
    o.m_rcBounds = RECT{7, 250, 1007, 262};
    EXPECT_STREQ(CTextSetting::CaptionText(&o), "Title    X:Y[007:250] WxH[1000x012]");
    // The position comes from m_nLeft and m_nTop, not from the bounds, so the caption changes
    // although the rectangle does not. The minus sign counts as one of the three places.
    o.m_nLeft = -5;
    EXPECT_STREQ(CTextSetting::CaptionText(&o), "Title    X:Y[-05:250] WxH[1000x012]");
}

TEST_F(TitleSheetTest, TheDefaultsFileIsOneObjectRecordAndADamagedOneIsDropped)
{
    CTitleObj title;
    AddText(title, "Hello", 30, 40);
    auto sheet = Open(title);
    CTextObj* o = sheet->m_pCurrent;
    o->m_strFaceName = "Courier New";
    o->m_nSize = 72;
    o->SetShadowEnable(TRUE);
    sheet->SaveTitleDefaults(o);
    // The file is byte for byte what the object's Serialize writes. Since it names no kind of
    // object, the reader has to decide which one to build.
    EXPECT_EQ(Bytes("C:\\TitleDef.dat"), Record(*o)) << "no header, no count, no kind";

    CTextObj loaded;
    ASSERT_TRUE(sheet->LoadTitleDefaults(&loaded));
    EXPECT_STREQ(loaded.m_strText, "Hello");
    EXPECT_EQ(loaded.m_nLeft, 30);
    EXPECT_EQ(loaded.m_nSize, 72);
    EXPECT_STREQ(loaded.m_strFaceName, "Courier New");

    std::vector<unsigned char> half = Record(*o);
    // Half a record makes the read fail after some members may have been filled in already.
    half.resize(half.size() / 2);
    {
        std::ofstream out(root.onDriveC("C:\\TitleDef.dat"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(half.data()), static_cast<std::streamsize>(half.size()));
    }
    CTextObj damaged;
    // Values that are neither in the file nor the defaults show that a failed read resets the
    // object instead of leaving it as it was or half loaded.
    damaged.m_nSize = 99;
    damaged.m_strFaceName = "Other";
    EXPECT_FALSE(sheet->LoadTitleDefaults(&damaged));
    EXPECT_EQ(damaged.m_nSize, 40) << "the built-in defaults";
    EXPECT_STREQ(damaged.m_strFaceName, "Arial");
    EXPECT_FALSE(std::filesystem::exists(root.onDriveC("C:\\TitleDef.dat"))) << "a damaged file is deleted";
    EXPECT_FALSE(sheet->LoadTitleDefaults(&damaged)) << "a missing file";
}

TEST_F(TitleSheetTest, ObjectCommandsOnTheWorkingList)
{
    CTitleObj title;
    AddText(title, "A");
    AddText(title, "B");
    AddText(title, "C");
    // Each row names the object that is current before the command and the one that must be
    // current after it. "Up" moves an object towards the end of the list, which is the front when
    // objects overlap. At either end the move does nothing. After a delete at the start the next
    // object becomes current, otherwise the previous one.
    const struct {
        const char* what;
        int current;
        void (CTextSetting::*command)();
        std::vector<std::string> texts;
        const char* currentText;
    } cases[] = {
        {"new text", 1, &CTextSetting::OnNewText, {"A", "B", "C", ""}, ""},
        {"copy", 0, &CTextSetting::OnCopyObject, {"A", "B", "C", "A"}, "A"},
        {"delete the first", 0, &CTextSetting::OnDeleteObject, {"B", "C"}, "B"},
        {"delete the middle", 1, &CTextSetting::OnDeleteObject, {"A", "C"}, "A"},
        {"up", 0, &CTextSetting::OnObjectUp, {"B", "A", "C"}, "A"},
        {"up at the end", 2, &CTextSetting::OnObjectUp, {"A", "B", "C"}, "C"},
        {"down", 2, &CTextSetting::OnObjectDown, {"A", "C", "B"}, "C"},
        {"down at the start", 0, &CTextSetting::OnObjectDown, {"A", "B", "C"}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a new sheet over the same title. This works because the sheet edits its
        // own copy, as the check after the loop confirms.
        auto sheet = Open(title);
        sheet->m_bTextEdit = TRUE;
        sheet->SelectObject(sheet->m_pWorkingTitle->GetAt(c.current), TRUE);
        (sheet.get()->*c.command)();
        EXPECT_EQ(Texts(sheet->m_pWorkingTitle), c.texts);
        ASSERT_NE(sheet->m_pCurrent, nullptr);
        EXPECT_STREQ(sheet->m_pCurrent->m_strText, c.currentText);
        // Both pages hold their own pointer to the object. They have to follow every change of the
        // current one; after a delete, an old pointer would lead to freed memory.
        EXPECT_EQ(sheet->m_attributePage.m_pObject, sheet->m_pCurrent);
        EXPECT_EQ(sheet->m_colorPage.m_pObject, sheet->m_pCurrent);
    }
    EXPECT_EQ(Texts(&title), (std::vector<std::string>{"A", "B", "C"})) << "the source is never changed";

    auto sheet = Open(title);
    sheet->OnNewText();
    CTextObj* empty = sheet->m_pCurrent;
    EXPECT_EQ(empty->m_nLeft, 72);
    // Changing the selection removes the object being left when its text is empty, so "empty" must
    // not be used after this line.
    sheet->SelectObject(sheet->m_pWorkingTitle->GetAt(0), FALSE);
    EXPECT_EQ(Texts(sheet->m_pWorkingTitle), (std::vector<std::string>{"A", "B", "C"})) << "the emptied one goes";
    sheet->OnNewText();
    sheet->SelectObject(sheet->m_pWorkingTitle->GetAt(0), FALSE, TRUE);
    EXPECT_EQ(sheet->m_pWorkingTitle->GetCount(), 4) << "kept when asked";
}

TEST_F(TitleSheetTest, DeletingTheOnlyObjectLeavesAnEmptyOneWithItsAttributesAndCentresUseTheBounds)
{
    CTitleObj title;
    AddText(title, "Only", 10, 20);
    // 66 is not the default of 40, so the check below can tell inherited attributes from fresh
    // ones.
    title.GetAt(0)->m_nSize = 66;
    auto sheet = Open(title);
    sheet->m_bTextEdit = TRUE;
    sheet->OnDeleteObject();
    // The list never becomes empty through this command. The last object is replaced by an empty
    // one with the same attributes, and typing can go on in the same style.
    ASSERT_EQ(sheet->m_pWorkingTitle->GetCount(), 1);
    CTextObj* o = sheet->m_pWorkingTitle->GetAt(0);
    EXPECT_EQ(o, sheet->m_pCurrent);
    EXPECT_TRUE(o->m_strText.IsEmpty());
    EXPECT_TRUE(sheet->m_strText.IsEmpty());
    EXPECT_EQ(o->m_nSize, 66);

    // The odd sizes show the integer division: (576 - 51) / 2 is 262 and (720 - 101) / 2 is 309.
    // The height comes from the sheet and depends on the standard, the width is 720, and each
    // command changes one coordinate.
    o->m_rcBounds = RECT{0, 0, 101, 51};
    sheet->m_nTitleHeight = 576;
    sheet->OnCenterV();
    EXPECT_EQ(o->m_nTop, (576 - 51) / 2);
    EXPECT_EQ(o->m_nLeft, 10);
    sheet->OnCenterH();
    EXPECT_EQ(o->m_nLeft, (720 - 101) / 2);
}

TEST_F(TitleSheetTest, ImageObjectsAreCachedAndAMissingFileIsToldOnce)
{
    CTitleObj title;
    // Two images with missing files, so that one message for the whole opening can be told from
    // one message for each object.
    title.AddBitmapObj()->m_strText = "C:\\missing1.png";
    AddText(title, "T");
    title.AddBitmapObj()->m_strText = "C:\\missing2.png";
    auto sheet = Open(title);
    // An image that cannot be loaded still keeps its place in the list and its path; otherwise OK
    // would silently take it out of the title.
    ASSERT_EQ(sheet->m_pWorkingTitle->GetCount(), 3);
    const auto* image = dynamic_cast<CAlphaBitmapObj*>(sheet->m_pWorkingTitle->GetAt(2));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_bCache, 1);
    EXPECT_STREQ(image->m_strText, "C:\\missing2.png");
    EXPECT_EQ(dynamic_cast<CAlphaBitmapObj*>(sheet->m_pWorkingTitle->GetAt(1)), nullptr);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ファイルエラーが発生しました。");
    EXPECT_EQ(shown[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));

    sheet->SelectObject(sheet->m_pWorkingTitle->GetAt(0), TRUE);
    EXPECT_FALSE(sheet->m_bTextEdit) << "no text editing on an image";
    sheet->m_pCurrent->m_strText.Empty();
    sheet->SelectObject(sheet->m_pWorkingTitle->GetAt(1), FALSE);
    EXPECT_EQ(sheet->m_pWorkingTitle->GetCount(), 2) << "an image whose path was emptied counts as empty";
}

// The working copies belong to the sheet until OK hands them over; Cancel deletes them.
TEST_F(TitleSheetTest, CancelDropsTheCopiesAndOkHandsThemOver)
{
    CTitleObj title;
    AddText(title, "Keep");
    TitleTiming timing = Dissolves();
    timing.strInEffect = "SoftSlide Up";
    ASSERT_EQ(::EffGetParamSize("SoftSlide Up"), 12u) << "the effects' plug-in is loaded";
    std::vector<unsigned char> inBlock(12, 0x5A);
    // Both pointers use the same block on purpose: whether a block is copied depends on its
    // effect, and "Dissolve" takes none.
    timing.pInSettings = inBlock.data();
    timing.pOutSettings = inBlock.data();  // "Dissolve" has no block: not copied

    {
        auto sheet = Open(title, timing);
        ASSERT_NE(sheet->m_workingTiming.pInSettings, nullptr);
        // The working timing owns a copy of the block, while the incoming timing keeps the
        // caller's pointer. The caller's block therefore has to outlive the sheet, and the sheet
        // must never free it.
        EXPECT_NE(sheet->m_workingTiming.pInSettings, inBlock.data());
        EXPECT_EQ(std::memcmp(sheet->m_workingTiming.pInSettings, inBlock.data(), 12), 0);
        EXPECT_EQ(sheet->m_workingTiming.pOutSettings, nullptr);
        EXPECT_EQ(sheet->m_incomingTiming.pInSettings, inBlock.data());

        sheet->m_pCurrent->m_strText = "Changed";
        sheet->m_workingTiming.nHold = 99;
        sheet->m_bGuideLine = FALSE;
        sheet->OnSheetCancel();
        // The result is 2 after Cancel and 1 after OK.
        EXPECT_EQ(sheet->m_nResult, 2);
        EXPECT_TRUE(sheet->m_bClosed);
        EXPECT_FALSE(sheet->m_bReady);
        EXPECT_EQ(sheet->m_pWorkingTitle, nullptr);
        EXPECT_EQ(sheet->m_workingTiming.pInSettings, nullptr);
        EXPECT_TRUE(std::filesystem::exists(root.onDriveC("C:\\TitleDef.dat"))) << "written on Cancel";
        // Display settings such as the guide lines are stored on Cancel as well; they are not part
        // of the title being dropped.
        EXPECT_EQ(app.GetProfileInt("Config", "DrawGideLine", 1), 0u);
        sheet->OnSheetCancel();  // a second close does nothing
        EXPECT_EQ(sheet->m_nResult, 2);
    }
    EXPECT_STREQ(title.GetAt(0)->m_strText, "Keep");

    auto sheet = Open(title, timing);
    sheet->m_pCurrent->m_strText = "Changed";
    // No page window was created to connect the Motion page with the sheet, so the test sets the
    // pointer to the timing itself.
    sheet->m_fxPage.m_pTiming = &sheet->m_workingTiming;
    // Choosing the current effect again must not replace the block, or the user's settings would
    // fall back to defaults. The 0x5A bytes are still there.
    EXPECT_FALSE(sheet->m_fxPage.ChooseEffect(1, "SoftSlide Up")) << "the same effect keeps its block";
    EXPECT_EQ(static_cast<unsigned char*>(sheet->m_workingTiming.pInSettings)[0], 0x5A);
    EXPECT_TRUE(sheet->m_fxPage.ChooseEffect(3, "SoftWipe Left"));
    ASSERT_NE(sheet->m_workingTiming.pOutSettings, nullptr) << "a fresh block of the new effect";
    std::vector<unsigned char> defaults(8);
    ::EffGetParam("SoftWipe Left", defaults.data());
    EXPECT_EQ(std::memcmp(sheet->m_workingTiming.pOutSettings, defaults.data(), 8), 0);
    // An effect without parameters leaves a null pointer in place of the 12-byte block, so a block
    // of the old effect cannot be passed to the new one.
    EXPECT_TRUE(sheet->m_fxPage.ChooseEffect(1, "Dissolve"));
    EXPECT_EQ(sheet->m_workingTiming.pInSettings, nullptr);

    sheet->OnSheetOK();
    EXPECT_EQ(sheet->m_nResult, 1);
    // Taking the title and the timing moves both to the caller. The title is released with delete
    // and an effect block with free, so the two must not be mixed up. The in block is null already
    // and needs no free.
    std::unique_ptr<CTitleObj> taken(sheet->TakeWorkingTitle());
    TitleTiming takenTiming = sheet->TakeWorkingTiming();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Texts(taken.get()), std::vector<std::string>{"Changed"});
    EXPECT_STREQ(takenTiming.strOutEffect, "SoftWipe Left");
    std::free(takenTiming.pOutSettings);
    sheet.reset();  // deletes nothing it handed over (asan sees a double free otherwise)
}

TEST_F(TitleSheetTest, OkWithOneEmptyObjectGivesAnEmptyTitle)
{
    CTitleObj title;
    AddText(title, "");
    auto sheet = Open(title);
    sheet->OnSheetOK();
    std::unique_ptr<CTitleObj> taken(sheet->TakeWorkingTitle());
    // A title with no objects is not the same as no title: after Cancel the pointer is null, and
    // here it is a valid object with a count of 0. The session goes by that count when it removes
    // a title.
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetCount(), 0);
}

// Opening with Shift held appends the object of the defaults file; the file of an image object
// holds its path as the text.
TEST_F(TitleSheetTest, ShiftHeldAppendsTheStoredObjectAsText)
{
    CTitleObj title;
    AddText(title, "First");
    CTitleObj images;
    CAlphaBitmapObj* image = images.AddBitmapObj();
    image->m_strText = "C:\\logo.png";
    image->m_nLeft = 300, image->m_nTop = 200;
    // The file lies in the program folder, as the sheet opened by a user finds it.
    CTextSetting writer(&title, Dissolves(), "Title", nullptr, 0);
    const std::string path = win32test::TestProgramFolder() + "/TitleDef.dat";
    writer.SaveTitleDefaults(image);
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        // The key has to be down while the sheet is constructed, since the constructor is what
        // looks at it.
        win32test::ScopedKeyDown shift(VK_SHIFT);
        CTextSetting sheet(&title, Dissolves(), "Title", nullptr, 0);
        ASSERT_EQ(sheet.m_pWorkingTitle->GetCount(), 2);
        CTextObj* added = sheet.m_pWorkingTitle->GetAt(1);
        EXPECT_EQ(sheet.m_pCurrent, added);
        // The record does not say that it came from an image, so it is read as a text object and
        // the path becomes its words.
        EXPECT_FALSE(added->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)));
        EXPECT_STREQ(added->m_strText, "C:\\logo.png");
        EXPECT_EQ(added->m_nLeft, 300);
        EXPECT_EQ(added->m_nTop, 200);
    }
    // The folder is shared with other tests, so a file left here could be picked up by a later
    // sheet.
    std::filesystem::remove(path);
}

// ---- the edit area ----

// A 32-bit top-down picture of the preview panel that the sheet draws into.
class PanelPicture {
public:
    PanelPicture(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        // A negative height makes the bitmap top-down, so row y starts at y * w_. At 32 bits a
        // pixel the rows have no padding, and the index needs no stride.
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        hdc_ = ::CreateCompatibleDC(NULL);
        bitmap_ = ::CreateDIBSection(hdc_, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
        old_ = ::SelectObject(hdc_, bitmap_);
        bits_ = static_cast<const DWORD*>(bits);
        dc.Attach(hdc_);
    }
    ~PanelPicture()
    {
        // The CDC gives up the handle first, so that its destructor does not delete it a second
        // time. The old bitmap is selected back before ours is deleted, because a bitmap still
        // selected into a DC cannot be deleted.
        dc.Detach();
        ::SelectObject(hdc_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(hdc_);
    }
    // 0x00RRGGBB of a pixel.
    DWORD at(int x, int y) const
    {
        // The top byte of a 32-bit GDI pixel carries no colour and may hold anything, so it is
        // masked off before comparing.
        return bits_[y * w_ + x] & 0xFFFFFF;
    }
    // Some pixel of the colour within tol pixels of (x, y).
    bool hasNear(int x, int y, int tol, DWORD colour) const
    {
        // Positions outside the picture are skipped, so a search around a point at the border
        // reads no memory beyond the bitmap.
        for (int dy = -tol; dy <= tol; ++dy)
            for (int dx = -tol; dx <= tol; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < w_ && y + dy < h_ && at(x + dx, y + dy) == colour)
                    return true;
        return false;
    }
    CDC dc;

private:
    int w_, h_;
    HDC hdc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    // Points into the bitmap's own memory and is valid only as long as bitmap_ exists.
    const DWORD* bits_;
};

constexpr DWORD kWhite = 0xFFFFFF, kBlack = 0x000000;

TEST_F(TitleSheetTest, GuidesLieAtTheMappedPixelsOfEitherStandardAndVideoRectangle)
{
    CTitleObj title;
    AddText(title, "");
    // The first two rectangles show the title at its own size, so lines must lie on the exact
    // pixel. The other two are 360 x 288 and 360 x 240, half the size, where rounding may move a
    // line by one pixel.
    const struct {
        BOOL pal;
        CRect video;
        int tol;
    } cases[] = {
        {TRUE, CRect(0, 0, 720, 576), 0},
        {FALSE, CRect(0, 0, 720, 480), 0},
        {TRUE, CRect(10, 20, 370, 308), 1},
        {FALSE, CRect(40, 6, 400, 246), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.video.Width() << "x" << c.video.Height());
        auto sheet = Open(title);
        sheet->m_bPal = c.pal;
        sheet->m_nTitleHeight = c.pal ? 576 : 480;
        sheet->m_rcVideo = c.video;
        sheet->m_nBackground = 1;
        sheet->m_bTextEdit = FALSE;
        PanelPicture picture(420, 600);
        const int saved = picture.dc.SaveDC();
        sheet->MapEditArea(&picture.dc);
        sheet->PaintEditArea(&picture.dc, CRect(0, 0, 720, sheet->m_nTitleHeight));
        picture.dc.RestoreDC(saved);
        const auto g = CTextSetting::GuidesFor(c.pal);
        // The same mapping as the sheet's, done by hand: for a 360-wide video rectangle starting
        // at 10, title x 200 lies at 10 + 200 x 360 / 720 = 110.
        auto px = [&](LONG x) { return static_cast<int>(c.video.left + x * c.video.Width() / 720); };
        auto py = [&](LONG y) { return static_cast<int>(c.video.top + y * c.video.Height() / sheet->m_nTitleHeight); };
        // 40 lines below the middle, so that the samples at the boxes' sides do not land on the
        // horizontal centre line.
        const int midY = py(sheet->m_nTitleHeight / 2 + 40);
        EXPECT_TRUE(picture.hasNear(px(g.outer.left), midY, c.tol, kWhite)) << "outer box, left";
        EXPECT_TRUE(picture.hasNear(px(200), py(g.outer.top), c.tol, kWhite)) << "outer box, top";
        EXPECT_TRUE(picture.hasNear(px(360), py(10), c.tol, kWhite)) << "vertical centre line";
        EXPECT_TRUE(picture.hasNear(px(10), py(sheet->m_nTitleHeight / 2), c.tol, kWhite)) << "horizontal centre line";
        // Counts the columns with white on the inner box's top edge. A dotted line has some but
        // not all. With a tolerance of one pixel the gaps are filled by their neighbours, so the
        // gaps are checked at full size alone.
        int inkOnInnerTop = 0, pixels = 0;
        for (LONG x = 100; x < 340; ++x, ++pixels)
            inkOnInnerTop += picture.hasNear(px(x), py(g.inner.top), c.tol, kWhite) ? 1 : 0;
        EXPECT_GT(inkOnInnerTop, 0) << "inner box, top";
        if (c.tol == 0) {
            EXPECT_LT(inkOnInnerTop, pixels) << "dotted";
            EXPECT_EQ(picture.at(px(g.outer.left) - 1, midY), kBlack) << "the black background";
            EXPECT_EQ(picture.at(px(g.inner.left) + 3, midY), kBlack) << "nothing between the boxes";
        }
        EXPECT_EQ(picture.at(c.video.right + 4, midY), kBlack) << "nothing outside the mapped frame was filled";
    }
}

TEST_F(TitleSheetTest, BackgroundsAndSelectionFrames)
{
    CTitleObj title;
    AddText(title, "Frame", 100, 100);
    const struct {
        int background;
        BOOL textEdit;
        DWORD bg;
    } cases[] = {
        {0, FALSE, 0x00FF00},  // the key colour (0x00BBGGRR 0x00FF00 is green either way)
        {1, TRUE, kBlack},
        {2, FALSE, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "background " << c.background << " text edit " << c.textEdit);
        auto sheet = Open(title);
        sheet->m_bPal = TRUE;
        sheet->m_nTitleHeight = 576;
        sheet->m_rcVideo = CRect(0, 0, 720, 576);
        sheet->m_crKey = RGB(0, 255, 0);
        sheet->m_nBackground = c.background;
        sheet->m_bGuideLine = FALSE;
        sheet->m_bTextEdit = c.textEdit;
        PanelPicture picture(720, 576);
        sheet->MapEditArea(&picture.dc);
        sheet->PaintEditArea(&picture.dc, CRect(0, 0, 720, 576));
        EXPECT_EQ(picture.at(5, 5), c.bg);
        // Read after painting, because drawing is what measures the text and fills in the bounds.
        const CRect bounds(sheet->m_pCurrent->m_rcBounds);
        ASSERT_GT(bounds.Width(), 10) << "measured while drawn";
        // While typing, the frame goes around the larger rectangle that the text box covers;
        // otherwise it goes around the measured object itself.
        const CRect frame = c.textEdit ? CTextSetting::ExtendedRect(sheet->m_pCurrent) : bounds;
        const int y = (frame.top + frame.bottom) / 2;
        EXPECT_EQ(picture.at(frame.left - 2, y), kWhite) << "inner ring";
        EXPECT_EQ(picture.at(frame.left - 3, y), kBlack) << "outer ring";
        int white = 0;
        for (int x = frame.left; x < frame.right; ++x)
            white += picture.at(x, frame.top - 2) == kWhite ? 1 : 0;
        if (c.textEdit) {
            EXPECT_EQ(white, frame.Width()) << "solid while typing";
        } else if (c.background != 2) {
            EXPECT_LT(white, frame.Width()) << "dotted";
        }
        EXPECT_EQ(CTextSetting::ExtendedRect(sheet->m_pCurrent), CRect(bounds.left, bounds.top, bounds.right + 16,
                                                                      bounds.bottom + 8));
        // A face name starting with @ is a vertical one on Windows. Its text runs downwards, so
        // the spare room of 16 moves from the right side to the bottom.
        sheet->m_pCurrent->m_strFaceName = "@Arial";
        EXPECT_EQ(CTextSetting::ExtendedRect(sheet->m_pCurrent), CRect(bounds.left, bounds.top, bounds.right,
                                                                      bounds.bottom + 16)) << "vertical face";
    }
}

TEST_F(TitleSheetTest, MouseAndKeysPickDragAndNudgeObjects)
{
    CTitleObj title;
    AddText(title, "Back", 0, 0);
    AddText(title, "Front", 0, 0);
    auto sheet = Open(title);
    CTextObj* back = sheet->m_pWorkingTitle->GetAt(0);
    CTextObj* front = sheet->m_pWorkingTitle->GetAt(1);
    // Nothing is drawn in this test, so bounds and positions are set by hand and must agree. The
    // two rectangles overlap from (150, 120) to (200, 150), and the first click at (160, 130) lies
    // in both.
    back->m_rcBounds = RECT{100, 100, 200, 150};
    back->m_nLeft = 100, back->m_nTop = 100;
    front->m_rcBounds = RECT{150, 120, 250, 170};
    front->m_nLeft = 150, front->m_nTop = 120;
    sheet->SelectObject(back, FALSE);
    ASSERT_EQ(sheet->m_pCurrent, back);

    // Shift inside the current object drags it even under the one in front.
    sheet->OnEditAreaButtonDown(CPoint(160, 130), TRUE, FALSE);
    EXPECT_EQ(sheet->m_pCurrent, back);
    EXPECT_TRUE(sheet->m_bDragging);
    // The pointer moves by 10 and 20, and the object with its bounds by the same amount.
    sheet->OnEditAreaDrag(CPoint(170, 150));
    EXPECT_EQ(back->m_nLeft, 110);
    EXPECT_EQ(back->m_nTop, 120);
    EXPECT_EQ(CRect(back->m_rcBounds), CRect(110, 120, 210, 170));
    // Shift with an arrow key moves the object by 10, from 110 to 120.
    EXPECT_TRUE(sheet->OnEditAreaKey(VK_RIGHT, TRUE, FALSE)) << "arrows while dragging";
    EXPECT_EQ(back->m_nLeft, 120);
    // A drag adds the distance from the last pointer position, not from the button press. One
    // pixel more gives 121; measured from the press, the key's 10 would be lost and the result
    // would be 111.
    sheet->OnEditAreaDrag(CPoint(171, 150));
    EXPECT_EQ(back->m_nLeft, 121) << "the drag goes on from the nudged place";
    sheet->OnEditAreaButtonUp();
    EXPECT_FALSE(sheet->m_bDragging);
    EXPECT_FALSE(sheet->OnEditAreaKey(VK_LEFT, FALSE, FALSE)) << "not consumed without a drag";

    // Without Shift the front object is hit first; Ctrl moves every object.
    sheet->OnEditAreaButtonDown(CPoint(200, 160), FALSE, TRUE);
    EXPECT_EQ(sheet->m_pCurrent, front);
    EXPECT_TRUE(sheet->m_bMoveAll);
    const LONG backLeft = back->m_nLeft;
    sheet->OnEditAreaDrag(CPoint(195, 150));
    EXPECT_EQ(front->m_nLeft, 145);
    // The pointer went back by 5 and 10. With Ctrl the object that was not clicked moves by the
    // same distance.
    EXPECT_EQ(back->m_nLeft, backLeft - 5);
    EXPECT_EQ(back->m_nTop, 110);
    sheet->OnEditAreaButtonUp();

    // A click on nothing ends text editing; a double click on a text object starts it.
    sheet->OnEditAreaButtonDown(CPoint(600, 500), FALSE, FALSE);
    EXPECT_FALSE(sheet->m_bDragging);
    sheet->OnEditAreaDoubleClick(CPoint(200, 160));
    EXPECT_TRUE(sheet->m_bTextEdit);
    // Tab is taken while text is typed, so that it does not change the object under the text box.
    // Ctrl+Tab is left to the sheet.
    EXPECT_TRUE(sheet->OnEditAreaKey(VK_TAB, FALSE, FALSE)) << "consumed while typing";
    EXPECT_EQ(sheet->m_pCurrent, front) << "and without effect";
    EXPECT_FALSE(sheet->OnEditAreaKey(VK_TAB, FALSE, TRUE)) << "the sheet's own Tab";
    sheet->SetTextEditMode(FALSE);
    // Shift+Tab selects the previous object. There is no wrap-around: at the first object the key
    // is reported as not handled.
    EXPECT_TRUE(sheet->OnEditAreaKey(VK_TAB, TRUE, FALSE));
    EXPECT_EQ(sheet->m_pCurrent, back);
    EXPECT_FALSE(sheet->OnEditAreaKey(VK_TAB, TRUE, FALSE)) << "no object before the first";
}

TEST(TitleEditArea, TextBoxSizesAndTheComposingBox)
{
    // A point is 20 twips, so size 40 gives 800. With the flag set the result is scaled by 15/16:
    // 800 becomes 750, and 140 becomes 131, rounded down from 131.25.
    EXPECT_EQ(CTextSetting::TwipsOfSize(40, FALSE), 800);
    EXPECT_EQ(CTextSetting::TwipsOfSize(40, TRUE), 750);
    EXPECT_EQ(CTextSetting::TwipsOfSize(7, TRUE), 131);
    const CRect box(100, 50, 300, 90);
    // The box grows to the right and bottom edges of the area so that text being composed is not
    // cut off. The area is 720 x 540 with the last flag and 640 x 480 without it. A vertical face
    // grows to the left instead, from the box's right edge to 0.
    EXPECT_EQ(CTextSetting::ComposingRect(box, FALSE, TRUE), CRect(100, 50, 720, 540));
    EXPECT_EQ(CTextSetting::ComposingRect(box, FALSE, FALSE), CRect(100, 50, 640, 480));
    EXPECT_EQ(CTextSetting::ComposingRect(box, TRUE, FALSE), CRect(0, 50, 300, 480));
}

// ---- the full-quality picture ----

struct Yuy2Frame {
    // YUY2 stores two bytes a pixel, with luma in the even bytes and chroma in the odd ones, so a
    // row of 720 pixels is 1440 bytes. The frame starts as black, 16 and 128, and 64 marked bytes
    // follow it to reveal a write past the end.
    explicit Yuy2Frame(int lines) : lines(lines), bytes(static_cast<size_t>(720) * lines * 2 + 64, 0)
    {
        for (size_t i = 0; i + 1 < 720u * lines * 2; i += 2)
            bytes[i] = 16, bytes[i + 1] = 128;
        std::fill(bytes.end() - 64, bytes.end(), 0xA5);  // a guard past the frame
    }
    bool changedIn(const CRect& rc) const
    {
        // The rectangle is clipped to the frame, and only luma is compared; a change of chroma
        // alone would go unnoticed.
        for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(lines, rc.bottom); ++y)
            for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(720, rc.right); ++x)
                if (bytes[static_cast<size_t>(y) * 1440 + x * 2] != 16)
                    return true;
        return false;
    }
    bool guardIntact() const
    {
        return std::all_of(bytes.end() - 64, bytes.end(), [](unsigned char b) { return b == 0xA5; });
    }
    int lines;
    std::vector<unsigned char> bytes;
};

TEST_F(TitleSheetTest, TheTitleIsBlendedIntoTheFrameOnlyWhereItsObjectsLie)
{
    CTitleObj title;
    AddText(title, "TITLE", 100, 200);
    AddText(title, "two", 400, 300);
    Yuy2Frame frame(576);
    ASSERT_TRUE(CTextSetting::BlendTitle(&title, 576, FALSE, frame.bytes.data()));
    const CTextObj* first = title.GetAt(0);
    // The title object was measured by the blending, so its width and height are known only after
    // the call.
    ASSERT_GT(first->m_nWidth, 0);
    EXPECT_TRUE(frame.changedIn(CRect(100, 200, 100 + first->m_nWidth, 200 + first->m_nHeight)));
    EXPECT_FALSE(frame.changedIn(CRect(0, 0, 720, 150))) << "above every object";
    EXPECT_FALSE(frame.changedIn(CRect(0, 450, 720, 576))) << "below every object";
    EXPECT_TRUE(frame.guardIntact());

    // Objects partly or wholly outside the frame, and sizes no one checks, blend nothing outside it.
    const struct {
        LONG x, y, size;
    } odd[] = {{-200, -100, 40}, {700, 560, 40}, {10, 10, -5}, {10, 10, 0}, {10, 10, 100000}};
    for (const auto& c : odd) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
        CTitleObj t;
        AddText(t, "Edge", c.x, c.y);
        t.GetAt(0)->m_nSize = c.size;
        Yuy2Frame f(480);
        // The result is not checked here, because these sizes and positions need not agree on it.
        // What counts is that the bytes behind the frame stay as they were.
        CTextSetting::BlendTitle(&t, 480, FALSE, f.bytes.data());
        EXPECT_TRUE(f.guardIntact());
    }

    CTitleObj nothing;
    AddText(nothing, "Far too big");
    nothing.GetAt(0)->m_nSize = 100000;
    AddText(nothing, "");
    Yuy2Frame untouched(480);
    // The oversized object yields nothing to draw and the empty text yields a transparent element,
    // so the frame stays black. Once the empty text is removed, no element is left and the call
    // answers FALSE.
    CTextSetting::BlendTitle(&nothing, 480, FALSE, untouched.bytes.data());
    EXPECT_FALSE(untouched.changedIn(CRect(0, 0, 720, 480))) << "an empty text is transparent";
    nothing.RemoveAt(1);
    EXPECT_FALSE(CTextSetting::BlendTitle(&nothing, 480, FALSE, untouched.bytes.data())) << "no element at all";
}

// ---- the edit area over a real preview panel (offscreen windows) ----

class TitleEditAreaOnPanel : public TitleSheetTest {
protected:
    void SetUp() override
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 640, NULL, NULL);
        ASSERT_TRUE(panel.CreatePanel(&host, CRect(0, 0, 720, 576)));
    }
    void TearDown() override
    {
        // The panel is a child of the host window, so it is destroyed first.
        panel.DestroyWindow();
        host.DestroyWindow();
    }
    // A sheet laid out over the panel at its first drawing, in text-edit mode on the first object.
    std::unique_ptr<CTextSetting> OpenOnPanel(const CTitleObj& title)
    {
        auto sheet = Open(title);
        // Open marked the sheet as ready; this takes it back, so that the first DrawEditArea does
        // the layout, creates the text box and sets the flag again. The video rectangle and the
        // height have to be set before that.
        sheet->m_bReady = FALSE;
        sheet->m_pPreview = &panel;
        sheet->m_bPal = TRUE;
        sheet->m_nTitleHeight = 576;
        panel.GetVideoRect(&sheet->m_rcVideo);
        sheet->m_bTextEdit = TRUE;
        sheet->m_pActivePage = &sheet->m_attributePage;
        sheet->DrawEditArea(FALSE, FALSE, nullptr);
        return sheet;
    }
    CRect BoxRect(CTextSetting& sheet) const
    {
        // The window rectangle is in screen coordinates and is mapped to the panel's, the space in
        // which TitleToPanel gives its results. The rectangle is passed as two points.
        CRect rc;
        ::GetWindowRect(sheet.m_textBox.GetSafeHwnd(), &rc);
        ::MapWindowPoints(HWND_DESKTOP, panel.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    void Type(CTextSetting& sheet, const char* text)
    {
        // The text is put into the box, and the sheet is then told about the change explicitly, so
        // the test does not depend on a notification being delivered.
        sheet.m_textBox.SetWindowText(text);
        sheet.DrawEditArea(FALSE, FALSE, CTextSetting::kTextChanged);
    }
    CWnd host;
    CPreviewPnl panel;
};

TEST_F(TitleEditAreaOnPanel, TheTextBoxLiesOverTheObjectAndJapaneseSwitchesAnEmptyObjectsFont)
{
    CTitleObj title;
    AddText(title, "", 100, 120);
    auto sheet = OpenOnPanel(title);
    ASSERT_TRUE(sheet->m_bReady);
    ASSERT_NE(sheet->m_textBox.GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(sheet->m_textBox.GetSafeHwnd()), 100);
    EXPECT_EQ(::GetParent(sheet->m_textBox.GetSafeHwnd()), panel.GetSafeHwnd());
    EXPECT_TRUE(::IsWindowVisible(sheet->m_textBox.GetSafeHwnd()));

    HDC screen = ::GetDC(NULL);
    sheet->m_attributePage.EnumerateFonts(screen);
    ::ReleaseDC(NULL, screen);
    ASSERT_GT(sheet->m_attributePage.m_faceNames.GetSize(), 0);
    // The object is empty and its font has no Japanese characters, so the first input picks a
    // multi-byte face from the list. The list therefore has to be filled before typing.
    Type(*sheet, "日本");
    CTextObj* o = sheet->m_pCurrent;
    EXPECT_STREQ(o->m_strText, "日本");
    EXPECT_GE(static_cast<unsigned char>(o->m_strFaceName[0]), 0x80) << static_cast<LPCTSTR>(o->m_strFaceName);
    EXPECT_GE(o->m_nCharSet, 128);
    // The text box window has to cover the object as it is after the font change, not as it was
    // before. m_rcTextBox holds the same rectangle.
    EXPECT_EQ(BoxRect(*sheet), sheet->TitleToPanel(CTextSetting::ExtendedRect(o)));
    EXPECT_EQ(sheet->m_rcTextBox, BoxRect(*sheet));

    const CString face = o->m_strFaceName;
    Type(*sheet, "日本 and more");
    EXPECT_EQ(o->m_strFaceName, face) << "only an empty object changes its font";
    CTitleObj latin;
    AddText(latin, "", 100, 120);
    auto other = OpenOnPanel(latin);
    // A multi-byte face is put on the list on purpose: it could be chosen, and the font stays
    // "Arial" because the typed text does not need it.
    other->m_attributePage.AddFontEntry("ＭＳ Ｐゴシック", "Japanese", 128);
    Type(*other, "Latin");
    EXPECT_STREQ(other->m_pCurrent->m_strFaceName, "Arial");
}

TEST_F(TitleEditAreaOnPanel, AVerticalFaceGrowsToTheLeft)
{
    CTitleObj title;
    AddText(title, "", 400, 100);
    title.GetAt(0)->m_strFaceName = "@ＭＳ Ｐゴシック";
    title.GetAt(0)->m_nCharSet = 128;
    auto sheet = OpenOnPanel(title);
    Type(*sheet, "縦");
    // Both edges are noted after the first character, since an empty object would not yet have the
    // width of a column.
    const LONG right = CTextSetting::ExtendedRect(sheet->m_pCurrent).right;
    const LONG left = sheet->m_pCurrent->m_nLeft;
    // Each line of a vertical face is a column and the columns run from right to left. The second
    // line widens the object, and m_nLeft has to move by that width to keep the right edge in
    // place.
    Type(*sheet, "縦\r\n書き");
    const CRect grown = CTextSetting::ExtendedRect(sheet->m_pCurrent);
    EXPECT_EQ(grown.right, right) << "the right edge stays";
    EXPECT_LT(sheet->m_pCurrent->m_nLeft, left) << "a second column on the left";
}

// ---- the sheet's window ----

class TitleSheetWindow : public TitleEditAreaOnPanel {
protected:
    // The sheet created modeless as the timeline panel creates it, and laid out at the panel's
    // first paint.
    std::unique_ptr<CTextSetting> CreateOnPanel(const CTitleObj& title)
    {
        auto sheet = Open(title);
        sheet->m_bReady = FALSE;
        sheet->m_pPreview = &panel;
        sheet->m_bPal = TRUE;
        sheet->m_nTitleHeight = 576;
        sheet->m_bTextEdit = TRUE;
        // The sheet keeps a pointer to this list, so the fixture owns it and it has to outlive the
        // sheet.
        sheet->m_pEffectNames = &effects;
        effects.RemoveAll();
        effects.Add("Dissolve");
        effects.Add("SoftWipe Left");
        EXPECT_TRUE(sheet->Create(&host));
        // Stands in for the panel's first paint and completes the layout; m_bReady is TRUE
        // afterwards.
        sheet->UpdateEditAreaRect();
        return sheet;
    }
    CStringArray effects;
};

TEST_F(TitleSheetWindow, OkFromThePageHandsTheTitleOverAndClosingByTheWindowCancels)
{
    CTitleObj title;
    AddText(title, "Shown", 100, 120);
    title.GetAt(0)->m_nSize = 44;
    {
        auto sheet = CreateOnPanel(title);
        ASSERT_NE(sheet->GetSafeHwnd(), nullptr);
        EXPECT_TRUE(sheet->m_bReady);
        EXPECT_EQ(sheet->GetActivePage(), &sheet->m_attributePage) << "text editing opens on Attributes";
        EXPECT_EQ(sheet->GetPageCount(), 3);
        char size[16] = {};
        ::GetDlgItemTextA(sheet->m_attributePage.GetSafeHwnd(), 1074, size, sizeof size);
        // 44 is not the default size, so finding it in the control shows that the page was filled
        // from the object.
        EXPECT_STREQ(size, "44");
        char caption[96] = {};
        ::GetWindowTextA(sheet->GetSafeHwnd(), caption, sizeof caption);
        EXPECT_STREQ(caption, CTextSetting::CaptionText(sheet->m_pCurrent));
        EXPECT_EQ(::IsDlgButtonChecked(sheet->m_attributePage.GetSafeHwnd(), 1147), static_cast<UINT>(BST_CHECKED));

        sheet->m_pCurrent->m_strText = "Edited";
        ::SendMessageA(sheet->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(sheet->m_bClosed);
        EXPECT_EQ(sheet->m_nResult, 1);
        // OK destroys the window but not the sheet object, which still holds the working title
        // until it is taken.
        EXPECT_EQ(sheet->GetSafeHwnd(), nullptr);
        std::unique_ptr<CTitleObj> taken(sheet->TakeWorkingTitle());
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(Texts(taken.get()), std::vector<std::string>{"Edited"});
    }
    {
        auto sheet = CreateOnPanel(title);
        sheet->m_pCurrent->m_strText = "Dropped";
        // Neither OK nor Cancel was pressed. Losing the window has to end the edit as a Cancel
        // does, including the defaults file, so that whoever waits for the result does not wait
        // forever.
        sheet->DestroyWindow();
        EXPECT_TRUE(sheet->m_bClosed);
        EXPECT_EQ(sheet->m_nResult, 2);
        EXPECT_EQ(sheet->m_pWorkingTitle, nullptr) << "the cancel path deleted the copy";
        EXPECT_TRUE(std::filesystem::exists(root.onDriveC("C:\\TitleDef.dat")));
    }
    EXPECT_STREQ(title.GetAt(0)->m_strText, "Shown");
}

}  // namespace
