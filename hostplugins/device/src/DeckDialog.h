// The module's deck control dialog of the record preview: the picture area, a timecode line,
// the transport buttons, the shuttle slider and the two DV input buttons.
#pragma once

#include "DeckAccess.h"

#include <afxcmn.h>
#include <afxwin.h>

class CDeckDialog : public CDialog {
public:
    explicit CDeckDialog(CWnd* pParent = NULL);

    // The picture's lines and the client size the dialog takes.
    int Lines() const { return m_nLines; }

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
    DWORD m_dwShuttleInput = 0;
    DWORD m_dwChannel = 0;
    CSliderCtrl m_Slider;
};
