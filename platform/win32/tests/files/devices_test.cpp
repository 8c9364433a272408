// Devices opened as "\\.\NAME": the driver registry, loading a device library by name, and
// DeviceIoControl, including a request that blocks until the handle is closed.
#include "filetest.h"

#include <win32x/devices.h>
#include <winioctl.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using filetest::FilesTest;
using filetest::Handle;
using win32::detail::DeviceObject;

namespace {

// Puts a test driver behind a device name and talks to it through the ordinary file calls. The
// fixture registers an opener that makes a TestDevice and keeps a reference to it, so a test can
// watch the same object its handle leads to. DeviceIoControl ends in ioctl, whose result turns
// into success or the last error. One test blocks a request on a second thread and ends it by
// closing the handle; the last uses a library that brings its own device.
static_assert(CTL_CODE(0x1D, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS) == 0x1D2004, "request codes as the driver uses");
// The device type sits in bits 16 and up, the function from bit 2: 0x1D0000 + (0x80C << 2 =
// 0x2030) gives 0x1D2030.
static_assert(CTL_CODE(0x1D, 0x80C, METHOD_BUFFERED, FILE_ANY_ACCESS) == 0x1D2030, "request codes as the driver uses");
constexpr DWORD kEcho = CTL_CODE(0x1D, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kWait = CTL_CODE(0x1D, 0x80C, METHOD_BUFFERED, FILE_ANY_ACCESS);

// Echoes its input; kWait blocks until the device is closed.
class TestDevice : public DeviceObject {
public:
    // Answers with a Win32 error code instead of setting the last error; returned is written only
    // when an echo succeeds.
    DWORD ioctl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override
    {
        if (code == kWait) {
            std::unique_lock<std::mutex> lock(m_);
            // Set under the lock, which is let go only inside the wait below. Whoever sees it true
            // knows the request is already waiting.
            waiting_ = true;
            cv_.notify_all();
            // The wait frees the mutex so that close() can enter. The condition guards against
            // spurious wakeups and against a close that came first.
            cv_.wait(lock, [&] { return closed_; });
            return ERROR_OPERATION_ABORTED;
        }
        if (code != kEcho)
            return ERROR_INVALID_FUNCTION;
        // Checked before the copy, so a short buffer is left untouched.
        if (outSize < inSize)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(out, in, inSize);
        returned = inSize;
        return ERROR_SUCCESS;
    }
    void close() override
    {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        // Wakes all, since waitUntilWaiting shares this condition variable with the blocked
        // request.
        cv_.notify_all();
    }
    // Blocks without a time limit until a kWait request has arrived, so call it only when another
    // thread is sending one.
    void waitUntilWaiting()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return waiting_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool waiting_ = false, closed_ = false;
};

class Devices : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        win32::detail::RegisterDeviceDriver("TestDev", [this](DWORD access, DWORD share, DWORD, DWORD& error)
                                                           -> std::shared_ptr<DeviceObject> {
            if (share != 0) {
                error = ERROR_ACCESS_DENIED;  // this device wants to be opened without sharing
                return nullptr;
            }
            lastAccess = access;
            last = std::make_shared<TestDevice>();
            return last;
        });
    }
    // The opener captured this fixture's address, so it must be gone from the registry before the
    // fixture is destroyed.
    void TearDown() override { win32::detail::UnregisterDeviceDriver("TestDev"); }

    // The device opened last; shared ownership keeps it usable after its handle is closed.
    std::shared_ptr<TestDevice> last;
    DWORD lastAccess = 0;
};

TEST_F(Devices, RegisteredDevicesOpenByNameWithoutRegardToCase)
{
    Handle h(open("\\\\.\\testdev", GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(lastAccess, (DWORD)GENERIC_READ);
    DWORD in = 0x12345678, out = 0, returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, kEcho, &in, sizeof in, &out, sizeof out, &returned, nullptr));
    EXPECT_EQ(out, in);
    EXPECT_EQ(returned, 4u);

    SetLastError(0);
    // Room for 2 bytes against 4 of input makes ioctl refuse.
    EXPECT_FALSE(DeviceIoControl(h, kEcho, &in, sizeof in, &out, 2, &returned, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    char buf[4];
    DWORD n;
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr)) << "devices take requests, not reads";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);

    OVERLAPPED ov{};
    // With an OVERLAPPED the count pointer may be null; GetOverlappedResult then supplies the
    // count.
    ASSERT_TRUE(DeviceIoControl(h, kEcho, &in, sizeof in, &out, sizeof out, nullptr, &ov));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &returned, TRUE));
    EXPECT_EQ(returned, 4u);
}

TEST_F(Devices, OpenFailuresOfTheDriverReachTheCaller)
{
    EXPECT_EQ(open("\\\\.\\TestDev", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(open("\\\\.\\NoSuchDevice", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Devices, RequestsToOtherHandlesAreInvalidFunctions)
{
    put("C:\\Data\\file.bin", "x");
    Handle file(open("C:\\Data\\file.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    DWORD returned;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(file, kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);
    // A value that is no handle at all must give a different error from a valid handle of the
    // wrong kind.
    EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x7654), kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(Devices, ClosingTheHandleEndsARequestThatWaits)
{
    // A plain HANDLE, because the test closes it itself while the request is running.
    HANDLE h = open("\\\\.\\TestDev", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::shared_ptr<TestDevice> device = last;
    std::atomic<DWORD> error{0};
    std::thread waiter([&] {
        DWORD returned;
        if (!DeviceIoControl(h, kWait, nullptr, 0, nullptr, 0, &returned, nullptr))
            error = GetLastError();
    });
    // Without this the handle could be closed before the request starts, and the test would not
    // reach the blocked state.
    device->waitUntilWaiting();
    EXPECT_TRUE(CloseHandle(h));
    waiter.join();
    EXPECT_EQ(error.load(), (DWORD)ERROR_OPERATION_ABORTED);
}

TEST_F(Devices, ADeviceLibraryBesideTheProgramIsLoadedByName)
{
    // libdev_plugdev.so registers "PlugDev" when it is loaded.
    Handle h(open("\\\\.\\PLUGDEV", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid()) << GetLastError();
    DWORD out = 0, returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, kEcho, nullptr, 0, &out, sizeof out, &returned, nullptr));
    // The sum shows that the library's own device answered: TestDevice would echo zero bytes and
    // leave out at 0.
    EXPECT_EQ(out, kEcho + 1);
}

}  // namespace
