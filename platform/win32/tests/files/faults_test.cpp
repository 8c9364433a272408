// Injected faults: a drive that fills up and a drive whose writes fail, through WriteFile and
// the free-space queries, set by the test hook or in machine.ini.
#include "filetest.h"

#include <win32test/files.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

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

// A full disk that returns freed room gets the bytes of files cut shorter or deleted back; the
// plain one keeps counting growth only.
TEST_F(Faults, FreedRoomComesBackWhenTheFullDiskReturnsIt)
{
    for (const bool returns : {true, false}) {
        SCOPED_TRACE(returns ? "returns freed room" : "counts growth only");
        win32test::SetDiskFullAfter('C', 100000, returns);
        std::string block(100000, 'f');
        DWORD n = 0;
        {
            Handle h(open("C:\\Data\\spill.000", GENERIC_WRITE, 0, CREATE_ALWAYS));
            ASSERT_TRUE(WriteFile(h, block.data(), 100000, &n, nullptr));
            EXPECT_EQ(freeBytes("C:\\"), 0u);
            SetFilePointer(h, 60000, nullptr, FILE_BEGIN);
            ASSERT_TRUE(SetEndOfFile(h));
            EXPECT_EQ(freeBytes("C:\\"), returns ? 40000u : 0u);
        }
        Handle other(open("C:\\Data\\other.avi", GENERIC_WRITE, 0, CREATE_ALWAYS));
        EXPECT_EQ(WriteFile(other, block.data(), 30000, &n, nullptr), returns ? TRUE : FALSE);
        ASSERT_TRUE(DeleteFileA("C:\\Data\\spill.000"));
        EXPECT_EQ(freeBytes("C:\\"), returns ? 70000u : 0u);
        win32test::ClearFileFaults();
    }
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

// Every writer of the layer takes its room from the drive's budget, set by the test hook or in
// machine.ini: a write that does not fit fails with the drive full and changes nothing, one that
// fits goes through.
enum class FaultSource { Hook, MachineIni };

class FullDrive : public Faults, public ::testing::WithParamInterface<FaultSource> {
protected:
    void fill(uint64_t bytes)
    {
        if (GetParam() == FaultSource::Hook)
            win32test::SetDiskFullAfter('C', bytes);
        else
            root.appendMachineIni("[Faults]\nC.DiskFullAfter=" + std::to_string(bytes) + "\n");
    }
    // A file of drive Z:, beside the machine root (on the same Linux file system as C:).
    std::string onZ(const std::string& name, const std::string& content)
    {
        std::string linuxPath = root.path() + "-" + name;
        std::ofstream(linuxPath, std::ios::binary) << content;
        zFiles.push_back(linuxPath);
        return win32::detail::ToWindowsPath(linuxPath);
    }
    void TearDown() override
    {
        for (const std::string& f : zFiles)
            ::unlink(f.c_str());
        Faults::TearDown();
    }
    std::vector<std::string> zFiles;
};

TEST_P(FullDrive, EveryWriterOfTheLayerKeepsToTheRoomOfTheDrive)
{
    put("C:\\Data\\grow.bin", "");
    Handle grown(open("C:\\Data\\grow.bin", GENERIC_WRITE, 0, OPEN_EXISTING));
    const std::string big(4000, 'b'), small(100, 's');
    struct Case {
        const char* writer;
        std::function<BOOL(const std::string&)> write;  // the data decides the size
        std::function<bool()> unchanged;                // after the refused write
    };
    const Case cases[] = {
        {"SetEndOfFile",
         [&](const std::string& data) {
             SetFilePointer(grown, LONG(data.size()), nullptr, FILE_BEGIN);
             return SetEndOfFile(grown);
         },
         [&] { return GetFileSize(grown, nullptr) == 0; }},
        {"WritePrivateProfileString",
         [&](const std::string& data) { return WritePrivateProfileStringA("Section", "Key", data.c_str(), "C:\\Data\\app.ini"); },
         [&] { return !exists("C:\\Data\\app.ini"); }},
        {"RegSetValueEx",
         [&](const std::string& data) {
             HKEY key = nullptr;
             LONG status = RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Full", &key);
             if (status == ERROR_SUCCESS) {
                 status = RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                                         DWORD(data.size()));
                 RegCloseKey(key);
             }
             SetLastError(DWORD(status));
             return status == ERROR_SUCCESS;
         },
         [&] {
             HKEY key = nullptr;
             if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Full", &key) != ERROR_SUCCESS)
                 return true;
             LONG found = RegQueryValueExA(key, "Blob", nullptr, nullptr, nullptr, nullptr);
             RegCloseKey(key);
             return found == ERROR_FILE_NOT_FOUND;
         }},
        {"CopyFile",
         [&](const std::string& data) {
             return CopyFileA(onZ("copy" + std::to_string(data.size()), data).c_str(), "C:\\Data\\copy.bin", FALSE);
         },
         [&] { return !exists("C:\\Data\\copy.bin"); }},
        {"MoveFile to another drive",
         [&](const std::string& data) {
             std::string from = onZ("move" + std::to_string(data.size()), data);
             BOOL ok = MoveFileA(from.c_str(), "C:\\Data\\move.bin");
             EXPECT_EQ(exists(from), !ok) << "the source goes only with a move that went through";
             return ok;
         },
         [&] { return !exists("C:\\Data\\move.bin"); }},
    };
    uint64_t budget = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        win32test::ClearFileFaults();
        fill(++budget);  // a new value each time: machine.ini counts from a change
        SetLastError(0);
        EXPECT_FALSE(c.write(big));
        // The registry says it could not write its hive.
        EXPECT_EQ(GetLastError(), DWORD(std::string(c.writer) == "RegSetValueEx" ? ERROR_CANTWRITE : ERROR_DISK_FULL));
        EXPECT_TRUE(c.unchanged());
        fill(++budget);  // a refused write may have used up room before it gave up
        uint64_t before = freeBytes("C:\\");
        EXPECT_TRUE(c.write(small)) << GetLastError();
        EXPECT_LT(freeBytes("C:\\"), before) << "what was stored took room";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FullDrive, ::testing::Values(FaultSource::Hook, FaultSource::MachineIni),
                         [](const auto& info) { return info.param == FaultSource::Hook ? "Hook" : "MachineIni"; });

