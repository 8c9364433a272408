// CWnd: the object attached before the first message, message maps with cracked arguments,
// commands and notifications with reflection, subclassing, temporary objects, the
// PreTranslateMessage chain, the end of a window's life.
#include <afxwin.h>

#include <win32x/windows.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kClass = "WndTestClass";
// The number is known only at run time, so SetUp fills it in before a test creates a window or
// sends this message.
UINT g_registered = 0;

// Handlers log their name and cracked arguments as one text in seen, and the tests compare those
// texts for order and content. A handler that logs nothing is invisible to the tests.
class CTestWnd : public CWnd {
public:
    std::vector<std::string> seen;
    // The first non-null m_hWnd that WindowProc met; later messages leave it alone.
    HWND handleAtFirstMessage = nullptr;
    bool deleted = false;
    // Optional and owned by the test: the bool it points to must live until the window is
    // destroyed. Null means that nobody is asking.
    bool* deletedFlag = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (!handleAtFirstMessage)
            handleAtFirstMessage = m_hWnd;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The tests keep these objects on the stack, so the end of the window is recorded here and the
    // object is not deleted.
    void PostNcDestroy() override
    {
        seen.push_back("postncdestroy");
        if (deletedFlag)
            *deletedFlag = true;
    }
    // TRUE means the message is used up and must not be dispatched. Only the press of Escape is
    // taken; any other message gets FALSE, which lets the search go on.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
            seen.push_back("pretranslate");
            return TRUE;
        }
        return FALSE;
    }

    // The base result is passed on because -1 from this handler would make the creation fail.
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        seen.push_back(std::string("create ") + cs->lpszName);
        return CWnd::OnCreate(cs);
    }
    // Raises the smallest width to 250, above the 100 that the first test asks for, so the effect
    // shows in the size of the created window. The smallest height stays as it came.
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mm)
    {
        seen.push_back("minmax");
        mm->ptMinTrackSize.x = 250;
    }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        seen.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnLButtonDown(UINT flags, CPoint pt)
    {
        seen.push_back("down " + std::to_string(flags) + " " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint pt)
    {
        seen.push_back("wheel " + std::to_string(delta) + " " + std::to_string(pt.x));
        return TRUE;
    }
    afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags)
    {
        seen.push_back("key " + std::to_string(ch) + " " + std::to_string(rep) + " " + std::to_string(flags));
    }
    // Comparing w with this shows whether the handle in wParam was turned back into this very
    // object and not into a temporary one.
    afx_msg BOOL OnSetCursor(CWnd* w, UINT hit, UINT msg)
    {
        seen.push_back("cursor " + std::to_string(w == this) + " " + std::to_string(hit) + " " + std::to_string(msg));
        return TRUE;
    }
    afx_msg void OnActivateApp(BOOL active, DWORD)
    {
        seen.push_back("activateapp " + std::to_string(active));
    }
    // 77 is a value the default procedure does not give for this message, so the result alone
    // tells whether the map was used.
    afx_msg LRESULT OnPrivate(WPARAM w, LPARAM l)
    {
        seen.push_back("private " + std::to_string(w) + " " + std::to_string(l));
        return 77;
    }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM)
    {
        seen.push_back("registered " + std::to_string(w));
        return 5;
    }
    afx_msg void OnOpen() { seen.push_back("open"); }
    afx_msg void OnRange(UINT id) { seen.push_back("range " + std::to_string(id)); }
    afx_msg void OnOkClicked() { seen.push_back("ok clicked"); }
    afx_msg void OnListChange() { seen.push_back("list changed"); }
    // What is stored through result becomes the return value of the WM_NOTIFY message.
    afx_msg void OnItemNotify(NMHDR* nm, LRESULT* result)
    {
        seen.push_back("notify " + std::to_string(nm->code));
        *result = 9;
    }

    DECLARE_MESSAGE_MAP()
};

