/*
 * Turns INI text into a flat list of classified lines, answers lookups and edits on that list, and
 * reads and replaces whole files on disk. Each line keeps its raw text beside the parsed name and
 * value, so lines that no edit touches go back out as they came, comments and blanks included. A
 * section is no object of its own but the range from its header to the next header, searched for
 * again on each call. The file functions know nothing of this list, and ReplaceFileContents takes
 * no lock itself: a caller that reads, edits and writes back must hold a FolderLock across all
 * three steps to keep out others who lock the same folder.
 */
#include <win32x/inifile.h>

#include <win32/winerror.h>
#include <win32x/files.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {
namespace {

// The UTF-8 byte order mark. Left in place, it would hide the '[' of a header on the first line.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Folds A to Z only, whatever the locale, so bytes of non-ASCII letters have to match exactly.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Adds a name unless the list has it already in some spelling.
void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (EqualNoCase(n, name))
            return;
    names.push_back(name);
}

// Takes off one matching pair at most; a lone quote stays. Blanks are trimmed before this runs, so
// those inside the quotes survive: k = " a " yields a value with both blanks.
std::string StripQuotes(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// Orders by lower-case bytes taken as unsigned, so bytes from 0x80 up sort after ASCII and '_'
// (0x5F) sorts before any letter. A name that is a prefix of another comes first.
bool LessNoCase(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = (unsigned char)FoldAscii(a[i]), y = (unsigned char)FoldAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads an optional sign, then hex after 0x or else decimal, and stops at the first character that
// does not fit: "12abc" gives 12, "abc" and blank text give 0. "-0x1F" gives 0 - 31, which is
// 0xFFFFFFE1 as unsigned.
UINT ParseProfileInt(std::string_view text)
{
    std::string_view s = TrimBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint32_t value = 0;  // wraps as the 32-bit conversion of the original does
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        for (i += 2; i < s.size(); ++i) {
            char c = s[i];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = uint32_t(c - 'A' + 10);
            else
                break;
            value = value * 16u + digit;
        }
    } else {
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            value = value * 10u + uint32_t(s[i] - '0');
    }
    return negative ? 0u - value : value;
}

// The first character decides before '=' is looked for, so ";a=b" is a comment and not an entry.
// Only the first '=' splits: "a=b=c" has the name "a" and the value "b=c".
IniFile::Line IniFile::MakeLine(std::string text)
{
    Line line;
    std::string_view t = TrimBlanks(text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == ';') {
        line.kind = Kind::Comment;
    } else if (t.front() == '[') {
        line.kind = Kind::Section;
        std::string_view inner = t.substr(1);
        size_t close = inner.find(']');
        // Text after ']' is ignored for the name; without a ']' the rest of the line is the name.
        if (close != std::string_view::npos)
            inner = inner.substr(0, close);
        line.name = std::string(TrimBlanks(inner));
    } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Entry;
        line.name = std::string(TrimBlanks(t.substr(0, eq)));
        line.value = std::string(TrimBlanks(t.substr(eq + 1)));
    } else {
        line.kind = Kind::Text;
        line.name = std::string(t);
    }
    // Moved last, because t and inner are views into text; the name and value were copied out
    // above.
    line.text = std::move(text);
    return line;
}

IniFile IniFile::Parse(std::string_view text)
{
    IniFile file;
    if (text.substr(0, kBom.size()) == kBom) {
        file.bom_ = true;
        text.remove_prefix(kBom.size());
    }
    // A final newline adds no empty line: "a\r\nb\r\n" gives two lines, the same as "a\r\nb".
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        file.lines_.push_back(MakeLine(std::string(raw)));
    }
    return file;
}

// Each line ends in CR LF here, so a file that used bare LF, or had no newline at its end, comes
// back with different bytes even when nothing was edited.
std::string IniFile::Text() const
{
    std::string out;
    if (bom_)
        out += kBom;
    for (const Line& line : lines_) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

// Finds the first header of that name. Lookups, SetValue, DeleteKey and ReplaceSection work on
// this one alone, while Entries and DeleteSection cover repeated sections too.
size_t IniFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && EqualNoCase(lines_[i].name, section))
            return i;
    return std::string::npos;
}

