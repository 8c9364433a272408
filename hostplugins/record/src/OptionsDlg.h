// The record module's settings dialog: input channel and analog sampling rate go to the board as
// they are chosen; OK keeps them and writes the reference-capture choice, Cancel puts the board
// back as it was.
#pragma once

#include <afxwin.h>

class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* pParent = NULL);

    BOOL m_bSeparateCapture;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnReference();
    void OnChannel();
    void OnRate();
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_dwChannel;
    DWORD m_dwRate;
    DWORD m_dwBits;
};
