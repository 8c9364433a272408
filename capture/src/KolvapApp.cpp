#include "KolvapApp.h"

#include "KolvapDoc.h"
#include "KolvapView.h"
#include "MainFrm.h"
#include "StartupInterlock.h"
#include "VideoParts.h"
#include "resource.h"

#include <MediaUtil.h>
#include <afxole.h>
#include <kvtx32.h>
#include <pixlo.h>
#include <win32x/exports.h>

TAVIK_MODULE("zunvideo.exe");

CKolvapApp theApp;
CRITICAL_SECTION g_JobLock;

BEGIN_MESSAGE_MAP(CKolvapApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

BOOL CKolvapApp::InitInstance()
{
    // 1. The image library; without it the program ends silently.
    if (!::IMG_Initialize())
        return FALSE;
    m_bImageLibrary = TRUE;

    // 2. The board connection.
    m_bBoardOpen = suitestart::OpenBoard(m_pszAppName);
    if (!m_bBoardOpen)
        return FALSE;

    // 3. Only one program of the suite starts at a time; the flag of another is left alone.
    SharedStateBlock* pBlock = suitestart::SharedBlock();
    if (!CStartupInterlock::Begin(pBlock))
        return FALSE;

    // 4. OLE.
    if (!suitestart::InitOle(pBlock, m_pszAppName))
        return FALSE;

    // 5, 6. The 3-D look and the job lock.
    Enable3dControlsStatic();
    ::InitializeCriticalSection(&g_JobLock);
    m_bLockCreated = TRUE;

    // 7. The recent files.
    LoadStdProfileSettings(GetProfileInt("Config", "MRU", 8));

    // 8, 9. The document template and the shell file types.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKolvapDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CKolvapView)));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    // 10. The command line, then an empty document (the frame and the view).
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    OnFileNew();

    // 11.
    if (m_pMainWnd == NULL) {
        CStartupInterlock::End(pBlock);
        return FALSE;
    }

    // 12. The start mode.
    const CStartSwitches sw = ParseStartSwitches(m_lpCmdLine);
    if (sw.bEditRequest) {
        m_bEditRequest = TRUE;
        m_nRequestFrame = sw.nSourceFrame;
    } else if (sw.bSmartPlayback) {
        m_bSmartPlayback = TRUE;
    } else if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew &&
               cmdInfo.m_nShellCommand != CCommandLineInfo::FileNothing) {
        if (!ProcessShellCommand(cmdInfo)) {
            CStartupInterlock::End(pBlock);
            return FALSE;
        }
        m_bCommandLineFile = TRUE;
    }

    // 13.
    m_pMainWnd->DragAcceptFiles();

    // 14. The wheel: the system's own message on NT 4 and Windows 98 and later, else the old
    // mouse driver's.
    OSVERSIONINFO vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    const BOOL bVersion = ::GetVersionEx(&vi);
    const BOOL bNt = bVersion && vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const BOOL b9x = bVersion && vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if ((bNt && vi.dwMajorVersion >= 4) ||
        (b9x && (vi.dwMajorVersion > 4 || (vi.dwMajorVersion == 4 && vi.dwMinorVersion >= 10)))) {
        m_nWheelMessage = WM_MOUSEWHEEL;
        m_nWheelSource = 1;
    } else if (!bVersion || b9x) {
        HWND hDriver = ::FindWindow("MouseZ", "Magellan MSWHEEL");
        m_nWheelMessage = ::RegisterWindowMessage("MSWHEEL_ROLLMSG");
        m_nWheelSupportMessage = ::RegisterWindowMessage("MSH_WHEELSUPPORT_MSG");
        m_nScrollLinesMessage = ::RegisterWindowMessage("MSH_SCROLL_LINES_MSG");
        if (hDriver != NULL && m_nWheelSupportMessage != 0)
            m_nWheelSupport = static_cast<UINT>(::SendMessage(hDriver, m_nWheelSupportMessage, 0, 0));
        if (hDriver != NULL && m_nScrollLinesMessage != 0)
            m_nScrollLines = static_cast<UINT>(::SendMessage(hDriver, m_nScrollLinesMessage, 0, 0));
        m_nWheelSource = reinterpret_cast<UINT_PTR>(hDriver);
    }
    // 15. The start-up flag stays set until the view's first paint.
    return TRUE;
}

