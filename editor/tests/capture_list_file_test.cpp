// The capture list's files: a batch list written in its exact text form and read back, the
// lines a hand-edited list may hold, and index lists with scene records, foreign objects and
// damage.
#include "CaptureListFile.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace capturelistfile;

// Files are made and read as raw bytes below the test's own drive C, while the code under test is
// given the Windows path.
class CaptureListFileTest : public win32test::MachineRootTest {
protected:
    // Binary mode keeps the line ends as they are written, because the tests mix "\n" and "\r\n"
    // on purpose.
    void write(const char* name, const std::string& bytes)
    {
        std::ofstream(root.onDriveC(std::string("C:\\") + name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, which fails the comparison at the
    // caller.
    std::string read(const char* name)
    {
        std::ifstream in(root.onDriveC(std::string("C:\\") + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(CaptureListFileTest, ABatchListIsWrittenInItsTextFormAndReadsBackAsTheSameRows)
{
    // The second row tests two edges: equal points are a clip of one frame, and a folder that
    // already ends in a backslash must not get a second one.
    const std::vector<RowText> rows = {
        {"00:00:10:00", "00:00:19:24", "00:00:10:00", "clip0001.avi", "C:\\caps"},
        {"00:01:00:00", "00:01:00:00", "00:00:00:01", "my clip.avi", "C:\\"},
    };
    ASSERT_TRUE(WriteBatchList("C:\\list.cbl", rows, FALSE));
    // Compared byte for byte, including the column widths and the "\r\n" line ends.
    EXPECT_EQ(read("list.cbl"),
              "; No   In            Out           Duration      FileName\r\n"
              ";----+-------------+-------------+-------------+----------------------\r\n"
              "   1   00:00:10:00   00:00:19:24   00:00:10:00   C:\\caps\\clip0001.avi\r\n"
              "   2   00:01:00:00   00:01:00:00   00:00:00:01   C:\\my clip.avi\r\n");

    std::vector<ReadRow> back;
    // Starts with the wrong value, so a reader that leaves it untouched fails the check below.
    BOOL bSeamless = TRUE;
    ASSERT_TRUE(ReadBatchList("C:\\list.cbl", TRUE, FALSE, 1000, back, bSeamless));
    EXPECT_FALSE(bSeamless);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].in, 250);
    EXPECT_EQ(back[0].out, 499);
    EXPECT_EQ(back[0].duration, 250);
    EXPECT_STREQ(back[0].path, "C:\\caps\\clip0001.avi");
    // One minute at 25 frames a second is frame 1500.
    EXPECT_EQ(back[1].in, 1500);
    EXPECT_EQ(back[1].duration, 1);
    EXPECT_STREQ(back[1].path, "C:\\my clip.avi");
    // The texts come back beside the numbers exactly as the file has them.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(back[i].inText, rows[i].in);
        EXPECT_STREQ(back[i].outText, rows[i].out);
        EXPECT_STREQ(back[i].durationText, rows[i].duration);
    }

    // A seamless list writes no In and reads back seamless.
    const std::vector<RowText> segments = {{"", "00:09:59;29", "00:10:00;00", "clip0002.avi", "D:\\"},
                                           {"", "00:00:59;29", "00:01:00;02", "clip0003.avi", "D:\\"}};
    ASSERT_TRUE(WriteBatchList("C:\\seamless.cbl", segments, TRUE));
    // The row's In text is empty, yet the file gets a full field of dashes, so the later columns
    // keep their places.
    EXPECT_NE(read("seamless.cbl").find("   1   --:--:--:--   00:09:59;29   00:10:00;00   D:\\clip0002.avi\r\n"),
              std::string::npos);
    // These flags read the times at 30 frames a second with drop frame numbering.
    ASSERT_TRUE(ReadBatchList("C:\\seamless.cbl", FALSE, TRUE, 1000, back, bSeamless));
    EXPECT_TRUE(bSeamless);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].in, -1);
    // Ten minutes are 18000 numbers less two for each of the nine minutes that drop them, so 17982
    // frames.
    EXPECT_EQ(back[0].duration, 17982);
    // Without an In the segment counts from 0, so out is the length less one.
    EXPECT_EQ(back[0].out, 17981);
    // 00:00:59;29 is frame 1799. The next number is 00:01:00;02, as ;00 and ;01 are skipped at
    // that minute, and so it stands for 1800.
    EXPECT_EQ(back[1].duration, 1800);

    EXPECT_FALSE(WriteBatchList("C:\\no such folder\\list.cbl", rows, FALSE));
    EXPECT_FALSE(ReadBatchList("C:\\missing.cbl", TRUE, FALSE, 1000, back, bSeamless));
}

TEST_F(CaptureListFileTest, HandEditedLinesAreTakenOrSkippedOneByOne)
{
    // 20 characters are longer than any time field may be.
    const std::string longToken(20, '1');
    // Three characters of drive and 258 more make 261, one over the limit tested further down.
    const std::string longPath = "C:\\" + std::string(258, 'p');
    write("edited.cbl",
          "; a comment\n"
          "\n"
          "   \t; an indented comment\r\n"
          "1 00:00:01:00 00:00:02:00 00:00:09:00 C:\\a.avi\n"           // duration from in and out
          "2\t00:00:03:00\t00:00:02:00\t00:00:01:00\tC:\\reversed.avi\n"  // out before in
          "3 --:--:--:-- 00:00:02:00 00:00:01:00 C:\\seamless.avi\n"     // in -1 in a batch list
          "4 00:00:01:00 00:00:02:00 C:\\missing-a-field.avi\n"           // the path taken as duration
          "5 00:00:01:00 00:00:02:00 00:00:01:00\n"                       // no path
          "6 " + longToken + " 00:00:02:00 00:00:01:00 C:\\long-token.avi\n"
          "7 00:00:01:00 00:00:02:00 00:00:01:00 " + longPath + "\n"     // 261 characters
          "8   00:00:04:00   00:00:04:00   00:00:01:00   \t C:\\with blanks inside.avi \t \n");
    std::vector<ReadRow> rows;
    BOOL bSeamless = TRUE;
    // Skipped lines are not an error; the call still succeeds with the rows it could use.
    ASSERT_TRUE(ReadBatchList("C:\\edited.cbl", TRUE, FALSE, 1000, rows, bSeamless));
    EXPECT_FALSE(bSeamless);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].path, "C:\\a.avi");
    // 50 - 25 + 1 = 26, although the file claims nine seconds.
    EXPECT_EQ(rows[0].duration, 26) << "out - in + 1, not the file's duration";
    EXPECT_STREQ(rows[0].durationText, "00:00:09:00") << "the file's duration text is shown";
    // Blanks around the path are cut off, and those inside it stay.
    EXPECT_STREQ(rows[1].path, "C:\\with blanks inside.avi");
    EXPECT_EQ(rows[1].duration, 1);

