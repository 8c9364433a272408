// The application framework: a single-document program's frame, view and document made from
// resource 128, commands routed view, document, frame, application, the update of command items
// (and commands without a handler greyed), documents through archives with the recent-file list
// and the question before changes are lost, the command line, the shell's file types, the
// program's start and its idle work.
#include <afxwin.h>

#include <win32/commdlg.h>
#include <win32test/commdlg.h>
#include <win32test/msgbox.h>
#include <win32x/input.h>
#include <win32x/windows.h>

#include "ids.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What ran, in order: "view:32800", "frame:32802" ...
std::vector<std::string> g_log;

void Log(const char* who, UINT id)
{
    g_log.push_back(std::string(who) + ":" + std::to_string(id));
}

class CFwApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        ++inits;
        if (!startOk)
            return FALSE;
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, docClass, frameClass, viewClass));
        OnFileNew();
        if (!m_pMainWnd)
            return FALSE;
        return TRUE;
    }
    int ExitInstance() override
    {
        ++exits;
        return CWinApp::ExitInstance() + 40;
    }
    BOOL OnIdle(LONG lCount) override
    {
        idleCounts.push_back(lCount);
        BOOL more = CWinApp::OnIdle(lCount);
        // The running program ends by itself once it has nothing left to do: its main window
        // closes.
        if (!more && running && m_pMainWnd)
            m_pMainWnd->PostMessage(WM_CLOSE);
        return more;
    }
    afx_msg void OnRange(UINT id) { Log("app", id); }
    afx_msg void OnDocFrameApp() { Log("app", ID_DOC_FRAME); }

    bool startOk = true;
    bool running = false;
    int inits = 0, exits = 0;
    std::vector<LONG> idleCounts;
    CRuntimeClass* docClass = nullptr;
    CRuntimeClass* frameClass = nullptr;
    CRuntimeClass* viewClass = nullptr;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFwApp, CWinApp)
    ON_COMMAND_RANGE(ID_APP_RANGE_FIRST, ID_APP_RANGE_LAST, OnRange)
    ON_COMMAND(ID_DOC_FRAME, OnDocFrameApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

CFwApp theApp;

// A document of a count and a name, stored through its archive.
class CFwDoc : public CDocument {
    DECLARE_DYNCREATE(CFwDoc)
public:
    LONG m_count = 0;
    CString m_name;
    static int s_live;
    static bool s_handleDocFrame;
    CFwDoc() { ++s_live; }
    ~CFwDoc() override { --s_live; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_count << m_name;
        else
            ar >> m_count >> m_name;
    }
    void DeleteContents() override
    {
        m_count = 0;
        m_name.Empty();
    }
    afx_msg void OnDocFrame() { Log("doc", ID_DOC_FRAME); }
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_count > 0); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFwDoc, CDocument)
int CFwDoc::s_live = 0;

BEGIN_MESSAGE_MAP(CFwDoc, CDocument)
    ON_COMMAND(ID_DOC_FRAME, OnDocFrame)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, OnUpdateChecked)
END_MESSAGE_MAP()

// The same document without its own command entries (its map skips CFwDoc's).
class CFwPlainDoc : public CFwDoc {
    DECLARE_DYNCREATE(CFwPlainDoc)
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFwPlainDoc, CDocument)
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(CFwPlainDoc, CFwDoc)

