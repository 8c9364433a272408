// Property sheets on screen, driven like a user with Qt's test input: a page that keeps a
// slider, an edit and a spin in step with a value of the "board", a refused value that keeps its
// page, Apply and OK reaching every page made so far, Cancel putting the start values back, the
// sheet's texts in the machine's language, the buttons a program moves, renames and hides, and a
// modeless sheet whose keys pass through IsDialogMessage. Runs offscreen, and on an X display
// when QT_QPA_PLATFORM says xcb.
#include <afxdlgs.h>

#include "guitest.h"
#include "usertest.h"

#include <win32test/msgbox.h>
#include <win32x/input.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sheetids.h"

namespace {

class CSheetApp : public CWinApp { };

CSheetApp theApp;

// What the pages change at once and what happened to them, in order.
struct Board {
    int level = 100;
    int option = 0;
};
Board g_board;
std::vector<std::string> g_log;

// A page as the configuration pages are: the slider, the edit and the spin show one value, every
// change goes to the board at once; Apply keeps it, Cancel writes the start value back.
class CLevelPage : public CPropertyPage {
public:
    CLevelPage() : CPropertyPage(IDD_LEVEL) { }
    int m_value = 0;
    int m_start = 0;
    CSliderCtrl m_slider;
    CSpinButtonCtrl m_spin;
    bool m_loading = true;  // the spin fills its buddy while the page is made

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_SLIDER, m_slider);
        DDX_Control(pDX, IDC_SPIN, m_spin);
        DDX_Slider(pDX, IDC_SLIDER, m_value);
        DDX_Text(pDX, IDC_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 0, 255);
    }
    BOOL OnInitDialog() override
    {
        m_loading = true;
        m_slider.SubclassDlgItem(IDC_SLIDER, this);
        m_spin.SubclassDlgItem(IDC_SPIN, this);
        m_slider.SetRange(0, 255);
        m_spin.SetRange(0, 255);
        m_value = m_start = g_board.level;
        CPropertyPage::OnInitDialog();
        m_spin.SetPos(m_value);
        m_loading = false;
        return TRUE;
    }
    BOOL OnSetActive() override
    {
        g_log.push_back("active:level");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override
    {
        g_log.push_back("apply:level");
        m_start = m_value;
        return CPropertyPage::OnApply();
    }
    void OnCancel() override
    {
        g_log.push_back("cancel:level");
        g_board.level = m_start;
    }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar* pBar)
    {
        if (reinterpret_cast<CWnd*>(pBar) != &m_slider)
            return;
        m_value = m_slider.GetPos();
        g_board.level = m_value;
        m_loading = true;
        SetDlgItemInt(IDC_VALUE, static_cast<UINT>(m_value));
        m_spin.SetPos(m_value);
        m_loading = false;
        GetDlgItem(IDC_VALUE)->UpdateWindow();
        SetModified();
    }
    afx_msg void OnValueChange()
    {
        if (m_loading)
            return;
        BOOL ok = FALSE;
        int v = static_cast<int>(GetDlgItemInt(IDC_VALUE, &ok));
        if (!ok || v < 0 || v > 255)
            return;  // not taken; the exchange refuses it when the page is left
        m_value = v;
        g_board.level = v;
        m_slider.SetPos(v);
        SetModified();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLevelPage, CPropertyPage)
ON_WM_HSCROLL()
ON_EN_CHANGE(IDC_VALUE, OnValueChange)
END_MESSAGE_MAP()

