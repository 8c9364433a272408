/*
 * Runs a modal dialog on a list of effect names, a set-up button and a duration shown as timecode.
 * The caller fills the public members first; OnInitDialog then loads the controls and, for a
 * timeline transition, copies its parameters into m_Param so that OnCancel can put them back.
 * Choosing an entry goes through TakeSelectedEffect, which sends the effect's default parameters
 * to the model or to m_Param. The edit and the arrows both change m_nDuration, which ShowDuration
 * writes back as text. ReadDIBFile stands apart and shares no state with the dialog.
 */
#include "TransitionDlg.h"
#include "resource.h"

#include "MltAvi.h"
#include "TimeCode.h"

#include <kvtx32.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

// Held longer, the arrows step faster. A dialog made on a PAL board counts in PAL seconds, for
// every dialog of the process from then on.
UDACCEL CTransitionDlg::s_Accel[CTransitionDlg::accelSteps] = {{0, 1}, {3, 30}, {6, 300}, {9, 1800}};

BEGIN_MESSAGE_MAP(CTransitionDlg, CDialog)
ON_BN_CLICKED(IDC_TRANSITION_CONFIG, OnConfig)
ON_LBN_SELCHANGE(IDC_TRANSITION_TYPES, OnSelChangeTypes)
ON_LBN_DBLCLK(IDC_TRANSITION_TYPES, OnDblClkTypes)
ON_EN_KILLFOCUS(IDC_TRANSITION_DURATION, OnDurationChanged)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTransitionDlg::CTransitionDlg(CWnd* pParent)
    : CDialog(IDD_TRANSITION, pParent),
      m_pNames(NULL),
      m_nIndex(-1),
      m_pModel(NULL),
      m_bDropFrame(static_cast<WORD>(KvtGetAdjustment(4))),
      m_bPAL(static_cast<WORD>(KvtGetAdjustment(1))),
      m_nDuration(1)
{
    // At 25 frames a second these are steps of 1, 10 and 60 seconds, as 30, 300 and 1800 are at
    // 30. The first entry stays at a single frame.
    if (m_bPAL == 1) {
        s_Accel[1].nInc = 25;
        s_Accel[2].nInc = 250;
        s_Accel[3].nInc = 1500;
    }
}

CTransitionDlg::~CTransitionDlg() = default;

void CTransitionDlg::DoDataExchange(CDataExchange*) {}

BOOL CTransitionDlg::IsTimelineMode() const
{
    return m_nIndex >= 0 && m_pModel;
}

CEffectParam* CTransitionDlg::TransitionParam() const
{
    // Null without a model or when the model has no transition at this index, so callers must test
    // the result. The block belongs to the transition, not to the dialog.
    const CMltAvi::Transition* pTransition = m_pModel ? m_pModel->GetTransition(m_nIndex) : NULL;
    return pTransition ? pTransition->pEffect : NULL;
}

BOOL CTransitionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    const HWND hTypes = ::GetDlgItem(m_hWnd, IDC_TRANSITION_TYPES);
    // Selecting by message raises no LBN_SELCHANGE, so filling the list does not run
    // TakeSelectedEffect and the parameters the dialog was opened with stay as they are.
    if (hTypes && m_pNames) {
        for (INT_PTR i = 0; i < m_pNames->GetSize(); ++i)
            ::SendMessage(hTypes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_pNames->GetAt(i))));
        // The first entry that begins with the name.
        ::SendMessage(hTypes, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_strEffect)));
    }
    // The copy must be made before the user can change anything, because effect changes go
    // straight into the transition.
    if (IsTimelineMode()) {
        if (CEffectParam* pParam = TransitionParam())
            m_Param.Copy(*pParam);
    }
    // The control holds no duration, only a movement: it rests at 0 with room on both sides, so
    // either arrow works, and its limits fit the signed 16 bits that OnVScroll reads back.
    if (const HWND hSpin = ::GetDlgItem(m_hWnd, IDC_TRANSITION_SPIN)) {
        ::SendMessage(hSpin, UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
        ::SendMessage(hSpin, UDM_SETPOS, 0, MAKELPARAM(0, 0));
        ::SendMessage(hSpin, UDM_SETACCEL, accelSteps, reinterpret_cast<LPARAM>(s_Accel));
    }
    ShowDuration();
    return TRUE;
}