class CFwView : public CView {
    DECLARE_DYNCREATE(CFwView)
public:
    int draws = 0;
    int initialUpdates = 0;
    std::vector<LPARAM> hints;
    void OnDraw(CDC*) override { ++draws; }
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override
    {
        hints.push_back(lHint);
        CView::OnUpdate(pSender, lHint, pHint);
    }
    afx_msg void OnBoth() { Log("view", ID_BOTH); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFwView, CView)

BEGIN_MESSAGE_MAP(CFwView, CView)
    ON_COMMAND(ID_BOTH, OnBoth)
END_MESSAGE_MAP()

// A frame pinned to 556 x 325 without a maximize box or sizing border, whose own OnCommand
// takes an internal number.
class CFwFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CFwFrame)
public:
    int internal = 0;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.cx = 556;
        cs.cy = 325;
        cs.style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == ID_INTERNAL) {
            ++internal;
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi)
    {
        int b = ::GetSystemMetrics(SM_CXBORDER);
        POINT size{554 + 2 * b, 292 + ::GetSystemMetrics(SM_CYCAPTION) + 2 * b};
        mmi->ptMaxSize = mmi->ptMinTrackSize = mmi->ptMaxTrackSize = size;
    }
    afx_msg void OnBoth() { Log("frame", ID_BOTH); }
    afx_msg void OnDocFrame() { Log("frame", ID_DOC_FRAME); }
    afx_msg void OnFrameOnly() { Log("frame", ID_FRAME_ONLY); }
    afx_msg void OnGreyed() { Log("frame", ID_GREYED); }
    afx_msg void OnUpdateGreyed(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnJump() { Log("frame", ID_SEARCH_JUMP); }
    // The rule of the Jump command greys its whole popup, by its position in the parent menu.
    afx_msg void OnUpdateJump(CCmdUI* pCmdUI)
    {
        if (pCmdUI->m_pSubMenu) {
            pCmdUI->m_pMenu->EnableMenuItem(pCmdUI->m_nIndex, MF_BYPOSITION | (searchOn ? MF_ENABLED : MF_GRAYED));
            pCmdUI->m_bEnableChanged = TRUE;
        } else {
            pCmdUI->Enable(searchOn);
        }
    }
    bool searchOn = true;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFwFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CFwFrame, CFrameWnd)
    ON_WM_GETMINMAXINFO()
    ON_COMMAND(ID_BOTH, OnBoth)
    ON_COMMAND(ID_DOC_FRAME, OnDocFrame)
    ON_COMMAND(ID_FRAME_ONLY, OnFrameOnly)
    ON_COMMAND(ID_GREYED, OnGreyed)
    ON_UPDATE_COMMAND_UI(ID_GREYED, OnUpdateGreyed)
    ON_COMMAND(ID_SEARCH_JUMP, OnJump)
    ON_UPDATE_COMMAND_UI(ID_SEARCH_JUMP, OnUpdateJump)
END_MESSAGE_MAP()

// A command item that keeps what its update set (as a toolbar button would).
class CRecordingCmdUI : public CCmdUI {
public:
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL bOn) override
    {
        enabled = bOn ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int n) override { checked = n; }
    void SetText(LPCTSTR) override {}
};

// A child of the frame that counts the idle update pass.
class CIdleChild : public CWnd {
public:
    int updates = 0;
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++updates;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CIdleChild, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

class FrameworkTest : public win32test::MachineRootTest {
protected:
    virtual int Language() const { return 1033; }
    void SetUp() override
    {
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(Language()) + "\n");
        g_log.clear();
        theApp.docClass = RUNTIME_CLASS(CFwDoc);
        theApp.frameClass = RUNTIME_CLASS(CFwFrame);
        theApp.viewClass = RUNTIME_CLASS(CFwView);
    }
    void TearDown() override
    {
        if (theApp.m_pMainWnd)
            theApp.m_pMainWnd->DestroyWindow();
        delete theApp.m_pDocManager;
        theApp.m_pDocManager = nullptr;
        delete theApp.m_pRecentFileList;
        theApp.m_pRecentFileList = nullptr;
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // The program's start as far as its main window: template 128, then File New.
    CFwFrame* Start(CRuntimeClass* docClass = RUNTIME_CLASS(CFwDoc))
    {
        theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, docClass, RUNTIME_CLASS(CFwFrame),
                                                     RUNTIME_CLASS(CFwView)));
        theApp.OnFileNew();
        return dynamic_cast<CFwFrame*>(theApp.m_pMainWnd);
    }
    CFwDoc* Doc(CFrameWnd* f) { return dynamic_cast<CFwDoc*>(f->GetActiveDocument()); }
    std::string Path(const char* name) { return "C:\\" + std::string(name); }
};