// The range entry includes both of its ends, 200 and 210. A command or notification without an
// entry here logs nothing.
BEGIN_MESSAGE_MAP(CTestWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_WM_ACTIVATEAPP()
    ON_MESSAGE(WM_USER + 5, OnPrivate)
    ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
    ON_COMMAND(100, OnOpen)
    ON_COMMAND_RANGE(200, 210, OnRange)
    ON_BN_CLICKED(IDOK, OnOkClicked)
    ON_LBN_SELCHANGE(300, OnListChange)
    ON_NOTIFY(-12, 400, OnItemNotify)
END_MESSAGE_MAP()

// A control that takes its own clicks (reflection).
class CSelfButton : public CWnd {
public:
    int clicks = 0;
    afx_msg void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class Wnd : public win32test::MachineRootTest {
protected:
    // The class has DefWindowProcA as its procedure, so what a message map leaves over ends in the
    // system's default handling.
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        ASSERT_TRUE(RegisterClassA(&wc));
        g_registered = RegisterWindowMessageA("WndTest.Registered");
    }
};

TEST_F(Wnd, ObjectIsAttachedBeforeTheFirstMessageAndHandlersGetCrackedArguments)
{
    CTestWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, "main", WS_OVERLAPPEDWINDOW, 10, 10, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(w.m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    ASSERT_GE(w.seen.size(), 3u);
    EXPECT_EQ(w.seen[0], "minmax");  // WM_GETMINMAXINFO comes before WM_NCCREATE, and is seen
    EXPECT_EQ(w.seen[1], "create main");
    EXPECT_EQ(w.handleAtFirstMessage, w.m_hWnd);
    RECT rc;
    win32::detail::GetWindowRectState(w.m_hWnd, rc);
    EXPECT_EQ(rc.right - rc.left, 250);  // the handler's limit held at creation
    // Creation has logged entries of its own; they are dropped so that the cases below start from
    // an empty log.
    w.seen.clear();

    // One message, the text its handler must log and the value SendMessage must return. The words
    // are packed as the system packs them: MK_LBUTTON | MK_SHIFT is 1 | 4 = 5, an x of -5 travels
    // as 0xFFFB and must come back signed, and 0x003B0001 splits into a repeat count of 1 and
    // flags of 0x3B = 59.
    struct Case {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        std::string want;
        LRESULT result;
    } cases[] = {
        {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), "size 2 640x480", 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-5, 7), "down 5 -5,7", 0},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, -240), MAKELPARAM(300, 200), "wheel -240 300", 1},
        {WM_KEYDOWN, VK_F1, 0x003B0001, "key 112 1 59", 0},
        {WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MBUTTONDOWN), "cursor 0 1 519", 1},
        {WM_ACTIVATEAPP, TRUE, 0, "activateapp 1", 0},
        {WM_USER + 5, 3, 4, "private 3 4", 77},
        {g_registered, 8, 0, "registered 8", 5},
    };
    for (auto& c : cases) {
        w.seen.clear();
        // WM_SETCURSOR carries a window handle in wParam, so the table's 0 is replaced by the real
        // handle here, and the expected text by the one for w == this.
        WPARAM wp = c.msg == WM_SETCURSOR ? reinterpret_cast<WPARAM>(w.m_hWnd) : c.wp;
        EXPECT_EQ(::SendMessageA(w.m_hWnd, c.msg, wp, c.lp), c.result) << c.want;
        // Exactly one entry: the message reached one logging handler, once.
        ASSERT_EQ(w.seen.size(), 1u) << c.want;
        EXPECT_EQ(w.seen[0], c.msg == WM_SETCURSOR ? "cursor 1 1 519" : c.want);
    }
    // A message the map does not name goes to the default procedure.
    EXPECT_EQ(::SendMessageA(w.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 4);
    w.DestroyWindow();
}

TEST_F(Wnd, CommandsAndNotificationsFindTheirEntriesAndControlsTakeReflectedOnes)
{
    CTestWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, "commands", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CSelfButton button;
    ASSERT_TRUE(button.Create(kClass, "button", WS_VISIBLE, RECT{0, 0, 10, 10}, &w, 501));
    // This child has no CWnd object, so there is nothing to reflect to and its notifications are
    // left to the parent's map.
    HWND plain = ::CreateWindowExA(0, kClass, "list", WS_CHILD, 0, 0, 5, 5, w.m_hWnd,
                                   reinterpret_cast<HMENU>(300), nullptr, nullptr);
    w.seen.clear();
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(100, 0), 0);                 // a menu command
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(205, 0), 0);                 // within the range
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(211, 0), 0);                 // beyond it: nobody
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)plain);
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(300, LBN_SELCHANGE), (LPARAM)plain);
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(300, LBN_DBLCLK), (LPARAM)plain);  // no entry
    // Six messages give four entries: 211 lies past the range, and LBN_DBLCLK differs from the
    // code in the entry for 300.
    EXPECT_EQ(w.seen, (std::vector<std::string>{"open", "range 205", "ok clicked", "list changed"}));

    // The button handles its own click; its parent's map never sees it.
    w.seen.clear();
    ::SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)button.m_hWnd);
    // The message carried IDOK although the button's own id is 501: reflection goes by the window
    // handle in lParam. The parent has an entry for IDOK, so without reflection it would have
    // logged the click.
    EXPECT_EQ(button.clicks, 1);
    EXPECT_TRUE(w.seen.empty());

    NMHDR nm{plain, 400, static_cast<UINT>(-12)};
    EXPECT_EQ(::SendMessageA(w.m_hWnd, WM_NOTIFY, 400, (LPARAM)&nm), 9);
    // The code field is unsigned, so -12 is logged as 4294967284.
    EXPECT_EQ(w.seen, (std::vector<std::string>{"notify " + std::to_string(static_cast<UINT>(-12))}));
    w.DestroyWindow();
}

