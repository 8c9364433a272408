// Devices opened as "\\.\NAME": a registry of drivers that other layers fill, and
// DeviceIoControl on their handles.
#include "core/providers.h"
#include "files/fileimpl.h"

#include <win32/ioapi.h>
#include <win32/winerror.h>
#include <win32x/devices.h>
#include <win32x/machine.h>

namespace win32::detail {
namespace {

NamedProviders<DeviceOpener>& drivers()
{
    static auto* d = new NamedProviders<DeviceOpener>;
    return *d;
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

// A driver not registered yet may come from a library beside the program.
DeviceOpener FindDriver(const std::string& name)
{
    return drivers().find(name, [](const std::string& key) { return ProgramFolder() + "/libdev_" + key + ".so"; });
}

}  // namespace

void RegisterDeviceDriver(const std::string& name, DeviceOpener opener)
{
    drivers().set(name, std::move(opener));
}

void UnregisterDeviceDriver(const std::string& name)
{
    drivers().set(name, nullptr);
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
