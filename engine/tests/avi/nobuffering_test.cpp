// The unbuffered media file: whole 64 KB transfers, the padded tail, reads that stop at the end
// of the file, seeks within and outside the block in hand, and the write failures.
#include "NoBufferingFile.h"

#include "testroot.h"

#include <windows.h>
#include <win32test/files.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
// Taken from the class under test, so the sizes, offsets and padded lengths below are counted in
// its own transfer unit.
constexpr DWORD kBlock = CNoBufferingFile::blockBytes;

// The object's own state, for the checks that the system saw no transfer.
class ProbeFile : public CNoBufferingFile {
public:
    // Asks the system for its own pointer through a move of zero bytes, which leaves it where it
    // is. It differs from GetPosition: after a 10-byte read the position is 10, but the pointer
    // stands at kBlock because a whole block was fetched.
    ULONGLONG filePointer() const
    {
        LARGE_INTEGER zero = {}, at = {};
        SetFilePointerEx(m_hFile, zero, &at, FILE_CURRENT);
        return at.QuadPart;
    }
    const BYTE* block() const { return m_pBlock; }
    DWORD blockSize() const { return m_nBlockSize; }
    bool isOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
};

// A repeatable byte sequence. The i >> 8 term shifts the values after every 256 bytes: with seed
// 1, byte 0 is 1 and byte 256 is 8. Seeds that differ modulo 256 give data that differs in every
// byte, so data from another write does not pass for this one.
Bytes Pattern(size_t size, unsigned seed = 1)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<BYTE>((i * 131 + (i >> 8) * 7 + seed) & 0xFF);
    return b;
}

// Memory on a page boundary, as the board's frame buffers are.
struct AlignedBuffer {
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // whole pages: 65537 becomes 69632.
    explicit AlignedBuffer(size_t size) : p(static_cast<BYTE*>(std::aligned_alloc(4096, (size + 4095) & ~size_t(4095)))) {}
    ~AlignedBuffer() { std::free(p); }
    // A copy would free the same memory a second time.
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    BYTE* p;
};

