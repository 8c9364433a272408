// Class-library internal, for the GUI part of the class library: the places where the core
// hands work to it once it is loaded.
#pragma once

#include <afx.h>

class CCmdTarget;
class CWinThread;
class CWinApp;
class CDocument;
struct AFX_CMDHANDLERINFO;
struct AFX_MSGMAP;

namespace afx::detail {

// Loads string nID of the string table of a resource module into rString; FALSE when the
// module has no such string. The core installs one that reads the module's compiled string
// tables in the machine's language order (win32x/resources.h); with none, CString::LoadString
// finds nothing.
using LoadStringHook = BOOL (*)(HINSTANCE hInstance, UINT nID, CString& rString);
void SetLoadStringHook(LoadStringHook hook);

// Routes a command of CCmdTarget::OnCmdMsg through the target's message maps. Until one is
// installed, no command target handles a command.
using CmdMsgHook = BOOL (*)(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
void SetCmdMsgHook(CmdMsgHook hook);

// Gives a thread's message map a message taken from its queue (CWinThread's
// PreTranslateMessage); TRUE when the message was handled.
using PreTranslateHook = BOOL (*)(CWinThread* pThread, MSG* pMsg);
void SetPreTranslateHook(PreTranslateHook hook);

// Idle work of the window half (CWinThread::OnIdle): the temporary window objects go.
using IdleHook = void (*)();
void SetIdleHook(IdleHook hook);

// The application object's framework work, done by the window half (CWinApp's OnIdle,
// ExitInstance, OpenDocumentFile, AddToRecentFileList and destruction). Without it the
// application has no documents and its idle work is the thread's.
struct AppFrameworkHooks {
    BOOL (*idle)(CWinApp* pApp, LONG lCount);
    void (*exit)(CWinApp* pApp);
    CDocument* (*openDocument)(CWinApp* pApp, LPCTSTR lpszFileName);
    void (*addRecent)(CWinApp* pApp, LPCTSTR lpszPathName);
    void (*destroy)(CWinApp* pApp);
    const AFX_MSGMAP* (*messageMap)();  // the standard commands of the application
};
void SetAppFrameworkHooks(const AppFrameworkHooks* hooks);

}  // namespace afx::detail
