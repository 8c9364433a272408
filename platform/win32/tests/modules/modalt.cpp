// Another build of ModTest: a file of its own name that declares itself as "ModTest.dll", as a
// machine installs it in place of the module of that name.
#include <win32x/exports.h>

namespace {

int ModTestAdd(int a, int b)
{
    return a + b + 1000;
}

}  // namespace

TAVIK_MODULE("ModTest.dll");
TAVIK_EXPORT(ModTestAdd);
