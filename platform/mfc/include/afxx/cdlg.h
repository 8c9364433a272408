// The common dialogs: opening and saving files, choosing a colour. Each DoModal shows the
// layer's dialog (GetOpenFileName, GetSaveFileName, ChooseColor) and answers IDOK or IDCANCEL.
#pragma once

#include <afxwin.h>
#include <afxx/dlg.h>
#include <commdlg.h>

// A dialog of the layer's own: no template; DoModal shows it.
class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog(static_cast<UINT>(0), pParentWnd) {}

protected:
    // The parent given, else the active window.
    HWND OwnerHandle() const;
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: "description|pattern|...||" (the bars become the NULs of the request).
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                         CWnd* pParentWnd = NULL);

    OPENFILENAME m_ofn;

    INT_PTR DoModal() override;
    // The full path; with a multiple selection, the first file's.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // The files of the answer, one by one (the one file of a single selection).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

protected:
    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    CString m_strDefExt;
    char m_szFileTitle[64];
    char m_szFileName[MAX_PATH];
};

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = NULL);

    CHOOSECOLOR m_cc;

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF clr)
    {
        m_cc.rgbResult = clr;
        m_cc.Flags |= CC_RGBINIT;
    }
    // The custom colours of the process, used when a program gives none of its own.
    static COLORREF* PASCAL GetSavedCustomColors();
};
