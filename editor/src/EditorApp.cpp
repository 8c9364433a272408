#include "EditorApp.h"

#include "MainFrm.h"
#include "StartupInterlock.h"
#include "TesmarDoc.h"
#include "TesmarView.h"
#include "Timecode.h"
#include "resource.h"

#include <afxole.h>
#include <kvtx32.h>
#include <pixlo.h>


CEditorApp theApp;
CRITICAL_SECTION g_JobLock;

BEGIN_MESSAGE_MAP(CEditorApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

BOOL CEditorApp::InitInstance()
{
    // 1. The image library; without it the program ends silently.
    if (!::IMG_Initialize())
        return FALSE;
    m_bImageLibrary = TRUE;

    // 2. The board connection.
    m_bBoardOpen = suitestart::OpenBoard(m_pszAppName);
    if (!m_bBoardOpen)
        return FALSE;

    // 3. Only one program of the suite starts at a time.
    SharedStateBlock* pBlock = suitestart::SharedBlock();
    if (!CStartupInterlock::Begin(pBlock))
        return FALSE;

    // 4. OLE.
    if (!suitestart::InitOle(pBlock, m_pszAppName))
        return FALSE;

    // 5. The command line.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    // 6, 7. The 3-D look and the job lock.
    Enable3dControlsStatic();
    ::InitializeCriticalSection(&g_JobLock);
    m_bLockInitialised = TRUE;

    // 8. The recent files.
    LoadStdProfileSettings(GetProfileInt("Config", "MRU", 8));

    // 9, 10. The document template and the shell file types.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTesmarDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CTesmarView)));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    // 11. Always a new, empty project: a file named on the command line opens after the first
    // paint, once the board is held.
    OnFileNew();

    // 12.
    if (m_pMainWnd == NULL) {
        CStartupInterlock::End(pBlock);
        return FALSE;
    }

    // 13.
    if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew && cmdInfo.m_nShellCommand != CCommandLineInfo::FileNothing &&
        !cmdInfo.m_strFileName.IsEmpty()) {
        m_bCommandLineFile = TRUE;
        m_strCommandLineFile = cmdInfo.m_strFileName;
    }

    // 14.
    m_pMainWnd->DragAcceptFiles();

    // 15. The wheel: native on Windows 98 and NT 4 and later.
    OSVERSIONINFO vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    if (::GetVersionEx(&vi)) {
        bool native = vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? vi.dwMajorVersion >= 4
                      : vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS
                          ? (vi.dwMajorVersion > 4 || (vi.dwMajorVersion == 4 && vi.dwMinorVersion >= 10))
                          : false;
        if (native) {
            m_nWheelMode = 1;
            m_nWheelMessage = WM_MOUSEWHEEL;
        }
    }
    return TRUE;
}

int CEditorApp::ExitInstance()
{
    if (m_bImageLibrary)
        ::IMG_Terminate();
    if (m_bLockInitialised)
        ::DeleteCriticalSection(&g_JobLock);
    if (m_bBoardOpen) {
        ::VPClose();
        m_bBoardOpen = FALSE;
    }
    return CWinApp::ExitInstance();
}

BOOL CEditorApp::PreTranslateMessage(MSG* pMsg)
{
    CMainFrame* pFrame = static_cast<CMainFrame*>(m_pMainWnd);
    CTesmarView* pView = pFrame != NULL ? pFrame->GetTesmarView() : NULL;
    if (m_nWheelMode != 0 && pMsg->message == m_nWheelMessage && pView != NULL) {
        if (m_bInWheel)
            return TRUE;
        m_bInWheel = TRUE;
        short delta = static_cast<short>(HIWORD(pMsg->wParam));
        const BOOL bRightDown = ::GetKeyState(VK_RBUTTON) < 0;
        if (pView->m_wndTimeline.m_Model.GetPlaybackState() == 0 && !bRightDown) {
            // Nothing of the timeline on the board: the wheel steps the deck.
            pView->DeckStep(delta < 0 ? 1 : 0);
        } else if (!pView->IsTakeBackRunning()) {
            pView->m_wndTimeline.OnTransportAction(delta > 0 ? 0 : 1, 0, FALSE);
        }
        m_bInWheel = FALSE;
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pView != NULL) {
        bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
        // Arrows and Tab move or pick the title editor's objects while it is open.
        const WPARAM key = pMsg->wParam;
        CTitleEditSession& titles = pView->m_wndTimeline.m_TitleEdit;
        if (titles.IsOpen() && (key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
            const HWND hSheet = titles.GetEditor()->GetSafeHwnd();
            const BOOL bSheet = hSheet != NULL && (pMsg->hwnd == hSheet || ::IsChild(hSheet, pMsg->hwnd));
            if (titles.MoveTitleByKey(static_cast<UINT>(key), shift, bSheet))
                return TRUE;
        }
        if (pMsg->wParam == 0xDB && ctrl) {
            pView->SendMessage(WM_COMMAND, ID_FADEIN_DEFAULT);
            return TRUE;
        }
        if (pMsg->wParam == 0xDD && ctrl && shift) {
            pView->SendMessage(WM_COMMAND, ID_FADEOUT_DEFAULT);
            return TRUE;
        }
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

// The About box: free memory, free disk space and how long a capture fits on it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CString text, format;
        MEMORYSTATUS ms{};
        ms.dwLength = sizeof ms;
        ::GlobalMemoryStatus(&ms);
        // The memory a capture can still use: what is available, not what the machine has.
        format.LoadString(IDS_FREE_MEMORY);
        text.Format(format, static_cast<unsigned long>(ms.dwAvailPhys / 1024));
        SetDlgItemText(IDC_FREE_MEMORY, text);
        char dir[MAX_PATH] = {0};
        ::GetCurrentDirectory(sizeof dir, dir);
        ULARGE_INTEGER freeBytes{}, total{}, totalFree{};
        char root[4] = {dir[0], ':', '\\', 0};
        LONGLONG free = -1;
        if (::GetDiskFreeSpaceEx(root, &freeBytes, &total, &totalFree))
            free = static_cast<LONGLONG>(freeBytes.QuadPart);
        if (free >= 0) {
            format.LoadString(IDS_FREE_DISK);
            text.Format(format, static_cast<unsigned long>(free / 1024), dir[0]);
        } else {
            text.LoadString(IDS_UNKNOWN);
            free = 0;
        }
        SetDlgItemText(IDC_FREE_DISK, text);
        LONGLONG room = (free & ~0xFFFFLL) - 2056;
        LONG frames = room < 0 ? 0 : static_cast<LONG>(room / 126448);
        SetDlgItemText(IDC_FREE_CAPTURE, FormatFrameText(frames));
        return TRUE;
    }
};

void CEditorApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
