// Text objects as raster elements, drawn with the system's fonts, and title objects on the title
// editor's canvas and in the style samples. The default face is a substitute here, so the tests
// compare sizes and where the ink lies, not glyphs.
#include "TitleObj.h"

#include "board_stub.h"
#include "testroot.h"
#include "titletest.h"

#include <climits>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace titletest;

// The box of the element's pixels with any alpha, relative to the element's offset.
RECT InkOf(const QMR_ELEMENT* e, LONG fromX = 0, LONG toX = -1)
{
    // A default argument cannot refer to e, so a negative toX stands for the element's full width.
    if (toX < 0)
        toX = e->width;
    // The box starts inside out. Without ink it comes back as left = width, top = height and right
    // = bottom = 0, so callers test right against 0 or left against right before they use it.
    RECT box{e->width, e->height, 0, 0};
    for (LONG y = 0; y < e->height; ++y)
        for (LONG x = fromX; x < toX; ++x)
            if (AlphaAt(e, x, y) != 0) {
                // Right and bottom are exclusive: a single inked pixel at (3, 2) gives the box 3,
                // 2, 4, 3. The coordinates stay relative to the whole element even when fromX
                // starts further right.
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// A bitmap in the display's format (a memory DC's own bitmap is monochrome).
BOOL MakeScreenBitmap(CBitmap& bitmap, int cx, int cy)
{
    HDC screen = GetDC(nullptr);
    // Attach hands the new bitmap to the CBitmap, which deletes it in its destructor. The screen
    // DC is released whether or not the bitmap could be made.
    const BOOL made = bitmap.Attach(CreateCompatibleBitmap(screen, cx, cy));
    ReleaseDC(nullptr, screen);
    return made;
}

// One row of the table below. The name labels failures, pal selects the board adjustment and,
// together with wide, the pixel factors used for the expected sizes.
struct Standard {
    const char* name;
    BOOL pal, wide;
};
// The rows cover all four combinations of the two flags.
const Standard kStandards[] = {
    {"PAL 4:3", TRUE, FALSE}, {"NTSC 4:3", FALSE, FALSE}, {"PAL 16:9", TRUE, TRUE}, {"NTSC 16:9", FALSE, TRUE}};

// A new fixture is built for each test, so a test that switches the board adjustments in a loop
// does not hand its last setting on to the next one.
class TitleGdi : public ::testing::Test {
protected:
    TitleGdi()
    {
        // The last argument 0 keeps a platform that the environment already names.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        root.appendMachineIni("[Display]\nBitsPerPixel=32\nWidth=800\nHeight=600\n");
        // The first argument 1 is the value the tests pass for PAL, so a test that does not switch
        // the standard runs as PAL.
        enginetest::SetBoardAdjustments(1, 0);
    }

    // The size a text takes in a mask DC of the object's scale with its frame-pixel font: the
    // widest line and the total height, measured line by line with the raw drawing calls.
    static SIZE MeasureInFrame(const CTextObj& obj, BOOL pal, BOOL wide, const std::vector<std::string>& lines)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        // The extents below take effect only in a scalable mapping mode, so the mode has to be set
        // first. At scale 4, 100 logical units cover 400 device units, and the sizes measured here
        // come back in logical units.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 100, 100, nullptr);
        SetViewportExtEx(dc, obj.m_nScale * 100, obj.m_nScale * 100, nullptr);
        LOGFONTA lf{};
        lf.lfHeight = obj.GetFontHeight(GetDeviceCaps(dc, LOGPIXELSX));
        lf.lfEscapement = lf.lfOrientation = obj.GetFontEscapement();
        lf.lfCharSet = obj.m_nCharSet;
        // The structure was zeroed, so copying at most LF_FACESIZE - 1 bytes leaves the name
        // terminated.
        std::strncpy(lf.lfFaceName, obj.m_strFaceName, LF_FACESIZE - 1);
        // This first font has width 0, which lets the system choose its natural width. Its metrics
        // are the base from which the frame-pixel font is derived.
        HFONT square = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, square);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        LONG num = 1, den = 1;
        SquareToFrameFactor(pal, wide, &num, &den);
        // The frame factor changes sizes across the frame. Turned text has its line height in that
        // direction, so the height is scaled and the average width kept. tmHeight is positive and
        // so asks for a cell height, unlike the negative character height used for the first font.
        if (obj.IsVerticalFont()) {
            lf.lfHeight = tm.tmHeight * num / den;
            lf.lfWidth = tm.tmAveCharWidth;
        } else {
            // Upright text keeps its requested height and changes only its width. The integer
            // division drops any fraction.
            lf.lfWidth = tm.tmAveCharWidth * num / den;
        }
        HFONT font = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
        SIZE size{0, 0};
        for (const std::string& line : lines) {
            RECT r{0, 0, 0, 0};
            // DT_CALCRECT fills in the rectangle without drawing. An empty line is measured as a
            // blank so that it still adds a line height, and DT_NOPREFIX keeps an ampersand as a
            // plain character.
            DrawTextA(dc, line.empty() ? " " : line.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
            // Widths combine by maximum and heights by sum: lines of 30 x 10 and 50 x 10 give 50 x
            // 20.
            size.cx = std::max(size.cx, r.right);
            size.cy += r.bottom;
        }
        // Both fonts must be out of the DC before they are deleted, so the original font goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteObject(square);
        DeleteDC(dc);
        return size;
    }

    // As a member it is built before the constructor body runs, which already writes the machine
    // settings through it.
    win32test::ScopedMachineRoot root;
};

// ---- text objects as elements ----

// Width and height are even, and a centred object starts on an even pixel of the frame.
LONG ExpectedWidth(LONG measured)
{
    LONG width = measured + (measured & 1);
    // Adding 2 keeps the width even and moves the left edge by one pixel. A measure of 33 becomes
    // 34, whose left edge (720 - 34) / 2 = 343 is odd, so the width grows to 36 with its edge at
    // 342. A measure of 31 becomes 32 with its edge at 344 and stays.
    if ((720 - width) / 2 % 2 != 0)
        width += 2;
    return width;
}

// Each text is rendered under each standard and compared with MeasureInFrame, which finds the size
// by its own GDI calls and not through the object's renderer.
TEST_F(TitleGdi, TextElementsHaveTheMeasuredSizeMadeEvenAndCentrable)
{
    // The list mixes a blank, narrow and wide lines, several lines and an empty line in the
    // middle, so that the widths fall on both sides of the centring rule.
    const std::vector<std::vector<std::string>> texts = {
        {""}, {"I"}, {"II"}, {"Wide title"}, {"Mn"}, {"Two", "lines"}, {"a", "", "b"}, {"Tavik", "W"}};
    for (const Standard& standard : kStandards) {
        // Render takes the wide flag but has no parameter for PAL, so the standard must be set
        // here before the object is rendered.
        enginetest::SetBoardAdjustments(standard.pal ? 1 : 0, 0);
        int widened = 0;
        for (const auto& lines : texts) {
            CTextObj obj;
            std::string text;
            // The separator goes between lines and not after the last, because a trailing one
            // would add an empty line that the renderer drops.
            for (size_t i = 0; i < lines.size(); ++i)
                text += (i ? "\r\n" : "") + lines[i];
            obj.m_strText = text.c_str();
            SCOPED_TRACE(std::string(standard.name) + " \"" + text + "\"");
            Element e(obj.Render(720, 576, standard.wide));
            ASSERT_NE(e, nullptr);
            const SIZE measured = MeasureInFrame(obj, standard.pal, standard.wide, lines);
            EXPECT_EQ(obj.m_nHeight, measured.cy + (measured.cy & 1));
            EXPECT_EQ(obj.m_nWidth, ExpectedWidth(measured.cx));
            EXPECT_EQ(obj.m_nWidth % 2, 0);
            EXPECT_EQ((720 - obj.m_nWidth) / 2 % 2, 0);
            // Counts the texts whose width grew beyond plain rounding to even. The check after the
            // loop needs at least one, otherwise the centring rule would have passed without being
            // exercised.
            widened += obj.m_nWidth != measured.cx + (measured.cx & 1);
            // A face alone is the object's rectangle at its left and top.
            EXPECT_EQ(e->x, 0);
            EXPECT_EQ(e->y, 0);
            EXPECT_EQ(e->width, obj.m_nWidth);
            EXPECT_EQ(e->height, obj.m_nHeight);
            const RECT ink = InkOf(e.get());
            if (text.empty()) {
                EXPECT_GT(obj.m_nHeight, 0);  // one blank line
                EXPECT_LT(obj.m_nWidth, obj.m_nHeight);
                EXPECT_EQ(ink.right, 0) << "a blank has no ink";
                // With a single line, the line size is the unrounded measured height, while
                // m_nHeight may be one larger.
                EXPECT_EQ(obj.m_nLineSize, measured.cy);
            } else {
                EXPECT_GT(ink.right, ink.left);
                EXPECT_LE(ink.right, measured.cx + 1);  // left aligned, within the measure
            }
        }
        EXPECT_GT(widened, 0) << standard.name << ": no text needed the 2 pixels for centring";
    }
}

TEST_F(TitleGdi, ATrailingEmptyLineIsDroppedAndLinesAreTheirAlignment)
{
    CTextObj one, trailing;
    one.m_strText = "Line";
    trailing.m_strText = "Line\r\n";
    Element a(one.Render(720, 576, FALSE)), b(trailing.Render(720, 576, FALSE));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->width, b->width);

    // Right alignment puts the short line's ink at the right, centring in the middle.
    for (LONG alignment : {0L, 1L, 2L}) {
        CTextObj obj;
        // Eight wide letters make the element much wider than the single narrow letter below, so
        // that the three positions of the second line can be told apart.
        obj.m_strText = "WWWWWWWW\r\ni";
        obj.m_nAlignment = alignment;
        Element e(obj.Render(720, 576, FALSE));
        ASSERT_NE(e, nullptr);
        RECT second{e->width, e->height, 0, 0};
        // The scan starts two rows below the middle to keep the ink of the first line out of the
        // box. Only the horizontal extent matters here.
        for (LONG y = e->height / 2 + 2; y < e->height; ++y)
            for (LONG x = 0; x < e->width; ++x)
                if (AlphaAt(e.get(), x, y) != 0)
                    second.left = std::min(second.left, x), second.right = std::max(second.right, x + 1);
        ASSERT_LT(second.left, second.right) << alignment;
        const LONG middle = (second.left + second.right) / 2;
        // The limits are fractions of the width and so do not depend on the substitute face. For
        // an element 200 wide the middle must lie below 50, within 25 of 100, or above 150.
        if (alignment == 0)
            EXPECT_LT(middle, e->width / 4) << alignment;
        else if (alignment == 1)
            EXPECT_NEAR(middle, e->width / 2, e->width / 8) << alignment;
        else
            EXPECT_GT(middle, e->width * 3 / 4) << alignment;
    }
}

