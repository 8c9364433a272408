// A library without an entry point, installed by the tests into the machine's System32 folder.
#include <win32x/exports.h>

namespace {
int ModSysValue()
{
    return 32;
}
}  // namespace

TAVIK_MODULE("ModSys.dll");
TAVIK_EXPORT(ModSysValue);
