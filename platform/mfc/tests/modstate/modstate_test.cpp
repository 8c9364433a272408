// Module states: the program and two libraries, each with its application object, strings and
// profile, in one process.
#include <afxwin.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class CTestProgramApp : public CWinApp {
public:
    CTestProgramApp() : CWinApp("Module State Tests") {}
};

CTestProgramApp theProgramApp;

// GetProcAddress answers data pointers; class-library code refuses to cast those to functions.
template <class F>
F Proc(HMODULE module, const char* name)
{
    FARPROC p = GetProcAddress(module, name);
    F f;
    static_assert(sizeof f == sizeof p);
    memcpy(&f, &p, sizeof f);
    return f;
}

// A test library, loaded for one test; its application object attaches and detaches with it.
struct Library {
    explicit Library(const char* name) : handle(LoadLibrary(name))
    {
        if (!handle)
            return;
        loadString = Proc<void (*)(UINT, char*, int)>(handle, "LoadOwnString");
        writeProfile = Proc<BOOL (*)(int)>(handle, "WriteOwnProfile");
        names = Proc<void (*)(char*, char*, int)>(handle, "OwnNames");
        ownApp = Proc<CWinApp* (*)()>(handle, "OwnApp");
        unmanaged = Proc<CWinApp* (*)()>(handle, "Unmanaged");
        seenByWorker = Proc<CWinApp* (*)()>(handle, "AppSeenByWorker");
        setResources = Proc<HINSTANCE (*)(HINSTANCE)>(handle, "SetOwnResourceHandle");
    }
    ~Library()
    {
        if (handle)
            FreeLibrary(handle);
    }
    std::string String(UINT id) const
    {
        char buffer[256];
        loadString(id, buffer, sizeof buffer);
        return buffer;
    }
    HMODULE handle;
    void (*loadString)(UINT, char*, int) = nullptr;
    BOOL (*writeProfile)(int) = nullptr;
    void (*names)(char*, char*, int) = nullptr;
    CWinApp* (*ownApp)() = nullptr;
    CWinApp* (*unmanaged)() = nullptr;
    CWinApp* (*seenByWorker)() = nullptr;
    HINSTANCE (*setResources)(HINSTANCE) = nullptr;
};

int ProfileInt(const char* file, const char* section, const char* key)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, -1, file));
}

class ModuleStates : public win32test::MachineRootTest {};

