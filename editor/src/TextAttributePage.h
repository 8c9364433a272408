// The title editor's Attributes page: font, size, style and alignment of the current object and
// the parameters of its emboss and shadow, and the list of fonts.
#pragma once

#include <afxwin.h>
#include <afxcoll.h>
#include <afxdlgs.h>
#include <afxtempl.h>

class CTextObj;
class CTextSetting;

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

    BOOL m_bInitialised = FALSE;
    BOOL m_bStale = FALSE;
    CTextSetting* m_pSheet = nullptr;
    CTextObj* m_pObject = nullptr;
    CStringArray m_faceNames;
    CArray<BYTE, BYTE> m_charSets;
    BOOL m_bAllFonts = FALSE;
};
