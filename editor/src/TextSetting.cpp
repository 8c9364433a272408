/*
 * Runs the title editor's property sheet on private copies of a title and its timing, so the
 * source stays untouched while the user edits. InitFromTitle makes the copies and points the three
 * pages at them; after that a change of selection goes through SelectObject, which keeps
 * m_pCurrent, the pages, the text box and the caption in step. Page buttons reach OnSheetCommand
 * through ForwardSharedCommand. OnSheetOK and OnSheetCancel both need m_bReady and end in
 * CloseSheet, which informs the owner. After OK the results leave through TakeWorkingTitle and
 * TakeWorkingTiming, while cancel frees them.
 */
#include "TextSetting.h"

#include "MltAvi.h"
#include "PreviewPnl.h"

#include <fxbroker.h>
#include <pixlo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CTextSetting, CPropertySheet)

BEGIN_MESSAGE_MAP(CTextSetting, CPropertySheet)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// Reads "A file error occurred."; shown when IsImageFile rejects a path.
const char kFileError[] = "ファイルエラーが発生しました。";

CWinApp* App() { return AfxGetApp(); }

int ProfileInt(LPCTSTR lpszKey, int nDefault)
{
    // GetProfileInt returns an unsigned value; the cast brings back negatives such as the -1 that
    // OnInitDialog uses for no stored position.
    return App() != nullptr ? static_cast<int>(App()->GetProfileInt("Config", lpszKey, nDefault)) : nDefault;
}

void WriteProfile(LPCTSTR lpszKey, int nValue)
{
    if (App() != nullptr)
        App()->WriteProfileInt("Config", lpszKey, nValue);
}

// This test guards the static_casts to CAlphaBitmapObj in this code; it is FALSE for null.
BOOL IsImageObject(const CTextObj* pObject) { return pObject != nullptr && pObject->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)); }

CString ProgramFolder()
{
    char szModule[MAX_PATH] = {};
    ::GetModuleFileName(NULL, szModule, MAX_PATH);
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    ::_splitpath(szModule, drive, dir, nullptr, nullptr);
    // The directory part keeps its closing backslash, so a file name can be appended directly.
    return CString(drive) + dir;
}

}  // namespace

// Makes a separate block that the caller releases with free. The size comes from the effect, so
// pSettings must hold at least that many bytes and belong to the effect named. Null comes back for
// no settings, for an effect without parameters and when memory runs out.
void* CopyEffectSettings(const CString& strEffect, const void* pSettings)
{
    if (pSettings == nullptr)
        return nullptr;
    const UINT nSize = ::EffGetParamSize(strEffect);
    if (nSize == 0)
        return nullptr;
    void* pCopy = std::malloc(nSize);
    if (pCopy != nullptr)
        std::memcpy(pCopy, pSettings, nSize);
    return pCopy;
}

CString CTextSetting::ProgramFolderPath() { return ProgramFolder(); }

CTextSetting::CTextSetting(const CTitleObj* pSource, const TitleTiming& timing, LPCTSTR lpszCaption, CWnd* pParent,
                           UINT iSelectPage)
    : CPropertySheet(lpszCaption, pParent, iSelectPage), m_pSourceTitle(pSource)
{
    InitFromTitle(pSource, timing);
}

CTextSetting::~CTextSetting()
{
    // A sheet deleted without closing still owns the text box over the preview panel.
    m_textBox.Unsubclass();
    if (m_textBox.GetSafeHwnd() != NULL)
        m_textBox.DestroyWindow();
    // Does nothing harmful after a cancel or after the results were taken, because the pointers
    // are null by then.
    DeleteWorkingCopies();
}

// Frees the working blocks and title and clears each pointer to them, so a second call has nothing
// left to free. The blocks in m_incomingTiming are not touched; they are the caller's.
void CTextSetting::DeleteWorkingCopies()
{
    std::free(m_workingTiming.pInSettings);
    std::free(m_workingTiming.pOutSettings);
    m_workingTiming.pInSettings = nullptr;
    m_workingTiming.pOutSettings = nullptr;
    delete m_pWorkingTitle;
    m_pWorkingTitle = nullptr;
    // The current object belongs to the title just deleted, so the sheet's pointer and the two
    // pages' pointers have to go with it.
    m_pCurrent = nullptr;
    m_attributePage.m_pObject = nullptr;
    m_colorPage.m_pObject = nullptr;
}

