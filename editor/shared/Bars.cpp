/*
 * The suite's shared bars and the decoders for the DV source texts. Slider moves go from the bar
 * to its CBarOwner, first as the raw scroll code and then, by default, as an action number. Drags
 * in the jog window are turned into deck codes by the deckjog functions, which only compute;
 * CDeckJogWnd sends the codes and reads the deck's state from the status byte that DeckStatus
 * fetches. The deck bar's popup asks the owner for its state and passes the choice back, and a
 * NULL owner is allowed for. The dvsource functions read a block of status bytes and keep nothing.
 */
#include "Bars.h"

#include <kvtx32.h>

namespace {

constexpr UINT kDeck1 = 32913, kDeck2 = 32914, kDeckProperties = 32871;
// The capture program's deck items.
constexpr UINT kVideoDeck1 = 32857, kVideoDeck2 = 32858;
constexpr UINT kJogChanged = 32772;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Position slider bar

BEGIN_MESSAGE_MAP(CSliderToolBar, CToolBar)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

BOOL CSliderToolBar::Create(CFrameWnd* pFrame, UINT nIDResource, UINT nID, int nItem, int nWidth)
{
    m_nItem = nItem;
    m_nWidth = nWidth;
    if (!CreateEx(pFrame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                  CRect(0, 0, 0, 0), nID) ||
        !LoadToolBar(nIDResource))
        return FALSE;
    // The slider is made off-screen and moved onto its item once the item is wide enough.
    if (!m_wndSlider.Create(WS_CHILD | TBS_AUTOTICKS | TBS_ENABLESELRANGE, CRect(-100, -100, -10, -80), this,
                            101))
        return FALSE;
    // Ticks and page steps are 300 positions apart. The range starts as 0 to 0, so the thumb
    // cannot move until the program sets a real one.
    m_wndSlider.SetTicFreq(300);
    m_wndSlider.SetLineSize(1);
    m_wndSlider.SetPageSize(300);
    m_wndSlider.SetRange(0, 0);
    // The index must name an existing button: the default item 17 needs a toolbar of at least 18.
    if (GetCount() <= m_nItem)
        return FALSE;
    // For a separator the last argument is its width in pixels, not an image. This has to come
    // before GetItemRect, which would otherwise give the narrow item.
    SetButtonInfo(m_nItem, GetItemID(m_nItem), TBBS_SEPARATOR, m_nWidth);
    CRect r;
    GetItemRect(m_nItem, &r);
    // The height is taken after this shift, so the slider is two pixels taller than its item as
    // well as two pixels higher.
    r.top -= 2;
    m_wndSlider.MoveWindow(r.left, r.top, r.Width(), r.Height());
    m_wndSlider.ShowWindow(SW_SHOW);
    return TRUE;
}

// Turns the slider's item into a button or narrow gap, or back into the wide separator. An
// unchanged state returns early, so repeated layout calls do not touch the buttons.
void CSliderToolBar::SetCompact(BOOL bCompact)
{
    if (m_bCompact == bCompact)
        return;
    m_bCompact = bCompact;
    if (bCompact && m_nCompactImage >= 0)
        SetButtonInfo(m_nItem, GetItemID(m_nItem), TBBS_BUTTON, m_nCompactImage);
    else
        SetButtonInfo(m_nItem, GetItemID(m_nItem), TBBS_SEPARATOR, bCompact ? 9 : m_nWidth);
    // Layout may be asked for before the slider exists. When it is shown again its place is
    // computed afresh, after the separator has its full width back.
    if (m_wndSlider.m_hWnd != NULL) {
        if (bCompact) {
            m_wndSlider.ShowWindow(SW_HIDE);
        } else {
            CRect r;
            GetItemRect(m_nItem, &r);
            r.top -= 2;
            m_wndSlider.MoveWindow(r.left, r.top, r.Width(), r.Height());
            m_wndSlider.ShowWindow(SW_SHOW);
        }
    }
}

CSize CSliderToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Floating, the bar keeps a small fixed size.
    if (IsFloating())
        return CSize(330, 32);
    // A size asked for the other orientation switches the layout only for the calculation.
    BOOL bWasCompact = m_bCompact;
    // The base class measures the buttons as they stand, so the matching layout must be in place
    // before it is called.
    SetCompact(!bHorz);
    CSize size = CToolBar::CalcFixedLayout(bStretch, bHorz);
    // A bar docked across that is only asked for its upright size goes back to the wide layout
    // here. Otherwise the new layout stays.
    if (bWasCompact != m_bCompact && (m_dwStyle & CBRS_ORIENT_HORZ) != 0 && !bHorz)
        SetCompact(bWasCompact);
    return size;
}

