// The device "\\.\KvtxKrnl": the eight requests of the driver library, the process's mappings of
// the register window and the common buffer, the register store and the interrupt waits.
#include "link.h"
#include "protocol.h"

#include <kvtxkrnl/kvtxkrnl.h>

#include <win32/winerror.h>
#include <win32x/clock.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cstring>
#include <shared_mutex>
#include <vector>

namespace kvtxkrnl {
namespace {

using win32::detail::DeviceObject;

// Every mapping the process holds, by user address. A mapping belongs to the process, not to the
// handle that made it: it stays valid, and register stores through it keep reaching the board,
// until it is unmapped, as the library relies on.
struct Mapping
{
    void* address;
    Region region;
    std::shared_ptr<Link> link;
};

struct MappingTable
{
    std::shared_mutex lock;
    std::vector<Mapping> mappings;
};

MappingTable& Mappings()
{
    static MappingTable* table = new MappingTable;  // stores may still come during exit
    return *table;
}

std::shared_ptr<Link> WindowLink(void* address)
{
    MappingTable& t = Mappings();
    std::shared_lock guard(t.lock);
    // The newest first: memory of a board that went away (a test's) may come back at the same
    // address for the next one.
    for (auto it = t.mappings.rbegin(); it != t.mappings.rend(); ++it)
        if (it->address == address && it->region == Region::Window)
            return it->link;
    return nullptr;
}

// How long a wait sleeps before it looks whether its board is still there.
constexpr int kLivenessPollMs = 200;

class KernelDevice : public DeviceObject
{
public:
    explicit KernelDevice(std::shared_ptr<Link> link) : link_(std::move(link)) {}

    DWORD ioctl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override
    {
        returned = 0;
        switch (code) {
        case KVTX_IOCTL_GET_BASE_PHYSICAL:
            return PutWord(link_->WindowPhysical(), out, outSize, returned);
        case KVTX_IOCTL_GET_RPS_PHYSICAL:
            return PutWord(link_->CommonPhysical(), out, outSize, returned);
        case KVTX_IOCTL_GET_DMA_LENGTH:
            return PutWord(link_->CommonSize(), out, outSize, returned);
        case KVTX_IOCTL_MAP_BASE:
            return MapRegion(Region::Window, out, outSize, returned);
        case KVTX_IOCTL_MAP_RPS:
            return MapRegion(Region::Common, out, outSize, returned);
        case KVTX_IOCTL_UNMAP_BASE:
            return UnmapRegion(Region::Window, in, inSize);
        case KVTX_IOCTL_UNMAP_RPS:
            return UnmapRegion(Region::Common, in, inSize);
        case KVTX_IOCTL_WAIT_INTERRUPT:
            return WaitInterrupt();
        default:
            return ERROR_INVALID_FUNCTION;
        }
    }

    void close() override
    {
        closed_.store(true);
        wire::FutexWakeAll(link_->Interrupts());
    }

private:
    DWORD PutWord(uint32_t value, void* out, DWORD outSize, DWORD& returned)
    {
        if (!out || outSize < 4)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(out, &value, 4);
        returned = 4;
        return ERROR_SUCCESS;
    }

    DWORD MapRegion(Region region, void* out, DWORD outSize, DWORD& returned)
    {
        if (!out || outSize < 4)
            return ERROR_INSUFFICIENT_BUFFER;
        if (!link_->Alive())
            return ERROR_DEV_NOT_EXIST;
        bool wide = outSize >= sizeof(void*);
        DWORD error = ERROR_SUCCESS;
        void* address = link_->Map(region, !wide, error);
        if (!address)
            return error;
        if (!wide && reinterpret_cast<uintptr_t>(address) > UINT32_MAX) {
            link_->Unmap(region, address);
            return ERROR_NOT_ENOUGH_MEMORY;  // no room below 4 GiB for the 4-byte form
        }
        {
            MappingTable& t = Mappings();
            std::unique_lock guard(t.lock);
            t.mappings.push_back({address, region, link_});
        }
        if (wide) {
            std::memcpy(out, &address, sizeof address);
            returned = sizeof address;
        } else {
            uint32_t low = uint32_t(reinterpret_cast<uintptr_t>(address));
            std::memcpy(out, &low, 4);
            returned = 4;
        }
        return ERROR_SUCCESS;
    }

