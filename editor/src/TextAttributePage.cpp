#include "TextAttributePage.h"

#include "TextSetting.h"
#include "TitleObj.h"

#include <algorithm>
#include <climits>

IMPLEMENT_DYNCREATE(CTextAttributePage, CPropertyPage)

CTextAttributePage::CTextAttributePage() : CPropertyPage(32243)
{
    m_bAllFonts = AfxGetApp() != nullptr && AfxGetApp()->GetProfileInt("Config", "EnumAllFont", 0) != 0;
}

LONG* CTextAttributePage::FieldOf(CTextObj* o, Field field)
{
    switch (field) {
    case embossFilter: return &o->m_embossBlock[1];
    case embossEdge: return &o->m_embossBlock[2];
    case lightX: return &o->m_embossBlock[3];
    case lightY: return &o->m_embossBlock[4];
    case lightZ: return &o->m_embossBlock[5];
    case shadowHue: return &o->m_shadowPart.params[1];
    case shadowS: return &o->m_shadowPart.params[2];
    case sourceH: return &o->m_shadowPart.params[3];
    case shadowH: return &o->m_shadowPart.params[4];
    case tiltX: return &o->m_shadowPart.params[5];
    case tiltY: return &o->m_shadowPart.params[6];
    case distX: return &o->m_shadowPart.params[7];
    case distY: return &o->m_shadowPart.params[8];
    case fieldCount: break;
    }
    return nullptr;
}

LONG CTextAttributePage::ClampField(Field field, LONG v)
{
    switch (field) {
    case embossFilter:
    case embossEdge: return std::clamp<LONG>(v, 1, 10);
    case lightZ: return v < 0 ? v : -1;
    case sourceH:
    case shadowH:
    case tiltY: return std::max<LONG>(v, 1);
    case shadowHue:
    case shadowS: return std::max<LONG>(v, 0);
    default: return v;
    }
}

BOOL CTextAttributePage::SetField(CTextObj* o, Field field, LONG v)
{
    *FieldOf(o, field) = ClampField(field, v);
    const BOOL bEmbossField = field <= lightZ;
    return bEmbossField ? o->m_bEmboss != 0 : o->m_bShadow != 0;
}

namespace {

int CALLBACK EnumFontProc(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    const auto* pEnum = reinterpret_cast<const ENUMLOGFONTEXA*>(pLogFont);
    reinterpret_cast<CTextAttributePage*>(lParam)->AddFontEntry(
        pLogFont->lfFaceName, reinterpret_cast<const char*>(pEnum->elfScript), pLogFont->lfCharSet);
    return 1;
}

}  // namespace

void CTextAttributePage::AddFontEntry(const char* lpszFace, const char* lpszScript, BYTE nCharSet)
{
    CString entry = lpszFace;
    if (m_bAllFonts) {
        if (lpszScript != nullptr && *lpszScript != '\0')
            entry += CString(" [") + lpszScript + "]";
    } else {
        for (INT_PTR i = 0; i < m_faceNames.GetSize(); ++i) {
            if (m_faceNames[i] == entry)
                return;
        }
    }
    m_faceNames.Add(entry);
    m_charSets.Add(nCharSet);
    if (GetSafeHwnd() != NULL) {
        if (auto* pBox = static_cast<CComboBox*>(GetDlgItem(1062)))
            pBox->AddString(entry);
    }
}

void CTextAttributePage::EnumerateFonts(HDC hdc)
{
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExA(hdc, &lf, reinterpret_cast<FONTENUMPROCA>(&EnumFontProc), reinterpret_cast<LPARAM>(this), 0);
}

CString CTextAttributePage::FaceOfEntry(const CString& strEntry) const
{
    if (!m_bAllFonts)
        return strEntry;
    const int nCut = strEntry.Find(" [");
    return nCut >= 0 && nCut < 96 ? strEntry.Left(nCut) : strEntry;
}

void CTextAttributePage::SetFaceName(CTextObj* o, const CString& strEntry) const
{
    o->m_strFaceName = FaceOfEntry(strEntry);
}

int CTextAttributePage::FindPrefix(const CString& strPrefix) const
{
    // The combo box's prefix search ignores case.
    for (INT_PTR i = 0; i < m_faceNames.GetSize(); ++i) {
        if (m_faceNames[i].GetLength() >= strPrefix.GetLength() &&
            m_faceNames[i].Left(strPrefix.GetLength()).CompareNoCase(strPrefix) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int CTextAttributePage::EntryForObject(const CTextObj* o) const
{
    if (m_bAllFonts) {
        for (INT_PTR i = 0; i < m_faceNames.GetSize(); ++i) {
            if (FaceOfEntry(m_faceNames[i]) == o->m_strFaceName && m_charSets[i] == o->m_nCharSet)
                return static_cast<int>(i);
        }
    }
    return FindPrefix(o->m_strFaceName);
}

BOOL CTextAttributePage::PickMultiByteFont()
{
    if (m_pObject == nullptr)
        return FALSE;
    for (INT_PTR i = 0; i < m_faceNames.GetSize(); ++i) {
        const CString& entry = m_faceNames[i];
        if (m_charSets[i] >= 128 && !entry.IsEmpty() && static_cast<BYTE>(entry[0]) >= 0x80) {
            SetFaceName(m_pObject, entry);
            m_pObject->m_nCharSet = m_charSets[i];
            if (GetSafeHwnd() != NULL) {
                if (auto* pBox = static_cast<CComboBox*>(GetDlgItem(1062)))
                    pBox->SetCurSel(FindPrefix(m_pObject->m_strFaceName));
            }
            return TRUE;
        }
    }
    return FALSE;
}
