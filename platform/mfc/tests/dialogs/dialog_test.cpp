// CDialog: data exchange through a modal run with the keyboard and a refused value, the range
// prompt in the machine's language, AfxMessageBox's caption, and a library's dialogs in the
// library's module state.
#include <afxwin.h>

#include <win32test/msgbox.h>
#include <win32x/input.h>

#include "dlgids.h"
#include "testcontrols.h"
#include "testroot.h"
#include "usertest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

class CTestApp : public CWinApp { };

CTestApp theApp;

void Type(HWND to, const std::string& keys)
{
    for (char c : keys)
        win32::detail::PostInputMessage(to, WM_KEYDOWN, static_cast<WPARAM>(c), 0, std::string(1, c));
}

void AltKey(HWND to, char c)
{
    win32::detail::PostInputMessage(
        to, WM_SYSKEYDOWN, static_cast<WPARAM>(c), 0, std::string(1, static_cast<char>(c - 'A' + 'a')));
}

// A dialog whose user chooses Batch with Alt+T, takes Audio off with a click, goes to In with
// Alt+I and types 9999, then Enter; after the refusal types 1234 over the selected text and
// presses Enter again.
class CDataDialog : public CDialog {
public:
    CDataDialog() : CDialog(IDD_DATA) { }
    int m_in = 5;
    int m_method = 1;
    int m_audio = 1;
    CString m_name = "clip";
    int m_offset = 1;
    int m_clip = 2;
    CStatic m_label;
    CComboBox m_offsets;
    CListBox m_clips;
    std::string initClipText;

    std::string initIn, initName;
    UINT initSeamless = 0, initAudio = 0;
    int initOffset = -9, initClip = -9;
    int oks = 0;
    int focusAfterRefusal = 0;
    bool openAfterRefusal = false;

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_LABEL, m_label);
        DDX_Radio(pDX, IDC_BATCH, m_method);
        DDX_Text(pDX, IDC_IN, m_in);
        DDV_MinMaxInt(pDX, m_in, 0, 1800);
        DDX_Check(pDX, IDC_AUDIO, m_audio);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDX_CBIndex(pDX, IDC_OFFSET, m_offset);
        DDX_LBIndex(pDX, IDC_CLIPS, m_clip);
    }
    BOOL OnInitDialog() override
    {
        // The lists are filled through their control objects before the exchange selects.
        m_offsets.SubclassDlgItem(IDC_OFFSET, this);
        m_clips.SubclassDlgItem(IDC_CLIPS, this);
        for (const char* s : {"-5", "0", "+5"}) {
            m_offsets.AddString(s);
            m_clips.AddString(s);
        }
        CDialog::OnInitDialog();
        CString s;
        GetDlgItemText(IDC_IN, s);
        initIn = s;
        GetDlgItemText(IDC_NAME, s);
        initName = s;
        initSeamless = IsDlgButtonChecked(IDC_SEAMLESS);
        initAudio = IsDlgButtonChecked(IDC_AUDIO);
        initOffset = m_offsets.GetCurSel();
        initClip = m_clips.GetCurSel();
        CString text;
        m_clips.GetText(2, text);
        initClipText = text;

        HWND edit = GetDlgItem(IDC_IN)->m_hWnd;
        AltKey(GetDlgItem(IDC_BATCH)->m_hWnd, 'T');
        ::PostMessageA(GetDlgItem(IDC_AUDIO)->m_hWnd, BM_CLICK, 0, 0);
        AltKey(GetDlgItem(IDC_BATCH)->m_hWnd, 'I');
        Type(edit, "9999");
        win32::detail::PostInputMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
        return TRUE;
    }
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
        if (oks == 1) {
            focusAfterRefusal = ::GetDlgCtrlID(::GetFocus());
            openAfterRefusal = ::IsWindowVisible(m_hWnd) != FALSE;
            HWND edit = GetDlgItem(IDC_IN)->m_hWnd;
            Type(edit, "1234");
            win32::detail::PostInputMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
        }
    }
};

class Dialogs : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        dlgtest::RegisterTestControls();
        win32::detail::ResetKeyboardState();
    }
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }
};