TEST_F(FrameworkTest, FileNewMakesTheFrameViewAndDocumentOfResource128)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CFwView* view = dynamic_cast<CFwView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(view->m_hWnd), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(::GetParent(view->m_hWnd), frame->m_hWnd);
    CFwDoc* doc = Doc(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_TRUE(frame->IsWindowVisible());
    // The title: the document's (the template's name for it is empty: "Untitled"), then the
    // first field of string 128.
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, "Untitled - Frame Tests");
    // The view fills the client area.
    RECT client{}, pane{};
    ::GetClientRect(frame->m_hWnd, &client);
    ::GetWindowRect(view->m_hWnd, &pane);
    EXPECT_EQ(pane.right - pane.left, client.right);
    EXPECT_EQ(pane.bottom - pane.top, client.bottom);
    // One view, reached through the document.
    POSITION p = doc->GetFirstViewPosition();
    EXPECT_EQ(doc->GetNextView(p), view);
    EXPECT_EQ(p, nullptr);
    // A second File New keeps frame and view, with a fresh document.
    doc->m_count = 3;
    theApp.OnFileNew();
    EXPECT_EQ(theApp.m_pMainWnd, frame);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(Doc(frame)->m_count, 0);
}

TEST_F(FrameworkTest, TheDocumentStringHasSevenFields)
{
    CSingleDocTemplate t(IDR_MAINFRAME, RUNTIME_CLASS(CFwDoc), RUNTIME_CLASS(CFwFrame), RUNTIME_CLASS(CFwView));
    t.LoadTemplate();
    struct Case {
        CDocTemplate::DocStringIndex index;
        const char* text;
    } cases[] = {
        {CDocTemplate::windowTitle, "Frame Tests"},        {CDocTemplate::docName, ""},
        {CDocTemplate::fileNewName, "Frame Tests"},        {CDocTemplate::filterName, "Frame Files (*.fwd)"},
        {CDocTemplate::filterExt, ".fwd"},                 {CDocTemplate::regFileTypeId, "FrameTests.Document"},
        {CDocTemplate::regFileTypeName, "Frame Tests Document"},
    };
    for (const Case& c : cases) {
        CString s;
        EXPECT_TRUE(t.GetDocString(s, c.index)) << c.index;
        EXPECT_STREQ(s, c.text) << c.index;
    }
    // A string with fewer fields answers FALSE for the missing ones.
    t.m_strDocStrings = "Only\nTwo";
    CString s;
    EXPECT_TRUE(t.GetDocString(s, CDocTemplate::docName));
    EXPECT_STREQ(s, "Two");
    EXPECT_FALSE(t.GetDocString(s, CDocTemplate::filterExt));
    EXPECT_STREQ(s, "");
}

