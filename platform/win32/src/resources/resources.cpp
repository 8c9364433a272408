// The resource tables of the modules, FindResource and the rest, LoadString.
//
// Each module's compiled scripts register one table per generated source (win32x/resources.h)
// while the module's statics are made, and go again with them; the data lies in the module's
// image, so an HRSRC is the address of its table entry and LoadResource answers the data's
// address.
#include <win32/libloaderapi.h>
#include <win32/resapi.h>
#include <win32/winerror.h>
#include <win32x/resources.h>
#include <win32x/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <strings.h>


namespace win32::detail {
namespace {

// A borrowed view of one registered table. The entries are not copied, since their addresses serve
// as the HRSRC handles.
struct Table {
    const ResourceEntry* entries;
    size_t count;
};

// Made on first use, because declarations in other source files may register during static
// initialisation, before statics of this file would be ready.
std::mutex& TablesLock()
{
    static std::mutex* lock = new std::mutex;  // never destroyed: tables go at exit
    return *lock;
}

// Module base (its HMODULE) to its tables.
std::map<uintptr_t, std::vector<Table>>& Tables()
{
    // Left alive for the same reason as the lock: the destructors of declarations still use the
    // map at exit.
    static auto* tables = new std::map<uintptr_t, std::vector<Table>>;
    return *tables;
}

// Gives the load address of the module that holds the address, or 0 when the address is null or
// the loader knows no such module.
uintptr_t BaseOf(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// A null module means the program. Any other handle is used as the map key unchanged, so it has to
// equal the base that BaseOf found at registration.
uintptr_t ModuleBase(HMODULE module)
{
    return module ? reinterpret_cast<uintptr_t>(module) : reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
}

// A type or name as the caller gives it: an ordinal (MAKEINTRESOURCE or "#123") or a text.
struct Key {
    // isName tells which of the other two fields counts. The name is the caller's pointer and must
    // outlive the key.
    bool isName = false;
    WORD ordinal = 0;
    const char* name = nullptr;

    explicit Key(LPCSTR p)
    {
        if (IS_INTRESOURCE(p)) {
            ordinal = LOWORD(reinterpret_cast<ULONG_PTR>(p));
            return;
        }
        if (p[0] == '#') {
            char* end = nullptr;
            unsigned long v = strtoul(p + 1, &end, 10);
            // Only a complete decimal number that fits a WORD is an ordinal: "#123" is 123, while
            // "#", "#12x" and "#70000" stay names.
            if (end != p + 1 && *end == '\0' && v <= 0xFFFF) {
                ordinal = static_cast<WORD>(v);
                return;
            }
        }
        isName = true;
        name = p;
    }
    // A null entryName marks an entry with an ordinal, so ordinal 5 does not match an entry named
    // "5". Names compare without regard to case.
    bool Matches(const char* entryName, WORD entryId) const
    {
        if (isName)
            return entryName && strcasecmp(entryName, name) == 0;
        return !entryName && entryId == ordinal;
    }
};

// How far a search got before it failed; SetMissError turns it into the last error.
enum class Miss { None, NoData, NoType, NoName, NoLanguage };

// The entry of a module for a type and name in a list of languages (then any language, when
// anyLanguage). The tables lock is held.
const ResourceEntry* Lookup(uintptr_t base, const Key& type, const Key& name, const std::vector<LANGID>& order,
                            bool anyLanguage, Miss& miss)
{
    auto it = Tables().find(base);
    if (it == Tables().end()) {
        miss = Miss::NoData;
        return nullptr;
    }
    // Matches are gathered from all tables of the module before a language is chosen, as the
    // translations of one resource may be registered by different sources.
    std::vector<const ResourceEntry*> candidates;
    bool typeSeen = false;
    for (const Table& t : it->second)
        for (size_t i = 0; i < t.count; ++i) {
            const ResourceEntry& e = t.entries[i];
            if (!e.data && !e.size && !e.typeName && !e.typeId)
                continue;  // the placeholder of an empty table
            if (!type.Matches(e.typeName, e.typeId))
                continue;
            // Remembered so that a missing name can be told from a missing type.
            typeSeen = true;
            if (name.Matches(e.name, e.id))
                candidates.push_back(&e);
        }
    if (candidates.empty()) {
        miss = typeSeen ? Miss::NoName : Miss::NoType;
        return nullptr;
    }
    // The language list is the outer loop, so a preferred language wins wherever its entry stands.
    // Between entries of the same language, the one registered first wins.
    for (LANGID lang : order)
        for (const ResourceEntry* e : candidates)
            if (e->language == lang)
                return e;
    // The lowest language id makes the choice independent of the registration order of different
    // languages. The list is not empty here, so min_element gives a real element.
    if (anyLanguage)
        return *std::min_element(candidates.begin(), candidates.end(),
                                 [](const ResourceEntry* a, const ResourceEntry* b) { return a->language < b->language; });
    miss = Miss::NoLanguage;
    return nullptr;
}

// Miss::None leaves the last error as it was.
void SetMissError(Miss miss)
{
    switch (miss) {
    case Miss::NoData: SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND); break;
    case Miss::NoType: SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND); break;
    case Miss::NoName: SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); break;
    case Miss::NoLanguage: SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND); break;
    case Miss::None: break;
    }
}

