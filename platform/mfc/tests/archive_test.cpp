// The archive's byte form: values, counts, strings, text lines, and objects with their class
// and object tags; reading refuses what it must not make.
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// Builds the header that precedes the first object of a class: the tag 0xFFFF, the schema, the
// name length as a word, then the name. For schema 1 and "CTestPoint" that is FF FF 01 00 0A 00
// and the ten letters. Later objects of the same class carry a class tag instead, so the header is
// expected once per class.
Bytes ClassHeader(WORD schema, const std::string& name)
{
    return Le16(0xFFFF) + Le16(schema) + Le16(static_cast<WORD>(name.size())) + Text(name);
}

}  // namespace

TEST(ArchiveValues, HaveTheirFixedLittleEndianForms)
{
    Bytes bytes = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<LONG>(-2) << static_cast<DWORD>(0xDEADBEEF)
           << 1.5f << 2.0 << static_cast<short>(-3) << 'x' << true << 7;
    });
    // The floats are given by their IEEE bits: 1.5f is 0x3FC00000, and 2.0 has 0x40 as its top
    // byte, which comes last in little-endian order. The negatives are two's complement, so -2 as
    // a LONG is 0xFFFFFFFE and -3 as a short is 0xFFFD. A bool takes one byte and an int four.
    Bytes expected = Bytes{0xAB} + Le16(0x1234) + Le32(0xFFFFFFFE) + Le32(0xDEADBEEF) + Le32(0x3FC00000) +
                     Bytes{0, 0, 0, 0, 0, 0, 0, 0x40} + Le16(0xFFFD) + Text("x") + Bytes{1} + Le32(7);
    EXPECT_EQ(bytes, expected);

    Load(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        LONG l;
        DWORD dw;
        float f;
        double d;
        short s;
        char c;
        bool flag;
        int i;
        // The archive holds no type marks for plain values, so the operands must have the same
        // types and order as when they were written. One wrong width would shift every value after
        // it.
        ar >> b >> w >> l >> dw >> f >> d >> s >> c >> flag >> i;
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(w, 0x1234);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(dw, 0xDEADBEEFu);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, 2.0);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(c, 'x');
        EXPECT_TRUE(flag);
        EXPECT_EQ(i, 7);
    });
}

TEST(ArchiveValues, CTimeIsA32BitCountOfSeconds)
{
    // The expected image has exactly four bytes, so a CTime that holds its seconds in a wider type
    // must still be narrowed on writing, or everything stored after it would move.
    Bytes bytes = Store([](CArchive& ar) { ar << CTime(0x5F5E1000); });
    EXPECT_EQ(bytes, Le32(0x5F5E1000));
    Load(bytes, [](CArchive& ar) {
        CTime t;
        ar >> t;
        EXPECT_EQ(t.GetTime(), 0x5F5E1000);
    });
}

