// A test effect library with the entry but no effects.
#include <EffectPlugin.h>
#include <win32x/exports.h>

namespace {

DWORD WINAPI FunctionControl(int, int, void*)
{
    return 0;
}

}  // namespace

TAVIK_MODULE("FxEmpty.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
