// The device over a board of the test process, stepped by hand: the requests, the register store,
// interrupt waits and the end of waits when the handle closes.
#include "kerneltest.h"

#include <kvtxkrnl/testboard.h>

#include <boardsim/board.h>
#include <boardsim/saa7146.h>

#include <winioctl.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <future>
#include <thread>

namespace {

using namespace boardsim::saa7146;
using kerneltest::Device;
using kerneltest::Load;

static_assert(KVTX_IOCTL_GET_BASE_PHYSICAL == CTL_CODE(0x1D, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS));
static_assert(KVTX_IOCTL_UNMAP_RPS == CTL_CODE(0x1D, 0x806, METHOD_BUFFERED, FILE_ANY_ACCESS));
static_assert(KVTX_IOCTL_GET_DMA_LENGTH == CTL_CODE(0x1D, 0x807, METHOD_BUFFERED, FILE_ANY_ACCESS));
static_assert(KVTX_IOCTL_WAIT_INTERRUPT == CTL_CODE(0x1D, 0x80C, METHOD_BUFFERED, FILE_ANY_ACCESS));

boardsim::BoardSettings SmallBoard()
{
    boardsim::BoardSettings settings;
    settings.registerPhysical = 0xFE000000;
    settings.commonBufferPhysical = 0x2000000;
    settings.commonBufferSize = 0x100000;
    return settings;
}

// The device opens on the test's board; the machine root is the test's own, so that a device
// that reached for the daemon by mistake would not touch anybody's board.
class TestBoardDevice : public win32test::MachineRootTest
{
protected:
    // Maps both areas and starts the one-interrupt-per-frame program.
    void StartInterrupts()
    {
        kerneltest::Areas areas = kerneltest::MapAreas(device);
        ASSERT_TRUE(areas.Mapped());
        window = areas.window;
        common = areas.common;
        kerneltest::StartFrameInterrupts(device, areas);
    }

    // Waits on another thread; the board steps a frame at a time until the wait has returned.
    DWORD WaitWhileStepping(const Device& d)
    {
        auto wait = std::async(std::launch::async, [&] { return d.Wait(); });
        for (int i = 0; i < 2000 && wait.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i)
            board->AdvanceFields(2);
        return wait.get();
    }

    std::unique_ptr<boardsim::Board> board = std::make_unique<boardsim::Board>(SmallBoard());
    std::unique_ptr<kvtxkrnl::TestBoard> hook = std::make_unique<kvtxkrnl::TestBoard>(*board);
    Device device;
    uint8_t* window = nullptr;
    uint8_t* common = nullptr;
};

TEST_F(TestBoardDevice, AnswersTheAddressRequestsWithTheBoardsAreas)
{
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_BASE_PHYSICAL), 0xFE000000u);
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_RPS_PHYSICAL), 0x2000000u);
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_DMA_LENGTH), 0x100000u);
    DWORD returned = 0;
    void* address = nullptr;
    EXPECT_EQ(device.Request(KVTX_IOCTL_MAP_BASE, nullptr, 0, &address, sizeof address, &returned), ERROR_SUCCESS);
    EXPECT_EQ(returned, sizeof address);
    EXPECT_EQ(address, board->RegisterWindow());
    EXPECT_EQ(device.Map(KVTX_IOCTL_MAP_RPS), board->CommonBuffer());
}

TEST_F(TestBoardDevice, RefusesWhatIsNotARequestOrDoesNotFit)
{
    uint32_t word = 0;
    uint16_t half = 0;
    DWORD returned = 7;
    struct Case
    {
        DWORD code;
        void* out;
        DWORD outSize;
        DWORD error;
    } cases[] = {
        {0x1D2020, &word, 4, ERROR_INVALID_FUNCTION},
        {0x1D2000, &word, 4, ERROR_INVALID_FUNCTION},
        {0x222004, &word, 4, ERROR_INVALID_FUNCTION},
        {KVTX_IOCTL_GET_BASE_PHYSICAL, &half, 2, ERROR_INSUFFICIENT_BUFFER},
        {KVTX_IOCTL_GET_DMA_LENGTH, nullptr, 4, ERROR_INSUFFICIENT_BUFFER},
        {KVTX_IOCTL_MAP_RPS, &half, 2, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device.Request(c.code, nullptr, 0, c.out, c.outSize, &returned), c.error) << std::hex << c.code;
        EXPECT_EQ(returned, 0u);
    }
}

