/*
 * Shows the board settings page and moves its three choices between the radio groups, SARVICO.INI
 * and the registry. The constructor loads the choices, and closing the page copies the radio
 * groups back into the members. Closing stores nothing: the choices reach the INI file and the
 * registry only through LoadSave(TRUE). A save goes on after a failed write and reports the first
 * error.
 */
#include "SettingsDlg.h"

#include "resource.h"

#include <cstdio>
#include <string>

// With no path in the name, the profile functions use the Windows directory.
const char kSettingsIniFile[] = "SARVICO.INI";
const char kSettingsSection[] = "TAVIK";
const char kAllocateKeyNT[] = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";
const char kAllocateKey9x[] = "SOFTWARE\\SARVICO\\TAVIK\\SETTINGS\\1";

namespace {

constexpr DWORD kAllocatePAL = 0x500000;
constexpr DWORD kAllocateNTSC = 0x400000;

int ReadChoice(const char* key)
{
    // A missing key, 0 or 2 all give 0, so the result is a valid button index.
    return GetPrivateProfileIntA(kSettingsSection, key, 0, kSettingsIniFile) == 1 ? 1 : 0;
}

BOOL WriteChoice(const char* key, int chosen, DWORD& error)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", chosen == 1 ? 1 : 0);
    if (WritePrivateProfileStringA(kSettingsSection, key, text, kSettingsIniFile))
        return TRUE;
    // Keeps the first failure when several writes fail.
    if (!error)
        error = GetLastError();
    return FALSE;
}

// A failed write is told to the user: the installer itself only learns whether the standard
// changed, and a board driver left with the other standard's memory size would fail silently.
void ShowSaveFailure(DWORD error)
{
    char text[512] = {};
    // If the system has no text for the code, the buffer stays empty and the first sentence is
    // shown alone.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    const bool japanese = PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE;
    std::string message = japanese ? "ボードの設定を保存できませんでした。\n" : "The board settings could not be saved.\n";
    message += text;
    MessageBoxA(nullptr, message.c_str(), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CSettingsDlg::CSettingsDlg() : CDialog(IDD_SETTINGS)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed version query counts as not NT and selects the 9x key.
    m_bWindowsNT = GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    LoadSave(FALSE);
}

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
ON_COMMAND(IDC_NEXT, OnNext)
ON_COMMAND(IDC_BACK, OnBack)
ON_COMMAND(IDC_QUIT, OnBack)
END_MESSAGE_MAP()

void CSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    // DDX_Radio takes the first button of a group and exchanges a zero-based index: PAL chosen
    // gives 1.
    DDX_Radio(pDX, IDC_NTSC, m_nVideoStandard);
    DDX_Radio(pDX, IDC_S3, m_nOverlayType);
    DDX_Radio(pDX, IDC_INTERNAL, m_nBoxConnect);
}

void CSettingsDlg::EndWith(int code)
{
    // UpdateData runs DoDataExchange; if it fails, the page stays open.
    if (UpdateData(TRUE))
        EndDialog(code);
}

void CSettingsDlg::OnOK() { EndWith(IDOK); }
void CSettingsDlg::OnCancel() { EndWith(IDC_BACK); }
void CSettingsDlg::OnNext() { EndWith(IDC_NEXT); }
void CSettingsDlg::OnBack() { EndWith(IDC_BACK); }

BOOL CSettingsDlg::LoadSave(BOOL bSave)
{
    if (!bSave) {
        m_nVideoStandard = ReadChoice("VIDEOSTANDARD");
        m_nOverlayType = ReadChoice("DISPLAYADAPTER");
        m_nBoxConnect = ReadChoice("BOXCONNECT");
        return TRUE;
    }
    const bool pal = m_nVideoStandard == 1;
    // Must be read before WriteChoice overwrites it, or no change would be seen. With 0 stored and
    // PAL chosen, m_nChanged becomes 1.
    const bool wasPal = GetPrivateProfileIntA(kSettingsSection, "VIDEOSTANDARD", 0, kSettingsIniFile) == 1;
    m_nChanged = pal != wasPal ? 1 : 0;

    DWORD error = 0;
    BOOL ok = WriteChoice("VIDEOSTANDARD", m_nVideoStandard, error);
    // The write stands before "&& ok" so that an earlier failure does not skip it.
    ok = WriteChoice("DISPLAYADAPTER", m_nOverlayType, error) && ok;
    ok = WriteChoice("BOXCONNECT", m_nBoxConnect, error) && ok;

    const char* keyPath = m_bWindowsNT ? kAllocateKeyNT : kAllocateKey9x;
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_WRITE, &key);
    if (status != ERROR_SUCCESS) {
        DWORD disposition = 0;
        status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, &disposition);
    }
    if (status == ERROR_SUCCESS) {
        DWORD allocate = pal ? kAllocatePAL : kAllocateNTSC;
        status = RegSetValueExA(key, "ALLOCATE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&allocate),
                                sizeof allocate);
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        ok = FALSE;
        // Registry functions return their error code, so GetLastError is not used here.
        if (!error)
            error = DWORD(status);
    }
    if (!ok)
        ShowSaveFailure(error);
    return ok;
}
