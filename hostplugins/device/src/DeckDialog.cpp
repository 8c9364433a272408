/*
 * Runs the deck dialog: a preview picture, transport buttons, a shuttle slider, a choice of two DV
 * inputs and a timecode refreshed by a timer. Its layout follows the picture height of the board's
 * standard. Button presses go to the device control application as confirmed commands, while
 * slider moves are turned into codes by the deck functions and sent directly. The input channel
 * found at opening is put back when the window is destroyed.
 */
#include "DeckDialog.h"
#include "DeviceControl.h"
#include "resource.h"

#include <kvtx32.h>

#include <cstdio>

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr char kClassName[] = "Tavik Deck Control Dialog";

// Hands everything to the default dialog procedure, so the MFC class handles the messages as for
// any dialog.
LRESULT CALLBACK DialogClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(hWnd, message, wParam, lParam);
}

BOOL g_bClassRegistered = FALSE;

void RegisterDialogClass()
{
    if (g_bClassRegistered)
        return;
    g_bClassRegistered = TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogClassProc;
    // DefDlgProc keeps its own data in these extra window bytes, so a dialog class has to reserve
    // them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
}

}  // namespace

void UnregisterDeckDialogClass()
{
    // The class's procedure goes with the library: a later load registers it anew.
    if (g_bClassRegistered)
        UnregisterClassA(kClassName, AfxGetInstanceHandle());
    g_bClassRegistered = FALSE;
}

BEGIN_MESSAGE_MAP(CDeckDialog, CDialog)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_COMMAND_RANGE(IDC_DECK_STOP, IDC_DECK_FRAME_FORWARD, OnTransport)
ON_COMMAND_RANGE(IDC_DECK_DV1, IDC_DECK_DV2, OnDvInput)
END_MESSAGE_MAP()

CDeckDialog::CDeckDialog(CWnd* pParent) : CDialog(IDD_DECK_CONTROL, pParent)
{
    // The window class has to exist before a dialog window of it is created, so it is registered
    // in the constructor.
    RegisterDialogClass();
    // Also tells the standards apart: drop-frame is only considered at 480 lines.
    m_nLines = KvtGetAdjustment(1) == 1 ? 576 : 480;
    m_bDropFrame = m_nLines == 480 && KvtGetAdjustment(4) == 1;
    m_pMirror = static_cast<const BYTE*>(GetDvmillAddress());
}

BYTE CDeckDialog::Mode() const { return deck::Transport(m_pMirror); }

BOOL CDeckDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const int lines = m_nLines;
    // An item missing from the template is skipped.
    auto place = [&](int id, int x, int y, int cx, int cy) {
        if (CWnd* pItem = GetDlgItem(id))
            pItem->MoveWindow(x, y, cx, cy, FALSE);
    };
    // The picture area holds the preview window (its timer off).
    if (CWnd* pArea = GetDlgItem(IDC_DECK_PICTURE))
        pArea->ShowWindow(SW_HIDE);
    m_Preview.Create(this, CRect(7, 28, 7 + 720, 28 + lines), IDC_DECK_PREVIEW);
    const int ids[5] = {IDC_DECK_STOP, IDC_DECK_PLAY, IDC_DECK_PAUSE, IDC_DECK_REWIND, IDC_DECK_FAST_FORWARD};
    // The buttons are 30 wide but set 29 apart, so neighbouring borders overlap by one pixel.
    for (int i = 0; i < 5; ++i)
        place(ids[i], 29 * i, lines + 32, 30, 18);
    place(IDC_DECK_FRAME_BACK, 0, lines + 49, 30, 18);
    place(IDC_DECK_SHUTTLE, 30, lines + 49, 86, 18);
    place(IDC_DECK_FRAME_FORWARD, 116, lines + 49, 30, 18);
    place(IDC_DECK_TIMECODE, 146, lines + 32, 588, 35);
    place(IDC_DECK_DV1, 7, 5, 40, 18);
    place(IDC_DECK_DV2, 49, 5, 40, 18);
    // The client area 734 by lines + 68, centred on the desktop.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // SetWindowPos takes the outer size, so the frame and caption, the difference of window and
    // client, are added. With 576 lines the client area is 734 by 644.
    const int cx = 734 + window.Width() - client.Width();
    const int cy = lines + 68 + window.Height() - client.Height();
    const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(NULL, (sx - cx) / 2, (sy - cy) / 2, cx, cy, SWP_NOZORDER);

    m_Slider.Attach(GetDlgItem(IDC_DECK_SHUTTLE)->GetSafeHwnd());
    m_Slider.SetRange(-5, 5);
    m_Slider.SetTicFreq(1);
    // With line and page size 0, arrow keys and clicks beside the thumb don't move the slider.
    m_Slider.SetLineSize(0);
    m_Slider.SetPageSize(0);
    m_Slider.SetPos(0);

    KvtSetInputChannel(KvtGetInputChannel());
    CDeviceControlApp::SendCode(138);
    // Kept for OnDestroy, before the connected input may replace it below.
    m_dwChannel = KvtGetInputChannel();
    const DWORD connected = KvtGetConnectedDV();
    // Any value but 16 checks the second button, 0 included; with 0 the input channel is left as
    // it is.
    CheckDlgButton(IDC_DECK_DV1, connected == 16 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DECK_DV2, connected == 16 ? BST_UNCHECKED : BST_CHECKED);
    if (connected != 0)
        KvtSetInputChannel(connected);
    ShowTimecode();
    SetTimer(kTimer, 100, NULL);
    m_Preview.Show();
    return TRUE;
}