int CKolvapApp::ExitInstance()
{
    if (m_bImageLibrary)
        ::IMG_Terminate();
    if (m_bLockCreated) {
        ::DeleteCriticalSection(&g_JobLock);
        m_bLockCreated = FALSE;
    }
    if (m_bBoardOpen) {
        ::VPClose();
        m_bBoardOpen = FALSE;
    }
    return CWinApp::ExitInstance();
}

BOOL CKolvapApp::PreTranslateMessage(MSG* pMsg)
{
    if (m_nWheelSource == 0 || pMsg->message != m_nWheelMessage || m_nWheelMessage == 0)
        return CWinApp::PreTranslateMessage(pMsg);
    CMainFrame* pFrame = static_cast<CMainFrame*>(m_pMainWnd);
    CKolvapView* pView = pFrame != NULL ? pFrame->GetKolvapView() : NULL;
    if (pView == NULL || m_bInWheel)
        return TRUE;
    m_bInWheel = TRUE;
    // Toward the user: the sign bit of the first parameter's high byte.
    const BOOL bTowardUser = (pMsg->wParam & 0x80000000u) != 0;
    const BOOL bRight = ::GetAsyncKeyState(VK_RBUTTON) < 0;
    if (pView->m_pEngine->GetPlaybackState() != 0 || bRight) {
        if (bRight)
            pView->m_bSuppressPopup = TRUE;
        pView->OnPositionScroll(bTowardUser ? 1 : 0, 0, FALSE);
    } else {
        pView->StepDeckByWheel(bTowardUser ? 1 : 0);
    }
    m_bInWheel = FALSE;
    return TRUE;
}

// The About box: the machine's memory, the free space of the capture drive and how long a
// capture fits on it.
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
        format.LoadString(IDS_FREE_MEMORY);
        text.Format(format, static_cast<unsigned long>(ms.dwTotalPhys >> 10));
        SetDlgItemText(IDC_FREE_MEMORY, text);

        CString dir = AfxGetApp()->GetProfileString("Config", "OpenDir", "");
        char drive;
        if (!dir.IsEmpty()) {
            drive = dir[0];
        } else {
            char cur[MAX_PATH] = {0};
            ::GetCurrentDirectory(sizeof cur, cur);
            drive = cur[0];
        }
        if (drive >= 'a' && drive <= 'z')
            drive = static_cast<char>(drive - 'a' + 'A');
        const char root[4] = {drive, ':', '\\', 0};
        ULARGE_INTEGER freeBytes{}, total{}, totalFree{};
        LONGLONG free = 0;
        if (::GetDiskFreeSpaceEx(root, &freeBytes, &total, &totalFree)) {
            free = static_cast<LONGLONG>(GetDiskFreeBytes(root));
            format.LoadString(IDS_FREE_DISK);
            text.Format(format, static_cast<unsigned long>(free / 1024), drive);
        } else {
            text.LoadString(IDS_UNKNOWN);
        }
        SetDlgItemText(IDC_FREE_DISK, text);

        const LONGLONG usable = (free & ~0xFFFFLL) - 2056;
        const BOOL bPal = ::KvtGetAdjustment(1) == 1;
        const LONG frames = usable < 0 ? 0 : static_cast<LONG>(usable / (bPal ? 150448 : 126448));
        CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
        const CString tc = pFrame != NULL ? pFrame->FormatTimecode(frames) : CString();
        text.Format("%s   [ %08ld frame ]", static_cast<LPCTSTR>(tc), static_cast<long>(frames));
        SetDlgItemText(IDC_FREE_CAPTURE, text);
        return TRUE;
    }
};

void CKolvapApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
