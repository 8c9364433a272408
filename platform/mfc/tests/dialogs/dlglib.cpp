// A library with an application object and a global dialog that is built while the library
// loads. Its exports switch to the library's module state; what its dialogs saw goes back through
// the exports.
#include <afxwin.h>
#include <win32x/exports.h>

#include "dlgids.h"

#include <cstring>
#include <string>

namespace {

class CDlgLibApp : public CWinApp { };

CDlgLibApp theApp;

struct Seen {
    std::string caption;
    std::string ownString;
    bool ownApp = false;
    int commands = 0;
};
Seen g_seen;

class CLibDialog : public CDialog {
public:
    CLibDialog() : CDialog(IDD_LIB) { }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CString caption;
        GetWindowText(caption);
        g_seen.caption = caption;
        CString own;
        own.LoadString(IDS_OWN);
        g_seen.ownString = own;
        g_seen.ownApp = AfxGetApp() == &theApp;
        // The job reports its end as a command: Add, which ends the dialog with its id.
        PostMessage(WM_COMMAND, IDC_ADD, 0);
        return TRUE;
    }
    afx_msg void OnAdd()
    {
        ++g_seen.commands;
        EndDialog(IDC_ADD);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLibDialog, CDialog)
ON_COMMAND(IDC_ADD, OnAdd)
END_MESSAGE_MAP()

// Made with the library's other statics, before any program code runs.
CLibDialog g_dialog;

// A modeless picture: its messages come later, from the program's own pump.
class CSplash : public CDialog {
public:
    CSplash() : CDialog(IDD_SPLASH) { }
    bool sawOwnApp = false;
    int calls = 0;
    afx_msg LRESULT OnPoke(WPARAM, LPARAM)
    {
        ++calls;
        sawOwnApp = AfxGetApp() == &theApp;
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSplash, CDialog)
ON_MESSAGE(WM_APP, OnPoke)
END_MESSAGE_MAP()

CSplash g_splash;

INT_PTR RunLibraryDialog(char* caption, char* ownString, int size, BOOL* ownApp)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_seen = Seen{};
    INT_PTR r = g_dialog.DoModal();
    strncpy(caption, g_seen.caption.c_str(), static_cast<size_t>(size) - 1);
    caption[size - 1] = 0;
    strncpy(ownString, g_seen.ownString.c_str(), static_cast<size_t>(size) - 1);
    ownString[size - 1] = 0;
    *ownApp = g_seen.ownApp && g_seen.commands == 1 && !g_dialog.m_hWnd;
    return r;
}

HWND ShowSplash()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return g_splash.Create(IDD_SPLASH) ? g_splash.m_hWnd : nullptr;
}

// How often the splash was poked and whether it handled it in the library's state.
int SplashPokes(BOOL* ownApp)
{
    *ownApp = g_splash.sawOwnApp;
    return g_splash.calls;
}

}  // namespace

TAVIK_MODULE("MfcDlgLib.dll", AfxDllMain);
TAVIK_EXPORT(RunLibraryDialog);
TAVIK_EXPORT(ShowSplash);
TAVIK_EXPORT(SplashPokes);