void CDeckDialog::OnDestroy()
{
    // The buttons' last notifications while the window goes no longer switch the input.
    m_bClosing = TRUE;
    KillTimer(kTimer);
    // The slider was attached to a control of the dialog template, which the dialog destroys
    // itself; detaching leaves the window to it.
    m_Slider.Detach();
    if (m_Preview.GetSafeHwnd())
        m_Preview.DestroyWindow();
    KvtSetInputChannel(m_dwChannel);
    CDialog::OnDestroy();
}

void CDeckDialog::OnTimer(UINT_PTR nId)
{
    if (nId == kTimer)
        ShowTimecode();
}

// Without a position the dashes stay. Drop-frame timecode is shown with semicolons, other timecode
// with colons.
void CDeckDialog::ShowTimecode()
{
    const LONG nFrame = DeviceControlApp().ShownFrame();
    char text[32] = "--:--:--:--";
    if (nFrame != -1) {
        int h, m, s, f;
        deck::FramesToTimecode(DeviceControlApp().Rate(), nFrame, &h, &m, &s, &f);
        std::snprintf(text, sizeof text, m_bDropFrame ? "%02d;%02d;%02d;%02d" : "%02d:%02d:%02d:%02d", h, m, s, f);
    }
    SetDlgItemText(IDC_DECK_TIMECODE, text);
}

// Both ends of a drag count as a release; any other notification is a move to the slider's present
// position.
void CDeckDialog::OnHScroll(UINT nCode, UINT, CScrollBar*)
{
    const BYTE mode = Mode();
    deck::ShuttleStep step;
    if (nCode == TB_ENDTRACK || nCode == TB_THUMBPOSITION) {
        step = deck::ShuttleRelease(m_bShuttling, mode);
    } else {
        // The input is noted on the move that starts the shuttle, and later moves compare against
        // it, so a change of the connected deck ends the shuttle.
        const BOOL bChanged = m_bShuttling && KvtGetConnectedDV() != m_dwShuttleInput;
        if (!m_bShuttling)
            m_dwShuttleInput = KvtGetConnectedDV();
        step = deck::ShuttleMove(m_bShuttling, mode, m_Slider.GetPos(), bChanged);
    }
    if (step.code != 0)
        CDeviceControlApp::SendCode(step.code);
    // The next notification is judged by this state, so it is stored even when no code was sent.
    m_bShuttling = step.shuttling;
    if (step.toZero)
        m_Slider.SetPos(0);
}

void CDeckDialog::OnTransport(UINT nId)
{
    struct Button {
        DWORD code;
        BYTE expected;
    };
    // Code to send and transport byte to expect, in the order of the control ids from
    // IDC_DECK_STOP on. The ids have to follow each other without a gap: the second one, play,
    // sends 135 and expects 7.
    static constexpr Button kButtons[7] = {{130, 2}, {135, 7}, {138, 10}, {132, 4}, {131, 3}, {146, 18}, {139, 11}};
    const Button& b = kButtons[nId - IDC_DECK_STOP];
    DeviceControlApp().CommandConfirmed(b.code, b.expected, TRUE);
}

void CDeckDialog::OnDvInput(UINT nId)
{
    if (m_bClosing)
        return;
    // Both buttons are set here by hand, so that just one of them shows as checked.
    CheckDlgButton(IDC_DECK_DV1, nId == IDC_DECK_DV1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DECK_DV2, nId == IDC_DECK_DV2 ? BST_CHECKED : BST_UNCHECKED);
    KvtSetInputChannel(nId == IDC_DECK_DV1 ? 16 : 17);
}
