// Module states, the application object and its profile, and CCmdTarget.
#include <afxwin.h>
#include <afxx/app.h>
#include <afxx/hooks.h>

#include <win32x/machine.h>
#include <win32x/modules.h>
#include <win32x/resources.h>

#include "threadstate.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// A module's state and what the library keeps beside it.
struct ModuleState {
    AFX_MODULE_STATE state{};
    std::string name;      // the application name when no application object gives one
    bool nameSet = false;  // set by SetAppName (the program's) or made from the file name
    bool initialised = false;  // a library's InitInstance succeeded and its ExitInstance is due
};

struct States {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<ModuleState>> byModule;
    ModuleState* program = nullptr;
    std::atomic<CWinThread*> appThread{nullptr};
};

States& AllStates()
{
    static States* states = new States;  // never destroyed: modules ask while they unload
    return *states;
}

thread_local AFX_MODULE_STATE* t_current = nullptr;  // null: the program's

uintptr_t ModuleBaseOf(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

ModuleState* FromPublic(AFX_MODULE_STATE* p)
{
    // state is the first member: the public part and the whole share an address.
    return reinterpret_cast<ModuleState*>(p);
}

ModuleState& StateOfBase(uintptr_t base)
{
    const uintptr_t programBase = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (!base)
        base = programBase;
    States& all = AllStates();
    std::lock_guard<std::mutex> guard(all.lock);
    auto& slot = all.byModule[base];
    if (!slot) {
        slot = std::make_unique<ModuleState>();
        slot->state.m_hCurrentInstanceHandle = reinterpret_cast<HINSTANCE>(base);
        slot->state.m_bDLL = base != programBase;
        if (base == programBase)
            all.program = slot.get();
    }
    return *slot;
}

ModuleState& ProgramState()
{
    static ModuleState* program = &StateOfBase(0);
    return *program;
}

ModuleState& CurrentState()
{
    return t_current ? *FromPublic(t_current) : ProgramState();
}

// The file name of a module without its folder and extension: "ZunAudio" for
// Z:\...\ZunAudio.exe.
std::string ModuleStem(HINSTANCE module)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::string name(path, n);
    name = name.substr(name.find_last_of("\\/") + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

char* Duplicate(const std::string& s)
{
    return strdup(s.c_str());
}

// Fills in the names an application object was not given (see CWinApp).
void SetCurrentHandles(CWinApp* pApp)
{
    if (!pApp->m_pszExeName)
        pApp->m_pszExeName = Duplicate(ModuleStem(pApp->m_hInstance));
    if (!pApp->m_pszAppName) {
        std::string title;
        if (win32::detail::LoadModuleString(pApp->m_hInstance, AFX_IDS_APP_TITLE, title) && !title.empty())
            pApp->m_pszAppName = Duplicate(title);
        else
            pApp->m_pszAppName = Duplicate(pApp->m_pszExeName);
    }
    if (!pApp->m_pszProfileName)
        pApp->m_pszProfileName = Duplicate(std::string(pApp->m_pszExeName) + ".INI");
    // The state names the application by its object from now on.
    ModuleState& s = StateOfBase(reinterpret_cast<uintptr_t>(pApp->m_hInstance));
    if (s.state.m_pCurrentWinApp == pApp)
        s.state.m_lpszCurrentAppName = pApp->m_pszAppName;
}

// CString::LoadString reads the string tables of the module that AfxGetResourceHandle names.
BOOL LoadFromModule(HINSTANCE hInstance, UINT nID, CString& rString)
{
    std::string text;
    if (!win32::detail::LoadModuleString(hInstance, nID, text))
        return FALSE;
    rString = CString(text.data(), static_cast<int>(text.size()));
    return TRUE;
}

const bool g_loadStringInstalled = (afx::detail::SetLoadStringHook(LoadFromModule), true);

std::atomic<afx::detail::CmdMsgHook> g_cmdMsg{nullptr};
std::atomic<const afx::detail::AppFrameworkHooks*> g_framework{nullptr};

}  // namespace

namespace afx::detail {

AFX_MODULE_STATE* ModuleStateOf(const void* address)
{
    return &StateOfBase(ModuleBaseOf(address)).state;
}

void SetApp(CWinApp* pApp, CWinThread* pAppThread)
{
    ProgramState().state.m_pCurrentWinApp = pApp;
    AllStates().appThread.store(pAppThread);
    // The thread that makes the application object is the program's main thread.
    SetCurrentThreadObject(pAppThread);
}

void SetAppName(LPCTSTR lpszAppName)
{
    ModuleState& s = ProgramState();
    std::lock_guard<std::mutex> guard(AllStates().lock);
    s.name = lpszAppName ? lpszAppName : "";
    s.nameSet = true;
}

void InitAppNames(CWinApp* pApp)
{
    SetCurrentHandles(pApp);
}

void SetInstanceHandle(HINSTANCE hInstance)
{
    ProgramState().state.m_hCurrentInstanceHandle = hInstance;
}

void SetAppFrameworkHooks(const AppFrameworkHooks* hooks)
{
    g_framework.store(hooks);
}

void SetCmdMsgHook(CmdMsgHook hook)
{
    g_cmdMsg.store(hook);
}

CWinThread* AppThread()
{
    return AllStates().appThread.load();
}

}  // namespace afx::detail

AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
    return &CurrentState().state;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState()
{
    return &ProgramState().state;
}

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState) : m_pPrevModuleState(t_current)
{
    t_current = pNewState;
}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE()
{
    t_current = m_pPrevModuleState;
}