TEST_F(Dialogs, DataGoesToTheControlsAndComesBackCheckedWhenOkIsPressed)
{
    SetLanguage(1033);
    win32test::ScriptedMessageBoxes boxes;
    CDataDialog dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Filled from the members ...
    EXPECT_EQ(dlg.initIn, "5");
    EXPECT_EQ(dlg.initName, "clip");
    EXPECT_EQ(dlg.initSeamless, UINT(BST_CHECKED));
    EXPECT_EQ(dlg.initAudio, UINT(BST_CHECKED));
    EXPECT_EQ(dlg.initOffset, 1);
    EXPECT_EQ(dlg.initClip, 2);
    EXPECT_EQ(dlg.initClipText, "+5");
    // ... the first OK refused with the range prompt, the dialog kept open with the edit focused ...
    ASSERT_EQ(dlg.oks, 2);
    EXPECT_TRUE(dlg.openAfterRefusal);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Please enter an integer between 0 and 1800.");
    EXPECT_EQ(boxes.boxes()[0].caption, "Dialog Tests");
    EXPECT_TRUE(boxes.boxes()[0].style & MB_ICONEXCLAMATION);
    EXPECT_EQ(dlg.focusAfterRefusal, IDC_IN);
    // ... and read back from what the user did.
    EXPECT_EQ(dlg.m_in, 1234);
    EXPECT_EQ(dlg.m_method, 0);
    EXPECT_EQ(dlg.m_audio, 0);
    EXPECT_EQ(std::string(dlg.m_name), "clip");
    EXPECT_EQ(dlg.m_offset, 1);
    EXPECT_EQ(dlg.m_clip, 2);
    // The control object was attached to the label and let go with the window.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_label.m_hWnd, nullptr);
}

TEST_F(Dialogs, RangePromptSpeaksTheMachineLanguage)
{
    struct Case {
        int language;
        const char* text;
    } cases[] = {
        {1041, "0 から 1800 までの整数を入力してください。"},
        {1033, "Please enter an integer between 0 and 1800."},
        {2052, "请输入介于 0 和 1800 之间的整数。"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        win32test::ScriptedMessageBoxes boxes;
        CDataDialog dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.language;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.language;
        EXPECT_EQ(boxes.boxes()[0].text, c.text) << c.language;
    }
}

TEST_F(Dialogs, MessageBoxesCarryTheApplicationTitle)
{
    win32test::ScriptedMessageBoxes boxes;
    boxes.answer(IDNO);
    EXPECT_EQ(AfxMessageBox("Delete all?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(IDS_OWN), IDOK);
    auto seen = boxes.boxes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Dialog Tests");
    EXPECT_EQ(seen[0].text, "Delete all?");
    EXPECT_EQ(seen[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(seen[1].text, "String of the program");
    EXPECT_EQ(seen[1].style, UINT(MB_OK | MB_ICONEXCLAMATION));
}

using usertest::PumpUntil;

template <class F> F Proc(HMODULE module, const char* name)
{
    FARPROC p = GetProcAddress(module, name);
    F f;
    static_assert(sizeof f == sizeof p);
    memcpy(&f, &p, sizeof f);
    return f;
}

TEST_F(Dialogs, LibraryDialogsRunInTheLibrarysState)
{
    HMODULE lib = LoadLibraryA("MfcDlgLib.dll");
    ASSERT_TRUE(lib);
    auto run = Proc<INT_PTR (*)(char*, char*, int, BOOL*)>(lib, "RunLibraryDialog");
    auto splash = Proc<HWND (*)()>(lib, "ShowSplash");
    auto pokes = Proc<int (*)(BOOL*)>(lib, "SplashPokes");
    ASSERT_TRUE(run && splash && pokes);

    // The global dialog object, made at load, takes its template and strings from the library.
    char caption[128], own[128];
    BOOL ownApp = FALSE;
    EXPECT_EQ(run(caption, own, sizeof caption, &ownApp), IDC_ADD);
    EXPECT_STREQ(caption, "Dialog of the library");
    EXPECT_STREQ(own, "String of the library");
    EXPECT_TRUE(ownApp);

    // A modeless dialog of the library handles the messages of the program's pump in the
    // library's state; it is shown centred without taking activation.
    HWND active = ::GetActiveWindow();
    HWND s = splash();
    ASSERT_TRUE(s);
    EXPECT_TRUE(::IsWindowVisible(s));
    EXPECT_EQ(::GetActiveWindow(), active);
    EXPECT_TRUE(::GetWindowLongA(s, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r{};
    ::GetWindowRect(s, &r);
    EXPECT_LE(std::abs((r.left + r.right) / 2 - ::GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    // The picture control shows the library's bitmap (the stand-in controls draw nothing).
    HWND picture = ::GetDlgItem(s, IDC_PICTURE);
    ASSERT_TRUE(picture);
    if (!dlgtest::DataOf(picture)) {
        // Its rows bottom-up: white, black, grey on top; red, green, blue below.
        const COLORREF expected[2][3] = {
            {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}};
        auto shows = [&] {
            HDC dc = ::GetDC(picture);
            bool all = true;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    all = all && ::GetPixel(dc, x, y) == expected[y][x];
            ::ReleaseDC(picture, dc);
            return all;
        };
        EXPECT_TRUE(PumpUntil(shows));
    }
    EXPECT_EQ(::SendMessageA(s, WM_APP, 0, 0), 7);
    BOOL inOwnState = FALSE;
    EXPECT_EQ(pokes(&inOwnState), 1);
    EXPECT_TRUE(inOwnState);
    EXPECT_TRUE(::DestroyWindow(s));
    EXPECT_FALSE(::IsWindow(s));
    FreeLibrary(lib);
}

}  // namespace
