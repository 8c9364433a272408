#include "TextColors.h"

#include "TextSetting.h"
#include "TitleObj.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CTextColors, CPropertyPage)

CTextColors::CTextColors() : CPropertyPage(32244) {}

CTextColors::~CTextColors() = default;

LONG* CTextColors::GradientFlag(CTextObj* o, int nPart)
{
    return nPart == body ? &o->m_bFaceGradient : (nPart == edge ? &o->m_bEdgeGradient : &o->m_bShadowGradient);
}

LONG* CTextColors::GradientBlock(CTextObj* o, int nPart)
{
    LONG* fill = nPart == body ? o->m_faceGradientFill : (nPart == edge ? o->m_edgeGradientFill : o->m_shadowGradientFill);
    return fill + QMR_GRADIENT_COUNT;
}

LONG* CTextColors::SolidFill(CTextObj* o, int nPart)
{
    return nPart == body ? o->m_faceSolidFill : (nPart == edge ? o->m_edgeSolidFill : o->m_shadowSolidFill);
}

LONG* CTextColors::Opacity(CTextObj* o, int nPart)
{
    return nPart == body ? &o->m_nFaceOpacity : (nPart == edge ? &o->m_nEdgeOpacity : &o->m_nShadowOpacity);
}

namespace {

void SetGradient(CTextObj* o, int nPart, BOOL bOn)
{
    if (nPart == CTextColors::body)
        o->SetFaceGradient(bOn);
    else if (nPart == CTextColors::edge)
        o->SetEdgeGradient(bOn);
    else
        o->SetShadowGradient(bOn);
}

}  // namespace

int CTextColors::ShownCount(CTextObj* o, int nPart)
{
    return *GradientFlag(o, nPart) != 0 ? static_cast<int>(GradientBlock(o, nPart)[0]) : 1;
}

BOOL CTextColors::SetCount(CTextObj* o, int nPart, LONG nTyped)
{
    const LONG n = std::clamp<LONG>(nTyped, 1, 4);
    if (n == ShownCount(o, nPart))
        return FALSE;
    SetGradient(o, nPart, n != 1);
    GradientBlock(o, nPart)[0] = n;
    return TRUE;
}

void CTextColors::StepCount(CTextObj* o, int nPart, int nStep)
{
    LONG n = static_cast<LONG>(ShownCount(o, nPart)) + nStep;
    n = std::min<LONG>(n, 4);
    SetGradient(o, nPart, n > 1);
    GradientBlock(o, nPart)[0] = std::max<LONG>(n, 1);
}

void CTextColors::SetEdgeWidths(CTextObj* o, LONG nHard, LONG nSoft)
{
    o->m_edgePart.params[0] = std::clamp<LONG>(nHard, 0, 50);
    o->m_edgePart.params[1] = std::clamp<LONG>(nSoft, 0, 50);
    o->SetEdgeEnable(o->m_edgePart.params[0] != 0 || o->m_edgePart.params[1] != 0);
}

void CTextColors::SetDirection(CTextObj* o, int nPart, int nDirection)
{
    ::GradientDirToVector(GradientBlock(o, nPart) + (QMR_GRADIENT_VECTOR - QMR_GRADIENT_COUNT), nDirection);
}

int CTextColors::Direction(CTextObj* o, int nPart)
{
    return ::GradientVectorToDir(GradientBlock(o, nPart) + (QMR_GRADIENT_VECTOR - QMR_GRADIENT_COUNT));
}

COLORREF CTextColors::SwatchColor(CTextObj* o, int nPart, int nIndex)
{
    if (nIndex == 0)
        return static_cast<COLORREF>(SolidFill(o, nPart)[1]);
    return static_cast<COLORREF>(GradientBlock(o, nPart)[1 + nIndex]);
}

void CTextColors::SetPartColor(int nPart, int nIndex, COLORREF colour)
{
    if (m_pObject == nullptr || nPart < body || nPart > shadow || nIndex < 0 || nIndex > 3)
        return;
    if (nPart == body && m_pSheet != nullptr)
        m_pSheet->RedrawEditArea(TRUE);
    GradientBlock(m_pObject, nPart)[1 + nIndex] = static_cast<LONG>(colour);
    if (nIndex == 0) {
        SolidFill(m_pObject, nPart)[1] = static_cast<LONG>(colour);
        if (nPart == body)
            AfxGetApp()->WriteProfileInt("Config", "TextColor", static_cast<int>(colour));
    }
    if (GetSafeHwnd() != NULL)
        ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
    if (m_pSheet != nullptr) {
        m_pSheet->RefreshSample();
        if (nPart == body)
            m_pSheet->RedrawEditArea(TRUE);
    }
}

void CTextColors::Refresh()
{
    if (m_pObject == nullptr)
        return;
    for (int part = body; part <= shadow; ++part)
        GradientBlock(m_pObject, part)[1] = SolidFill(m_pObject, part)[1];
    m_pObject->SetEdgeEnable(m_pObject->m_edgePart.params[0] != 0 || m_pObject->m_edgePart.params[1] != 0);
    m_bStale = FALSE;
    if (GetSafeHwnd() == NULL)
        return;
    static constexpr int kCount[3] = {1062, 1087, 1105};
    static constexpr int kDirection[3] = {1073, 1094, 1112};
    static constexpr int kOpacity[3] = {1129, 1103, 1121};
    for (int part = body; part <= shadow; ++part) {
        SetDlgItemInt(kCount[part], static_cast<UINT>(ShownCount(m_pObject, part)));
        CheckRadioButton(kDirection[part], kDirection[part] + 7, kDirection[part] + Direction(m_pObject, part));
        SetDlgItemInt(kOpacity[part], static_cast<UINT>(*Opacity(m_pObject, part)));
    }
    SetDlgItemInt(1083, static_cast<UINT>(m_pObject->m_edgePart.params[0]));
    SetDlgItemInt(1085, static_cast<UINT>(m_pObject->m_edgePart.params[1]));
    ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
}
