// A test library of the effect folder without the effect entry: it exports the function under
// its plain name only.
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>

namespace {

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect != 0 || nCommand != EFFECT_CMD_GETNAME)
        return 0;
    std::strcpy(static_cast<char*>(pParam), "Undecorated");
    return 1;
}

}  // namespace

TAVIK_MODULE("FxNoEntry.dll");
TAVIK_EXPORT(FunctionControl);