TEST_F(FrameworkTest, ACommandGoesViewDocumentFrameApplication)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Case {
        UINT id;
        const char* first;
    } cases[] = {
        {ID_BOTH, "view"},           // view and frame: the view only
        {ID_DOC_FRAME, "doc"},       // document, frame and application: the document only
        {ID_FRAME_ONLY, "frame"},
        {ID_APP_RANGE_FIRST + 3, "app"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        frame->SendMessage(WM_COMMAND, c.id, 0);
        ASSERT_EQ(g_log.size(), 1u) << c.id;
        EXPECT_EQ(g_log[0], std::string(c.first) + ":" + std::to_string(c.id));
    }
    // Without the document's entry the frame comes next ...
    frame->DestroyWindow();
    g_log.clear();
    delete theApp.m_pDocManager;
    theApp.m_pDocManager = nullptr;
    frame = Start(RUNTIME_CLASS(CFwPlainDoc));
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_DOC_FRAME, 0);
    ASSERT_EQ(g_log, std::vector<std::string>{"frame:32801"});
    // ... and without a view too.
    g_log.clear();
    frame->SetActiveView(nullptr);
    frame->SendMessage(WM_COMMAND, ID_BOTH, 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"frame:32800"});
    // An internal number stays with the frame's own OnCommand.
    frame->SendMessage(WM_COMMAND, ID_INTERNAL, 0);
    EXPECT_EQ(frame->internal, 1);
    // The application's range ends where it ends.
    g_log.clear();
    frame->SendMessage(WM_COMMAND, ID_APP_RANGE_LAST + 1, 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FrameworkTest, UpdateHandlersSetItemsAndCommandsWithoutHandlersAreGreyed)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Case {
        UINT id;
        int enabled;
    } cases[] = {
        {ID_BOTH, 1}, {ID_FRAME_ONLY, 1}, {ID_APP_RANGE_FIRST, 1}, {ID_NO_HANDLER, 0}, {ID_GREYED, 0},
    };
    for (const Case& c : cases) {
        CRecordingCmdUI ui;
        ui.m_nID = c.id;
        ui.DoUpdate(frame, TRUE);
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
    }
    // Without auto-disable an item without handlers is left alone.
    CRecordingCmdUI left;
    left.m_nID = ID_NO_HANDLER;
    left.DoUpdate(frame, FALSE);
    EXPECT_EQ(left.enabled, -1);
    // The document's update handler follows its state.
    CRecordingCmdUI check;
    check.m_nID = ID_CHECKED;
    check.DoUpdate(frame, TRUE);
    EXPECT_EQ(check.checked, 0);
    Doc(frame)->m_count = 2;
    check.DoUpdate(frame, TRUE);
    EXPECT_EQ(check.checked, 1);
    // A disabled command sent as from a menu or an accelerator does not run; from a control
    // (with its window in lParam) it is the control's to refuse.
    g_log.clear();
    frame->SendMessage(WM_COMMAND, ID_GREYED, 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FrameworkTest, APopupIsUpdatedWhenItOpensAndAWholePopupGreysByPosition)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    HMENU bar = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->m_hMenuDefault, bar);
    HMENU file = ::GetSubMenu(bar, 0);
    Doc(frame)->m_count = 1;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
    auto grey = [](HMENU m, UINT id) { return (::GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_FALSE(grey(file, ID_FILE_NEW));  // the application's handler
    EXPECT_FALSE(grey(file, ID_BOTH));
    EXPECT_TRUE(grey(file, ID_NO_HANDLER));
    EXPECT_TRUE(grey(file, ID_GREYED));
    EXPECT_TRUE(::GetMenuState(file, ID_CHECKED, MF_BYCOMMAND) & MF_CHECKED);
    // The Search popup (position 1 of Edit) follows its first command's rule as a whole.
    HMENU edit = ::GetSubMenu(bar, 1);
    frame->searchOn = false;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
    EXPECT_TRUE(::GetMenuState(edit, 1, MF_BYPOSITION) & MF_GRAYED);
    frame->searchOn = true;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
    EXPECT_FALSE(::GetMenuState(edit, 1, MF_BYPOSITION) & MF_GRAYED);
}

TEST_F(FrameworkTest, TheFramesAcceleratorsSendCommandsButNotForDisabledOnes)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_hAccelTable, nullptr);
    HWND view = frame->GetActiveView()->m_hWnd;
    auto press = [&](char key) {
        // Ctrl held, then the key, as the loop takes it from the queue.
        MSG m{view, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {}};
        win32::detail::SetKeyDown(VK_CONTROL, true);
        BOOL taken = CWnd::WalkPreTranslateTree(frame->m_hWnd, &m);
        win32::detail::SetKeyDown(VK_CONTROL, false);
        MSG q;
        while (::PeekMessageA(&q, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&q);
        return taken;
    };
    g_log.clear();
    EXPECT_TRUE(press('B'));
    EXPECT_EQ(g_log, std::vector<std::string>{"view:32800"});
    g_log.clear();
    press('G');  // its command's update handler disables it: nothing runs
    EXPECT_TRUE(g_log.empty());
    // Without its table the frame takes no keys.
    frame->m_hAccelTable = nullptr;
    EXPECT_FALSE(press('B'));
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FrameworkTest, IdleWorkUpdatesOnceThenFreesTemporariesAndStops)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CIdleChild child;
    ASSERT_TRUE(child.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xE880))));
    // A temporary object made now goes at the second idle count.
    HWND desktop = ::GetDesktopWindow();
    CWnd* temp = CWnd::FromHandle(desktop);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(desktop), nullptr);
    EXPECT_TRUE(theApp.OnIdle(0));
    EXPECT_EQ(child.updates, 1);
    EXPECT_FALSE(theApp.OnIdle(1));
    EXPECT_EQ(child.updates, 1);
    // A fresh temporary object: the old one was freed.
    g_log.clear();
    frame->SetWindowText("changed");
    theApp.OnIdle(0);
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, "Untitled - Frame Tests");  // the idle pass puts the title back
    // A command on the menu bar itself follows its handler at idle; the popups there do not
    // (the first item of Edit has a handler of its own).
    HMENU bar = ::GetMenu(frame->m_hWnd);
    EXPECT_TRUE(::GetMenuState(bar, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(bar, 0, MF_BYPOSITION) & MF_GRAYED);
    child.DestroyWindow();
}