// True when the handle is an entry of a registered table (the tables lock is held).
bool IsEntry(const ResourceEntry* e)
{
    // The handle is only compared with the address ranges and not read, so a stale or foreign one
    // can be refused without touching its memory.
    for (auto& [base, tables] : Tables())
        for (const Table& t : tables)
            if (e >= t.entries && e < t.entries + t.count)
                return true;
    return false;
}

// Language 0 means the machine's order and then any language at all; a given language is tried in
// three steps without that last resort. For 0x0409 these are 0x0409, 0x0009 and 0x0000. The entry
// is returned after the lock is released and stays usable only while its module is loaded.
const ResourceEntry* Find(HMODULE module, LPCSTR type, LPCSTR name, LANGID language)
{
    // MAKEINTRESOURCE(0) is a null pointer too, so ordinal 0 is refused here.
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Key typeKey(type), nameKey(name);
    std::vector<LANGID> order;
    bool any = language == 0;
    if (any)
        order = ResourceLanguageOrder(MachineLanguage());
    else
        order = {language, static_cast<LANGID>(language & 0x3FF), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
    // Resolved before the lock is taken, so that GetModuleHandleA does not run while the tables
    // are held.
    uintptr_t base = ModuleBase(module);
    Miss miss = Miss::None;
    std::lock_guard<std::mutex> guard(TablesLock());
    const ResourceEntry* e = Lookup(base, typeKey, nameKey, order, any, miss);
    if (!e)
        SetMissError(miss);
    return e;
}

}  // namespace

// dso may be any address inside the registering module, as BaseOf maps it to the module's base.
// The entries must stay in place for the life of this object.
ResourceDeclaration::ResourceDeclaration(void* dso, const ResourceEntry* entries, size_t count)
    : dso_(dso), entries_(entries)
{
    uintptr_t base = BaseOf(dso);  // asked of the dynamic loader before the lock is taken
    std::lock_guard<std::mutex> guard(TablesLock());
    Tables()[base].push_back({entries, count});
}

ResourceDeclaration::~ResourceDeclaration()
{
    std::lock_guard<std::mutex> guard(TablesLock());
    for (auto it = Tables().begin(); it != Tables().end(); ++it) {
        auto& tables = it->second;
        // The table is found by its entries pointer and not by the module base, so the dynamic
        // loader need not be asked while a module is going away.
        tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const Table& t) { return t.entries == entries_; }),
                     tables.end());
        // A module without tables leaves the map, so later searches report
        // ERROR_RESOURCE_DATA_NOT_FOUND for it. The erase invalidates the iterator, so the loop
        // has to end here.
        if (tables.empty()) {
            Tables().erase(it);
            break;
        }
    }
}

// Gives the languages to try, best first, each once. The mask 0x3FF keeps the primary language.
// For 0x0409 the result is 0x0409, 0x0009, 0x0000, 0x0400, 0x0800; the closing US English entry is
// dropped as a duplicate.
std::vector<LANGID> ResourceLanguageOrder(LANGID machineLanguage)
{
    const LANGID candidates[] = {machineLanguage,
                                 static_cast<LANGID>(machineLanguage & 0x3FF),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
                                 MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
    std::vector<LANGID> order;
    for (LANGID l : candidates)
        if (std::find(order.begin(), order.end(), l) == order.end())
            order.push_back(l);
    return order;
}

bool LoadModuleString(HINSTANCE module, UINT id, std::string& text)
{
    // Strings are stored in blocks of 16, numbered from 1: id 100 is in block (100 >> 4) + 1 = 7,
    // at place 100 & 15 = 4.
    const ResourceEntry* e = Find(module, RT_STRING, MAKEINTRESOURCE((id >> 4) + 1), 0);
    if (!e)
        return false;
    const BYTE* p = static_cast<const BYTE*>(e->data);
    size_t size = e->size, at = 0;
    // The strings have no index, so the ones before the wanted place must be stepped over by their
    // length. Each starts with a little-endian 16-bit count, taken here as bytes.
    for (UINT k = 0; k < 16; ++k) {
        if (at + 2 > size)
            return false;
        size_t n = p[at] | (p[at + 1] << 8);
        at += 2;
        if (at + n > size)
            return false;
        if (k == (id & 15)) {
            // A block holds all 16 places, so an id that was not defined shows up as a string of
            // length 0 and is reported as missing.
            if (n == 0) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return false;
            }
            text.assign(reinterpret_cast<const char*>(p + at), n);
            return true;
        }
        at += n;
    }
    return false;
}