CWinApp* AFXAPI AfxGetApp()
{
    return CurrentState().state.m_pCurrentWinApp;
}

LPCTSTR AFXAPI AfxGetAppName()
{
    ModuleState& s = CurrentState();
    if (CWinApp* app = s.state.m_pCurrentWinApp) {
        if (!app->m_pszAppName)
            SetCurrentHandles(app);
        return app->m_pszAppName;
    }
    std::lock_guard<std::mutex> guard(AllStates().lock);
    if (!s.nameSet) {
        if (&s == &ProgramState()) {
            std::string path = win32::detail::ProgramPath();
            std::string name = path.substr(path.find_last_of('/') + 1);
            if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
                name.resize(dot);
            s.name = name;
        } else {
            std::string path = win32::detail::ModuleLinuxPath(s.state.m_hCurrentInstanceHandle);
            std::string name = path.substr(path.find_last_of('/') + 1);
            if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
                name.resize(dot);
            s.name = name;
        }
        s.nameSet = true;
    }
    // The text lives as long as the process, or until the next SetAppName.
    return s.name.c_str();
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    return CurrentState().state.m_hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    const AFX_MODULE_STATE& s = CurrentState().state;
    return s.m_hCurrentResourceHandle ? s.m_hCurrentResourceHandle : s.m_hCurrentInstanceHandle;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    CurrentState().state.m_hCurrentResourceHandle = hInstResource;
}

// ---- the application object ----

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(lpszAppName ? strdup(lpszAppName) : nullptr),
      m_pszExeName(nullptr),
      m_pszProfileName(nullptr),
      m_hInstance(nullptr),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pDocManager(nullptr),
      m_pRecentFileList(nullptr),
      m_nWaitCursorCount(0),
      m_hcurWaitCursorRestore(nullptr)
{
    // The object belongs to the module it lies in (a global of the program or of a library);
    // one made on the heap belongs to the current state's module.
    uintptr_t base = ModuleBaseOf(this);
    ModuleState& s = base ? StateOfBase(base) : CurrentState();
    m_hInstance = s.state.m_hCurrentInstanceHandle;
    s.state.m_pCurrentWinApp = this;
    s.state.m_lpszCurrentAppName = m_pszAppName;
    if (&s == &ProgramState())
        afx::detail::SetApp(this, this);
}

CWinApp::~CWinApp()
{
    if (const afx::detail::AppFrameworkHooks* fw = g_framework.load())
        fw->destroy(this);
    for (ModuleState* s : {&StateOfBase(reinterpret_cast<uintptr_t>(m_hInstance)), &ProgramState()})
        if (s->state.m_pCurrentWinApp == this) {
            s->state.m_pCurrentWinApp = nullptr;
            s->state.m_lpszCurrentAppName = nullptr;
            // A library loaded later at the same address starts afresh.
            if (s->state.m_bDLL)
                s->state.m_hCurrentResourceHandle = nullptr;
        }
    if (afx::detail::AppThread() == this)
        afx::detail::SetApp(nullptr, nullptr);
    free(const_cast<LPTSTR>(m_pszAppName));
    free(const_cast<LPTSTR>(m_pszExeName));
    free(const_cast<LPTSTR>(m_pszProfileName));
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (const afx::detail::AppFrameworkHooks* fw = g_framework.load())
        return fw->idle(this, lCount);
    return CWinThread::OnIdle(lCount);
}

int CWinApp::ExitInstance()
{
    if (const afx::detail::AppFrameworkHooks* fw = g_framework.load())
        fw->exit(this);
    return CWinThread::ExitInstance();
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    const afx::detail::AppFrameworkHooks* fw = g_framework.load();
    return fw ? fw->openDocument(this, lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (const afx::detail::AppFrameworkHooks* fw = g_framework.load())
        fw->addRecent(this, lpszPathName);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    if (!m_pszProfileName)
        SetCurrentHandles(this);
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    return WriteProfileString(lpszSection, lpszEntry, std::to_string(nValue).c_str());
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    if (!m_pszProfileName)
        SetCurrentHandles(this);
    // Grows the buffer until the value fits: the INI functions cut long values.
    std::vector<char> buffer(256);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), m_pszProfileName);
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 24))
            return CString(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 4);
    }
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (!m_pszProfileName)
        SetCurrentHandles(this);
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

BOOL WINAPI AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
{
    ModuleState& s = StateOfBase(reinterpret_cast<uintptr_t>(hInstance));
    AFX_MANAGE_STATE(&s.state);
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return TRUE;
    if (dwReason == DLL_PROCESS_ATTACH) {
        SetCurrentHandles(pApp);
        if (!pApp->InitInstance()) {
            // ExitInstance runs once: here, not again at the detach that follows the refusal.
            pApp->ExitInstance();
            return FALSE;
        }
        s.initialised = true;
    } else if (dwReason == DLL_PROCESS_DETACH && s.initialised) {
        s.initialised = false;
        pApp->ExitInstance();
    }
    return TRUE;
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

// The application's map is the window half's (its commands are window work); without that half
// the chain goes on at the thread's.
const AFX_MSGMAP* PASCAL CWinApp::GetThisMessageMap()
{
    const afx::detail::AppFrameworkHooks* fw = g_framework.load();
    return fw && fw->messageMap ? fw->messageMap() : CWinThread::GetThisMessageMap();
}

const AFX_MSGMAP* CWinApp::GetMessageMap() const
{
    return GetThisMessageMap();
}
