// The device with the daemon behind it, in real (faster) time: several processes on one board,
// the daemon's life from the first open to some time after the last close, a daemon that died,
// and the tool.
#include "daemontest.h"

#include <kvtxkrnl/testboard.h>

#include <win32x/process.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace std::chrono;
using kerneltest::Device;
using kerneltest::Load;

using kerneltest::DaemonTest;
using kerneltest::RunAside;

// A mapping request takes its form from the size of the output buffer: four bytes ask for a 32-bit
// address, while Map returns a full pointer. The test holds both forms at once and releases each
// in the form it was made.
TEST_F(DaemonTest, MapsInBothFormsAtTheFixedAddresses)
{
    Device device;
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_BASE_PHYSICAL), 0xE0000000u);
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_RPS_PHYSICAL), 0x10000000u);
    EXPECT_EQ(device.Word(KVTX_IOCTL_GET_DMA_LENGTH), 0x4A1000u) << "32 PAL frames and 8 thumbnails after 0xF000";

    uint8_t* wide = device.Map(KVTX_IOCTL_MAP_RPS);
    ASSERT_TRUE(wide);
    uint32_t low = 0;
    DWORD returned = 0;
    ASSERT_EQ(device.Request(KVTX_IOCTL_MAP_RPS, nullptr, 0, &low, 4, &returned), ERROR_SUCCESS);
    EXPECT_EQ(returned, 4u);
    ASSERT_NE(low, 0u);
    // The 32-bit result is widened back to a pointer, so this mapping has to lie below 4 GB.
    auto* narrow = reinterpret_cast<uint8_t*>(uintptr_t(low));
    // Written through one mapping and read through the other, so two separate copies of the buffer
    // would fail here.
    kerneltest::Store(wide, 0xC800, 0xA5A55A5A);
    EXPECT_EQ(Load(narrow, 0xC800), 0xA5A55A5Au) << "the two mappings are not the same memory";

    uint32_t lowWindow = 0;
    ASSERT_EQ(device.Request(KVTX_IOCTL_MAP_BASE, nullptr, 0, &lowWindow, 4, &returned), ERROR_SUCCESS);
    auto* window = reinterpret_cast<uint8_t*>(uintptr_t(lowWindow));
    KvtxRegisterStore(window, boardsim::saa7146::kRpsThresh0, 0x77);
    EXPECT_EQ(Load(window, boardsim::saa7146::kRpsThresh0), 0x77u) << "the store through the 4-byte window";

    EXPECT_EQ(device.Request(KVTX_IOCTL_UNMAP_RPS, &low, 4, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(device.Request(KVTX_IOCTL_UNMAP_BASE, &lowWindow, 4, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, wide), ERROR_SUCCESS);
    // A request code the device does not handle must come back as an error, not as a silent
    // success.
    EXPECT_EQ(device.Request(0x1D2034, nullptr, 0, nullptr, 0), ERROR_INVALID_FUNCTION);
}

TEST_F(DaemonTest, AllocateSetsTheCommonBufferSize)
{
    struct Case
    {
        DWORD allocate;
        // Expected length in bytes. 0x123456 rounds up to the next 0x1000 boundary, 0x124000;
        // 0x100 would round to 0x1000, but the lower limit of 0xF000 wins.
        uint32_t length;
    } cases[] = {
        {0x123456, 0x124000},  // a whole number of pages
        {0x100, 0xF000},       // never smaller than the areas before the frame ring
    };
    for (const Case& c : cases) {
        // Set before the open, because the open starts the daemon that sizes the buffer.
        SetParameter("Allocate", c.allocate);
        {
            Device device;
            ASSERT_TRUE(device.Open());
            EXPECT_EQ(device.Word(KVTX_IOCTL_GET_DMA_LENGTH), c.length) << std::hex << c.allocate;
            uint8_t* common = device.Map(KVTX_IOCTL_MAP_RPS);
            ASSERT_TRUE(common);
            // For the first case this is offset 0x123FFC, beyond the 0x123456 bytes asked for, so
            // the rounded-up tail must really be mapped.
            kerneltest::Store(common, c.length - 4, 1);  // the last word is there
        }
        // A daemon still lingering from this case would serve the next one with the old size, so
        // it is killed once the device has gone out of scope.
        ASSERT_TRUE(kvtxkrnl::KillDaemon());
    }
}

// Two processes on one board: what one writes into the common buffer the other reads, and both
// are woken by the board's interrupts.
TEST_F(DaemonTest, TwoProcessesShareTheBufferAndTheInterrupts)
{
    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    // The value must be in place before the other process starts, since its first step compares it
    // and does not wait for it.
    kerneltest::Store(areas.common, 0xC800, 0x12345678);
    kerneltest::StartFrameInterrupts(device, areas);

    // The exit code names the step that failed: 20 for the comparison, 22 for the wait, 10 or 11
    // if it never got as far as the steps.
    auto other = RunAside("kvtxkrnl_client expect 0xC800 0x12345678 write 0xC804 0x9ABCDEF0 wait 5");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(device.Wait(), ERROR_SUCCESS);
    // get() alone would block without limit if the other process hung, so the bounded wait comes
    // first.
    ASSERT_EQ(other.wait_for(seconds(30)), std::future_status::ready);
    win32test::ProgramRun ran = other.get();
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(Load(areas.common, 0xC804), 0x9ABCDEF0u);
    // A lower bound only: the board goes on interrupting while the other process finishes.
    EXPECT_GE(Load(areas.common, KVTX_INTERRUPT_COUNTER_OFFSET), 5u);
}

TEST_F(DaemonTest, ClientsOpeningAtOnceShareOneDaemon)
{
    // Both clients hold the device for 300 ms so that their opens overlap with the one below, and
    // all three may find no daemon running.
    auto a = RunAside("kvtxkrnl_client hold 300");
    auto b = RunAside("kvtxkrnl_client hold 300");
    Device device;
    EXPECT_TRUE(device.Open());
    // Code 0 also shows that the client could map both areas, not just open the device.
    EXPECT_EQ(a.get().code, 0);
    EXPECT_EQ(b.get().code, 0);
    std::string log = ReadFile("kvtxkrnld.log");
    size_t starts = 0;
    // The search resumes one character past the last match; from the match itself it would find
    // the same one for ever.
    for (size_t at = log.find(" starts for "); at != std::string::npos; at = log.find(" starts for ", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << log;
}

// The daemon stays while a client remains, ends after the last one, and the next open meets a
// fresh board: the FPGA unconfigured (0xC030 reads 0) and no interrupts counted.
TEST_F(DaemonTest, EndsAfterTheLastClientAndComesBackFresh)
{
    uint32_t first;
    {
        Device keeper, device;
        kerneltest::Areas areas = kerneltest::MapAreas(device);
        ASSERT_TRUE(areas.Mapped());
        first = DaemonPid();
        // This word and the interrupts started next are the traces that must be gone from the
        // fresh board at the end of the test.
        kerneltest::Store(areas.common, 0xC030, 1);
        kerneltest::StartFrameInterrupts(device, areas);
        ASSERT_EQ(device.Wait(), ERROR_SUCCESS);
        EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_BASE, areas.window), ERROR_SUCCESS);
        EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, areas.common), ERROR_SUCCESS);
        device.Close();
        std::this_thread::sleep_for(seconds(1));  // over three times the linger
        EXPECT_EQ(DaemonPid(), first) << "the daemon ended while a client had it open";
        EXPECT_TRUE(win32::detail::IsProcessAlive(first, win32::detail::ProcessStartTime(first)));
    }
    ASSERT_TRUE(DaemonEnds(first));
    // Looked for only after the process is gone, as the daemon logs this line on its way out.
    EXPECT_NE(ReadFile("kvtxkrnld.log").find("kvtxkrnld " + std::to_string(first) + " ends"), std::string::npos);

    Device device;
    uint8_t* common = device.Map(KVTX_IOCTL_MAP_RPS);
    ASSERT_TRUE(common);
    EXPECT_NE(DaemonPid(), first);
    EXPECT_EQ(Load(common, 0xC030), 0u);
    EXPECT_EQ(Load(common, KVTX_INTERRUPT_COUNTER_OFFSET), 0u);
}

