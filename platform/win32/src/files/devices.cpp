// Devices opened as "\\.\NAME": a registry of drivers that other layers fill, and
// DeviceIoControl on their handles.
#include "files/fileimpl.h"

#include <win32/ioapi.h>
#include <win32/winerror.h>
#include <win32x/devices.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include <dlfcn.h>

namespace win32::detail {
namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct Registry {
    std::mutex lock;
    std::map<std::string, DeviceOpener> drivers;  // by lower-case name
    std::set<std::string> loadTried;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// What a device HANDLE names. The device learns of the last close at once, while requests that
// other threads still run keep the device itself alive until they return.
class DeviceHandleObject : public KernelObject {
public:
    explicit DeviceHandleObject(std::shared_ptr<DeviceObject> device) : device_(std::move(device)) {}
    ~DeviceHandleObject() override { device_->close(); }
    const char* typeName() const override { return "device"; }
    const std::shared_ptr<DeviceObject>& device() const { return device_; }

private:
    std::shared_ptr<DeviceObject> device_;
};

DeviceOpener FindDriver(const std::string& name)
{
    std::string key = Lower(name);
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.drivers.find(key);
        if (it != r.drivers.end())
            return it->second;
        if (!r.loadTried.insert(key).second)
            return nullptr;
    }
    // Not registered yet: a library beside the program may provide it. Its static
    // initialiser registers the driver (outside the registry's lock). It stays loaded.
    std::string library = ProgramFolder() + "/libdev_" + key + ".so";
    if (!::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return nullptr;
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.drivers.find(key);
    return it != r.drivers.end() ? it->second : nullptr;
}

}  // namespace

void RegisterDeviceDriver(const std::string& name, DeviceOpener opener)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.drivers[Lower(name)] = std::move(opener);
}

void UnregisterDeviceDriver(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.drivers.erase(Lower(name));
}

bool IsDeviceObject(const KernelObject* object)
{
    return dynamic_cast<const DeviceHandleObject*>(object) != nullptr;
}

HANDLE OpenDeviceHandle(const std::string& name, DWORD access, DWORD share, DWORD flags, bool inheritable)
{
    DeviceOpener opener = name.empty() || name.find_first_of("\\/") != std::string::npos ? nullptr : FindDriver(name);
    if (!opener) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // what Windows answers for a device that is not there
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_GEN_FAILURE;
    std::shared_ptr<DeviceObject> device = opener(access, share, flags, error);
    if (!device) {
        SetLastError(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return AllocHandle(std::make_shared<DeviceHandleObject>(std::move(device)), inheritable);
}

bool DeviceTransfer(HANDLE h, void* buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped, bool write, BOOL& result)
{
    std::shared_ptr<DeviceObject> device;
    {
        std::shared_ptr<KernelObject> object = LookupHandle(h);
        auto* handle = dynamic_cast<DeviceHandleObject*>(object.get());
        if (!handle)
            return false;
        device = handle->device();
    }
    if (overlapped)
        BeginOverlapped(overlapped);
    DWORD moved = 0;
    const DWORD error = write ? device->write(buffer, size, moved) : device->read(buffer, size, moved);
    if (done)
        *done = moved;
    if (overlapped)
        CompleteOverlapped(overlapped, error, moved);
    if (error != ERROR_SUCCESS)
        SetLastError(error);
    result = error == ERROR_SUCCESS;
    return true;
}

}  // namespace win32::detail

using namespace win32::detail;

WIN32_API BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                      LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                      LPOVERLAPPED lpOverlapped)
{
    std::shared_ptr<DeviceObject> device;
    {
        std::shared_ptr<KernelObject> object = LookupHandle(hDevice);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        auto* handle = dynamic_cast<DeviceHandleObject*>(object.get());
        if (!handle) {
            SetLastError(ERROR_INVALID_FUNCTION);  // files and other objects take no device requests
            return FALSE;
        }
        device = handle->device();
    }  // only the device is held while the request runs, so CloseHandle reaches close() at once
    if (lpOverlapped)
        BeginOverlapped(lpOverlapped);
    DWORD returned = 0;
    DWORD error = device->ioctl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, returned);
    if (lpBytesReturned)
        *lpBytesReturned = returned;
    if (lpOverlapped)
        CompleteOverlapped(lpOverlapped, error, returned);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
