/*
 * Drives the page that edits a title's timing, held as a start frame plus the lengths of in
 * motion, hold and out motion, and its two effects. Buttons, spins and typed times arrive through
 * OnCommand and OnVScroll and change the TitleTiming that m_pTiming points to, which belongs to
 * the sheet. The arithmetic sits in static functions without window access, while the Press, Spin
 * and Type methods add the checks and the calls to the sheet. After a change of time the fields
 * are rewritten first and the sheet then passes the timing on. The sheet has to set m_pSheet and
 * m_pTiming before the dialog is created.
 */
#include "TextFxPage.h"

#include "MltAvi.h"
#include "TextAttributePage.h"
#include "TextSetting.h"
#include "TimeCode.h"
#include "Timecode.h"

#include <fxbroker.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNCREATE(CTextFxPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CTextFxPage, CPropertyPage)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

// The largest value a LONG holds, so Clamp can narrow a 64-bit result without wrapping.
constexpr LONGLONG kMaxTime = 2147483647;

// Pairs of seconds held and step in frames; Acceleration rewrites the last three steps for the
// video standard.
UDACCEL g_accel[4] = {{0, 1}, {3, 30}, {6, 300}, {9, 1800}};

LONG Clamp(LONGLONG v) { return static_cast<LONG>(std::clamp<LONGLONG>(v, 0, kMaxTime)); }

}  // namespace

CTextFxPage::CTextFxPage() : CPropertyPage(32246)
{
    // The board's adjustments 4 (drop-frame) and 1 (PAL), as the view read them when it started.
    m_bDropFrame = g_VideoStandard.bDropFrame;
    m_bPal = g_VideoStandard.bPal;
    Acceleration(m_bPal);
}

UDACCEL* CTextFxPage::Acceleration(BOOL bPal)
{
    // At 25 frames a second these are one second, ten seconds and one minute: 25, 250 and 1500.
    g_accel[1].nInc = bPal ? 25 : 30;
    g_accel[2].nInc = bPal ? 250 : 300;
    g_accel[3].nInc = bPal ? 1500 : 1800;
    return g_accel;
}

// Every sum is taken in 64 bits: each field may be up to 2^31 - 1, so s + i + h + o can pass
// what 32 bits hold, and a wrapped sum would pass the frame count tests below.
void CTextFxPage::MoveBoundary(TitleTiming& t, Boundary button, LONG c)
{
    const LONGLONG s = t.nStart, i = t.nIn, h = t.nHold, o = t.nOut, cc = c;
    switch (button) {
    case setInPoint:
        t.nStart = c;
        break;
    // The end of the in motion stays put. With start 100 and in 30, a cursor at 90 gives start 90
    // and in 40, still ending at 130. A cursor past 130 leaves an in motion of 0, and the later
    // parts move along.
    case startInMotion:
        t.nIn = Clamp(i + s - cc);
        t.nStart = c;
        break;
    // The end of the hold stays put. With start 100, in 30 and hold 60, a cursor at 150 gives in
    // 50 and hold 40, so the hold still ends at 190. A cursor before the start turns the whole in
    // motion into hold.
    case endInMotion:
        if (cc < s) {
            t.nHold = Clamp(h + i);
            t.nIn = 0;
        } else {
            const LONGLONG in2 = cc - s;
            t.nHold = Clamp(h - (in2 - i));
            t.nIn = Clamp(in2);
        }
        break;
    // Hold and out motion share a fixed total. With the hold running from 130 to 190 and out 30, a
    // cursor at 150 gives hold 20 and out 70, so the title still ends at 220. A cursor beyond 220
    // leaves out 0 and lengthens the title.
    case startOutMotion: {
        const LONGLONG h2 = cc > s + i ? cc - s - i : 0;
        t.nOut = Clamp(o + h - h2);
        t.nHold = Clamp(h2);
        break;
    }
    case endOutMotion:
        // The cursor is the first frame after the title: with the hold ending at 190, a cursor at
        // 230 gives out 40. At or before 190 the out motion becomes 0.
        t.nOut = Clamp(cc > s + i + h ? cc - s - i - h : 0);
        break;
    }
}

