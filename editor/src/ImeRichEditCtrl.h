// The title text box: a rich edit over the preview panel whose window procedure tells the title
// sheet when an input-method composition starts and ends.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

class CTextSetting;

class CImeRichEditCtrl : public CRichEditCtrl {
public:
    CTextSetting* m_pSheet = nullptr;
    WNDPROC m_pPrevProc = nullptr;

    void Subclass();
    void Unsubclass();

    // The one subclassed text box (there is one title editor at a time).
    static CImeRichEditCtrl* s_pActive;
};

LRESULT CALLBACK ImeEditWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