    // A path of exactly 260 characters is taken.
    write("limit.cbl", "1 00:00:01:00 00:00:02:00 00:00:01:00 " + longPath.substr(0, 260) + "\n");
    ASSERT_TRUE(ReadBatchList("C:\\limit.cbl", TRUE, FALSE, 1000, rows, bSeamless));
    // The count also shows that the vector is refilled and not added to, since it held two rows
    // before.
    ASSERT_EQ(rows.size(), 1u);

    // The first accepted line makes a seamless list; later In values are then ignored, and a
    // segment needs a length of at least one frame.
    write("first-seamless.cbl",
          "; nothing\n"
          "1 --:--:--;-- 00:00:00:00 00:00:00:00 C:\\empty.avi\n"
          "2 --:--:--:-- 00:00:09:24 00:00:10:00 C:\\s1.avi\n"
          "3 00:00:05:00 00:00:06:00 00:00:02:00 C:\\s2.avi\n"
          "4 00:00:05:00 00:00:06:00 --:--:--:-- C:\\no-length.avi\n");
    ASSERT_TRUE(ReadBatchList("C:\\first-seamless.cbl", TRUE, FALSE, 1000, rows, bSeamless));
    EXPECT_TRUE(bSeamless);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].path, "C:\\s1.avi");
    EXPECT_EQ(rows[0].duration, 250);
    EXPECT_EQ(rows[1].in, -1);
    EXPECT_EQ(rows[1].out, 49);
    EXPECT_EQ(rows[1].duration, 50);

    // Only comments: nothing accepted.
    write("comments.cbl", ";\n  ; x\n\n");
    // A list without rows still counts as read, and the rows of the call before are gone.
    ASSERT_TRUE(ReadBatchList("C:\\comments.cbl", TRUE, FALSE, 1000, rows, bSeamless));
    EXPECT_TRUE(rows.empty());

    // At most the rows asked for.
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "1 00:00:01:00 00:00:02:00 00:00:01:00 C:\\m.avi\n";
    write("many.cbl", many);
    // Reading stops at ten of the twelve lines and still succeeds.
    ASSERT_TRUE(ReadBatchList("C:\\many.cbl", TRUE, FALSE, 10, rows, bSeamless));
    EXPECT_EQ(rows.size(), 10u);
}