TEST_F(TitleGdi, VerticalFacesDrawColumnsFromRightToLeft)
{
    for (const Standard& standard : kStandards) {
        enginetest::SetBoardAdjustments(standard.pal ? 1 : 0, 0);
        for (LONG alignment : {0L, 2L}) {
            SCOPED_TRACE(std::string(standard.name) + " alignment " + std::to_string(alignment));
            CTextObj obj;
            // The leading @ makes the object treat the face as vertical, which also turns the font
            // through its escapement.
            obj.m_strFaceName = "@ＭＳ ゴシック";
            obj.m_nCharSet = SHIFTJIS_CHARSET;
            obj.m_nAlignment = alignment;
            obj.m_strText = "縦書きの題\r\n縦";
            Element e(obj.Render(720, 576, standard.wide));
            ASSERT_NE(e, nullptr);
            const SIZE measured = MeasureInFrame(obj, standard.pal, standard.wide, {"縦書きの題", "縦"});
            // Turned: the lines' total height is the width, the longest line the height.
            EXPECT_EQ(obj.m_nLineSize, measured.cy / 2);
            EXPECT_EQ(obj.m_nWidth, ExpectedWidth(measured.cy));
            EXPECT_EQ(obj.m_nHeight, measured.cx + (measured.cx & 1));
            EXPECT_GT(obj.m_nHeight, obj.m_nWidth);  // five characters down, two columns across
            ASSERT_EQ(e->width, obj.m_nWidth);
            // The first line is the right column, the second the left one.
            const LONG ls = obj.m_nLineSize;
            // The element is split at one line size from the left. The boxes are used for their
            // vertical extent only.
            const RECT left = InkOf(e.get(), 0, ls), right = InkOf(e.get(), ls, 2 * ls);
            ASSERT_LT(left.top, left.bottom);
            ASSERT_LT(right.top, right.bottom);
            // The first line has five characters and the second has one, so the ratio of ink
            // lengths shows which line landed in which column.
            EXPECT_GT(right.bottom - right.top, 3 * (left.bottom - left.top));
            // In turned text the alignment acts along the column: 0 puts the short line at the top
            // and 2 at the bottom.
            if (alignment == 0)
                EXPECT_LT(left.top, ls / 2);
            else
                EXPECT_GT(left.bottom, obj.m_nHeight - ls / 2);  // bottom of the column
        }
    }
}