// Reads the byte layout that WriteDialogTemplate produces, so the two must change together. out is
// overwritten even on failure and may then be partly filled; use it only when the result is true.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    size_t at = 0;
    bool ok = p != nullptr;
    // Once a read does not fit, ok stays false and the later readers give 0 or an empty text
    // without moving on. This lets the fields be read in a row with one check at the end.
    auto need = [&](size_t n) { ok = ok && at + n <= size; return ok; };
    auto u8 = [&]() -> BYTE { return need(1) ? p[at++] : 0; };
    auto u16 = [&]() -> WORD { if (!need(2)) return 0; WORD v = static_cast<WORD>(p[at] | (p[at + 1] << 8)); at += 2; return v; };
    // The low word is read in a statement of its own, because the operands of | have no fixed
    // order of evaluation.
    auto u32 = [&]() -> DWORD { DWORD lo = u16(); return lo | (static_cast<DWORD>(u16()) << 16); };
    auto text = [&]() -> std::string {
        if (!ok)
            return {};
        const void* end = memchr(p + at, 0, size - at);
        if (!end) {
            ok = false;
            return {};
        }
        size_t n = static_cast<const BYTE*>(end) - (p + at);
        std::string s(reinterpret_cast<const char*>(p + at), n);
        at += n + 1;
        return s;
    };
    // A name or ordinal: 0 none, 0xFF and an ordinal, or a text.
    auto szOrOrd = [&](WORD& ordinal, std::string& name, bool* isOrdinal = nullptr) {
        if (!need(1))
            return;
        if (p[at] == 0) {
            ++at;
        } else if (p[at] == 0xFF) {
            ++at;
            ordinal = u16();
            if (isOrdinal)
                *isOrdinal = true;
        } else {
            name = text();
        }
    };
    out = DialogTemplate{};
    // Null or too short data reads as 0 and is refused here as well.
    if (u16() != 1)
        return false;
    out.extended = u16() != 0;
    out.helpId = u32();
    out.exStyle = u32();
    out.style = u32();
    WORD count = u16();
    // The cast through short brings back the sign: 0xFFFB is -5.
    out.x = static_cast<short>(u16());
    out.y = static_cast<short>(u16());
    out.cx = static_cast<short>(u16());
    out.cy = static_cast<short>(u16());
    szOrOrd(out.menuOrdinal, out.menuName);
    szOrOrd(out.classOrdinal, out.className);
    out.caption = text();
    // The font fields are present only with this style bit; reading or skipping them wrongly would
    // shift everything after them.
    if (out.style & DS_SETFONT) {
        out.hasFont = true;
        out.pointSize = u16();
        out.weight = u16();
        out.italic = u8();
        out.charset = u8();
        out.face = text();
    }
    // Testing ok keeps a count larger than the data from adding thousands of blank items.
    for (WORD i = 0; ok && i < count; ++i) {
        DialogItemTemplate item;
        item.helpId = u32();
        item.exStyle = u32();
        item.style = u32();
        item.x = static_cast<short>(u16());
        item.y = static_cast<short>(u16());
        item.cx = static_cast<short>(u16());
        item.cy = static_cast<short>(u16());
        item.id = u32();
        szOrOrd(item.classOrdinal, item.className);
        szOrOrd(item.textOrdinal, item.text, &item.hasTextOrdinal);
        WORD extra = u16();
        if (need(extra)) {
            item.creationData.assign(p + at, p + at + extra);
            at += extra;
        }
        out.items.push_back(std::move(item));
    }
    // Bytes left over are a failure too: the template must fill the data exactly.
    return ok && at == size;
}