TEST_F(FrameworkTest, APinnedFrameKeepsItsSize)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    DWORD style = frame->GetStyle();
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    int b = ::GetSystemMetrics(SM_CXBORDER);
    RECT r{};
    ::GetWindowRect(frame->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 554 + 2 * b);
    EXPECT_EQ(r.bottom - r.top, 292 + ::GetSystemMetrics(SM_CYCAPTION) + 2 * b);
    // A resize asks the frame for its limits and is kept to them.
    ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    RECT after{};
    ::GetWindowRect(frame->m_hWnd, &after);
    EXPECT_EQ(after.right - after.left, r.right - r.left);
    EXPECT_EQ(after.bottom - after.top, r.bottom - r.top);
}

TEST_F(FrameworkTest, DocumentsOpenAndSaveThroughArchivesAndJoinTheRecentList)
{
    theApp.LoadStdProfileSettings(4);
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CFwDoc* doc = Doc(frame);
    doc->m_count = 7;
    doc->m_name = "clip";
    ASSERT_TRUE(doc->OnSaveDocument(Path("one.fwd").c_str()));
    EXPECT_FALSE(doc->IsModified());
    // Opening it gives the same contents in the same document, under its name.
    theApp.OnFileNew();
    EXPECT_EQ(Doc(frame)->m_count, 0);
    CDocument* opened = theApp.OpenDocumentFile(Path("one.fwd").c_str());
    ASSERT_EQ(opened, Doc(frame));
    EXPECT_EQ(Doc(frame)->m_count, 7);
    EXPECT_STREQ(Doc(frame)->m_name, "clip");
    EXPECT_STREQ(opened->GetPathName(), "C:\\one.fwd");
    EXPECT_STREQ(opened->GetTitle(), "one.fwd");
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, "one.fwd - Frame Tests");
    ASSERT_NE(theApp.m_pRecentFileList, nullptr);
    EXPECT_STREQ((*theApp.m_pRecentFileList)[0], "C:\\one.fwd");
    // A file that is not there fails with a box and leaves the document as it was.
    win32test::ScriptedMessageBoxes boxes;
    EXPECT_EQ(theApp.OpenDocumentFile(Path("missing.fwd").c_str()), nullptr);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(Doc(frame)->m_count, 7);
    // A second file goes first in the list; the first one again moves up instead of twice.
    Doc(frame)->OnSaveDocument(Path("two.fwd").c_str());
    theApp.OpenDocumentFile(Path("two.fwd").c_str());
    theApp.AddToRecentFileList("c:\\ONE.fwd");
    EXPECT_STREQ((*theApp.m_pRecentFileList)[0], "c:\\ONE.fwd");
    EXPECT_STREQ((*theApp.m_pRecentFileList)[1], "C:\\two.fwd");
    EXPECT_STREQ((*theApp.m_pRecentFileList)[2], "");
    // The list is in the profile after the exit, and back at the next start.
    theApp.m_pRecentFileList->WriteList();
    EXPECT_STREQ(theApp.GetProfileString("Recent File List", "File1"), "c:\\ONE.fwd");
    EXPECT_STREQ(theApp.GetProfileString("Recent File List", "File2"), "C:\\two.fwd");
    EXPECT_STREQ(theApp.GetProfileString("Recent File List", "File3", "none"), "none");
    theApp.LoadStdProfileSettings(4);
    EXPECT_STREQ((*theApp.m_pRecentFileList)[1], "C:\\two.fwd");
    // The recent-file command opens the entry.
    theApp.OnOpenRecentFile(ID_FILE_MRU_FILE1 + 1);
    EXPECT_STREQ(Doc(frame)->GetPathName(), "C:\\two.fwd");
}

