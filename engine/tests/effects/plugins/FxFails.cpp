// A test effect library that refuses to load: its entry point fails the process attach.
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>

namespace {

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect != 0 || nCommand != EFFECT_CMD_GETNAME)
        return 0;
    std::strcpy(static_cast<char*>(pParam), "Never Loaded");
    return 1;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID)
{
    return fdwReason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

TAVIK_MODULE("FxFails.dll", DllMain);
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
