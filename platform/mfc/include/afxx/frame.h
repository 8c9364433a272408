// The application framework: the program's start (AfxWinMain), the command line, documents and
// their templates, frame windows and views, command update (CCmdUI) and the wait cursor.
#pragma once

#include <afxres.h>
#include <afxx/wnd.h>

#include <vector>

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;
class CMenu;
class CControlBar;
class COleDataObject;

// What a command handler lookup answers (OnCmdMsg with pHandlerInfo: the target that would
// take the command, without calling it).
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// The codes of OnCmdMsg: a command, and the update of its user-interface item.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The user-interface item of a command (menu item, toolbar button, status pane, dialog-bar
// control) that an update handler sets. The menu form works on m_pMenu's item m_nIndex (or on
// the whole popup m_pSubMenu that lies at that position); other items override the setters.
class CCmdUI {
public:
    CCmdUI();
    virtual ~CCmdUI() = default;

    UINT m_nID;
    UINT m_nIndex;
    CMenu* m_pMenu;
    CMenu* m_pSubMenu;
    CMenu* m_pParentMenu;
    CWnd* m_pOther;
    BOOL m_bEnableChanged;
    BOOL m_bContinueRouting;
    UINT m_nIndexMax;
    HMENU m_hMenu;     // the menu of the item (m_pMenu's handle)
    HMENU m_hSubMenu;  // the popup at the item's position, when it is one

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks pTarget's handlers to update the item; with bDisableIfNoHndler an item whose command
    // no one handles is disabled. TRUE when an update handler took it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                        \
    {WM_COMMAND, 0xFFFF, (UINT)(id), (UINT)(id), AfxSig_cmdui,                     \
     AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                          \
    {WM_COMMAND, 0xFFFF, (UINT)(id), (UINT)(idLast), AfxSig_cmdui_range,           \
     AFX_HANDLER(void (CCmdTarget::*)(UINT, CCmdUI*), memberFxn)},

// Posted by the message loop at idle to the main window and its children (wParam TRUE: disable
// items without handlers).
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
// To a frame: show the prompt of command wParam (or the text at lParam) in the status bar.
#define WM_SETMESSAGESTRING 0x0362

// The hints of CDocument::UpdateAllViews come to CView::OnUpdate.

// ---- documents ----

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The document's file; the title becomes the file's name and, with bAddToMRU, the path goes
    // to the application's recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views.
    virtual POSITION GetFirstViewPosition() const;
    virtual CView* GetNextView(POSITION& rPosition) const;
    virtual void AddView(CView* pView);
    virtual void RemoveView(CView* pView);
    // CView::OnUpdate of every view but pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = NULL);

    // The life of a document: empty, from a file, to a file.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks whether to save a modified document: TRUE goes on (saved or not), FALSE cancels.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);
    virtual void OnChangedViewList();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();
    afx_msg void OnFileClose();
    // Save, Save As and Close as the document's message map.
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate;
    CPtrList m_viewList;
    BOOL m_bModified;
    BOOL m_bAutoDelete;
    BOOL m_bEmbedded;
};

// What a template makes its frame with: the new view's class and its document.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// A kind of document: its resource (menu, accelerators, icon and the document string) and the
// classes of its document, frame and view.
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The fields of the document string, separated by "\n".
    enum DocStringIndex {
        windowTitle,      // the frame's title
        docName,          // the base of a new document's name
        fileNewName,      // the type's name in the File New box
        filterName,       // the file dialog's filter text
        filterExt,        // the extension (".wav")
        regFileTypeId,    // the type's registry name
        regFileTypeName,  // the type's name shown to the user
    };

    ~CDocTemplate() override;

    virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;
    virtual void LoadTemplate();
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    // A null path: a new document.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

// One document at a time in one main frame: a new or opened document takes the place of the
// one before (after asking to save it).
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;

    CDocument* m_pOnlyDoc;
};

// The application's document templates (CWinApp::m_pDocManager); deleting it deletes them.
class CDocManager {
public:
    virtual ~CDocManager();
    CPtrList m_templateList;
};

// ---- frames and views ----

