// The library the product's installer and uninstaller call: its own application object, one
// settings page that lives from load to unload, the restart prompt, and the template clean-up at
// uninstall. Every export runs in the library's own module state.
#include <afxwin.h>
#include <win32x/exports.h>

#include "RebootDlg.h"
#include "SettingsDlg.h"
#include "Templates.h"

namespace {

class CSettingsApp : public CWinApp {
};

CSettingsApp theApp;
CSettingsDlg theSettings;

int SettingsDoModal()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return int(theSettings.DoModal());
}

int SettingsUpdate()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theSettings.LoadSave(TRUE);
    return theSettings.m_nChanged;
}

void RebootDoModal()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CRebootDlg dlg;
    dlg.DoModal();
}

int WINAPI UninstInitialize(DWORD, DWORD, DWORD) { return 0; }

int WINAPI UninstUnInitialize(DWORD, DWORD, DWORD)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return RemoveProjectTemplates();
}

}  // namespace

TAVIK_MODULE("_setting.DLL", AfxDllMain);
TAVIK_EXPORT(SettingsDoModal);
TAVIK_EXPORT(SettingsUpdate);
TAVIK_EXPORT(RebootDoModal);
TAVIK_EXPORT(UninstInitialize);
TAVIK_EXPORT(UninstUnInitialize);
