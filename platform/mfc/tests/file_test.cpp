// CFile, CStdioFile, CFileFind and CFileStatus over the layer's files, on a fresh machine root.
#include "fixtures.h"

#include "testroot.h"

#include <afxx/file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each test gets its own drive C:. The helpers reach its files by their Linux path with standard
// streams, so what CFile did is checked without going through CFile again.
class Files : public win32test::MachineRootTest {
protected:
    // Linux path of a file on drive C:.
    std::string OnDisk(const std::string& name) const { return root.driveC() + "/" + name; }

    // Binary mode keeps line ends as given. The stream closes on return, so the content is
    // complete before a test opens the file. The folder must already exist, since ofstream makes
    // none.
    void MakeFile(const std::string& name, const std::string& content) const
    {
        std::ofstream out(OnDisk(name), std::ios::binary);
        out << content;
    }

    // A file that does not exist gives an empty string, just as an empty one does; use fs::exists
    // to tell them apart.
    std::string Content(const std::string& name) const
    {
        std::ifstream in(OnDisk(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

}  // namespace

TEST(FileOpenFlags, MapToTheCreateFileWords)
{
    struct Case {
        UINT flags;
        DWORD access, share, creation;
    };
    // The MFC deny flags name what others lose, the Win32 share word what they keep:
    // shareDenyWrite becomes FILE_SHARE_READ. No share flag, shareExclusive and shareCompat all
    // give 0. modeNoTruncate turns CREATE_ALWAYS into OPEN_ALWAYS, which keeps existing content.
    const Case cases[] = {
        {CFile::modeRead, GENERIC_READ, 0, OPEN_EXISTING},
        {CFile::modeWrite | CFile::shareDenyWrite, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING},
        {CFile::modeReadWrite | CFile::shareDenyRead, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING},
        {CFile::modeRead | CFile::shareDenyNone, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING},
        {CFile::modeRead | CFile::shareExclusive, GENERIC_READ, 0, OPEN_EXISTING},
        {CFile::modeRead | CFile::shareCompat, GENERIC_READ, 0, OPEN_EXISTING},
        {CFile::modeCreate | CFile::modeWrite, GENERIC_WRITE, 0, CREATE_ALWAYS},
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a word the function failed to set cannot pass with the previous
        // row's value.
        DWORD access = 0, share = 0, creation = 0;
        afx::detail::OpenFlagsToCreateFile(c.flags, access, share, creation);
        EXPECT_EQ(access, c.access) << std::hex << c.flags;
        EXPECT_EQ(share, c.share) << std::hex << c.flags;
        EXPECT_EQ(creation, c.creation) << std::hex << c.flags;
    }
}

TEST(MemFiles, GrowAttachAndDetach)
{
    CMemFile grown(16);
    // Seeking past the end is allowed; the write then sets the length: one byte at offset 20 makes
    // 21.
    grown.Seek(20, CFile::begin);
    grown.Write("x", 1);
    EXPECT_EQ(grown.GetLength(), 21u);
    BYTE head[21];
    grown.SeekToBegin();
    ASSERT_EQ(grown.Read(head, sizeof head), 21u);
    EXPECT_EQ(head[0], 0);  // the gap reads as zeros
    EXPECT_EQ(head[20], 'x');
    // Detach hands the block to the caller and leaves the file empty. The block comes from the
    // malloc family, hence std::free.
    BYTE* block = grown.Detach();
    EXPECT_EQ(grown.GetLength(), 0u);
    EXPECT_EQ(block[20], 'x');
    std::free(block);

    // A fixed block is the file and cannot grow.
    BYTE fixed[4] = {1, 2, 3, 4};
    // Without a growth step the whole block counts as content at once, so the length is 4 before
    // any write.
    CMemFile file(fixed, sizeof fixed);
    EXPECT_EQ(file.GetLength(), 4u);
    file.Seek(2, CFile::begin);
    file.Write("\x09", 1);
    EXPECT_EQ(fixed[2], 9);
    // The position is 3 after the write at 2, so three more bytes would need 6 in a block of 4.
    EXPECT_TRUE(Throws<CMemoryException>([&] { file.Write("abc", 3); }));
    EXPECT_EQ(CauseOf<CFileException>([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    // The same array comes back, and it lies on the stack, so it is not freed.
    EXPECT_EQ(file.Detach(), fixed);

    // A growable block of the caller's starts empty and grows with realloc.
    BYTE* own = static_cast<BYTE*>(std::malloc(2));
    file.Attach(own, 2, 8);
    EXPECT_EQ(file.GetLength(), 0u);
    // Ten bytes do not fit in two, so the block is reallocated and own may no longer be valid.
    // Only the pointer Detach returns may be freed.
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    std::free(file.Detach());
}

TEST_F(Files, ShareModesDecideWhoElseMayOpen)
{
    MakeFile("shared.bin", "data");
    struct Case {
        UINT first;
        UINT second;
        bool secondOpens;
    };
    // Each second open denies nothing itself, so the first file's access and share flags decide
    // the result.
    const Case cases[] = {
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
    };
    for (const Case& c : cases) {
        // Both files live for one pass only: first stays open while second tries, and both are
        // closed before the next row.
        CFile first;
        ASSERT_TRUE(first.Open("C:\\shared.bin", c.first));
        CFile second;
        // With an exception object passed in, Open reports failure by returning FALSE and filling
        // it in, instead of throwing.
        CFileException e;
        EXPECT_EQ(second.Open("C:\\shared.bin", c.second, &e), c.secondOpens) << std::hex << c.first << " " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(e.m_lOsError, ERROR_SHARING_VIOLATION);
        }
    }
}

TEST_F(Files, OpenCreatesTruncatesOrKeeps)
{
    MakeFile("keep.txt", "12345");
    {
        // The inner scope closes the file before Content reads it from disk.
        CFile f;
        ASSERT_TRUE(f.Open("C:\\keep.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(f.GetLength(), 5u);
        // Opening leaves the position at 0; without this seek "67" would overwrite "12".
        f.SeekToEnd();
        f.Write("67", 2);
    }
    EXPECT_EQ(Content("keep.txt"), "1234567");
    {
        // Without modeNoTruncate the open itself empties the file, before any write.
        CFile f("C:\\keep.txt", CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
        EXPECT_STREQ(f.GetFilePath(), "C:\\keep.txt");
        EXPECT_STREQ(f.GetFileName(), "keep.txt");
    }
    EXPECT_EQ(Content("keep.txt"), "");

    CFile missing;
    CFileException e;
    EXPECT_FALSE(missing.Open("C:\\nothing.here", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(e.m_strFileName, "C:\\nothing.here");
    EXPECT_EQ(missing.m_hFile, CFile::hFileNull);
    // A missing folder is reported as badPath, a missing file in an existing folder as
    // fileNotFound. The constructor has no result to return, so it throws.
    EXPECT_EQ(CauseOf<CFileException>([] { CFile f("C:\\no\\such\\folder\\x", CFile::modeRead); }), CFileException::badPath);
}

TEST_F(Files, ReadWriteSeekAndLength)
{
    CFile f("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite);
    f.Write("abcdefghij", 10);
    EXPECT_EQ(f.GetPosition(), 10u);
    // Four back from the end of ten bytes is offset 6, leaving "ghij" to read.
    EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
    // The zero fill ends the four bytes read as a string for the comparison below.
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "ghij");
    // At the end of the file Read returns 0 and does not throw.
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    f.SeekToBegin();
    EXPECT_EQ(f.Seek(2, CFile::current), 2u);
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(CauseOf<CFileException>([&] { f.Seek(-10, CFile::begin); }), CFileException::badSeek);
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    EXPECT_EQ(Content("data.bin"), "abc");
}

TEST_F(Files, RenameRemoveAndStatus)
{
    MakeFile("old.avi", std::string(1000, 'x'));
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("C:\\old.avi", status));
    EXPECT_EQ(status.m_size, 1000u);
    EXPECT_STREQ(status.m_szFullName, "C:\\old.avi");
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    // The file was made a moment ago, so its time must lie within a minute of now, in either
    // direction.
    EXPECT_LE(std::abs(static_cast<long>(status.m_mtime.GetTime() - CTime::GetCurrentTime().GetTime())), 60);

    CFile::Rename("C:\\old.avi", "C:\\new.avi");
    EXPECT_FALSE(fs::exists(OnDisk("old.avi")));
    EXPECT_TRUE(fs::exists(OnDisk("new.avi")));
    {
        // The scope keeps the file open for the refused Remove and closes it before the one that
        // must succeed.
        CFile open("C:\\new.avi", CFile::modeRead);
        CFileStatus openStatus;
        ASSERT_TRUE(open.GetStatus(openStatus));
        EXPECT_EQ(openStatus.m_size, 1000u);
        // An open file without delete sharing cannot be removed.
        EXPECT_EQ(CauseOf<CFileException>([] { CFile::Remove("C:\\new.avi"); }), CFileException::sharingViolation);
    }
    CFile::Remove("C:\\new.avi");
    EXPECT_FALSE(fs::exists(OnDisk("new.avi")));
    EXPECT_EQ(CauseOf<CFileException>([] { CFile::Remove("C:\\new.avi"); }), CFileException::fileNotFound);
    EXPECT_FALSE(CFile::GetStatus("C:\\new.avi", status));
}

TEST_F(Files, TextModeWritesAndReadsCrLfLines)
{
    {
        CStdioFile f("C:\\list.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("first\nsecond\n");
        f.WriteString("no end");
    }
    EXPECT_EQ(Content("list.txt"), "first\r\nsecond\r\nno end");

    CString line;
    {
        // Neither typeText nor typeBinary is given: CStdioFile then reads as text and turns CR LF
        // into a single newline.
        CStdioFile f("C:\\list.txt", CFile::modeRead);
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_STREQ(line, "first");
        char buf[32];
        // The buffer form keeps the newline, while the CString form drops it.
        EXPECT_STREQ(f.ReadString(buf, sizeof buf), "second\n");
        // A last line without a line end still counts as a line; only the next call reports the
        // end.
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_STREQ(line, "no end");
        EXPECT_FALSE(f.ReadString(line));
        EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
    }

    // Binary mode leaves the bytes alone.
    CStdioFile raw("C:\\list.txt", CFile::modeRead | CFile::typeBinary);
    ASSERT_TRUE(raw.ReadString(line));
    // Only the newline is dropped, so the CR stays. The position counts raw bytes: 5 letters, CR
    // and LF make 7.
    EXPECT_STREQ(line, "first\r");
    EXPECT_EQ(raw.GetPosition(), 7u);
}

TEST_F(Files, FindListsEveryMatchWithItsPath)
{
    fs::create_directories(OnDisk("Temp"));
    MakeFile("Temp/Zun1a.tmp", "1");
    MakeFile("Temp/Zun2b.tmp", "22");
    MakeFile("Temp/other.txt", "333");

    CFileFind find;
    // A set, because the order in which matches are found is not fixed.
    std::set<std::string> names;
    BOOL more = find.FindFile("C:\\Temp\\Zun*.tmp");
    ASSERT_TRUE(more);
    while (more) {
        // FindFile only starts the search; the details of a match are there after FindNextFile.
        // That call returns 0 when it delivers the last match, so the body must still handle it:
        // here the second of two.
        more = find.FindNextFile();
        names.insert(std::string(find.GetFileName()));
        EXPECT_STREQ(find.GetRoot(), "C:\\Temp\\");
        EXPECT_EQ(find.GetFilePath(), find.GetRoot() + find.GetFileName());
        EXPECT_FALSE(find.IsDirectory());
        EXPECT_EQ(find.GetLength(), find.GetFileName() == "Zun1a.tmp" ? 1u : 2u);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Zun1a.tmp", "Zun2b.tmp"}));
    EXPECT_STREQ(find.GetFileTitle(), find.GetFileName().Left(5));
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_FALSE(find.FindFile("C:\\Temp\\*.none"));
}

// A default transition file as the editor writes it: name, standard flag, safe area and the
// parameter block, through an archive with a 4096-byte buffer over a plain file.
TEST_F(Files, ArchiveOverAFileWritesTheExactRecord)
{
    {
        CFile file("C:\\TrfxDef.dat", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        // The string is stored as a length byte and its characters, without a terminator. The
        // casts pick the four-byte overload for each number.
        ar << CString("Dissolve") << static_cast<LONG>(1) << static_cast<LONG>(24) << static_cast<LONG>(19)
           << static_cast<LONG>(672) << static_cast<LONG>(538) << static_cast<LONG>(2);
        BYTE block[2] = {0xAA, 0xBB};
        ar.Write(block, 2);
        // Close flushes the archive's buffer into the file, which must still be open.
        ar.Close();
    }
    // 1 + 8 + 6 * 4 + 2 = 35 bytes.
    Bytes expected = Bytes{8} + Text("Dissolve") + Le32(1) + Le32(24) + Le32(19) + Le32(672) + Le32(538) + Le32(2) +
                     Bytes{0xAA, 0xBB};
    std::string content = Content("TrfxDef.dat");
    EXPECT_EQ(Bytes(content.begin(), content.end()), expected);

    CFile file("C:\\TrfxDef.dat", CFile::modeRead);
    CArchive ar(&file, CArchive::load, 4096);
    CString name;
    LONG pal, left, top, width, height, size;
    // The record holds no field names, so the values must be read in the order and widths they
    // were stored.
    ar >> name >> pal >> left >> top >> width >> height >> size;
    EXPECT_STREQ(name, "Dissolve");
    EXPECT_EQ(width, 672);
    EXPECT_EQ(size, 2);
    BYTE block[4];
    // Two bytes are left of the four asked for: Read returns the short count rather than throwing.
    EXPECT_EQ(ar.Read(block, 4), 2u);
}
