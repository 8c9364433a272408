/*
 * Brings the program up in a fixed order, routes the mouse wheel and releases the board and the
 * stop lock at the end. InitInstance records what it has acquired in flags, and ExitInstance
 * undoes just that. An edit request from the command line is left in m_bEditRequest and
 * m_nRequestFrame. SetUpWheel decides which message counts as a wheel turn, and
 * PreTranslateMessage catches it and passes it to the view, as a position scroll or a deck jog.
 */
#include "AudioRecApp.h"

#include "AudioLogic.h"
#include "AudioRecDoc.h"
#include "AudioRecView.h"
#include "MainFrm.h"
#include "StartupInterlock.h"
#include "resource.h"

#include <AVIThread.h>
#include <MediaUtil.h>
#include <afxole.h>
#include <kvtx32.h>

#include <cstdlib>
#include <cstring>

// Constructed before MFC calls InitInstance, so the profile name is set before any setting is
// read. CWinApp releases that name with free, hence the strdup in the constructor.
CAudioRecApp theApp;

BEGIN_MESSAGE_MAP(CAudioRecApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

CAudioRecApp::CAudioRecApp()
{
    // The program's settings live in its own INI profile.
    m_pszProfileName = strdup("ZunAudio.INI");
}

// MFC calls ExitInstance even after a FALSE from here, so the early returns need not close the
// board or delete the lock themselves.
BOOL CAudioRecApp::InitInstance()
{
    // 1. The board, with the splash while it comes up.
    m_bBoardOpen = suitestart::OpenBoard(m_pszAppName);
    if (!m_bBoardOpen)
        return FALSE;
    // 2. Only one program of the suite starts at a time.
    SharedStateBlock* pBlock = suitestart::SharedBlock();
    if (!CStartupInterlock::Begin(pBlock))
        return FALSE;
    // 3. OLE (the file drag).
    if (!suitestart::InitOle(pBlock, m_pszAppName))
        return FALSE;
    // 4. The 3-D look and the lock every stop of a media job takes.
    Enable3dControlsStatic();
    ::InitializeCriticalSection(&MediaStopLock);
    m_bLockCreated = TRUE;
    // 5. The recent files.
    LoadStdProfileSettings(GetProfileInt("Config", "MRU", 8));
    // 6. The document template and the shell's file type.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CAudioRecDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CAudioRecView)));
    // Both shell calls work from the registered templates, so they have to follow AddDocTemplate.
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);
    // 7. Always an empty document and the main window first.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    OnFileNew();
    // 8.
    if (m_pMainWnd == NULL) {
        // Failures from here on must end the start-up state themselves, since no first paint will
        // follow.
        CStartupInterlock::End(pBlock);
        return FALSE;
    }
    // Tested before the shell command, because MFC would read "/335 120" as an unknown switch and
    // a file named "120" to open.
    audiorec::StartupLine line = audiorec::ParseStartupLine(m_lpCmdLine);
    if (line.bEditRequest) {
        m_bEditRequest = TRUE;
        m_nRequestFrame = line.nFrame;
    } else if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew &&
               cmdInfo.m_nShellCommand != CCommandLineInfo::FileNothing) {
        if (!ProcessShellCommand(cmdInfo)) {
            CStartupInterlock::End(pBlock);
            return FALSE;
        }
    }
    // 9.
    m_pMainWnd->DragAcceptFiles();
    // 10.
    SetUpWheel();
    // 11. The start-up flag stays set until the view's first paint.
    return TRUE;
}

// NT 4 and later, and Windows 98 (4.10) and later, send WM_MOUSEWHEEL themselves; Windows 95
// depends on the driver's window. On other systems, or if the version query fails, m_nWheelEnabled
// stays 0 and the wheel is ignored.
void CAudioRecApp::SetUpWheel()
{
    OSVERSIONINFO vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    if (!::GetVersionEx(&vi))
        return;
    if ((vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion > 3) ||
        (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && vi.dwMajorVersion > 3 && vi.dwMinorVersion > 9)) {
        m_nWheelMessage = WM_MOUSEWHEEL;
        m_nWheelEnabled = 1;
        return;
    }
    if (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && vi.dwMajorVersion > 3) {
        // The legacy wheel driver's window and its messages.
        HWND hWheel = ::FindWindow("MouseZ", "Magellan MSWHEEL");
        m_nWheelMessage = ::RegisterWindowMessage("MSWHEEL_ROLLMSG");
        UINT support = ::RegisterWindowMessage("MSH_WHEELSUPPORT_MSG");
        UINT lines = ::RegisterWindowMessage("MSH_SCROLL_LINES_MSG");
        m_nWheelSupport = support != 0 && hWheel != NULL ? static_cast<int>(::SendMessage(hWheel, support, 0, 0)) : 0;
        m_nWheelScrollLines = lines != 0 && hWheel != NULL ? static_cast<int>(::SendMessage(hWheel, lines, 0, 0)) : 3;
        // The handle serves as the on/off flag here: no driver window gives 0.
        m_nWheelEnabled = reinterpret_cast<UINT_PTR>(hWheel);
    }
}