// Index one past the section's last line, which is the next header or the end of the list.
// Inserting or erasing lines makes an index obtained earlier stale.
size_t IniFile::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

bool IniFile::HasSection(std::string_view section) const
{
    return FindSection(section) != std::string::npos;
}

// The first entry of that name wins. A key with nothing after '=' gives an empty string, which
// differs from the nullopt of a missing key.
std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    size_t h = FindSection(section);
    if (h == std::string::npos)
        return std::nullopt;
    for (size_t i = h + 1, end = SectionEnd(h); i < end; ++i)
        if (lines_[i].kind == Kind::Entry && EqualNoCase(lines_[i].name, key))
            return StripQuotes(lines_[i].value);
    return std::nullopt;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section)
            AddOnce(names, line.name);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    size_t h = FindSection(section);
    if (h == std::string::npos)
        return keys;
    for (size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry)
            AddOnce(keys, lines_[i].name);
    }
    return keys;
}

// Rebuilds entries without the blanks around '=' but with their quotes, unlike Value: k = "x"
// comes out as k="x". Comments and blank lines are left out.
std::vector<std::string> IniFile::SectionLines(std::string_view section) const
{
    std::vector<std::string> out;
    size_t h = FindSection(section);
    if (h == std::string::npos)
        return out;
    for (size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry)
            out.push_back(lines_[i].name + "=" + lines_[i].value);
        else if (lines_[i].kind == Kind::Text)
            out.push_back(lines_[i].name);
    }
    return out;
}

// Walks the whole file instead of one range, so entries of repeated sections are joined in file
// order, duplicate keys included.
std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    bool in = false;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section)
            in = EqualNoCase(line.name, section);
        else if (in && line.kind == Kind::Entry)
            out.emplace_back(line.name, StripQuotes(line.value));
    }
    return out;
}

// Returns true only when a line was changed or added, so a caller can tell whether there is
// anything to write.
bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    std::string text = std::string(key) + "=" + std::string(value);
    size_t h = FindSection(section);
    if (h == std::string::npos) {
        // A blank line between sections, as a person would write the file.
        if (!lines_.empty() && lines_.back().kind != Kind::Blank)
            lines_.push_back(MakeLine(""));
        lines_.push_back(MakeLine("[" + std::string(section) + "]"));
        lines_.push_back(MakeLine(std::move(text)));
        return true;
    }
    size_t last = h;
    for (size_t i = h + 1, end = SectionEnd(h); i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Entry && EqualNoCase(line.name, key)) {
            // Compared with quotes still on, so setting "x" in quotes over a bare x counts as a
            // change.
            if (line.value == value)
                return false;
            line = MakeLine(line.name + "=" + std::string(value));  // the key keeps its spelling
            return true;
        }
        if (line.kind == Kind::Entry || line.kind == Kind::Text)
            last = i;
    }
    // The new key goes after the last entry or text line, ahead of trailing blanks and comments.
    // With the header at 0, entries at 1 and 2 and a blank at 3, last is 2 and the key lands at 3.
    lines_.insert(lines_.begin() + long(last + 1), MakeLine(std::move(text)));
    return true;
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    size_t h = FindSection(section);
    if (h == std::string::npos)
        return false;
    bool changed = false;
    // The bound is read anew on each pass because erasing shrinks the list, and i stays put after
    // an erase since the next line has moved into its place.
    for (size_t i = h + 1; i < lines_.size() && lines_[i].kind != Kind::Section;) {
        if (lines_[i].kind == Kind::Entry && EqualNoCase(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + long(i));
            changed = true;
        } else {
            ++i;
        }
    }
    return changed;
}

bool IniFile::DeleteSection(std::string_view section)
{
    bool changed = false;
    // Searches again after each erase, as the old index no longer holds, until no section of that
    // name is left.
    for (size_t h = FindSection(section); h != std::string::npos; h = FindSection(section)) {
        lines_.erase(lines_.begin() + long(h), lines_.begin() + long(SectionEnd(h)));
        changed = true;
    }
    return changed;
}

