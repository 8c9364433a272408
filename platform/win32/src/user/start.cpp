// The start of the visible half: a library that shows windows registers the start of its window
// layer under a name, as a device's driver does; the program entry names the layer it starts.
// Without one the program runs headless, its windows formless.
#include "core/providers.h"
#include "user.h"

#include <win32x/windows.h>

#include <string>

#include <dlfcn.h>

namespace win32::detail {
namespace {

NamedProviders<WindowLayerStart>& layers()
{
    static auto* l = new NamedProviders<WindowLayerStart>;
    return *l;
}

// The folder of the layer's libraries: where this one lies.
std::string LayerFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LayerFolder), &info) || !info.dli_fname)
        return std::string();
    std::string path(info.dli_fname);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void RegisterWindowLayer(const std::string& name, WindowLayerStart start)
{
    layers().set(name, start);
}

bool StartWindowLayer(int& argc, char** argv, const std::string& name)
{
    if (GetWindowBackend())
        return true;
    if (name.empty() || name.find_first_of("\\/") != std::string::npos)
        return false;
    WindowLayerStart start = layers().find(name, [](const std::string& key) {
        std::string folder = LayerFolder();
        return folder.empty() ? folder : folder + "/lib" + key + ".so";
    });
    return start && start(argc, argv);
}

}  // namespace win32::detail