// ---- index lists ----

using Bytes = std::string;

// Low byte first, the order an MFC archive uses on disk. Higher bits are dropped.
void Put16(Bytes& b, unsigned w)
{
    b.push_back(static_cast<char>(w & 0xFF));
    b.push_back(static_cast<char>((w >> 8) & 0xFF));
}

// The low word goes first, so the four bytes are little endian as well.
void Put32(Bytes& b, unsigned d)
{
    Put16(b, d & 0xFFFF);
    Put16(b, d >> 16);
}

// A scene record's stored form after its object header.
Bytes RecordBody(std::initializer_list<unsigned> in, std::initializer_list<unsigned> out)
{
    Bytes b;
    Put16(b, 0);        // no thumbnail bits
    Put32(b, 0);        // date
    // An archived CString begins with its length, so a single zero byte is a complete empty name.
    b.push_back(0);     // empty name
    for (int i = 0; i < 5; ++i)
        Put32(b, 0xFFFFFFFF);
    Put32(b, 0xFFFFFFFF);  // counting not known: no recount
    // Four words for hours, minutes, seconds and frames: {1, 0, 5, 12} at 25 a second is 90000 +
    // 125 + 12 = 90137.
    for (unsigned w : in)
        Put16(b, w);
    for (unsigned w : out)
        Put16(b, w);
    Put32(b, 0);
    return b;
}

// An MFC archive writes this before the first object of a class: the new class tag 0xFFFF, the
// schema, the length of the name and the name without a terminating zero.
Bytes ClassHeader(const std::string& name)
{
    Bytes b;
    Put16(b, 0xFFFF);
    Put16(b, name == "CIndexData" ? 2 : 1);  // schema
    Put16(b, static_cast<unsigned>(name.size()));
    b += name;
    return b;
}

