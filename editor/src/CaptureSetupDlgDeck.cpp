// The capture setup dialog's deck control: transport buttons and function keys, the input
// buttons, the jog and shuttle control on the wheel, the middle button and Ctrl+comma/period,
// and the repeat timer that brings a jogging deck to rest when the steps stop.
#include "CaptureSetupDlg.h"

#include "CaptureDlgRes.h"

#include <kvtx32.h>

namespace {

// Bounds both the retries in SendDeckCommand and the status waits, so a button that sends, waits
// and sends again can take several times this long.
constexpr DWORD kWaitLimitMs = 10000;

bool OneOf(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (s == v)
            return true;
    return false;
}

// GetKeyState sets the high bit of its SHORT result while the key is down, which makes the value
// negative.
bool Held(int vk)
{
    return ::GetKeyState(vk) < 0;
}

}  // namespace

LONG CCaptureSetupDlg::GetDeckFrame() const
{
    // The engine's reading of the mirror: the timecode pack with adjustment 9, else the track
    // number by the tape's format.
    static CAVIThread reader;
    return reader.GetFrameTimecode(NULL);
}

// Messages go straight to DispatchMessage and so bypass PreTranslateMessage: the shortcuts and the
// middle button do nothing during a wait. Timer ticks and button clicks are still delivered, so
// dialog handlers can run inside a caller that is waiting here, and members may have changed when
// this returns.
void CCaptureSetupDlg::PumpFor(DWORD nMs)
{
    const DWORD start = ::GetTickCount();
    // The body runs before the time is tested, so the queue is drained once even for 0 ms. The
    // unsigned tick difference stays right when GetTickCount wraps.
    do {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            // Wheel turns made during a wait are dropped, so they can't reach a window or pile up
            // as late steps.
            if (msg.message == WM_MOUSEWHEEL)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        ::Sleep(1);
    } while (::GetTickCount() - start < nMs);
}

BOOL CCaptureSetupDlg::SendDeckCommand(DWORD dwCode)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        // The driver is asked before the time and m_bEnded are looked at, so each call makes at
        // least one attempt.
        if (::KvtDeckControl(dwCode))
            return TRUE;
        if (::GetTickCount() - start >= kWaitLimitMs || m_bEnded)
            return FALSE;
        PumpFor(1);
    }
}

BOOL CCaptureSetupDlg::WaitStatus(const std::function<bool(int)>& done, DWORD nMs)
{
    // Pumps while it waits; the dialog may end meanwhile, and then the wait ends at once.
    const DWORD start = ::GetTickCount();
    // The condition is tested first, so a status already reached returns TRUE without pumping.
    // Without a status mirror DeckStatus gives 0: a wait for "not 8" then succeeds at once, while
    // a wait for 7 runs to its limit.
    while (!done(DeckStatus())) {
        if (m_bEnded || ::GetTickCount() - start >= nMs)
            return FALSE;
        PumpFor(1);
    }
    return TRUE;
}

void CCaptureSetupDlg::RefreshLabel()
{
    if (m_nWheelMessage == 0 || m_strBaseLabel.IsEmpty())
        return;
    const int shuttle = m_GetShuttleMode ? m_GetShuttleMode() : 0;
    SetDlgItemText(IDC_CAP_DECK_GROUP, m_strBaseLabel + (shuttle ? " (Shuttle)" : " (Jog)"));
}