TEST_F(TitleGdi, ABoxIsASolidBlockOfTheFaceColourAtItsOpacity)
{
    for (const Standard& standard : kStandards) {
        enginetest::SetBoardAdjustments(standard.pal ? 1 : 0, 0);
        for (LONG opacity : {100L, 37L}) {
            SCOPED_TRACE(std::string(standard.name) + " opacity " + std::to_string(opacity));
            CTextObj obj;
            obj.m_strText = "Box\r\nof two lines";
            obj.m_nBox = 1;
            obj.m_nFaceOpacity = opacity;
            // The colour value has red in its low byte, while the element stores blue first. That
            // is why the bytes compared below read 0x33, 0x66, 0x99.
            obj.m_faceSolidFill[1] = 0x00336699;  // blue 0x33, green 0x66, red 0x99
            Element e(obj.Render(720, 576, standard.wide));
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->width, obj.m_nWidth);
            ASSERT_EQ(e->height, obj.m_nHeight);
            // Element alpha runs from 0 to 4096, with the fraction dropped: an opacity of 37 gives
            // 37 * 4096 / 100 = 1515, and 100 gives 4096.
            const WORD alpha = WORD(opacity * 4096 / 100);
            // The whole element is compared, including the pixels added to make its size even and
            // centrable. Counting the mismatches keeps a wrong picture to one failure message.
            int wrong = 0;
            for (LONG y = 0; y < e->height; ++y)
                for (LONG x = 0; x < e->width; ++x) {
                    const BYTE* c = ColourAt(e.get(), x, y);
                    wrong += AlphaAt(e.get(), x, y) != alpha || c[0] != 0x33 || c[1] != 0x66 || c[2] != 0x99;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(TitleGdi, ObjectsThatCannotBeMadeGiveNoElementAndDrawNothing)
{
    // Point sizes too large for any element are refused before a mask is drawn (5000 points
    // would take a mask surface of some 6 GB at scale 4).
    for (LONG size : {LONG(5000), LONG(100000), LONG(0x7FFFFFFF), LONG(-0x7FFFFFFF)}) {
        CTextObj obj;
        obj.m_strText = "Size";
        obj.m_nSize = size;
        EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr) << size;
    }
    // Zero, a negative value, 65 and a value that overflows 32 bits when multiplied by 4 must all
    // be refused. The preview has to refuse them as well as Render.
    for (LONG scale : {LONG(0), LONG(-1), LONG(65), LONG(0x40000000)}) {
        CTextObj obj;
        obj.m_strText = "Scale";
        obj.m_nScale = scale;
        EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr) << scale;
        // The style sample stays as it was.
        CDC screen;
        ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
        CBitmap sample;
        ASSERT_TRUE(MakeScreenBitmap(sample, 16, 16));
        CBitmap* old = screen.SelectObject(&sample);
        screen.FillSolidRect(0, 0, 16, 16, RGB(1, 2, 3));
        // A bitmap can be selected into only one DC at a time, so it is taken out before
        // DrawPreview receives it and selected again afterwards to read the pixel.
        screen.SelectObject(old);
        obj.DrawPreview(&screen, 16, 16, &sample);
        old = screen.SelectObject(&sample);
        EXPECT_EQ(screen.GetPixel(8, 8), RGB(1, 2, 3)) << scale;
        screen.SelectObject(old);
    }
}

// ---- the canvas ----

// A 32-bit memory DC of the canvas, cleared to a colour.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Canvas(int cx, int cy, COLORREF clear)
    {
        // A new memory DC holds a monochrome bitmap of one pixel, so it cannot serve as a canvas
        // until the screen-format bitmap below is selected.
        dc.CreateCompatibleDC(nullptr);
        MakeScreenBitmap(bitmap, cx, cy);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, cx, cy, clear);
    }
    // The destructor body runs before the members are destroyed, so the bitmap is already out of
    // the DC when it is deleted.
    ~Canvas() { dc.SelectObject(old); }
    // The box of pixels that are not the colour.
    RECT InkBox(int cx, int cy, COLORREF background)
    {
        // As in InkOf, the box starts inside out, and a canvas holding nothing but the background
        // returns right = 0.
        RECT box{cx, cy, 0, 0};
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                if (dc.GetPixel(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

TEST_F(TitleGdi, DrawSetsTheBoundsOfHorizontalAndVerticalFaces)
{
    for (const Standard& standard : kStandards) {
        enginetest::SetBoardAdjustments(standard.pal ? 1 : 0, 0);
        SCOPED_TRACE(standard.name);
        Canvas canvas(400, 300, RGB(0, 0, 0));
        // Measured with the canvas's own font: the widest line and the lines' heights.
        CTextObj horizontal;
        horizontal.m_strText = "Canvas\r\ntext\r\n";
        horizontal.m_nLeft = 20;
        horizontal.m_nTop = 30;
        horizontal.m_faceSolidFill[1] = 0x0000FF00;
        LOGFONT lf{};
        lf.lfHeight = horizontal.GetFontHeight(canvas.dc.GetDeviceCaps(LOGPIXELSX));
        // Arial is the face a new text object starts with, and the object below keeps it.
        // Measuring with another face would give other bounds.
        std::strcpy(lf.lfFaceName, "Arial");
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        CFont* oldFont = canvas.dc.SelectObject(&font);
        RECT canvasRect{0, 0, 0, 0}, textRect{0, 0, 0, 0};
        canvas.dc.DrawText(CString("Canvas"), &canvasRect, DT_CALCRECT | DT_NOPREFIX);
        canvas.dc.DrawText(CString("text"), &textRect, DT_CALCRECT | DT_NOPREFIX);
        canvas.dc.SelectObject(oldFont);
        // Both lines use the same font, so the height of one serves for all of them.
        const LONG lineHeight = canvasRect.bottom;

        // Measuring keeps the last empty line; drawing drops it.
        horizontal.Draw(&canvas.dc, TRUE, standard.wide, 0);
        EXPECT_EQ(horizontal.m_rcBounds.left, 20);
        EXPECT_EQ(horizontal.m_rcBounds.top, 30);
        EXPECT_EQ(horizontal.m_rcBounds.right, 20 + std::max(canvasRect.right, textRect.right));
        EXPECT_EQ(horizontal.m_rcBounds.bottom, 30 + 3 * lineHeight);
        EXPECT_EQ(canvas.InkBox(400, 300, RGB(0, 0, 0)).right, 0) << "measuring draws nothing";
        horizontal.Draw(&canvas.dc, FALSE, standard.wide, 0);
        // Draw writes the bounds each time, so they are read again after the real drawing and not
        // reused from the measuring call.
        const RECT bounds = horizontal.m_rcBounds;
        EXPECT_EQ(bounds.bottom, 30 + 2 * lineHeight);
        const RECT ink = canvas.InkBox(400, 300, RGB(0, 0, 0));
        EXPECT_GE(ink.left, bounds.left);
        EXPECT_GE(ink.top, bounds.top);
        EXPECT_LE(ink.right, bounds.right + 1);
        EXPECT_LE(ink.bottom, bounds.bottom);
        EXPECT_GT(ink.bottom - ink.top, lineHeight);  // two lines of ink
        // Only pixels of the exact face colour count, so any blended pixels at the edges of the
        // glyphs are left out.
        int green = 0;
        for (LONG y = ink.top; y < ink.bottom; ++y)
            for (LONG x = ink.left; x < ink.right; ++x)
                green += canvas.dc.GetPixel(x, y) == RGB(0, 255, 0);
        EXPECT_GT(green, 20) << "the face colour";

        // Turned: a column is a line's height narrowed to frame pixels, the length widened back.
        CTextObj vertical;
        vertical.m_strFaceName = "@ＭＳ ゴシック";
        vertical.m_nCharSet = SHIFTJIS_CHARSET;
        vertical.m_strText = "縦書き\r\n縦";
        vertical.m_nLeft = 200;
        vertical.m_nTop = 10;
        vertical.Draw(&canvas.dc, TRUE, standard.wide, 0);
        LOGFONT vlf{};
        vlf.lfHeight = vertical.GetFontHeight(canvas.dc.GetDeviceCaps(LOGPIXELSX));
        vlf.lfEscapement = vlf.lfOrientation = 2700;
        vlf.lfCharSet = SHIFTJIS_CHARSET;
        std::strcpy(vlf.lfFaceName, "@ＭＳ ゴシック");
        CFont vfont;
        ASSERT_TRUE(vfont.CreateFontIndirect(&vlf));
        // This font has no frame correction, so its measures are in square pixels. The two factors
        // then carry the line height and the line length over to what the object must report.
        oldFont = canvas.dc.SelectObject(&vfont);
        RECT longest{0, 0, 0, 0};
        canvas.dc.DrawText(CString("縦書き"), &longest, DT_CALCRECT | DT_NOPREFIX);
        canvas.dc.SelectObject(oldFont);
        LONG num, den, wnum, wden;
        SquareToFrameFactor(standard.pal, standard.wide, &num, &den);
        FrameToSquareFactor(standard.pal, standard.wide, &wnum, &wden);
        // The fraction is dropped for one column before it is doubled for the right bound. Scaling
        // the total of both lines instead could differ by a pixel.
        const LONG column = longest.bottom * num / den;
        EXPECT_EQ(vertical.m_nLineSize, column);
        EXPECT_EQ(vertical.m_rcBounds.left, 200);
        EXPECT_EQ(vertical.m_rcBounds.top, 10);
        EXPECT_EQ(vertical.m_rcBounds.right, 200 + 2 * column);
        EXPECT_EQ(vertical.m_rcBounds.bottom, 10 + longest.right * wnum / wden);
    }
}

// Where the object stands does not change its picture, however far out a project puts it.
TEST_F(TitleGdi, TheRenderedPictureDoesNotDependOnThePosition)
{
    // Each call uses a new object, so nothing left over from an earlier position can influence the
    // next picture.
    auto render = [](LONG left, LONG top) {
        CTextObj obj;
        obj.m_strText = "Far\r\nout";
        obj.m_nLeft = left;
        obj.m_nTop = top;
        return Element(obj.Render(720, 576, FALSE));
    };
    const Element home = render(0, 0);
    ASSERT_NE(home, nullptr);
    // At the upper limit of int, left plus width no longer fits in 32 bits, so position arithmetic
    // that reached the size or the picture would show up here.
    const LONG places[][2] = {{72, 50}, {-1000000, -1000000}, {LONG(INT_MAX), LONG(INT_MAX)},
                              {LONG(INT_MIN), LONG(INT_MIN)}, {LONG(INT_MAX) - 1, 0}};
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place[0]) + ", " + std::to_string(place[1]));
        const Element e = render(place[0], place[1]);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->width, home->width);
        ASSERT_EQ(e->height, home->height);
        // ASSERT ends the test at the first differing pixel instead of reporting thousands. Alpha
        // alone is compared.
        for (int y = 0; y < e->height; ++y)
            for (int x = 0; x < e->width; ++x)
                ASSERT_EQ(AlphaAt(e.get(), x, y), AlphaAt(home.get(), x, y)) << x << "," << y;
    }
}