TEST_F(CaptureListFileTest, AnIndexListGivesItsScenesAsBatchRows)
{
    Bytes file;
    Put32(file, 7);
    Put32(file, 9);
    // The number of objects that follow, in 16 bits. It has to agree with the records appended
    // below.
    Put16(file, 4);
    file += ClassHeader("CIndexData") + RecordBody({0, 0, 10, 0}, {0, 0, 20, 0});
    // The archive numbers classes and objects together from 1. The class took 1, and the high bit
    // marks a class index, hence 0x8001.
    Put16(file, 0x8001);  // the same class again, by its index
    file += RecordBody({0, 0, 30, 0}, {0, 0, 29, 0});  // reversed: skipped
    Put16(file, 0x8001);
    file += RecordBody({1, 0, 0, 0}, {1, 0, 5, 12});
    Put16(file, 0x8001);
    // 99 in each field is outside a real timecode but is accepted, at 9061074 frames. That makes
    // this the third row.
    file += RecordBody({0, 0, 0, 0}, {99, 99, 99, 99});  // fits 31 bits
    write("scenes.rnl", file);

    std::vector<IndexRow> rows;
    CString error;
    ASSERT_EQ(ReadIndexList("C:\\scenes.rnl", TRUE, FALSE, 1000, rows, error), indexRead) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].in, 250);
    EXPECT_EQ(rows[0].out, 500);
    EXPECT_STREQ(rows[0].inText, "00:00:10:00");
    EXPECT_EQ(rows[1].in, 90000);
    EXPECT_EQ(rows[1].out, 90000 + 125 + 12);
    EXPECT_STREQ(rows[1].outText, "01:00:05:12");
    // Reads the same file again with a limit of two rows and drop frame texts, which put a
    // semicolon before the frames.
    ASSERT_EQ(ReadIndexList("C:\\scenes.rnl", FALSE, TRUE, 2, rows, error), indexRead);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].outText, "01:00:05;12");
    // A file that is not there has its own result, separate from a damaged one.
    EXPECT_EQ(ReadIndexList("C:\\missing.rnl", TRUE, FALSE, 1000, rows, error), indexCannotOpen);
}

TEST_F(CaptureListFileTest, AnIndexListWithOtherObjectsOrDamageIsRefusedAndFreed)
{
    Bytes head;
    Put32(head, 0);
    Put32(head, 0);
    Bytes scene = ClassHeader("CIndexData") + RecordBody({0, 0, 1, 0}, {0, 0, 2, 0});

    // Another serialisable class of the suite in the list.
    Bytes foreign = head;
    Put16(foreign, 2);
    foreign += scene + ClassHeader("CTimeCode");
    Put16(foreign, 1);
    Put16(foreign, 2);
    Put16(foreign, 3);
    Put16(foreign, 4);
    write("foreign.rnl", foreign);

    // The same record handed out twice (an object reference): freed once.
    Bytes twice = head;
    Put16(twice, 2);
    twice += scene;
    // Without the high bit the tag refers to an object already read. The class is number 1 and its
    // first record number 2, so both list entries are the same object in memory.
    Put16(twice, 2);  // object index 2: the record read first
    write("twice.rnl", twice);

    // Ends inside the second record.
    Bytes truncated = head;
    Put16(truncated, 2);
    truncated += scene;
    Put16(truncated, 0x8001);
    // Nine bytes cover the bitmap word, the date, the empty name and half of the next 32-bit
    // value, so the data ends inside a field.
    truncated += RecordBody({0, 0, 1, 0}, {0, 0, 2, 0}).substr(0, 9);
    write("truncated.rnl", truncated);

    // A class nobody knows.
    Bytes unknown = head;
    Put16(unknown, 1);
    // The record itself is well formed, so the refusal is due to the class name alone.
    unknown += ClassHeader("CNoSuchThing") + RecordBody({0, 0, 1, 0}, {0, 0, 2, 0});
    write("unknown.rnl", unknown);

    std::vector<IndexRow> rows;
    CString error;
    for (const char* name : {"C:\\foreign.rnl", "C:\\truncated.rnl", "C:\\unknown.rnl"}) {
        // One row is put in first, so the empty vector afterwards proves that a failed read clears
        // it.
        rows.assign(1, IndexRow{});
        EXPECT_EQ(ReadIndexList(name, TRUE, FALSE, 1000, rows, error), indexDamaged) << name;
        EXPECT_TRUE(rows.empty()) << name;
        EXPECT_FALSE(error.IsEmpty()) << name;
    }
    ASSERT_EQ(ReadIndexList("C:\\twice.rnl", TRUE, FALSE, 1000, rows, error), indexRead) << error;
    // One stored record gives two rows, because the list names it twice.
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