void CTransitionDlg::ShowDuration()
{
    SetDlgItemText(IDC_TRANSITION_DURATION,
                   FormatTimecodeText(static_cast<DWORD>(m_nDuration), m_bPAL == 1, m_bDropFrame));
}

void CTransitionDlg::OnDurationChanged()
{
    CString strText;
    GetDlgItemText(IDC_TRANSITION_DURATION, strText);
    // Drop-frame counting exists only for NTSC, so the flag is masked out on PAL.
    const BOOL bPal = m_bPAL == 1;
    DWORD dwFrames = TimecodeToFrames(strText, bPal, !bPal && m_bDropFrame);
    // Text that comes out as 0 frames counts as 1, which keeps the duration at its minimum.
    if (dwFrames == 0)
        dwFrames = 1;
    if (static_cast<int>(dwFrames) != m_nDuration) {
        m_nDuration = static_cast<int>(dwFrames);
        ShowDuration();
    }
}

void CTransitionDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    const HWND hSpin = ::GetDlgItem(m_hWnd, IDC_TRANSITION_SPIN);
    if (hSpin && pScrollBar && reinterpret_cast<CWnd*>(pScrollBar)->GetSafeHwnd() == hSpin) {
        // The position is only ever a step away from 0: it is taken as the step and set back.
        int32_t d = static_cast<int16_t>(LOWORD(::SendMessage(hSpin, UDM_GETPOS, 0, 0)));
        // Position 0 means no step, so such a notification changes nothing. Shift turns a step
        // into a second and Control into a minute, for PAL 25 or 1500 frames; with both held Shift
        // wins.
        if (d != 0) {
            const BOOL bPal = m_bPAL == 1;
            if (GetKeyState(VK_SHIFT) < 0)
                d *= bPal ? 25 : 30;
            else if (GetKeyState(VK_CONTROL) < 0)
                d *= bPal ? 1500 : 1800;
            // The sum is made in 64 bits so that it cannot overflow before it is clamped. At 10
            // frames a PAL minute down gives -1490, which is clamped to 0 and then raised to 1.
            const int64_t n = std::clamp<int64_t>(int64_t(m_nDuration) + d, 0, 2147483647);
            m_nDuration = n == 0 ? 1 : static_cast<int>(n);
            ShowDuration();
            ::SendMessage(hSpin, UDM_SETPOS, 0, MAKELPARAM(0, 0));
        }
    }
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CTransitionDlg::TakeSelectedEffect()
{
    const HWND hTypes = ::GetDlgItem(m_hWnd, IDC_TRANSITION_TYPES);
    if (!hTypes || !m_pModel)
        return;
    const LRESULT nSel = ::SendMessage(hTypes, LB_GETCURSEL, 0, 0);
    // With no selection the length becomes LB_ERR too, so the one test below covers both failures.
    const LRESULT nLength = nSel < 0 ? LB_ERR : ::SendMessage(hTypes, LB_GETTEXTLEN, static_cast<WPARAM>(nSel), 0);
    if (nLength < 0)
        return;
    // LB_GETTEXTLEN does not count the terminating null, but LB_GETTEXT writes it, hence the extra
    // byte.
    std::string text(static_cast<size_t>(nLength) + 1, '\0');
    ::SendMessage(hTypes, LB_GETTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(text.data()));
    const CString strName(text.c_str());
    // Choosing the current effect again must not reset parameters the user has already set up.
    // This also lets OnDblClkTypes call here after a selection change has done the work.
    if (strName == m_strEffect)
        return;
    m_strEffect = strName;

    CEffectEngineDriver& effects = m_pModel->GetEffectDriver();
    const DWORD dwSize = effects.GetParamSize(m_strEffect);
    if (dwSize == 0)
        return;  // an effect without parameters keeps the block it had
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[dwSize]);
    if (!block)
        return;
    std::fill(block.get(), block.get() + dwSize, BYTE(0));
    const BOOL bDefaults = effects.GetParams(m_strEffect, block.get()) != 0;
    // An effect that supplies no defaults gets its parameters cleared, not a block of zeros. On
    // the timeline the block stays owned here and is freed on return; in the free case release()
    // hands it over to m_Param.
    if (IsTimelineMode()) {
        if (bDefaults)
            m_pModel->SetTransitionParams(m_nIndex, block.get(), dwSize);
        else
            m_pModel->SetTransitionParams(m_nIndex, NULL, 0);
    } else if (bDefaults) {
        m_Param.SetData(block.release(), dwSize);
    } else {
        m_Param.SetData(NULL, 0);
    }
}

