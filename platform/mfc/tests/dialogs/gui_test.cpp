// A dialog of the class library on screen: its data exchanged with the controls while Qt's test
// input types into the edit, clicks the check box and presses Enter; a refused value keeps the
// dialog open with the range prompt.
#include <afxwin.h>

#include "guitest.h"
#include "testcontrols.h"

#include <win32test/msgbox.h>

#include <QTest>

#include "dlgids.h"

namespace {

class CGuiApp : public CWinApp { };

CGuiApp theApp;

// The centre of a control in its dialog's client area, where the form takes the mouse.
QPoint CentreOf(HWND dlg, int id)
{
    HWND control = ::GetDlgItem(dlg, id);
    RECT r{};
    ::GetWindowRect(control, &r);
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ScreenToClient(dlg, &c);
    return QPoint(c.x, c.y);
}

class CTypedDialog : public CDialog {
public:
    CTypedDialog() : CDialog(IDD_DATA) { }
    int m_in = 5;
    int m_method = 1;
    int m_audio = 1;
    int oks = 0;
    int focusAfterRefusal = 0;

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Radio(pDX, IDC_BATCH, m_method);
        DDX_Text(pDX, IDC_IN, m_in);
        DDV_MinMaxInt(pDX, m_in, 0, 1800);
        DDX_Check(pDX, IDC_AUDIO, m_audio);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_APP);
        return TRUE;
    }
    afx_msg LRESULT OnStart(WPARAM, LPARAM)
    {
        // The user: a click takes Audio off, Alt+T chooses Batch, Alt+I goes to In ...
        QWidget* form = winqt::FormWidget(m_hWnd);
        QTest::mouseClick(form, Qt::LeftButton, Qt::NoModifier, CentreOf(m_hWnd, IDC_AUDIO));
        QTest::keyClick(form, Qt::Key_T, Qt::AltModifier);
        QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
        return 0;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        BOOL done = CDialog::PreTranslateMessage(pMsg);
        // ... and once there, types over the edit's text and presses Enter.
        if (pMsg->message == WM_SYSCHAR && (pMsg->wParam == 'i' || pMsg->wParam == 'I')) {
            QWidget* form = winqt::FormWidget(m_hWnd);
            QTest::keyClicks(form, "9999");
            QTest::keyClick(form, Qt::Key_Return);
        }
        return done;
    }
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
        if (oks == 1) {
            focusAfterRefusal = ::GetDlgCtrlID(::GetFocus());
            QWidget* form = winqt::FormWidget(m_hWnd);
            QTest::keyClicks(form, "1234");
            QTest::keyClick(form, Qt::Key_Return);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTypedDialog, CDialog)
ON_MESSAGE(WM_APP, OnStart)
END_MESSAGE_MAP()

class DialogsOnScreen : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dlgtest::RegisterTestControls();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
};

TEST_F(DialogsOnScreen, TypedAndClickedValuesComeBackWhenOkIsPressed)
{
    win32test::ScriptedMessageBoxes boxes;
    CTypedDialog dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(dlg.oks, 2);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Please enter an integer between 0 and 1800.");
    EXPECT_EQ(dlg.focusAfterRefusal, IDC_IN);
    EXPECT_EQ(dlg.m_in, 1234);
    EXPECT_EQ(dlg.m_method, 0);
    EXPECT_EQ(dlg.m_audio, 0);
}

}  // namespace