    DWORD UnmapRegion(Region region, const void* in, DWORD inSize)
    {
        if (!in || inSize < 4)
            return ERROR_INVALID_PARAMETER;
        void* address = nullptr;
        if (inSize >= sizeof address) {
            std::memcpy(&address, in, sizeof address);
        } else {
            uint32_t low;
            std::memcpy(&low, in, 4);
            address = reinterpret_cast<void*>(uintptr_t(low));
        }
        MappingTable& t = Mappings();
        {
            std::unique_lock guard(t.lock);
            auto it = std::find_if(t.mappings.begin(), t.mappings.end(), [&](const Mapping& m) {
                return m.address == address && m.region == region && m.link == link_;
            });
            if (it == t.mappings.end())
                return ERROR_INVALID_PARAMETER;
            t.mappings.erase(it);
        }
        link_->Unmap(region, address);
        return ERROR_SUCCESS;
    }

    // Completes at the next interrupt after the call: the count is taken now and the wait ends
    // when it has moved on. A closed handle or a board that went away ends it with a failure.
    DWORD WaitInterrupt()
    {
        const std::atomic<uint32_t>& word = link_->Interrupts();
        uint32_t seen = word.load(std::memory_order_acquire);
        // On the owned clock of a test this is a wait like the layer's: the board's next field
        // may end it, and the clock pokes it by waking the word (a poke lost before the thread
        // blocks is sent again).
        win32::detail::ClockWaitScope scope;
        if (win32::detail::ClockIsOwned())
            scope.Begin("the board's interrupt (IOCTL_WAIT_INTERRUPT)", win32::detail::kClockNever,
                        [&word] { wire::FutexWakeAll(word); });
        for (;;) {
            const uint64_t look = scope.Look();
            if (closed_.load())
                return ERROR_OPERATION_ABORTED;
            if (word.load(std::memory_order_acquire) != seen)
                return ERROR_SUCCESS;
            if (!link_->Alive())
                return ERROR_DEV_NOT_EXIST;
            scope.Sleeping(look);
            wire::FutexWait(word, seen, kLivenessPollMs);
        }
    }

    std::shared_ptr<Link> link_;
    std::atomic<bool> closed_{false};
};

std::shared_ptr<DeviceObject> OpenWith(const std::function<std::shared_ptr<Link>(DWORD&)>& opener, DWORD& error)
{
    std::shared_ptr<Link> link = opener(error);
    return link ? OpenDevice(std::move(link)) : nullptr;
}

// The library registers the driver when it is loaded (CreateFile loads it from the program
// folder, or the driver library links it).
struct Registration
{
    Registration() { UseDaemonBoard(); }
} registration;

}  // namespace

std::shared_ptr<DeviceObject> OpenDevice(std::shared_ptr<Link> link)
{
    return std::make_shared<KernelDevice>(std::move(link));
}

void UseLinks(std::function<std::shared_ptr<Link>(DWORD& error)> opener)
{
    // Any access and share mode: every process of the machine opens the one board.
    win32::detail::RegisterDeviceDriver("KvtxKrnl", [opener = std::move(opener)](DWORD, DWORD, DWORD, DWORD& error) {
        return OpenWith(opener, error);
    });
}

void UseDaemonBoard()
{
    UseLinks([](DWORD& error) { return OpenDaemonLink(error); });
}

}  // namespace kvtxkrnl

extern "C" int KvtxRegisterStore(void* registerWindowUserAddress, uint32_t offset, uint32_t value)
{
    std::shared_ptr<kvtxkrnl::Link> link = kvtxkrnl::WindowLink(registerWindowUserAddress);
    return link && link->Store(offset, value) ? 1 : 0;
}

extern "C" int KvtxBoardPresent(void* registerWindowUserAddress)
{
    std::shared_ptr<kvtxkrnl::Link> link = kvtxkrnl::WindowLink(registerWindowUserAddress);
    return link && link->Alive() ? 1 : 0;
}
