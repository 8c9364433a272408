// A test effect library that offers "Test Wipe" too (with a parameter block of another size,
// so that the tests tell the two apart) and an effect whose name fills the whole buffer.
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>

namespace {

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect < 0 || nEffect > 1)
        return 0;
    switch (nCommand) {
    case EFFECT_CMD_GETNAME:
        if (nEffect == 0)
            std::strcpy(static_cast<char*>(pParam), "Test Wipe");
        else
            std::memset(pParam, 'N', EFFECT_NAME_BUFFER);
        return 1;
    case EFFECT_CMD_GETPARAMSIZE:
        return 12;
    }
    return 0;
}

}  // namespace

TAVIK_MODULE("FxSecond.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