TEST_F(ModuleStates, EachModuleLoadsItsOwnStringInTheMachineLanguage)
{
    struct Case {
        int language;
        const char* a;
    } cases[] = {{1041, "ライブラリAの文字列"}, {1033, "String of library A"}, {2052, "String of library A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(c.language) + "\n");
        Library a("ModStateA.dll"), b("ModStateB.dll");
        ASSERT_TRUE(a.handle && b.handle);
        EXPECT_EQ(a.String(100), c.a);
        EXPECT_EQ(b.String(100), "String of library B");
        EXPECT_EQ(a.String(101), "");
        // The program's own string, in the program's state.
        EXPECT_STREQ(CString(MAKEINTRESOURCE(100)), "String of the program");
        CString formatted;
        AfxFormatString2(formatted, 102, "一", "B");
        EXPECT_STREQ(formatted, "一 と B");
    }
}

TEST_F(ModuleStates, EachApplicationObjectWritesItsOwnProfile)
{
    {
        Library a("ModStateA.dll"), b("ModStateB.dll");
        ASSERT_TRUE(a.handle && b.handle);
        EXPECT_TRUE(a.writeProfile(11));
        EXPECT_TRUE(b.writeProfile(22));
        EXPECT_TRUE(AfxGetApp()->WriteProfileInt("Config", "Value", 33));
        EXPECT_EQ(AfxGetApp()->GetProfileString("Config", "Value"), CString("33"));
        EXPECT_EQ(AfxGetApp()->GetProfileString("Config", "Missing", "fallback"), CString("fallback"));

        char app[128], profile[128];
        a.names(app, profile, sizeof app);
        EXPECT_STREQ(app, "ライブラリA");  // the application title of its strings
        EXPECT_STREQ(profile, "ModStateA.INI");
        b.names(app, profile, sizeof app);
        EXPECT_STREQ(app, "ModStateB");  // no title: the file's name
        EXPECT_STREQ(profile, "ModStateB.INI");
        EXPECT_STREQ(AfxGetAppName(), "Module State Tests");
    }
    EXPECT_EQ(ProfileInt("ModStateA.INI", "Config", "Value"), 11);
    EXPECT_EQ(ProfileInt("ModStateB.INI", "Config", "Value"), 22);
    EXPECT_EQ(ProfileInt(theProgramApp.m_pszProfileName, "Config", "Value"), 33);
    EXPECT_STREQ(theProgramApp.m_pszProfileName, "mfc_modstate_tests.INI");

    // The application objects ran InitInstance at attach and ExitInstance at detach, each in
    // its own state.
    for (const char* file : {"ModStateA.INI", "ModStateB.INI"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ProfileInt(file, "Events", "InitSawOwnState"), 1);
        EXPECT_EQ(ProfileInt(file, "Events", "ExitSawOwnApp"), 1);
        EXPECT_EQ(ProfileInt(file, "Events", "Inits"), 1);
        EXPECT_EQ(ProfileInt(file, "Events", "Exits"), 1);
    }

    // Deleting an entry and a section.
    EXPECT_TRUE(AfxGetApp()->WriteProfileString("Config", "Value", nullptr));
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Config", "Value", -5), UINT(-5));
    EXPECT_TRUE(AfxGetApp()->WriteProfileString("Config", "Long", std::string(3000, 'x').c_str()));
    EXPECT_EQ(AfxGetApp()->GetProfileString("Config", "Long").GetLength(), 3000);
    EXPECT_TRUE(AfxGetApp()->WriteProfileString("Config", nullptr, nullptr));
    EXPECT_EQ(AfxGetApp()->GetProfileString("Config", "Long"), CString(""));
}

TEST_F(ModuleStates, CallsAnswerForTheCurrentState)
{
    Library a("ModStateA.dll"), b("ModStateB.dll");
    ASSERT_TRUE(a.handle && b.handle);
    CWinApp* appA = a.ownApp();
    CWinApp* appB = b.ownApp();
    ASSERT_NE(appA, nullptr);
    ASSERT_NE(appB, nullptr);
    EXPECT_NE(appA, appB);
    EXPECT_NE(appA, &theProgramApp);
    EXPECT_EQ(appA->m_hInstance, reinterpret_cast<HINSTANCE>(a.handle));
    EXPECT_EQ(AfxGetApp(), &theProgramApp);
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandle(nullptr));
    // Without the switch a library's code sees the caller's state.
    EXPECT_EQ(a.unmanaged(), &theProgramApp);
    {
        AFX_MANAGE_STATE(afx::detail::ModuleStateOf(reinterpret_cast<const void*>(a.handle)));
        EXPECT_EQ(AfxGetApp(), appA);
        EXPECT_EQ(a.unmanaged(), appA);
        EXPECT_EQ(b.ownApp(), appB);  // nested switches restore what was current
        EXPECT_EQ(AfxGetApp(), appA);
    }
    EXPECT_EQ(AfxGetApp(), &theProgramApp);

    // A thread started in a library's state runs in it.
    EXPECT_EQ(a.seenByWorker(), appA);

    // Resource handles are per module.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(b.handle);
    EXPECT_EQ(a.setResources(other), other);
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr));
    EXPECT_EQ(a.String(100), "String of library B");  // A now loads its strings from B
    a.setResources(nullptr);
}

TEST_F(ModuleStates, InitInstanceFailureRefusesTheLoad)
{
    WritePrivateProfileString("Config", "Refuse", "1", "ModStateB.INI");
    EXPECT_EQ(LoadLibrary("ModStateB.dll"), nullptr);
    EXPECT_EQ(ProfileInt("ModStateB.INI", "Events", "Inits"), 1);
    EXPECT_EQ(ProfileInt("ModStateB.INI", "Events", "Exits"), 1);  // ExitInstance ran after the refusal
    WritePrivateProfileString("Config", "Refuse", nullptr, "ModStateB.INI");
    Library b("ModStateB.dll");
    EXPECT_NE(b.handle, nullptr);
}

}  // namespace
