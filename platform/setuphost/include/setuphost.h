// The host side of the setup utilities. The product's installer and uninstaller are outside the
// suite; these functions call the settings library as they do, and write the files and registry
// values that an installed system holds, for tests and by hand.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace setuphost {

// The settings library's exports, taken with GetProcAddress by name.
struct SettingsLibrary {
    HMODULE module = nullptr;
    int(WINAPI* SettingsDoModal)() = nullptr;
    int(WINAPI* SettingsUpdate)() = nullptr;
    void(WINAPI* RebootDoModal)() = nullptr;
    int(WINAPI* UninstInitialize)(DWORD, DWORD, DWORD) = nullptr;
    int(WINAPI* UninstUnInitialize)(DWORD, DWORD, DWORD) = nullptr;

    // Loads "_setting.dll" and takes every export; false (and nothing kept) when one is missing.
    bool load();
    void unload();
};

// What the installer's wizard did.
struct InstallResult {
    std::vector<int> pages;  // every result of SettingsDoModal, in order
    int changed = 0;         // what SettingsUpdate answered
};

// The installer: shows the settings page until it ends with "Next" (1007), going back to it after
// "Back" (1012) as the previous wizard page would; stops at -1 (no dialog) or after maxPages.
// Then saves with SettingsUpdate and shows the restart prompt.
InstallResult Install(SettingsLibrary& lib, int maxPages = 16);

// The uninstaller: UninstInitialize(0, 0, 0), then UninstUnInitialize(0, 0, 0).
int Uninstall(SettingsLibrary& lib);

// ---- Fixture trees ----

// The "TAVIK" section of C:\Windows\SARVICO.INI with the three settings (a negative value leaves
// its key out).
bool WriteBoardSettings(int videoStandard, int displayAdapter, int boxConnect);

// A section of the outside editor's template file, as key and value lines.
struct TemplateSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};
// The two board sections exactly as set-up wrote them (NTSC and PAL), with English or Japanese
// description keys.
TemplateSection SetupTemplateSection(bool pal, bool japanese);
// Writes C:\Windows\ULEAD.DAT\PRJTMP.DAT with the sections in order, CRLF line ends.
bool WriteTemplateFile(const std::vector<TemplateSection>& sections);
// The text of a template file as WriteTemplateFile writes it.
std::string TemplateFileText(const std::vector<TemplateSection>& sections);

// A file under C:\Windows\inf (relative path with backslashes, folders made) with the given text.
bool WriteInfFile(const std::string& relativePath, const std::string& text);

// The registry that an installation of the drivers on 9x leaves behind (HKEY_LOCAL_MACHINE):
// the PCI device, its problem entry, media class, codec entries and the product's settings, each
// beside entries of other devices that must stay.
bool WriteDriverRegistry();

}  // namespace setuphost