int CAudioRecApp::ExitInstance()
{
    if (m_bLockCreated) {
        ::DeleteCriticalSection(&MediaStopLock);
        m_bLockCreated = FALSE;
    }
    if (m_bBoardOpen) {
        ::VPClose();
        m_bBoardOpen = FALSE;
    }
    return CWinApp::ExitInstance();
}

BOOL CAudioRecApp::PreTranslateMessage(MSG* pMsg)
{
    // The test for 0 matters when RegisterWindowMessage has failed; otherwise WM_NULL would pass
    // for a wheel turn.
    if (m_nWheelEnabled == 0 || pMsg->message != m_nWheelMessage || m_nWheelMessage == 0)
        return CWinApp::PreTranslateMessage(pMsg);
    CMainFrame* pFrame = static_cast<CMainFrame*>(m_pMainWnd);
    CAudioRecView* pView = pFrame != NULL ? pFrame->GetAudioView() : NULL;
    // Waits for the deck dispatch messages, so a second turn can arrive while the first is being
    // handled; it is swallowed here.
    if (pView == NULL || m_bWheelGuard)
        return TRUE;
    m_bWheelGuard = TRUE;
    // Bit 31 is the sign of the wheel delta, so a negative delta means forward.
    const BOOL bForward = (pMsg->wParam & 0x80000000u) != 0;
    const BOOL bRight = ::GetKeyState(VK_RBUTTON) < 0;
    if (pView->HasBoardPlayback() || ::GetKeyState(VK_CONTROL) < 0 || bRight) {
        if (bRight)
            pView->m_bSuppressContextMenu = TRUE;
        pView->OnPositionScroll(bForward ? 1 : 0, 0, FALSE);
    } else {
        pView->WheelDeckJog(bForward, FALSE);
    }
    m_bWheelGuard = FALSE;
    return TRUE;
}

// The About box: the memory still available, the free disk and how long a recording fits.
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
        text.Format(format, static_cast<unsigned long>(ms.dwAvailPhys / 1024));
        SetDlgItemText(IDC_FREE_MEMORY, text);

        CString dir = AfxGetApp()->GetProfileString("Config", "OpenDir", "");
        char drive = 0;
        if (!dir.IsEmpty())
            drive = dir[0];
        else {
            char cur[MAX_PATH] = {0};
            ::GetCurrentDirectory(sizeof cur, cur);
            drive = cur[0];
        }
        if (drive >= 'a' && drive <= 'z')
            drive = static_cast<char>(drive - 'a' + 'A');
        char root[4] = {drive, ':', '\\', 0};
        ULARGE_INTEGER avail{}, total{}, totalFree{};
        ULONGLONG freeBytes = 0;
        // On failure freeBytes stays 0, so the time below shows no frames beside the "unknown"
        // text.
        if (::GetDiskFreeSpaceEx(root, &avail, &total, &totalFree)) {
            freeBytes = GetDiskFreeBytes(root);
            format.LoadString(IDS_FREE_DISK);
            text.Format(format, static_cast<unsigned long>(freeBytes / 1024), drive);
        } else {
            text.LoadString(IDS_UNKNOWN);
        }
        SetDlgItemText(IDC_FREE_DISK, text);
        const BOOL bPal = ::KvtGetAdjustment(1) == 1;
        const BOOL bDrop = !bPal && ::KvtGetAdjustment(4) != 0;
        LONG frames = audiorec::FreeRecordingFrames(freeBytes, bPal);
        // With 1 GiB free, NTSC has room for 165700 frames, shown as 01:32:03:10 without
        // drop-frame counting.
        text.Format("%s   [ %08ld frame ]", static_cast<LPCTSTR>(audiorec::FrameTimecode(frames, bPal, bDrop, 60)),
                    static_cast<long>(frames));
        SetDlgItemText(IDC_FREE_TIME, text);
        return TRUE;
    }
};

void CAudioRecApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