LONGLONG CTextFxPage::GoTarget(const TitleTiming& t, GoButton button, LONG nFrameCount)
{
    const LONGLONG s = t.nStart, i = t.nIn, h = t.nHold, o = t.nOut;
    LONGLONG f = 0;
    switch (button) {
    case goInStart: f = s; break;
    // The end targets are the last frame inside a motion, hence the 1 taken off: start 100 and in
    // 30 give 129.
    case goInEnd: f = s + i - 1; break;
    case goOutStart: f = s + i + h; break;
    case goOutEnd: f = s + i + h + o - 1; break;
    }
    // Taken as unsigned: a frame before 0 is past every count.
    if (f < 0 || nFrameCount <= 0 || f >= nFrameCount)
        return -1;
    return f;
}

LONGLONG CTextFxPage::LoopEnd(const TitleTiming& t, LONG nFrameCount)
{
    const LONGLONG s = t.nStart;
    // The last frame is inclusive: 100 + 30 + 60 + 30 - 1 = 219, which needs a frame count of at
    // least 220.
    const LONGLONG e = s + t.nIn + t.nHold + t.nOut - 1;
    if (s < 0 || s >= nFrameCount || e < 0 || e >= nFrameCount)
        return -1;
    return e;
}

LONG CTextFxPage::StepTime(LONG nValue, int nPos, BOOL bShift, BOOL bCtrl, BOOL bPal)
{
    // Widened before the multiplication, so a large nPos cannot overflow. Shift wins when both
    // keys are down; two steps with Shift add 50 frames in PAL and 60 otherwise.
    LONGLONG step = nPos;
    if (bShift)
        step *= bPal ? 25 : 30;
    else if (bCtrl)
        step *= bPal ? 1500 : 1800;
    return Clamp(static_cast<LONGLONG>(nValue) + step);
}

BOOL CTextFxPage::ChooseEffect(int nSide, const CString& strName)
{
    // Side 1 is the in motion; any other value is taken as the out motion. m_pTiming must be set.
    CString& name = nSide == 1 ? m_pTiming->strInEffect : m_pTiming->strOutEffect;
    void*& block = nSide == 1 ? m_pTiming->pInSettings : m_pTiming->pOutSettings;
    if (name == strName)
        return FALSE;
    name = strName;
    // The old block was sized for the old effect, so it cannot be kept under the new name. Blocks
    // come from malloc or calloc, so they must be released with free, not delete.
    std::free(block);
    block = nullptr;
    const UINT nSize = ::EffGetParamSize(name);
    // An effect with a parameter size of 0 keeps a null block, as does a failed allocation.
    if (nSize != 0) {
        block = std::calloc(1, nSize);
        if (block != nullptr)
            ::EffGetParam(name, block);
    }
    EnableSetupButtons();
    ShowDescription(nSide);
    return TRUE;
}

void CTextFxPage::RunSetup(int nSide)
{
    // Just the chosen side is filled in; the other side's name and settings stay zero from the
    // memset.
    EffectBlock block;
    std::memset(&block, 0, sizeof block);
    block.size = sizeof block;
    if (nSide == 1) {
        block.inName = m_pTiming->strInEffect;
        block.inSettings = m_pTiming->pInSettings;
    } else {
        block.outName = m_pTiming->strOutEffect;
        block.outSettings = m_pTiming->pOutSettings;
    }
    // Windows keeps window handles within 32 significant bits, so the narrowing loses nothing.
    block.ownerWindow = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetSafeHwnd()));
    block.setupSide = nSide;
    ::EffSetup(&block);
}

void CTextFxPage::PressBoundary(Boundary button)
{
    if (m_pSheet == nullptr || m_pSheet->m_pModel == nullptr)
        return;
    const LONG c = m_pSheet->m_pModel->GetPosition();
    // Setting the in point asks the sheet a different question from the other four buttons. A
    // refused frame beeps and leaves the timing as it was.
    const BOOL bFree = button == setInPoint ? m_pSheet->CanPlaceAt(c) : m_pSheet->IsStartFree(c);
    if (!bFree) {
        ::MessageBeep(0);
        return;
    }
    MoveBoundary(*m_pTiming, button, c);
    ShowTimes();
    m_pSheet->ApplyMotionTiming();
}

