// The installable compressor host: registration by four-character code, one loaded driver per
// file and process with its load/enable/disable/free protocol, and instances opened on it.
#include <win32/vfw.h>

#include <win32/libloaderapi.h>
#include <win32/profile.h>
#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32x/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kDrivers32Key[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr char kSystemIni[] = "system.ini";
constexpr char kDrivers32Section[] = "drivers32";

std::string FourCC(DWORD code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char((code >> (8 * i)) & 0xFF);
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

DWORD CodeOf(const std::string& s)
{
    DWORD c = 0;
    for (int i = 0; i < 4 && i < int(s.size()); ++i)
        c |= DWORD(static_cast<unsigned char>(s[i])) << (8 * i);
    return c;
}

// Handlers match without regard to case: "mzdv" opens the codec registered as "MZDV".
bool SameCode(DWORD a, DWORD b)
{
    return Upper(FourCC(a)) == Upper(FourCC(b));
}

// "vidc.MZDV" for type and handler.
std::string EntryName(DWORD type, DWORD handler)
{
    return FourCC(type) + "." + FourCC(handler);
}

struct Registration {
    DWORD type = 0;
    DWORD handler = 0;
    std::string file;         // the driver file, when registered in the system
    DRIVERPROC proc = nullptr;  // a driver procedure of this process (ICINSTALL_FUNCTION)
};

// One loaded driver: a file loaded once per process, or an installed procedure.
struct Driver {
    std::string key;
    std::string file;
    HMODULE module = nullptr;
    DRIVERPROC proc = nullptr;
    int opens = 0;
};

struct Instance {
    std::shared_ptr<Driver> driver;
    DWORD_PTR id = 0;
    DWORD type = 0;
    DWORD handler = 0;
};

struct Host {
    std::recursive_mutex lock;
    std::vector<Registration> functions;
    std::vector<std::shared_ptr<Driver>> drivers;
    std::set<Instance*> instances;
};

Host& TheHost()
{
    static Host* host = new Host;  // lives to the end of the process, past every static destructor
    return *host;
}

// The system's registrations of a type, in registry (or system.ini) order.
std::vector<Registration> SystemRegistrations(DWORD type)
{
    std::vector<Registration> out;
    const std::string prefix = Upper(FourCC(type) + ".");
    auto take = [&](const std::string& name, const std::string& file) {
        if (name.size() == 9 && Upper(name.substr(0, 5)) == prefix && !file.empty())
            out.push_back({type, CodeOf(name.substr(5)), file, nullptr});
    };
    if (win32::detail::MachineIsNT()) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDrivers32Key, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return out;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD chars = sizeof name;
            char data[MAX_PATH + 1] = {};
            DWORD bytes = MAX_PATH;
            DWORD kind = 0;
            LONG r = RegEnumValueA(key, i, name, &chars, nullptr, &kind, reinterpret_cast<BYTE*>(data), &bytes);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r == ERROR_SUCCESS && (kind == REG_SZ || kind == REG_EXPAND_SZ))
                take(name, data);
        }
        RegCloseKey(key);
    } else {
        std::vector<char> names(32768);
        DWORD n = GetPrivateProfileStringA(kDrivers32Section, nullptr, "", names.data(), DWORD(names.size()), kSystemIni);
        for (const char* p = names.data(); p < names.data() + n && *p; p += std::strlen(p) + 1) {
            char file[MAX_PATH + 1] = {};
            GetPrivateProfileStringA(kDrivers32Section, p, "", file, sizeof file, kSystemIni);
            take(p, file);
        }
    }
    return out;
}

// Every codec of a type: the procedures of this process first, then the system's.
std::vector<Registration> AllRegistrations(DWORD type)
{
    std::vector<Registration> out;
    {
        Host& host = TheHost();
        std::lock_guard<std::recursive_mutex> g(host.lock);
        for (const Registration& r : host.functions)
            if (SameCode(r.type, type))
                out.push_back(r);
    }
    for (Registration& r : SystemRegistrations(type))
        out.push_back(std::move(r));
    return out;
}

