// Layer-internal: the one INI parser of the layer (profile functions and machine.ini), and the
// safe replacement of small files that several processes update (INI files, registry hives).
//
// Rules, as the profile functions have them: section and key names match without regard to case
// (ASCII letters); names and values lose their leading and trailing blanks; a value wrapped in one
// pair of matching quotes (" or ') loses them; a line whose first non-blank is ';' is a comment;
// the first section of a name and the first key of a name in it are the ones that count. An edit
// keeps every other line as it was; the text is written with CRLF line ends, either is read.
#pragma once

#include <win32/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32::detail {

class WIN32_CXXAPI IniFile {
public:
    static IniFile Parse(std::string_view text);
    // The whole file, CRLF after every line (and the byte-order mark when the file had one).
    std::string Text() const;

    bool HasSection(std::string_view section) const;
    // The value of a key (trimmed, quotes removed), or nothing when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Section names in file order, each once (the first spelling).
    std::vector<std::string> SectionNames() const;
    // Key names of the section in file order.
    std::vector<std::string> Keys(std::string_view section) const;
    // The section's lines as the section functions give them: "key=value" with both parts
    // trimmed and quotes kept, other non-comment lines trimmed.
    std::vector<std::string> SectionLines(std::string_view section) const;
    // Every key and value (quotes removed) of every section of that name, in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Edits; each returns whether the text changed. A new key goes after the last entry of its
    // section, a new section at the end of the file.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    // Replaces the section's lines (entries and comments) with the given lines; makes the
    // section when missing.
    bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

private:
    enum class Kind : unsigned char { Blank, Comment, Section, Entry, Text };
    struct Line {
        std::string text;   // as in the file, without its line end
        Kind kind = Kind::Blank;
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed, quotes kept
    };
    static Line MakeLine(std::string text);
    // Index of the header of the first section of that name, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the last line of the section that starts at header.
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    bool bom_ = false;
};

// Name comparison of the profile functions and the registry: ASCII letters without regard to case.
WIN32_CXXAPI bool EqualNoCase(std::string_view a, std::string_view b);
WIN32_CXXAPI bool LessNoCase(std::string_view a, std::string_view b);

// Blanks (space, tab, CR, LF) removed from both ends.
WIN32_CXXAPI std::string_view TrimBlanks(std::string_view s);

// A number as GetPrivateProfileInt reads it: optional sign, decimal or "0x" hexadecimal, up to
// the first character that is not a digit, modulo 2^32; a text without digits is 0.
WIN32_CXXAPI UINT ParseProfileInt(std::string_view text);

// Everything an open file still holds, from where it stands; false (errno set) on a read error.
WIN32_CXXAPI bool ReadAll(int fd, std::string& text);

// The contents of a file; false (error set to a Windows code) when it cannot be read.
WIN32_CXXAPI bool ReadWholeFile(const std::string& linuxPath, std::string& text, DWORD& error);

// Replaces a file with new contents so that a reader sees either the old or the new file, never a
// part: a temporary file in the same folder, then rename. Keeps the permissions of the file it
// replaces (a new file is 0600: its user's own); a read-only file (no write bits) is not replaced
// (ERROR_ACCESS_DENIED). Returns false with a Windows error code.
WIN32_CXXAPI bool ReplaceFileContents(const std::string& linuxPath, std::string_view contents, DWORD& error);

// An exclusive lock, across processes, on a folder: writers of the files in it take it around a
// read-modify-write. The lock goes with the object (and with the process, if it dies).
class WIN32_CXXAPI FolderLock {
public:
    explicit FolderLock(const std::string& linuxFolder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    DWORD error() const { return error_; }

private:
    int fd_ = -1;
    DWORD error_ = 0;
};

}  // namespace win32::detail