// The trackbar's codes have the same values as the SB_ codes. Both dragging and releasing the
// thumb fall to the default, so the final position is reported as action 4 too.
void CBarOwner::OnSliderScroll(UINT nSBCode, int nPos)
{
    int action;
    switch (nSBCode) {
    case SB_LINELEFT: action = 0; break;
    case SB_LINERIGHT: action = 1; break;
    case SB_PAGELEFT: action = 2; break;
    case SB_PAGERIGHT: action = 3; break;
    default: action = 4; break;
    }
    OnSliderAction(action, nPos);
}

void CSliderToolBar::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // The position is read from the slider because the message carries one only for the thumb
    // codes.
    if (m_pOwner != NULL)
        m_pOwner->OnSliderScroll(nSBCode, m_wndSlider.GetPos());
}

// ---------------------------------------------------------------------------------------------
// Jog codes

namespace deckjog {

// Status 20 gives 142, status 7 gives 138, and statuses 10 and 14 give no code at all.
Codes ExtendedPause(int s)
{
    Codes c;
    if (s == 4 || s == 9 || (s >= 18 && s <= 23))
        c.Add(142);
    else if (s != 10 && s != 14)
        c.Add(138);
    return c;
}

// A speed code followed by a direction code, 8 forward or 9 backward. Position 2 gives 10 then 8,
// position -3 gives 12 then 9, and position 3 gives 4 alone. Two codes are the most that Codes has
// room for.
Codes PlainPosition(int p, int s)
{
    Codes c;
    int a = p < 0 ? -p : p;
    switch (a) {
    case 0:
        if (s != 10 && s != 14)
            c.Add(5);
        return c;
    case 1: c.Add(11); break;
    case 2: c.Add(10); break;
    case 3:
        if (p > 0) {
            c.Add(4);  // forward x1 is play, without a direction
            return c;
        }
        c.Add(12);
        break;
    case 4: c.Add(13); break;
    default: c.Add(14); break;
    }
    c.Add(p < 0 ? 9 : 8);
    return c;
}

// One code carries both speed and direction: -2 gives 148, and 7 is limited to 5 and gives 145.
// Entry 0 of the tables is a filler, as the centre is handled first. Status 4 is not singled out
// as in ExtendedPause, since OnHScroll ends a drag at that status before asking for a position.
Codes ExtendedPosition(int p, int s)
{
    static const int kForward[] = {0, 143, 140, 135, 141, 145};
    static const int kBackward[] = {0, 147, 148, 149, 150, 151};
    Codes c;
    if (p == 0) {
        if (s == 9 || (s >= 18 && s <= 23))
            c.Add(142);
        else if (s != 10 && s != 14)
            c.Add(138);
        return c;
    }
    if (p > 5)
        p = 5;
    if (p < -5)
        p = -5;
    c.Add(p > 0 ? kForward[p] : kBackward[-p]);
    return c;
}

Codes PlainRelease(int s)
{
    Codes c;
    if (s != 10 && s != 14)
        c.Add(5);
    return c;
}

}  // namespace deckjog

// ---------------------------------------------------------------------------------------------
// Jog window

DWORD CDeckJogWnd::s_nStartWaitMs = 10000;

BEGIN_MESSAGE_MAP(CDeckJogWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CDeckJogWnd::OnPaint()
{
    CPaintDC dc(this);
    // The slider is made at the first paint, to fill the client area. Until then it has no window,
    // which is why other methods test its handle. The paint DC is needed even when nothing is
    // drawn, since it validates the window and stops further WM_PAINT messages.
    if (!m_bPainted) {
        m_bPainted = TRUE;
        CRect r;
        GetClientRect(&r);
        m_wndSlider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, r, this, 1);
        m_wndSlider.SetTicFreq(1);
        // With steps of 0 the arrow keys and clicks beside the thumb do not move it.
        m_wndSlider.SetLineSize(0);
        m_wndSlider.SetPageSize(0);
        m_wndSlider.SetRange(-5, 5);
        m_wndSlider.SetPos(0);
    }
}

