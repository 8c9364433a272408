/*
 * Puts a window procedure in front of a rich edit's own so that the title sheet hears when an
 * input-method composition starts and ends. Subclass records the control in s_pActive and swaps
 * the procedure, ImeEditWindowProc finds the control there and passes messages on to the old
 * procedure, and Unsubclass puts that one back.
 */
#include "ImeRichEditCtrl.h"

#include "TextSetting.h"

CImeRichEditCtrl* CImeRichEditCtrl::s_pActive = nullptr;

void CImeRichEditCtrl::Subclass()
{
    // A second call would store ImeEditWindowProc as its own predecessor, and it would then call
    // itself without end.
    if (m_hWnd == NULL || m_pPrevProc != nullptr)
        return;
    s_pActive = this;
    m_pPrevProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ImeEditWindowProc)));
}

void CImeRichEditCtrl::Unsubclass()
{
    if (m_hWnd != NULL && m_pPrevProc != nullptr)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pPrevProc));
    m_pPrevProc = nullptr;
    if (s_pActive == this)
        s_pActive = nullptr;
}

LRESULT CALLBACK ImeEditWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CImeRichEditCtrl* pBox = CImeRichEditCtrl::s_pActive;
    if (pBox == nullptr || pBox->m_pPrevProc == nullptr)
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    if (pBox->m_pSheet != nullptr) {
        if (nMsg == WM_IME_STARTCOMPOSITION)
            pBox->m_pSheet->OnImeStartComposition();
        else if (nMsg == WM_IME_ENDCOMPOSITION)
            pBox->m_pSheet->OnImeEndComposition();
    }
    return ::CallWindowProc(pBox->m_pPrevProc, hWnd, nMsg, wParam, lParam);
}
