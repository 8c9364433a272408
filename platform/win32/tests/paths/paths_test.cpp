// Windows paths over the machine's folders: drive mapping, normalisation, case-insensitive
// lookup and the reverse mapping.
#include <windows.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using win32::detail::FullWindowsPath;
using win32::detail::ToLinuxPath;
using win32::detail::ToWindowsPath;

namespace {

// Checks the translation between Windows paths and the Linux folders behind them, and the Win32
// calls built on it. SetUp creates folders and one file of mixed case on drive C, maps D and E in
// the machine's ini file, and makes C:\Program Files\Zun current, so relative inputs have a known
// base. FullWindowsPath is tested as text, while the linux helper goes on to the folders on disk,
// where case is matched. The folders must exist before SetCurrentDirectoryA is called, as it
// refuses a missing one.
class Paths : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        fs::create_directories(root.driveC() + "/Windows/Temp");
        fs::create_directories(root.driveC() + "/Program Files/Zun/Data");
        std::ofstream(root.driveC() + "/Program Files/Zun/Data/Clip0001.AVI") << "x";
        fs::create_directories(root.path() + "/media");
        // D is given as an absolute folder with a trailing slash, E as a relative one. The slash
        // must not be doubled in results, and E is resolved against the machine root: E:\x becomes
        // relative/x below it.
        root.appendMachineIni("[Drives]\nD=" + root.path() + "/media/\nE=relative\n");
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files\\Zun"));
    }

    // A failed translation is recorded with its error code, but the test goes on with whatever is
    // in out.
    std::string linux(const std::string& windows)
    {
        std::string out;
        DWORD error = 0;
        EXPECT_TRUE(ToLinuxPath(windows, out, error)) << windows << " error " << error;
        return out;
    }
};

struct FullCase {
    const char* in;
    const char* full;
};

TEST_F(Paths, FullPathsAreNormalisedAgainstTheCurrentDirectory)
{
    // Going up stops at the drive's root, so two ".." from C:\Windows still give C:\x.ini.
    // D:name.txt lands in the root of D, as the current folder is on C. Trailing dots and blanks
    // of a name are dropped, a trailing slash stays as a backslash, wildcards pass, and a device
    // path is left alone.
    const FullCase cases[] = {
        {"C:\\Windows\\sarvico.ini", "C:\\Windows\\sarvico.ini"},
        {"c:/windows/temp/", "C:\\windows\\temp\\"},
        {"C:\\Windows\\..\\..\\x.ini", "C:\\x.ini"},
        {"C:\\a\\.\\b\\\\c", "C:\\a\\b\\c"},
        {"Data\\clip.avi", "C:\\Program Files\\Zun\\Data\\clip.avi"},
        {".\\Data/../clip.avi", "C:\\Program Files\\Zun\\clip.avi"},
        {"..", "C:\\Program Files"},
        {"\\boot.ini", "C:\\boot.ini"},
        {"C:name.txt", "C:\\Program Files\\Zun\\name.txt"},
        {"D:name.txt", "D:\\name.txt"},
        {"C:", "C:\\Program Files\\Zun"},
        {"D:\\", "D:\\"},
        {"file. ", "C:\\Program Files\\Zun\\file"},
        {"*.avi", "C:\\Program Files\\Zun\\*.avi"},
        {"\\\\.\\KvtxKrnl", "\\\\.\\KvtxKrnl"},
    };
    for (const FullCase& c : cases) {
        std::string full;
        DWORD error = 0;
        EXPECT_TRUE(FullWindowsPath(c.in, full, error)) << c.in;
        EXPECT_EQ(full, c.full) << c.in;
    }
}

TEST_F(Paths, BadPathsFailWithTheWindowsError)
{
    struct BadCase {
        std::string in;
        DWORD error;
    };
    // MAX_PATH is 260 with the terminator, so 259 characters are the most that fit. The last case
    // has 245 characters; the current folder adds 20 and a backslash, which makes 266.
    const BadCase cases[] = {
        {"", ERROR_INVALID_NAME},
        {"1:\\x", ERROR_INVALID_NAME},
        {"\\\\server\\share\\x.avi", ERROR_BAD_NETPATH},
        {"//server/share", ERROR_BAD_NETPATH},
        {"C:\\" + std::string(MAX_PATH - 3, 'a'), ERROR_FILENAME_EXCED_RANGE},  // 260 characters
        {std::string(MAX_PATH - 15, 'a'), ERROR_FILENAME_EXCED_RANGE},  // fits alone, too long with the current folder
    };
    for (const BadCase& c : cases) {
        std::string full;
        DWORD error = 0;
        EXPECT_FALSE(FullWindowsPath(c.in, full, error)) << c.in;
        EXPECT_EQ(error, c.error) << c.in;
    }
    std::string full;
    DWORD error = 0;
    EXPECT_TRUE(FullWindowsPath("C:\\" + std::string(MAX_PATH - 4, 'a'), full, error)) << "259 characters fit";
}

