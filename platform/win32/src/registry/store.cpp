#include "registry/store.h"

#include <win32x/faults.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace win32::detail::registry {
namespace {

const char kHex[] = "0123456789abcdef";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void AppendKeyName(std::string& out, std::string_view name)
{
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        // A backslash inside a name (only a damaged file can hold one) must not split it in two.
        if (c < 0x20 || c == 0x7F || c == '%' || c == '\\') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// A text value that reads back as the same bytes: ends with its one NUL.
bool IsPlainText(const std::string& data)
{
    return !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1;
}

// A string list that reads back as the same bytes: non-empty strings, each ended by NUL, then NUL.
bool IsPlainList(const std::string& data, std::vector<std::string_view>& items)
{
    if (data.size() < 2 || data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0')
        return false;
    std::string_view body(data.data(), data.size() - 1);
    while (!body.empty()) {
        size_t nul = body.find('\0');
        if (nul == 0)
            return false;
        items.push_back(body.substr(0, nul));
        body.remove_prefix(nul + 1);
    }
    return true;
}

void AppendValue(std::string& out, const Value& v)
{
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    std::vector<std::string_view> items;
    if (v.type == REG_SZ && IsPlainText(v.data)) {
        AppendQuoted(out, std::string_view(v.data.data(), v.data.size() - 1));
    } else if (v.type == REG_EXPAND_SZ && IsPlainText(v.data)) {
        out += "expand:";
        AppendQuoted(out, std::string_view(v.data.data(), v.data.size() - 1));
    } else if (v.type == REG_MULTI_SZ && IsPlainList(v.data, items)) {
        out += "multi:";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                out += ',';
            AppendQuoted(out, items[i]);
        }
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", unsigned(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24));
        out += text;
    } else {
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            char text[24];
            std::snprintf(text, sizeof text, "hex(%x):", unsigned(v.type));
            out += text;
        }
        for (size_t i = 0; i < v.data.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(v.data[i]);
            if (i)
                out += ',';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += "\n";
}

// A line kept as it was read. The reader takes one CR before the line end for part of it, so a
// line that ends in CR gets one more.
void AppendKeptLine(std::string& out, const std::string& line)
{
    out += line;
    out += !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
}

void AppendSection(std::string& out, const Key& key, const std::string& path, bool isRoot)
{
    if (key.values.empty() && key.kept.empty() && (!key.subkeys.empty() || isRoot))
        return;  // the key follows from the paths of its subkeys
    out += "\n[";
    out += path;
    out += "]\n";
    for (const Value& v : key.values)
        AppendValue(out, v);
    for (const std::string& line : key.kept)
        AppendKeptLine(out, line);
}

// Every key in name order, depth first, with a stack of its own: a hive may be deep.
void AppendTree(std::string& out, const Key& root)
{
    struct Level {
        const Key* key;
        size_t next;      // the subkey to visit next
        size_t pathSize;  // the length of path at this key
    };
    std::string path;
    std::vector<Level> stack{{&root, 0, 0}};
    AppendSection(out, root, path, true);
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.key->subkeys.size()) {
            stack.pop_back();
            continue;
        }
        const Key& sub = *top.key->subkeys[top.next++];
        path.resize(top.pathSize);
        if (stack.size() > 1)
            path += '\\';
        AppendKeyName(path, sub.name);
        AppendSection(out, sub, path, false);
        stack.push_back({&sub, 0, path.size()});
    }
}

// ---- reading ----

bool ReadQuoted(std::string_view& in, std::string& out)
{
    if (in.empty() || in.front() != '"')
        return false;
    out.clear();
    size_t i = 1;
    while (i < in.size()) {
        char c = in[i++];
        if (c == '"') {
            in.remove_prefix(i);
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= in.size())
            return false;
        char e = in[i++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            int hi = i < in.size() ? HexDigit(in[i]) : -1;
            int lo = i + 1 < in.size() ? HexDigit(in[i + 1]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi << 4 | lo);
            i += 2;
            break;
        }
        case '\\':
        case '"': out += e; break;
        default: return false;  // an escape of no meaning: the text is not what its writer meant
        }
    }
    return false;
}