TEST_F(Wnd, SubclassedWindowsPassWhatTheMapLeavesToTheirOldProcedure)
{
    // Static, because a lambda used as a window procedure cannot capture a local variable.
    static int oldCalls = 0;
    WNDCLASSA wc{};
    wc.lpszClassName = "WndTestOld";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 9) {
            ++oldCalls;
            return 123;
        }
        return DefWindowProcA(h, m, wp, lp);
    };
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND parent = ::CreateWindowExA(0, kClass, "dialog", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, here 42, by which
    // SubclassDlgItem finds it.
    HWND item = ::CreateWindowExA(0, "WndTestOld", "item", WS_CHILD, 0, 0, 5, 5, parent, reinterpret_cast<HMENU>(42),
                                  nullptr, nullptr);
    // The parent has no permanent object, so this one is a temporary of the library. The test must
    // not delete it, nor use the pointer after the OnIdle call below.
    CWnd* temp = CWnd::FromHandle(parent);
    ASSERT_TRUE(temp);
    EXPECT_EQ(CWnd::FromHandle(parent), temp);  // the same temporary until idle time
    EXPECT_EQ(CWnd::FromHandlePermanent(parent), nullptr);

    CTestWnd sub;
    ASSERT_TRUE(sub.SubclassDlgItem(42, temp));
    EXPECT_EQ(sub.m_hWnd, item);
    EXPECT_EQ(::SendMessageA(item, WM_USER + 9, 0, 0), 123);  // not in the map: the old procedure
    EXPECT_EQ(::SendMessageA(item, WM_USER + 5, 1, 2), 77);   // in the map
    EXPECT_EQ(oldCalls, 1);
    EXPECT_EQ(sub.UnsubclassWindow(), item);
    // The same message gave 77 while subclassed; now the class's own procedure hands it to
    // DefWindowProcA, which returns 0.
    EXPECT_EQ(::SendMessageA(item, WM_USER + 5, 1, 2), 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(item), nullptr);

    CWinThread idle;
    idle.OnIdle(0);  // temporaries go at idle time
    EXPECT_EQ(CWnd::FromHandlePermanent(parent), nullptr);
    ::DestroyWindow(parent);
}

TEST_F(Wnd, PreTranslateRunsUpTheParentsAndTheEndDetachesThenCallsPostNcDestroy)
{
    CTestWnd top;
    ASSERT_TRUE(top.CreateEx(0, kClass, "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // A plain CWnd that does not take Escape itself, so the message has to climb to its parent to
    // be consumed.
    CWnd child;
    ASSERT_TRUE(child.Create(kClass, "child", WS_VISIBLE, RECT{0, 0, 10, 10}, &top, 7));
    MSG esc{child.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    MSG other{child.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {}};
    CWinThread thread;
    EXPECT_TRUE(thread.PreTranslateMessage(&esc));
    EXPECT_FALSE(thread.PreTranslateMessage(&other));
    EXPECT_EQ(top.seen.back(), "pretranslate");

    bool gone = false;
    top.deletedFlag = &gone;
    // Kept aside because m_hWnd is cleared by the destruction, while the lookup at the end still
    // needs the old value.
    HWND h = top.m_hWnd;
    EXPECT_TRUE(top.DestroyWindow());
    EXPECT_TRUE(gone);
    EXPECT_EQ(top.m_hWnd, nullptr);
    // Destroying a parent destroys its children, and their objects are detached as well.
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(Wnd, CenterWindowPlacesOverTheOwner)
{
    CWnd owner, box;
    ASSERT_TRUE(owner.CreateEx(0, kClass, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(box.CreateEx(0, kClass, "box", WS_POPUP, 0, 0, 100, 50, owner.m_hWnd, nullptr));
    box.CenterWindow();
    RECT rc;
    win32::detail::GetWindowRectState(box.m_hWnd, rc);
    // The box starts at 0, 0, so these values come from the centring: 100 + 150 = 250 across and
    // 100 + 125 = 225 down.
    EXPECT_EQ(rc.left, 100 + (400 - 100) / 2);
    EXPECT_EQ(rc.top, 100 + (300 - 50) / 2);
    // The owned box goes first, since destroying the owner would take the box with it.
    box.DestroyWindow();
    owner.DestroyWindow();
}

}  // namespace