void CCaptureSetupDlg::DeckButton(int nButton)
{
    // Taken before any command goes out, because sending and waiting let the mirror change. The
    // cases below compare against this starting status as well as a fresh one.
    const int status = DeckStatus();
    BOOL bRefresh = TRUE;
    if (m_bRS422) {
        static const struct {
            int button;
            DWORD code;
        } kCodes[] = {{IDC_CAP_DECK_STOP, 66},    {IDC_CAP_DECK_PLAY, 70}, {IDC_CAP_DECK_PAUSE, 69},
                      {IDC_CAP_DECK_REWIND, 68},  {IDC_CAP_DECK_FORWARD, 67}, {IDC_CAP_DECK_PREV, 73},
                      {IDC_CAP_DECK_NEXT, 72}};
        // On RS-422 the button maps to one code whatever the deck's status; a button not in the
        // table sends nothing.
        for (const auto& c : kCodes)
            if (c.button == nButton)
                SendDeckCommand(c.code);
        RefreshLabel();
        return;
    }
    switch (nButton) {
    case IDC_CAP_DECK_STOP: SendDeckCommand(2); break;
    case IDC_CAP_DECK_PLAY: SendDeckCommand(4); break;
    case IDC_CAP_DECK_PAUSE: SendDeckCommand(5); break;
    case IDC_CAP_DECK_REWIND: {
        int s = status;
        // Status 8 has to be left before the choice below can be made, so 9 is sent and the status
        // read again. If that shows 4, for example, command 2 follows.
        if (s == 8) {
            SendDeckCommand(9);
            WaitStatus([](int v) { return v != 8; }, kWaitLimitMs);
            s = DeckStatus();
        }
        if (OneOf(s, {1, 2, 3, 5, 6}))
            SendDeckCommand(7);
        else if (s == 4)
            SendDeckCommand(2);
        else if (s == 9 || s == 23)
            SendDeckCommand(4);
        else if (s == 17)
            SendDeckCommand(9);
        else if (status != 8 || s == 8) {
            // Reached by a start status without a branch of its own, or when the deck is still at
            // 8 after the wait. A deck that left 8 for some other unlisted status gets nothing
            // more. Command 14 follows only if one of the awaited statuses shows up in time.
            SendDeckCommand(9);
            if (WaitStatus([](int v) { return v == 9 || v == 14 || (v >= 18 && v <= 23); }, kWaitLimitMs))
                SendDeckCommand(14);
        }
        break;
    }
    case IDC_CAP_DECK_FORWARD: {
        int s = status;
        // The same scheme as rewind with 8 and 9 exchanged: leave status 9 first, then choose by
        // the status read afterwards.
        if (s == 9) {
            SendDeckCommand(8);
            WaitStatus([](int v) { return v != 9; }, kWaitLimitMs);
            s = DeckStatus();
        }
        if (OneOf(s, {1, 2, 4, 5, 6}))
            SendDeckCommand(6);
        else if (s == 3)
            SendDeckCommand(2);
        else if (s == 8 || s == 17)
            SendDeckCommand(4);
        else if (s == 23)
            SendDeckCommand(8);
        else if (status != 9 || s == 9) {
            SendDeckCommand(8);
            if (WaitStatus([](int v) { return v == 7 || v == 8 || (v >= 10 && v <= 13) || (v >= 15 && v <= 17); },
                           kWaitLimitMs))
                SendDeckCommand(14);
        }
        break;
    }
    case IDC_CAP_DECK_PREV:
        SendDeckCommand(9);
        // Tests the status from before the first 9. A deck that was at 8 gets the command a second
        // time once it has left that status, or once the wait has run out.
        if (status == 8) {
            WaitStatus([](int v) { return v != 8; }, kWaitLimitMs);
            SendDeckCommand(9);
        }
        break;
    case IDC_CAP_DECK_NEXT:
        if (status == 7)
            break;
        // The one path that leaves the group label as it is.
        if (status == 21) {
            SendDeckCommand(4);
            bRefresh = FALSE;
            break;
        }
        SendDeckCommand(8);
        if (status == 9) {
            WaitStatus([](int v) { return v != 9; }, kWaitLimitMs);
            SendDeckCommand(8);
        }
        break;
    default: break;
    }
    if (bRefresh)
        RefreshLabel();
}

void CCaptureSetupDlg::DeckInput(int nChannel)
{
    ::KvtSetInputChannel(static_cast<DWORD>(nChannel));
    if (m_SetInputChannel)
        m_SetInputChannel(nChannel);
}

void CCaptureSetupDlg::ToggleShuttleMode()
{
    const int shuttle = m_GetShuttleMode ? m_GetShuttleMode() : 0;
    // Leaving shuttle mode sends its command before the mode is switched. Without RS-422 it is
    // skipped when the status is already 14 or 10. The mode changes even if the driver did not
    // take the command.
    if (shuttle) {
        const int status = DeckStatus();
        if (m_bRS422)
            SendDeckCommand(138);
        else if (status != 14 && status != 10)
            SendDeckCommand(5);
    }
    if (m_SetShuttleMode)
        m_SetShuttleMode(shuttle ? 0 : 1);
    RefreshLabel();
}

