// Property sheets of the class library: a dialog with a tab control over its pages and the
// buttons OK, Cancel, Apply and Help. Each page is a child dialog (DS_CONTROL) of the sheet,
// made the first time it is shown and kept until the sheet's window goes.
#pragma once

#include <afxx/cmn.h>
#include <afxx/dlg.h>
#include <prsht.h>

#include <vector>

#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020

class CPropertySheet;

// One page. m_psp names the template and the module whose resources hold it and the page's
// icon (the module current when the page was made, unless the program changes it), the title in
// place of the template's caption (PSP_USETITLE) and whether the page has help (PSP_HASHELP).
class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
    ~CPropertyPage() override;
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

    PROPSHEETPAGE m_psp;

    // A changed page enables the sheet's Apply button; Apply clears it again.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }

    // The page is becoming the shown one (its window exists): TRUE.
    virtual BOOL OnSetActive();
    // The page is to be left, or OK or Apply was pressed: the controls are read back
    // (UpdateData(TRUE)); FALSE, after a refused value, keeps the page.
    virtual BOOL OnKillActive();
    // Apply or OK, for every page made so far: OnOK, and the page is no longer changed. FALSE
    // stops the sheet there with this page shown.
    virtual BOOL OnApply();
    // OK pressed (from OnApply); the default does nothing.
    void OnOK() override;
    // Cancel pressed, for every page made so far; the default does nothing (the sheet ends).
    void OnCancel() override;
    // The sheet runs the dialog keyboard for its pages.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnCommandOK();
    afx_msg void OnCommandCancel();
    DECLARE_MESSAGE_MAP()

private:
    friend class CPropertySheet;
    friend struct SheetAccess;
    bool MakePage(CPropertySheet* sheet, const RECT& area);
    CString Caption() const;

    CString m_strPageTemplate;
    CString m_strCaption;
    UINT m_nIDCaption = 0;
    BOOL m_bModified = FALSE;
    CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CPropertySheet() override;
    void Construct(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    // dwFlags: PSH_HASHELP (set at construction) and PSH_NOAPPLYNOW are read when the window is
    // made; nStartPage is the page shown first.
    PROPSHEETHEADER m_psh;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Shows a page: the shown one is left first (OnKillActive); FALSE when it refuses or the page
    // cannot be made. Before the window exists it chooses the first page.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    // NULL until the window exists.
    CTabCtrl* GetTabControl() const;
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    void SetTitle(UINT nIDText, UINT nStyle = 0);

    // Modal on the layer's loop: IDOK or IDCANCEL; -1 when the sheet cannot be made.
    virtual INT_PTR DoModal();
    // Modeless; dwStyle -1: a visible popup with caption and system menu. Its keys go through
    // IsDialogMessage from the thread's PreTranslateMessage chain.
    virtual BOOL Create(CWnd* pParentWnd = NULL, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
    // After the sheet has laid out its tab control, buttons and first page.
    virtual BOOL OnInitDialog();
    // Ends a modal run with nEndID; a modeless sheet's window is destroyed.
    void EndDialog(int nEndID);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    CWnd* m_pParentWnd;
    BOOL m_bModeless;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend class CPropertyPage;
    friend struct SheetAccess;
    HWND MakeWindow(CWnd* parent, DWORD style, DWORD exStyle, bool modal);
    bool Build();
    bool Activate(int nPage);
    RECT PageArea() const;
    void UpdateApply();
    void PressOK();
    void PressApply();
    void PressCancel();
    bool ApplyAll();

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    CTabCtrl m_tab;
    CImageList m_icons;
    int m_active = -1;
};