// However short the linger, the daemon waits for the client that started it.
TEST_F(DaemonTest, NoLingerStillServesTheClientThatStartedIt)
{
    WriteBoardIni("[Daemon]\nLinger=0\n");
    uint32_t pid;
    {
        Device device;
        ASSERT_TRUE(device.Open());
        pid = DaemonPid();
        uint8_t* common = device.Map(KVTX_IOCTL_MAP_RPS);
        ASSERT_TRUE(common);
        EXPECT_EQ(device.Unmap(KVTX_IOCTL_UNMAP_RPS, common), ERROR_SUCCESS);
    }
    EXPECT_TRUE(DaemonEnds(pid));
}

// A client whose daemon died gets failures, not a hang; the next open starts a new daemon.
TEST_F(DaemonTest, KilledDaemonIsReplaced)
{
    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    uint32_t dead = DaemonPid();
    // No interrupts were started, so only the daemon's death can end this wait. It blocks, hence
    // the second thread.
    auto wait = std::async(std::launch::async, [&] { return device.Wait(); });
    // Time for the thread to enter the wait. Should it be late, it meets a dead daemon and gets
    // the same error as the later Wait.
    std::this_thread::sleep_for(milliseconds(50));
    // SIGKILL cannot be caught, so the daemon has no chance to clean up or tell its clients.
    ASSERT_EQ(::kill(pid_t(dead), SIGKILL), 0);
    ASSERT_TRUE(DaemonEnds(dead));

    ASSERT_EQ(wait.wait_for(seconds(10)), std::future_status::ready) << "the wait hangs on a dead daemon";
    EXPECT_EQ(wait.get(), ERROR_DEV_NOT_EXIST);
    EXPECT_EQ(device.Wait(), ERROR_DEV_NOT_EXIST);
    KvtxRegisterStore(areas.window, boardsim::saa7146::kMc1, 0x10001000);  // returns, and does nothing
    EXPECT_EQ(device.Map(KVTX_IOCTL_MAP_RPS), nullptr);
    EXPECT_EQ(Load(areas.common, 0xC000), 0u) << "the old mapping stays readable";

    // The first device stays open on the dead daemon meanwhile; that must not keep a new daemon
    // from starting.
    Device next;
    ASSERT_TRUE(next.Open());
    EXPECT_NE(DaemonPid(), dead);
    uint8_t* fresh = next.Map(KVTX_IOCTL_MAP_BASE);
    ASSERT_TRUE(fresh);
    KvtxRegisterStore(fresh, boardsim::saa7146::kRpsThresh0, 5);
    EXPECT_EQ(Load(fresh, boardsim::saa7146::kRpsThresh0), 5u);
}