void CTextSetting::InitFromTitle(const CTitleObj* pSource, const TitleTiming& timing)
{
    m_strProgramFolder = ProgramFolder();
    m_pWorkingTitle = new CTitleObj;
    BOOL bMissing = FALSE;
    if (pSource != nullptr) {
        // Each source object gets a new one of its own kind, in the same order, since the index is
        // also what the up and down commands change.
        for (int i = 0; i < pSource->GetCount(); ++i) {
            const CTextObj* pFrom = pSource->GetAt(i);
            CTextObj* pTo = nullptr;
            if (IsImageObject(pFrom)) {
                CAlphaBitmapObj* pImage = m_pWorkingTitle->AddBitmapObj();
                if (pImage != nullptr) {
                    pImage->m_bCache = 1;
                    // A bad image path is just noted here: the object is still copied, and one
                    // message after the loop covers however many there are.
                    if (!::IsImageFile(pFrom->m_strText))
                        bMissing = TRUE;
                }
                pTo = pImage;
            } else {
                pTo = m_pWorkingTitle->AddTextObj();
            }
            if (pTo != nullptr)
                pTo->CopyFrom(pFrom);
        }
    }
    if (bMissing)
        ::MessageBox(NULL, kFileError, NULL, MB_OK | MB_ICONSTOP);

    m_incomingTiming = timing;
    m_workingTiming = timing;
    // The struct copy above shares the caller's settings pointers. They are replaced at once by
    // copies; otherwise DeleteWorkingCopies would free the caller's blocks.
    m_workingTiming.pInSettings = CopyEffectSettings(timing.strInEffect, timing.pInSettings);
    m_workingTiming.pOutSettings = CopyEffectSettings(timing.strOutEffect, timing.pOutSettings);

    // An empty title leaves no current object, which is why the commands test m_pCurrent for null.
    m_pCurrent = m_pWorkingTitle->GetCount() > 0 ? m_pWorkingTitle->GetAt(0) : nullptr;
    // With Shift held down, an extra text object is added and filled from the saved defaults. It
    // becomes current when they load, or when there is nothing else to select.
    if (::GetAsyncKeyState(VK_SHIFT) < 0) {
        CTextObj* pDefaults = m_pWorkingTitle->AddTextObj();
        if (pDefaults != nullptr) {
            if (LoadTitleDefaults(pDefaults) || m_pCurrent == nullptr)
                m_pCurrent = pDefaults;
        }
    }

    m_bPreviewShown = FALSE;
    m_pModel = nullptr;
    // The pages use these pointers in their own handlers, so they are set before the pages are
    // added.
    m_attributePage.m_pSheet = this;
    m_attributePage.m_pObject = m_pCurrent;
    m_colorPage.m_pSheet = this;
    m_colorPage.m_pObject = m_pCurrent;
    m_fxPage.m_pSheet = this;
    m_fxPage.m_pTiming = &m_workingTiming;
    AddPage(&m_attributePage);
    AddPage(&m_colorPage);
    AddPage(&m_fxPage);

    m_bDragging = FALSE;
    m_bClosed = FALSE;
    m_nResult = 0;
    m_bComposing = FALSE;
    m_rcTextBox.SetRectEmpty();
    m_pActivePage = nullptr;
    m_bMoveAll = FALSE;
    // The colour dialog expects exactly 16 custom colours; slots without a stored value start
    // white.
    for (int i = 0; i < 16; ++i) {
        CString key;
        key.Format("UsedColor%d", i);
        m_customColors[i] = static_cast<COLORREF>(ProfileInt(key, 0xFFFFFF));
    }
    // The key names, spelling included, must match those in SaveSettings, or stored choices are no
    // longer found.
    m_bGuideLine = ProfileInt("DrawGideLine", 1);
    m_nBackground = ProfileInt("TitleEditBackground", 0);
    m_bTitleBack = ProfileInt("EditRectTransparent", 0);
}