std::optional<Registration> FindRegistration(DWORD type, DWORD handler)
{
    for (Registration& r : AllRegistrations(type))
        if (SameCode(r.handler, handler))
            return r;
    return std::nullopt;
}

LRESULT Call(const std::shared_ptr<Driver>& d, DWORD_PTR id, UINT msg, LPARAM l1, LPARAM l2)
{
    return d->proc(id, reinterpret_cast<HDRVR>(d.get()), msg, l1, l2);
}

// Unloads a driver whose last instance closed (or whose first open failed). Host lock held.
void Release(Host& host, const std::shared_ptr<Driver>& d)
{
    if (--d->opens > 0)
        return;
    Call(d, 0, DRV_DISABLE, 0, 0);
    Call(d, 0, DRV_FREE, 0, 0);
    if (d->module)
        FreeLibrary(d->module);
    host.drivers.erase(std::remove(host.drivers.begin(), host.drivers.end(), d), host.drivers.end());
}

// The loaded driver of a registration, loaded and enabled at its first use. Host lock held.
std::shared_ptr<Driver> Acquire(Host& host, const Registration& r)
{
    std::string key = r.proc ? "proc:" + std::to_string(reinterpret_cast<uintptr_t>(r.proc)) : Upper(r.file);
    for (const auto& d : host.drivers) {
        if (d->key == key) {
            ++d->opens;
            return d;
        }
    }
    auto d = std::make_shared<Driver>();
    d->key = key;
    d->file = r.file;
    if (r.proc) {
        d->proc = r.proc;
    } else {
        d->module = LoadLibraryA(r.file.c_str());
        if (!d->module)
            return nullptr;
        d->proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(d->module, "DriverProc"));
        if (!d->proc) {
            FreeLibrary(d->module);
            return nullptr;
        }
    }
    if (!Call(d, 0, DRV_LOAD, 0, 0)) {
        if (d->module)
            FreeLibrary(d->module);
        return nullptr;
    }
    Call(d, 0, DRV_ENABLE, 0, 0);
    d->opens = 1;
    host.drivers.push_back(d);
    return d;
}

Instance* Lookup(HIC hic)
{
    Host& host = TheHost();
    std::lock_guard<std::recursive_mutex> g(host.lock);
    auto* inst = reinterpret_cast<Instance*>(hic);
    return host.instances.count(inst) ? inst : nullptr;
}

void CopyWide(WCHAR* out, size_t chars, const std::string& text)
{
    size_t i = 0;
    for (; i + 1 < chars && i < text.size(); ++i)
        out[i] = WCHAR(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

}  // namespace

WIN32_API HIC VFWAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode)
{
    std::optional<Registration> r = FindRegistration(fccType, fccHandler);
    if (!r)
        return nullptr;
    Host& host = TheHost();
    std::lock_guard<std::recursive_mutex> g(host.lock);
    std::shared_ptr<Driver> d = Acquire(host, *r);
    if (!d)
        return nullptr;
    ICOPEN open{};
    open.dwSize = sizeof open;
    open.fccType = fccType;
    open.fccHandler = fccHandler;
    open.dwVersion = 0x104;
    open.dwFlags = wMode;
    DWORD_PTR id = DWORD_PTR(Call(d, 0, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open)));
    if (!id) {
        Release(host, d);
        return nullptr;
    }
    auto* inst = new Instance{d, id, fccType, fccHandler};
    host.instances.insert(inst);
    return reinterpret_cast<HIC>(inst);
}

WIN32_API LRESULT VFWAPI ICClose(HIC hic)
{
    Host& host = TheHost();
    std::lock_guard<std::recursive_mutex> g(host.lock);
    Instance* inst = Lookup(hic);
    if (!inst)
        return ICERR_BADHANDLE;
    host.instances.erase(inst);
    Call(inst->driver, inst->id, DRV_CLOSE, 0, 0);
    Release(host, inst->driver);
    delete inst;
    return ICERR_OK;
}