TEST(ArchiveCounts, UseAWordBelow0xFFFFAndADwordFromThere)
{
    struct Case {
        DWORD count;
        Bytes form;
    };
    // The word 0xFFFF announces a DWORD, so it cannot stand for a count of its own. 0xFFFE still
    // fits the word, while 0xFFFF is written as FF FF followed by FF FF 00 00.
    for (const Case& c : {Case{0, Le16(0)}, Case{0xFFFE, Le16(0xFFFE)}, Case{0xFFFF, Le16(0xFFFF) + Le32(0xFFFF)},
                          Case{70000, Le16(0xFFFF) + Le32(70000)}}) {
        Bytes bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.form) << c.count;
        Load(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST(ArchiveStrings, LengthPrefixesFollowTheLength)
{
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Each prefix form reserves its highest value to announce the next wider one: a byte up to
    // 254, then 0xFF and a word, then 0xFFFF and a DWORD. The cases sit at the edges. Length 65534
    // would fit the word by size, but FF FE FF is already taken as the UTF-16 mark, so it moves to
    // the DWORD form.
    const Case cases[] = {
        {0, Bytes{0x00}},
        {254, Bytes{0xFE}},
        {255, Bytes{0xFF} + Le16(255)},
        {65534, Bytes{0xFF} + Le16(0xFFFF) + Le32(65534)},  // 0xFFFE itself marks UTF-16
        {70000, Bytes{0xFF} + Le16(0xFFFF) + Le32(70000)},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        // Running through the alphabet makes a block that is lost, repeated or shifted show up in
        // the comparison, which a string of one letter would hide. It also keeps zero bytes out,
        // since the CString is built from a C string and would end at the first one.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        Bytes bytes = Store([&](CArchive& ar) { ar << CString(text.c_str()); });
        EXPECT_EQ(bytes, c.prefix + Text(text)) << c.length;
        Load(bytes, [&](CArchive& ar) {
            CString s;
            ar >> s;
            EXPECT_EQ(s.GetLength(), static_cast<int>(c.length));
            EXPECT_EQ(std::string(static_cast<LPCTSTR>(s)), text);
        });
    }
}

TEST(ArchiveStrings, Utf16MarkedStringsAreReadAsUtf8)
{
    // "a", U+65E5 (a CJK character) and U+1F600 (a surrogate pair), then a lone surrogate.
    Bytes units = Le16('a') + Le16(0x65E5) + Le16(0xD83D) + Le16(0xDE00) + Le16(0xD800);
    // The length 5 counts 16-bit units, not characters or bytes: the surrogate pair takes two of
    // them, and ten bytes follow. The lone high surrogate is the last unit, so there is no second
    // half for it within the string.
    Bytes shortForm = Bytes{0xFF} + Le16(0xFFFE) + Bytes{5} + units;
    Load(shortForm, [](CArchive& ar) {
        CString s;
        ar >> s;
        // The pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is four bytes in
        // UTF-8. The lone surrogate becomes U+FFFD, the bytes EF BF BD, so the load goes on
        // instead of failing. The five units come out as 1 + 3 + 4 + 3 = 11 bytes.
        EXPECT_STREQ(s, "a\xE6\x97\xA5\xF0\x9F\x98\x80\xEF\xBF\xBD");
    });

    // The length after the mark has the long forms too.
    Bytes longUnits;
    // 300 units are more than a single length byte can give, so the length after the mark needs
    // 0xFF and a word.
    for (int i = 0; i < 300; ++i)
        longUnits = longUnits + Le16('b');
    Load(Bytes{0xFF} + Le16(0xFFFE) + Bytes{0xFF} + Le16(300) + longUnits, [](CArchive& ar) {
        CString s;
        ar >> s;
        EXPECT_EQ(s, CString('b', 300));
    });
}

TEST(ArchiveStrings, ADamagedLengthEndsInEndOfFile)
{
    // The DWORD form claims 0xFFFFFFF0 bytes, just under 4 GiB, and only five follow. The load
    // must report that the input ran out, whatever the size claimed. Taken as a signed 32-bit int,
    // the same length would be -16.
    Bytes bytes = Bytes{0xFF} + Le16(0xFFFF) + Le32(0xFFFFFFF0) + Text("short");
    EXPECT_EQ(CauseOf<CArchiveException>([&] {
                  Load(bytes, [](CArchive& ar) {
                      CString s;
                      ar >> s;
                  });
              }),
              CArchiveException::endOfFile);
}

TEST(ArchiveTextLines, SplitAtLineEndsAndStopAtTheEnd)
{
    Bytes bytes = Store([](CArchive& ar) { ar.WriteString("one\r\ntwo\nthree\rfour"); });
    EXPECT_EQ(bytes, Text("one\r\ntwo\nthree\rfour"));
    Load(bytes, [](CArchive& ar) {
        CString line;
        std::vector<std::string> lines;
        // "\r\n" has to count as one line end, or an empty line would appear between "one" and
        // "two". The last line has no line end and is still returned; only the call after it gives
        // false and ends the loop.
        while (ar.ReadString(line))
            lines.emplace_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    });
    // A full buffer ends the read; the rest of the line comes with the next one.
    Load(Text("abcdef\nx"), [](CArchive& ar) {
        // Four bytes hold three characters and the terminating null, so "abcdef" arrives as "abc"
        // and "def". The line end is still unread then and gives an empty string. An empty string
        // is therefore not the end of the input; only nullptr is.
        char buf[4];
        EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "abc");
        EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "def");
        EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "");
        EXPECT_STREQ(ar.ReadString(buf, sizeof buf), "x");
        EXPECT_EQ(ar.ReadString(buf, sizeof buf), nullptr);
    });
}

