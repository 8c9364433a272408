// Index list records: the exact archive form, the drop-frame flag written by the board's
// standard, and the recount of timecodes that a list counted the other way.
#include "IndexData.h"

#include "board_stub.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using enginetest::SetBoardAdjustments;

namespace {

using Bytes = std::vector<BYTE>;
using Fields = std::array<WORD, 4>;

// Low byte first, the order in which CArchive stores a WORD on Windows.
void Put16(Bytes& b, WORD w)
{
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
}

// Low word first, so 0xCAFEF00D becomes 0D F0 FE CA.
void Put32(Bytes& b, DWORD d)
{
    Put16(b, static_cast<WORD>(d));
    Put16(b, static_cast<WORD>(d >> 16));
}

// The stored form of one record, after the object header.
struct Record {
    Bytes bits;
    DWORD date = 0;
    std::string name;
    // The defaults of this struct are those of a newly made CIndexData;
    // NewRecordStoresItsDefaultsAndAnEmptyThumbnail compares the two directly and changes only the
    // flag.
    std::array<DWORD, 5> values{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    DWORD dropFrame = 0xFFFFFFFF;
    Fields in{};
    Fields out{};
    DWORD trailing = 0;

    // The order of the writes is the file format: thumbnail, date, name, the five values, flag,
    // in, out and the trailing value. Nothing in the stream marks a field, so one moved or resized
    // item shifts what follows it.
    Bytes bytes() const
    {
        Bytes b;
        // 0xFFFF marks the long form, so a count of exactly 65535 cannot be stored short. A count
        // of 70000 is written as FF FF 70 11 01 00.
        if (bits.size() < 0xFFFF) {
            Put16(b, static_cast<WORD>(bits.size()));
        } else {
            Put16(b, 0xFFFF);
            Put32(b, static_cast<DWORD>(bits.size()));
        }
        b.insert(b.end(), bits.begin(), bits.end());
        Put32(b, date);
        b.push_back(static_cast<BYTE>(name.size()));  // names here are shorter than 255 bytes
        b.insert(b.end(), name.begin(), name.end());
        for (DWORD v : values)
            Put32(b, v);
        Put32(b, dropFrame);
        for (WORD w : in)
            Put16(b, w);
        for (WORD w : out)
            Put16(b, w);
        Put32(b, trailing);
        return b;
    }
};

Bytes Store(CObject& ob)
{
    CMemFile file;
    {
        // The archive buffers what it is given and flushes on destruction, so it has to go out of
        // scope before the length of the file is taken.
        CArchive ar(&file, CArchive::store);
        ob.Serialize(ar);
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the file position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Calls Serialize directly, so the bytes are the bare record without the class tag that an object
// list puts in front.
void Load(CObject& ob, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ob.Serialize(ar);
}

Fields FieldsOf(const CTimeCode& tc)
{
    return {tc.GetHour(), tc.GetMinute(), tc.GetSecond(), tc.GetFrame()};
}

class IndexDataTest : public ::testing::Test {
protected:
    // The board settings are shared by the tests of the program, so they go back to PAL and
    // non-drop whatever a test chose.
    void TearDown() override { SetBoardAdjustments(1, 0); }
};

TEST_F(IndexDataTest, StoresExactlyWhatItLoaded)
{
    SetBoardAdjustments(1, 1);  // PAL: the flag is stored as held, timecodes are not touched
    Record small;
    small.bits = {0x42, 0x4D, 0x00};
    small.date = 0x3A4B5C6D;
    small.name = "シーン 1";
    small.values = {1, 2, 3, 0x80000000, 5};
    small.dropFrame = 0;
    small.in = {1, 2, 3, 4};
    small.out = {5, 6, 7, 8};
    small.trailing = 0xCAFEF00D;
    // The two records differ in thumbnail size and in flag, so on the PAL board both flag values
    // are shown to come back as they were read.
    Record large = small;
    large.bits.assign(70000, 0x5A);  // a count of 65535 or more takes the long form
    large.dropFrame = 1;

    for (const Record* r : {&small, &large}) {
        CIndexData record;
        Load(record, r->bytes());
        EXPECT_EQ(FieldsOf(record.GetInTimeCode()), r->in);
        EXPECT_EQ(FieldsOf(record.GetOutTimeCode()), r->out);
        EXPECT_EQ(Store(record), r->bytes());
    }
}

TEST_F(IndexDataTest, NewRecordStoresItsDefaultsAndAnEmptyThumbnail)
{
    // A new record on a PAL board stores the unset flag, 0xFFFFFFFF, even with drop-frame switched
    // on; on an NTSC board it stores the board's own setting, 1 or 0.
    struct Case {
        DWORD videoStandard, dropFrame, storedFlag;
    };
    const Case cases[] = {{1, 1, 0xFFFFFFFF}, {0, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "standard " << c.videoStandard << " drop " << c.dropFrame);
        SetBoardAdjustments(c.videoStandard, c.dropFrame);
        CIndexData record;
        Record expected;
        expected.dropFrame = c.storedFlag;
        Bytes bytes = Store(record);
        EXPECT_EQ(bytes, expected.bytes());
        EXPECT_EQ(bytes[0], 0);  // a zero count and no bytes
        EXPECT_EQ(bytes[1], 0);
    }
}

TEST_F(IndexDataTest, RecountsTimecodesOfAListCountedTheOtherWay)
{
    // The frame count stays and the label changes. Non-drop 0:10:00:00 is 18000 frames, 18 more
    // than the 17982 of ten drop-frame minutes, hence 0:10:00:18. Drop-frame 1:00:00:00 is 107892
    // frames, which at 30 a second is 3596 seconds and 12 frames, hence 0:59:56:12. In and out are
    // recounted separately: the uncountable in point stays while its out point still moves.
    struct Case {
        const char* what;
        DWORD videoStandard, boardDrop, fileDrop;
        Fields in, out;
        Fields loadedIn, loadedOut;
    };
    const Case cases[] = {
        {"non-drop list on a drop-frame board", 0, 1, 0, {0, 1, 0, 0}, {0, 10, 0, 0}, {0, 1, 0, 2}, {0, 10, 0, 18}},
        {"drop-frame list on a non-drop board", 0, 0, 1, {0, 10, 0, 0}, {1, 0, 0, 0}, {0, 9, 59, 12}, {0, 59, 56, 12}},
        {"same counting", 0, 1, 1, {0, 1, 0, 0}, {0, 2, 3, 4}, {0, 1, 0, 0}, {0, 2, 3, 4}},
        {"same counting, non-drop", 0, 0, 0, {0, 1, 0, 0}, {0, 2, 3, 4}, {0, 1, 0, 0}, {0, 2, 3, 4}},
        {"PAL board, whatever the flag", 1, 1, 0, {0, 1, 0, 0}, {0, 2, 3, 4}, {0, 1, 0, 0}, {0, 2, 3, 4}},
        {"PAL board, drop-frame list", 1, 0, 1, {0, 10, 0, 0}, {3, 0, 0, 0}, {0, 10, 0, 0}, {3, 0, 0, 0}},
        // A timecode too large to count is kept, so that the batch import still refuses it.
        {"uncountable timecode", 0, 1, 0, {30000, 0, 0, 0}, {0, 1, 0, 0}, {30000, 0, 0, 0}, {0, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBoardAdjustments(c.videoStandard, c.boardDrop);
        Record r;
        r.dropFrame = c.fileDrop;
        r.in = c.in;
        r.out = c.out;
        CIndexData record;
        Load(record, r.bytes());
        EXPECT_EQ(FieldsOf(record.GetInTimeCode()), c.loadedIn);
        EXPECT_EQ(FieldsOf(record.GetOutTimeCode()), c.loadedOut);

        // The flag is kept as read: a PAL board stores it as held, with the recounted timecodes.
        SetBoardAdjustments(1, 0);
        // Starts from the record as it was in the file, so the expected flag is the list's own and
        // only the two timecodes differ.
        Record expected = r;
        expected.in = c.loadedIn;
        expected.out = c.loadedOut;
        EXPECT_EQ(Store(record), expected.bytes());
    }
}

TEST_F(IndexDataTest, BoardTimecodeFollowsTheStandardAtEachCall)
{
    WORD h, m, s, f;
    SetBoardAdjustments(0, 1);
    CIndexData::FramesToBoardTimecode(1800, &h, &m, &s, &f);
    EXPECT_EQ((Fields{h, m, s, f}), (Fields{0, 1, 0, 2}));
    SetBoardAdjustments(0, 0);
    CIndexData::FramesToBoardTimecode(1800, &h, &m, &s, &f);
    EXPECT_EQ((Fields{h, m, s, f}), (Fields{0, 1, 0, 0}));
    SetBoardAdjustments(1, 1);
    // The same 1800 frames at 25 a second are 72 seconds, hence 0:01:12:00. The drop-frame setting
    // of 1 has no effect on PAL.
    CIndexData::FramesToBoardTimecode(1800, &h, &m, &s, &f);
    EXPECT_EQ((Fields{h, m, s, f}), (Fields{0, 1, 12, 0}));
}

TEST_F(IndexDataTest, ListFileRecordsAreMadeByClassName)
{
    // What the batch capture dialog reads from a ".rnl" list: a 32-bit value, then an object
    // list of records; the second record refers to the class by its index.
    SetBoardAdjustments(0, 1);
    Record first, second;
    // The lists count as the board does, so no recount takes place and the timecodes must come out
    // as they went in.
    first.dropFrame = second.dropFrame = 1;
    first.in = {0, 0, 10, 0};
    first.out = {0, 0, 20, 0};
    second.in = {1, 0, 0, 0};
    second.out = {1, 0, 5, 0};
    Bytes list;
    Put32(list, 7);
    // The list begins with its number of objects as a 16-bit count. The first object then has a
    // new-class tag, 0xFFFF, a schema number, the length of the class name and the name without a
    // terminator.
    Put16(list, 2);
    Put16(list, 0xFFFF);
    Put16(list, 2);
    Put16(list, 10);
    for (char c : std::string("CIndexData"))
        list.push_back(static_cast<BYTE>(c));
    Bytes b = first.bytes();
    list.insert(list.end(), b.begin(), b.end());
    // The high bit marks a reference to a class already read, and the rest is its index: the class
    // took 1 when it was first named.
    Put16(list, 0x8001);
    b = second.bytes();
    list.insert(list.end(), b.begin(), b.end());

    CMemFile file;
    file.Write(list.data(), static_cast<UINT>(list.size()));
    file.SeekToBegin();
    CObList records;
    {
        CArchive ar(&file, CArchive::load);
        DWORD value;
        ar >> value;
        // The archive looks the stored name up among the serializable classes of the program and
        // makes the objects itself, so the list fills without the test naming the class.
        records.Serialize(ar);
    }
    ASSERT_EQ(records.GetCount(), 2);
    std::vector<Fields> got;
    POSITION pos = records.GetHeadPosition();
    while (pos) {
        CObject* pOb = records.GetNext(pos);
        ASSERT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CIndexData)));
        const CIndexData* pRecord = static_cast<CIndexData*>(pOb);
        got.push_back(FieldsOf(pRecord->GetInTimeCode()));
        got.push_back(FieldsOf(pRecord->GetOutTimeCode()));
        // CObList holds plain pointers and does not delete them. GetNext has already moved pos on,
        // so the object can go while the walk continues.
        delete pOb;
    }
    EXPECT_EQ(got, (std::vector<Fields>{first.in, first.out, second.in, second.out}));
}

}  // namespace
