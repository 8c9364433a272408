/*
 * Edits the font, size, style, alignment, emboss and shadow parameters of one CTextObj from a
 * property page. User input arrives in OnCommand and OnVScroll, which write straight into the
 * object that m_pObject points to and then tell the sheet, m_pSheet, to redraw; Refresh runs the
 * other way, from object to controls. Both handlers do nothing of their own until the dialog is
 * initialised and both pointers are set. The font list lives in two parallel arrays, m_faceNames
 * and m_charSets, whose indices are also used as the font combo's indices, so the three must keep
 * the same order.
 */
#include "TextAttributePage.h"

#include "TextSetting.h"
#include "TitleObj.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

IMPLEMENT_DYNCREATE(CTextAttributePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CTextAttributePage, CPropertyPage)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTextAttributePage::CTextAttributePage() : CPropertyPage(32243)
{
    // The flag is read once per page, because it decides both how AddFontEntry writes list entries
    // and how FaceOfEntry cuts them apart again; the two must agree. The test for a null
    // application lets the page be constructed without one.
    m_bAllFonts = AfxGetApp() != nullptr && AfxGetApp()->GetProfileInt("Config", "EnumAllFont", 0) != 0;
}

// Maps a field to its slot in the object. Slot 0 of each block holds the emboss or shadow type, so
// the fields begin at slot 1. The enum order is not the slot order: sourceH comes before shadowHue
// in the enum but sits in params[3], after shadowHue in params[1]. The result is null for
// fieldCount, so callers that dereference it must pass a real field.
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

// Typed and stepped values are both limited here. An emboss filter of 15 becomes 10, an empty edit
// read as 0 becomes 1, and a lightZ of 5 becomes -1, since that field has to stay negative. Fields
// without a case, such as lightX or distY, pass through unchanged.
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
    // This relies on the enum listing the emboss fields first, up to lightZ. A new emboss field
    // placed after lightZ would be tested against the shadow switch instead.
    const BOOL bEmbossField = field <= lightZ;
    return bEmbossField ? o->m_bEmboss != 0 : o->m_bShadow != 0;
}

namespace {

// EnumFontFamiliesEx calls this once for each face and character set it finds. The lParam carries
// the page, because a plain callback has no object of its own.
int CALLBACK EnumFontProc(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    // For this enumeration the LOGFONT is the first member of an ENUMLOGFONTEX, which is what
    // makes the script name reachable through the cast.
    const auto* pEnum = reinterpret_cast<const ENUMLOGFONTEXA*>(pLogFont);
    reinterpret_cast<CTextAttributePage*>(lParam)->AddFontEntry(
        pLogFont->lfFaceName, reinterpret_cast<const char*>(pEnum->elfScript), pLogFont->lfCharSet);
    // A nonzero result keeps the enumeration going; zero would end the list at this font.
    return 1;
}

}  // namespace

// With m_bAllFonts, a face reported for two scripts gives two entries, such as "Arial [Western]"
// and "Arial [Greek]". Without it the bare face is listed once and keeps the character set that
// was reported first.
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
    // Name and character set are added together so that one index serves both arrays. The combo
    // gets its string only when the page has a window, so the arrays can also be filled without
    // one.
    m_faceNames.Add(entry);
    m_charSets.Add(nCharSet);
    if (GetSafeHwnd() != NULL) {
        CPageCombo(this, 1062).AddString(entry);
    }
}

void CTextAttributePage::EnumerateFonts(HDC hdc)
{
    LOGFONTA lf = {};
    // DEFAULT_CHARSET asks for fonts of every character set, so one face can be reported many
    // times; AddFontEntry deals with the repeats.
    lf.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExA(hdc, &lf, reinterpret_cast<FONTENUMPROCA>(&EnumFontProc), reinterpret_cast<LPARAM>(this), 0);
}

// Undoes the suffix added by AddFontEntry: "Arial [Western]" is cut at position 5 and gives
// "Arial". An entry without " [", or with it at position 96 or later, is returned whole.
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