// Two points and a label in a list, and the first point once more: each class is named once,
// later objects of a class carry its class tag, and the repeated object is an object tag.
TEST(ArchiveObjects, ClassesAndObjectsAreWrittenOnceAndReferredToByIndex)
{
    CTestPoint a(1, 2), b(3, 4);
    CTestLabel label("hi");
    Bytes bytes = Store([&](CArchive& ar) {
        CObList list;
        list.AddTail(&a);
        list.AddTail(&b);
        list.AddTail(&label);
        list.AddTail(&a);
        list.Serialize(ar);
        // The list holds plain pointers to objects on the stack, so emptying it drops the pointers
        // and destroys nothing.
        list.RemoveAll();
    });
    // Classes and objects share one index sequence that starts at 1 and grows in the order they
    // are written. A class tag is the class index with the top bit of the word set, so class 1
    // becomes 0x8001; an object tag is the bare index, here 2.
    Bytes expected = Le16(4) +                                              // count
                     ClassHeader(1, "CTestPoint") + Le32(1) + Le32(2) +     // class 1, object 2
                     Le16(0x8001) + Le32(3) + Le32(4) +                     // object 3
                     ClassHeader(2, "CTestLabel") + Bytes{2} + Text("hi") +  // class 4, object 5
                     Le16(0x0002);                                          // object 2 again
    EXPECT_EQ(bytes, expected);

    Load(bytes, [](CArchive& ar) {
        CObList list;
        list.Serialize(ar);
        // The count is asserted, not just expected, because the four GetNext calls below need four
        // entries. Each call moves pos on, so their order decides which object is which.
        ASSERT_EQ(list.GetCount(), 4);
        POSITION pos = list.GetHeadPosition();
        CObject* first = list.GetNext(pos);
        CObject* second = list.GetNext(pos);
        CObject* third = list.GetNext(pos);
        CObject* fourth = list.GetNext(pos);
        ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(CTestPoint)));
        ASSERT_TRUE(second->IsKindOf(RUNTIME_CLASS(CTestPoint)));
        ASSERT_TRUE(third->IsKindOf(RUNTIME_CLASS(CTestLabel)));
        // The object tag must give back the pointer already loaded, not a copy. That is why four
        // entries need only three deletes below; deleting fourth as well would free the first
        // point twice.
        EXPECT_EQ(fourth, first);
        EXPECT_EQ(static_cast<CTestPoint*>(second)->m_x, 3);
        EXPECT_STREQ(static_cast<CTestLabel*>(third)->m_text, "hi");
        delete first;
        delete second;
        delete third;
    });
}

// An object entered into the map is written, and read, as a reference only.
TEST(ArchiveObjects, MappedObjectsAreReferences)
{
    CTestPoint known(1, 1);
    Bytes bytes = Store([&](CArchive& ar) {
        // Mapping gives the object index 1 without writing anything, so the insertion that follows
        // finds it in the map and writes just that index, with no class header and no coordinates.
        ar.MapObject(&known);
        ar << &known;
    });
    EXPECT_EQ(bytes, Le16(1));
    CTestPoint mine(2, 2);
    Load(bytes, [&](CArchive& ar) {
        // The loading side must map its own counterpart before the read and in the same order as
        // the storing side, because the index is all that links them. Index 1 then means mine,
        // whose different coordinates play no part.
        ar.MapObject(&mine);
        CTestPoint* p = nullptr;
        ar >> p;
        EXPECT_EQ(p, &mine);
    });
}