void CTextFxPage::PressGo(GoButton button)
{
    if (m_pSheet == nullptr || m_pSheet->m_pModel == nullptr)
        return;
    const LONGLONG f = GoTarget(*m_pTiming, button, m_pSheet->m_pModel->GetFrameCount());
    if (f >= 0)
        m_pSheet->JumpTo(static_cast<LONG>(f));
}

void CTextFxPage::PressLoopPlay()
{
    if (m_pSheet == nullptr || m_pSheet->m_pModel == nullptr)
        return;
    CMltAvi* pModel = m_pSheet->m_pModel;
    // While a job runs the button pauses or resumes it and leaves position and range alone.
    if (pModel->IsJobRunning()) {
        pModel->TogglePause();
        return;
    }
    const LONGLONG e = LoopEnd(*m_pTiming, pModel->GetFrameCount());
    if (e < 0)
        return;
    pModel->SetLoopPlay(TRUE);
    pModel->SetPosition(m_pTiming->nStart);
    pModel->SetInOutRange(m_pTiming->nStart, static_cast<LONG>(e));
    m_pSheet->PlayTitle();
}

void CTextFxPage::SpinTime(LONG* pField, int nPos)
{
    if (nPos == 0)
        return;
    // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the value
    // negative.
    const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
    const BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0;
    *pField = StepTime(*pField, nPos, bShift, bCtrl, m_bPal);
    ShowTimes();
    if (m_pSheet != nullptr)
        m_pSheet->ApplyMotionTiming();
}

void CTextFxPage::TypeTime(LONG* pField, const CString& text)
{
    const LONG v = static_cast<LONG>(::TimecodeToFrames(text, m_bPal, m_bDropFrame));
    // Leaving a field without changing its time neither rewrites the fields nor bothers the sheet.
    if (v == *pField)
        return;
    *pField = v;
    ShowTimes();
    if (m_pSheet != nullptr)
        m_pSheet->ApplyMotionTiming();
}

CString CTextFxPage::TimeText(LONG nFrames) const
{
    return ::FormatTimecodeText(static_cast<DWORD>(nFrames), m_bPal, m_bDropFrame);
}

void CTextFxPage::ShowTimes()
{
    // The sheet can call this through UpdateMotionPage before the page's window exists, hence the
    // window test.
    if (!m_bInitialised || GetSafeHwnd() == NULL || m_pTiming == nullptr)
        return;
    SetDlgItemText(1166, TimeText(m_pTiming->nStart));
    SetDlgItemText(1005, TimeText(m_pTiming->nIn));
    SetDlgItemText(1007, TimeText(m_pTiming->nHold));
    SetDlgItemText(1011, TimeText(m_pTiming->nOut));
    // Summed in 64 bits and clamped, since three lengths can exceed a LONG.
    const LONGLONG total = static_cast<LONGLONG>(m_pTiming->nIn) + m_pTiming->nHold + m_pTiming->nOut;
    SetDlgItemText(1013, TimeText(Clamp(total)));
}

void CTextFxPage::EnableSetupButtons()
{
    if (GetSafeHwnd() == NULL || m_pTiming == nullptr)
        return;
    if (CWnd* pIn = GetDlgItem(1162))
        pIn->EnableWindow(::EffSetupQuery(m_pTiming->strInEffect) != 0);
    if (CWnd* pOut = GetDlgItem(1164))
        pOut->EnableWindow(::EffSetupQuery(m_pTiming->strOutEffect) != 0);
}

void CTextFxPage::ShowDescription(int nSide)
{
    if (GetSafeHwnd() == NULL || m_pTiming == nullptr)
        return;
    const char* pText = ::EffGetDescription(nSide == 1 ? m_pTiming->strInEffect : m_pTiming->strOutEffect);
    // A null description clears the text left by the previous effect.
    SetDlgItemText(nSide == 1 ? 1169 : 1170, pText != nullptr ? pText : "");
}

