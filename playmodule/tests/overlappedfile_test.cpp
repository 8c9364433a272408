// The unbuffered file under the clip reader: the same bytes with overlapped reads (Windows NT)
// and with sequential reads (the other platforms), reads that cross blocks into memory that is
// no longer sector-aligned, seeks inside and outside the block in hand, the end of the file, and
// the padded close of a written file.
#include "OverlappedFile.h"

#include "avi_fixture.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using avitest::Bytes;

class OverlappedFileTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.driveC());
        OverlappedFile::ForgetPlatform();
    }
    void TearDown() override { OverlappedFile::ForgetPlatform(); }
    // A file of bytes that differ from place to place, and its Windows name.
    std::string make(size_t size)
    {
        data = avitest::Frame(size, 9);
        avitest::SaveFile(root.driveC() + "/data.bin", data);
        return "C:\\data.bin";
    }
    Bytes data;
};

// A sector-aligned buffer with room for an offset.
struct Aligned {
    explicit Aligned(size_t n) : p(static_cast<BYTE*>(VirtualAlloc(nullptr, n + 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
    ~Aligned() { VirtualFree(p, 0, MEM_RELEASE); }
    BYTE* p;
};

TEST_F(OverlappedFileTest, BothPlatformsDeliverTheSameBytesThroughEveryKindOfRead)
{
    for (bool nt : {true, false}) {
        SCOPED_TRACE(nt ? "NT" : "9x");
        if (!nt)
            root.appendMachineIni("[System]\nPlatform=9x\n");
        OverlappedFile::ForgetPlatform();
        const std::string name = make(5 * 65536 + 1234);
        OverlappedFile f;
        EXPECT_EQ(f.UsesOverlapped() != FALSE, nt);
        ASSERT_TRUE(f.Open(name.c_str(), OverlappedFile::modeRead));
        EXPECT_EQ(f.GetSize(), LONGLONG(data.size()));
        EXPECT_STREQ(f.GetPath(), name.c_str());
        Aligned buf(4 * 65536);

        struct Step {
            LONGLONG seek;    // -1: go on from where the last read ended
            DWORD count;
            size_t at;        // where in buf the bytes go (0 is sector-aligned)
        };
        const Step steps[] = {
            {-1, 100, 0},              // into the first block
            {-1, 3 * 65536, 0},        // the rest of the block, then unaligned memory: through the buffer
            {65536, 2 * 65536, 0},     // whole blocks straight into aligned memory
            {-1, 65536 + 7, 3},        // unaligned memory at a block boundary
            {65536 - 10, 20, 1},       // across a block boundary
            {65536 - 20, 5, 0},        // back inside the block in hand
            {4 * 65536 + 5, 65536, 0}, // the short last block: short read
            {0, 65536, 0},
        };
        LONGLONG pos = 0;
        for (const Step& s : steps) {
            if (s.seek >= 0) {
                ASSERT_EQ(f.Seek(s.seek, FILE_BEGIN), s.seek);
                pos = s.seek;
            }
            const DWORD want = DWORD(std::min<LONGLONG>(s.count, LONGLONG(data.size()) - pos));
            const DWORD got = f.Read(buf.p + s.at, s.count);
            ASSERT_EQ(got, want) << "at " << pos;
            EXPECT_TRUE(std::equal(buf.p + s.at, buf.p + s.at + got, data.begin() + long(pos))) << "at " << pos;
            pos += got;
            EXPECT_EQ(f.Tell(), pos);
        }
        // Relative seeks; from the end is refused; at the end nothing more comes.
        EXPECT_EQ(f.Seek(100, FILE_CURRENT), pos + 100);
        EXPECT_EQ(f.Seek(-50, FILE_CURRENT), pos + 50);
        BYTE b = 0;
        ASSERT_EQ(f.Read(&b, 1), 1u);
        EXPECT_EQ(b, data[size_t(pos + 50)]);
        EXPECT_EQ(f.Seek(0, FILE_END), 0);
        EXPECT_EQ(f.Seek(-1, FILE_BEGIN), 0);
        ASSERT_EQ(f.Seek(LONGLONG(data.size()) - 1, FILE_BEGIN), LONGLONG(data.size()) - 1);
        EXPECT_EQ(f.Read(buf.p, 10), 1u);
        EXPECT_EQ(f.Read(buf.p, 10), 0u);
        EXPECT_EQ(f.Seek(LONGLONG(data.size()) + 65536, FILE_BEGIN), 0);  // its block cannot be read
        f.Close();
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(f.Read(buf.p, 10), 0u);
        // The buffer outlives the handle: the file opens again.
        ASSERT_TRUE(f.Open(name.c_str(), OverlappedFile::modeRead));
        EXPECT_EQ(f.Read(buf.p, 8), 8u);
        EXPECT_TRUE(std::equal(buf.p, buf.p + 8, data.begin()));
    }
}

TEST_F(OverlappedFileTest, ReadingSharesTheFileWithReadersOnlyAndNeedsItToExist)
{
    const std::string name = make(1000);
    OverlappedFile f, g;
    ASSERT_TRUE(f.Open(name.c_str(), OverlappedFile::modeRead));
    EXPECT_TRUE(g.Open(name.c_str(), OverlappedFile::modeRead));
    HANDLE w = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(w, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(g.Open("C:\\none.bin", OverlappedFile::modeRead));
    EXPECT_FALSE(g.Open(name.c_str(), 7));
}

TEST_F(OverlappedFileTest, AWrittenFileEndsPaddedToWholeBlocks)
{
    OverlappedFile f;
    ASSERT_TRUE(f.Open("C:\\out.bin", OverlappedFile::modeWrite));
    const Bytes part = avitest::Frame(70000, 3);
    Aligned block(65536);
    std::copy(part.begin(), part.begin() + 65536, block.p);
    ASSERT_TRUE(f.Write(part.data(), 100));
    ASSERT_TRUE(f.Write(part.data() + 100, 69900));
    f.Close();
    const Bytes out = avitest::LoadFile(root.driveC() + "/out.bin");
    ASSERT_EQ(out.size(), 2u * 65536);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 70000, out.end(), [](BYTE b) { return b == 0; }));
}

}  // namespace