TEST_F(TestBoardDevice, UnmapsOnlyWhatItMappedAndThenStoresGoNowhere)
{
    StartInterrupts();
    EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_BASE, common), ERROR_INVALID_PARAMETER) << "the common buffer is no window";
    EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, common + 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(device.Request(KVTX_IOCTL_UNMAP_RPS, nullptr, 0, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, common), ERROR_SUCCESS);
    EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, common), ERROR_INVALID_PARAMETER) << "unmapped twice";

    KvtxRegisterStore(window, kMc1, 0x10000000);
    EXPECT_FALSE(board->State().tasks[0].running);
    ASSERT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_BASE, window), ERROR_SUCCESS);
    KvtxRegisterStore(window, kMc1, 0x10001000);
    EXPECT_FALSE(board->State().tasks[0].running) << "a store through an unmapped window reached the board";
    KvtxRegisterStore(nullptr, kMc1, 0x10001000);
    KvtxRegisterStore(common, kMc1, 0x10001000);
    EXPECT_FALSE(board->State().tasks[0].running);
}

// The store acts before it returns: the masked write is merged and the task has run to its
// first wait, and a plain load of the window shows it.
TEST_F(TestBoardDevice, RegisterStoreActsBeforeItReturns)
{
    StartInterrupts();
    EXPECT_EQ(Load(window, kMc1) & kMc1Rps0, kMc1Rps0);
    EXPECT_TRUE(board->State().tasks[0].waiting);
    KvtxRegisterStore(window, kMc2, 0x08000800);  // signal 0, masked
    KvtxRegisterStore(window, kMc2, 0x40004000);  // signal 3, masked
    EXPECT_EQ(Load(window, kMc2) & kMc2SignalMask, 0x4800u);
    KvtxRegisterStore(window, kMc2, 0x08000000);
    EXPECT_EQ(Load(window, kMc2) & kMc2SignalMask, 0x4000u);
    board->AdvanceFields(1);
    ASSERT_NE(Load(window, kIsr) & kStatusRpsI0, 0u);
    KvtxRegisterStore(window, kIsr, kStatusRpsI0);
    EXPECT_EQ(Load(window, kIsr) & kStatusRpsI0, 0u);
}

TEST_F(TestBoardDevice, CountsInterruptsInTheControlWord)
{
    StartInterrupts();
    board->AdvanceFields(6);
    EXPECT_EQ(hook->Interrupts(), 3u);
    EXPECT_EQ(Load(common, KVTX_INTERRUPT_COUNTER_OFFSET), 3u);
}

// A wait ends at the next interrupt after the call, not at one that came before it, and every
// open waiting at that moment is released by the same interrupt.
TEST_F(TestBoardDevice, WaitEndsAtTheNextInterruptForEveryWaiter)
{
    StartInterrupts();
    Device second;
    board->AdvanceFields(2);
    ASSERT_EQ(hook->Interrupts(), 1u);

    auto first = std::async(std::launch::async, [&] { return device.Wait(); });
    auto other = std::async(std::launch::async, [&] { return second.Wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(first.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
        << "an interrupt from before the call ended the wait";
    board->AdvanceFields(2);
    bool released = first.wait_for(std::chrono::seconds(5)) == std::future_status::ready &&
                    other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(released) << "one interrupt did not release every waiter";
    while (!released && (first.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready ||
                         other.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready))
        board->AdvanceFields(2);
    EXPECT_EQ(first.get(), ERROR_SUCCESS);
    EXPECT_EQ(other.get(), ERROR_SUCCESS);
    EXPECT_EQ(WaitWhileStepping(device), ERROR_SUCCESS);
}

TEST_F(TestBoardDevice, ClosingTheHandleEndsABlockedWait)
{
    StartInterrupts();
    auto wait = std::async(std::launch::async, [&] { return device.Wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device.Close();
    ASSERT_EQ(wait.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(wait.get(), ERROR_OPERATION_ABORTED);
}

// Mappings belong to the process: they outlive the handle, and so does the store through them.
TEST_F(TestBoardDevice, MappingOutlivesTheHandle)
{
    window = device.Map(KVTX_IOCTL_MAP_BASE);
    ASSERT_TRUE(window);
    device.Close();
    KvtxRegisterStore(window, kRpsThresh0, 0x1234);
    EXPECT_EQ(Load(window, kRpsThresh0), 0x1234u);
}

TEST_F(TestBoardDevice, RequestsFailOnceTheBoardIsGone)
{
    StartInterrupts();
    hook.reset();
    EXPECT_EQ(device.Wait(), ERROR_DEV_NOT_EXIST);
    KvtxRegisterStore(window, kMc1, 0x10000000);
    EXPECT_TRUE(board->State().tasks[0].running) << "a store reached a board the test had taken away";
    EXPECT_EQ(device.Map(KVTX_IOCTL_MAP_BASE), nullptr);
}

TEST_F(TestBoardDevice, OtherDeviceNamesAreNotFound)
{
    HANDLE h = CreateFileA("\\\\.\\Other", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