WIN32_API LRESULT VFWAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2)
{
    std::shared_ptr<Driver> d;
    DWORD_PTR id = 0;
    {
        Host& host = TheHost();
        std::lock_guard<std::recursive_mutex> g(host.lock);
        Instance* inst = Lookup(hic);
        if (!inst)
            return ICERR_BADHANDLE;
        d = inst->driver;
        id = inst->id;
    }
    return Call(d, id, msg, LPARAM(dw1), LPARAM(dw2));
}

WIN32_API BOOL VFWAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo)
{
    if (!lpicinfo)
        return FALSE;
    std::vector<Registration> all = AllRegistrations(fccType);
    std::optional<Registration> found;
    if (fccHandler < 256) {
        if (fccHandler < all.size())
            found = all[fccHandler];
    } else {
        for (const Registration& r : all)
            if (SameCode(r.handler, fccHandler))
                found = r;
    }
    if (!found)
        return FALSE;
    std::memset(lpicinfo, 0, sizeof *lpicinfo);
    lpicinfo->dwSize = sizeof *lpicinfo;
    lpicinfo->fccType = fccType;
    lpicinfo->fccHandler = found->handler;
    CopyWide(lpicinfo->szDriver, 128, found->file);
    return TRUE;
}

WIN32_API LRESULT VFWAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb)
{
    Instance* inst = Lookup(hic);
    if (!inst)
        return 0;
    LRESULT r = ICSendMessage(hic, ICM_GETINFO, reinterpret_cast<DWORD_PTR>(picinfo), cb);
    // The host names the driver file; the driver leaves that field alone.
    if (r && picinfo && cb >= sizeof(ICINFO))
        CopyWide(picinfo->szDriver, 128, inst->driver->file);
    return r;
}

WIN32_API HIC VFWAPI ICLocate(DWORD fccType, DWORD fccHandler, LPBITMAPINFOHEADER lpbiIn, LPBITMAPINFOHEADER lpbiOut,
                             WORD wFlags)
{
    UINT query;
    UINT mode;
    switch (wFlags) {
    case ICMODE_COMPRESS:
    case ICMODE_FASTCOMPRESS:
        query = ICM_COMPRESS_QUERY;
        mode = ICMODE_COMPRESS;
        break;
    case ICMODE_DECOMPRESS:
    case ICMODE_FASTDECOMPRESS:
        query = ICM_DECOMPRESS_QUERY;
        mode = ICMODE_DECOMPRESS;
        break;
    case ICMODE_DRAW:
        query = ICM_DRAW_QUERY;
        mode = ICMODE_DRAW;
        break;
    default:
        return nullptr;
    }
    auto tryOne = [&](DWORD handler) -> HIC {
        HIC hic = ICOpen(fccType, handler, mode);
        if (!hic)
            return nullptr;
        if (ICSendMessage(hic, query, reinterpret_cast<DWORD_PTR>(lpbiIn), reinterpret_cast<DWORD_PTR>(lpbiOut)) ==
            ICERR_OK)
            return hic;
        ICClose(hic);
        return nullptr;
    };
    if (fccHandler)
        if (HIC hic = tryOne(fccHandler))
            return hic;
    for (const Registration& r : AllRegistrations(fccType))
        if (!fccHandler || !SameCode(r.handler, fccHandler))
            if (HIC hic = tryOne(r.handler))
                return hic;
    return nullptr;
}

