#include "TextSetting.h"

#include "MltAvi.h"

#include <fxbroker.h>

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CTextSetting, CPropertySheet)

namespace {

const char kFileError[] = "ファイルエラーが発生しました。";

CWinApp* App() { return AfxGetApp(); }

int ProfileInt(LPCTSTR lpszKey, int nDefault)
{
    return App() != nullptr ? static_cast<int>(App()->GetProfileInt("Config", lpszKey, nDefault)) : nDefault;
}

void WriteProfile(LPCTSTR lpszKey, int nValue)
{
    if (App() != nullptr)
        App()->WriteProfileInt("Config", lpszKey, nValue);
}

BOOL IsImageObject(const CTextObj* pObject) { return pObject != nullptr && pObject->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)); }

CString ProgramFolder()
{
    char szModule[MAX_PATH] = {};
    ::GetModuleFileName(NULL, szModule, MAX_PATH);
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    ::_splitpath(szModule, drive, dir, nullptr, nullptr);
    return CString(drive) + dir;
}

}  // namespace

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

CTextSetting::CTextSetting(const CTitleObj* pSource, const TitleTiming& timing, LPCTSTR lpszCaption, CWnd* pParent,
                           UINT iSelectPage)
    : CPropertySheet(lpszCaption, pParent, iSelectPage), m_pSourceTitle(pSource)
{
    InitFromTitle(pSource, timing);
}

CTextSetting::~CTextSetting()
{
    DeleteWorkingCopies();
}

void CTextSetting::DeleteWorkingCopies()
{
    std::free(m_workingTiming.pInSettings);
    std::free(m_workingTiming.pOutSettings);
    m_workingTiming.pInSettings = nullptr;
    m_workingTiming.pOutSettings = nullptr;
    delete m_pWorkingTitle;
    m_pWorkingTitle = nullptr;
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
        for (int i = 0; i < pSource->GetCount(); ++i) {
            const CTextObj* pFrom = pSource->GetAt(i);
            CTextObj* pTo = nullptr;
            if (IsImageObject(pFrom)) {
                CAlphaBitmapObj* pImage = m_pWorkingTitle->AddBitmapObj();
                if (pImage != nullptr) {
                    pImage->m_bCache = 1;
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
    m_workingTiming.pInSettings = CopyEffectSettings(timing.strInEffect, timing.pInSettings);
    m_workingTiming.pOutSettings = CopyEffectSettings(timing.strOutEffect, timing.pOutSettings);

    m_pCurrent = m_pWorkingTitle->GetCount() > 0 ? m_pWorkingTitle->GetAt(0) : nullptr;
    if (::GetAsyncKeyState(VK_SHIFT) < 0) {
        CTextObj* pDefaults = m_pWorkingTitle->AddTextObj();
        if (pDefaults != nullptr) {
            if (LoadTitleDefaults(pDefaults) || m_pCurrent == nullptr)
                m_pCurrent = pDefaults;
        }
    }

    m_bPreviewShown = FALSE;
    m_pModel = nullptr;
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
    for (int i = 0; i < 16; ++i) {
        CString key;
        key.Format("UsedColor%d", i);
        m_customColors[i] = static_cast<COLORREF>(ProfileInt(key, 0xFFFFFF));
    }
    m_bGuideLine = ProfileInt("DrawGideLine", 1);
    m_nBackground = ProfileInt("TitleEditBackground", 0);
    m_bTitleBack = ProfileInt("EditRectTransparent", 0);
}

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
    if (!bKeep && pOld != nullptr && pOld != pObject && pOld->m_strText.IsEmpty()) {
        const int nOld = IndexOf(pOld);
        if (nOld >= 0)
            m_pWorkingTitle->RemoveAt(nOld);
    }
    m_pCurrent = pObject;
    m_attributePage.m_pObject = pObject;
    m_colorPage.m_pObject = pObject;
    if (m_pActivePage == &m_attributePage) {
        m_colorPage.m_bStale = TRUE;
    } else if (m_pActivePage == &m_colorPage) {
        m_attributePage.m_bStale = TRUE;
    } else {
        m_attributePage.m_bStale = TRUE;
        m_colorPage.m_bStale = TRUE;
    }
    if (pObject != nullptr && !IsImageObject(pObject))
        m_strText = pObject->m_strText;
    SetTextEditMode(bTextEdit);
    RedrawEditArea(TRUE);
    RefreshSample();
}

BOOL CTextSetting::SelectAdjacentObject(BOOL bPrevious)
{
    const int n = IndexOf(m_pCurrent);
    const int next = bPrevious ? n - 1 : n + 1;
    if (n < 0 || next < 0 || next >= m_pWorkingTitle->GetCount())
        return FALSE;
    SelectObject(m_pWorkingTitle->GetAt(next), m_bTextEdit);
    return TRUE;
}

void CTextSetting::OnNewText()
{
    CTextObj* pNew = m_pWorkingTitle->AddTextObj();
    if (pNew == nullptr)
        return;
    if (m_pCurrent != nullptr)
        pNew->CopyFrom(m_pCurrent);
    pNew->m_strText.Empty();
    pNew->m_nLeft = 72;
    pNew->m_nTop = 50;
    SelectObject(pNew, TRUE);
}

void CTextSetting::OnCopyObject()
{
    if (m_pCurrent == nullptr)
        return;
    CTextObj* pNew = nullptr;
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
    if (m_pWorkingTitle->GetCount() == 1) {
        CTextObj* pNew = m_pWorkingTitle->AddTextObj();
        if (pNew == nullptr)
            return;
        pNew->CopyFrom(m_pCurrent);
        m_pCurrent->m_strText.Empty();
        pNew->m_strText = " ";
        SelectObject(pNew, m_bTextEdit);
        pNew->m_strText.Empty();
        m_strText.Empty();
        return;
    }
    const int n = IndexOf(m_pCurrent);
    m_pCurrent->m_strText.Empty();
    SelectObject(m_pWorkingTitle->GetAt(n == 0 ? 1 : n - 1), m_bTextEdit);
}

void CTextSetting::OnObjectUp()
{
    const int n = IndexOf(m_pCurrent);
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
    if (bOn && m_pCurrent != nullptr && !IsImageObject(m_pCurrent)) {
        m_bTextEdit = TRUE;
    } else {
        m_bTextEdit = FALSE;
        if (m_pCurrent != nullptr && m_pCurrent->m_strText.IsEmpty())
            OnDeleteObject();
    }
    UpdateCaption();
}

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
    UpdateCaption();
}

void CTextSetting::RedrawEditArea(BOOL /*bApplyFormat*/)
{
    // The edit area is drawn over the preview panel once the sheet has been laid out there.
    m_bPreviewShown = FALSE;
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
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        const_cast<CTextObj*>(pObject)->Serialize(ar);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        ::DeleteFile(path);
    }
}

