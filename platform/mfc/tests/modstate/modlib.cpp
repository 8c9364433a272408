// A library with an application object, built twice (ModStateA, ModStateB) with different
// scripts. Its exports switch to the library's module state, except Unmanaged, which tells what
// a call sees without the switch. What the application object saw at attach and detach goes
// to its own profile, where the test reads it after the library is gone.
#include <afxwin.h>
#include <win32x/exports.h>

#include <cstring>

namespace {

class CModStateApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // The library's own state is current while its entry point runs.
        BOOL own = AfxGetApp() == this && AfxGetInstanceHandle() == m_hInstance &&
                   AfxGetResourceHandle() == m_hInstance && m_hInstance == AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
        WriteProfileInt("Events", "InitSawOwnState", own);
        WriteProfileInt("Events", "Inits", static_cast<int>(GetProfileInt("Events", "Inits", 0)) + 1);
        return GetProfileInt("Config", "Refuse", 0) == 0;
    }
    int ExitInstance() override
    {
        WriteProfileInt("Events", "ExitSawOwnApp", AfxGetApp() == this);
        WriteProfileInt("Events", "Exits", static_cast<int>(GetProfileInt("Events", "Exits", 0)) + 1);
        return CWinApp::ExitInstance();
    }
};

CModStateApp theApp;

void Copy(const CString& s, char* buffer, int size)
{
    strncpy(buffer, s, static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

void LoadOwnString(UINT id, char* buffer, int size)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString s;
    s.LoadString(id);
    Copy(s, buffer, size);
}

BOOL WriteOwnProfile(int value)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetApp()->WriteProfileInt("Config", "Value", value);
}

void OwnNames(char* appName, char* profileName, int size)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    Copy(AfxGetAppName(), appName, size);
    Copy(AfxGetApp()->m_pszProfileName, profileName, size);
}

CWinApp* OwnApp()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetApp();
}

CWinApp* Unmanaged()
{
    return AfxGetApp();
}

CWinApp* g_seenByWorker = nullptr;

UINT Worker(LPVOID)
{
    g_seenByWorker = AfxGetApp();
    return 0;
}

// A thread started in the library's state runs in it.
CWinApp* AppSeenByWorker()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CWinThread* thread = AfxBeginThread(Worker, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return nullptr;
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
    return g_seenByWorker;
}

// Resource handles are per module state.
HINSTANCE SetOwnResourceHandle(HINSTANCE h)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AfxSetResourceHandle(h);
    return AfxGetResourceHandle();
}

}  // namespace

TAVIK_MODULE(MODSTATE_NAME, AfxDllMain);
TAVIK_EXPORT(LoadOwnString);
TAVIK_EXPORT(WriteOwnProfile);
TAVIK_EXPORT(OwnNames);
TAVIK_EXPORT(OwnApp);
TAVIK_EXPORT(Unmanaged);
TAVIK_EXPORT(AppSeenByWorker);
TAVIK_EXPORT(SetOwnResourceHandle);
