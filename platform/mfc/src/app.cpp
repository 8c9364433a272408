// The application object's hooks and CCmdTarget.
#include <afxwin.h>
#include <afxx/app.h>
#include <afxx/hooks.h>

#include <win32x/machine.h>

#include "threadstate.h"

#include <atomic>
#include <mutex>
#include <string>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

struct AppState {
    std::mutex lock;
    std::atomic<CWinApp*> app{nullptr};
    std::atomic<CWinThread*> appThread{nullptr};
    std::atomic<HINSTANCE> instance{nullptr};
    std::atomic<HINSTANCE> resources{nullptr};
    std::string name;
    bool nameSet = false;
};

AppState& State()
{
    static AppState* state = new AppState;
    return *state;
}

std::atomic<afx::detail::CmdMsgHook> g_cmdMsg{nullptr};

}  // namespace

namespace afx::detail {

void SetApp(CWinApp* pApp, CWinThread* pAppThread)
{
    State().app.store(pApp);
    State().appThread.store(pAppThread);
    // The thread that makes the application object is the program's main thread.
    SetCurrentThreadObject(pAppThread);
}

void SetAppName(LPCTSTR lpszAppName)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().name = lpszAppName ? lpszAppName : "";
    State().nameSet = true;
}

void SetInstanceHandle(HINSTANCE hInstance)
{
    State().instance.store(hInstance);
}

void SetCmdMsgHook(CmdMsgHook hook)
{
    g_cmdMsg.store(hook);
}

CWinThread* AppThread()
{
    return State().appThread.load();
}

}  // namespace afx::detail

CWinApp* AFXAPI AfxGetApp()
{
    return State().app.load();
}

LPCTSTR AFXAPI AfxGetAppName()
{
    AppState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.nameSet) {
        std::string path = win32::detail::ProgramPath();
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
            name.resize(dot);
        state.name = name;
        state.nameSet = true;
    }
    // The text lives as long as the process, or until the next SetAppName.
    return state.name.c_str();
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    return State().instance.load();
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    HINSTANCE h = State().resources.load();
    return h ? h : State().instance.load();
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    State().resources.store(hInstResource);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    afx::detail::CmdMsgHook hook = g_cmdMsg.load();
    return hook ? hook(this, nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    return nullptr;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}