TEST_F(Paths, DrivesMapToTheirFolders)
{
    EXPECT_EQ(linux("C:\\Windows\\Temp"), root.driveC() + "/Windows/Temp");
    EXPECT_EQ(linux("C:\\"), root.driveC());
    // Z stands for the whole Linux tree, and drive letters match in either case.
    EXPECT_EQ(linux("z:\\etc\\hostname"), "/etc/hostname");
    EXPECT_EQ(linux("Z:\\"), "/");
    EXPECT_EQ(linux("D:\\clip.avi"), root.path() + "/media/clip.avi");
    EXPECT_EQ(linux("E:\\x"), root.path() + "/relative/x");

    std::string out;
    DWORD error = 0;
    EXPECT_FALSE(ToLinuxPath("Q:\\x", out, error));
    EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
    // A wildcard is an invalid name here, although FullWindowsPath lets one through: a search
    // pattern has a full path but no single file behind it.
    EXPECT_FALSE(ToLinuxPath("C:\\a?b", out, error));
    EXPECT_EQ(error, (DWORD)ERROR_INVALID_NAME);
}

TEST_F(Paths, LookupIgnoresCaseAndCreatedNamesKeepTheirs)
{
    // Each component found on disk comes back in the spelling it has there, not the one asked for.
    EXPECT_EQ(linux("c:\\program files\\ZUN\\data\\clip0001.avi"), root.driveC() + "/Program Files/Zun/Data/Clip0001.AVI");
    // Components past the first missing one keep the case they were given.
    EXPECT_EQ(linux("C:\\PROGRAM FILES\\New Folder\\New.Txt"), root.driveC() + "/Program Files/New Folder/New.Txt");
    EXPECT_EQ(linux("data/CLIP0001.avi"), root.driveC() + "/Program Files/Zun/Data/Clip0001.AVI");
}

TEST_F(Paths, AnExactMatchWinsOverOneThatDiffersInCase)
{
    // Two names that differ in case alone can coexist because the Linux file system tells them
    // apart; on one that ignores case the second would overwrite the first.
    std::ofstream(root.driveC() + "/readme.txt") << "lower";
    std::ofstream(root.driveC() + "/README.TXT") << "upper";
    EXPECT_EQ(linux("C:\\readme.txt"), root.driveC() + "/readme.txt");
    EXPECT_EQ(linux("C:\\README.TXT"), root.driveC() + "/README.TXT");
    // Neither matches exactly: the choice is stable (the first by name).
    EXPECT_EQ(linux("C:\\ReadMe.txt"), root.driveC() + "/README.TXT");
}

TEST_F(Paths, LinuxPathsMapBackToTheInnermostDrive)
{
    // Files on C lie below the Linux root as well, so Z would also fit; the drive with the deepest
    // folder has to win.
    EXPECT_EQ(ToWindowsPath(root.driveC() + "/Windows/win.ini"), "C:\\Windows\\win.ini");
    EXPECT_EQ(ToWindowsPath(root.driveC()), "C:\\");
    // The folder sub does not exist, so ".." has to be resolved in the text of the path and not by
    // asking the disk.
    EXPECT_EQ(ToWindowsPath(root.path() + "/media/sub/../clip.avi"), "D:\\clip.avi");
    // A folder whose name only begins with a drive's folder is not on that drive.
    std::string outside = "Z:" + root.path() + "/mediax";
    std::replace(outside.begin(), outside.end(), '/', '\\');
    EXPECT_EQ(ToWindowsPath(root.path() + "/mediax"), outside);
    EXPECT_EQ(ToWindowsPath("/usr//lib/"), "Z:\\usr\\lib");
    EXPECT_EQ(ToWindowsPath("/"), "Z:\\");
}

TEST_F(Paths, DrivesFollowChangesOfMachineIni)
{
    std::string out;
    DWORD error = 0;
    // This lookup comes before the change on purpose: a drive table kept from it must not hide F
    // afterwards. The added text has its own [Drives] header, as the text from SetUp does, and F
    // must be found all the same.
    EXPECT_FALSE(ToLinuxPath("F:\\x", out, error));
    root.appendMachineIni("[Drives]\nF=/srv\n");
    EXPECT_EQ(linux("F:\\x"), "/srv/x");
}