TEST_F(FrameworkTest, AModifiedDocumentAsksBeforeItGoes)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CFwDoc* doc = Doc(frame);
    doc->OnSaveDocument(Path("kept.fwd").c_str());
    theApp.OpenDocumentFile(Path("kept.fwd").c_str());
    doc = Doc(frame);
    win32test::ScriptedMessageBoxes boxes;
    // Not modified: no question.
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(boxes.boxes().empty());
    // Cancel keeps the document (and File New does nothing); No lets it go unsaved; Yes saves.
    doc->m_count = 5;
    doc->SetModifiedFlag();
    boxes.answer(IDCANCEL);
    theApp.OnFileNew();
    EXPECT_EQ(Doc(frame)->m_count, 5);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Save changes to kept.fwd?");
    EXPECT_EQ(boxes.boxes()[0].style & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    boxes.answer(IDYES);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(doc->IsModified());
    doc->m_count = 9;
    doc->SetModifiedFlag();
    boxes.answer(IDNO);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(doc->IsModified());
    // What Yes saved is in the file.
    doc->SetModifiedFlag(FALSE);
    theApp.OpenDocumentFile(Path("other.fwd").c_str());  // fails: no such file
    ASSERT_TRUE(Doc(frame)->OnOpenDocument(Path("kept.fwd").c_str()));
    EXPECT_EQ(Doc(frame)->m_count, 5);
}

TEST_F(FrameworkTest, SavingAnUntitledDocumentAsksForItsNameAndACancelWritesNothing)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    Doc(frame)->m_count = 3;
    Doc(frame)->SetModifiedFlag();
    win32test::ScriptedCommonDialogs dialogs;
    // Save of a document without a file: the Save As dialog with the template's type, the title
    // proposed; cancelled, no file is written and the document stays as it was.
    dialogs.cancelNext();
    EXPECT_FALSE(Doc(frame)->DoFileSave());
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    auto r = dialogs.fileRequests()[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "Save As");
    EXPECT_EQ(r.fileName, "Untitled.fwd");
    EXPECT_EQ(r.defExt, "fwd");
    EXPECT_NE(r.flags & OFN_OVERWRITEPROMPT, 0u);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, "Frame Files (*.fwd)");
    EXPECT_EQ(r.filters[0].patterns, "*.fwd");
    EXPECT_EQ(r.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(r.filters[1].patterns, "*.*");
    EXPECT_TRUE(Doc(frame)->IsModified());
    EXPECT_STREQ(Doc(frame)->GetPathName(), "");
    EXPECT_EQ(GetFileAttributesA("Untitled.fwd"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("C:\\Untitled.fwd"), INVALID_FILE_ATTRIBUTES);
    // The question before it goes: Yes asks too, and a cancelled name keeps the document.
    win32test::ScriptedMessageBoxes boxes;
    boxes.answer(IDYES);
    dialogs.cancelNext();
    EXPECT_FALSE(Doc(frame)->SaveModified());
    EXPECT_EQ(dialogs.fileRequests().size(), 2u);
    // The chosen name is where it goes, and the document's name from then on.
    dialogs.answerFiles({"C:\\Take one"});
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_STREQ(Doc(frame)->GetPathName(), "C:\\Take one.fwd");
    EXPECT_FALSE(Doc(frame)->IsModified());
    EXPECT_NE(GetFileAttributesA("C:\\Take one.fwd"), INVALID_FILE_ATTRIBUTES);
    // Save of a named document asks nothing; Save As asks with its name.
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_EQ(dialogs.fileRequests().size(), 3u);
    dialogs.answerFiles({"C:\\copy.fwd"});
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    ASSERT_EQ(dialogs.fileRequests().size(), 4u);
    EXPECT_EQ(dialogs.fileRequests()[3].fileName, "Take one.fwd");
    EXPECT_EQ(dialogs.fileRequests()[3].initialDir, "C:\\");
    EXPECT_STREQ(Doc(frame)->GetPathName(), "C:\\copy.fwd");
}

TEST_F(FrameworkTest, TheBaseClassesTakeTheStandardFileAndApplicationCommands)
{
    CFwFrame* frame = Start(RUNTIME_CLASS(CFwPlainDoc));
    ASSERT_NE(frame, nullptr);
    // Save, Save As, Close (the document's) and Exit (the application's) are live without a
    // handler of the program's own.
    for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_APP_EXIT}) {
        CRecordingCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        EXPECT_EQ(ui.enabled, 1) << id;
    }
    // The recent files' item follows the list: greyed while it is empty, then live.
    theApp.LoadStdProfileSettings(4);
    CRecordingCmdUI recent;
    recent.m_nID = ID_FILE_MRU_FILE1;
    recent.DoUpdate(frame, TRUE);
    EXPECT_EQ(recent.enabled, 0);
    ASSERT_TRUE(Doc(frame)->OnSaveDocument(Path("recent.fwd").c_str()));
    theApp.AddToRecentFileList(Path("recent.fwd").c_str());
    theApp.OnFileNew();
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
    EXPECT_STREQ(Doc(frame)->GetPathName(), "C:\\recent.fwd");
    // Exit closes the main frame (asking first for a modified document).
    Doc(frame)->SetModifiedFlag();
    win32test::ScriptedMessageBoxes boxes;
    boxes.answer(IDCANCEL);
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

