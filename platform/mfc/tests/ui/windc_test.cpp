// The device contexts of a window: a paint handler's CPaintDC draws the part to be painted and
// validates it; CClientDC reads and draws the client area at any time; CWindowDC includes the
// frame.
#include <afxwin.h>

#include "testroot.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kClass = "WindcTestClass";
constexpr COLORREF kRed = RGB(255, 0, 0);

class CPaintedWnd : public CWnd {
public:
    int paints = 0;
    RECT painted{};
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        painted = dc.m_ps.rcPaint;
        dc.FillSolidRect(&dc.m_ps.rcPaint, kRed);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class WindowDC : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        ASSERT_TRUE(RegisterClassA(&wc));
    }
};

TEST_F(WindowDC, APaintHandlerDrawsThroughItsPaintDCAndLeavesNothingToPaint)
{
    CPaintedWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, "paint", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20, 160, 120, nullptr,
                           nullptr));
    CRect client;
    ::GetClientRect(w.m_hWnd, &client);
    ::InvalidateRect(w.m_hWnd, nullptr, TRUE);
    ASSERT_TRUE(::UpdateWindow(w.m_hWnd));
    EXPECT_GE(w.paints, 1);
    EXPECT_EQ(CRect(w.painted), client);
    RECT left{};
    EXPECT_FALSE(::GetUpdateRect(w.m_hWnd, &left, FALSE));  // EndPaint validated it

    {
        CClientDC dc(&w);
        EXPECT_EQ(dc.GetPixel(0, 0), kRed);
        EXPECT_EQ(dc.GetPixel(client.right - 1, client.bottom - 1), kRed);
        dc.SetPixel(3, 4, RGB(0, 0, 255));
    }
    {
        CClientDC again(&w);
        EXPECT_EQ(again.GetPixel(3, 4), RGB(0, 0, 255));
    }
    // The window DC starts at the frame: the client's first pixel lies the frame and caption in.
    {
        CWindowDC dc(&w);
        CRect window;
        ::GetWindowRect(w.m_hWnd, &window);
        CPoint origin(0, 0);
        ::ClientToScreen(w.m_hWnd, &origin);
        EXPECT_EQ(dc.GetPixel(origin.x - window.left + 3, origin.y - window.top + 4), RGB(0, 0, 255));
    }
    w.DestroyWindow();
}

}  // namespace