// The first match in list order wins, and it may be longer than the text sought. An empty prefix
// matches the first entry of a non-empty list.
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

// In all-fonts mode the face alone is ambiguous, so the character set must match too. When no
// entry matches both, or the mode is off, the search falls back to the face as a prefix.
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
        // The character set alone is not enough, since codes from 128 up also cover single-byte
        // sets such as GREEK_CHARSET (161); the name itself must begin with a non-ASCII byte. The
        // cast to BYTE matters because a signed char would never compare as 0x80 or more.
        if (m_charSets[i] >= 128 && !entry.IsEmpty() && static_cast<BYTE>(entry[0]) >= 0x80) {
            SetFaceName(m_pObject, entry);
            m_pObject->m_nCharSet = m_charSets[i];
            if (GetSafeHwnd() != NULL) {
                CPageCombo(this, 1062).SetCurSel(FindPrefix(m_pObject->m_strFaceName));
            }
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// The page's edits and their spins, by field.
struct FieldControl {
    CTextAttributePage::Field field;
    int edit, spin;
};
// This table drives the spin setup, Refresh, the commit on focus loss and the spin steps. A new
// field needs a row here, a case in FieldOf and, if its range is limited, one in ClampField.
constexpr FieldControl kFields[] = {
    {CTextAttributePage::embossFilter, 1076, 1077}, {CTextAttributePage::embossEdge, 1064, 1065},
    {CTextAttributePage::lightX, 1078, 1079},       {CTextAttributePage::lightY, 1068, 1069},
    {CTextAttributePage::lightZ, 1070, 1071},       {CTextAttributePage::sourceH, 1136, 1137},
    {CTextAttributePage::shadowH, 1138, 1139},      {CTextAttributePage::shadowHue, 1080, 1081},
    {CTextAttributePage::shadowS, 1072, 1073},      {CTextAttributePage::tiltX, 1140, 1141},
    {CTextAttributePage::tiltY, 1142, 1143},        {CTextAttributePage::distX, 1066, 1067},
    {CTextAttributePage::distY, 1144, 1145},
};

const char* const kSizes[] = {"10", "14", "20", "24", "30", "34", "40", "44", "50", "54", "60", "64", "70", "74", "80",
                              "84", "90", "94", "100", "110", "120", "130", "140", "150", "160", "170", "180", "190",
                              "200"};

CPageCombo Combo(CWnd* pPage, int nID) { return CPageCombo(pPage, nID); }

LONG TextValue(CWnd* pPage, int nID)
{
    CString text;
    pPage->GetDlgItemText(nID, text);
    return std::atol(text);
}

}  // namespace

BOOL CTextAttributePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_bInitialised = TRUE;
    for (const char* size : kSizes)
        Combo(this, 1074).AddString(size);
    for (const char* type : {"None", "Inside", "Outside"})
        Combo(this, 1075).AddString(type);
    for (const char* type : {"None", "Projection", "Slant", "Perspective"})
        Combo(this, 1123).AddString(type);
    // AddFontEntry may have filled the arrays before the window existed, while the combo starts
    // empty. Clearing them first keeps the indices of all three aligned.
    m_faceNames.RemoveAll();
    m_charSets.RemoveAll();
    CClientDC dc(this);
    EnumerateFonts(dc.GetSafeHdc());
    for (const FieldControl& f : kFields) {
        CWnd* pSpin = GetDlgItem(f.spin);
        if (pSpin != nullptr) {
            // The spins are used as step sources rather than value holders. They rest at 0 in a
            // wide range, so a position read in OnVScroll is the signed step since the last reset.
            pSpin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
            pSpin->SendMessage(UDM_SETPOS32, 0, 0);
        }
    }
    if (CWnd* pSpin = GetDlgItem(1061)) {
        pSpin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
        pSpin->SendMessage(UDM_SETPOS32, 0, 0);
    }
    Refresh();
    return TRUE;
}

