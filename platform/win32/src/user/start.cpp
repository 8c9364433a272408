// The start of the visible half: a program written to WinMain loads the GUI library from the
// program folder when it is there; without it the program runs headless, its windows formless.
#include "user.h"

#include <win32x/windows.h>

#include <dlfcn.h>

#include <string>

namespace win32::detail {

bool StartWindowLayer(int& argc, char** argv)
{
    if (GetWindowBackend())
        return true;
    // The library lies beside this one, in the program folder.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&StartWindowLayer), &info) || !info.dli_fname)
        return false;
    std::string dir(info.dli_fname);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    void* lib = dlopen((dir + "/libwinqt.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib)
        return false;
    using Start = int (*)(int*, char**);
    auto start = reinterpret_cast<Start>(dlsym(lib, "TavikStartWindowLayer"));
    return start && start(&argc, argv) != 0;
}

}  // namespace win32::detail