class NoBufferingFileTest : public win32test::MachineRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(root.driveC()); }
    // A disk limit or write fault set by one test would otherwise still hold in the next.
    void TearDown() override { win32test::ClearFileFaults(); }

    std::string linuxPath(const char* name) const { return root.driveC() + "/" + name; }
    static std::string windowsPath(const char* name) { return std::string("C:\\") + name; }

    // A file that cannot be opened reads as empty, so an empty result does not prove that the file
    // exists.
    Bytes contents(const char* name) const
    {
        std::ifstream in(linuxPath(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Writes past the class under test, so the file can end at any byte. The temporary stream
    // closes at the end of the statement, before the test opens the file.
    void put(const char* name, const Bytes& bytes) const
    {
        std::ofstream(linuxPath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

// A partial last block is filled with zeros on Close, while an empty file and an exact block gain
// nothing. The position counts the bytes written, not the padding: 10 bytes give position 10 and a
// file of one block.
TEST_F(NoBufferingFileTest, CloseLeavesTheFileOnAWholeBlock)
{
    struct Case {
        size_t written;
        size_t fileSize;
    };
    const Case cases[] = {{0, 0}, {10, kBlock}, {kBlock - 1, kBlock}, {kBlock, kBlock}, {kBlock + 10, 2 * kBlock}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Bytes data = Pattern(c.written);
        CNoBufferingFile file;
        ASSERT_TRUE(file.Open("C:\\tail.dvf", CNoBufferingFile::modeCreate));
        ASSERT_TRUE(file.Write(data.data(), static_cast<DWORD>(data.size())));
        EXPECT_EQ(file.GetPosition(), c.written);
        file.Close();
        Bytes expected = data;
        expected.resize(c.fileSize, 0);
        EXPECT_EQ(contents("tail.dvf"), expected);
    }
}

TEST_F(NoBufferingFileTest, WholeBlockAtABlockBoundaryGoesStraightFromTheCaller)
{
    // The direct path is tried with page-aligned memory, a whole block and file position 0.
    AlignedBuffer buffer(kBlock);
    // Seed 9 makes the first byte 9, so a copy through the staging block would show up in the
    // check for 0 below.
    const Bytes data = Pattern(kBlock, 9);
    std::memcpy(buffer.p, data.data(), kBlock);
    ProbeFile file;
    ASSERT_TRUE(file.Open("C:\\direct.avi", CNoBufferingFile::modeCreate));
    ASSERT_TRUE(file.Write(buffer.p, kBlock));
    EXPECT_EQ(contents("direct.avi"), data);  // on disk before Close
    EXPECT_EQ(file.block()[0], 0);            // the staging block was not used
    file.Close();
    EXPECT_EQ(contents("direct.avi"), data);  // and Close added nothing
}

TEST_F(NoBufferingFileTest, WritesDvFramesBehindAHeaderFromAnyMemory)
{
    // The capture writer's pattern: a 2048-byte header, then per frame an 8-byte chunk header
    // and 144000 bytes. The frame crosses block boundaries at offsets off any sector.
    const DWORD frameBytes = 144000;
    // The 8 spare bytes let the odd frames start at p + 8 and still have frameBytes behind them.
    AlignedBuffer frame(frameBytes + 8);
    win32test::ScriptedMessageBoxes boxes;
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\capture.avi", CNoBufferingFile::modeCreate));
    Bytes expected = Pattern(2048, 3);
    ASSERT_TRUE(file.Write(expected.data(), 2048));
    for (unsigned n = 0; n < 6; ++n) {
        const Bytes chunk = Pattern(frameBytes + 8, 10 + n);
        std::memcpy(frame.p, chunk.data(), chunk.size());
        // Every other frame comes from memory that is not on a sector either.
        const BYTE* from = n % 2 ? frame.p + 8 : frame.p;
        ASSERT_TRUE(file.Write(chunk.data(), 8));
        ASSERT_TRUE(file.Write(from, frameBytes)) << "frame " << n;
        // The expected file is built from the same two sources as the writes. In odd frames the
        // picture is the chunk from byte 8 on; in even frames it is the chunk from byte 0.
        expected.insert(expected.end(), chunk.begin(), chunk.begin() + 8);
        expected.insert(expected.end(), from, from + frameBytes);
    }
    EXPECT_EQ(file.GetPosition(), expected.size());
    file.Close();
    // Rounds up to whole blocks: 2048 + 6 * 144008 is 866096 bytes, which becomes 14 blocks or
    // 917504 bytes.
    expected.resize((expected.size() + kBlock - 1) / kBlock * kBlock, 0);
    EXPECT_EQ(contents("capture.avi"), expected);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NoBufferingFileTest, FullDiskFailsTheWriteWithoutAMessage)
{
    win32test::ScriptedMessageBoxes boxes;
    // Room for two blocks and 100 bytes: the third block cannot fit, but the disk is not full at a
    // block boundary either.
    win32test::SetDiskFullAfter('C', 2 * kBlock + 100);
    const Bytes data = Pattern(3 * kBlock);
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\full.avi", CNoBufferingFile::modeCreate));
    EXPECT_TRUE(file.Write(data.data(), 2 * kBlock));
    EXPECT_FALSE(file.Write(data.data(), kBlock));
    // A failed write must not advance the position.
    EXPECT_EQ(file.GetPosition(), 2 * kBlock);
    EXPECT_TRUE(file.Write(data.data(), 10));  // staged only
    file.Close();                              // its flush meets the full disk, quietly
    EXPECT_TRUE(boxes.boxes().empty());
    const Bytes stored = contents("full.avi");
    // A lower bound, since the test leaves open what the failed transfers put behind the first two
    // blocks.
    ASSERT_GE(stored.size(), 2 * kBlock);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2 * kBlock, stored.begin()));
}

TEST_F(NoBufferingFileTest, OtherWriteErrorsShowTheSystemText)
{
    win32test::ScriptedMessageBoxes boxes;
    // With a limit of 0 the very first write meets the fault.
    win32test::SetWriteFaultAfter('C', 0, ERROR_WRITE_FAULT);
    const Bytes data = Pattern(kBlock);
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\fault.avi", CNoBufferingFile::modeCreate));
    EXPECT_FALSE(file.Write(data.data(), kBlock));

    char text[512] = {};
    // The expected text comes from the system itself, so the test does not depend on its wording.
    // IGNORE_INSERTS keeps any insert sequences in the message unexpanded.
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, ERROR_WRITE_FAULT,
                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, NULL);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);  // once, after all the attempts
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(NoBufferingFileTest, ReadsDeliverTheFileAndStopAtItsEnd)
{
    // The file ends inside a block, as a capture file cut to its index does.
    const Bytes data = Pattern(3 * kBlock + 1234, 5);
    put("clip.avi", data);
    // Sizes below, at and above a block, and one larger than the file. With 100000 the 197842
    // bytes arrive as one full read and a short one of 97842.
    const DWORD sizes[] = {1, 10, 4096, kBlock - 1, kBlock, kBlock + 7, 100000, 4 * kBlock};
    for (bool aligned : {true, false}) {
        for (DWORD size : sizes) {
            SCOPED_TRACE(testing::Message() << size << (aligned ? " aligned" : " off a sector"));
            // One byte more than a read needs, for the case that starts at p + 1.
            AlignedBuffer buffer(size + 1);
            BYTE* to = aligned ? buffer.p : buffer.p + 1;
            CNoBufferingFile file;
            ASSERT_TRUE(file.Open("C:\\clip.avi", CNoBufferingFile::modeRead));
            Bytes got;
            // The bound stops a reader that never comes up short. Size 1 needs the most passes:
            // one for each byte and a last one that returns 0.
            for (size_t i = 0; i <= data.size(); ++i) {
                DWORD n = file.Read(to, size);
                ASSERT_LE(n, size);
                got.insert(got.end(), to, to + n);
                if (n < size)
                    break;
            }
            EXPECT_EQ(got, data);
            EXPECT_EQ(file.GetPosition(), data.size());
            EXPECT_EQ(file.Read(to, size), 0u);
        }
    }
}

// The system pointer shows whether a seek caused a transfer. It stays at kBlock while the target
// lies in the first block; a target at kBlock makes Seek itself fetch the second block and moves
// the pointer to 2 * kBlock.
TEST_F(NoBufferingFileTest, SeekMovesWithinTheBlockWithoutTheSystem)
{
    const Bytes data = Pattern(2 * kBlock + 5000, 7);
    put("seek.avi", data);
    struct Case {
        // Unsigned, so a step back is passed as a wrapped value: 10 plus (DWORD)-5 comes out as 5.
        DWORD offset;
        UINT from;
        // Zero can stand for a refusal because no case seeks to the start of the file.
        DWORD result;       // 0: refused
        ULONGLONG pointer;  // the system file pointer afterwards
    };
    // Each case starts after a 10-byte read: position 10, the first block in hand.
    const Case cases[] = {
        {30000, 0, 30000, kBlock},
        {40000, 1, 40010, kBlock},
        {static_cast<DWORD>(-5), 1, 5, kBlock},
        {kBlock - 1, 0, kBlock - 1, kBlock},
        {kBlock, 0, kBlock, 2 * kBlock},
        {2 * kBlock + 4999, 0, 2 * kBlock + 4999, 2 * kBlock + 5000},
        {0, 2, 0, kBlock},  // from the end: not supported, nothing changes
        {3 * kBlock, 0, 0, 3 * kBlock},  // past the end of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " from " << c.from);
        ProbeFile file;
        ASSERT_TRUE(file.Open("C:\\seek.avi", CNoBufferingFile::modeRead));
        BYTE head[10];
        ASSERT_EQ(file.Read(head, 10), 10u);
        EXPECT_EQ(file.Seek(c.offset, c.from), c.result);
        EXPECT_EQ(file.filePointer(), c.pointer);
        // Just the unsupported origin promises an unchanged position; for the seek past the end
        // the position is not checked.
        if (c.result == 0 && c.from == 2) {
            EXPECT_EQ(file.GetPosition(), 10u);
        }
        if (c.result == 0)
            continue;
        EXPECT_EQ(file.GetPosition(), c.result);
        BYTE got[16];
        // At 2 * kBlock + 4999 a single byte is left, so the read returns 1. From kBlock - 1 the
        // 16 bytes cross into the next block.
        const DWORD expected = std::min<DWORD>(16, static_cast<DWORD>(data.size() - c.result));
        ASSERT_EQ(file.Read(got, 16), expected);
        EXPECT_TRUE(std::equal(got, got + expected, data.begin() + c.result));
    }
}

TEST_F(NoBufferingFileTest, ReadWriteModeReadsTheFileAndRefusesWrites)
{
    const Bytes data = Pattern(kBlock, 11);
    put("both.wav", data);
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\both.wav", CNoBufferingFile::modeReadWrite));
    Bytes head(44);
    ASSERT_EQ(file.Read(head.data(), 44), 44u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
    file.Close();

    ASSERT_TRUE(file.Open("C:\\both.wav", CNoBufferingFile::modeReadWrite));
    // Close would drop staged bytes: the write is refused instead of lost.
    const Bytes staged = Pattern(kBlock + 10, 99);
    // Both sizes count: 10 bytes would merely be staged, while kBlock + 10 would also need a
    // transfer.
    EXPECT_FALSE(file.Write(staged.data(), 10));
    EXPECT_FALSE(file.Write(staged.data(), kBlock + 10));
    EXPECT_EQ(file.GetPosition(), 0u);
    file.Close();
    EXPECT_EQ(contents("both.wav"), data);
}

// Readers share a file with each other, but creating is refused while they are open, and a file
// being written admits no reader. Both readers must therefore close before the writer can succeed.
TEST_F(NoBufferingFileTest, OpenModesShareAsMediaFilesNeed)
{
    put("shared.avi", Pattern(100));
    CNoBufferingFile reader1, reader2, writer;
    EXPECT_TRUE(reader1.Open("C:\\shared.avi", CNoBufferingFile::modeRead));
    EXPECT_TRUE(reader2.Open("C:\\shared.avi", CNoBufferingFile::modeRead));
    EXPECT_FALSE(writer.Open("C:\\shared.avi", CNoBufferingFile::modeCreate));
    reader1.Close();
    reader2.Close();

    ASSERT_TRUE(writer.Open("C:\\shared.avi", CNoBufferingFile::modeCreate));  // truncates
    EXPECT_FALSE(reader1.Open("C:\\shared.avi", CNoBufferingFile::modeRead));
    writer.Close();
    // The old 100 bytes are gone, and a Close with nothing written adds no block.
    EXPECT_TRUE(contents("shared.avi").empty());

    ProbeFile missing;
    EXPECT_FALSE(missing.Open("C:\\missing.avi", CNoBufferingFile::modeRead));
    EXPECT_FALSE(missing.isOpen());
    BYTE b[4];
    // Reading from an object whose Open failed returns 0 bytes.
    EXPECT_EQ(missing.Read(b, 4), 0u);
}

// The second Open has to finish the first file as Close does: its 10 staged bytes reach the disk,
// padded to a block.
TEST_F(NoBufferingFileTest, OpeningAgainClosesTheFirstFile)
{
    const Bytes data = Pattern(10);
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\first.avi", CNoBufferingFile::modeCreate));
    ASSERT_TRUE(file.Write(data.data(), 10));
    ASSERT_TRUE(file.Open("C:\\second.avi", CNoBufferingFile::modeCreate));
    Bytes expected = data;
    expected.resize(kBlock, 0);
    EXPECT_EQ(contents("first.avi"), expected);
    CNoBufferingFile other;
    // Creating fails while another handle is open, so success here shows that the first one was
    // released.
    EXPECT_TRUE(other.Open("C:\\first.avi", CNoBufferingFile::modeCreate));  // no handle left on it
}

// Abort(FALSE) keeps the block memory for another Open; Abort(TRUE) frees it and sets the size to
// 0, and the next Open must allocate it again.
TEST_F(NoBufferingFileTest, AbortCanGiveTheBlockBack)
{
    put("a.avi", Pattern(kBlock + 3));
    ProbeFile file;
    ASSERT_TRUE(file.Open("C:\\a.avi", CNoBufferingFile::modeRead));
    file.Abort(FALSE);
    EXPECT_NE(file.block(), nullptr);
    file.Abort(TRUE);
    EXPECT_EQ(file.block(), nullptr);
    EXPECT_EQ(file.blockSize(), 0u);
    ASSERT_TRUE(file.Open("C:\\a.avi", CNoBufferingFile::modeRead));
    EXPECT_EQ(file.blockSize(), kBlock);
    Bytes got(kBlock + 10);
    EXPECT_EQ(file.Read(got.data(), static_cast<DWORD>(got.size())), kBlock + 3);
}

}  // namespace
