// Layer-internal, shared with the other platform layers: devices that CreateFile opens as
// "\\.\NAME" and that DeviceIoControl talks to. A layer that provides a device registers a
// driver under the device's name; the board's kernel driver does so for "KvtxKrnl".
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>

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

    // ReadFile and WriteFile on the device's handle: ERROR_SUCCESS or a Windows error code, with
    // done set to the bytes moved. Devices that are not streams take none.
    virtual DWORD read(void* buffer, DWORD size, DWORD& done)
    {
        done = 0;
        return ERROR_INVALID_FUNCTION;
    }
    virtual DWORD write(const void* buffer, DWORD size, DWORD& done)
    {
        done = 0;
        return ERROR_INVALID_FUNCTION;
    }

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

// The requests of a serial port's device, by which the comm functions (SetCommState ..
// PurgeComm) reach it: a whole DCB, COMMTIMEOUTS or the purge flags as the buffer.
inline constexpr DWORD kSerialGetState = 0x001B0800;
inline constexpr DWORD kSerialSetState = 0x001B0804;
inline constexpr DWORD kSerialGetTimeouts = 0x001B0020;  // IOCTL_SERIAL_GET_TIMEOUTS
inline constexpr DWORD kSerialSetTimeouts = 0x001B001C;  // IOCTL_SERIAL_SET_TIMEOUTS
inline constexpr DWORD kSerialPurge = 0x001B004C;        // IOCTL_SERIAL_PURGE

// The line of a serial port ("COM1" .. "COM7") of a machine root: a stream socket at this path,
// in a folder of the root that only its owner may enter (made by whoever comes first). Whoever serves the device on the
// other end of the line (the simulated world) listens there; the port connects to it.
// Empty for a name that is no port, or when the path does not fit a socket address.
WIN32_CXXAPI std::string SerialLinePath(const std::string& root, const std::string& port);

}  // namespace win32::detail
