// Injected faults: a drive that fills up and a drive whose writes fail, through WriteFile and
// the free-space queries, set by the test hook or in machine.ini.
#include "filetest.h"

#include <win32test/files.h>

#include <cstdlib>
#include <memory>

using filetest::FilesTest;
using filetest::Handle;

namespace {

class Faults : public FilesTest {
protected:
    void TearDown() override { win32test::ClearFileFaults(); }

    static uint64_t freeBytes(const char* root)
    {
        ULARGE_INTEGER caller{}, total{}, free{};
        EXPECT_TRUE(GetDiskFreeSpaceExA(root, &caller, &total, &free));
        EXPECT_EQ(caller.QuadPart, free.QuadPart);
        return free.QuadPart;
    }
};

TEST_F(Faults, AFullDiskTakesWhatFitsThenFailsWithDiskFull)
{
    win32test::SetDiskFullAfter('C', 100000);
    EXPECT_EQ(freeBytes("C:\\"), 100000u);
    EXPECT_GT(freeBytes("Z:\\"), 100000u) << "other drives keep their space";

    Handle h(open("C:\\Data\\cap.avi", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    std::string block(65536, 'f');
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, block.data(), 65536, &n, nullptr));
    EXPECT_EQ(freeBytes("C:\\Data"), 100000u - 65536u);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, block.data(), 65536, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 100000u - 65536u) << "a short write first";
    EXPECT_EQ(freeBytes("C:\\"), 0u);
    EXPECT_FALSE(WriteFile(h, block.data(), 1, &n, nullptr));
    EXPECT_EQ(n, 0u);

    // Bytes the file already has can still be overwritten.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(h, block.data(), 65536, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 100000u);

    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
    EXPECT_EQ(freeClusters, 0u);
    EXPECT_GT(clusters, 0u);
}

TEST_F(Faults, UnbufferedShortWritesEndOnASector)
{
    win32test::SetDiskFullAfter('C', 70000);
    Handle h(open("C:\\Data\\cap.avi", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_NO_BUFFERING));
    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::aligned_alloc(65536, 131072)), &std::free);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, block.get(), 131072, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 70000u - 70000u % 512u);
}

TEST_F(Faults, AFailingWriteStopsAfterItsBytesWithTheGivenError)
{
    win32test::SetWriteFaultAfter('C', 1000);
    Handle h(open("C:\\Data\\out.wav", GENERIC_WRITE, 0, CREATE_ALWAYS));
    std::string data(600, 'w');
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, data.data(), 600, &n, nullptr));
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, data.data(), 600, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_FAULT);
    EXPECT_EQ(n, 400u);
    EXPECT_FALSE(WriteFile(h, data.data(), 1, &n, nullptr)) << "and every write after it";
    EXPECT_GT(freeBytes("C:\\"), 100000u) << "the free space is untouched";

    win32test::SetWriteFaultAfter('C', 0, ERROR_GEN_FAILURE);
    EXPECT_FALSE(WriteFile(h, data.data(), 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_GEN_FAILURE);
}

TEST_F(Faults, MachineIniSetsFaultsPerDrive)
{
    root.appendMachineIni("[Faults]\nC.DiskFullAfter=4096\nZ.WriteFaultAfter=0\nZ.WriteFaultError=31\n");
    EXPECT_EQ(freeBytes("C:\\"), 4096u);
    Handle h(open("C:\\Data\\cap.avi", GENERIC_WRITE, 0, CREATE_ALWAYS));
    std::string data(8192, 'd');
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, data.data(), 8192, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 4096u);

    // Z: is the Linux root: a file outside the machine's C: drive.
    std::string zPath = win32::detail::ToWindowsPath(root.path() + "/z.bin");
    ASSERT_EQ(zPath[0], 'Z');
    Handle z(open(zPath, GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_FALSE(WriteFile(z, data.data(), 10, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_GEN_FAILURE);
}

TEST_F(Faults, FreeSpaceOfAMissingDriveFails)
{
    ULARGE_INTEGER free{};
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &free, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(GetDiskFreeSpaceExA("\\\\server\\share\\", &free, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_NETPATH);
}

}  // namespace