// Compares addresses, not contents; -1 means null or not in the working title.
int CTextSetting::IndexOf(const CTextObj* pObject) const
{
    if (m_pWorkingTitle == nullptr || pObject == nullptr)
        return -1;
    for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
        if (m_pWorkingTitle->GetAt(i) == pObject)
            return i;
    }
    return -1;
}

void CTextSetting::SelectObject(CTextObj* pObject, BOOL bTextEdit, BOOL bKeep)
{
    CTextObj* pOld = m_pCurrent;
    // An object left without text is dropped when the selection moves on, unless bKeep is set.
    // OnDeleteObject relies on this: it empties the text and selects another object.
    if (!bKeep && pOld != nullptr && pOld != pObject && pOld->m_strText.IsEmpty()) {
        const int nOld = IndexOf(pOld);
        if (nOld >= 0)
            m_pWorkingTitle->RemoveAt(nOld);
    }
    m_pCurrent = pObject;
    m_attributePage.m_pObject = pObject;
    m_colorPage.m_pObject = pObject;
    // The page in front is not marked stale; the style pages out of sight are, so both are marked
    // when neither is active.
    if (m_pActivePage == &m_attributePage) {
        m_colorPage.m_bStale = TRUE;
    } else if (m_pActivePage == &m_colorPage) {
        m_attributePage.m_bStale = TRUE;
    } else {
        m_attributePage.m_bStale = TRUE;
        m_colorPage.m_bStale = TRUE;
    }
    // An image object's m_strText is its file path, which must not end up in the text box.
    if (pObject != nullptr && !IsImageObject(pObject)) {
        m_strText = pObject->m_strText;
        if (m_textBox.GetSafeHwnd() != NULL)
            m_textBox.SetWindowText(m_strText);
    }
    // Needs m_pCurrent in place already, since it decides by that object's kind and text.
    // Switching editing off on an empty object deletes it, which comes back into SelectObject.
    SetTextEditMode(bTextEdit);
    RedrawEditArea(TRUE);
    RefreshSample();
}

BOOL CTextSetting::SelectAdjacentObject(BOOL bPrevious)
{
    const int n = IndexOf(m_pCurrent);
    const int next = bPrevious ? n - 1 : n + 1;
    // Also rejects n = -1, where stepping forward would otherwise give the valid index 0.
    if (n < 0 || next < 0 || next >= m_pWorkingTitle->GetCount())
        return FALSE;
    // The neighbour is fetched before SelectObject may remove the old, empty object, so shifting
    // indexes do no harm.
    SelectObject(m_pWorkingTitle->GetAt(next), m_bTextEdit);
    return TRUE;
}

void CTextSetting::OnNewText()
{
    CTextObj* pNew = m_pWorkingTitle->AddTextObj();
    if (pNew == nullptr)
        return;
    // The new text starts with the look of the current object; the text and position taken over
    // with it are replaced below.
    if (m_pCurrent != nullptr)
        pNew->CopyFrom(m_pCurrent);
    pNew->m_strText.Empty();
    pNew->m_nLeft = 72;
    pNew->m_nTop = 50;
    // Edit mode must be on here: with it off, SetTextEditMode would delete the still empty object
    // at once.
    SelectObject(pNew, TRUE);
    FocusTextBox();
}