WIN32_API BOOL VFWAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR szDesc, UINT wFlags)
{
    if (wFlags & ICINSTALL_FUNCTION) {
        if (!lParam)
            return FALSE;
        Host& host = TheHost();
        std::lock_guard<std::recursive_mutex> g(host.lock);
        host.functions.push_back({fccType, fccHandler, {}, reinterpret_cast<DRIVERPROC>(lParam)});
        return TRUE;
    }
    if (!(wFlags & ICINSTALL_DRIVER) || !lParam)
        return FALSE;
    const char* file = reinterpret_cast<const char*>(lParam);
    std::string name = EntryName(fccType, fccHandler);
    if (!win32::detail::MachineIsNT())
        return WritePrivateProfileStringA(kDrivers32Section, name.c_str(), file, kSystemIni);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDrivers32Key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return FALSE;
    LONG r = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file), DWORD(std::strlen(file) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

WIN32_API BOOL VFWAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT wFlags)
{
    BOOL removed = FALSE;
    {
        Host& host = TheHost();
        std::lock_guard<std::recursive_mutex> g(host.lock);
        auto& f = host.functions;
        auto end = std::remove_if(f.begin(), f.end(), [&](const Registration& r) {
            return SameCode(r.type, fccType) && SameCode(r.handler, fccHandler);
        });
        removed = end != f.end();
        f.erase(end, f.end());
    }
    for (const Registration& r : SystemRegistrations(fccType)) {
        if (!SameCode(r.handler, fccHandler))
            continue;
        std::string name = EntryName(fccType, r.handler);
        if (!win32::detail::MachineIsNT()) {
            removed = WritePrivateProfileStringA(kDrivers32Section, name.c_str(), nullptr, kSystemIni) || removed;
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDrivers32Key, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            removed = RegDeleteValueA(key, name.c_str()) == ERROR_SUCCESS || removed;
            RegCloseKey(key);
        }
    }
    return removed;
}

WIN32_API LRESULT WINAPI DefDriverProc(DWORD_PTR, HDRVR, UINT uMsg, LPARAM, LPARAM)
{
    switch (uMsg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_OK;
    default:
        return 0;
    }
}

WIN32_API DWORD VFWAPIV ICCompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiOutput, LPVOID lpData,
                                   LPBITMAPINFOHEADER lpbiInput, LPVOID lpBits, LPDWORD lpckid, LPDWORD lpdwFlags,
                                   LONG lFrameNum, DWORD dwFrameSize, DWORD dwQuality, LPBITMAPINFOHEADER lpbiPrev,
                                   LPVOID lpPrev)
{
    ICCOMPRESS ic = {dwFlags, lpbiOutput, lpData,     lpbiInput, lpBits,   lpckid, lpdwFlags,
                     lFrameNum, dwFrameSize, dwQuality, lpbiPrev, lpPrev};
    return DWORD(ICSendMessage(hic, ICM_COMPRESS, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}

WIN32_API DWORD VFWAPIV ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData,
                                     LPBITMAPINFOHEADER lpbi, LPVOID lpBits)
{
    ICDECOMPRESS ic = {dwFlags, lpbiFormat, lpData, lpbi, lpBits, 0};
    return DWORD(ICSendMessage(hic, ICM_DECOMPRESS, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}

WIN32_API DWORD VFWAPIV ICDrawBegin(HIC hic, DWORD dwFlags, HPALETTE hpal, HWND hwnd, HDC hdc, int xDst, int yDst,
                                    int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi, int xSrc, int ySrc, int dxSrc,
                                    int dySrc, DWORD dwRate, DWORD dwScale)
{
    ICDRAWBEGIN ic = {dwFlags, hpal, hwnd, hdc, xDst, yDst, dxDst, dyDst,
                      lpbi, xSrc, ySrc, dxSrc, dySrc, dwRate, dwScale};
    return DWORD(ICSendMessage(hic, ICM_DRAW_BEGIN, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}

WIN32_API DWORD VFWAPIV ICDraw(HIC hic, DWORD dwFlags, LPVOID lpFormat, LPVOID lpData, DWORD cbData, LONG lTime)
{
    ICDRAW ic = {dwFlags, lpFormat, lpData, cbData, lTime};
    return DWORD(ICSendMessage(hic, ICM_DRAW, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}
