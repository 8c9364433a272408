/*
 * Binds the settings library's exports at run time and calls them in the order of an installation
 * or a removal.
 */
#include "setuphost.h"

namespace setuphost {

namespace {

template <class F>
bool Take(HMODULE module, const char* name, F& proc)
{
    proc = reinterpret_cast<F>(GetProcAddress(module, name));
    return proc != nullptr;
}

}  // namespace

// On failure unload() also clears the pointers already taken.
bool SettingsLibrary::load()
{
    module = LoadLibraryA("_setting.dll");
    if (!module)
        return false;
    if (Take(module, "SettingsDoModal", SettingsDoModal) && Take(module, "SettingsUpdate", SettingsUpdate) &&
        Take(module, "RebootDoModal", RebootDoModal) && Take(module, "UninstInitialize", UninstInitialize) &&
        Take(module, "UninstUnInitialize", UninstUnInitialize))
        return true;
    unload();
    return false;
}

// Harmless when nothing is loaded, and leaves no pointer into the freed module.
void SettingsLibrary::unload()
{
    if (module)
        FreeLibrary(module);
    *this = SettingsLibrary{};
}

// Needs a loaded library, as the pointers are called unchecked. Answers 1012, 1012, 1007 give
// three pages. Saving and the prompt follow however the loop ends, even at maxPages.
InstallResult Install(SettingsLibrary& lib, int maxPages)
{
    InstallResult result;
    for (int i = 0; i < maxPages; ++i) {
        int page = lib.SettingsDoModal();
        result.pages.push_back(page);
        if (page != 1012)  // "Back" comes round to the page again; anything else goes on
            break;
    }
    result.changed = lib.SettingsUpdate();
    lib.RebootDoModal();
    return result;
}

int Uninstall(SettingsLibrary& lib)
{
    // This result is dropped; the caller gets only the second call's.
    lib.UninstInitialize(0, 0, 0);
    return lib.UninstUnInitialize(0, 0, 0);
}

}  // namespace setuphost