std::vector<BYTE> WriteDialogTemplate(const DialogTemplate& t)
{
    std::vector<BYTE> out;
    auto u8 = [&](BYTE v) { out.push_back(v); };
    auto u16 = [&](WORD v) { out.push_back(static_cast<BYTE>(v & 0xFF)); out.push_back(static_cast<BYTE>(v >> 8)); };
    auto u32 = [&](DWORD v) { u16(static_cast<WORD>(v & 0xFFFF)); u16(static_cast<WORD>(v >> 16)); };
    auto text = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); out.push_back(0); };
    // An ordinal wins over a name, and no name at all is a single 0 byte, which the parser reads
    // as none.
    auto szOrOrd = [&](WORD ordinal, const std::string& name, bool isOrdinal) {
        if (isOrdinal) {
            u8(0xFF);
            u16(ordinal);
        } else if (name.empty()) {
            u8(0);
        } else {
            text(name);
        }
    };
    u16(1);
    u16(t.extended ? 1 : 0);
    u32(t.helpId);
    u32(t.exStyle);
    // The bit is set from hasFont because it is what tells the parser to expect the font fields.
    u32(t.style | (t.hasFont ? DS_SETFONT : 0));
    u16(static_cast<WORD>(t.items.size()));
    u16(static_cast<WORD>(t.x));
    u16(static_cast<WORD>(t.y));
    u16(static_cast<WORD>(t.cx));
    u16(static_cast<WORD>(t.cy));
    szOrOrd(t.menuOrdinal, t.menuName, t.menuOrdinal != 0);
    szOrOrd(t.classOrdinal, t.className, t.classOrdinal != 0);
    text(t.caption);
    if (t.hasFont) {
        u16(t.pointSize);
        u16(t.weight);
        u8(t.italic);
        u8(t.charset);
        text(t.face);
    }
    for (const DialogItemTemplate& item : t.items) {
        u32(item.helpId);
        u32(item.exStyle);
        u32(item.style);
        u16(static_cast<WORD>(item.x));
        u16(static_cast<WORD>(item.y));
        u16(static_cast<WORD>(item.cx));
        u16(static_cast<WORD>(item.cy));
        u32(item.id);
        szOrOrd(item.classOrdinal, item.className, item.classOrdinal != 0);
        // Here the flag decides and not the value, so a text ordinal of 0 survives; for menus and
        // classes 0 means that there is none.
        szOrOrd(item.textOrdinal, item.text, item.hasTextOrdinal);
        u16(static_cast<WORD>(item.creationData.size()));
        out.insert(out.end(), item.creationData.begin(), item.creationData.end());
    }
    return out;
}

}  // namespace win32::detail

using namespace win32::detail;

// Name and type come here in the opposite order to FindResourceExA and Find.
WIN32_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(Find(hModule, lpType, lpName, 0)));
}

// Language 0 makes this the same search as FindResourceA.
WIN32_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage)
{
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(Find(hModule, lpType, lpName, wLanguage)));
}

// The module is not consulted, since the entry's address alone identifies the resource. The answer
// points at the data itself, so it is neither freed nor valid after the module is unloaded.
WIN32_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    const auto* e = reinterpret_cast<const ResourceEntry*>(hResInfo);
    std::lock_guard<std::mutex> guard(TablesLock());
    if (!e || !IsEntry(e)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty resource still answers an address: the caller tells it by its size.
    return const_cast<void*>(e->data ? e->data : static_cast<const void*>(e));
}

WIN32_API LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    // LoadResource has already given the address, so it passes through, null included.
    return hResData;
}

// 0 is also the size of an empty resource; only a bad handle sets ERROR_INVALID_HANDLE with it.
WIN32_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    const auto* e = reinterpret_cast<const ResourceEntry*>(hResInfo);
    std::lock_guard<std::mutex> guard(TablesLock());
    if (!e || !IsEntry(e)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

WIN32_API BOOL WINAPI FreeResource(HGLOBAL hResData)
{
    return FALSE;  // nothing was allocated: the data lies in the module
}

// Returns the bytes copied without the terminator. When the string is not found, the buffer
// becomes an empty string.
WIN32_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (!LoadModuleString(hInstance, uID, text)) {
        lpBuffer[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminator. With a buffer of 5 and "abc" plus a two-byte character,
    // n starts at 4, in the middle of that character, and drops to 3.
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    // Never half a character: back up to the start of the one that does not fit.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}
