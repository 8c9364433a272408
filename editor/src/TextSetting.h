// The title editor: a modeless sheet that edits a copy of a timeline title (its objects and its
// timing) and hands the copy back to the timeline panel on OK, or drops it on Cancel.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>

#include "TextAttributePage.h"
#include "TextColors.h"
#include "TextFxPage.h"
#include "ImeRichEditCtrl.h"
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
    // The sheet closed itself (OK or Cancel): its result waits to be taken.
    virtual void EditorClosed() {}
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
    void OnNewImage();
    // An image file dropped on the preview at the point (title units); FALSE when unreadable.
    BOOL AddImageObject(LPCTSTR lpszPath, CPoint ptTitle);
    void OnReplaceImage();
    // The shared commands of the style pages (1146 .. 1229, 1148, 33054); TRUE when handled.
    BOOL OnSheetCommand(UINT nID, BOOL bChecked);
    // A style page's shared control: TRUE when it was one.
    BOOL ForwardSharedCommand(CPropertyPage* pPage, UINT nID);
    // A style page became the shown one: the shared controls follow the sheet's flags.
    void ActivateStylePage(CPropertyPage* pPage);
    // The current object changed something the pages show: the edit area and the sample.
    void ObjectChanged(BOOL bApplyFormat, BOOL bSample);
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
    // A damaged file is deleted and the object reset to the defaults; FALSE then and without one.
    static BOOL LoadTitleDefaultsFrom(const CString& path, CTextObj* pObject);
    // The folder of the program's module, with its trailing separator.
    static CString ProgramFolderPath();

    void OnSheetOK();
    void OnSheetCancel();
    void SaveSettings();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DestroyWindow() override;

    // ---- the edit area over the preview panel ----
    // The clip argument of DrawEditArea for a change reported by the text box.
    static const RECT* const kTextChanged;
    void DrawEditArea(BOOL bForce, BOOL bApplyFormat, const RECT* pClip);
    void UpdateEditAreaRect();
    // Steps of the drawing on a DC already mapped to title units.
    void PaintEditArea(CDC* pDC, const CRect& rcClip);
    void MapEditArea(CDC* pDC) const;
    COLORREF BackgroundColour() const;
    // Title units to preview panel pixels and back (the anisotropic mapping of the video rectangle).
    CRect TitleToPanel(const CRect& rc) const;
    CPoint PanelToTitle(CPoint pt) const;
    CPoint ClientToEditArea(CPoint ptSheetClient) const;
    // The bounds with room for the caret and the next character.
    static CRect ExtendedRect(const CTextObj* pObject);
    struct Guides {
        CRect outer, inner;
    };
    static Guides GuidesFor(BOOL bPal);
    // The last object (in front) whose bounds, enlarged by nInflate, hold the point.
    CTextObj* HitObject(CPoint ptTitle, int nInflate) const;
    void RemovePreview();

    void OnEditAreaButtonDown(CPoint ptTitle, BOOL bShift, BOOL bCtrl);
    void OnEditAreaDrag(CPoint ptTitle);
    void OnEditAreaButtonUp();
    void OnEditAreaDoubleClick(CPoint ptTitle);
    BOOL OnEditAreaKey(UINT nVirtKey, BOOL bShift, BOOL bSheetForeground);

    static LONG TwipsOfSize(LONG nSize, BOOL bPal) { return bPal ? nSize * 10800 / 576 : nSize * 20; }
    void ApplyTextFormat();
    void ApplyTextBoxBackground();
    void InitEditArea();
    void FocusTextBox();
    static CRect ComposingRect(const CRect& rcTextBox, BOOL bVertical, BOOL bPal);
    void OnImeStartComposition();
    void OnImeEndComposition();

    // The title's objects in full quality blended into a YUY2 frame (pitch 1440) of the lines;
    // FALSE when no object renders (the frame is unchanged).
    static BOOL BlendTitle(const CTitleObj* pTitle, int nLines, BOOL b169, BYTE* pYuy2);
    // The Preview command: the title over the current timeline frame, on the board and the panel.
    BOOL RenderTitlePreview();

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
    CImeRichEditCtrl m_textBox;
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

    BOOL m_bMeasured = FALSE;  // the current object was measured for this drawing

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The image file dialog; empty when cancelled.
    CString ChooseImageFile();
    void DeleteWorkingCopies();
    void ClosePreview();
    void CloseSheet(int nResult);
};

// Copies a settings block of the effect, or null when there is none to copy.
void* CopyEffectSettings(const CString& strEffect, const void* pSettings);