bool ReadHexBytes(std::string_view in, std::string& out)
{
    out.clear();
    while (!in.empty()) {
        if (in.size() < 2 || HexDigit(in[0]) < 0 || HexDigit(in[1]) < 0)
            return false;
        out += char(HexDigit(in[0]) << 4 | HexDigit(in[1]));
        in.remove_prefix(2);
        if (!in.empty()) {
            if (in.front() != ',' || in.size() == 1)
                return false;  // a comma is followed by a byte: a list that ends in one was cut
            in.remove_prefix(1);
        }
    }
    return true;
}

bool ReadValue(std::string_view line, Value& v)
{
    if (!line.empty() && line.front() == '@') {
        v.name.clear();
        line.remove_prefix(1);
    } else if (!ReadQuoted(line, v.name) || v.name.size() > kMaxValueNameLength) {
        return false;
    }
    if (line.empty() || line.front() != '=')
        return false;
    line.remove_prefix(1);
    auto starts = [&](std::string_view prefix) {
        if (line.substr(0, prefix.size()) != prefix)
            return false;
        line.remove_prefix(prefix.size());
        return true;
    };
    std::string text;
    if (!line.empty() && line.front() == '"') {
        v.type = REG_SZ;
        if (!ReadQuoted(line, text) || !line.empty())
            return false;
        v.data = text + '\0';
    } else if (starts("expand:")) {
        v.type = REG_EXPAND_SZ;
        if (!ReadQuoted(line, text) || !line.empty())
            return false;
        v.data = text + '\0';
    } else if (starts("multi:")) {
        v.type = REG_MULTI_SZ;
        v.data.clear();
        while (!line.empty()) {
            if (!ReadQuoted(line, text))
                return false;
            v.data += text + '\0';
            if (!line.empty()) {
                if (line.front() != ',' || line.size() == 1)
                    return false;
                line.remove_prefix(1);
            }
        }
        v.data += '\0';
    } else if (starts("dword:")) {
        v.type = REG_DWORD;
        if (line.empty() || line.size() > 8)
            return false;
        uint32_t n = 0;
        for (char c : line) {
            if (HexDigit(c) < 0)
                return false;
            n = n << 4 | uint32_t(HexDigit(c));
        }
        v.data = std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    } else if (starts("hex:")) {
        v.type = REG_BINARY;
        return ReadHexBytes(line, v.data);
    } else if (starts("hex(")) {
        size_t close = line.find("):");
        if (close == 0 || close == std::string_view::npos || close > 8)
            return false;
        uint32_t type = 0;
        for (char c : line.substr(0, close)) {
            if (HexDigit(c) < 0)
                return false;
            type = type << 4 | uint32_t(HexDigit(c));
        }
        v.type = type;
        return ReadHexBytes(line.substr(close + 2), v.data);
    } else {
        return false;
    }
    return true;
}

bool ReadKeyPath(std::string_view inner, std::vector<std::string>& path)
{
    path.clear();
    if (inner.empty())
        return true;  // the hive's own key
    std::string name;
    for (size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == '\\') {
            if (name.empty() || name.size() > kMaxKeyNameLength || path.size() == kMaxKeyDepth)
                return false;
            path.push_back(std::move(name));
            name.clear();
        } else if (inner[i] == '%') {
            int hi = i + 1 < inner.size() ? HexDigit(inner[i + 1]) : -1;
            int lo = i + 2 < inner.size() ? HexDigit(inner[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            name += char(hi << 4 | lo);
            i += 2;
        } else {
            name += inner[i];
        }
    }
    return true;
}

// A line of the file as the log shows it: control bytes as \xHH, cut at limit bytes.
std::string Printable(std::string_view line, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < line.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    if (line.size() > limit)
        out += "...";
    return out;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// ---- keys ----

Key::~Key()
{
    std::vector<std::unique_ptr<Key>> pending = std::move(subkeys);
    while (!pending.empty()) {
        std::unique_ptr<Key> key = std::move(pending.back());
        pending.pop_back();
        for (auto& sub : key->subkeys)
            pending.push_back(std::move(sub));
        key->subkeys.clear();
    }  // each key goes with no subkeys left under it
}

Key* Key::FindSubkey(std::string_view n) const
{
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                               [](const std::unique_ptr<Key>& k, std::string_view x) { return LessNoCase(k->name, x); });
    return it != subkeys.end() && EqualNoCase((*it)->name, n) ? it->get() : nullptr;
}

Key* Key::AddSubkey(std::string_view n, bool& created)
{
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                               [](const std::unique_ptr<Key>& k, std::string_view x) { return LessNoCase(k->name, x); });
    if (it != subkeys.end() && EqualNoCase((*it)->name, n)) {
        created = false;
        return it->get();
    }
    auto key = std::make_unique<Key>();
    key->name = std::string(n);
    created = true;
    return subkeys.insert(it, std::move(key))->get();
}

