// What the kernel driver's tests do with the device: open it, send the requests, map the areas
// and run a small RPS program that raises one interrupt per frame.
#pragma once

#include <kvtxkrnl/kvtxkrnl.h>

#include <boardsim/saa7146.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kerneltest {

// A device handle that closes itself.
class Device
{
public:
    Device() : handle_(CreateFileA(KVTX_DEVICE_NAME, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Device() { Close(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }
    void Close()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    // A request; returns the error (ERROR_SUCCESS when it succeeded).
    DWORD Request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned = nullptr) const
    {
        DWORD got = 0;
        BOOL ok = DeviceIoControl(handle_, code, const_cast<void*>(in), inSize, out, outSize, &got, nullptr);
        if (returned)
            *returned = got;
        return ok ? ERROR_SUCCESS : GetLastError();
    }

    uint32_t Word(DWORD code) const
    {
        uint32_t value = 0;
        return Request(code, nullptr, 0, &value, 4) == ERROR_SUCCESS ? value : 0;
    }

    // The 8-byte form of a MAP request.
    uint8_t* Map(DWORD code) const
    {
        void* address = nullptr;
        return Request(code, nullptr, 0, &address, sizeof address) == ERROR_SUCCESS ? static_cast<uint8_t*>(address)
                                                                                     : nullptr;
    }

    DWORD Unmap(DWORD code, void* address) const { return Request(code, &address, sizeof address, nullptr, 0); }

    DWORD Wait() const { return Request(KVTX_IOCTL_WAIT_INTERRUPT, nullptr, 0, nullptr, 0); }

private:
    HANDLE handle_;
};

inline uint32_t Load(const uint8_t* base, uint32_t offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(base) + offset))
        .load(std::memory_order_relaxed);
}

inline void Store(uint8_t* base, uint32_t offset, uint32_t value)
{
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base + offset)).store(value, std::memory_order_relaxed);
}

// Both areas mapped with the 8-byte form.
struct Areas
{
    uint8_t* window = nullptr;
    uint8_t* common = nullptr;
    bool Mapped() const { return window && common; }
};

inline Areas MapAreas(const Device& device)
{
    return {device.Map(KVTX_IOCTL_MAP_BASE), device.Map(KVTX_IOCTL_MAP_RPS)};
}

// At offset 0 of the common buffer: wait for the frame to begin, raise the interrupt, wait for
// the second field, and again; started in RPS task 0 with the register stores.
inline void StartFrameInterrupts(const Device& device, const Areas& areas)
{
    using namespace boardsim::saa7146;
    uint32_t physical = device.Word(KVTX_IOCTL_GET_RPS_PHYSICAL);
    const uint32_t words[] = {0x20100000, 0x60000000, 0x24100000, 0x80000000, physical};
    for (unsigned i = 0; i < 5; ++i)
        Store(areas.common, 4 * i, words[i]);
    KvtxRegisterStore(areas.window, kIer, kStatusRpsI0);
    KvtxRegisterStore(areas.window, kRpsAddr0, physical);
    KvtxRegisterStore(areas.window, kMc1, 0x10001000);
}

}  // namespace kerneltest