TEST_F(DaemonTest, ClosingTheHandleEndsABlockedWait)
{
    Device device;
    ASSERT_TRUE(device.Open());
    auto wait = std::async(std::launch::async, [&] { return device.Wait(); });
    // Close must find the wait already under way, or the test would not cover a blocked call.
    std::this_thread::sleep_for(milliseconds(100));
    device.Close();
    ASSERT_EQ(wait.wait_for(seconds(10)), std::future_status::ready);
    // Closing one's own handle gives a different error from a dead daemon, which is
    // ERROR_DEV_NOT_EXIST, so callers can tell the two apart.
    EXPECT_EQ(wait.get(), ERROR_OPERATION_ABORTED);
}

// `kvtxboard set` writes board.ini and the running daemon takes the change at once.
TEST_F(DaemonTest, ToolSetReachesTheRunningDaemon)
{
    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    kerneltest::StartFrameInterrupts(device, areas);
    // Shows that interrupts do arrive before they are switched off; otherwise a still counter
    // would prove nothing.
    ASSERT_EQ(device.Wait(), ERROR_SUCCESS);

    win32test::ProgramRun set = win32test::RunTestProgram("kvtxboard set Faults.NoInterrupts=1");
    ASSERT_EQ(set.code, 0) << set.output;
    EXPECT_NE(ReadFile("board.ini").find("NoInterrupts=1"), std::string::npos);
    // Read after the tool has returned, so the fault must be in force by then: a single later
    // interrupt fails the comparison.
    uint32_t before = Load(areas.common, KVTX_INTERRUPT_COUNTER_OFFSET);
    std::this_thread::sleep_for(milliseconds(300));  // some 70 fields at this speed
    EXPECT_EQ(Load(areas.common, KVTX_INTERRUPT_COUNTER_OFFSET), before) << "interrupts went on";
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("faults: no interrupts"), std::string::npos);

    // Written in lower case on purpose: section and key are matched without regard to case.
    ASSERT_EQ(win32test::RunTestProgram("kvtxboard set faults.nointerrupts=0").code, 0);
    EXPECT_EQ(device.Wait(), ERROR_SUCCESS);

    win32test::ProgramRun bad = win32test::RunTestProgram("kvtxboard set Faults.NoSuchFault=1");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.output.find("unknown setting"), std::string::npos) << bad.output;
    EXPECT_EQ(ReadFile("board.ini").find("NoSuchFault"), std::string::npos);
    // A known setting with a value that is not a number is refused just like an unknown name.
    EXPECT_EQ(win32test::RunTestProgram("kvtxboard set Clock.Speed=fast").code, 1);
}