CString CTextSetting::ChooseImageFile()
{
    // MFC ends a filter string with a double bar; this adds the closing one.
    CString filter = CString(::IMG_GetExtensionList(14)) + "|";
    CFileDialog dialog(TRUE, NULL, NULL, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    CString dir;
    if (App() != nullptr)
        dir = App()->GetProfileString("Config", "OpenTitleImageDir", "");
    if (!dir.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = dir;
    if (dialog.DoModal() != IDOK)
        return CString();
    // Without OFN_NOCHANGEDIR the file dialog leaves the current directory at the chosen folder,
    // and that is what gets remembered for the next time.
    char szDir[MAX_PATH] = {};
    ::GetCurrentDirectory(MAX_PATH, szDir);
    if (App() != nullptr)
        App()->WriteProfileString("Config", "OpenTitleImageDir", szDir);
    return dialog.GetPathName();
}

void CTextSetting::OnNewImage()
{
    const CString path = ChooseImageFile();
    if (path.IsEmpty())
        return;
    AddImageObject(path, CPoint(72, 50));
    FocusTextBox();
}

BOOL CTextSetting::AddImageObject(LPCTSTR lpszPath, CPoint pt)
{
    RemovePreview();
    // Checked before anything is added, so a bad file leaves the title unchanged.
    if (!::IsImageFile(lpszPath)) {
        ::MessageBox(GetSafeHwnd(), kFileError, NULL, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    CAlphaBitmapObj* pImage = m_pWorkingTitle->AddBitmapObj();
    if (pImage == nullptr)
        return FALSE;
    pImage->m_bCache = 1;
    if (m_pCurrent != nullptr)
        pImage->CopyFrom(m_pCurrent);
    // Set after CopyFrom, which would otherwise leave the current object's text and bounds on the
    // new image.
    pImage->m_strText = lpszPath;
    pImage->m_rcBounds = RECT{0, 0, 2000, 2000};
    // If either coordinate lies outside the title, both become 0: in a title 640 wide, x = 640
    // already counts as outside.
    const BOOL bInside = pt.x >= 0 && pt.x < m_nTitleWidth && pt.y >= 0 && pt.y < m_nTitleHeight;
    pImage->m_nLeft = bInside ? pt.x : 0;
    pImage->m_nTop = bInside ? pt.y : 0;
    SelectObject(pImage, TRUE);
    return TRUE;
}

void CTextSetting::OnReplaceImage()
{
    if (!IsImageObject(m_pCurrent))
        return;
    const CString path = ChooseImageFile();
    if (path.IsEmpty())
        return;
    if (!::IsImageFile(path)) {
        ::MessageBox(GetSafeHwnd(), kFileError, NULL, MB_OK | MB_ICONSTOP);
        return;
    }
    auto* pImage = static_cast<CAlphaBitmapObj*>(m_pCurrent);
    // The loaded picture belongs to the old path, so it is released before the path changes.
    pImage->FreeImage();
    pImage->m_strText = path;
    pImage->m_rcBounds = RECT{0, 0, 2000, 2000};
    // Selects the same object again to bring the pages, the drawing and the caption up to date.
    SelectObject(pImage, TRUE, TRUE);
}

// Cases that break put the focus back in the text box at the end; those that return skip that.
// FALSE means the command is not the sheet's.
BOOL CTextSetting::OnSheetCommand(UINT nID, BOOL bChecked)
{
    switch (nID) {
    case 1147:
        m_bGuideLine = bChecked;
        RedrawEditArea(FALSE);
        break;
    case 1043:
        m_bTitleBack = bChecked;
        ApplyTextBoxBackground();
        break;
    case 1152:
    case 1153:
    case 1154:
        // The three ids are consecutive and give 0, 1 or 2; 1153 gives 1.
        m_nBackground = static_cast<int>(nID - 1152);
        ApplyTextBoxBackground();
        for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
            if (IsImageObject(m_pWorkingTitle->GetAt(i)))
                static_cast<CAlphaBitmapObj*>(m_pWorkingTitle->GetAt(i))->FreeImage();
        }
        RedrawEditArea(FALSE);
        break;
    case 1148: OnNewText(); return TRUE;
    case 33054: OnNewImage(); return TRUE;
    case 1149: OnCopyObject(); break;
    case 1150: OnDeleteObject(); break;
    case 1146: RenderTitlePreview(); return TRUE;
    case 1158: OnCenterV(); return TRUE;
    case 1160: OnCenterH(); return TRUE;
    case 1156: OnObjectUp(); return TRUE;
    case 1157: OnObjectDown(); return TRUE;
    default: return FALSE;
    }
    FocusTextBox();
    return TRUE;
}

BOOL CTextSetting::ForwardSharedCommand(CPropertyPage* pPage, UINT nID)
{
    if (nID == 1229) {
        CMenu menu;
        if (!menu.LoadMenu(168))
            return TRUE;
        CRect rc;
        pPage->GetDlgItem(1229)->GetWindowRect(&rc);
        CMenu* pPopup = menu.GetSubMenu(0);
        // The popup sends its commands to the page, not to the sheet.
        if (pPopup != nullptr)
            pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rc.right, rc.top, pPage);
        return TRUE;
    }
    // Has to list the same ids as the switch in OnSheetCommand; one that is missing here never
    // gets there from a page.
    static constexpr UINT kShared[] = {1147, 1043, 1152, 1153, 1154, 1148, 33054, 1149, 1150, 1146, 1158, 1160, 1156, 1157};
    for (UINT id : kShared) {
        if (id == nID) {
            // The checked state matters for the two check boxes alone; the others pass FALSE.
            const BOOL bChecked = (nID == 1147 || nID == 1043) && pPage->IsDlgButtonChecked(static_cast<int>(nID)) != 0;
            return OnSheetCommand(nID, bChecked);
        }
    }
    return FALSE;
}

void CTextSetting::ActivateStylePage(CPropertyPage* pPage)
{
    // Recorded even without a window, because SelectObject and RefreshSample go by the active
    // page.
    m_pActivePage = pPage;
    if (pPage->GetSafeHwnd() == NULL)
        return;
    pPage->CheckDlgButton(1147, m_bGuideLine ? BST_CHECKED : BST_UNCHECKED);
    pPage->CheckDlgButton(1043, m_bTitleBack ? BST_CHECKED : BST_UNCHECKED);
    // The stored background may be any number, so it is limited to the three radio buttons: 7
    // checks 1154.
    pPage->CheckRadioButton(1152, 1154, 1152 + std::clamp(m_nBackground, 0, 2));
}

void CTextSetting::ObjectChanged(BOOL bApplyFormat, BOOL bSample)
{
    DrawEditArea(FALSE, bApplyFormat, nullptr);
    if (bSample)
        RefreshSample();
}

BOOL CTextSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Command 32769 asks for a colour: lParam is the swatch index, while m_nColorPart and
    // m_crRequest must already hold the part and the starting colour.
    if (LOWORD(wParam) != 32769)
        return CPropertySheet::OnCommand(wParam, lParam);
    CColorDialog dialog(m_crRequest, CC_FULLOPEN, this);
    // The dialog writes the user's custom colours straight into this array, and SaveSettings
    // stores them.
    dialog.m_cc.lpCustColors = m_customColors;
    dialog.SetCurrentColor(m_crRequest);
    if (dialog.DoModal() == IDOK) {
        m_colorPage.SetPartColor(m_nColorPart, static_cast<int>(lParam), dialog.GetColor());
        FocusTextBox();
    }
    return TRUE;
}

BOOL CTextSetting::OnInitDialog()
{
    const BOOL bResult = CPropertySheet::OnInitDialog();
    const int nLeft = ProfileInt("TtlWindowLeft", -1), nTop = ProfileInt("TtlWindowTop", -1);
    CRect rc;
    GetWindowRect(&rc);
    // No stored position: the sheet is placed relative to the preview panel, if there is one.
    if (nLeft == -1) {
        if (m_pPreview != nullptr && m_pPreview->GetSafeHwnd() != NULL) {
            CRect panel;
            m_pPreview->GetWindowRect(&panel);
            SetWindowPos(NULL, panel.left + 644, panel.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else {
        const CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        // A stored corner outside the primary screen is ignored, so the sheet does not open out of
        // reach after a change of screens.
        if (screen.PtInRect(CPoint(nLeft, nTop)))
            SetWindowPos(NULL, nLeft, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return bResult;
}

BOOL CTextSetting::DestroyWindow()
{
    // Cancelling normally destroys the window itself, hence the handle test below. When m_bReady
    // is off the cancel does nothing, and the base class destroys the window here.
    OnSheetCancel();
    return GetSafeHwnd() != NULL ? CPropertySheet::DestroyWindow() : TRUE;
}

void CTextSetting::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging)
        OnEditAreaDrag(ClientToEditArea(point));
    CPropertySheet::OnMouseMove(nFlags, point);
}

void CTextSetting::OnLButtonUp(UINT nFlags, CPoint point)
{
    OnEditAreaButtonUp();
    CPropertySheet::OnLButtonUp(nFlags, point);
}

void CTextSetting::OnCopyObject()
{
    if (m_pCurrent == nullptr)
        return;
    CTextObj* pNew = nullptr;
    // The copy has to be of the same class as the current object, since later code casts by class.
    if (IsImageObject(m_pCurrent)) {
        CAlphaBitmapObj* pImage = m_pWorkingTitle->AddBitmapObj();
        if (pImage != nullptr)
            pImage->m_bCache = 1;
        pNew = pImage;
    } else {
        pNew = m_pWorkingTitle->AddTextObj();
    }
    if (pNew == nullptr)
        return;
    pNew->CopyFrom(m_pCurrent);
    SelectObject(pNew, TRUE);
}

void CTextSetting::OnDeleteObject()
{
    if (m_pCurrent == nullptr)
        return;
    // The last object is not simply removed: a blank text object with its look takes its place, so
    // there is still something to edit.
    if (m_pWorkingTitle->GetCount() == 1) {
        CTextObj* pNew = m_pWorkingTitle->AddTextObj();
        if (pNew == nullptr)
            return;
        pNew->CopyFrom(m_pCurrent);
        m_pCurrent->m_strText.Empty();
        // The space keeps the new object from counting as empty while SelectObject runs. With
        // editing off, SetTextEditMode would otherwise call this method again, and again for each
        // replacement. It is emptied once the selection is done.
        pNew->m_strText = " ";
        SelectObject(pNew, m_bTextEdit);
        pNew->m_strText.Empty();
        m_strText.Empty();
        return;
    }
    const int n = IndexOf(m_pCurrent);
    m_pCurrent->m_strText.Empty();
    // Selects the object before, or index 1 when the first goes: deleting index 2 selects 1. The
    // emptied object is then removed by SelectObject.
    SelectObject(m_pWorkingTitle->GetAt(n == 0 ? 1 : n - 1), m_bTextEdit);
}

void CTextSetting::OnObjectUp()
{
    const int n = IndexOf(m_pCurrent);
    // Up works towards the end of the list, so the last object cannot move, nor can one that
    // IndexOf does not find.
    if (n < 0 || n + 1 >= m_pWorkingTitle->GetCount())
        return;
    m_pWorkingTitle->MoveDown(n);
    RedrawEditArea(FALSE);
}

void CTextSetting::OnObjectDown()
{
    const int n = IndexOf(m_pCurrent);
    if (n <= 0)
        return;
    m_pWorkingTitle->MoveUp(n);
    RedrawEditArea(FALSE);
}

void CTextSetting::OnCenterV()
{
    if (m_pCurrent == nullptr)
        return;
    // A height of 100 in a title 480 high gives (480 - 100) / 2 = 190; an object taller than the
    // title gets a negative top.
    m_pCurrent->m_nTop = (m_nTitleHeight - (m_pCurrent->m_rcBounds.bottom - m_pCurrent->m_rcBounds.top)) / 2;
    RedrawEditArea(FALSE);
    UpdateCaption();
}

void CTextSetting::OnCenterH()
{
    if (m_pCurrent == nullptr)
        return;
    m_pCurrent->m_nLeft = (m_nTitleWidth - (m_pCurrent->m_rcBounds.right - m_pCurrent->m_rcBounds.left)) / 2;
    RedrawEditArea(FALSE);
    UpdateCaption();
}

void CTextSetting::SetTextEditMode(BOOL bOn)
{
    // An image or no object at all takes the other branch, even when bOn is TRUE.
    if (bOn && m_pCurrent != nullptr && !IsImageObject(m_pCurrent)) {
        m_bTextEdit = TRUE;
        if (m_textBox.GetSafeHwnd() != NULL) {
            m_textBox.ShowWindow(SW_SHOW);
            m_textBox.SetFocus();
        }
        if (m_pPreview != nullptr && m_pPreview->GetSafeHwnd() != NULL && m_pOwner != nullptr) {
            CRect rc;
            m_pPreview->GetWindowRect(&rc);
            const int w = rc.Width(), h = rc.Height();
            // Panels 720 or 640 wide and 540 or 480 high are left as they are; at 800 by 540 the
            // split point is reset.
            if (!((w == 720 || w == 640) && (h == 540 || h == 480)))
                m_pOwner->ResetSplitPoint();
        }
    } else {
        if (m_textBox.GetSafeHwnd() != NULL)
            m_textBox.ShowWindow(SW_HIDE);
        // Cleared before the deletion below, because OnDeleteObject passes this flag on to
        // SelectObject. Otherwise the call would switch editing on again.
        m_bTextEdit = FALSE;
        if (m_pCurrent != nullptr && m_pCurrent->m_strText.IsEmpty())
            OnDeleteObject();
    }
    if (m_textBox.GetSafeHwnd() != NULL)
        m_textBox.EnableWindow(m_bTextEdit);
    UpdateCaption();
}

// For an object at 72, 50 that measures 200 by 40 the numbers read [072:050] and [200x040]. The
// object must not be null.
CString CTextSetting::CaptionText(const CTextObj* o)
{
    CString text;
    text.Format("Title    X:Y[%03d:%03d] WxH[%03dx%03d]", static_cast<int>(o->m_nLeft), static_cast<int>(o->m_nTop),
                static_cast<int>(o->m_rcBounds.right - o->m_rcBounds.left),
                static_cast<int>(o->m_rcBounds.bottom - o->m_rcBounds.top));
    return text;
}

void CTextSetting::UpdateCaption()
{
    if (m_pCurrent != nullptr && GetSafeHwnd() != NULL)
        SetWindowText(CaptionText(m_pCurrent));
}

void CTextSetting::RefreshSample()
{
    // The motion page is left out, so just the style pages are repainted. The background is not
    // erased, which avoids flicker.
    if (m_pCurrent != nullptr && m_pActivePage != nullptr && m_pActivePage != &m_fxPage &&
        m_pActivePage->GetSafeHwnd() != NULL)
        ::InvalidateRect(m_pActivePage->GetSafeHwnd(), NULL, FALSE);
    UpdateCaption();
}


void CTextSetting::SaveTitleDefaults(const CTextObj* pObject) const
{
    if (pObject == nullptr)
        return;
    const CString path = TitleDefaultsPath();
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    try {
        // bNoFlushOnDelete stops the archive's destructor from writing to the file again after an
        // exception; the normal path flushes in Close.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        const_cast<CTextObj*>(pObject)->Serialize(ar);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        e->Delete();
        // Abort closes the file without throwing, so that the half-written file can be deleted and
        // is not loaded later.
        file.Abort();
        ::DeleteFile(path);
    }
}

BOOL CTextSetting::LoadTitleDefaults(CTextObj* pObject) const { return LoadTitleDefaultsFrom(TitleDefaultsPath(), pObject); }

// FALSE with the object untouched when the file cannot be opened; FALSE with the object at its
// defaults when reading fails.
BOOL CTextSetting::LoadTitleDefaultsFrom(const CString& path, CTextObj* pObject)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        pObject->Serialize(ar);
        ar.Close();
        file.Close();
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        // Reading may have stopped halfway with some fields already set, so the object is reset.
        // The file is deleted so that it does not fail again next time.
        pObject->SetDefaults();
        ::DeleteFile(path);
        return FALSE;
    }
}

void CTextSetting::SaveSettings()
{
    // The position can be read just while the window exists, so this has to run before CloseSheet.
    if (GetSafeHwnd() != NULL) {
        CRect rc;
        GetWindowRect(&rc);
        WriteProfile("TtlWindowLeft", rc.left);
        WriteProfile("TtlWindowTop", rc.top);
    }
    for (int i = 0; i < 16; ++i) {
        CString key;
        key.Format("UsedColor%d", i);
        WriteProfile(key, static_cast<int>(m_customColors[i]));
    }
    WriteProfile("DrawGideLine", m_bGuideLine);
    WriteProfile("TitleEditBackground", m_nBackground);
    WriteProfile("EditRectTransparent", m_bTitleBack);
}

void CTextSetting::ClosePreview()
{
    if (!m_bPreviewShown)
        return;
    // Cleared first, then the model's current frame is shown again in place of the title preview.
    m_bPreviewShown = FALSE;
    if (m_pModel != nullptr)
        m_pModel->ShowFrame(m_pModel->GetPosition());
    if (m_pPreview != nullptr)
        m_pPreview->ClearFrame();
}

void CTextSetting::CloseSheet(int nResult)
{
    // Turned off first, so that an OK or cancel arriving while the windows are torn down returns
    // at once.
    m_bReady = FALSE;
    m_nResult = nResult;
    m_textBox.Unsubclass();
    if (m_textBox.GetSafeHwnd() != NULL)
        m_textBox.DestroyWindow();
    if (GetSafeHwnd() != NULL)
        CPropertySheet::DestroyWindow();
    m_bClosed = TRUE;
    // Comes last, when m_nResult and m_bClosed are already valid for the owner.
    if (m_pOwner != nullptr)
        m_pOwner->EditorClosed();
}

void CTextSetting::OnSheetOK()
{
    if (!m_bReady)
        return;
    // Must come before the removal below, which may clear the current object.
    SaveTitleDefaults(m_pCurrent);
    for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
        CTextObj* pObject = m_pWorkingTitle->GetAt(i);
        if (IsImageObject(pObject)) {
            auto* pImage = static_cast<CAlphaBitmapObj*>(pObject);
            // The finished title leaves without loaded pictures and with the cache flag that
            // editing had set turned off.
            pImage->FreeImage();
            pImage->m_bCache = 0;
        }
    }
    // A single object without text means the user wants no title, so the result has no objects.
    if (m_pWorkingTitle->GetCount() == 1 && m_pWorkingTitle->GetAt(0)->m_strText.IsEmpty()) {
        m_pWorkingTitle->RemoveAt(0);
        m_pCurrent = nullptr;
    }
    SaveSettings();
    // The running job is stopped before the preview is closed and the windows go.
    if (m_pModel != nullptr && m_pModel->IsJobRunning() && m_pOwner != nullptr)
        m_pOwner->StopAndWait(TRUE);
    ClosePreview();
    CloseSheet(1);
}

void CTextSetting::OnSheetCancel()
{
    if (!m_bReady)
        return;
    SaveTitleDefaults(m_pCurrent);
    SaveSettings();
    if (m_pModel != nullptr && m_pModel->IsJobRunning() && m_pOwner != nullptr)
        m_pOwner->StopAndWait(TRUE);
    ClosePreview();
    // Comes after SaveTitleDefaults, which still needs the current object, and before the owner is
    // told, so a cancelled sheet has no title left to take.
    DeleteWorkingCopies();
    CloseSheet(2);
}

// Hands the title over: the caller must delete it, and a second call returns null. The pointers
// into it are cleared so that the sheet no longer reaches an object it does not own.
CTitleObj* CTextSetting::TakeWorkingTitle()
{
    CTitleObj* pTitle = m_pWorkingTitle;
    m_pWorkingTitle = nullptr;
    m_pCurrent = nullptr;
    m_attributePage.m_pObject = nullptr;
    m_colorPage.m_pObject = nullptr;
    return pTitle;
}

TitleTiming CTextSetting::TakeWorkingTiming()
{
    TitleTiming timing = m_workingTiming;
    // The returned copy now owns both settings blocks, to be released with free; clearing them
    // here keeps the destructor from freeing them too.
    m_workingTiming.pInSettings = nullptr;
    m_workingTiming.pOutSettings = nullptr;
    return timing;
}

void CTextSetting::ApplyMotionTiming()
{
    if (m_pOwner != nullptr)
        m_pOwner->ApplyTitleTiming(&m_workingTiming);
}

void CTextSetting::JumpTo(LONG nFrame)
{
    if (m_pOwner != nullptr)
        m_pOwner->Jump(nFrame);
}

void CTextSetting::PlayTitle()
{
    if (m_pOwner == nullptr)
        return;
    // A job still running is stopped before playing starts again.
    if (m_pModel != nullptr && m_pModel->IsJobRunning())
        m_pOwner->StopAndWait(FALSE);
    m_pOwner->Play();
}

// Without an owner there is nothing to collide with, so any frame is accepted; CanPlaceAt does the
// same.
BOOL CTextSetting::IsStartFree(LONG nFrame) { return m_pOwner == nullptr || m_pOwner->IsStartFree(nFrame); }

BOOL CTextSetting::CanPlaceAt(LONG nFrame) { return m_pOwner == nullptr || m_pOwner->CanPlaceAt(nFrame); }

void CTextSetting::UpdateMotionPage() { m_fxPage.ShowTimes(); }