class FrameworkJapaneseTest : public FrameworkTest {
protected:
    int Language() const override { return 1041; }
};

TEST_F(FrameworkJapaneseTest, TheQuestionIsInTheMachinesLanguage)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    win32test::ScriptedMessageBoxes boxes;
    Doc(frame)->SetModifiedFlag();
    boxes.answer(IDNO);
    EXPECT_TRUE(Doc(frame)->SaveModified());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "無題 への変更を保存しますか?");
}

TEST_F(FrameworkTest, ClosingTheMainFrameAsksThenEndsTheProgram)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->m_hWnd;
    Doc(frame)->SetModifiedFlag();
    win32test::ScriptedMessageBoxes boxes;
    boxes.answer(IDCANCEL);
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(theApp.m_pMainWnd, frame);
    int live = CFwDoc::s_live;
    boxes.answer(IDNO);
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(CFwDoc::s_live, live - 1);  // the document went with its frame
    MSG m{};
    ASSERT_TRUE(::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(FrameworkTest, UpdateAllViewsSkipsTheSender)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CFwView*>(frame->GetActiveView());
    view->hints.clear();
    Doc(frame)->UpdateAllViews(nullptr, 42);
    Doc(frame)->UpdateAllViews(view, 43);
    EXPECT_EQ(view->hints, std::vector<LPARAM>{42});
    // A paint draws through OnDraw.
    int before = view->draws;
    ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(view->m_hWnd);
    EXPECT_EQ(view->draws, before + 1);
}

TEST_F(FrameworkTest, TheCommandLineIsParsedAndKeptAsGiven)
{
    struct Case {
        const char* line;
        int command;
        const char* file;
    } cases[] = {
        {"", CCommandLineInfo::FileNew, ""},
        {"clip.fwd", CCommandLineInfo::FileOpen, "clip.fwd"},
        {"\"C:\\my clips\\a.fwd\"", CCommandLineInfo::FileOpen, "C:\\my clips\\a.fwd"},
        {"/335 120", CCommandLineInfo::FileOpen, "120"},
        {"/335", CCommandLineInfo::FileNew, ""},
        {"/p doc.fwd", CCommandLineInfo::FilePrint, "doc.fwd"},
        {"-Embedding", CCommandLineInfo::FileNew, ""},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        theApp.m_lpCmdLine = line.data();
        CCommandLineInfo info;
        theApp.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.line;
        EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
        EXPECT_STREQ(theApp.m_lpCmdLine, c.line);
    }
    theApp.m_lpCmdLine = nullptr;
}