TEST_F(TitleGdi, ATitleDrawsItsObjectsInOrder)
{
    Canvas canvas(300, 200, RGB(0, 0, 0));
    CTitleObj title;
    // The title owns the objects it adds. The test sets them up through the returned pointers and
    // never deletes them.
    CTextObj* back = title.AddTextObj();
    back->m_strText = "Back";
    back->m_nBox = 1;
    back->m_faceSolidFill[1] = 0x000000FF;
    back->m_nLeft = 10;
    back->m_nTop = 10;
    CTextObj* front = title.AddTextObj();
    front->m_strText = "Fr";
    front->m_nBox = 1;
    front->m_faceSolidFill[1] = 0x00FF0000;
    front->m_nLeft = 15;
    front->m_nTop = 15;
    title.Draw(&canvas.dc);
    EXPECT_GT(back->m_rcBounds.right, back->m_rcBounds.left);
    EXPECT_GT(front->m_rcBounds.right, front->m_rcBounds.left);
    // The front box starts at 15, so (11, 11) belongs to the back box alone, while (16, 16) lies
    // in both and shows which was drawn last.
    EXPECT_EQ(canvas.dc.GetPixel(11, 11), RGB(255, 0, 0));
    EXPECT_EQ(canvas.dc.GetPixel(16, 16), RGB(0, 0, 255));  // the later object over the earlier
}