class COtherPage : public CPropertyPage {
public:
    COtherPage() : CPropertyPage(IDD_OTHER) { }
    BOOL OnSetActive() override
    {
        g_log.push_back("active:other");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override
    {
        g_log.push_back("apply:other");
        return CPropertyPage::OnApply();
    }
    void OnCancel() override { g_log.push_back("cancel:other"); }
};

class CBigPage : public CPropertyPage {
public:
    CBigPage() : CPropertyPage(IDD_BIG) { }
};

// The sheet with both pages and no help.
class CTestSheet : public CPropertySheet {
public:
    CTestSheet() : CPropertySheet("Settings")
    {
        m_psh.dwFlags &= ~PSH_HASHELP;
        level.m_psp.dwFlags &= ~PSP_HASHELP;
        other.m_psp.dwFlags &= ~PSP_HASHELP;
        AddPage(&level);
        AddPage(&other);
    }
    CLevelPage level;
    COtherPage other;
};

using guitest::Script;

// A point of a window in the sheet's client area, where the sheet's form takes the mouse.
QPoint InSheet(HWND sheet, HWND w, POINT p)
{
    ::MapWindowPoints(w, sheet, &p, 1);
    return QPoint(p.x, p.y);
}

QPoint CentreIn(HWND sheet, HWND w)
{
    RECT r{};
    ::GetClientRect(w, &r);
    return InSheet(sheet, w, POINT{r.right / 2, r.bottom / 2});
}

QWidget* Form(CWnd& sheet)
{
    return winqt::FormWidget(sheet.m_hWnd);
}

void Click(CPropertySheet& sheet, int id)
{
    QTest::mouseClick(Form(sheet), Qt::LeftButton, Qt::NoModifier, CentreIn(sheet.m_hWnd, ::GetDlgItem(sheet.m_hWnd, id)));
}

void ClickTab(CPropertySheet& sheet, int i)
{
    RECT r{};
    sheet.GetTabControl()->GetItemRect(i, &r);
    QTest::mouseClick(Form(sheet), Qt::LeftButton, Qt::NoModifier,
                      InSheet(sheet.m_hWnd, sheet.GetTabControl()->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
}

std::string TextOf(HWND h)
{
    char text[256] = {};
    ::GetWindowTextA(h, text, sizeof text);
    return text;
}

std::string TabText(CTabCtrl* tab, int i)
{
    char text[128] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    tab->GetItem(i, &item);
    return text;
}

bool Shown(const CWnd& w)
{
    return w.m_hWnd && ::IsWindowVisible(w.m_hWnd);
}

RECT RectIn(HWND parent, HWND w)
{
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class SheetsOnScreen : public usertest::UserTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "mfc_sheet_tests";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        win32::detail::ResetKeyboardState();
        g_board = Board{};
        g_log.clear();
    }
    void TearDown() override
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }

    // The program's own loop for a modeless sheet until done holds (ten seconds at most).
    bool RunLoop(const std::function<bool()>& done)
    {
        DWORD start = ::GetTickCount();
        while (!done() && ::GetTickCount() - start < 10000) {
            MSG m;
            if (::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
                AfxGetThread()->PumpMessage();
            else
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return done();
    }
};

TEST_F(SheetsOnScreen, SliderEditAndSpinStayInStepAndCancelPutsTheStartValuesBack)
{
    SetLanguage(1033);
    CTestSheet sheet;
    CLevelPage& page = sheet.level;
    Script s;
    RECT thumb{};
    QPoint from;
    s.then([&] { return Shown(page); }, [&] {
        // The second page is not made before it is shown.
        EXPECT_EQ(sheet.other.m_hWnd, nullptr);
        EXPECT_EQ(TextOf(page.GetDlgItem(IDC_VALUE)->m_hWnd), "100");
        EXPECT_EQ(page.m_slider.GetPos(), 100);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
        page.m_slider.GetThumbRect(&thumb);
        from = InSheet(sheet.m_hWnd, page.m_slider.m_hWnd, POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
        QTest::mousePress(Form(sheet), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Form(sheet), from + QPoint(20, 0));
        QTest::mouseMove(Form(sheet), from + QPoint(40, 0));
    });
    // While the button is still down, the edit, the spin and the board follow the thumb.
    s.then([&] { return page.m_slider.GetPos() > 110; }, [&] {
        int pos = page.m_slider.GetPos();
        EXPECT_EQ(TextOf(page.GetDlgItem(IDC_VALUE)->m_hWnd), std::to_string(pos));
        EXPECT_EQ(page.m_spin.GetPos(), pos);
        EXPECT_EQ(g_board.level, pos);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
        QTest::mouseRelease(Form(sheet), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
        // The spin's upper arrow: one more, in the edit and on the slider.
        RECT r{};
        ::GetClientRect(page.m_spin.m_hWnd, &r);
        QTest::mouseClick(Form(sheet), Qt::LeftButton, Qt::NoModifier,
                          InSheet(sheet.m_hWnd, page.m_spin.m_hWnd, POINT{r.right / 2, r.bottom / 4}));
    });
    int afterDrag = 0;
    s.then([&] { return g_board.level == page.m_slider.GetPos() && page.m_spin.GetPos() != 0 &&
                        TextOf(page.GetDlgItem(IDC_VALUE)->m_hWnd) == std::to_string(page.m_slider.GetPos()) &&
                        page.m_slider.GetPos() > 110 && !::GetCapture(); },
           [&] {
               afterDrag = page.m_slider.GetPos();
               ClickTab(sheet, 1);
           });
    s.then([&] { return Shown(sheet.other); }, [&] {
        EXPECT_FALSE(::IsWindowVisible(page.m_hWnd));  // kept, hidden
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        Click(sheet, IDCANCEL);
    });
    s.start();
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_GT(afterDrag, 110);
    EXPECT_EQ(g_board.level, 100);
    EXPECT_EQ(g_log, (std::vector<std::string>{"active:level", "active:other", "cancel:level", "cancel:other"}));
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(SheetsOnScreen, ARefusedValueKeepsItsPageAndApplyAndOkReachEveryPageMadeSoFar)
{
    SetLanguage(1033);
    win32test::ScriptedMessageBoxes boxes;
    CTestSheet sheet;
    CLevelPage& page = sheet.level;
    HWND edit = nullptr;
    Script s;
    auto typeInto = [&](const char* text) {
        // The edit chosen as the dialog keyboard chooses it (its text selected), then typed over.
        ::SendMessageA(page.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        QTest::keyClicks(Form(sheet), text);
    };
    s.then([&] { return Shown(page); }, [&] { ClickTab(sheet, 1); });
    s.then([&] { return Shown(sheet.other); }, [&] { ClickTab(sheet, 0); });
    s.then([&] { return Shown(page); }, [&] {
        edit = page.GetDlgItem(IDC_VALUE)->m_hWnd;
        typeInto("300");
    });
    s.then([&] { return TextOf(edit) == "300"; }, [&] {
        EXPECT_EQ(g_board.level, 30);  // "3" and "30" were taken, "300" is not
        Click(sheet, ID_APPLY_NOW);
    });
    s.then([&] { return boxes.boxes().size() == 1; }, [&] {
        EXPECT_EQ(boxes.boxes()[0].text, "Please enter an integer between 0 and 255.");
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(::GetFocus(), edit);
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "apply:level"), 0);
        // A tab is refused too while the value stands.
        ClickTab(sheet, 1);
    });
    s.then([&] { return boxes.boxes().size() == 2; }, [&] {
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(::IsWindowVisible(page.m_hWnd));
        typeInto("42");
    });
    s.then([&] { return TextOf(edit) == "42"; }, [&] { Click(sheet, ID_APPLY_NOW); });
    s.then([&] { return !::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)); }, [&] {
        EXPECT_EQ(page.m_start, 42);
        // Enter: the default button, OK.
        ::SendMessageA(page.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        QTest::keyClick(Form(sheet), Qt::Key_Return);
    });
    s.start();
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(page.m_value, 42);
    EXPECT_EQ(g_board.level, 42);
    EXPECT_EQ(g_log, (std::vector<std::string>{"active:level", "active:other", "active:level", "apply:level",
                                                "apply:other", "apply:level", "apply:other"}));
}

// A sheet laid out as the clip information sheet is: one "&Close" button where Apply was.
class CCloseSheet : public CPropertySheet {
public:
    CCloseSheet() : CPropertySheet("take1.avi Properties")
    {
        m_psh.dwFlags &= ~PSH_HASHELP;
        other.m_psp.dwFlags &= ~PSP_HASHELP;
        AddPage(&other);
    }
    BOOL OnInitDialog() override
    {
        BOOL r = CPropertySheet::OnInitDialog();
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
        CWnd* apply = GetDlgItem(ID_APPLY_NOW);
        if (apply) {
            applyRect = RectIn(m_hWnd, apply->m_hWnd);
            CWnd* cancel = GetDlgItem(IDCANCEL);
            cancel->MoveWindow(applyRect.left, applyRect.top, applyRect.right - applyRect.left,
                               applyRect.bottom - applyRect.top);
            cancel->SetWindowText("&Close");
            cancel->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            SendMessage(DM_SETDEFID, IDCANCEL);
            apply->ShowWindow(SW_HIDE);
        }
        return r;
    }
    COtherPage other;
    RECT applyRect{};
};

TEST_F(SheetsOnScreen, CancelMovedOntoApplyAsCloseIsTheDefaultAndEnterEndsTheSheetThroughIt)
{
    SetLanguage(1033);
    CCloseSheet sheet;
    // Shown twice: each run makes the window and its page again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        g_log.clear();
        Script s;
        RECT cancel{};
        bool okShown = true, applyShown = true, helpThere = true;
        std::string text;
        s.then([&] { return Shown(sheet.other); }, [&] {
            cancel = RectIn(sheet.m_hWnd, ::GetDlgItem(sheet.m_hWnd, IDCANCEL));
            text = TextOf(::GetDlgItem(sheet.m_hWnd, IDCANCEL));
            okShown = ::IsWindowVisible(::GetDlgItem(sheet.m_hWnd, IDOK));
            applyShown = ::IsWindowVisible(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW));
            helpThere = ::GetDlgItem(sheet.m_hWnd, IDHELP) != nullptr;
            QTest::keyClick(Form(sheet), Qt::Key_Return);
        });
        s.start();
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(s.done(), s.size());
        EXPECT_TRUE(EqualRect(&cancel, &sheet.applyRect));
        EXPECT_GT(sheet.applyRect.right, sheet.applyRect.left);
        EXPECT_EQ(text, "&Close");
        EXPECT_FALSE(okShown);
        EXPECT_FALSE(applyShown);
        EXPECT_FALSE(helpThere);
        EXPECT_EQ(g_log, (std::vector<std::string>{"active:other", "cancel:other"}));
        EXPECT_EQ(sheet.other.m_hWnd, nullptr);
    }
}

// The sheet's buttons and pages' captions in the machine's language, and which buttons the
// flags leave: a modeless sheet with the default style, ended with Esc through the program's
// own loop.
TEST_F(SheetsOnScreen, ButtonsFollowTheFlagsAndTheLanguageInAModelessSheet)
{
    struct Case {
        int language;
        bool help, apply;
        std::vector<std::string> buttons;  // OK, Cancel, Apply, Help as present
        std::string levelTab, otherTab;
    } cases[] = {
        {1033, true, true, {"OK", "Cancel", "&Apply", "Help"}, "Level", "Other"},
        {1041, false, true, {"OK", "ｷｬﾝｾﾙ", "適用(&A)"}, "レベル", "その他"},
        {1033, false, false, {"OK", "Cancel"}, "Level", "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        g_log.clear();
        CLevelPage level;
        COtherPage other;
        CPropertySheet sheet("Settings");
        if (!c.help) {
            sheet.m_psh.dwFlags &= ~PSH_HASHELP;
            level.m_psp.dwFlags &= ~PSP_HASHELP;
            other.m_psp.dwFlags &= ~PSP_HASHELP;
        }
        if (!c.apply)
            sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        sheet.AddPage(&level);
        sheet.AddPage(&other);
        ASSERT_TRUE(sheet.Create());
        EXPECT_TRUE(::IsWindowVisible(sheet.m_hWnd));
        EXPECT_TRUE(sheet.GetStyle() & WS_CAPTION);
        std::vector<std::string> buttons;
        RECT last{};
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
            HWND b = ::GetDlgItem(sheet.m_hWnd, id);
            if (!b)
                continue;
            buttons.push_back(TextOf(b));
            RECT r = RectIn(sheet.m_hWnd, b);
            EXPECT_GT(r.left, last.right) << id;  // one row, left to right
            last = r;
        }
        EXPECT_EQ(buttons, c.buttons);
        CTabCtrl* tab = sheet.GetTabControl();
        ASSERT_TRUE(tab);
        EXPECT_EQ(TabText(tab, 0), c.levelTab);
        EXPECT_EQ(TabText(tab, 1), c.otherTab);
        EXPECT_EQ(TextOf(sheet.m_hWnd), "Settings");
        // The buttons lie under the tabs, right-aligned with them.
        RECT tabs = RectIn(sheet.m_hWnd, tab->m_hWnd);
        EXPECT_LT(tabs.bottom, last.top);
        EXPECT_EQ(last.right, tabs.right);

        // Esc goes through IsDialogMessage to Cancel: the pages are told and the window goes.
        ::SendMessageA(level.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(level.GetDlgItem(IDC_VALUE)->m_hWnd), TRUE);
        QTest::keyClick(Form(sheet), Qt::Key_Escape);
        EXPECT_TRUE(RunLoop([&] { return sheet.m_hWnd == nullptr; }));
        EXPECT_EQ(g_log, (std::vector<std::string>{"active:level", "cancel:level"}));
    }
}

// The dialog keyboard of a modeless sheet from the program's own loop: Tab goes from the tabs
// through the shown page's controls to the buttons, arrows and mnemonics act inside the page,
// Enter in a page is OK.
TEST_F(SheetsOnScreen, TabArrowsAndMnemonicsReachTheControlsOfTheShownPage)
{
    SetLanguage(1033);
    CTestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    CLevelPage& level = sheet.level;
    COtherPage& other = sheet.other;
    auto focusAfter = [&](Qt::Key key, Qt::KeyboardModifiers mods, HWND want) {
        QTest::keyClick(Form(sheet), key, mods);
        return RunLoop([&] { return ::GetFocus() == want; });
    };
    ::SetFocus(sheet.GetTabControl()->m_hWnd);
    EXPECT_TRUE(focusAfter(Qt::Key_Tab, Qt::NoModifier, level.m_slider.m_hWnd));
    EXPECT_TRUE(focusAfter(Qt::Key_Tab, Qt::NoModifier, level.GetDlgItem(IDC_VALUE)->m_hWnd));
    EXPECT_TRUE(focusAfter(Qt::Key_Tab, Qt::NoModifier, ::GetDlgItem(sheet.m_hWnd, IDOK)));
    EXPECT_TRUE(focusAfter(Qt::Key_Tab, Qt::ShiftModifier, level.GetDlgItem(IDC_VALUE)->m_hWnd));

    ASSERT_TRUE(sheet.SetActivePage(1));
    ::SendMessageA(other.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(other.GetDlgItem(IDC_FIRST)->m_hWnd), TRUE);
    EXPECT_TRUE(focusAfter(Qt::Key_Down, Qt::NoModifier, other.GetDlgItem(IDC_SECOND)->m_hWnd));
    EXPECT_EQ(other.IsDlgButtonChecked(IDC_SECOND), UINT(BST_CHECKED));
    QTest::keyClick(Form(sheet), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(RunLoop([&] { return other.IsDlgButtonChecked(IDC_OPTION) == BST_CHECKED; }));

    QTest::keyClick(Form(sheet), Qt::Key_Return);
    EXPECT_TRUE(RunLoop([&] { return sheet.m_hWnd == nullptr; }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"active:level", "active:other", "apply:level", "apply:other"}));
}

// The display area holds the largest page, every page is laid over it, and a page's icon comes
// from its module's resources.
TEST_F(SheetsOnScreen, TheLargestPageSizesTheSheetAndPagesShowTheirIcons)
{
    SetLanguage(1033);
    CLevelPage level;
    CBigPage big;
    level.m_psp.dwFlags |= PSP_USEICONID;
    level.m_psp.pszIcon = MAKEINTRESOURCE(IDI_LEVEL);
    CPropertySheet sheet("Sizes");
    sheet.AddPage(&level);
    sheet.AddPage(&big);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(1), &big);
    ASSERT_TRUE(sheet.SetActivePage(1));  // before the window: the first page shown
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(sheet.GetActivePage(), &big);
    EXPECT_EQ(level.m_hWnd, nullptr);

    RECT bigUnits{0, 0, 260, 140};
    ::MapDialogRect(big.m_hWnd, &bigUnits);
    CTabCtrl* tab = sheet.GetTabControl();
    RECT area = RectIn(sheet.m_hWnd, tab->m_hWnd);
    tab->AdjustRect(FALSE, &area);
    EXPECT_GE(area.right - area.left, bigUnits.right);
    EXPECT_GE(area.bottom - area.top, bigUnits.bottom);
    RECT page = RectIn(sheet.m_hWnd, big.m_hWnd);
    EXPECT_TRUE(EqualRect(&page, &area));
    EXPECT_TRUE(big.GetStyle() & WS_CHILD);
    EXPECT_TRUE(big.GetExStyle() & WS_EX_CONTROLPARENT);
    EXPECT_FALSE(big.GetStyle() & WS_CAPTION);

    HIMAGELIST images = tab->GetImageList();
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageList_GetImageCount(images), 1);
    TCITEM item{};
    item.mask = TCIF_IMAGE;
    tab->GetItem(0, &item);
    EXPECT_EQ(item.iImage, 0);
    item.iImage = 7;
    tab->GetItem(1, &item);
    EXPECT_EQ(item.iImage, -1);

    // Shown by the program, then removed: the other page is shown in its place.
    ASSERT_TRUE(sheet.SetActivePage(&level));
    RECT levelRect = RectIn(sheet.m_hWnd, level.m_hWnd);
    EXPECT_TRUE(EqualRect(&levelRect, &area));
    sheet.RemovePage(&level);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(level.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetActivePage(), &big);
    EXPECT_TRUE(::IsWindowVisible(big.m_hWnd));
    EXPECT_EQ(tab->GetItemCount(), 1);
    sheet.DestroyWindow();
    EXPECT_EQ(big.m_hWnd, nullptr);
}

}  // namespace

