// The registry functions over the file-backed store. An open key is a handle of the layer's
// handle table naming a hive and a path; every call looks the path up afresh, so a key deleted
// by another process (or another handle) answers ERROR_KEY_DELETED.
#include <win32/winreg.h>

#include <win32/winerror.h>
#include <win32test/registry.h>
#include <win32x/handles.h>
#include <win32x/inifile.h>
#include <win32x/sysinfo.h>

#include "registry/store.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>

namespace win32::detail::registry {
namespace {

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;

class OpenKey : public KernelObject {
public:
    OpenKey(Hive h, std::vector<std::string> p, REGSAM a) : hive(h), path(std::move(p)), access(a) {}
    const char* typeName() const override { return "key"; }
    const Hive hive;
    const std::vector<std::string> path;  // names as stored
    const REGSAM access;
};

// What a key handle names. The predefined keys have every right; the classes root is the
// "SOFTWARE\Classes" key of the local machine and is there even before anything was written.
struct KeyRef {
    Hive hive = Hive::LocalMachine;
    std::vector<std::string> path;
    REGSAM access = KEY_ALL_ACCESS;
    bool predefined = false;
};

bool IsPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS ||
           key == HKEY_PERFORMANCE_DATA || key == HKEY_CURRENT_CONFIG || key == HKEY_DYN_DATA;
}

// Keys that tests make fail to open or be created: hive, path in lower case, the error.
struct KeyFailure {
    Hive hive;
    std::string path;
    LONG error;
};
std::mutex g_failureLock;
std::vector<KeyFailure> g_failures;

std::string LowerPath(const std::vector<std::string>& names)
{
    std::string p;
    for (const std::string& n : names) {
        if (!p.empty())
            p += '\\';
        for (char c : n)
            p += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return p;
}

LONG InjectedFailure(Hive hive, const std::vector<std::string>& path)
{
    std::lock_guard<std::mutex> g(g_failureLock);
    if (g_failures.empty())
        return ERROR_SUCCESS;
    std::string p = LowerPath(path);
    for (const KeyFailure& f : g_failures)
        if (f.hive == hive && f.path == p)
            return f.error;
    return ERROR_SUCCESS;
}

std::optional<KeyRef> Resolve(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return KeyRef{Hive::LocalMachine, {}, KEY_ALL_ACCESS, true};
    if (key == HKEY_CURRENT_USER)
        return KeyRef{Hive::CurrentUser, {}, KEY_ALL_ACCESS, true};
    if (key == HKEY_CLASSES_ROOT)
        return KeyRef{Hive::LocalMachine, {"SOFTWARE", "Classes"}, KEY_ALL_ACCESS, true};
    auto open = LookupHandleAs<OpenKey>(reinterpret_cast<HANDLE>(key));
    if (!open)
        return std::nullopt;
    return KeyRef{open->hive, open->path, open->access, false};
}

REGSAM EffectiveAccess(REGSAM sam)
{
    if (sam & (MAXIMUM_ALLOWED | kGenericAll))
        sam |= KEY_ALL_ACCESS;
    if (sam & kGenericRead)
        sam |= KEY_READ;
    if (sam & kGenericWrite)
        sam |= KEY_WRITE;
    if (sam & kGenericExecute)
        sam |= KEY_EXECUTE;
    return sam;
}

// "A\B\C" into names. An empty or null text is no name; a leading separator or an empty name
// between two separators is refused; one trailing separator is allowed.
bool SplitPath(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    if (!subKey || !*subKey)
        return true;
    std::string_view s(subKey);
    if (s.front() == '\\')
        return false;
    if (s.back() == '\\')
        s.remove_suffix(1);
    while (true) {
        size_t sep = s.find('\\');
        std::string_view name = s.substr(0, sep);
        if (name.empty())
            return false;
        names.emplace_back(name);
        if (sep == std::string_view::npos)
            return true;
        s.remove_prefix(sep + 1);
    }
}

const Key& EmptyKey()
{
    static const Key* empty = new Key;
    return *empty;
}

// The key a reference names in root: null when it was deleted. The base of a predefined key
// reads as an empty key until something is written there.
const Key* Locate(const Key& root, const KeyRef& ref)
{
    const Key* key = FindKey(const_cast<Key&>(root), ref.path);
    if (!key && ref.predefined)
        return &EmptyKey();
    return key;
}

Key* LocateForWrite(Key& root, const KeyRef& ref, bool& changed)
{
    if (!ref.predefined)
        return FindKey(root, ref.path);
    Key* key = &root;
    for (const std::string& name : ref.path) {
        bool created = false;
        key = key->AddSubkey(name, created);
        changed = changed || created;
    }
    return key;
}

HKEY NewHandle(Hive hive, std::vector<std::string> path, REGSAM access)
{
    return reinterpret_cast<HKEY>(AllocHandle(std::make_shared<OpenKey>(hive, std::move(path), access)));
}

// Copies data into a caller's buffer of *size bytes: the size query and ERROR_MORE_DATA of the
// value functions.
LONG CopyData(const std::string& data, LPBYTE buffer, LPDWORD size)
{
    if (!size)
        return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (buffer && *size < data.size()) {
        *size = DWORD(data.size());
        return ERROR_MORE_DATA;
    }
    if (buffer)
        std::memcpy(buffer, data.data(), data.size());
    *size = DWORD(data.size());
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of *chars characters with its terminator; *chars becomes its length.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD chars)
{
    if (*chars < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

// The checks that opening and creating share: the result pointer, the parent, the subkey's names.
LONG BeginOpen(HKEY hKey, LPCSTR lpSubKey, PHKEY result, std::optional<KeyRef>& ref, std::vector<std::string>& names)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!SplitPath(lpSubKey, names))
        return ERROR_BAD_PATHNAME;
    for (const std::string& name : names)
        if (name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

LONG OpenKeyEx(HKEY hKey, LPCSTR lpSubKey, REGSAM sam, PHKEY result)
{
    std::optional<KeyRef> ref;
    std::vector<std::string> names;
    if (LONG status = BeginOpen(hKey, lpSubKey, result, ref, names))
        return status;
    std::vector<std::string> path = ref->path;
    {
        std::vector<std::string> full = ref->path;
        full.insert(full.end(), names.begin(), names.end());
        if (LONG injected = InjectedFailure(ref->hive, full))
            return injected;
    }
    LONG status = Store::Get().Read(ref->hive, [&](const Key& root) -> LONG {
        const Key* key = Locate(root, *ref);
        if (!key)
            return ERROR_KEY_DELETED;
        for (const std::string& name : names) {
            key = key->FindSubkey(name);
            if (!key)
                return ERROR_FILE_NOT_FOUND;
            path.push_back(key->name);
        }
        return ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS)
        *result = NewHandle(ref->hive, std::move(path), EffectiveAccess(sam));
    return status;
}

LONG CreateKeyEx(HKEY hKey, LPCSTR lpSubKey, REGSAM sam, PHKEY result, LPDWORD disposition)
{
    std::optional<KeyRef> ref;
    std::vector<std::string> names;
    if (LONG status = BeginOpen(hKey, lpSubKey, result, ref, names))
        return status;
    // Opening an existing key changes nothing and needs no write.
    HKEY existing = nullptr;
    LONG status = OpenKeyEx(hKey, lpSubKey, sam, &existing);
    if (status == ERROR_SUCCESS) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        *result = existing;
        return ERROR_SUCCESS;
    }
    if (status != ERROR_FILE_NOT_FOUND)
        return status;
    if (!(ref->access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    if (ref->path.size() + names.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;  // no deeper than the registry's tree may go
    std::vector<std::string> path = ref->path;
    bool madeNew = false;
    status = Store::Get().Write(ref->hive, [&](Key& root, bool& changed) -> LONG {
        Key* key = LocateForWrite(root, *ref, changed);
        if (!key)
            return ERROR_KEY_DELETED;
        for (const std::string& name : names) {
            bool created = false;
            key = key->AddSubkey(name, created);
            madeNew = created;
            changed = changed || created;
            path.push_back(key->name);
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = madeNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(ref->hive, std::move(path), EffectiveAccess(sam));
    return ERROR_SUCCESS;
}

LONG SetValue(HKEY hKey, LPCSTR lpValueName, DWORD type, const BYTE* data, DWORD size)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (!data && size)
        return ERROR_NOACCESS;
    if (lpValueName && std::strlen(lpValueName) > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    Value v{lpValueName ? lpValueName : "", type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    return Store::Get().Write(ref->hive, [&](Key& root, bool& changed) -> LONG {
        Key* key = LocateForWrite(root, *ref, changed);
        if (!key)
            return ERROR_KEY_DELETED;
        if (Value* old = key->FindValue(v.name)) {
            if (old->type == v.type && old->data == v.data)
                return ERROR_SUCCESS;
            old->type = v.type;  // the name keeps the spelling it was made with
            old->data = std::move(v.data);
        } else {
            key->values.push_back(std::move(v));
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

}  // namespace
}  // namespace win32::detail::registry

using namespace win32::detail;
using namespace win32::detail::registry;

WIN32_API LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return OpenKeyEx(hKey, lpSubKey, samDesired, phkResult);
}

WIN32_API LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        // No subkey: the caller gets back the handle it gave.
        if (!Resolve(hKey))
            return ERROR_INVALID_HANDLE;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return OpenKeyEx(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);
}

WIN32_API LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                      REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                      PHKEY phkResult, LPDWORD lpdwDisposition)
{
    return CreateKeyEx(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
}

WIN32_API LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey)
        return RegOpenKeyA(hKey, lpSubKey, phkResult);
    return CreateKeyEx(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult, nullptr);
}

WIN32_API LONG WINAPI RegCloseKey(HKEY hKey)
{
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;  // a predefined key stays open
    if (!LookupHandleAs<OpenKey>(reinterpret_cast<HANDLE>(hKey)))
        return ERROR_INVALID_HANDLE;  // also any handle that is not a key's
    FreeHandle(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}

WIN32_API LONG WINAPI RegFlushKey(HKEY hKey)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    return Store::Get().Flush(ref->hive);
}

WIN32_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                       LPBYTE lpData, LPDWORD lpcbData)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::string name = lpValueName ? lpValueName : "";
    return Store::Get().Read(ref->hive, [&](const Key& root) -> LONG {
        const Key* key = Locate(root, *ref);
        if (!key)
            return ERROR_KEY_DELETED;
        const Value* v = key->FindValue(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (lpType)
            *lpType = v->type;
        return CopyData(v->data, lpData, lpcbData);
    });
}

WIN32_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                     const BYTE* lpData, DWORD cbData)
{
    return SetValue(hKey, lpValueName, dwType, lpData, cbData);
}

WIN32_API LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData)
{
    HKEY key = nullptr;
    LONG status = OpenKeyEx(hKey, lpSubKey, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    DWORD type = 0, size = lpcbData ? DWORD(*lpcbData) : 0;
    status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) {
        // Every key has a default text: a key without one gives the empty text.
        static const std::string empty(1, '\0');
        size = lpcbData ? DWORD(*lpcbData) : 0;
        status = CopyData(empty, reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
    }
    if (lpcbData)
        *lpcbData = LONG(size);
    return status;
}

WIN32_API LONG WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData)
{
    if (dwType != REG_SZ || !lpData)
        return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LONG status = CreateKeyEx(hKey, lpSubKey, KEY_SET_VALUE, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = SetValue(key, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(lpData), DWORD(std::strlen(lpData) + 1));
    RegCloseKey(key);
    return status;
}

WIN32_API LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string name = lpValueName ? lpValueName : "";
    return Store::Get().Write(ref->hive, [&](Key& root, bool& changed) -> LONG {
        Key* key = FindKey(root, ref->path);
        if (!key)
            return ref->predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (EqualNoCase(it->name, name)) {
                key->values.erase(it);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

WIN32_API LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    if (!SplitPath(lpSubKey, names))
        return ERROR_BAD_PATHNAME;
    std::vector<std::string> path = ref->path;
    path.insert(path.end(), names.begin(), names.end());
    // A predefined key itself cannot go (nor the classes root under it).
    if (path.empty() || (ref->predefined && names.empty()))
        return ERROR_ACCESS_DENIED;
    // NT deletes only a key without subkeys; 9x takes the whole tree.
    bool wholeTree = !MachineIsNT();
    return Store::Get().Write(ref->hive, [&](Key& root, bool& changed) -> LONG {
        if (!ref->predefined && !FindKey(root, ref->path))
            return ERROR_KEY_DELETED;
        std::vector<std::string> parentPath(path.begin(), path.end() - 1);
        Key* parent = FindKey(root, parentPath);
        Key* key = parent ? parent->FindSubkey(path.back()) : nullptr;
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        if (!key->subkeys.empty() && !wholeTree)
            return ERROR_ACCESS_DENIED;
        parent->RemoveSubkey(path.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

WIN32_API LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                    LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    LONG status = Store::Get().Read(ref->hive, [&](const Key& root) -> LONG {
        const Key* key = Locate(root, *ref);
        if (!key)
            return ERROR_KEY_DELETED;
        if (dwIndex >= key->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        return CopyName(key->subkeys[dwIndex]->name, lpName, lpcchName);
    });
    if (status != ERROR_SUCCESS)
        return status;
    // Keys have no class names here.
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = '\0';
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = Store::Get().WriteTime(ref->hive);
    return ERROR_SUCCESS;
}

WIN32_API LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName)
{
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

WIN32_API LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                    LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Store::Get().Read(ref->hive, [&](const Key& root) -> LONG {
        const Key* key = Locate(root, *ref);
        if (!key)
            return ERROR_KEY_DELETED;
        if (dwIndex >= key->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = key->values[dwIndex];
        LONG status = CopyName(v.name, lpValueName, lpcchValueName);
        if (status != ERROR_SUCCESS)
            return status;
        if (lpType)
            *lpType = v.type;
        return CopyData(v.data, lpData, lpcbData);
    });
}

WIN32_API LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                       LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                       LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                       LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (lpClass && lpcchClass && *lpcchClass == 0)
        return ERROR_MORE_DATA;
    LONG status = Store::Get().Read(ref->hive, [&](const Key& root) -> LONG {
        const Key* key = Locate(root, *ref);
        if (!key)
            return ERROR_KEY_DELETED;
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const auto& sub : key->subkeys)
            maxSub = std::max<DWORD>(maxSub, DWORD(sub->name.size()));
        for (const Value& v : key->values) {
            maxName = std::max<DWORD>(maxName, DWORD(v.name.size()));
            maxData = std::max<DWORD>(maxData, DWORD(v.data.size()));
        }
        if (lpcSubKeys)
            *lpcSubKeys = DWORD(key->subkeys.size());
        if (lpcbMaxSubKeyLen)
            *lpcbMaxSubKeyLen = maxSub;
        if (lpcValues)
            *lpcValues = DWORD(key->values.size());
        if (lpcbMaxValueNameLen)
            *lpcbMaxValueNameLen = maxName;
        if (lpcbMaxValueLen)
            *lpcbMaxValueLen = maxData;
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (lpClass && lpcchClass)
        lpClass[0] = '\0';
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = Store::Get().WriteTime(ref->hive);
    return ERROR_SUCCESS;
}

namespace win32test {

bool SetRegistryValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                      const void* data, size_t size)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), DWORD(size));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool SetRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD value)
{
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return SetRegistryValue(root, keyPath, valueName, REG_DWORD, bytes, sizeof bytes);
}

bool SetRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName, const std::string& text)
{
    return SetRegistryValue(root, keyPath, valueName, REG_SZ, text.c_str(), text.size() + 1);
}

bool FailRegistryKey(HKEY root, const std::string& keyPath, LONG error)
{
    std::optional<KeyRef> ref = Resolve(root);
    std::vector<std::string> names;
    if (!ref || !SplitPath(keyPath.c_str(), names))
        return false;
    std::vector<std::string> full = ref->path;
    full.insert(full.end(), names.begin(), names.end());
    std::lock_guard<std::mutex> g(g_failureLock);
    g_failures.push_back({ref->hive, LowerPath(full), error});
    return true;
}

void ClearRegistryFailures()
{
    std::lock_guard<std::mutex> g(g_failureLock);
    g_failures.clear();
}

}  // namespace win32test