bool Key::RemoveSubkey(std::string_view n)
{
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (EqualNoCase((*it)->name, n)) {
            subkeys.erase(it);
            return true;
        }
    }
    return false;
}

Value* Key::FindValue(std::string_view n)
{
    for (Value& v : values)
        if (EqualNoCase(v.name, n))
            return &v;
    return nullptr;
}

const Value* Key::FindValue(std::string_view n) const
{
    return const_cast<Key*>(this)->FindValue(n);
}

Key* FindKey(Key& root, const std::vector<std::string>& path)
{
    Key* key = &root;
    for (const std::string& name : path) {
        key = key->FindSubkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

const char* HiveName(Hive hive)
{
    return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string FormatHive(const Key& root, Hive hive)
{
    std::string out = "; The registry hive ";
    out += HiveName(hive);
    out += " of this machine, kept by the layer.\n"
           "; A key is a line [path], followed by its values; see the layer's registry store.\n";
    AppendTree(out, root);
    if (!root.keptBlocks.empty())
        out += '\n';
    for (const std::string& line : root.keptBlocks)
        AppendKeptLine(out, line);
    out += root.keptTail;
    return out;
}

namespace {

// A value name as the registry compares it: ASCII letters without regard to case.
std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

}  // namespace

void ParseHive(std::string_view text, Key& root, HiveReport& report)
{
    root = Key();
    report = HiveReport();
    uint64_t hash = 14695981039346656037ull;
    Key* current = &root;
    bool inBlock = false;  // under a key line that could not be read
    std::vector<std::string> path;
    std::unordered_map<const Key*, std::unordered_map<std::string, size_t>> valueIndex;
    int number = 0;
    auto bad = [&](std::string_view line) {
        if (!report.badLines++) {
            report.firstBadLine = number;
            report.firstBad = std::string(line);
        }
        for (char c : line)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        hash = (hash ^ '\n') * 1099511628211ull;
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        bool ended = nl != std::string_view::npos;
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(ended ? nl + 1 : text.size());
        ++number;
        if (ended && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);  // CR LF; a CR at the very end of the file is the line's own
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() == ']' && line.size() >= 2 && ReadKeyPath(line.substr(1, line.size() - 2), path)) {
                current = &root;
                bool created = false;
                for (const std::string& name : path)
                    current = current->AddSubkey(name, created);
                inBlock = false;
                continue;
            }
            bad(line);
            root.keptBlocks.emplace_back(line);
            inBlock = true;
            continue;
        }
        Value v;
        if (!ended) {
            // The file ends inside this line: whatever it says, it may have been cut short.
            bad(line);
            root.keptTail = std::string(line);
        } else if (inBlock) {
            bad(line);
            root.keptBlocks.emplace_back(line);
        } else if (!ReadValue(line, v)) {
            bad(line);
            current->kept.emplace_back(line);
        } else {
            // A value named again takes the earlier one's place. The names are looked up in an
            // index of the parse's own: a key of many values is read in linear time.
            auto& names = valueIndex[current];
            if (names.empty() && !current->values.empty()) {
                for (size_t i = 0; i < current->values.size(); ++i)
                    names.emplace(FoldedName(current->values[i].name), i);
            }
            auto [at, added] = names.emplace(FoldedName(v.name), current->values.size());
            if (added)
                current->values.push_back(std::move(v));
            else
                current->values[at->second] = std::move(v);
        }
    }
    report.hash = report.badLines ? hash : 0;
}

// ---- the store ----

Store& Store::Get()
{
    static Store* store = [] {
        auto* s = new Store;  // never destroyed: keys may be used while the process exits
        OnMachineRootChanged([s] { s->Reset(); });
        return s;
    }();
    return *store;
}

void Store::Reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (HiveState& h : hives_) {
        if (h.fd >= 0)
            ::close(h.fd);
        h = HiveState();
    }
}

