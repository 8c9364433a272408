#include "registry/store.h"

#include <win32x/machine.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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
        if (c < 0x20 || c == 0x7F || c == '%') {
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

void AppendKey(std::string& out, const Key& key, std::string& path, bool isRoot)
{
    if (!key.values.empty() || (key.subkeys.empty() && !isRoot)) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const Value& v : key.values)
            AppendValue(out, v);
    }
    for (const auto& sub : key.subkeys) {
        size_t mark = path.size();
        if (!isRoot)
            path += '\\';
        AppendKeyName(path, sub->name);
        AppendKey(out, *sub, path, false);
        path.resize(mark);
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
        default: out += e;  // \\ and \"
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
            if (in.front() != ',')
                return false;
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
    } else if (!ReadQuoted(line, v.name)) {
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
                if (line.front() != ',')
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
            if (name.empty())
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

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// ---- keys ----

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
    std::string path;
    AppendKey(out, root, path, true);
    return out;
}

void ParseHive(std::string_view text, Key& root, int& badLines)
{
    root.values.clear();
    root.subkeys.clear();
    badLines = 0;
    Key* current = &root;
    std::vector<std::string> path;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2 || !ReadKeyPath(line.substr(1, line.size() - 2), path)) {
                ++badLines;
                continue;
            }
            current = &root;
            bool created = false;
            for (const std::string& name : path)
                current = current->AddSubkey(name, created);
            continue;
        }
        Value v;
        if (!ReadValue(line, v)) {
            ++badLines;
            continue;
        }
        if (Value* old = current->FindValue(v.name))
            *old = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    int bad = 0;
    ParseHive(text, h.root, bad);
    if (bad)
        DebugLog("registry: " + std::to_string(bad) + " unreadable lines passed over in " + path);
    return h;
}

bool Store::Save(Hive hive)
{
    HiveState& h = hives_[int(hive)];
    DWORD error = 0;
    if (!ReplaceFileContents(h.path, FormatHive(h.root, hive), error)) {
        h.loaded = false;  // the file still holds the old state: read it again next time
        return false;
    }
    // Hold the file just written; no other writer can have replaced it while the lock is held.
    if (h.fd >= 0)
        ::close(h.fd);
    h.fd = ::open(h.path.c_str(), O_RDONLY | O_CLOEXEC);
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
