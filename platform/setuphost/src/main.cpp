// setuphost: runs the settings library as the product's installer and uninstaller do, and writes
// the fixture trees of an installed system into the machine root.
//
//   setuphost install              the codec registered, the wizard page, the save and the restart prompt
//   setuphost uninstall            the template clean-up
//   setuphost fixture settings S A B   SARVICO.INI with the three settings
//   setuphost fixture templates [ja]   the template file with the two board sections
//   setuphost fixture drivers      the registry entries of an installed driver (9x)
#include "setuphost.h"

#include <win32/vfw.h>
#include <win32x/windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: setuphost install | uninstall | fixture settings <standard> <adapter> <box> |"
                 " fixture templates [ja] | fixture drivers\n");
    return 2;
}

bool ParseChoice(const char* text, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 1)
        return false;
    value = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "install" || command == "uninstall") {
        setuphost::SettingsLibrary lib;
        if (!lib.load()) {
            std::fprintf(stderr, "setuphost: cannot load _setting.dll (error %u)\n", unsigned(GetLastError()));
            return 1;
        }
        if (command == "install") {
            // The wizard's page and the restart prompt are shown on the display (headless, the
            // windows have no form and the program waits for input sent to them).
            win32::detail::StartWindowLayer(argc, argv);
            // The installer registers the board's codec for any Video for Windows application.
            if (!ICInstall(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), reinterpret_cast<LPARAM>("kvtxcodc.dll"),
                           nullptr, ICINSTALL_DRIVER))
                std::fprintf(stderr, "setuphost: the codec could not be registered (error %u)\n",
                             unsigned(GetLastError()));
            setuphost::InstallResult r = setuphost::Install(lib);
            std::printf("pages:");
            for (int p : r.pages)
                std::printf(" %d", p);
            std::printf("\nstandard changed: %d\n", r.changed);
        } else {
            std::printf("uninstall: %d\n", setuphost::Uninstall(lib));
        }
        lib.unload();
        return 0;
    }
    if (command == "fixture" && argc >= 3) {
        std::string kind = argv[2];
        bool ok = false;
        if (kind == "settings" && argc == 6) {
            int s, a, b;
            if (!ParseChoice(argv[3], s) || !ParseChoice(argv[4], a) || !ParseChoice(argv[5], b)) {
                std::fprintf(stderr, "setuphost: settings are 0 or 1\n");
                return 2;
            }
            ok = setuphost::WriteBoardSettings(s, a, b);
        } else if (kind == "templates" && argc <= 4) {
            bool japanese = argc == 4 && std::string(argv[3]) == "ja";
            if (argc == 4 && !japanese)
                return Usage();
            ok = setuphost::WriteTemplateFile({setuphost::SetupTemplateSection(false, japanese),
                                               setuphost::SetupTemplateSection(true, japanese)});
        } else if (kind == "drivers" && argc == 3) {
            ok = setuphost::WriteDriverRegistry();
        } else {
            return Usage();
        }
        if (!ok) {
            std::fprintf(stderr, "setuphost: writing the fixture failed (error %u)\n", unsigned(GetLastError()));
            return 1;
        }
        return 0;
    }
    return Usage();
}