void CTransitionDlg::OnSelChangeTypes()
{
    // The effect must be taken first, since the button's state depends on the new m_strEffect.
    TakeSelectedEffect();
    if (const HWND hConfig = ::GetDlgItem(m_hWnd, IDC_TRANSITION_CONFIG))
        ::EnableWindow(hConfig, m_pModel && !m_strEffect.IsEmpty() && m_pModel->HasEffectSetup(m_strEffect));
}

void CTransitionDlg::OnDblClkTypes()
{
    TakeSelectedEffect();
    OnConfig();
}

void CTransitionDlg::OnConfig()
{
    if (m_strEffect.IsEmpty() || !m_pModel)
        return;
    // On the timeline the set-up works on the transition inside the model; otherwise it edits
    // m_Param and is given the duration as well.
    if (IsTimelineMode())
        m_pModel->RunTransitionSetup(m_nIndex, m_strEffect, this);
    else
        m_pModel->RunEffectSetup(&m_Param, m_nDuration, m_strEffect, this);
}

void CTransitionDlg::OnOK()
{
    // Enter in the duration ends the dialog without leaving the edit: its text is taken here.
    OnDurationChanged();
    // On the timeline m_Param is the copy kept for Cancel, so only a free instance has the chosen
    // name written into it.
    if (!IsTimelineMode())
        m_Param.SetName(m_strEffect);
    CDialog::OnOK();
}

void CTransitionDlg::OnCancel()
{
    if (IsTimelineMode()) {
        // The transition is looked up afresh, and nothing is restored if the model no longer has
        // one. A free instance needs no undoing here.
        if (CEffectParam* pParam = TransitionParam())
            pParam->Copy(m_Param);
    }
    CDialog::OnCancel();
}

HGLOBAL ReadDIBFile(CFile& file)
{
    try {
        // The length is that of the whole file while reading starts at the current position, so
        // the file must be at its beginning or the final count will not match.
        const ULONGLONG nLength = file.GetLength();
        constexpr UINT kHeader = 14;  // the bitmap file header
        // The upper limit keeps the remaining length within the UINT that Read takes.
        if (nLength < kHeader || nLength > 0xFFFFFFFFull)
            return NULL;
        BYTE head[kHeader];
        if (file.Read(head, kHeader) != kHeader)
            return NULL;
        if (static_cast<WORD>(head[0] | (head[1] << 8)) != 0x4D42)  // "BM"
            return NULL;
        const SIZE_T n = static_cast<SIZE_T>(nLength);
        // The block has the size of the whole file but receives it without the 14-byte header: of
        // 1014 bytes 1000 are read, and the last 14 stay zero.
        HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
        if (!hBlock)
            return NULL;
        auto* pBits = static_cast<BYTE*>(GlobalLock(hBlock));
        if (!pBits) {
            GlobalFree(hBlock);
            return NULL;
        }
        const UINT nRest = static_cast<UINT>(n - kHeader);
        UINT nRead = 0;
        // A read error is caught here because the outer handler cannot see hBlock and could not
        // free it. Setting nRead to nRest + 1, a count no read can return, sends it down the same
        // path as a short read, after the unlock.
        try {
            nRead = nRest ? file.Read(pBits, nRest) : 0;
        } catch (CException* e) {
            e->Delete();
            nRead = nRest + 1;
        }
        GlobalUnlock(hBlock);
        if (nRead != nRest) {
            GlobalFree(hBlock);
            return NULL;
        }
        return hBlock;
    } catch (CException* e) {
        e->Delete();
        return NULL;
    }
}