TEST(ArchiveObjects, NullObjectIsTagZero)
{
    Bytes bytes = Store([](CArchive& ar) { ar << static_cast<CObject*>(nullptr); });
    EXPECT_EQ(bytes, Le16(0));
    Load(bytes, [](CArchive& ar) {
        // The pointer starts as a non-null value that is never dereferenced, so the check shows
        // that the load itself stored the null.
        CTestPoint* p = reinterpret_cast<CTestPoint*>(1);
        ar >> p;
        EXPECT_EQ(p, nullptr);
    });
}

// From the 0x7FFF-th entry on, object tags are 0x7FFF and a DWORD index, class tags 0x7FFF
// and a DWORD with the top bit set.
TEST(ArchiveObjects, BigIndexesUseTheDwordForms)
{
    // With the class at index 1, point i gets index i + 2. The point with i = 0x7FFD is the first
    // to land on 0x7FFF, the value that announces the DWORD form, and the last one gets 0x8000.
    // New points still use the short class tag 0x8001, since their class index stays 1.
    const int kPoints = 0x7FFF;
    std::vector<std::unique_ptr<CTestPoint>> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back(std::make_unique<CTestPoint>(i, -i));
    CTestLabel first("a"), second("b");
    Bytes bytes = Store([&](CArchive& ar) {
        for (auto& p : points)
            ar << p.get();
        // The four insertions cover a new class, a known class with a big index, and two repeated
        // objects with big indexes. For the second label, class index 0x8001 with the DWORD's top
        // bit set gives 0x80008001.
        ar << &first << &second << &first << points.back().get();
    });
    // Index 1 is the point class, points take 2 .. 0x8000, the label class 0x8001 and the
    // labels 0x8002 and 0x8003.
    Bytes tail = ClassHeader(2, "CTestLabel") + Bytes{1} + Text("a") +  // class 0x8001, object 0x8002
                 Le16(0x7FFF) + Le32(0x80008001) + Bytes{1} + Text("b") +  // object 0x8003
                 Le16(0x7FFF) + Le32(0x8002) +                          // first label again
                 Le16(0x7FFF) + Le32(0x8000);                           // the last point again
    // Stops here if the output is shorter than the tail, since stepping back from the end below
    // would otherwise pass the beginning.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    Load(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> loaded;
        for (int i = 0; i < kPoints; ++i) {
            CTestPoint* p;
            ar >> p;
            loaded.emplace_back(p);
        }
        CTestLabel *l1, *l2, *l3;
        CTestPoint* last;
        ar >> l1 >> l2 >> l3 >> last;
        // Only l1 and l2 are handed to the owning vector. l3 is the same object as l1, and last is
        // already owned as the final point, so adding either would delete an object twice.
        loaded.emplace_back(l1);
        loaded.emplace_back(l2);
        EXPECT_STREQ(l2->m_text, "b");
        EXPECT_EQ(l3, l1);
        EXPECT_EQ(last, loaded[kPoints - 1].get());
        EXPECT_EQ(last->m_y, -(kPoints - 1));
    });
}

// The timecode's archive form: four words, no header of its own.
TEST(ArchiveImages, TimecodeIsEightBytesOfWords)
{
    // Four different values make a swapped pair of fields visible. The order is hour, minute,
    // second, frame.
    Bytes image = Le16(1) + Le16(2) + Le16(3) + Le16(4);
    CTimeCode tc;
    Load(image, [&](CArchive& ar) { tc.Serialize(ar); });
    EXPECT_EQ(tc.GetHour(), 1);
    EXPECT_EQ(tc.GetMinute(), 2);
    EXPECT_EQ(tc.GetSecond(), 3);
    EXPECT_EQ(tc.GetFrame(), 4);
    EXPECT_EQ(Store([&](CArchive& ar) { tc.Serialize(ar); }), image);
}

