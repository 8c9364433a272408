// The library's exports, by ordinal only: the configuration sheets that programs construct, show
// and destroy through keys, and the splash windows that the driver library shows while the board
// comes up.
#include <boardset/pages.h>

#include "driverlink.h"
#include "splash.h"

#include <afxwin.h>
#include <win32x/exports.h>

#include <algorithm>
#include <vector>

namespace boardset {

namespace {

// The sheets in creation order. A sheet's key is its window handle, which is null while it is
// not on screen: key 0 finds the first such sheet. Callers keep the key ordinal 1 returned.
std::vector<CConfigPropertySheet*>& Sheets()
{
    static std::vector<CConfigPropertySheet*> sheets;
    return sheets;
}

CConfigPropertySheet* FindSheet(DWORD key)
{
    for (CConfigPropertySheet* sheet : Sheets())
        if (static_cast<DWORD>(reinterpret_cast<uintptr_t>(sheet->Handle())) == key)
            return sheet;
    return nullptr;
}

DWORD KeyOf(const CConfigPropertySheet& sheet)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(sheet.Handle()));
}

LONG PageOrdinal(DWORD key, ConfigPage& (*page)(CConfigPropertySheet&))
{
    CConfigPropertySheet* sheet = FindSheet(key);
    return sheet ? sheet->AddPage(&page(*sheet)) : -1;
}

DWORD WINAPI KVTConfigConstruct(LPCSTR caption, HWND parent)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    auto* sheet = new CConfigPropertySheet(caption, parent);
    Sheets().push_back(sheet);
    return KeyOf(*sheet);
}

DWORD WINAPI KVTConfigDestruct(DWORD key)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CConfigPropertySheet* sheet = FindSheet(key);
    if (!sheet)
        return 0;
    delete sheet;
    auto& sheets = Sheets();
    sheets.erase(std::find(sheets.begin(), sheets.end(), sheet));
    return 1;
}

LONG WINAPI KVTConfigDoModal(DWORD key)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CConfigPropertySheet* sheet = FindSheet(key);
    return sheet ? static_cast<LONG>(sheet->DoModal()) : 0;
}

LONG WINAPI KVTConfigAddInputPage(DWORD key, DWORD input)
{
    const WORD which = LOWORD(input);
    CConfigPropertySheet* sheet = FindSheet(key);
    if (!sheet || which > 1)
        return -1;
    return sheet->AddPage(&sheet->InputPage(which));
}

LONG WINAPI KVTConfigAddSyncRecPage(DWORD key)
{
    return PageOrdinal(key, [](CConfigPropertySheet& s) -> ConfigPage& { return s.SyncRecPage(); });
}

LONG WINAPI KVTConfigAddDetailPage(DWORD key)
{
    return PageOrdinal(key, [](CConfigPropertySheet& s) -> ConfigPage& { return s.DetailPage(); });
}

LONG WINAPI KVTConfigAddCompressPage(DWORD key)
{
    return PageOrdinal(key, [](CConfigPropertySheet& s) -> ConfigPage& { return s.CompressPage(); });
}

DWORD WINAPI KVTConfigSetActivePage(DWORD key, DWORD index)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CConfigPropertySheet* sheet = FindSheet(key);
    return sheet ? sheet->SetActivePage(static_cast<int>(index)) : 0;
}

DWORD WINAPI KVTConfigRemovePage(DWORD key, DWORD index)
{
    CConfigPropertySheet* sheet = FindSheet(key);
    return sheet && sheet->RemovePage(static_cast<int>(index)) ? 1 : 0;
}

DWORD WINAPI KVTConfigGetSelInputChannel(DWORD key)
{
    CConfigPropertySheet* sheet = FindSheet(key);
    if (!sheet)
        return 0xFFFF;
    return sheet->SelectedInput() != 0xFFFF ? sheet->SelectedInput() : KvtGetInputChannel();
}

HWND WINAPI KVTConfigCreateSplash()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return CreateSplash();
}

DWORD WINAPI KVTConfigDestroySplash(HWND window)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return DestroySplash(window) ? 1 : 0;
}

// The library's own application object: its resources, its name and its module state, inside a
// program with an application object of its own or none.
class CBoardsetApp : public CWinApp {
public:
    int ExitInstance() override
    {
        // A splash still up goes with the library whose code draws it.
        DestroyAllSplashes();
        return CWinApp::ExitInstance();
    }
};

CBoardsetApp theApp;

}  // namespace

}  // namespace boardset

using namespace boardset;

TAVIK_MODULE("boardset.dll", AfxDllMain);
TAVIK_EXPORT_NONAME(1, KVTConfigConstruct);
TAVIK_EXPORT_NONAME(2, KVTConfigDestruct);
TAVIK_EXPORT_NONAME(3, KVTConfigDoModal);
TAVIK_EXPORT_NONAME(4, KVTConfigAddInputPage);
TAVIK_EXPORT_NONAME(5, KVTConfigAddSyncRecPage);
TAVIK_EXPORT_NONAME(6, KVTConfigAddDetailPage);
TAVIK_EXPORT_NONAME(7, KVTConfigSetActivePage);
TAVIK_EXPORT_NONAME(8, KVTConfigRemovePage);
TAVIK_EXPORT_NONAME(9, KVTConfigGetSelInputChannel);
TAVIK_EXPORT_NONAME(10, KVTConfigAddCompressPage);
TAVIK_EXPORT_NONAME(11, KVTConfigCreateSplash);
TAVIK_EXPORT_NONAME(12, KVTConfigDestroySplash);
