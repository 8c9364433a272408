// A device library as the layer loads it by name: its static initialiser registers the device.
#include <win32/winerror.h>
#include <win32x/devices.h>

#include <cstring>

namespace {

class PlugDevice : public win32::detail::DeviceObject {
public:
    DWORD ioctl(DWORD code, const void*, DWORD, void* out, DWORD outSize, DWORD& returned) override
    {
        if (outSize < sizeof code)
            return ERROR_INSUFFICIENT_BUFFER;
        DWORD answer = code + 1;
        std::memcpy(out, &answer, sizeof answer);
        returned = sizeof answer;
        return ERROR_SUCCESS;
    }
};

const bool registered = [] {
    win32::detail::RegisterDeviceDriver("PlugDev", [](DWORD, DWORD, DWORD, DWORD&) {
        return std::make_shared<PlugDevice>();
    });
    return true;
}();

}  // namespace