// An index data record as an index list file holds it: the class library's object header
// ("CIndexData", schema 2), then thumbnail bits, date, name, five values, the drop-frame flag,
// in and out timecodes and the trailing value.
TEST(ArchiveImages, IndexDataRecordReadsFieldByField)
{
    Bytes image = ClassHeader(2, "CIndexData") +
                  Le16(3) + Bytes{0x10, 0x20, 0x30} +                     // thumbnail bits
                  Le32(0x386D4380) +                                      // date
                  Bytes{6} + Text("Scene1") +                             // name
                  Le32(11) + Le32(12) + Le32(13) + Le32(14) + Le32(15) +  // five values
                  Le32(1) +                                               // drop-frame flag
                  Le16(0) + Le16(1) + Le16(0) + Le16(2) +                 // in 00:01:00;02
                  Le16(0) + Le16(10) + Le16(0) + Le16(0) +                // out 00:10:00;00
                  Le32(0);                                                // trailing value
    CIndexData* record = nullptr;
    Load(image, [&](CArchive& ar) { ar >> record; });
    ASSERT_NE(record, nullptr);
    // Takes ownership at once, so the record is freed even when the size assertion below leaves
    // the test early.
    std::unique_ptr<CIndexData> owner(record);
    ASSERT_EQ(record->m_bits.m_bits.GetSize(), 3);
    EXPECT_EQ(record->m_bits.m_bits[2], 0x30);
    EXPECT_EQ(record->m_date.GetTime(), 0x386D4380);
    EXPECT_STREQ(record->m_name, "Scene1");
    EXPECT_EQ(record->m_values[0], 11);
    EXPECT_EQ(record->m_values[4], 15);
    EXPECT_EQ(record->m_dropFrame, 1);
    EXPECT_EQ(record->m_in.GetMinute(), 1);
    EXPECT_EQ(record->m_in.GetFrame(), 2);
    EXPECT_EQ(record->m_out.GetMinute(), 10);
    EXPECT_EQ(record->m_trailing, 0);

    // Written back, the record is the same bytes.
    EXPECT_EQ(Store([&](CArchive& ar) { ar << record; }), image);
}

TEST(ArchiveImages, EmptyThumbnailIsAZeroCountAndNoBytes)
{
    CIndexData record;
    // Serialize is called directly, not through the insertion operator, so the output has no class
    // header and starts with the thumbnail's count.
    Bytes bytes = Store([&](CArchive& ar) { record.Serialize(ar); });
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), Le16(0));
    // The terms follow the record's order: count 2, date 4, empty name 1, five values 20, flag 4,
    // two timecodes of 8 and the trailing 4, which makes 51 bytes.
    EXPECT_EQ(bytes.size(), 2u + 4 + 1 + 20 + 4 + 8 + 8 + 4);
}

TEST(ArchiveRefusals, UnknownAndUnserialisableClassNamesAreBadClass)
{
    // CObject has a runtime class but no support for serialization, so a name that can be found is
    // not enough. The four bytes after the header keep a short input from being the reason for the
    // failure.
    for (const char* name : {"CNoSuchClass", "CTestCreatable", "CObject"}) {
        Bytes image = ClassHeader(1, name) + Le32(0);
        EXPECT_EQ(CauseOf<CArchiveException>([&] { Load(image, [](CArchive& ar) { delete ar.ReadObject(nullptr); }); }),
                  CArchiveException::badClass)
            << name;
    }
}

