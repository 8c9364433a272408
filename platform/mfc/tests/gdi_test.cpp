// The drawing classes: rectangle arithmetic, object wrappers and their selection, and CDC's
// own helpers drawn into a memory DC.
#include <afxwin.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks rectangle, point and size arithmetic on plain values, then draws into a memory DC and
// reads pixels back. Only the drawing test uses this fixture; the arithmetic test needs no DC.
class CdcTest : public ::testing::Test {
protected:
    // The final 0 keeps a platform already set in the environment.
    CdcTest() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
    win32test::ScopedMachineRoot root;
};

}  // namespace

TEST(CRectTest, ArithmeticAndNormalising) {
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));  // right and bottom are outside
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(15, 15, 35, 55));
    r.InflateRect(1, 2);
    // Each side moves outward, so the width grows by 2 and the height by 4.
    EXPECT_EQ(r, CRect(14, 13, 36, 57));
    CRect i;
    EXPECT_TRUE(i.IntersectRect(r, CRect(30, 50, 100, 100)));
    EXPECT_EQ(i, CRect(30, 50, 36, 57));
    // i still holds the previous overlap, so the next line proves that a miss clears it.
    EXPECT_FALSE(i.IntersectRect(r, CRect(40, 0, 50, 10)));
    EXPECT_TRUE(i.IsRectEmpty() && i.IsRectNull());
    CRect flipped(30, 40, 10, 20);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(10, 20, 30, 40));
    EXPECT_EQ(CRect(0, 0, 4, 4) + CPoint(1, 2), CRect(1, 2, 5, 6));
    EXPECT_EQ((CRect(0, 0, 4, 4) | CRect(2, 2, 8, 8)), CRect(0, 0, 8, 8));
    EXPECT_EQ((CRect(0, 0, 4, 4) & CRect(2, 2, 8, 8)), CRect(2, 2, 4, 4));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    EXPECT_EQ(CPoint(1, 1) + CSize(2, 3), CPoint(3, 4));
    EXPECT_EQ(CSize(2, 3) + CSize(1, 1), CSize(3, 4));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)).BottomRight(), CPoint(4, 6));
}

TEST_F(CdcTest, SelectionGivesThePreviousObjectAndHelpersDraw) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    CDC* screen = CDC::FromHandle(::GetDC(nullptr));
    // Made from the screen because a fresh memory DC holds a monochrome bitmap, and one compatible
    // with that would lose the colours.
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(screen, 20, 20));
    ::ReleaseDC(nullptr, screen->m_hDC);
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    ASSERT_NE(oldBmp, nullptr);  // the DC's own 1x1 bitmap, as a temporary wrapper
    EXPECT_TRUE(oldBmp->IsKindOf(RUNTIME_CLASS(CBitmap)));

    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&red);
    EXPECT_EQ(oldPen->m_hObject, ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(oldPen), &red);  // attached wrappers come back as themselves
    CGdiObject* prevBrush = dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(prevBrush->m_hObject, ::GetStockObject(WHITE_BRUSH));

    dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(19, 19), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));  // kept
    // Covers columns 2 to 7 and rows 2 to 6. The second colour owns the right column and bottom
    // row, including the corners (7,2) and (2,6); the inside and column 8 stay blue.
    dc.Draw3dRect(2, 2, 6, 5, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(6, 2), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(7, 2), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(7, 6), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 6), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(8, 2), RGB(0, 0, 255));

    CFont font;
    // The size is in tenths of a point: 100 gives 10 * 96 / 72 = 13.3, so 13 pixels.
    ASSERT_TRUE(font.CreatePointFont(100, "Arial", &dc));
    CFont* oldFont = dc.SelectObject(&font);
    CSize ext = dc.GetTextExtent(CString("Hello"));
    SIZE raw{};
    ::GetTextExtentPoint32A(dc, "Hello", 5, &raw);
    EXPECT_EQ(ext, CSize(raw));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);  // 10 points at 96 dpi
    // font and bmp are destroyed before dc, being declared later, so both must be deselected
    // first.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBmp);
    // Comes last because the temporary wrappers, such as oldBmp, are invalid afterwards.
    CGdiObject::DeleteTempMap();
}