void CTextAttributePage::Refresh()
{
    // The mark is cleared even when there is no window to fill, because OnInitDialog calls Refresh
    // itself once the controls exist.
    m_bStale = FALSE;
    if (!m_bInitialised || GetSafeHwnd() == NULL || m_pObject == nullptr)
        return;
    const int nEntry = EntryForObject(m_pObject);
    if (nEntry >= 0)
        Combo(this, 1062).SetCurSel(nEntry);
    SetDlgItemInt(1074, static_cast<UINT>(m_pObject->m_nSize), TRUE);
    CheckDlgButton(1058, (m_pObject->m_nItalic & 0xFF) != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1059, m_pObject->m_nWeight != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1060, m_pObject->m_nBox != 0 ? BST_CHECKED : BST_UNCHECKED);
    // The clamp keeps the checked ID within the group 1126 to 1128 whatever alignment value is
    // stored.
    CheckRadioButton(1126, 1128, 1126 + std::clamp<LONG>(m_pObject->m_nAlignment, 0, 2));
    // Entry 0 means the part is off, so a stored type is shown one entry further down: type 1
    // selects entry 2, "Outside". OnCommand subtracts the same 1 when storing.
    Combo(this, 1075).SetCurSel(m_pObject->m_bEmboss == 0 ? 0 : (m_pObject->m_embossBlock[0] == 0 ? 1 : 2));
    Combo(this, 1123).SetCurSel(m_pObject->m_bShadow == 0 ? 0 : 1 + std::clamp<LONG>(m_pObject->m_shadowPart.params[0], 0, 2));
    for (const FieldControl& f : kFields)
        SetDlgItemInt(f.edit, static_cast<UINT>(*FieldOf(m_pObject, f.field)), TRUE);
}

BOOL CTextAttributePage::OnSetActive()
{
    if (m_pSheet != nullptr) {
        m_pSheet->ActivateStylePage(this);
        if (m_bStale)
            Refresh();
    }
    return CPropertyPage::OnSetActive();
}