BOOL CTextSetting::LoadTitleDefaults(CTextObj* pObject) const
{
    const CString path = TitleDefaultsPath();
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
        pObject->SetDefaults();
        ::DeleteFile(path);
        return FALSE;
    }
}

void CTextSetting::SaveSettings()
{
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

void CTextSetting::CloseSheet(int nResult)
{
    m_bReady = FALSE;
    m_nResult = nResult;
    if (GetSafeHwnd() != NULL)
        CPropertySheet::DestroyWindow();
    m_bClosed = TRUE;
}

void CTextSetting::OnSheetOK()
{
    if (!m_bReady)
        return;
    SaveTitleDefaults(m_pCurrent);
    for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
        CTextObj* pObject = m_pWorkingTitle->GetAt(i);
        if (IsImageObject(pObject)) {
            auto* pImage = static_cast<CAlphaBitmapObj*>(pObject);
            pImage->FreeImage();
            pImage->m_bCache = 0;
        }
    }
    if (m_pWorkingTitle->GetCount() == 1 && m_pWorkingTitle->GetAt(0)->m_strText.IsEmpty()) {
        m_pWorkingTitle->RemoveAt(0);
        m_pCurrent = nullptr;
    }
    SaveSettings();
    if (m_pModel != nullptr && m_pModel->IsJobRunning() && m_pOwner != nullptr)
        m_pOwner->StopAndWait(TRUE);
    m_bPreviewShown = FALSE;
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
    m_bPreviewShown = FALSE;
    DeleteWorkingCopies();
    CloseSheet(2);
}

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
    if (m_pModel != nullptr && m_pModel->IsJobRunning())
        m_pOwner->StopAndWait(FALSE);
    m_pOwner->Play();
}

BOOL CTextSetting::IsStartFree(LONG nFrame) { return m_pOwner == nullptr || m_pOwner->IsStartFree(nFrame); }

BOOL CTextSetting::CanPlaceAt(LONG nFrame) { return m_pOwner == nullptr || m_pOwner->CanPlaceAt(nFrame); }

void CTextSetting::UpdateMotionPage() { m_fxPage.ShowTimes(); }