TEST_F(Paths, CurrentDirectoryIsAWindowsPath)
{
    char buf[MAX_PATH];
    // On success the length excludes the terminator, here 20; when the buffer is too small the
    // result includes it, here 21.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), strlen("C:\\Program Files\\Zun"));
    EXPECT_STREQ(buf, "C:\\Program Files\\Zun");
    // Too small: the size needed, terminator included.
    EXPECT_EQ(GetCurrentDirectoryA(4, buf), strlen("C:\\Program Files\\Zun") + 1);

    // The Windows name keeps the spelling of the caller, "data", without the trailing backslash,
    // while the process really moves to the folder Data on disk.
    EXPECT_TRUE(SetCurrentDirectoryA("data\\"));
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\Program Files\\Zun\\data");
    EXPECT_EQ(fs::current_path().string(), root.driveC() + "/Program Files/Zun/Data");

    // The three errors tell apart a missing last component, a missing folder on the way, and a
    // name that is a file. The last case also shows that the failed calls left the current folder
    // alone, because Clip0001.avi is found relative to Data.
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere\\deeper"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("Clip0001.avi"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(Paths, FullPathNameGivesTheFilePart)
{
    char buf[MAX_PATH];
    char* part = nullptr;
    DWORD n = GetFullPathNameA("Data\\clip.avi", sizeof buf, buf, &part);
    EXPECT_EQ(n, strlen(buf));
    EXPECT_STREQ(buf, "C:\\Program Files\\Zun\\Data\\clip.avi");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part, "clip.avi");

    // The pointer starts out non-null, so the call has to clear it itself: a path that ends in a
    // backslash has no file part.
    part = buf;
    GetFullPathNameA("C:\\Windows\\", sizeof buf, buf, &part);
    EXPECT_EQ(part, nullptr);

    EXPECT_EQ(GetFullPathNameA("Data\\clip.avi", 5, buf, &part), strlen("C:\\Program Files\\Zun\\Data\\clip.avi") + 1);
}

TEST_F(Paths, SystemFoldersAreOnTheMachinesDriveC)
{
    struct Case {
        // GetTempPathA takes the size before the buffer, the other two after it, so the table
        // wraps it in a lambda that swaps them.
        UINT (*get)(LPSTR, UINT);
        const char* path;
    };
    const Case cases[] = {
        {GetWindowsDirectoryA, "C:\\Windows"},
        {GetSystemDirectoryA, "C:\\Windows\\System32"},
        {[](LPSTR b, UINT n) -> UINT { return GetTempPathA(n, b); }, "C:\\Windows\\Temp\\"},
    };
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        EXPECT_EQ(c.get(buf, sizeof buf), strlen(c.path));
        EXPECT_STREQ(buf, c.path);
        EXPECT_EQ(c.get(buf, 3), strlen(c.path) + 1) << "too small: the size needed";
        // SetUp makes Windows\Temp but not System32, yet that folder too has to exist once its
        // path was given out.
        EXPECT_TRUE(fs::is_directory(linux(c.path))) << c.path;
    }
}

TEST_F(Paths, TempFileNamesAreMadeUniqueAndCreated)
{
    char a[MAX_PATH], b[MAX_PATH];
    // The number 0 asks for a free number and for the file to be created. "Zunlong" is cut to
    // "Zun", so both calls use the same prefix and folder and must still give different names.
    UINT na = GetTempFileNameA("C:\\Windows\\Temp", "Zunlong", 0, a);
    UINT nb = GetTempFileNameA("C:\\Windows\\Temp\\", "Zun", 0, b);
    ASSERT_NE(na, 0u);
    ASSERT_NE(nb, 0u);
    EXPECT_STRNE(a, b);
    char expected[MAX_PATH];
    // The return value is the number in the name, written in capitals without leading zeros.
    snprintf(expected, sizeof expected, "C:\\Windows\\Temp\\Zun%X.TMP", na);
    EXPECT_STREQ(a, expected) << "three letters of the prefix, the number in hexadecimal";
    EXPECT_TRUE(fs::exists(linux(a)));
    EXPECT_TRUE(fs::exists(linux(b)));

    // A number of the caller's: only the name, no file.
    EXPECT_EQ(GetTempFileNameA("C:\\Windows\\Temp", "seg", 0x1A2B, a), 0x1A2Bu);
    EXPECT_STREQ(a, "C:\\Windows\\Temp\\seg1A2B.TMP");
    EXPECT_FALSE(fs::exists(linux(a)));

    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA("C:\\Nowhere", "x", 0, a), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(Paths, DrivesAreListedAndTyped)
{
    // With its folder removed, E still has its bit in the mask, as it is mapped, but GetDriveTypeA
    // finds no root. Bits count from A as 0, so C is bit 2 and Z bit 25.
    fs::remove_all(root.path() + "/relative");
    DWORD mask = GetLogicalDrives();
    EXPECT_EQ(mask, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25)) << "C, D, E and Z";
    struct Case {
        const char* root;
        UINT type;
    };
    // Null and the empty string differ: null asks about the current drive, the empty string names
    // none. A drive without its backslash is accepted too.
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},      {"d:", DRIVE_FIXED},          {"Z:\\", DRIVE_FIXED},
        {"E:\\", DRIVE_NO_ROOT_DIR},  // mapped to a folder that is not there
        {"Q:\\", DRIVE_NO_ROOT_DIR}, {"\\\\server\\share\\", DRIVE_NO_ROOT_DIR},
        {nullptr, DRIVE_FIXED},       // the current drive
        {"", DRIVE_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "(null)");
}

}  // namespace
