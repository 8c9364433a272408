#include <windows.h>
#include <win32test/machine.h>

#include "testroot.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 0;
    std::thread t([&] {
        other = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    t.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(Handles, CloseOfUnknownHandleFails)
{
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345678)));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

class MachineRoot : public win32test::MachineRootTest {};

TEST_F(MachineRoot, IsMadeOnFirstUseWithWindowsFolders)
{
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Windows/Temp"));
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Windows/System32"));
    std::ifstream ini(root.path() + "/machine.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("[System]"), std::string::npos);
    EXPECT_EQ(win32test::MachineRoot(), root.path());
}

TEST_F(MachineRoot, DebugLogGetsOneLinePerCall)
{
    OutputDebugStringA("first");
    OutputDebugStringA("second\n");
    std::ifstream log(root.path() + "/debug.log");
    std::string a, b;
    std::getline(log, a);
    std::getline(log, b);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
}

// The permission bits of a file or folder.
static mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The root holds the user's own data: its folders and the files the layer makes are closed to
// every other user, wherever the umask would have left them open.
TEST_F(MachineRoot, FoldersAndFilesOfTheLayerArePrivate)
{
    mode_t oldMask = ::umask(0);
    std::string outside = root.path() + "-outside.dat";  // a file of Z:, beside the root
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Private", &key), ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "One", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Key", "Value", "C:\\Windows\\private.ini"));
    OutputDebugStringA("a line");
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "PrivateRootEvent");
    ASSERT_NE(event, nullptr);
    for (std::string name : {std::string("C:\\Windows\\Temp\\frame.dv"), "Z:" + outside}) {
        for (char& c : name)
            c = c == '/' ? '\\' : c;
        HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
        CloseHandle(f);
    }
    ::umask(oldMask);

    for (const char* folder : {"", "/drive_c", "/drive_c/Windows", "/drive_c/Windows/Temp", "/drive_c/Windows/System32",
                               "/registry", "/.objects"})
        EXPECT_EQ(ModeOf(root.path() + folder), 0700u) << folder;
    for (const char* file : {"/machine.ini", "/debug.log", "/registry/HKEY_CURRENT_USER.reg", "/.objects/table",
                             "/drive_c/Windows/private.ini", "/drive_c/Windows/Temp/frame.dv"})
        EXPECT_EQ(ModeOf(root.path() + file), 0600u) << file;
    EXPECT_EQ(ModeOf(outside), 0600u);
    ::unlink(outside.c_str());
    CloseHandle(event);
}

// A root made by an older build (open folders) is narrowed when the layer comes to it; a folder
// that is not a machine root yet keeps the mode its owner gave it.
TEST(MachineRootFolder, ExistingRootIsNarrowedOtherFoldersAreNot)
{
    std::string base = (fs::temp_directory_path() / "tavik-narrow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    std::string oldRoot = base + "/old", plain = base + "/plain";
    fs::create_directories(oldRoot + "/drive_c/Windows/Temp");
    std::ofstream(oldRoot + "/machine.ini") << "[System]\n";
    fs::create_directories(plain);
    for (const std::string& p : {oldRoot, oldRoot + "/drive_c", oldRoot + "/drive_c/Windows", plain})
        ::chmod(p.c_str(), 0755);
    win32test::SetMachineRoot(oldRoot);
    EXPECT_EQ(ModeOf(oldRoot), 0700u);
    EXPECT_EQ(ModeOf(oldRoot + "/drive_c/Windows"), 0700u);
    win32test::SetMachineRoot(plain);
    EXPECT_EQ(ModeOf(plain), 0755u);
    EXPECT_EQ(ModeOf(plain + "/drive_c"), 0700u);  // what the layer makes in it is private all the same
    win32test::SetMachineRoot("");
    std::error_code ec;
    fs::remove_all(base, ec);
}