TEST_F(DaemonTest, ToolShowsTheStateAndStopsTheDaemon)
{
    // Must come before the first open. Asking for the status fails when nothing runs and does not
    // start a daemon.
    EXPECT_EQ(win32test::RunTestProgram("kvtxboard status").code, 1) << "no daemon yet";
    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    kerneltest::Store(areas.common, 0xC020, 2);
    kerneltest::StartFrameInterrupts(device, areas);
    ASSERT_EQ(device.Wait(), ERROR_SUCCESS);

    win32test::ProgramRun status = win32test::RunTestProgram("kvtxboard status");
    ASSERT_EQ(status.code, 0) << status.output;
    // The tool does not count itself as a client. Entries without a value check only that the line
    // is there, because their values are not fixed by this test.
    for (const char* line : {"clients: 1\n", "0xC020: 0x00000002\n", "0xC030: 0x00000000\n", "0xC040: ", "0xC110: ",
                             "interrupts: ", "rps task 0: waiting"})
        EXPECT_NE(status.output.find(line), std::string::npos) << line << " not in\n" << status.output;
    EXPECT_NE(ReadFile("kvtxkrnld.log").find("RPS task 0 started"), std::string::npos);

    uint32_t pid = DaemonPid();
    win32test::ProgramRun stop = win32test::RunTestProgram("kvtxboard stop");
    EXPECT_EQ(stop.code, 0) << stop.output;
    // Checked without any waiting, so the stop command must return only once the process has
    // ended.
    EXPECT_FALSE(win32::detail::IsProcessAlive(pid, win32::detail::ProcessStartTime(pid)));
    EXPECT_EQ(device.Wait(), ERROR_DEV_NOT_EXIST);
    EXPECT_EQ(win32test::RunTestProgram("kvtxboard stop").code, 0) << "stopping what does not run is no error";
}

// Faults.StatusBits puts the driver's start-up failure bits into the registry when the daemon
// starts; without it a Status already there is left alone.
TEST_F(DaemonTest, StatusBitsAreWrittenWhenTheDaemonStarts)
{
    SetParameter("Status", 0x20);
    {
        Device device;
        ASSERT_TRUE(device.Open());
        EXPECT_EQ(Parameter("Status"), 0x20u);
    }
    // The bits are written at daemon start, so the running daemon has to go before the new setting
    // can show.
    ASSERT_TRUE(kvtxkrnl::KillDaemon());
    WriteBoardIni("[Daemon]\nLinger=0.3\n[Faults]\nStatusBits=0x10000\n");
    Device device;
    ASSERT_TRUE(device.Open());
    // The result is 0x10000 and not 0x10020: the bits replace the earlier Status and are not
    // merged into it.
    EXPECT_EQ(Parameter("Status"), 0x10000u);
}

}  // namespace
