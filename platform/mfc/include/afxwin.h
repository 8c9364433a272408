// The application framework: command targets, threads and the application object's hooks.
// The window classes of the GUI part of the library (afxgui.h, when that part is built) are
// added to this header, so product code includes <afxwin.h> for both.
#pragma once

#include <afx.h>
#include <afxcoll.h>

struct AFX_MSGMAP;
struct AFX_CMDHANDLERINFO;
class CWnd;
class CWinApp;
class CWinThread;

// Base of the classes that take commands. Message maps and command routing come with the GUI
// part of the library; without it a command target handles no command.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command through the message maps (once the GUI part is there); FALSE when no
    // handler takes it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The message map of the class; the base class has none (the end of every chain). Public,
    // so that the GUI part's dispatcher can walk the maps.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- the application object ----
// Set by the GUI part of the library when it makes the application object.

CWinApp* AFXAPI AfxGetApp();
// The application's name; by default the program's file name without its extension.
LPCTSTR AFXAPI AfxGetAppName();
HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module that resources are loaded from; by default the instance handle.
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

#if __has_include(<afxgui.h>)
#  include <afxgui.h>
#endif
