// A module's resources: the table that the resource compiler (rescomp) makes of the module's
// scripts, how it registers, and the forms of the resources the layer reads.
//
// A module adds its scripts in its CMakeLists.txt with
//
//     tavik_add_resources(<target> app.rc [more.rc ...] [INCLUDES folder ...])
//
// which compiles them at build time into a source of the target; that source registers the
// table with the module it is linked into, like the export declarations of win32x/exports.h.
// FindResource, LoadString and the rest then find them under the module's HINSTANCE.
//
// Forms of the resources (numbers little-endian; "text" is UTF-8 ending in a 0 byte; a name
// or ordinal ("sz/ord") is a 0 byte for none, 0xFF and a 16-bit ordinal, or a text):
//
// RT_STRING, id n+1 holds strings 16n .. 16n+15: sixteen times a 16-bit byte count and that
//   many UTF-8 bytes (no terminator); count 0 where the block has no string.
// RT_DIALOG: 16-bit 1 (form version), 16-bit 1 for DIALOGEX (else 0), 32-bit help id,
//   extended style, style, 16-bit control count, 16-bit x, y, cx, cy (dialog units), sz/ord
//   menu, sz/ord class, text caption; with DS_SETFONT in the style 16-bit point size, 16-bit
//   weight, 8-bit italic, 8-bit charset, text face. Then each control: 32-bit help id, extended
//   style, style, 16-bit x, y, cx, cy, 32-bit id, sz/ord class (0x80 button, 0x81 edit, 0x82
//   static, 0x83 list box, 0x84 scroll bar, 0x85 combo box), sz/ord text, 16-bit count and
//   that many bytes of creation data.
// RT_MENU: 16-bit 0, 16-bit 0; then items: 16-bit flags (MF_GRAYED 1, MF_INACTIVE 2,
//   MF_CHECKED 8, MF_POPUP 0x10, MF_MENUBARBREAK 0x20, MF_MENUBREAK 0x40, MF_END 0x80 on the
//   last item of a level, MF_HELP 0x4000), a 16-bit id unless MF_POPUP, text; the items of a
//   submenu follow its item. A separator is flags 0, id 0, empty text.
// RT_ACCELERATOR: 8-byte entries: 16-bit flags (FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8,
//   FALT 0x10, 0x80 on the last), key, command, padding.
// RT_TOOLBAR: 16-bit version 1, button width, height, count, and count command ids (0 for a
//   separator).
// RT_BITMAP: a packed DIB (the .bmp file without its 14-byte file header).
// RT_GROUP_ICON / RT_GROUP_CURSOR with RT_ICON / RT_CURSOR images: the usual directory forms
//   (an icon image is the image of the .ico file; a cursor image has its 16-bit hot spot x, y
//   before the image).
// Custom types (named, such as "PIPL", or numbered) and RT_RCDATA: the bytes exactly as the
//   script gives them (16-bit numbers, 32-bit ones written with L, character constants of three
//   or four characters as 32-bit values, "text" as its bytes without a terminator, L"text" as
//   UTF-16) or as the file it names holds them.
#pragma once

#include <win32/types.h>
#include <win32x/exports.h>

#include <cstddef>
#include <string>
#include <vector>

namespace win32::detail {

// One resource of a module's table. A type or name is a text (upper case) or, when the text
// is null, the ordinal.
struct ResourceEntry {
    const char* typeName;
    WORD typeId;
    const char* name;
    WORD id;
    WORD language;
    const void* data;
    DWORD size;
};

class WIN32_CXXAPI ResourceDeclaration {
public:
    ResourceDeclaration(void* dso, const ResourceEntry* entries, size_t count);
    ~ResourceDeclaration();
    ResourceDeclaration(const ResourceDeclaration&) = delete;
    ResourceDeclaration& operator=(const ResourceDeclaration&) = delete;

private:
    void* dso_;
    const ResourceEntry* entries_;
};

// The languages a resource is looked for in, in this order, when the caller names none:
//   1. the machine's language (machine.ini [System] Language, 1041 by default);
//   2. its primary language with the neutral sublanguage;
//   3. the neutral language (LANG_NEUTRAL with SUBLANG_NEUTRAL, SUBLANG_DEFAULT, SUBLANG_SYS_DEFAULT);
//   4. English (United States), 1033;
//   5. any language the module has, the lowest id first.
// So a module with Japanese and English only answers a Simplified Chinese machine (2052) in
// English.
WIN32_CXXAPI std::vector<LANGID> ResourceLanguageOrder(LANGID machineLanguage);

// String nID of a module's string tables (null: the program) in the machine's language order,
// whole and as UTF-8; false when the module has none.
WIN32_CXXAPI bool LoadModuleString(HINSTANCE module, UINT id, std::string& text);

// The form of one resource, read back: the dialog template of an RT_DIALOG resource.
struct DialogItemTemplate {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    WORD classOrdinal = 0;    // 0: className names the class
    std::string className;
    WORD textOrdinal = 0;     // an ordinal for the text (a picture's resource), else 0
    bool hasTextOrdinal = false;
    std::string text;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD menuOrdinal = 0;
    std::string menuName;
    WORD classOrdinal = 0;
    std::string className;
    std::string caption;
    bool hasFont = false;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::string face;
    std::vector<DialogItemTemplate> items;
};

// False when the bytes are not a whole dialog template of the layer's form.
WIN32_CXXAPI bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out);
// The bytes of a template in that form (what ParseDialogTemplate reads back): a dialog made in
// memory, or a template changed before its dialog is made.
WIN32_CXXAPI std::vector<BYTE> WriteDialogTemplate(const DialogTemplate& t);

}  // namespace win32::detail

// Registers a table of resources with the module it is compiled into (the generated source of
// tavik_add_resources writes this; count may be 0, with a table of one empty entry).
#define TAVIK_RESOURCES(table, count)                                                             \
    static ::win32::detail::ResourceDeclaration TAVIK_EXPORTS_CAT(tavik_resources_, __COUNTER__)   \
        TAVIK_EXPORTS_PRIORITY{&__dso_handle, table, count}