void CCaptureSetupDlg::EndRepeat()
{
    // The window may already be gone, so KillTimer is guarded, but the state is cleared in either
    // case and the next jog step counts as a first one.
    if (m_nTimer != 0 && ::IsWindow(m_hWnd))
        KillTimer(kRepeatTimer);
    m_nTimer = 0;
    m_nHeld = 0;
}

// One step from the wheel or the keys. In shuttle mode it moves one place along a speed table and
// leaves the timer alone. In jog mode m_nTimer and m_nHeld carry the state between calls: no timer
// means a first step, a timer with m_nHeld 0 means the pace decides the speed, and a nonzero
// m_nHeld means a run of steps is under way.
void CCaptureSetupDlg::JogStep(int nDirection, BOOL bFromKey)
{
    if (m_bRunning)
        return;
    int status = DeckStatus();
    if (OneOf(status, {1, 5, 6}))
        return;
    // From these statuses the deck is first taken through 7 to 14 or 10, each wait lasting up to
    // the limit. A wait that runs out does not end the step; the status is read again and decides
    // what follows.
    if (OneOf(status, {2, 3, 4})) {
        if (m_bRS422) {
            SendDeckCommand(status == 4 ? 142 : 138);
        } else {
            SendDeckCommand(4);
            WaitStatus([](int v) { return v == 7; }, kWaitLimitMs);
            SendDeckCommand(5);
            WaitStatus([](int v) { return v == 14 || v == 10; }, kWaitLimitMs);
        }
        status = DeckStatus();
    }
    const BOOL bForward = nDirection != 0;
    const int shuttle = m_GetShuttleMode ? m_GetShuttleMode() : 0;
    if (shuttle) {
        struct Move {
            int rs, dv1, dv2;
            const char* label;  // NULL: nothing at all; "" no speed
        };
        // Gives the forward and the back move for a status. At 8, a step back yields 141 on
        // RS-422, otherwise 13 and then 8, with the label " (Shuttle x2)". A NULL label drops the
        // step, while zero codes with a label, as for 17 forward, only rewrite the label.
        auto row = [&](int s) -> std::pair<Move, Move> {
            const Move none{0, 0, 0, NULL};
            switch (s) {
            case 7:
            case 16: return {{141, 13, 8, " x2"}, {140, 10, 8, " 1/5"}};
            case 8: return {none, {141, 13, 8, " x2"}};
            case 9: return {{150, 13, 9, " -x2"}, none};
            case 12: return {{135, 4, 0, " x1"}, {143, 11, 8, " 1/10"}};
            case 13: return {{145, 14, 8, " x20"}, {135, 4, 0, " x1"}};
            case 15: return {{140, 10, 8, " 1/5"}, {138, 5, 8, ""}};
            case 17: return {{0, 0, 0, " x20"}, {141, 13, 8, " x2"}};
            case 19: return {{142, 5, 0, ""}, {148, 10, 9, " -1/5"}};
            case 20: return {{147, 11, 9, " -1/10"}, {149, 12, 9, " -x1"}};
            case 21: return {{148, 10, 9, " -1/5"}, {150, 13, 9, " -x2"}};
            case 22: return {{149, 12, 9, " -x1"}, {151, 14, 9, " -x20"}};
            case 23: return {{150, 13, 9, " -x2"}, {0, 0, 0, " -x20"}};
            case 10:
            case 11:
            case 14:
            case 18: return {{143, 11, 8, " 1/10"}, {147, 11, 9, " -1/10"}};
            default: return {none, none};
            }
        };
        const Move move = bForward ? row(status).first : row(status).second;
        if (move.label == NULL)
            return;
        if (m_bRS422) {
            if (move.rs)
                SendDeckCommand(static_cast<DWORD>(move.rs));
        } else {
            // Order matters, dv1 before dv2, and a zero is skipped: status 12 forward sends just
            // 4.
            if (move.dv1)
                SendDeckCommand(static_cast<DWORD>(move.dv1));
            if (move.dv2)
                SendDeckCommand(static_cast<DWORD>(move.dv2));
        }
        if (m_nWheelMessage != 0)
            SetDlgItemText(IDC_CAP_DECK_GROUP, m_strBaseLabel + " (Shuttle" + move.label + ")");
        return;
    }

    const BOOL bShift = Held(VK_SHIFT), bCtrl = Held(VK_CONTROL);
    // Records the speed along with the request, so that a continuing run asks the view again only
    // when the speed changes.
    auto step = [&](int speed) {
        m_nSpeedLevel = speed;
        if (m_DeckStep)
            m_DeckStep(bForward ? 1 : 0, speed);
    };
    // The first step brings the deck to 14 or 10, waiting for it only without RS-422, then makes a
    // single step at speed 0 and starts the timer.
    if (m_nTimer == 0) {
        if (m_bRS422) {
            if (status != 14 && status != 10)
                SendDeckCommand(138);
        } else if (status != 14 && status != 10) {
            SendDeckCommand(5);
            WaitStatus([](int v) { return v == 14 || v == 10; }, kWaitLimitMs);
        }
        step(0);
        m_nTimer = SetTimer(kRepeatTimer, 250, NULL);
        m_nHeld = 0;
        m_nSpeedLevel = 0;
        // Read after the waits above, so the time the deck took does not count towards the pace of
        // the next step.
        m_nLastStepTime = ::GetTickCount();
        return;
    }
    if (m_nHeld == 0) {
        m_nHeld = 2;
        const DWORD now = ::GetTickCount();
        const DWORD elapsed = now - m_nLastStepTime;
        m_nLastStepTime = now;
        int speed;
        // Wheel without modifiers: 30 ms since the last step gives speed 2, 70 ms gives 1, 120 ms
        // gives 0. With Shift, 30 or 70 ms gives 3. Ctrl counts for the wheel only, since it is
        // part of the key shortcut itself.
        if (elapsed < 50 && (bFromKey || !(bShift || bCtrl)))
            speed = 2;
        else if (elapsed < 100)
            speed = bShift ? 3 : 1;
        else if (!bFromKey && bCtrl)
            speed = 1;
        else {
            speed = 0;
            // A slow step is complete in itself: with m_nHeld back at 0, the next tick ends the
            // repeat without sending a command.
            m_nHeld = 0;
        }
        step(speed);
        return;
    }
    // A step against the direction of the running status only halts the run. The step itself is
    // not made, and the next one starts afresh as a first step.
    const BOOL bAgainst = bForward ? OneOf(status, {9, 19, 20, 21, 23}) : OneOf(status, {7, 8, 12, 15, 16, 17});
    if (bAgainst) {
        SendDeckCommand(m_bRS422 ? (bForward ? 138 : 142) : 5);
        EndRepeat();
        return;
    }
    // Each further step renews the hold. A plain wheel run at speed 1 goes to 2 on its next step,
    // and the steps after that send nothing.
    m_nHeld = 2;
    if (m_nSpeedLevel != 2 && (bFromKey || !(bShift || bCtrl)))
        step(2);
    else if (bShift && m_nSpeedLevel != 3)
        step(3);
    else if (!bFromKey && bCtrl && m_nSpeedLevel != 1)
        step(1);
}

void CCaptureSetupDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRepeatTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Each step in a run sets m_nHeld to 2; one tick lowers it to 1 and the next sends the
    // command, so the deck is halted roughly 250 to 500 ms after the last step.
    if (m_nHeld == 2) {
        m_nHeld = 1;
    } else if (m_nHeld == 1) {
        const int status = DeckStatus();
        if (m_bRS422) {
            if (OneOf(status, {7, 8, 12, 15, 16, 17}))
                SendDeckCommand(138);
            else if (OneOf(status, {9, 19, 20, 21, 23}))
                SendDeckCommand(142);
        } else {
            SendDeckCommand(5);
        }
        m_nHeld = 0;
    }
    // Also true on the tick after a lone first step, which left m_nHeld at 0, so the timer goes
    // away without a deck command.
    if (m_nHeld == 0)
        EndRepeat();
}

// Sees input before the focused child control does; returning TRUE keeps the message from it.
BOOL CCaptureSetupDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_MOUSEWHEEL && m_nWheelMessage != 0) {
        // The cast restores the sign: a high word of 0xFF88 is -120, which steps forward.
        const short delta = static_cast<short>(HIWORD(pMsg->wParam));
        JogStep(delta < 0 ? 1 : 0, FALSE);
        return TRUE;
    }
    if (pMsg->message == WM_MBUTTONDOWN) {
        // The flag allows one toggle per press, until the button-up message clears it.
        if (!m_bMiddleDown) {
            m_bMiddleDown = TRUE;
            ToggleShuttleMode();
        }
        return TRUE;
    }
    if (pMsg->message == WM_MBUTTONUP) {
        m_bMiddleDown = FALSE;
        return TRUE;
    }
    // Not swallowed: after halting the deck the click still goes on to the base class. In jog mode
    // it acts only while a run is held.
    if (pMsg->message == WM_RBUTTONDOWN) {
        const int shuttle = m_GetShuttleMode ? m_GetShuttleMode() : 0;
        if (shuttle) {
            const int status = DeckStatus();
            if (status != 14 && status != 10) {
                SendDeckCommand(m_bRS422 ? 138 : 5);
                RefreshLabel();
            }
        } else if (m_nHeld != 0) {
            SendDeckCommand(m_bRS422 ? 138 : 5);
            EndRepeat();
        }
    }
    // F10 and keys pressed with Alt alone arrive as WM_SYSKEYDOWN, so both messages are needed.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        const UINT vk = static_cast<UINT>(pMsg->wParam);
        const BOOL bCtrl = Held(VK_CONTROL), bAlt = Held(VK_MENU), bShift = Held(VK_SHIFT);
        if (vk == VK_RETURN && bCtrl && bAlt) {
            ToggleShuttleMode();
            return TRUE;
        }
        if (bCtrl && !bAlt && !bShift) {
            switch (vk) {
            case 'A': OnCommand(IDC_CAP_MARK_IN, 0); return TRUE;
            case 'S': OnCommand(IDC_CAP_MARK_OUT, 0); return TRUE;
            case 'D': OnCommand(IDC_CAP_ADD, 0); return TRUE;
            case VK_OEM_COMMA: JogStep(0, TRUE); return TRUE;
            case VK_OEM_PERIOD: JogStep(1, TRUE); return TRUE;
            default: break;
            }
        }
        if (vk == 'C' && bCtrl && bShift && bAlt) {
            // Posted, so the capture command is handled from the message queue after this function
            // has returned.
            PostMessage(WM_COMMAND, IDC_CAP_CAPTURE);
            return TRUE;
        }
        if (vk >= VK_F1 && vk <= VK_F12) {
            // Ctrl+F1 to Ctrl+F4 pick a channel, so Ctrl+F3 gives index 2 and channel 16;
            // Ctrl+Alt+F2 is play/pause instead. Ctrl with F5 or above falls through to the
            // transport keys.
            if (bCtrl && vk <= VK_F4) {
                if (bAlt && vk == VK_F2) {
                    if (m_DeckPlayPause)
                        m_DeckPlayPause();
                } else {
                    static const int kChannels[] = {0, 1, 16, 17};
                    DeckInput(kChannels[vk - VK_F1]);
                }
            } else {
                static const int kButtons[] = {IDC_CAP_DECK_STOP,    IDC_CAP_DECK_PLAY, IDC_CAP_DECK_PAUSE,
                                               IDC_CAP_DECK_REWIND,  IDC_CAP_DECK_FORWARD, IDC_CAP_DECK_PREV,
                                               IDC_CAP_DECK_NEXT};
                // Both tables are indexed from F8: F9 sends 88 on RS-422 and 10 otherwise.
                static const DWORD kRs422[] = {87, 88, 89, 90, 91};
                static const DWORD kDv[] = {11, 10, 12, 13, 14};
                if (vk <= VK_F7)
                    DeckButton(kButtons[vk - VK_F1]);
                else
                    SendDeckCommand(m_bRS422 ? kRs422[vk - VK_F8] : kDv[vk - VK_F8]);
            }
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
