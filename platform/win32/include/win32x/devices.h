// Layer-internal, shared with the other platform layers: devices that CreateFile opens as
// "\\.\NAME" and that DeviceIoControl talks to. A layer that provides a device registers a
// driver under the device's name; the board's kernel driver does so for "KvtxKrnl".
#pragma once

#include <win32/types.h>

#include <functional>
#include <memory>
#include <string>

namespace win32::detail {

// One open of a device: what a device HANDLE names.
class WIN32_CXXAPI DeviceObject {
public:
    virtual ~DeviceObject() = default;

    // A request of DeviceIoControl. Returns ERROR_SUCCESS or a Windows error code and sets
    // returned to the bytes written to out. May block (a wait for an interrupt); close() from
    // another thread must then make it return.
    virtual DWORD ioctl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) = 0;

    // The last handle of this open was closed. Requests still running on other threads hold the
    // object alive and should end soon (ERROR_OPERATION_ABORTED).
    virtual void close() {}
};

// Opens the device for CreateFile: on failure returns null and sets error (for example
// ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION).
using DeviceOpener = std::function<std::shared_ptr<DeviceObject>(DWORD access, DWORD shareMode, DWORD flags, DWORD& error)>;

// Registers (or replaces) the driver of a device; names compare without regard to case. When
// CreateFile finds no driver of a name it loads libdev_<lower-case name>.so from the program
// folder once, whose static initialiser is expected to register one.
WIN32_CXXAPI void RegisterDeviceDriver(const std::string& name, DeviceOpener opener);
WIN32_CXXAPI void UnregisterDeviceDriver(const std::string& name);

}  // namespace win32::detail
