// The title editor: a modeless sheet that edits a copy of a timeline title (its objects and its
// timing) and hands the copy back to the timeline panel on OK, or drops it on Cancel.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>

#include "TextAttributePage.h"
#include "TextColors.h"
#include "TextFxPage.h"
#include "TitleObj.h"

class CMltAvi;
class CPreviewPnl;

// A title's place on the timeline and its two motions.
struct TitleTiming {
    LONG nStart = 0;
    LONG nIn = 0;
    CString strInEffect;
    void* pInSettings = nullptr;  // EffGetParamSize(strInEffect) bytes, or null
    LONG nHold = 0;
    LONG nOut = 0;
    CString strOutEffect;
    void* pOutSettings = nullptr;
};

// What the sheet asks of the timeline panel that opened it.
class CTitleEditorOwner {
public:
    virtual ~CTitleEditorOwner() = default;
    // The timing changed; the owner may rewrite it (and then calls UpdateMotionPage).
    virtual void ApplyTitleTiming(TitleTiming* pTiming) = 0;
    virtual void Jump(LONG nFrame) = 0;
    virtual void Play() = 0;
    virtual void StopAndWait(BOOL bReseek) = 0;
    // No other title covers the frame.
    virtual BOOL IsStartFree(LONG nFrame) = 0;
    // The edited title, started at the frame, overlaps no other title.
    virtual BOOL CanPlaceAt(LONG nFrame) = 0;
    // The preview panel is set to its full size.
    virtual void ResetSplitPoint() = 0;
};

class CTextSetting : public CPropertySheet {
    DECLARE_DYNAMIC(CTextSetting)
public:
    CTextSetting(const CTitleObj* pSource, const TitleTiming& timing, LPCTSTR lpszCaption, CWnd* pParent,
                 UINT iSelectPage = 0);
    ~CTextSetting() override;

    void InitFromTitle(const CTitleObj* pSource, const TitleTiming& timing);

    // Object commands of the style pages.
    void OnNewText();
    void OnCopyObject();
    void OnDeleteObject();
    void OnObjectUp();
    void OnObjectDown();
    void OnCenterV();
    void OnCenterH();
    void SelectObject(CTextObj* pObject, BOOL bTextEdit, BOOL bKeep = FALSE);
    BOOL SelectAdjacentObject(BOOL bPrevious);
    int IndexOf(const CTextObj* pObject) const;

    void SetTextEditMode(BOOL bOn);
    void UpdateCaption();
    static CString CaptionText(const CTextObj* pObject);
    void RefreshSample();
    void RedrawEditArea(BOOL bApplyFormat);

    // The one record of the default attributes file.
    CString TitleDefaultsPath() const { return m_strProgramFolder + "TitleDef.dat"; }
    void SaveTitleDefaults(const CTextObj* pObject) const;
    BOOL LoadTitleDefaults(CTextObj* pObject) const;

    void OnSheetOK();
    void OnSheetCancel();
    void SaveSettings();

    // The timeline's services for the Motion page.
    void ApplyMotionTiming();
    void JumpTo(LONG nFrame);
    void PlayTitle();
    BOOL IsStartFree(LONG nFrame);
    BOOL CanPlaceAt(LONG nFrame);
    void UpdateMotionPage();

    // What the timeline panel takes on OK; null after it has taken them (or after Cancel).
    CTitleObj* TakeWorkingTitle();
    TitleTiming TakeWorkingTiming();

    CTextAttributePage m_attributePage;
    CTextColors m_colorPage;
    CTextFxPage m_fxPage;
    CString m_strText;
    BOOL m_bReady = FALSE;
    const CTitleObj* m_pSourceTitle;
    TitleTiming m_incomingTiming;
    CTitleObj* m_pWorkingTitle = nullptr;
    TitleTiming m_workingTiming;
    CTextObj* m_pCurrent = nullptr;
    const CStringArray* m_pEffectNames = nullptr;
    CTitleEditorOwner* m_pOwner = nullptr;
    CPreviewPnl* m_pPreview = nullptr;
    COLORREF m_crKey = 0;
    CRect m_rcVideo;
    LONG m_nTitleWidth = 720;
    LONG m_nTitleHeight = 480;
    LONG m_nSampleWidth = 0;
    LONG m_nSampleHeight = 0;
    int m_nColorPart = 0;
    COLORREF m_crRequest = 0;
    COLORREF m_customColors[16] = {};
    BOOL m_bPreviewShown = FALSE;
    CMltAvi* m_pModel = nullptr;
    BOOL m_bGuideLine = TRUE;
    BOOL m_bDragging = FALSE;
    LONG m_nAnchorX = 0, m_nAnchorY = 0;
    LONG m_nOriginX = 0, m_nOriginY = 0;
    BOOL m_bClosed = FALSE;
    int m_nResult = 0;  // 1 OK, 2 cancel
    BOOL m_bComposing = FALSE;
    CRect m_rcTextBox;
    BOOL m_bTitleBack = FALSE;
    CPropertyPage* m_pActivePage = nullptr;
    BOOL m_bTextEdit = FALSE;
    int m_nBackground = 0;  // 0 image (key colour), 1 black, 2 white
    BOOL m_bMoveAll = FALSE;
    BOOL m_bPal = FALSE;
    BOOL m_b169 = FALSE;
    CString m_strProgramFolder;

private:
    void DeleteWorkingCopies();
    void CloseSheet(int nResult);
};

// Copies a settings block of the effect, or null when there is none to copy.
void* CopyEffectSettings(const CString& strEffect, const void* pSettings);