// ---- image objects on the canvas ----

class ImageDraw : public TitleGdi {
protected:
    // Runs before each test of this fixture, ahead of any picture being loaded.
    void SetUp() override { IMG_Initialize(); }
    // A PNG whose columns run from transparent (left) to opaque (right), red everywhere.
    std::string WriteRamp(const std::string& name, int width, int height)
    {
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
                p[0] = 255, p[1] = 0, p[2] = 0;
                // Alpha is 0 in the first column and 255 in the last; at width 64, column 32 gets
                // 32 * 255 / 63 = 129. The width must be at least 2, or the division is by zero.
                p[3] = BYTE(x * 255 / (width - 1));
            }
        const std::string raw = root.driveC() + "/" + name + ".rgba";
        // The stream is a temporary and closes at the end of the statement, so the data is written
        // out before the command below reads the file.
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
        // Raw pixels carry no header, so the size and depth must be given on the command line. The
        // gm program has to be installed. If it fails, the test records a failure but still gets a
        // path.
        const std::string command = "gm convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " -depth 8 rgba:" + raw + " png:" + root.driveC() + "/" + name;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::remove(raw.c_str());
        // The file was written under its host path, but the objects take the Windows form of the
        // same place.
        return "C:\\" + name;
    }
};

TEST_F(ImageDraw, PixelsAreBlendedOnTheBackgroundAndTheCacheDrawsWithoutTheFile)
{
    const std::string path = WriteRamp("ramp.png", 64, 20);
    const COLORREF blue = RGB(0, 0, 255);
    // Each pass uses a new object and puts the renamed file back at its end, so the second pass
    // finds it again.
    for (LONG cache : {0L, 1L}) {
        SCOPED_TRACE("cache " + std::to_string(cache));
        CAlphaBitmapObj obj;
        obj.m_strText = path.c_str();
        obj.m_bCache = cache;
        obj.m_nLeft = 5;
        obj.m_nTop = 7;
        Canvas first(120, 60, RGB(0, 0, 0));
        obj.Draw(&first.dc, FALSE, FALSE, blue);
        // 64 x 20 on PAL 4:3 is narrowed to 60.
        EXPECT_EQ(obj.m_rcBounds.left, 5);
        EXPECT_EQ(obj.m_rcBounds.top, 7);
        EXPECT_EQ(obj.m_rcBounds.right, 5 + 60);
        EXPECT_EQ(obj.m_rcBounds.bottom, 7 + 20);
        // The first drawing fills the cache, and only if the object asks for one.
        EXPECT_EQ(obj.m_pCachedBitmap != nullptr, cache != 0);
        // Transparent at the left shows the background, opaque at the right the picture.
        const COLORREF left = first.dc.GetPixel(5, 15), right = first.dc.GetPixel(5 + 59, 15);
        EXPECT_LE(GetRValue(left), 8);
        EXPECT_GE(GetBValue(left), 247);
        EXPECT_GE(GetRValue(right), 247);
        EXPECT_LE(GetBValue(right), 8);
        // The background colour belongs under the picture alone: beside it the canvas keeps its
        // black.
        EXPECT_EQ(first.dc.GetPixel(4, 15), RGB(0, 0, 0));
        EXPECT_EQ(first.dc.GetPixel(5 + 61, 15), RGB(0, 0, 0));

        // Without the file the cache draws the same pixels; without a cache nothing is drawn.
        std::rename((root.driveC() + "/ramp.png").c_str(), (root.driveC() + "/away.png").c_str());
        // A new black canvas makes sure that equal pixels come from the second drawing and not
        // from what the first one left.
        Canvas second(120, 60, RGB(0, 0, 0));
        obj.Draw(&second.dc, FALSE, FALSE, blue);
        int differ = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                differ += first.dc.GetPixel(x, y) != second.dc.GetPixel(x, y);
        if (cache)
            EXPECT_EQ(differ, 0);
        else
            EXPECT_EQ(second.InkBox(120, 60, RGB(0, 0, 0)).right, 0);
        std::rename((root.driveC() + "/away.png").c_str(), (root.driveC() + "/ramp.png").c_str());
    }
}