TEST(ArchiveRefusals, AWrongClassForThePlaceIsRefusedBeforeAnythingIsMade)
{
    CTestLabel label("x");
    Bytes labelImage = Store([&](CArchive& ar) { ar << &label; });
    // The count is taken while the stack label is alive, so an equal count afterwards means the
    // refused load left no further label behind.
    int liveLabels = CTestLabel::s_nLive;
    EXPECT_EQ(CauseOf<CArchiveException>([&] {
                  Load(labelImage, [](CArchive& ar) {
                      CTestPoint* p = nullptr;
                      ar >> p;
                  });
              }),
              CArchiveException::badClass);
    EXPECT_EQ(CTestLabel::s_nLive, liveLabels);

    // A reference to an object of another class is refused too.
    CTestPoint point(1, 1);
    // The second insertion writes just an object tag for index 2. On loading, the stored object is
    // a point while a label is asked for, so the class check has to cover references as well as
    // new objects.
    Bytes twice = Store([&](CArchive& ar) { ar << &point << &point; });
    EXPECT_EQ(CauseOf<CArchiveException>([&] {
                  Load(twice, [](CArchive& ar) {
                      CTestPoint* p;
                      ar >> p;
                      // The point is owned before the second read, which throws; unwinding then
                      // frees it.
                      std::unique_ptr<CTestPoint> owner(p);
                      CTestLabel* l;
                      ar >> l;
                  });
              }),
              CArchiveException::badClass);
}

TEST(ArchiveRefusals, ReferencesToNothingAreBadIndex)
{
    struct Case {
        const char* what;
        Bytes image;
    };
    // The first two images refer to an index while the map holds no such entry. The other two
    // first load a whole point, which makes the class entry 1 and the object entry 2, and then use
    // each index as the wrong kind: 0x8002 asks for a class at 2, and 0x0001 for an object at 1.
    const Case cases[] = {
        {"class index never given", Le16(0x8005)},
        {"object index never given", Le16(0x0009)},
        {"class index naming an object", ClassHeader(1, "CTestPoint") + Le32(1) + Le32(2) + Le16(0x8002)},
        {"object index naming a class", ClassHeader(1, "CTestPoint") + Le32(1) + Le32(2) + Le16(0x0001)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CauseOf<CArchiveException>([&] {
                      Load(c.image, [](CArchive& ar) {
                          std::vector<std::unique_ptr<CObject>> owned;
                          // The loop has no exit but the exception. In the last two cases the
                          // first pass succeeds and the second throws, and the vector frees the
                          // point during unwinding.
                          for (;;)
                              owned.emplace_back(ar.ReadObject(nullptr));
                      });
                  }),
                  CArchiveException::badIndex)
            << c.what;
    }
}

TEST(ArchiveRefusals, AnotherSchemaOfAFixedClassIsBadSchema)
{
    // CTestPoint is stored with schema 1, so 5 does not match. Both coordinates are present, which
    // leaves the schema as the only thing to refuse.
    Bytes image = ClassHeader(5, "CTestPoint") + Le32(1) + Le32(2);
    EXPECT_EQ(CauseOf<CArchiveException>([&] { Load(image, [](CArchive& ar) { delete ar.ReadObject(nullptr); }); }),
              CArchiveException::badSchema);
}

TEST(ArchiveSchemas, AVersionableClassReadsTheStoredSchema)
{
    // Schema 1 carries one DWORD, so the second value is not in the input and must read as 0.
    // Reading it regardless would run past the end. Storing uses the current schema 3 with both
    // values.
    Bytes older = ClassHeader(1, "CTestVersioned") + Le32(7);
    Load(older, [](CArchive& ar) {
        CTestVersioned* p;
        ar >> p;
        std::unique_ptr<CTestVersioned> owner(p);
        EXPECT_EQ(p->m_loadedSchema, 1u);
        EXPECT_EQ(p->m_first, 7u);
        EXPECT_EQ(p->m_second, 0u);
    });
    CTestVersioned current;
    current.m_first = 1;
    current.m_second = 2;
    EXPECT_EQ(Store([&](CArchive& ar) { ar << &current; }), ClassHeader(3, "CTestVersioned") + Le32(1) + Le32(2));
}

