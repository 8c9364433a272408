// FindFirstFile / FindNextFile: which names a pattern finds, in which order, with which data.
#include "filetest.h"

#include <vector>

namespace fs = std::filesystem;
using filetest::FilesTest;

namespace {

class Find : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        for (const char* name : {"a.txt", "B.TXT", "readme", "archive.tar.gz", "Zun1a.tmp", "zun2.dvf", "x.dll",
                                 "x.dllx", ".hidden", "ab.txt"})
            put(std::string("C:\\Data\\") + name, name);
        fs::create_directories(root.driveC() + "/Data/Effect");
    }

    // Every name FindFirstFile and FindNextFile give for a pattern, in their order.
    static std::vector<std::string> names(const std::string& pattern, DWORD* error = nullptr)
    {
        std::vector<std::string> out;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) {
            if (error)
                *error = GetLastError();
            return out;
        }
        // FindFirstFileA has already filled d with the first match, so it is stored before
        // FindNextFileA overwrites it.
        do
            out.push_back(d.cFileName);
        while (FindNextFileA(h, &d));
        // Checked before FindClose, which may set the last error itself. Any other code would mean
        // the listing broke off early.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(Find, PatternsMatchAsOnWindows)
{
    // The vectors are compared whole, so order counts: case is ignored, which puts B.TXT after
    // archive.tar.gz and Zun1a.tmp before zun2.dvf.
    const Names all = {".", "..", ".hidden", "a.txt", "ab.txt", "archive.tar.gz", "B.TXT", "Effect", "readme",
                       "x.dll", "x.dllx", "Zun1a.tmp", "zun2.dvf"};
    struct Case {
        const char* pattern;
        Names found;
    };
    // A leading dot starts an extension here, so "*." leaves out .hidden. "*.dll" must not take
    // x.dllx, and in "a?.txt" the '?' takes the b of ab.txt but nothing in a.txt.
    const Case cases[] = {
        {"*", all},
        {"*.*", all},  // also the names without a dot
        {"*.txt", {"a.txt", "ab.txt", "B.TXT"}},
        {"*.", {".", "..", "Effect", "readme"}},  // names without an extension
        {"Zun*.tmp", {"Zun1a.tmp"}},
        {"?.txt", {"a.txt", "B.TXT"}},
        {"a?.txt", {"a.txt", "ab.txt"}},  // '?' before a dot may match nothing
        {"readme?", {"readme"}},
        {"*.dll", {"x.dll"}},
        {"*.gz", {"archive.tar.gz"}},
        {"*.tar.*", {"archive.tar.gz"}},
        {"README", {"readme"}},  // a plain name, without regard to case
        {"effect", {"Effect"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(std::string("C:\\Data\\") + c.pattern), c.found) << c.pattern;
}

TEST_F(Find, NothingFoundAndMissingFoldersAreErrors)
{
    struct Case {
        const char* pattern;
        DWORD error;
    };
    // A folder that exists without a match gives ERROR_FILE_NOT_FOUND; a missing folder or drive
    // gives ERROR_PATH_NOT_FOUND. Effect is searched for *.dll because a bare * would also match
    // "." and "..".
    const Case cases[] = {
        {"C:\\Data\\*.tar", ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\Effect\\*.dll", ERROR_FILE_NOT_FOUND},  // an empty folder
        {"C:\\Data\\", ERROR_FILE_NOT_FOUND},
        {"C:\\Nowhere\\*.*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*.*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Zero is none of the expected codes, so a search that wrongly succeeds fails the second
        // check too.
        DWORD error = 0;
        EXPECT_TRUE(names(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

TEST_F(Find, DriveRootsHaveNoDotEntries)
{
    // Single names are counted, since the root also holds entries this fixture did not create,
    // such as Windows.
    Names found = names("C:\\*");
    EXPECT_EQ(std::count(found.begin(), found.end(), "."), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), "Data"), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), "Windows"), 1);
}

TEST_F(Find, RelativePatternsUseTheCurrentFolder)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Data"));
    EXPECT_EQ(names("*.txt"), (Names{"a.txt", "ab.txt", "B.TXT"}));
    // Without a backslash after the colon, the pattern starts from the current folder of C:, not
    // its root.
    EXPECT_EQ(names("C:*.dvf"), (Names{"zun2.dvf"}));
    EXPECT_EQ(names("..\\Data/x.dll"), (Names{"x.dll"}));
}

TEST_F(Find, EntriesCarrySizesAttributesAndTimes)
{
    // 70000 does not fit in 16 bits; a size cut to that width would read 4464.
    put("C:\\Data\\big.avi", std::string(70000, 'x'));
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("C:\\Data\\big.avi", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "big.avi");
    EXPECT_EQ(d.nFileSizeLow, 70000u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    WIN32_FILE_ATTRIBUTE_DATA a;
    ASSERT_TRUE(GetFileAttributesExA("C:\\Data\\big.avi", GetFileExInfoStandard, &a));
    EXPECT_EQ(CompareFileTime(&d.ftLastWriteTime, &a.ftLastWriteTime), 0);
    FindClose(h);

    h = FindFirstFileA("C:\\Data\\Effect", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(d.nFileSizeLow, 0u);
    // The exact name matches one entry, so the next call ends the search. The handle stays open
    // after that: the first FindClose succeeds and the second finds it already gone.
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

}  // namespace