// ---- the style samples ----

TEST_F(TitleGdi, AGradientFillRunsInItsDirection)
{
    CTextObj obj;
    LONG fill[TITLE_GRADIENT_VALUES];
    // Starts from the object's default gradient, so that the values not set here stay usable.
    std::memcpy(fill, obj.m_faceGradientFill, sizeof fill);
    fill[4] = 2;
    fill[5] = 0x000000FF;  // red first
    fill[6] = 0x00FF0000;  // blue last
    struct Case {
        int direction;
        POINT first, last;
    };
    // On the 64 x 16 sample the rows expect direction 2 to run left to right, 6 right to left, 4
    // downwards and 0 upwards.
    const Case cases[] = {{2, {0, 8}, {63, 8}}, {6, {63, 8}, {0, 8}}, {4, {32, 0}, {32, 15}}, {0, {32, 15}, {32, 0}}};
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        // Replaces only the direction, which begins at value 27 of the block. The colours set
        // above serve all cases.
        GradientDirToVector(fill + 27, c.direction);
        CBitmap sample;
        ASSERT_TRUE(MakeScreenBitmap(sample, 64, 16));
        obj.DrawFill(fill, &screen, 64, 16, &sample);
        CBitmap* old = screen.SelectObject(&sample);
        const COLORREF first = screen.GetPixel(c.first.x, c.first.y), last = screen.GetPixel(c.last.x, c.last.y);
        // Halfway along the run both colours should be near half strength. For direction 2 this is
        // pixel (31, 8), about 31 / 63 of the way. The tolerance of 30 also covers the coarser
        // steps over 16 rows.
        const COLORREF middle = screen.GetPixel((c.first.x + c.last.x) / 2, (c.first.y + c.last.y) / 2);
        screen.SelectObject(old);
        EXPECT_GE(GetRValue(first), 230);
        EXPECT_LE(GetBValue(first), 25);
        EXPECT_LE(GetRValue(last), 25);
        EXPECT_GE(GetBValue(last), 230);
        EXPECT_NEAR(GetRValue(middle), 128, 30);
        EXPECT_NEAR(GetBValue(middle), 128, 30);
    }
}

