// Files opened without system buffering: whole sectors at sector offsets from sector-aligned
// memory, short reads at the end, and the same rules where the file system has no direct I/O.
#include "filetest.h"

#include <win32test/files.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using filetest::FilesTest;
using filetest::Handle;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// 64 KB aligned to 64 KB, like the media engine's staging block.
std::unique_ptr<char, FreeDeleter> AlignedBlock(size_t size = 65536)
{
    return std::unique_ptr<char, FreeDeleter>(static_cast<char*>(std::aligned_alloc(65536, size)));
}

class NoBuffering : public FilesTest {
protected:
    // The folder the test's files go to; a subclass puts it on another file system.
    virtual std::string folder() const { return "C:\\Data\\"; }

    HANDLE openUnbuffered(const std::string& name, DWORD access, DWORD disposition)
    {
        return open(folder() + name, access, access == GENERIC_READ ? FILE_SHARE_READ : 0, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING);
    }

    void checkAlignmentRules()
    {
        auto block = AlignedBlock(3 * 65536);
        std::memset(block.get(), 'v', 3 * 65536);
        Handle w(openUnbuffered("clip.avi", GENERIC_WRITE, CREATE_ALWAYS));
        ASSERT_TRUE(w.valid());

        struct Case {
            size_t bufferOffset;
            DWORD fileOffset;
            DWORD length;
            bool ok;
        };
        const Case cases[] = {
            {0, 0, 65536, true},
            {0, 65536, 512, true},
            {512, 1024, 4096, true},  // larger multiples of the sector are fine
            {4096, 0, 512 * 3, true},
            {1, 0, 512, false},       // buffer address
            {8, 0, 512, false},
            {0, 100, 512, false},     // file offset
            {0, 0, 100, false},       // length
            {0, 0, 65536 + 10, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "buffer+" << c.bufferOffset << " at " << c.fileOffset << " length " << c.length);
            OVERLAPPED ov{};
            ov.Offset = c.fileOffset;
            DWORD n = 12345;
            SetLastError(0);
            EXPECT_EQ(WriteFile(w, block.get() + c.bufferOffset, c.length, &n, &ov) != FALSE, c.ok);
            if (c.ok) {
                EXPECT_EQ(n, c.length);
            } else {
                EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
                EXPECT_EQ(n, 0u);
            }
        }
        // The file pointer counts too: a sequential write after an odd move is refused.
        SetFilePointer(w, 10, nullptr, FILE_BEGIN);
        DWORD n;
        EXPECT_FALSE(WriteFile(w, block.get(), 512, &n, nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        w.reset();

        Handle rd(openUnbuffered("clip.avi", GENERIC_READ, OPEN_EXISTING));
        ASSERT_TRUE(rd.valid());
        EXPECT_FALSE(ReadFile(rd, block.get() + 1, 512, &n, nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(ReadFile(rd, block.get(), 511, &n, nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        ASSERT_TRUE(ReadFile(rd, block.get(), 65536, &n, nullptr));
        EXPECT_EQ(n, 65536u);
        EXPECT_EQ(block.get()[0], 'v');
    }

    void checkShortReadAtTheEnd()
    {
        // 70000 bytes: one whole block and 4464 bytes of a second.
        put(folder() + "tail.wav", std::string(70000, 't'));
        Handle r(openUnbuffered("tail.wav", GENERIC_READ, OPEN_EXISTING));
        ASSERT_TRUE(r.valid());
        auto block = AlignedBlock();
        DWORD n = 0;
        ASSERT_TRUE(ReadFile(r, block.get(), 65536, &n, nullptr));
        EXPECT_EQ(n, 65536u);
        ASSERT_TRUE(ReadFile(r, block.get(), 65536, &n, nullptr));
        EXPECT_EQ(n, 70000u - 65536u);
        EXPECT_EQ(block.get()[n - 1], 't');
        // The pointer now stands past the end but off the sector grid: Windows refuses that read.
        EXPECT_FALSE(ReadFile(r, block.get(), 65536, &n, nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        // At an aligned offset past the end: TRUE with 0 bytes.
        SetFilePointer(r, 131072, nullptr, FILE_BEGIN);
        ASSERT_TRUE(ReadFile(r, block.get(), 65536, &n, nullptr));
        EXPECT_EQ(n, 0u);
    }

    void checkDataRoundTrips()
    {
        auto out = AlignedBlock(4 * 65536), in = AlignedBlock(4 * 65536);
        for (size_t i = 0; i < 4 * 65536; ++i)
            out.get()[i] = static_cast<char>(i * 7 + i / 65536);
        Handle w(openUnbuffered("frames.dvf", GENERIC_WRITE, CREATE_ALWAYS));
        DWORD n;
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(WriteFile(w, out.get() + k * 65536, 65536, &n, nullptr));
        w.reset();
        Handle r(openUnbuffered("frames.dvf", GENERIC_READ, OPEN_EXISTING));
        ASSERT_TRUE(ReadFile(r, in.get(), 4 * 65536, &n, nullptr));
        ASSERT_EQ(n, 4u * 65536u);
        EXPECT_EQ(std::memcmp(in.get(), out.get(), 4 * 65536), 0);
    }
};

TEST_F(NoBuffering, TransfersMustBeWholeAlignedSectors) { checkAlignmentRules(); }
TEST_F(NoBuffering, ReadingAtTheEndGivesAShortCount) { checkShortReadAtTheEnd(); }
TEST_F(NoBuffering, DataRoundTrips) { checkDataRoundTrips(); }

// A file system that refuses direct I/O: the same rules and results with normal I/O.
class NoBufferingWithoutDirectIo : public NoBuffering {
protected:
    void SetUp() override
    {
        NoBuffering::SetUp();
        win32test::SimulateNoDirectIo(true);
    }
    void TearDown() override { win32test::SimulateNoDirectIo(false); }
};

TEST_F(NoBufferingWithoutDirectIo, TransfersMustBeWholeAlignedSectors) { checkAlignmentRules(); }
TEST_F(NoBufferingWithoutDirectIo, ReadingAtTheEndGivesAShortCount) { checkShortReadAtTheEnd(); }
TEST_F(NoBufferingWithoutDirectIo, DataRoundTrips) { checkDataRoundTrips(); }

}  // namespace
