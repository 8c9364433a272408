// CreateFile and the functions on file handles and file names: what the suite relies on of
// dispositions, errors, sharing, read-only files, moving, copying, folders and file times.
#include "filetest.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fs = std::filesystem;
using filetest::FilesTest;
using filetest::Handle;

namespace {

// Most tests here work on this one name. None of them makes C:\Data, so the folder must already
// stand when a test body starts.
const char kFile[] = "C:\\Data\\clip.avi";

// The table crosses the five dispositions with a missing and an existing file. For each row it
// checks three things apart: whether the open succeeds, which last error it leaves and what the
// file then holds.
TEST_F(FilesTest, DispositionsCreateOpenAndTruncateAsWindowsDoes)
{
    struct Case {
        DWORD disposition;
        bool existsBefore;
        bool opens;
        DWORD error;           // last error after the call
        const char* contents;  // afterwards, when the file exists
    };
    // A successful open also reports through the last error: CREATE_ALWAYS and OPEN_ALWAYS on an
    // existing file open it and set ERROR_ALREADY_EXISTS, so a caller can tell a new file from an
    // old one. TRUNCATE_EXISTING empties the file but leaves ERROR_SUCCESS.
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.existsBefore ? " existing" : " missing"));
        // Clears away what the row before left. The result is ignored because the file may not be
        // there.
        DeleteFileA(kFile);
        if (c.existsBefore)
            put(kFile, "old");
        // A marker no row expects: the ERROR_SUCCESS rows pass only if the open itself resets the
        // last error to 0. It has to come after the delete and the put, which may change the last
        // error too.
        SetLastError(12345);
        Handle h(open(kFile, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
        EXPECT_EQ(h.valid(), c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        // The handle shares nothing, so it is closed before the contents are looked at.
        h.reset();
        if (c.contents)
            EXPECT_EQ(contents(kFile), c.contents);
        else
            EXPECT_FALSE(exists(kFile));
    }
}

// A missing last component gives ERROR_FILE_NOT_FOUND, a missing folder on the way to it
// ERROR_PATH_NOT_FOUND, even for CREATE_ALWAYS: an open makes files but no folders.
TEST_F(FilesTest, OpenFailuresTellMissingFileFromMissingFolder)
{
    SetLastError(0);
    EXPECT_EQ(open("C:\\Data\\none.avi", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open("C:\\Nowhere\\none.avi", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // The folder exists, but a plain open without FILE_FLAG_BACKUP_SEMANTICS may not have it, so
    // the answer is access denied and not file not found.
    EXPECT_EQ(open("C:\\Data", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // TRUNCATE_EXISTING needs GENERIC_WRITE. This test never makes the file, so the bad
    // combination has to be noticed before the lookup, which would say ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(open(kFile, GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, ReadWriteAndTheFilePointer)
{
    Handle h(open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(h.valid());
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // Moving by 0 from the current place only asks where the pointer is: 11 after the 11 bytes
    // written.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);
    // Five back from the end at 11 is 6, the "w" of "world". The read below asks for 16 bytes and
    // gets the 5 that are left.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    // At the end a synchronous read succeeds with 0 bytes.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);

    SetLastError(0);
    // 11 - 20 would be -9. INVALID_SET_FILE_POINTER can also be the low half of a valid position,
    // so the last error is what proves the failure.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u) << "a failed move leaves the pointer";

    // Past 4 GB with the high part; SetEndOfFile makes the file that long (sparse).
    LONG high = 1;
    // With a high part the target is 1 * 4294967296 + 16. The call returns the low half, 16, and
    // writes the high half back through the pointer, so both are checked.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER to{}, now{};
    to.QuadPart = 6;
    // The pointer goes back to 6 so that the next SetEndOfFile shortens the file, where the one
    // before lengthened it. What remains is the first six bytes, "hello " with its space.
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 6);
    EXPECT_TRUE(FlushFileBuffers(h));
    h.reset();
    EXPECT_EQ(contents(kFile), "hello ");
}

// Rights belong to the handle and not to the file: both handles are open on the same file at once,
// and each is refused what the other may do. Changing the length counts as writing.
TEST_F(FilesTest, HandlesOnlyDoWhatTheyWereOpenedFor)
{
    put(kFile, "data");
    Handle reader(open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    Handle writer(open(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid() && writer.valid());
    char buf[4];
    DWORD n;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(writer, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // A value that no open returned is told apart from a real handle without the right:
    // ERROR_INVALID_HANDLE, not ERROR_ACCESS_DENIED.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x4321), buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Two opens of one file in order, while the first is still held. The first must succeed;
// secondOpens is false where the second has to fail with ERROR_SHARING_VIOLATION.
struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};

// The check runs both ways: the first open's share mode must allow the second's access, and the
// second's share mode must allow the access the first already has. In {W, SR | SW, R, SR} the
// first permits the reader, but the reader does not permit the writer that is there, so the open
// fails.
TEST_F(FilesTest, ShareModesDecideWhetherASecondOpenSucceeds)
{
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const ShareCase cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},       // the first denies writers
        {W, 0, R, SR | SW, false},        // exclusive
        {R, SR | SW, W, SR, true},        // the second denies writing, but the first only reads
        {W, SR | SW, R, SR, false},       // the second would deny the first's writing
        {R | W, SR | SW, R | W, SR | SW, true},
        {0, 0, R | W, 0, true},           // an open for attributes only takes part in no check
        {R, SR, DELETE, SR, false},       // delete access needs FILE_SHARE_DELETE
        {R, SR | FILE_SHARE_DELETE, DELETE, SR, true},
    };
    put(kFile, "data");
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess
                                        << "/" << c.secondShare);
        // Both handles live for one pass of the loop, so no row is judged against the handles of
        // an earlier one.
        Handle first(open(kFile, c.firstAccess, c.firstShare, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        SetLastError(0);
        Handle second(open(kFile, c.secondAccess, c.secondShare, OPEN_EXISTING));
        EXPECT_EQ(second.valid(), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        }
    }
}

// CREATE_ALWAYS empties an existing file, so the sharing check has to come before the truncation.
// If the order were turned round, the open would still fail but the contents would be lost.
TEST_F(FilesTest, AReplacingOpenThatViolatesSharingLeavesTheContents)
{
    put(kFile, "precious");
    Handle holder(open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(holder.valid());
    EXPECT_EQ(open(kFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(contents(kFile), "precious");
}

TEST_F(FilesTest, DeleteAndMoveOfAnOpenFileNeedShareDelete)
{
    put(kFile, "data");
    {
        // Sharing reading and writing is not enough here: deleting and renaming need
        // FILE_SHARE_DELETE from the handle that is already open. The block closes this holder
        // before the second half opens one that gives it.
        Handle holder(open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(kFile));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(MoveFileA(kFile, "C:\\Data\\moved.avi"));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        // Nor may a file held that way be replaced by a move.
        put("C:\\Data\\other.avi", "other");
        // Here the held file is the target and not the source. Replacing it would remove it, so
        // the same rule applies.
        EXPECT_FALSE(MoveFileExA("C:\\Data\\other.avi", kFile, MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(exists(kFile));
    }
    {
        Handle holder(open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
        // The file is renamed and then deleted under its new name while the holder stays open. The
        // read below therefore goes through a handle whose file no longer has a name.
        EXPECT_TRUE(MoveFileA(kFile, "C:\\Data\\moved.avi"));
        EXPECT_TRUE(DeleteFileA("C:\\Data\\moved.avi"));
        // The open handle still reads the data, as on Linux and as a delete-pending file does.
        char buf[4];
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(holder, buf, 4, &n, nullptr));
        EXPECT_EQ(std::string(buf, n), "data");
    }
}

TEST_F(FilesTest, ReadOnlyFilesRefuseWritingAndDeleting)
{
    put(kFile, "keep");
    ASSERT_TRUE(SetFileAttributesA(kFile, FILE_ATTRIBUTE_READONLY));
    // A plain file also carries the archive bit, so the read-only bit shows up beside it and not
    // alone.
    EXPECT_EQ(GetFileAttributesA(kFile), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // The attribute is kept as the missing owner write permission of the Linux file, so Linux
    // programs see it as well.
    EXPECT_EQ(fs::status(linuxOf(kFile)).permissions() & fs::perms::owner_write, fs::perms::none);

    // The last two of these would empty the file if they got through. The check for "keep" further
    // down shows that the refusal came first.
    const DWORD dispositions[] = {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING};
    for (DWORD d : dispositions) {
        SetLastError(0);
        EXPECT_EQ(open(kFile, GENERIC_WRITE, 0, d), INVALID_HANDLE_VALUE) << d;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << d;
    }
    EXPECT_FALSE(DeleteFileA(kFile));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    put("C:\\Data\\other.avi", "other");
    // FALSE allows replacing an existing target, but that does not override the read-only
    // attribute.
    EXPECT_FALSE(CopyFileA("C:\\Data\\other.avi", kFile, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    Handle reader(open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(reader.valid());
    reader.reset();
    EXPECT_EQ(contents(kFile), "keep");

    // FILE_ATTRIBUTE_NORMAL stands for no other attribute, so setting it clears read-only. Reading
    // it back gives the archive bit and not NORMAL.
    ASSERT_TRUE(SetFileAttributesA(kFile, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(kFile), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    // Deleting works again, and it also has to happen here because the CREATE_NEW below fails on
    // an existing file.
    EXPECT_TRUE(DeleteFileA(kFile));

    // Created read-only: the creating handle still writes.
    Handle h(open(kFile, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(h.valid());
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    h.reset();
    // The attribute given at creation binds later opens. It did not stop the creating handle from
    // writing, yet it is in force once that handle is closed.
    EXPECT_NE(GetFileAttributesA(kFile) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FilesTest, PipesAndDeviceNodesShowAsDevicesNotFiles)
{
    // Code that opens whatever path a file names tells these apart before an open that would
    // block (a pipe without a writer) or a read that never ends (a device).
    const std::string fifo = linuxOf("C:\\Data\\pipe");
    // The pipe is made through Linux under the translated path and then looked at through its
    // Windows name. Only attributes are asked for, since opening it would wait for a writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const DWORD pipe = GetFileAttributesA("C:\\Data\\pipe");
    EXPECT_NE(pipe, INVALID_FILE_ATTRIBUTES);
    // The mask checks two things at once: the device bit is set, and neither the folder nor the
    // archive bit is, so the pipe cannot be taken for a folder or an ordinary file.
    EXPECT_EQ(pipe & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE), (DWORD)FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(GetFileAttributesA("Z:\\dev\\null") & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_ARCHIVE), (DWORD)FILE_ATTRIBUTE_DEVICE);
    put(kFile, "data");
    EXPECT_EQ(GetFileAttributesA(kFile) & FILE_ATTRIBUTE_DEVICE, 0u);
}

// The same split between a missing file and a missing folder as for opening. A folder is refused
// with access denied, since DeleteFile removes files only.
TEST_F(FilesTest, DeleteFileErrors)
{
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA("C:\\Data\\none"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA("C:\\Nowhere\\none"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA("C:\\Data"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, MoveFileKeepsOrReplacesTargetsAsAsked)
{
    put("C:\\Data\\a.tmp", "A");
    put("C:\\Data\\b.dvf", "B");
    SetLastError(0);
    EXPECT_FALSE(MoveFileA("C:\\Data\\a.tmp", "C:\\Data\\b.dvf"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileA("C:\\Data\\a.tmp", "C:\\Nowhere\\a.tmp"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(MoveFileA("C:\\Data\\none", "C:\\Data\\x"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    // The target is spelled in other case than the file on the disk, yet it has to find and
    // replace b.dvf and not make a second file next to it.
    EXPECT_TRUE(MoveFileExA("C:\\Data\\a.tmp", "c:\\data\\B.DVF", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(contents("C:\\Data\\b.dvf"), "A");
    EXPECT_FALSE(exists("C:\\Data\\a.tmp"));

    // A move that changes only the case renames the file.
    EXPECT_TRUE(MoveFileA("C:\\Data\\b.dvf", "C:\\Data\\B.DVF"));
    // These two checks ask Linux directly, where case counts. A lookup through the layer ignores
    // case and would find the file under either spelling.
    EXPECT_TRUE(fs::exists(root.driveC() + "/Data/B.DVF"));
    EXPECT_FALSE(fs::exists(root.driveC() + "/Data/b.dvf"));
}

// A drive on another file system (tmpfs), for moves that must copy.
class OtherDrive : public FilesTest {
protected:
    // The base class comes first because the drive is entered in the machine.ini of the root it
    // sets up.
    void SetUp() override
    {
        FilesTest::SetUp();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/dev/shm/tavik-drive-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        root.appendMachineIni("[Drives]\nT=" + folder_ + "\n");
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_F(OtherDrive, FilesMoveAcrossDrivesByCopying)
{
    put(kFile, "frames");
    SetLastError(0);
    // With no flags the move may only rename, which cannot cross file systems. MoveFileA below
    // permits copying and then removes the source.
    EXPECT_FALSE(MoveFileExA(kFile, "T:\\clip.avi", 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(MoveFileA(kFile, "T:\\clip.avi"));
    EXPECT_EQ(contents("T:\\clip.avi"), "frames");
    EXPECT_FALSE(exists(kFile));
}

// A second drive letter onto C:'s folder, for paths that name one file two ways.
class SecondLetter : public FilesTest {
protected:
    // S: is mapped to the folder that C:\Data names, so S:\clip.avi and C:\Data\clip.avi reach one
    // Linux file.
    void SetUp() override
    {
        FilesTest::SetUp();
        root.appendMachineIni("[Drives]\nS=" + root.driveC() + "/Data\n");
    }
};

TEST_F(SecondLetter, OneFileHasOneIdentityThroughEveryNameAndACopyAnother)
{
    put("C:\\Data\\clip.avi", "frames");
    ASSERT_TRUE(CopyFileA("C:\\Data\\clip.avi", "C:\\Data\\copy.avi", TRUE));
    // Opens, asks and closes again for each name, so that equal answers come from separate opens
    // and not from one handle.
    auto info = [](const char* path) {
        BY_HANDLE_FILE_INFORMATION i{};
        filetest::Handle h(open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        EXPECT_TRUE(h.valid()) << path;
        EXPECT_TRUE(GetFileInformationByHandle(h, &i)) << path;
        return i;
    };
    // A file index is unique only within its volume, so the serial number and both halves of the
    // index are compared.
    auto same = [](const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
               a.nFileIndexLow == b.nFileIndexLow;
    };
    const BY_HANDLE_FILE_INFORMATION c = info("C:\\Data\\clip.avi");
    EXPECT_TRUE(same(c, info("S:\\clip.avi")));
    EXPECT_TRUE(same(c, info("c:\\DATA\\..\\Data\\CLIP.AVI")));
    EXPECT_FALSE(same(c, info("C:\\Data\\copy.avi")));
    EXPECT_EQ(c.nFileSizeLow, 6u);
    EXPECT_EQ(c.nFileSizeHigh, 0u);
    EXPECT_EQ(c.nNumberOfLinks, 1u);
    EXPECT_EQ(c.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FILETIME written{};
    filetest::Handle h(open("C:\\Data\\clip.avi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    EXPECT_EQ(c.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(c.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
    SetLastError(0);
    EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    BY_HANDLE_FILE_INFORMATION none{};
    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &none));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, CopyFileCopiesContentsAndTimeAndHonoursFailIfExists)
{
    put(kFile, "frames");
    FILETIME old{};
    // The third field is the day of the week, which the conversion ignores: this is 3 February
    // 2001, 04:05:06. The cast to a const reference lets the address of the temporary be taken,
    // and it lives until the call is over.
    ASSERT_TRUE(SystemTimeToFileTime(&(const SYSTEMTIME&)SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 0}, &old));
    {
        Handle h(open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    }
    ASSERT_TRUE(CopyFileA(kFile, "C:\\Data\\copy.avi", TRUE));
    EXPECT_EQ(contents("C:\\Data\\copy.avi"), "frames");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA("C:\\Data\\copy.avi", GetFileExInfoStandard, &data));
    // The copy has the source's old write time and not the time of copying.
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);

    put("C:\\Data\\copy.avi", "other");
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(kFile, "C:\\Data\\copy.avi", TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    EXPECT_EQ(contents("C:\\Data\\copy.avi"), "other");
    EXPECT_TRUE(CopyFileA(kFile, "C:\\Data\\copy.avi", FALSE));
    EXPECT_EQ(contents("C:\\Data\\copy.avi"), "frames");
    EXPECT_FALSE(CopyFileA("C:\\Data\\none", "C:\\Data\\x", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // Onto itself: the source is open, the target cannot be replaced.
    EXPECT_FALSE(CopyFileA(kFile, kFile, FALSE));
    EXPECT_EQ(contents(kFile), "frames");
}

TEST_F(FilesTest, FoldersAreMadeAndRemovedWithWindowsErrors)
{
    EXPECT_TRUE(CreateDirectoryA("C:\\Data\\Temp", nullptr));
    EXPECT_EQ(GetFileAttributesA("c:\\data\\temp"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    SetLastError(0);
    // The closing backslash makes no difference: this still names the folder just made.
    EXPECT_FALSE(CreateDirectoryA("C:\\Data\\Temp\\", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA("C:\\Data\\None\\Temp", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // Folder names stop 12 characters short of MAX_PATH.
    std::string longest = "C:\\Data\\" + std::string(MAX_PATH - 13 - 8, 'f');
    // MAX_PATH is 260, so there are 260 - 13 - 8 = 239 letters after the 8 characters of
    // "C:\Data\", 247 in all. One letter more makes 248 and is refused.
    EXPECT_TRUE(CreateDirectoryA(longest.c_str(), nullptr)) << longest.size();
    EXPECT_FALSE(CreateDirectoryA((longest + "g").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);

    put("C:\\Data\\Temp\\x.tmp", "x");
    EXPECT_FALSE(RemoveDirectoryA("C:\\Data\\Temp"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryA("C:\\Data\\Temp\\x.tmp"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
    EXPECT_TRUE(DeleteFileA("C:\\Data\\Temp\\x.tmp"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\Data\\Temp"));
    EXPECT_EQ(GetFileAttributesA("C:\\Data\\Temp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, AttributeDataAndFileTimes)
{
    put(kFile, std::string(1234, 'x'));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(kFile, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Written just now: within a minute of the clock (600,000,000 ticks).
    uint64_t written = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    uint64_t clock = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Both values are unsigned, so the smaller is taken from the larger. A plain difference would
    // wrap to a huge number if the file's time were slightly ahead.
    EXPECT_LT(clock > written ? clock - written : written - clock, 600000000ull);

    FILETIME set{0x12345670, 0x01C00000}, back{};
    Handle h(open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    // The handle was opened for writing only, yet it can read the times. The value has to come
    // back exact to the 100 ns tick.
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(CompareFileTime(&set, &back), 0);
    // GetFileExMaxInfoLevel marks the end of the enumeration and is no level that can be asked
    // for.
    EXPECT_FALSE(GetFileAttributesExA(kFile, GetFileExMaxInfoLevel, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, DeleteOnCloseRemovesTheFile)
{
    Handle h(open(kFile, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE));
    ASSERT_TRUE(h.valid());
    EXPECT_TRUE(exists(kFile));
    // Closing the only handle is what removes the file; until then it can be found by name.
    h.reset();
    EXPECT_FALSE(exists(kFile));
}

TEST_F(FilesTest, OverlappedReadsAndWritesCompleteWithTheirOffsets)
{
    Handle h(open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED));
    ASSERT_TRUE(h.valid());
    OVERLAPPED ov{};
    DWORD n = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "abc", 3, &n, nullptr)) << "an overlapped handle needs an OVERLAPPED";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    // The tail is written before the head, so the result "headtail" depends on the offsets in the
    // OVERLAPPED and not on the order of the calls.
    ov.Offset = 4;
    ASSERT_TRUE(WriteFile(h, "tail", 4, nullptr, &ov));
    ov.Offset = 0;
    ASSERT_TRUE(WriteFile(h, "head", 4, nullptr, &ov));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(n, 4u);

    char buf[16] = {};
    ov.Offset = 2;
    // From offset 2 of the 8 bytes there are 6 left, "adtail". The byte count pointer is null, so
    // the count is fetched with GetOverlappedResult.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, nullptr, &ov));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(std::string(buf, n), "adtail");

    // The OVERLAPPED's event is signalled when the request is done.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ov.hEvent = event;
    ov.Offset = 0;
    ASSERT_TRUE(ReadFile(h, buf, 4, nullptr, &ov));
    // A timeout of 0 only looks at the event. It was created unsignalled, so the read must have
    // signalled it.
    EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(event);
    // The structure is used again below and must not keep the handle of the event just closed.
    ov.hEvent = nullptr;

    // At the end an overlapped read reports ERROR_HANDLE_EOF, also through the result.
    ov.Offset = 8;
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, nullptr, &ov));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
    EXPECT_EQ(n, 0u);
}

TEST_F(FilesTest, PositionedReadOnASynchronousHandleMovesItsPointer)
{
    put(kFile, "0123456789");
    Handle h(open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    OVERLAPPED ov{};
    ov.Offset = 3;
    char buf[4];
    DWORD n = 0;
    // Without FILE_FLAG_OVERLAPPED the offset still says where to read, but the handle's own
    // pointer follows: 3 + 4 bytes read = 7.
    ASSERT_TRUE(ReadFile(h, buf, 4, &n, &ov));
    EXPECT_EQ(std::string(buf, n), "3456");
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);
}

TEST_F(FilesTest, TimeConversionsFollowTheCalendar)
{
    struct Case {
        SYSTEMTIME st;  // wDayOfWeek filled as expected on the way back
        uint64_t ticks;
    };
    // Ticks are 100 ns counted from 1 January 1601, hence the 0 in the first row. The others are
    // the Unix epoch, a leap day in a century year divisible by 400, and the first second that no
    // longer fits a signed 32-bit time_t.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
        {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ull},
    };
    for (const Case& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // SYSTEMTIME is eight 16-bit fields without padding, so comparing the bytes is sound and
        // covers the computed day of the week too.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear << " day of week " << back.wDayOfWeek;
    }
    const SYSTEMTIME bad[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0},  // no leap year
        {2000, 13, 0, 1, 0, 0, 0, 0},
        {1600, 12, 0, 31, 0, 0, 0, 0},
        {2000, 1, 0, 1, 24, 0, 0, 0},
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    // The low half comes first in FILETIME: a is 1 tick and b is 4294967296. Comparing the low
    // halves first would order them the wrong way round.
    FILETIME a{1, 0}, b{0, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST_F(FilesTest, LocalFileTimesUseTheZoneOffset)
{
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards old
    // only tells whether TZ was set at all.
    std::string saved = old ? old : "";
    // POSIX zone strings count the offset westwards, so "JST-9" is nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
    tzset();
    FILETIME utc{0, 0x01D00000}, local{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    uint64_t u = (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    uint64_t l = (uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    EXPECT_EQ(l - u, 9 * 3600 * 10000000ull);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&utc, &back), 0);

    SYSTEMTIME sys, loc, sys2;
    GetSystemTime(&sys);
    GetLocalTime(&loc);
    GetSystemTime(&sys2);
    // UTC is read on both sides of the local time. If the hour turned over in between, the
    // comparison would prove nothing and is left out.
    if (sys.wHour == sys2.wHour) {
        // The remainder covers the change of day: 20 h UTC is 29 % 24 = 5 h local.
        EXPECT_EQ(loc.wHour, (sys.wHour + 9) % 24);
    }
    // TZ holds for the whole process, so later tests would inherit it. An unset variable is
    // removed again, because an empty one is not the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(FilesTest, OpenFileTestsExistence)
{
    put(kFile, "x");
    OFSTRUCT of{};
    // OF_EXIST closes the file again before it returns, so the result only says that the file was
    // found and there is nothing to close.
    EXPECT_NE(OpenFile("c:\\data\\CLIP.AVI", &of, OF_EXIST), HFILE_ERROR);
    // The returned path has its drive letter in upper case but keeps the caller's spelling for the
    // rest, not that of the disk.
    EXPECT_STREQ(of.szPathName, "C:\\data\\CLIP.AVI");
    EXPECT_EQ(OpenFile("C:\\Data\\none.avi", &of, OF_EXIST | OF_SHARE_DENY_NONE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFile("C:\\Data", &of, OF_EXIST), HFILE_ERROR);

    // A file held exclusively still exists, and long paths are tested in full.
    Handle holder(open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    // The holder shares nothing, so an ordinary open would end in a sharing violation; the
    // existence test must not.
    EXPECT_NE(OpenFile(kFile, &of, OF_EXIST), HFILE_ERROR);
    std::string deep = "C:\\Data\\" + std::string(150, 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    put(deep + "\\clip.avi", "x");
    EXPECT_NE(OpenFile((deep + "\\clip.avi").c_str(), &of, OF_EXIST), HFILE_ERROR);
    // The path has 8 + 150 + 9 = 167 characters, more than szPathName can hold. The file is found
    // by the full path, while the stored copy is cut to 127 characters and the terminating null.
    EXPECT_EQ(std::strlen(of.szPathName), size_t(OFS_MAXPATHNAME - 1));
}

}  // namespace