TEST_F(ImageDraw, StyleSamplesShowTheLetterAndThePictureOnTheButtonFace)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));

    // The letter in the face colour, centred, on the button face.
    CTextObj text;
    text.m_faceSolidFill[1] = 0x000000FF;
    CBitmap letter;
    ASSERT_TRUE(MakeScreenBitmap(letter, 48, 40));
    text.DrawPreview(&screen, 48, 40, &letter);
    CBitmap* old = screen.SelectObject(&letter);
    EXPECT_EQ(screen.GetPixel(0, 0), face);
    EXPECT_EQ(screen.GetPixel(47, 39), face);
    // Only pure red counts, which separates the letter from the button face. The tolerances on its
    // centre allow for the shape of the letter in a substitute face.
    RECT red{48, 40, 0, 0};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            if (screen.GetPixel(x, y) == RGB(255, 0, 0))
                red.left = std::min<LONG>(red.left, x), red.right = std::max<LONG>(red.right, x + 1),
                red.top = std::min<LONG>(red.top, y), red.bottom = std::max<LONG>(red.bottom, y + 1);
    screen.SelectObject(old);
    ASSERT_LT(red.left, red.right);
    EXPECT_NEAR((red.left + red.right) / 2, 24, 4);
    EXPECT_NEAR((red.top + red.bottom) / 2, 20, 6);

    // A wide picture fills the width and is centred in height.
    const std::string path = WriteRamp("wide.png", 80, 20);
    CAlphaBitmapObj image;
    image.m_strText = path.c_str();
    CBitmap picture;
    ASSERT_TRUE(MakeScreenBitmap(picture, 40, 40));
    image.DrawPreview(&screen, 40, 40, &picture);
    old = screen.SelectObject(&picture);
    // The 80 x 20 picture shrinks to 40 x 10 and starts at (40 - 10) / 2 = 15, so it covers rows
    // 15 to 24. Rows 5 and 34 must still show the button face.
    EXPECT_EQ(screen.GetPixel(39, 5), face);  // above the picture (40 x 10 at y 15)
    EXPECT_EQ(screen.GetPixel(39, 34), face);
    EXPECT_GE(GetRValue(screen.GetPixel(39, 20)), 240);  // its opaque right end
    // A light button face is high in red too, so it is the low green that proves the picture was
    // drawn here.
    EXPECT_LE(GetGValue(screen.GetPixel(39, 20)), 15);
    screen.SelectObject(old);
}

}  // namespace
