// The C runtime helpers over Windows paths: _splitpath, _makepath and win32_fopen.
#include "filetest.h"

#include <cstring>

using filetest::FilesTest;
using filetest::Handle;

namespace {

// Runs tables of paths through _splitpath and _makepath, then opens real files with win32_fopen.
// The split and join tests are pure string work and need no fixture. The fopen tests stand on
// FilesTest, whose helpers prepare a file, hold it open or read it back, so that what win32_fopen
// did is checked by another route.
TEST(SplitPath, SplitsDriveFolderNameAndExtension)
{
    struct Case {
        const char* path;
        const char *drive, *dir, *fname, *ext;
    };
    // The parts joined again give the path: the drive keeps its colon, the folder its separators,
    // the extension its dot. Only the last dot after the last separator counts, so
    // "archive.tar.gz" gives ".gz" and "dir.with.dots\file" gives none.
    const Case cases[] = {
        {"C:\\Program Files\\Zun\\zunedit.exe", "C:", "\\Program Files\\Zun\\", "zunedit", ".exe"},
        {"D:clip0001.avi", "D:", "", "clip0001", ".avi"},
        {"\\Data\\archive.tar.gz", "", "\\Data\\", "archive.tar", ".gz"},
        {"C:/mixed\\slashes/name", "C:", "/mixed\\slashes/", "name", ""},
        {"C:\\dir.with.dots\\file", "C:", "\\dir.with.dots\\", "file", ""},
        {"name.", "", "", "name", "."},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Parts may be left out, and long ones are cut to their buffers.
    char fname[_MAX_FNAME];
    std::string longName = "C:\\" + std::string(400, 'n') + ".avi";
    _splitpath(longName.c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(std::strlen(fname), size_t(_MAX_FNAME - 1));
}

TEST(MakePath, JoinsPartsAddingTheSeparators)
{
    struct Case {
        const char *drive, *dir, *fname, *ext, *path;
    };
    // Separators are added only where they lack: "C" gains a colon, "\Zun" a backslash and "avi" a
    // dot, while "dir/" keeps its own slash.
    const Case cases[] = {
        {"C:", "\\Program Files\\Zun\\", "TitleDef", ".dat", "C:\\Program Files\\Zun\\TitleDef.dat"},
        {"C", "\\Zun", "clip", "avi", "C:\\Zun\\clip.avi"},
        {nullptr, nullptr, "name", nullptr, "name"},
        {"", "dir/", "x", "", "dir/x"},
    };
    for (const Case& c : cases) {
        char path[_MAX_PATH];
        _makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.path);
    }
}

TEST_F(FilesTest, FopenTakesWindowsPaths)
{
    FILE* f = win32_fopen("c:\\data\\Notes.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    EXPECT_EQ(contents("C:\\Data\\Notes.txt"), "line\n");
    f = win32_fopen("C:\\DATA\\NOTES.TXT", "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // Five bytes are "line" and a bare newline: text mode must not write a carriage return.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
    std::fclose(f);
    EXPECT_EQ(win32_fopen("C:\\Data\\none.txt", "r"), nullptr);
}

TEST_F(FilesTest, FopenRespectsReadOnlyFilesAndExclusiveHolders)
{
    put("C:\\Data\\held.txt", "precious");
    {
        // Share mode 0 shuts out other opens until the inner block ends, so contents() below can
        // read again.
        Handle holder(open("C:\\Data\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
        // Mode "w" empties a file, so the refusal has to come before the truncation; the text is
        // checked afterwards.
        EXPECT_EQ(win32_fopen("C:\\Data\\held.txt", "w"), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(contents("C:\\Data\\held.txt"), "precious");
    ASSERT_TRUE(SetFileAttributesA("C:\\Data\\held.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(win32_fopen("C:\\Data\\held.txt", "a"), nullptr);
    FILE* f = win32_fopen("C:\\Data\\held.txt", "r");
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
}

}  // namespace
