// The module's deck control dialog of the record preview: the picture area, a timecode line,
// the transport buttons, the shuttle slider and the two DV input buttons.
#pragma once

#include "DeckAccess.h"
#include "PreviewWnd.h"

#include <afxcmn.h>
#include <afxwin.h>

// Called when the module is unloaded: the dialog's window class is registered by the module.
void UnregisterDeckDialogClass();

class CDeckDialog : public CDialog {
public:
    explicit CDeckDialog(CWnd* pParent = NULL);

    // The picture's lines.
    int Lines() const { return m_nLines; }
    CPreviewWnd& Preview() { return m_Preview; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy();
    void OnTimer(UINT_PTR nId);
    void OnHScroll(UINT nCode, UINT nPos, CScrollBar* pBar);
    void OnTransport(UINT nId);
    void OnDvInput(UINT nId);
    DECLARE_MESSAGE_MAP()

private:
    void ShowTimecode();
    BYTE Mode() const;

    int m_nLines = 576;
    BOOL m_bDropFrame = FALSE;
    const BYTE* m_pMirror = nullptr;
    BOOL m_bShuttling = FALSE;
    BOOL m_bClosing = FALSE;
    DWORD m_dwShuttleInput = 0;
    DWORD m_dwChannel = 0;
    CSliderCtrl m_Slider;
    CPreviewWnd m_Preview;
};