bool IniFile::ReplaceSection(std::string_view section, const std::vector<std::string>& lines)
{
    size_t h = FindSection(section);
    if (h == std::string::npos) {
        if (!lines_.empty() && lines_.back().kind != Kind::Blank)
            lines_.push_back(MakeLine(""));
        lines_.push_back(MakeLine("[" + std::string(section) + "]"));
        for (const std::string& l : lines)
            lines_.push_back(MakeLine(l));
        return true;
    }
    // Blank lines that end the section stay: they separate it from the next one.
    size_t end = SectionEnd(h);
    size_t contentEnd = end;
    while (contentEnd > h + 1 && lines_[contentEnd - 1].kind == Kind::Blank)
        --contentEnd;
    // With the header at 0, two lines, a blank at 3 and the next header at 4, contentEnd is 3 and
    // two lines are compared. The match is on raw text, so a change of case or spacing alone
    // counts.
    bool same = contentEnd - (h + 1) == lines.size();
    for (size_t i = 0; same && i < lines.size(); ++i)
        same = lines_[h + 1 + i].text == lines[i];
    if (same)
        return false;
    lines_.erase(lines_.begin() + long(h + 1), lines_.begin() + long(contentEnd));
    std::vector<Line> made;
    for (const std::string& l : lines)
        made.push_back(MakeLine(l));
    lines_.insert(lines_.begin() + long(h + 1), made.begin(), made.end());
    return true;
}

// Reads from the descriptor's current position to the end. On failure errno is that of read, and
// text holds what arrived before it.
bool ReadAll(int fd, std::string& text)
{
    text.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buf, size_t(n));
    }
}

bool ReadWholeFile(const std::string& linuxPath, std::string& text, DWORD& error)
{
    int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = WindowsErrorForPath(errno, linuxPath);
        return false;
    }
    bool ok = ReadAll(fd, text);
    // Converted before close, which may overwrite errno.
    if (!ok)
        error = WindowsErrorFromErrno(errno);
    ::close(fd);
    return ok;
}

// Writes a temporary file and renames it over the target, so whoever opens the target gets the old
// contents or the new, never a half-written file.
bool ReplaceFileContents(const std::string& linuxPath, std::string_view contents, DWORD& error)
{
    // Replace what a link points at, not the link.
    std::string target = linuxPath;
    struct stat st {};
    bool exists = ::lstat(linuxPath.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(linuxPath.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        exists = ::stat(target.c_str(), &st) == 0;
    }
    // Replacing is not writing: a read-only file stays as it is, as a write to it would fail.
    if (exists && (st.st_mode & 0222) == 0) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // In the target's own folder, because rename cannot cross file systems.
    std::string temp = folder + "." + name + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = WindowsErrorForPath(errno, target);
        return false;
    }
    // The error number comes in by value, taken before close and unlink can alter errno.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = WindowsErrorFromErrno(err);
        return false;
    };
    // The new file takes the old one's permission bits, since rename would otherwise leave it with
    // the 0600 of mkostemp.
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : 0600) != 0)
        return fail(errno);
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as a full disk; retrying it could loop forever.
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        p += n;
        left -= size_t(n);
    }
    // Some file systems report a failed write only at close, so this is checked before the old
    // file is replaced. The fail helper is not used from here on, as it would close the descriptor
    // a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        error = WindowsErrorFromErrno(err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        error = WindowsErrorFromErrno(err);
        return false;
    }
    return true;
}

// Waits until the exclusive lock is held; on failure fd_ is negative and error_ tells why. The
// folder is locked and not the file, because each replacement by rename puts a new file under the
// name and a lock on the old one would no longer keep anyone out.
FolderLock::FolderLock(const std::string& linuxFolder)
{
    fd_ = ::open(linuxFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno == ENOENT ? ERROR_PATH_NOT_FOUND : WindowsErrorFromErrno(errno);
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        error_ = WindowsErrorFromErrno(errno);
        ::close(fd_);
        // Keeps the destructor from closing the descriptor again.
        fd_ = -1;
        return;
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

}  // namespace win32::detail