TEST_F(FrameworkTest, ProcessShellCommandOpensTheNamedFile)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    Doc(frame)->m_count = 11;
    Doc(frame)->OnSaveDocument(Path("named.fwd").c_str());
    theApp.LoadStdProfileSettings(4);
    std::string line = "C:\\named.fwd";
    theApp.m_lpCmdLine = line.data();
    CCommandLineInfo info;
    theApp.ParseCommandLine(info);
    theApp.OnFileNew();
    EXPECT_TRUE(theApp.ProcessShellCommand(info));
    EXPECT_EQ(Doc(frame)->m_count, 11);
    EXPECT_STREQ((*theApp.m_pRecentFileList)[0], "C:\\named.fwd");
    std::string missing = "C:\\nothing.fwd";
    theApp.m_lpCmdLine = missing.data();
    CCommandLineInfo none;
    theApp.ParseCommandLine(none);
    win32test::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(theApp.ProcessShellCommand(none));
    theApp.m_lpCmdLine = nullptr;
}

TEST_F(FrameworkTest, ShellFileTypesGoUnderTheClassesRoot)
{
    theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CFwDoc), RUNTIME_CLASS(CFwFrame),
                                                 RUNTIME_CLASS(CFwView)));
    theApp.EnableShellOpen();
    theApp.RegisterShellFileTypes(TRUE);
    auto value = [](const char* key) {
        char buf[512] = "";
        LONG n = sizeof buf;
        if (::RegQueryValueA(HKEY_CLASSES_ROOT, key, buf, &n) != ERROR_SUCCESS)
            return std::string("<none>");
        return std::string(buf);
    };
    EXPECT_EQ(value("FrameTests.Document"), "Frame Tests Document");
    EXPECT_EQ(value(".fwd"), "FrameTests.Document");
    std::string command = value("FrameTests.Document\\shell\\open\\command");
    EXPECT_NE(command.find("mfc_framework_tests"), std::string::npos) << command;
    EXPECT_EQ(command.substr(command.size() - 5), " \"%1\"");
    EXPECT_TRUE(theApp.Enable3dControls());
}

TEST_F(FrameworkTest, DroppedFileOpensAsTheDocument)
{
    CFwFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    Doc(frame)->m_count = 4;
    Doc(frame)->OnSaveDocument(Path("dropped.fwd").c_str());
    theApp.OnFileNew();
    HGLOBAL drop = win32::detail::MakeDropFiles({"C:\\dropped.fwd"}, POINT{5, 5}, false);
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
    EXPECT_EQ(Doc(frame)->m_count, 4);
    EXPECT_STREQ(Doc(frame)->GetPathName(), "C:\\dropped.fwd");
}

TEST_F(FrameworkTest, WinMainRunsTheProgramAndARefusedStartStillExits)
{
    // A refused start: ExitInstance, no loop.
    theApp.startOk = false;
    int inits = theApp.inits, exits = theApp.exits;
    std::string line = "/335 120";
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL), 40);
    EXPECT_EQ(theApp.inits, inits + 1);
    EXPECT_EQ(theApp.exits, exits + 1);
    EXPECT_STREQ(theApp.m_lpCmdLine, "/335 120");
    // A start that runs: the loop's idle work, then the main window closes and the loop ends.
    theApp.startOk = true;
    theApp.running = true;
    theApp.idleCounts.clear();
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL), 40);
    theApp.running = false;
    EXPECT_EQ(theApp.exits, exits + 2);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // Idle work ran at counts 0 and 1, then the loop waited for the next message instead of
    // going on calling it.
    EXPECT_EQ(theApp.idleCounts, (std::vector<LONG>{0, 1}));
}

TEST_F(FrameworkTest, WaitCursorNestsAndRestores)
{
    HCURSOR before = ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    {
        CWaitCursor outer;
        EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_WAIT));
        {
            CWaitCursor inner;
        }
        EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
    theApp.EndWaitCursor();  // one too many: nothing happens
    EXPECT_EQ(theApp.m_nWaitCursorCount, 0);
    ::SetCursor(before);
}

}  // namespace