void CDeckJogWnd::Send(int nCode)
{
    // A refused code is tried again for up to 10 s, without pumping messages.
    DWORD start = ::timeGetTime();
    while (!::KvtDeckControl(nCode)) {
        // The unsigned difference stays right when the millisecond counter wraps round.
        if (::timeGetTime() - start >= 10000)
            break;
        ::Sleep(1);
    }
    // The owner is told even when the code was refused to the end.
    NotifyOwner();
}

// Posted rather than sent, so the dialog handles it when messages are next pumped and not inside
// this call.
void CDeckJogWnd::NotifyOwner()
{
    if (m_hOwnerDialog != NULL)
        ::PostMessage(m_hOwnerDialog, WM_COMMAND, kJogChanged, 0);
}

// Once tracking is cleared, the next thumb message counts as the start of a new drag.
void CDeckJogWnd::EndDrag()
{
    m_bTracking = FALSE;
    if (m_wndSlider.m_hWnd != NULL)
        m_wndSlider.SetPos(0);
}

// Messages are dispatched during the wait, so other handlers can run before this returns. The
// limit holds for each call: a start that waits for two states can take twice as long.
BOOL CDeckJogWnd::WaitStatus(int nStatus)
{
    // The deck gets a bounded time to reach the state: a deck that never gets there must not
    // hang the program.
    DWORD start = ::timeGetTime();
    while (DeckStatus() != nStatus) {
        if (::timeGetTime() - start >= s_nStartWaitMs)
            return FALSE;
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        ::Sleep(1);
    }
    return TRUE;
}

void CDeckJogWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    const BOOL bExtended = ::KvtGetAdjustment(10) != 0;
    int s = DeckStatus();
    auto sendAll = [this](const deckjog::Codes& c) {
        for (int i = 0; i < c.n; ++i)
            Send(c.code[i]);
    };
    // The first thumb message only prepares the deck. Its position is not used; the following
    // messages carry the speed.
    if (nSBCode == TB_THUMBTRACK && !m_bTracking) {
        if (s == 1 || s == 5 || s == 6)
            return;
        if (bExtended) {
            sendAll(deckjog::ExtendedPause(s));
        } else if (s == 2 || s == 3 || s == 4) {
            // From these statuses the deck is first brought to 7 with code 4 and then to 10 with
            // code 5. If either state is not reached in time the drag is dropped and the thumb
            // centred.
            Send(4);
            if (!WaitStatus(7)) {
                EndDrag();
                return;
            }
            Send(5);
            if (!WaitStatus(10)) {
                EndDrag();
                return;
            }
            NotifyOwner();
        } else if (s != 10 && s != 14) {
            Send(5);
        }
        m_bTracking = TRUE;
        // Remembered so that a change of the connected deck during the drag ends it, rather than
        // sending codes to another deck.
        m_nConnectedDV = ::KvtGetConnectedDV();
        return;
    }
    if (nSBCode == TB_THUMBTRACK) {
        if (deckjog::EndsDrag(s) || ::KvtGetConnectedDV() != m_nConnectedDV) {
            EndDrag();
            NotifyOwner();
            return;
        }
        // The position comes as 16 bits without a sign: 65533 is -3.
        int p = static_cast<int>(static_cast<short>(nPos));
        sendAll(bExtended ? deckjog::ExtendedPosition(p, s) : deckjog::PlainPosition(p, s));
        NotifyOwner();
        return;
    }
    if (nSBCode == TB_THUMBPOSITION && m_bTracking) {
        m_bTracking = FALSE;
        sendAll(bExtended ? deckjog::ExtendedPause(s) : deckjog::PlainRelease(s));
        if (m_wndSlider.m_hWnd != NULL)
            m_wndSlider.SetPos(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Deck controller bar

BEGIN_MESSAGE_MAP(CDeckControlBar, CToolBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_COMMAND(kDeck1, OnDeck1)
    ON_COMMAND(kDeck2, OnDeck2)
    ON_COMMAND(kVideoDeck1, OnDeck1)
    ON_COMMAND(kVideoDeck2, OnDeck2)
    ON_COMMAND(kDeckProperties, OnProperties)
END_MESSAGE_MAP()

BOOL CDeckControlBar::Create(CFrameWnd* pFrame, UINT nIDResource, UINT nID)
{
    // The jog window is placed last, because its rectangle is right only after its item has been
    // widened to 78 pixels.
    if (!CreateEx(pFrame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY, CRect(0, 0, 0, 0), nID) ||
        !LoadToolBar(nIDResource))
        return FALSE;
    if (GetCount() <= kJogItem)
        return FALSE;
    SetButtonInfo(kJogItem, 105, TBBS_SEPARATOR, 78);
    CRect r;
    GetItemRect(kJogItem, &r);
    m_wndJog.m_pDvmill = static_cast<const BYTE*>(::GetDvmillAddress());
    return m_wndJog.Create(AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW)), "DeckJog", WS_CHILD | WS_VISIBLE, r, this, 1);
}

void CDeckControlBar::RefreshSourceInfo()
{
    // Only marks the sheet for repainting, without erasing its background.
    if (m_pInfoSheet != NULL && m_pInfoSheet->m_hWnd != NULL)
        ::InvalidateRect(m_pInfoSheet->m_hWnd, NULL, FALSE);
}

void CDeckControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // While the right button is held, a left click opens the popup instead of pressing a toolbar
    // button.
    if (m_bRightCapture) {
        TrackPopup(point);
        return;
    }
    CToolBar::OnLButtonDown(nFlags, point);
}