BOOL CTextAttributePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam), nCode = HIWORD(wParam);
    if (!m_bInitialised || m_pSheet == nullptr || m_pObject == nullptr)
        return CPropertyPage::OnCommand(wParam, lParam);
    // The sheet gets the first chance at button clicks; an ID it takes is not looked at again
    // here.
    if (nCode == BN_CLICKED && m_pSheet->ForwardSharedCommand(this, nID))
        return TRUE;
    switch (nID) {
    case 1062:
        if (nCode == CBN_SELCHANGE) {
            const int nSel = Combo(this, 1062).GetCurSel();
            if (nSel >= 0 && nSel < m_faceNames.GetSize()) {
                SetFaceName(m_pObject, m_faceNames[nSel]);
                m_pObject->m_nCharSet = m_charSets[nSel];
                m_pSheet->ObjectChanged(TRUE, TRUE);
            }
            return TRUE;
        }
        break;
    case 1074:
        if (nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE) {
            CString text;
            const int nSel = Combo(this, 1074).GetCurSel();
            // At CBN_SELCHANGE the edit part still holds the previous text, so the new size has to
            // come from the list. Typed changes are read from the edit part.
            if (nCode == CBN_SELCHANGE && nSel >= 0)
                text = Combo(this, 1074).GetLBText(nSel);
            else
                GetDlgItemText(1074, text);
            const LONG nSize = std::atol(text);
            if (nSize != m_pObject->m_nSize) {
                m_pObject->m_nSize = nSize;
                m_pSheet->ObjectChanged(TRUE, FALSE);
            }
            return TRUE;
        }
        break;
    case 1058:
    case 1059:
    case 1060:
    case 1126:
    case 1127:
    case 1128:
        if (nCode == BN_CLICKED) {
            const BOOL bOn = IsDlgButtonChecked(static_cast<int>(nID)) != 0;
            if (nID == 1058)
                m_pObject->m_nItalic = bOn;
            else if (nID == 1059)
                m_pObject->m_nWeight = bOn ? 700 : 0;
            else if (nID == 1060)
                m_pObject->m_nBox = bOn;
            else if (bOn)
                m_pObject->m_nAlignment = static_cast<LONG>(nID - 1126);
            // The second argument is TRUE for italic and weight, as it is for a new face, and
            // FALSE for box and alignment, as it is for a new size.
            m_pSheet->ObjectChanged(TRUE, nID == 1058 || nID == 1059);
            m_pSheet->FocusTextBox();
            return TRUE;
        }
        break;
    case 1075:
        if (nCode == CBN_SELCHANGE) {
            const int nSel = Combo(this, 1075).GetCurSel();
            // Choosing "None" switches the part off but leaves the stored type alone.
            if (nSel > 0)
                m_pObject->m_embossBlock[0] = nSel - 1;
            m_pObject->SetEmbossEnable(nSel > 0);
            m_pSheet->RefreshSample();
            return TRUE;
        }
        break;
    case 1123:
        if (nCode == CBN_SELCHANGE) {
            const int nSel = Combo(this, 1123).GetCurSel();
            if (nSel > 0)
                m_pObject->m_shadowPart.params[0] = nSel - 1;
            m_pObject->SetShadowEnable(nSel > 0);
            m_pSheet->RefreshSample();
            return TRUE;
        }
        break;
    default:
        break;
    }
    // The numeric edits are committed when they lose the focus, not at each keystroke, so
    // half-typed numbers are not clamped. The stored value is then written back, which shows the
    // user any clamping.
    if (nCode == EN_KILLFOCUS) {
        for (const FieldControl& f : kFields) {
            if (static_cast<UINT>(f.edit) == nID) {
                const BOOL bShown = SetField(m_pObject, f.field, TextValue(this, f.edit));
                SetDlgItemInt(f.edit, static_cast<UINT>(*FieldOf(m_pObject, f.field)), TRUE);
                if (bShown)
                    m_pSheet->RefreshSample();
                return TRUE;
            }
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CTextAttributePage::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!m_bInitialised || m_pSheet == nullptr || m_pObject == nullptr || pScrollBar == nullptr)
        return;
    const int nID = ::GetDlgCtrlID(pScrollBar->GetSafeHwnd());
    // The position arrives as 16 bits, so it is taken as a signed short: 65535 means a step of -1.
    const int nStep = static_cast<int>(static_cast<short>(nPos));
    if (nStep == 0)
        return;
    if (nID == 1061) {
        // A size of 3 stepped by -5 stops at 0.
        m_pObject->m_nSize = std::max<LONG>(0, m_pObject->m_nSize + nStep);
        SetDlgItemInt(1074, static_cast<UINT>(m_pObject->m_nSize), TRUE);
        m_pSheet->ObjectChanged(TRUE, FALSE);
    }
    for (const FieldControl& f : kFields) {
        if (f.spin == nID) {
            const BOOL bShown = SetField(m_pObject, f.field, *FieldOf(m_pObject, f.field) + nStep);
            SetDlgItemInt(f.edit, static_cast<UINT>(*FieldOf(m_pObject, f.field)), TRUE);
            if (bShown)
                m_pSheet->RefreshSample();
        }
    }
    // Returning the spin to 0 makes the next message carry only the new step; without this,
    // earlier steps would be added again.
    pScrollBar->SendMessage(UDM_SETPOS32, 0, 0);
}

void CTextAttributePage::OnOK()
{
    // The sheet is told before the base class completes the page's OK. CTextColors does the same,
    // so both pages lead to one sheet handler.
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetOK();
    CPropertyPage::OnOK();
}

void CTextAttributePage::OnCancel()
{
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetCancel();
    CPropertyPage::OnCancel();
}

CString CPageCombo::GetLBText(int n) const
{
    // The length excludes the terminating zero, hence the extra byte in the buffer. A bad index
    // gives a negative length and so an empty string.
    const int nLength = static_cast<int>(Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(n), 0));
    if (nLength < 0)
        return CString();
    std::vector<char> text(static_cast<size_t>(nLength) + 1, '\0');
    Send(CB_GETLBTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text.data()));
    return CString(text.data());
}
