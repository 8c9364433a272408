// The library the product's installer and uninstaller call: one settings page that lives from
// load to unload, the restart prompt, and the template clean-up at uninstall.
#include <windows.h>
#include <win32x/exports.h>

#include "RebootDlg.h"
#include "SettingsDlg.h"
#include "Templates.h"

namespace {

CSettingsDlg* g_settings = nullptr;

int SettingsDoModal() { return g_settings ? int(g_settings->DoModal()) : -1; }

int SettingsUpdate()
{
    if (!g_settings)
        return 0;
    g_settings->LoadSave(TRUE);
    return g_settings->m_nChanged;
}

void RebootDoModal()
{
    CRebootDlg dlg;
    if (dlg.DoModal() == IDOK && dlg.m_nRestart == 0)
        RestartWindows(nullptr);
}

int WINAPI UninstInitialize(DWORD, DWORD, DWORD) { return 0; }

int WINAPI UninstUnInitialize(DWORD, DWORD, DWORD) { return RemoveProjectTemplates(); }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID)
{
    if (fdwReason == DLL_PROCESS_ATTACH) {
        SetSettingsModule(hinstDLL);
        g_settings = new CSettingsDlg;
    } else if (fdwReason == DLL_PROCESS_DETACH) {
        delete g_settings;
        g_settings = nullptr;
    }
    return TRUE;
}

TAVIK_MODULE("_setting.DLL", DllMain);
TAVIK_EXPORT(SettingsDoModal);
TAVIK_EXPORT(SettingsUpdate);
TAVIK_EXPORT(RebootDoModal);
TAVIK_EXPORT(UninstInitialize);
TAVIK_EXPORT(UninstUnInitialize);