BOOL CTextFxPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Must be set before ShowTimes below, which returns early without it.
    m_bInitialised = TRUE;
    CPageCombo in(this, 1161), out(this, 1163);
    if (m_pSheet != nullptr && m_pSheet->m_pEffectNames != nullptr) {
        for (INT_PTR i = 0; i < m_pSheet->m_pEffectNames->GetSize(); ++i) {
            in.AddString(m_pSheet->m_pEffectNames->GetAt(i));
            out.AddString(m_pSheet->m_pEffectNames->GetAt(i));
        }
    }
    if (m_pTiming != nullptr) {
        in.SelectString(m_pTiming->strInEffect);
        out.SelectString(m_pTiming->strOutEffect);
    }
    EnableSetupButtons();
    ShowDescription(1);
    ShowDescription(3);
    ShowTimes();
    for (int nID : {1167, 1006, 1008, 1012}) {
        if (CWnd* pSpin = GetDlgItem(nID)) {
            // The spins report a relative step, not a time: they rest at 0, may move either way,
            // and OnVScroll puts them back to 0. The range fits the 16 bits a scroll message
            // carries.
            pSpin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
            pSpin->SendMessage(UDM_SETPOS32, 0, 0);
            // The 4 is the number of entries in g_accel and has to follow its size.
            pSpin->SendMessage(UDM_SETACCEL, 4, reinterpret_cast<LPARAM>(Acceleration(m_bPal)));
        }
    }
    return TRUE;
}

BOOL CTextFxPage::OnSetActive()
{
    if (m_pSheet != nullptr)
        m_pSheet->m_pActivePage = this;
    return CPropertyPage::OnSetActive();
}

namespace {

// Maps an edit field or its spin to the time both of them change. Null tells the callers that the
// control is not a time field.
LONG* TimeField(TitleTiming* t, int nID)
{
    switch (nID) {
    case 1166: case 1167: return &t->nStart;
    case 1005: case 1006: return &t->nIn;
    case 1007: case 1008: return &t->nHold;
    case 1011: case 1012: return &t->nOut;
    default: return nullptr;
    }
}

}  // namespace

BOOL CTextFxPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam), nCode = HIWORD(wParam);
    if (!m_bInitialised || m_pSheet == nullptr || m_pTiming == nullptr)
        return CPropertyPage::OnCommand(wParam, lParam);
    if ((nID == 1161 || nID == 1163) && nCode == CBN_SELCHANGE) {
        CPageCombo box(this, static_cast<int>(nID));
        const int nSel = box.GetCurSel();
        if (nSel >= 0)
            ChooseEffect(nID == 1161 ? 1 : 3, box.GetLBText(nSel));
        return TRUE;
    }
    // Typed times are taken when the field loses focus, not at each keystroke.
    if (nCode == EN_KILLFOCUS) {
        if (LONG* pField = TimeField(m_pTiming, static_cast<int>(nID))) {
            CString text;
            GetDlgItemText(static_cast<int>(nID), text);
            TypeTime(pField, text);
            return TRUE;
        }
    }
    if (nCode == BN_CLICKED) {
        switch (nID) {
        case 1162: RunSetup(1); return TRUE;
        case 1164: RunSetup(3); return TRUE;
        case 1168: PressBoundary(setInPoint); return TRUE;
        case 1171: PressBoundary(startInMotion); return TRUE;
        case 1173: PressBoundary(endInMotion); return TRUE;
        case 1175: PressBoundary(startOutMotion); return TRUE;
        case 1176: PressBoundary(endOutMotion); return TRUE;
        case 1172: PressGo(goInStart); return TRUE;
        case 1177: PressGo(goInEnd); return TRUE;
        case 1178: PressGo(goOutStart); return TRUE;
        case 1179: PressGo(goOutEnd); return TRUE;
        case 1165: PressLoopPlay(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CTextFxPage::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!m_bInitialised || m_pTiming == nullptr || pScrollBar == nullptr)
        return;
    if (LONG* pField = TimeField(m_pTiming, ::GetDlgCtrlID(pScrollBar->GetSafeHwnd()))) {
        // The cast to short restores the sign: a position of 0xFFFF becomes -1. SpinTime ignores
        // 0.
        SpinTime(pField, static_cast<int>(static_cast<short>(nPos)));
        pScrollBar->SendMessage(UDM_SETPOS32, 0, 0);
    }
}

void CTextFxPage::OnOK()
{
    // Closes the whole sheet; OnSheetOK returns at once when m_bReady is already off.
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetOK();
    CPropertyPage::OnOK();
}

void CTextFxPage::OnCancel()
{
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetCancel();
    CPropertyPage::OnCancel();
}
