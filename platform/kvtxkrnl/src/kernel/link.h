// Inside the kernel driver: what one open of "\\.\KvtxKrnl" reaches. Normally that is the
// daemon's board (daemonlink.cpp); a test of the process may put a board of its own behind the
// device instead (testboard.cpp). The device code (device.cpp) is the same for both.
#pragma once

#include <windef.h>
#include <win32x/devices.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#define KVTXKRNL_CXXAPI __attribute__((visibility("default")))

namespace kvtxkrnl {

enum class Region { Window, Common };

class Link
{
public:
    virtual ~Link() = default;
    virtual uint32_t WindowPhysical() const = 0;
    virtual uint32_t CommonPhysical() const = 0;
    virtual uint32_t CommonSize() const = 0;
    // Makes the region visible in this process; low asks for an address below 4 GiB. Null with
    // a Windows error code on failure.
    virtual void* Map(Region region, bool low, DWORD& error) = 0;
    virtual void Unmap(Region region, void* address) = 0;
    // The register store; returns when the chip has acted, false when the board is gone.
    virtual bool Store(uint32_t offset, uint32_t value) = 0;
    // The word that counts board interrupts; it changes and is woken (futex) at every one.
    virtual const std::atomic<uint32_t>& Interrupts() const = 0;
    // False once the board is gone for good (the daemon ended, the test's board went away).
    virtual bool Alive() const = 0;
};

// A device object over a link: the requests, the mappings and the interrupt waits.
KVTXKRNL_CXXAPI std::shared_ptr<win32::detail::DeviceObject> OpenDevice(std::shared_ptr<Link> link);

// Makes every later open of "\\.\KvtxKrnl" in this process reach the daemon's board (what the
// library registers when it is loaded), or the links that opener makes.
KVTXKRNL_CXXAPI void UseDaemonBoard();
KVTXKRNL_CXXAPI void UseLinks(std::function<std::shared_ptr<Link>(DWORD& error)> opener);

// The link to the daemon of the machine root, started when none runs; null with an error code
// when it cannot be had.
std::shared_ptr<Link> OpenDaemonLink(DWORD& error);
// See testboard.h.
KVTXKRNL_CXXAPI void SetAnswerTimeout(int milliseconds);

}  // namespace kvtxkrnl