// A full drive of machine.ini is one drive for the whole machine: what another process stored
// is gone from the room this one has, and the count goes on where the other left it.
TEST_F(Faults, EveryProcessOfTheMachineFillsTheSameDrive)
{
    root.appendMachineIni("[Faults]\nC.DiskFullAfter=10000\n");
    EXPECT_EQ(freeBytes("C:\\"), 10000u);
    win32test::ProgramRun other = win32test::RunTestProgram("win32_fault_writer C:\\Data\\other.bin 6000");
    EXPECT_EQ(other.output, "wrote 6000 error 0\n");
    EXPECT_EQ(freeBytes("C:\\"), 4000u);

    Handle h(open("C:\\Data\\mine.bin", GENERIC_WRITE, 0, CREATE_ALWAYS));
    std::string data(6000, 'm');
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, data.data(), 6000, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 4000u);
    other = win32test::RunTestProgram("win32_fault_writer C:\\Data\\third.bin 10");
    EXPECT_EQ(other.output, "wrote 0 error 112\n");
}

// The room of a full drive is the machine's: it does not come back when every process of the
// machine has ended and the next one starts afresh. Only other processes write here, so the
// last of them ends between the two.
TEST_F(Faults, AFullDriveStaysFullAfterTheLastProcessOfTheMachineEnded)
{
    root.appendMachineIni("[Faults]\nC.DiskFullAfter=10000\n");
    win32test::ProgramRun first = win32test::RunTestProgram("win32_fault_writer C:\\Data\\first.bin 6000");
    EXPECT_EQ(first.output, "wrote 6000 error 0\n");
    win32test::ProgramRun second = win32test::RunTestProgram("win32_fault_writer C:\\Data\\second.bin 6000");
    EXPECT_EQ(second.output, "wrote 4000 error 112\n");
    win32test::ProgramRun third = win32test::RunTestProgram("win32_fault_writer C:\\Data\\third.bin 10");
    EXPECT_EQ(third.output, "wrote 0 error 112\n");

    // A new setting is a new drive.
    root.appendMachineIni("C.DiskFullAfter=20000\n");
    win32test::ProgramRun changed = win32test::RunTestProgram("win32_fault_writer C:\\Data\\fourth.bin 6000");
    EXPECT_EQ(changed.output, "wrote 6000 error 0\n");
}

}  // namespace