// Cut anywhere, a valid archive ends in endOfFile, and the half-read object is not leaked
// (the sanitizer build checks that).
TEST(ArchiveRefusals, TruncatedArchivesEndInEndOfFile)
{
    CTestPoint point(5, 6);
    CTestLabel label("label");
    Bytes full = Store([&](CArchive& ar) {
        CObArray array;
        array.Add(&point);
        array.Add(&label);
        array.Add(&point);
        array.Serialize(ar);
        array.RemoveAll();
    });
    int livePoints = CTestPoint::s_nLive;
    // The full length is left out, because that archive is valid. n = 0 already fails at the
    // count, and the longest cut loses the last byte of the final object tag.
    for (size_t n = 0; n < full.size(); ++n) {
        Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_EQ(CauseOf<CArchiveException>([&] {
                      Load(cut, [](CArchive& ar) {
                          CObArray array;
                          try {
                              array.Serialize(ar);
                          } catch (...) {
                              // The array does not delete its objects, so those loaded before the
                              // failure are freed here. The final entry repeats the first point,
                              // but each cut damages its tag, so it is never loaded and the point
                              // is not deleted twice.
                              for (INT_PTR i = 0; i < array.GetSize(); ++i)
                                  delete array[i];
                              // Passed on so that CauseOf can see the cause.
                              throw;
                          }
                      });
                  }),
                  CArchiveException::endOfFile)
            << "cut at " << n;
    }
    EXPECT_EQ(CTestPoint::s_nLive, livePoints);
}

TEST(ArchiveModes, WritingALoadingArchiveAndReadingAStoringOneAreRefused)
{
    // A permitted operation comes first in both halves, so the refusal concerns the direction and
    // not an unusable archive. The second DWORD of the input also rules out an end of file as the
    // cause.
    EXPECT_EQ(CauseOf<CArchiveException>([] {
                  Load(Le32(1) + Le32(2), [](CArchive& ar) {
                      DWORD d;
                      ar >> d;
                      ar << static_cast<DWORD>(1);
                  });
              }),
              CArchiveException::readOnly);
    EXPECT_EQ(CauseOf<CArchiveException>([] {
                  Store([](CArchive& ar) {
                      ar << static_cast<DWORD>(1);
                      DWORD d;
                      ar >> d;
                  });
              }),
              CArchiveException::writeOnly);
}

TEST(ArchiveModes, ClosingALoadingArchiveLeavesTheFileAtTheArchivesPosition)
{
    CMemFile file;
    Bytes data(100, 7);
    file.Write(data.data(), 100);
    // Writing left the position at 100, so without this the archive would start at the end and
    // have nothing to read.
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        WORD w;
        ar >> w;
        // An archive reads ahead into its buffer, so the file may stand well past the two bytes
        // taken. Closing has to move it back to 2, or code that goes on reading the file itself
        // would miss data.
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 2u);
}

TEST(ArchiveModes, AnArchiveThatGoesAwayWritesWhatItHolds)
{
    CMemFile file;
    {
        // The inner scope ends the archive's life before the length is checked, and without a call
        // to Close. The file is declared outside because the destructor still writes the buffered
        // four bytes to it.
        CArchive ar(&file, CArchive::store);
        ar << static_cast<DWORD>(0x01020304);
    }
    EXPECT_EQ(file.GetLength(), 4u);
    CMemFile dropped;
    {
        // With bNoFlushOnDelete the destructor discards the buffer, so the four bytes never reach
        // the file. Data stored in this mode is kept only if the archive is closed or flushed
        // explicitly.
        CArchive ar(&dropped, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << static_cast<DWORD>(1);
    }
    EXPECT_EQ(dropped.GetLength(), 0u);
}
