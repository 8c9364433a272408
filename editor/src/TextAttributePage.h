// The title editor's Attributes page: font, size, style and alignment of the current object and
// the parameters of its emboss and shadow, and the list of fonts.
#pragma once

#include <afxwin.h>
#include <afxcoll.h>
#include <afxdlgs.h>
#include <afxtempl.h>

class CTextObj;
class CTextSetting;

// A combo box of a page, by its window messages.
class CPageCombo {
public:
    CPageCombo(CWnd* pPage, int nID) : m_hWnd(::GetDlgItem(pPage->GetSafeHwnd(), nID)) {}
    int AddString(LPCTSTR lpsz) { return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpsz))); }
    int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL, 0, 0)); }
    void SetCurSel(int n) { Send(CB_SETCURSEL, static_cast<WPARAM>(n), 0); }
    void SelectString(LPCTSTR lpsz) { Send(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(lpsz)); }
    CString GetLBText(int n) const;

private:
    LRESULT Send(UINT nMsg, WPARAM wParam, LPARAM lParam) const { return ::SendMessage(m_hWnd, nMsg, wParam, lParam); }
    HWND m_hWnd;
};

class CTextAttributePage : public CPropertyPage {
    DECLARE_DYNCREATE(CTextAttributePage)
public:
    CTextAttributePage();

    // The numeric fields of the page's edits.
    enum Field {
        embossFilter, embossEdge, lightX, lightY, lightZ, sourceH, shadowH, shadowHue, shadowS,
        tiltX, tiltY, distX, distY, fieldCount
    };
    static LONG* FieldOf(CTextObj* pObject, Field field);
    static LONG ClampField(Field field, LONG nValue);
    // Stores a value of the field (clamped); TRUE when the sample shows it (its part is on).
    static BOOL SetField(CTextObj* pObject, Field field, LONG nValue);

    // Fills the font list from the system's enumeration of every face and script.
    void EnumerateFonts(HDC hdc);
    void AddFontEntry(const char* lpszFace, const char* lpszScript, BYTE nCharSet);
    // The face of a list entry (cut at " [" with the all-fonts flag).
    CString FaceOfEntry(const CString& strEntry) const;
    void SetFaceName(CTextObj* pObject, const CString& strEntry) const;
    // The entry Refresh selects for the object, or -1 to keep the selection.
    int EntryForObject(const CTextObj* pObject) const;
    // The first entry beginning with the text, or -1.
    int FindPrefix(const CString& strPrefix) const;
    // Switches the object to the first listed multibyte font; FALSE when there is none.
    BOOL PickMultiByteFont();
    void Refresh();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL m_bInitialised = FALSE;
    BOOL m_bStale = FALSE;
    CTextSetting* m_pSheet = nullptr;
    CTextObj* m_pObject = nullptr;
    CStringArray m_faceNames;
    CArray<BYTE, BYTE> m_charSets;
    BOOL m_bAllFonts = FALSE;

protected:
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};
