/*
 * Lets the user set a record level from 0 to 200 percent by typing, by the spin control or by a
 * reset to 100, and paints the small reset button. m_nLevel is the single source: each input path
 * changes it and then calls Show, which writes it back to both controls. The caller sets the level
 * before the dialog opens and reads it afterwards.
 */
#include "RecLevelDlg.h"

#include "resource.h"

#include <algorithm>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CRecLevelDlg, CDialog)
    ON_BN_CLICKED(IDC_LEVEL_RESET_DLG, OnReset)
    ON_WM_VSCROLL()
    ON_EN_KILLFOCUS(IDC_LEVEL_EDIT, OnEditKillFocus)
END_MESSAGE_MAP()

CRecLevelDlg::CRecLevelDlg(CWnd* pParent) : CDialog(IDD_REC_LEVEL, pParent) {}

void CRecLevelDlg::SetLevel(int nLevel)
{
    // Out-of-range values are pulled in rather than refused: 250 becomes 200 and -5 becomes 0.
    m_nLevel = std::clamp(nLevel, 0, 200);
}

BOOL CRecLevelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndSpin.SubclassDlgItem(IDC_LEVEL_SPIN, this);
    m_wndSpin.SetRange(0, 200);
    Show();
    return TRUE;
}

void CRecLevelDlg::Show()
{
    if (m_wndSpin.m_hWnd != NULL)
        m_wndSpin.SetPos(m_nLevel);
    CString text;
    text.Format("%d", m_nLevel);
    SetDlgItemText(IDC_LEVEL_EDIT, text);
}

void CRecLevelDlg::OnReset()
{
    m_nLevel = 100;
    Show();
}

void CRecLevelDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Codes up to SB_BOTTOM (7) are steps or positions; SB_ENDSCROLL (8) just reports the release
    // and goes to the base class.
    if (nSBCode > SB_BOTTOM) {
        CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    // The position is in the low word and the high word can carry an error flag. The cast to short
    // keeps the sign, so 0xFFFF becomes -1 and is then raised to 0.
    m_nLevel = std::min(200, std::max(0, static_cast<int>(static_cast<short>(LOWORD(m_wndSpin.GetPos())))));
    Show();
}

void CRecLevelDlg::TakeEdit()
{
    char text[21] = {0};
    GetDlgItemText(IDC_LEVEL_EDIT, text, sizeof text);
    // atoi stops at the first non-digit and gives 0 for text without a number: "150%" gives 150,
    // "abc" gives 0, and "999" is limited to 200. Show then replaces what was typed.
    SetLevel(std::atoi(text));
    Show();
}

void CRecLevelDlg::OnEditKillFocus()
{
    TakeEdit();
}

void CRecLevelDlg::OnOK()
{
    // Enter in the edit takes its value and moves on to OK; the dialog stays open.
    CWnd* pFocus = GetFocus();
    CWnd* pEdit = GetDlgItem(IDC_LEVEL_EDIT);
    // Compares window handles, since MFC may hand out different temporary CWnd objects for one
    // window.
    if (pFocus != NULL && pEdit != NULL && pFocus->m_hWnd == pEdit->m_hWnd) {
        TakeEdit();
        if (CWnd* pOk = GetDlgItem(IDOK))
            pOk->SetFocus();
        return;
    }
    CDialog::OnOK();
}

void CLevelResetButton::Draw(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CRect r = lpDIS->rcItem;
    const BOOL bPressed = (lpDIS->itemState & ODS_SELECTED) != 0;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = ::GetSysColor(COLOR_BTNSHADOW), dark = ::GetSysColor(COLOR_3DDKSHADOW);
    pDC->FillSolidRect(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1, face);
    // LineTo leaves out its end point, which is why some calls below go one pixel further. The old
    // pen is selected back before the local one is destroyed.
    auto line = [&](int x0, int y0, int x1, int y1, COLORREF c) {
        CPen pen(PS_SOLID, 1, c);
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(x0, y0);
        pDC->LineTo(x1, y1);
        pDC->SelectObject(old);
    };
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    if (!bPressed) {
        line(l, t, rr, t, light);
        line(l, t, l, b, light);
        line(rr - 1, t + 1, rr - 1, b - 1, shadow);
        line(l + 1, b - 1, rr - 1, b - 1, shadow);
        line(rr, t, rr, b + 1, dark);
        line(l, b, rr + 1, b, dark);
    } else {
        line(l, t, rr, t, dark);
        line(l, t, l, b, dark);
        line(l + 1, t + 1, rr - 1, t + 1, shadow);
        line(l + 1, t + 1, l + 1, b - 1, shadow);
        line(rr, t, rr, b + 1, light);
        line(l, b, rr + 1, b, light);
    }
    // A pressed button shifts the picture by one pixel right and down, matching the swapped edge
    // colours.
    const int ox = l + (bPressed ? 1 : 0), oy = t + (bPressed ? 1 : 0);
    const COLORREF black = RGB(0, 0, 0);
    line(ox + 1, oy + 3, ox + 1, oy + 9, black);
    line(ox + 9, oy + 3, ox + 9, oy + 9, black);
    line(ox + 1, oy + 5, ox + 5, oy + 5, black);
    line(ox + 7, oy + 5, ox + 10, oy + 5, black);
    CPen pen(PS_SOLID, 1, black);
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(ox + 3, oy + 2);
    pDC->LineTo(ox + 7, oy + 2);
    pDC->LineTo(ox + 7, oy + 7);
    pDC->LineTo(ox + 5, oy + 9);
    pDC->LineTo(ox + 3, oy + 7);
    pDC->LineTo(ox + 3, oy + 2);
    pDC->SelectObject(old);
}