std::string Store::MakeFolder()
{
    std::string folder = MachineRoot() + "/registry";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

Store::HiveState& Store::Refresh(Hive hive)
{
    HiveState& h = hives_[int(hive)];
    std::string path = MachineRoot() + "/registry/" + HiveName(hive) + ".reg";
    struct stat now {};
    bool exists = ::stat(path.c_str(), &now) == 0;
    if (h.loaded && h.path == path && (exists ? h.fd >= 0 && SameFile(now, h.st) : h.fd < 0))
        return h;
    if (h.fd >= 0)
        ::close(h.fd);
    h.fd = -1;
    h.root = Key();
    h.path = path;
    h.st = {};
    h.loaded = true;
    h.unreadable = false;
    // A link or anything but a plain file in the hive's place is not read through.
    int fd = OpenRootFile(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {  // there, but closed to us: not an empty hive to write over
            h.loaded = false;
            h.unreadable = true;
        }
        return h;  // no file: an empty hive
    }
    std::string text;
    if (!ReadAll(fd, text)) {
        // Read again next time; meanwhile nothing may be written over what could not be read.
        DebugLog("registry: cannot read " + path);
        ::close(fd);
        h.loaded = false;
        h.unreadable = true;
        return h;
    }
    ::fstat(fd, &h.st);
    h.fd = fd;
    HiveReport report;
    ParseHive(text, h.root, report);
    // Once for each damage this process meets, not at every re-read of the same file.
    if (report.badLines && report.hash != h.loggedDamage) {
        h.loggedDamage = report.hash;
        DebugLog("registry: " + std::to_string(report.badLines) + " lines of " + path +
                 " cannot be read and are kept as they are; the first, line " + std::to_string(report.firstBadLine) +
                 ": " + Printable(report.firstBad, 200));
    }
    return h;
}

bool Store::Save(Hive hive)
{
    HiveState& h = hives_[int(hive)];
    DWORD error = 0;
    // The hives are files of the system drive, as on Windows.
    if (!ReplaceFileOnDrive('C', h.path, FormatHive(h.root, hive), error)) {
        h.loaded = false;  // the file still holds the old state: read it again next time
        return false;
    }
    // Hold the file just written; no other writer can have replaced it while the lock is held.
    if (h.fd >= 0)
        ::close(h.fd);
    h.fd = OpenRootFile(h.path, O_RDONLY | O_NONBLOCK);
    if (h.fd < 0 || ::fstat(h.fd, &h.st) != 0)
        h.loaded = false;
    return true;
}

FILETIME Store::WriteTime(Hive hive)
{
    std::lock_guard<std::mutex> guard(lock_);
    HiveState& h = Refresh(hive);
    FILETIME ft{0, 0};
    if (h.fd < 0)
        return ft;
    // 100-nanosecond intervals since 1601-01-01.
    uint64_t t = (uint64_t(h.st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(h.st.st_mtim.tv_nsec) / 100;
    ft.dwLowDateTime = DWORD(t);
    ft.dwHighDateTime = DWORD(t >> 32);
    return ft;
}

LONG Store::Flush(Hive hive)
{
    std::lock_guard<std::mutex> guard(lock_);
    HiveState& h = Refresh(hive);
    if (h.fd >= 0)
        ::fsync(h.fd);
    return ERROR_SUCCESS;
}

}  // namespace win32::detail::registry