void CDeckControlBar::OnRButtonDown(UINT nFlags, CPoint point)
{
    if ((nFlags & MK_LBUTTON) == 0) {
        // Capture brings the button's release here even when the pointer has left the bar.
        SetCapture();
        m_bRightCapture = TRUE;
    }
}

void CDeckControlBar::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (m_bRightCapture && (nFlags & (MK_LBUTTON | MK_MBUTTON)) == 0)
        TrackPopup(point);
}

void CDeckControlBar::TrackPopup(CPoint point)
{
    // Cleared, and the capture released, before the menu runs its own message loop. The menu's
    // commands come back to this window's message map.
    m_bRightCapture = FALSE;
    ::ReleaseCapture();
    HMENU hMenu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nPopupMenu));
    if (hMenu == NULL)
        return;
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    DWORD dv = ::KvtGetConnectedDV();
    BOOL bBatch = m_pOwner != NULL && m_pOwner->IsBatchDialogOpen();
    int input = m_pOwner != NULL ? m_pOwner->GetInputChannel() : 0;
    ::CheckMenuItem(hPopup, m_nDeck1Command, MF_BYCOMMAND | (dv == 16 ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(hPopup, m_nDeck2Command, MF_BYCOMMAND | (dv == 17 ? MF_CHECKED : MF_UNCHECKED));
    ::EnableMenuItem(hPopup, m_nDeck1Command, MF_BYCOMMAND | (bBatch ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(hPopup, m_nDeck2Command, MF_BYCOMMAND | (bBatch ? MF_GRAYED : MF_ENABLED));
    // Without an owner the input is 0, so the properties item is greyed then too.
    BOOL bNoProps = bBatch || input == 0 || input == 1 || (m_pOwner != NULL && m_pOwner->HasBoardPlayback());
    ::EnableMenuItem(hPopup, kDeckProperties, MF_BYCOMMAND | (bNoProps ? MF_GRAYED : MF_ENABLED));
    ClientToScreen(&point);
    ::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, NULL);
    ::DestroyMenu(hMenu);
}

void CDeckControlBar::OnDeck1()
{
    if (m_pOwner != NULL)
        m_pOwner->SelectDvInput(16);
}

void CDeckControlBar::OnDeck2()
{
    if (m_pOwner != NULL)
        m_pOwner->SelectDvInput(17);
}

void CDeckControlBar::OnProperties()
{
    if (m_pOwner != NULL) {
        // The input is asked for again when the command arrives, and only 16, 17 and 18 have
        // properties here.
        int input = m_pOwner->GetInputChannel();
        if (input == 16 || input == 17 || input == 18)
            m_pOwner->ShowSourceProperties();
    }
}

// ---------------------------------------------------------------------------------------------
// Live source texts

namespace dvsource {

namespace {
// Two decimal digits packed in a byte: 0x59 is 59.
int Bcd(BYTE b) { return (b >> 4) * 10 + (b & 0x0F); }
bool Tagged(const BYTE* p, BYTE n86, BYTE nib, BYTE n89)
{
    // The upper half of byte 87 is not compared.
    return p[86] == n86 && (p[87] & 0x0F) == nib && p[89] == n89;
}
}  // namespace

// The masks remove flag bits above the digits. Bytes 13 52 30 15 01 (hex) give 01:15:30:12, since
// 0x52 & 0x3F is 0x12; the drop-frame flag only changes the last separator.
CString Timecode(const BYTE* p, BOOL bDropFrame)
{
    CString s;
    if (p == NULL || p[0] != 0x13)
        return s;
    s.Format("%02d:%02d:%02d%c%02d", Bcd(p[4] & 0x3F), Bcd(p[3] & 0x7F), Bcd(p[2] & 0x7F), bDropFrame ? ';' : ':',
             Bcd(p[1] & 0x3F));
    return s;
}

// The top two bits of byte 88 choose the kind of source, and combinations not listed leave the
// text empty. A channel's hundreds are in the low half of byte 87: 0x45 in byte 86 with 1 there is
// channel 145.
CString Source(const BYTE* p)
{
    CString s;
    if (p == NULL || p[85] != 0x60)
        return s;
    switch (p[88] & 0xC0) {
    case 0x40:
        if (Tagged(p, 0xFF, 0x0F, 0xFF))
            s = "Line";
        else if (Tagged(p, 0xEE, 0x0E, 0xFF))
            s = "Line ( MUSE )";
        break;
    case 0x80:
        if (p[89] == 0xFF)
            s.Format("Cable Ch%d", Bcd(p[86]) + 100 * (p[87] & 0x0F));
        break;
    case 0xC0:
        if (Tagged(p, 0xEE, 0x0E, 0xFF))
            s = "Pre-recorded tape";
        else if (!Tagged(p, 0xFF, 0x0F, 0xFF))
            s.Format("Tuner Ch%d", Bcd(p[86]) + 100 * (p[87] & 0x0F));
        break;
    default:
        if (Tagged(p, 0xFF, 0x0F, 0xFF))
            s = "Camera";
        break;
    }
    return s;
}

BOOL RecordingDateTime(const BYTE* p, CString* pDate, CString* pTime)
{
    // Both the date and the time block must be present, and not filled entirely with 0xFF. Either
    // output may be NULL.
    if (p == NULL || p[95] != 0x62 || p[100] != 0x63)
        return FALSE;
    bool allFF = true;
    for (int i = 96; i <= 99; ++i)
        allFF = allFF && p[i] == 0xFF;
    for (int i = 101; i <= 104; ++i)
        allFF = allFF && p[i] == 0xFF;
    if (allFF)
        return FALSE;
    static const char* const kWeekdays[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    int yy = Bcd(p[99]);
    // Two-digit years turn over at 91: 90 is 2090 and 91 is 1991.
    int year = yy < 91 ? 2000 + yy : 1900 + yy;
    int month = (p[98] & 0x0F) + 10 * ((p[98] >> 4) & 1);
    int day = Bcd(p[97] & 0x3F);
    // The weekday of that date (Sunday first).
    int y = year, m = month;
    // The weekday formula counts January and February as months 13 and 14 of the year before.
    if (m < 3) {
        m += 12;
        --y;
    }
    // Zeller's congruence, with 6 added to make Sunday 0. For 2000/01/01, m is 13 and y 1999: 1 +
    // 36 + 1999 + 499 - 19 + 4 + 6 = 2526, which leaves 6, Saturday.
    int wd = (day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400 + 6) % 7;
    if (pDate != NULL)
        pDate->Format("%04d/%02d/%02d  %s", year, month, day, kWeekdays[(wd + 7) % 7]);
    if (pTime != NULL)
        pTime->Format("%02d:%02d:%02d", Bcd(p[104] & 0x3F), Bcd(p[103] & 0x7F), Bcd(p[102] & 0x7F));
    return TRUE;
}

}  // namespace dvsource
