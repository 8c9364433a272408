// setuphost: runs the settings library as the product's installer and uninstaller do, and writes
// the fixture trees of an installed system into the machine root.
//
//   setuphost install [--defaults] the codec registered, the wizard page, the save and the restart prompt
//                                  (--defaults: the page's choices as it shows them, no restart)
//   setuphost uninstall            the template clean-up
//   setuphost fixture settings S A B   SARVICO.INI with the three settings
//   setuphost fixture templates [ja]   the template file with the two board sections
//   setuphost fixture drivers      the registry entries of an installed driver (9x)
#include "setuphost.h"

#include <vfw.h>
#include <win32x/windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: setuphost install [--defaults] | uninstall | fixture settings <standard> <adapter> <box> |"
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

// Whether the windows of this process can be shown to somebody: an X display to show them on.
bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return display && *display && !(platform && std::string(platform) == "offscreen");
}

// With --defaults nobody answers the wizard: each dialog of this thread that comes up is ended
// as its default answer would end it. The settings page goes on with Next (what it shows is
// saved); the restart prompt closes without a restart.
constexpr UINT kNext = 1007;  // the settings page's Next button
void CALLBACK AnswerDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = GetActiveWindow();
    if (!dialog || !IsWindowVisible(dialog))
        return;
    char cls[16] = "";
    GetClassNameA(dialog, cls, sizeof cls);
    if (std::string(cls) != "#32770")
        return;
    if (GetDlgItem(dialog, int(kNext)))
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kNext, BN_CLICKED), 0);
    else
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    bool defaults = false;
    if (command == "install" && argc == 3 && std::string(argv[2]) == "--defaults")
        defaults = true;
    else if ((command == "install" || command == "uninstall") && argc != 2)
        return Usage();
    if (command == "install" && !defaults && !HaveDisplay()) {
        // The page and the prompt would wait for a user who cannot see them.
        std::fprintf(stderr, "setuphost: no display to show the settings page on (DISPLAY is not set); "
                             "'setuphost install --defaults' takes the page's choices as they are\n");
        return 3;
    }
    if (command == "install" || command == "uninstall") {
        setuphost::SettingsLibrary lib;
        if (!lib.load()) {
            std::fprintf(stderr, "setuphost: cannot load _setting.dll (error %u)\n", unsigned(GetLastError()));
            return 1;
        }
        if (command == "install") {
            // The wizard's page and the restart prompt are shown on the display; with --defaults
            // they are answered as they come up (on a display or without one).
            win32::detail::StartWindowLayer(argc, argv, win32::detail::kDesktopWindowLayer);
            UINT_PTR answering = defaults ? SetTimer(nullptr, 0, 20, AnswerDialogs) : 0;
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
            if (answering)
                KillTimer(nullptr, answering);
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