#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the frame from resource nIDResource: its title (the first field of string
    // nIDResource), menu, accelerators and icon.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL,
                DWORD dwExStyle = 0, CCreateContext* pContext = NULL);
    static const RECT rectDefault;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // Places the bars along the edges, then the view (AFX_IDW_PANE_FIRST) in the rest.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The client area the bars leave: on bStretch FALSE, what reposition would give.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, RECT* lpRectClient = NULL);
    virtual CView* GetActiveView() const;
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // The update pass over the frame's bars and other children at idle.
    void OnUpdateControlBars();
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // Docking: the sides bars may dock on (CBRS_ALIGN_*), a bar docked on a side (its dock bar
    // id, or 0 for the first side both allow) in a new row, or by a rectangle (screen
    // coordinates) in the row that the rectangle's top lies in, at the rectangle's left; a bar
    // shown or hidden with the layout done again.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = NULL);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The bar floats in a small frame of its own whose window's top left is point (screen
    // coordinates), lying horizontally (dwStyle CBRS_ALIGN_TOP) or vertically (CBRS_ALIGN_LEFT).
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000L /* CBRS_ALIGN_TOP */);
    // The bars of the frame (docked, floating or placed by the layout), by their window's id.
    CControlBar* GetControlBar(UINT nID) const;
    // The layout of the bars in the profile, sections "<lpszProfileName>-Bar<n>" (one a bar: its
    // id, whether it shows, its side, row and place in the row, or where it floats) and
    // "<lpszProfileName>-Summary" (how many); loading puts the bars named there back so.
    void SaveBarState(LPCTSTR lpszProfileName) const;
    void LoadBarState(LPCTSTR lpszProfileName);
    // Where on the frame a bar dropped at a screen point docks: its dock bar id, 0 when there it
    // floats. The edges count as far in as their docked rows and the bar's own thickness reach.
    UINT DockSideAt(CControlBar* pBar, CPoint point) const;
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg LRESULT OnInitMenuPopupMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // The prompt of the menu item the user is on in the status bar, the idle prompt when the
    // menu closes.
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg LRESULT OnMenuSelectMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
    // The View menu's bar items (ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, the ids of the bars):
    // checked while the bar shows; the command shows or hides it.
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnBarCheck(UINT nID);
    // Updates the items of a popup menu: each item through CCmdUI, a popup item through the
    // first command of its popup (or, for update handlers that name it, by its position).
    void OnInitMenuPopup(HMENU hPopup, UINT nIndex, BOOL bSysMenu);

    HACCEL m_hAccelTable;
    HMENU m_hMenuDefault;
    UINT m_nIDHelp;
    BOOL m_bAutoMenuEnable;
    CString m_strTitle;
    UINT m_nIDTracking;
    UINT m_nIDLastMessage;
    CView* m_pViewActive;
    int m_nIdleFlags;
    DWORD m_dwDockStyle;

private:
    // The docked bars of each side (top, left, right, bottom), row by row: each bar with the
    // position it asked for along the row.
    struct DockedBar {
        CControlBar* bar;
        int pos;
    };
    std::vector<std::vector<DockedBar>> m_dockRows[4];
    std::vector<CControlBar*> m_listControlBars;
    void LayoutDocked(RECT& rect);
    // Puts a floating bar back into the frame's window (before it docks).
    void Unfloat(CControlBar* pBar);

public:
    // Takes a bar out of its row (a bar that goes does this itself).
    void Undock(CControlBar* pBar);

    DECLARE_MESSAGE_MAP()
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Data dragged over the view (a COleDropTarget registered for it asks these; points in
    // client coordinates). By default files are taken where the frame takes dropped files (as
    // its WM_DROPFILES) and anything else is refused.
    virtual DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);

    CDocument* m_pDocument;

    DECLARE_MESSAGE_MAP()
};

// A window class of the layer for the given style, cursor, brush and icon; the name stays
// valid for the life of the process (the same arguments give the same name).
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0, HICON hIcon = 0);

// ---- the command line ----

class CCommandLineInfo : public CObject {
public:
    CCommandLineInfo();
    ~CCommandLineInfo() override = default;

    // One argument: a flag (after "/" or "-") or a parameter; bLast for the last.
    virtual void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast);

    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 } m_nShellCommand;
    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;
    BOOL m_bRunAutomated;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};

// ---- the recent-file list ----

class CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);
    int GetSize() const { return m_nSize; }
    const CString& operator[](int nIndex) const { return m_arrNames[nIndex]; }
    // Puts the path first (moving it up when it is there already, compared without case).
    virtual void Add(LPCTSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    // The menu item ID_FILE_MRU_FILE1 (pCmdUI) becomes the list: one item a name.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

    int m_nSize;
    CString* m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    virtual ~CRecentFileList();
};

// ---- the wait cursor ----

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
};

void AFXAPI AfxGetFileTitle(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax);

// The program's start, from WinMain: InitInstance, then Run (or, when InitInstance refuses,
// ExitInstance); its exit code.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
