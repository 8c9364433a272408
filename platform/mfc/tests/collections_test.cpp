// Arrays, lists and maps: growth, insertion and removal, iteration, and their archive forms.
#include "fixtures.h"

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <map>

namespace {

// Shows how much room an array holds.
class CRoomyArray : public CDWordArray {
public:
    // The base class keeps its allocation count in a protected member, so a derived class is the
    // way to read it. Room counts allocated elements; GetSize counts those in use.
    INT_PTR Room() const { return m_nMaxSize; }
};

// Copies the elements out so that a whole array can be compared in one expectation. Room beyond
// GetSize is not included.
std::vector<DWORD> Values(const CDWordArray& a)
{
    return std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize());
}

}  // namespace

TEST(Arrays, SetSizeGrowsInStepsOfTheGrowByCount)
{
    CRoomyArray a;
    // Size zero with a grow-by of 10 sets only the step. The first Add then makes room for ten
    // elements, not one.
    a.SetSize(0, 10);
    a.Add(1);
    EXPECT_EQ(a.Room(), 10);
    for (DWORD i = 2; i <= 10; ++i)
        a.Add(i);
    EXPECT_EQ(a.Room(), 10);
    // The eleventh element no longer fits, so the room goes up by one step, 10 + 10 = 20. The
    // upper bound is the last index, hence 10 for eleven elements.
    a.Add(11);
    EXPECT_EQ(a.Room(), 20);
    EXPECT_EQ(a.GetUpperBound(), 10);

    // A size above the next step is taken as it is.
    a.SetSize(55);
    // One more step would give 20 + 10 = 30, which is too small for 55. The room becomes exactly
    // 55 and is not rounded up to a multiple of ten.
    EXPECT_EQ(a.Room(), 55);

    // Shrinking keeps the room; growing again gives zeros, not the old values.
    a.SetSize(3);
    EXPECT_EQ(a.Room(), 55);
    // Slots 3 and 4 held 4 and 5 before the shrink, so memory that was not cleared would show up
    // here as {1, 2, 3, 4, 5}.
    a.SetSize(5);
    EXPECT_EQ(Values(a), (std::vector<DWORD>{1, 2, 3, 0, 0}));
    a.FreeExtra();
    EXPECT_EQ(a.Room(), 5);

    // Without a grow-by count the array still grows by several elements at once.
    CRoomyArray b;
    b.SetSize(100);
    b.Add(1);
    // 101 elements are needed; the check asks for at least four spare ones and leaves the exact
    // step open.
    EXPECT_GE(b.Room(), 105);
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { b.SetSize(-1); }));
}

TEST(Arrays, InsertAtAndRemoveAtMoveTheOtherElements)
{
    struct Case {
        const char* what;
        // Receives an array holding {1, 2, 3} and edits it in place.
        std::function<void(CDWordArray&)> change;
        std::vector<DWORD> result;
    };
    // Two cases need care. Inserting a[2] a hundred times makes 103 elements, so the value 3 has
    // to be read before the buffer is moved; SetSize(4) then trims the result to a comparable
    // length. Inserting at 5 into three elements fills indexes 3 and 4 with zeros and ends with
    // size 6.
    const Case cases[] = {
        {"insert in the middle", [](CDWordArray& a) { a.InsertAt(1, 9); }, {1, 9, 2, 3}},
        {"insert several", [](CDWordArray& a) { a.InsertAt(0, 7, 2); }, {7, 7, 1, 2, 3}},
        {"insert at the end", [](CDWordArray& a) { a.InsertAt(3, 4); }, {1, 2, 3, 4}},
        {"insert beyond the end grows with zeros", [](CDWordArray& a) { a.InsertAt(5, 6); }, {1, 2, 3, 0, 0, 6}},
        {"insert its own element while it grows", [](CDWordArray& a) { a.InsertAt(0, a[2], 100), a.SetSize(4); }, {3, 3, 3, 3}},
        {"insert another array",
         [](CDWordArray& a) {
             // This array dies when the lambda returns, so the target must hold copies of its
             // elements.
             CDWordArray b;
             b.Add(8);
             b.Add(9);
             a.InsertAt(1, &b);
         },
         {1, 8, 9, 2, 3}},
        {"insert itself", [](CDWordArray& a) { a.InsertAt(3, &a); }, {1, 2, 3, 1, 2, 3}},
        {"remove one", [](CDWordArray& a) { a.RemoveAt(0); }, {2, 3}},
        {"remove several", [](CDWordArray& a) { a.RemoveAt(1, 2); }, {1}},
        {"append itself", [](CDWordArray& a) { EXPECT_EQ(a.Append(a), 3); }, {1, 2, 3, 1, 2, 3}},
        {"set beyond the end", [](CDWordArray& a) { a.SetAtGrow(4, 5); }, {1, 2, 3, 0, 5}},
    };
    for (const Case& c : cases) {
        // A fresh array for each case keeps one change from affecting the next.
        CDWordArray a;
        a.Add(1);
        a.Add(2);
        a.Add(3);
        c.change(a);
        EXPECT_EQ(Values(a), c.result) << c.what;
    }
}

TEST(Arrays, IndexesOutsideTheArrayAreRefused)
{
    CDWordArray a;
    a.Add(1);
    // With one element, index 1 is the first one past the end.
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { a.GetAt(1); }));
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { a.SetAt(-1, 0); }));
    // The start index is valid here; it is the count that runs past the end.
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { a.RemoveAt(0, 2); }));
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { a.InsertAt(-1, 0); }));
    EXPECT_EQ(a.GetSize(), 1);
}

TEST(Arrays, StringElementsSurviveMovesAndCopies)
{
    CStringArray a;
    for (int i = 0; i < 50; ++i) {
        CString s;
        s.Format("string number %d, long enough to live on the heap", i);
        a.Add(s);
    }
    // 50 strings plus 3 inserted make 53, and removing the first 5 leaves 48. The inserted ones
    // move from 10 to 5 and fill 5 to 7, so number 10 lands at index 8 and number 49 at index 47.
    a.InsertAt(10, "inserted", 3);
    a.RemoveAt(0, 5);
    CStringArray b;
    b.Copy(a);
    // Emptying the source before the checks shows that the copy has strings of its own.
    a.RemoveAll();
    ASSERT_EQ(b.GetSize(), 48);
    EXPECT_STREQ(b[5], "inserted");
    EXPECT_STREQ(b[8], "string number 10, long enough to live on the heap");
    EXPECT_STREQ(b[47], "string number 49, long enough to live on the heap");
}

TEST(Arrays, TypedPointerArraysHandOutTheirType)
{
    CTypedPtrArray<CObArray, CTestPoint*> points;
    CTestPoint a(1, 2), b(3, 4);
    points.Add(&a);
    // Inserting at 0 pushes &a to index 1, so the order is now &b, &a.
    points.InsertAt(0, &b);
    CTestPoint* first = points[0];
    EXPECT_EQ(first->m_x, 3);
    EXPECT_EQ(points.GetAt(1)->m_y, 2);
    // The typed index operator can also be assigned through. Both slots now hold &b, as duplicates
    // are allowed.
    points[1] = &b;
    EXPECT_EQ(points.GetAt(1), &b);
}

TEST(Arrays, TemplateArraysOfValues)
{
    struct Pair {
        int a;
        short b;
    };
    CArray<Pair, const Pair&> pairs;
    pairs.Add({1, 2});
    // Index 1 is skipped and must come out zeroed; index 2 gets the new pair, which moves to index
    // 1 after the removal below.
    pairs.SetAtGrow(2, {5, 6});
    EXPECT_EQ(pairs.GetSize(), 3);
    EXPECT_EQ(pairs[1].a, 0);
    EXPECT_EQ(pairs[2].b, 6);
    pairs.RemoveAt(0);
    EXPECT_EQ(pairs[1].a, 5);
}

TEST(Lists, KeepOrderThroughInsertionAndRemoval)
{
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    // This is the position of "d", and it stays valid while "c" and "e" are inserted around it.
    POSITION posC = list.AddTail("d");
    list.InsertBefore(posC, "c");
    list.InsertAfter(posC, "e");
    // A null position means the end of the list on that side: before the head here, after the tail
    // in the next call.
    list.InsertBefore(nullptr, "start");
    list.InsertAfter(nullptr, "end");
    EXPECT_EQ(list.RemoveHead(), "start");
    EXPECT_EQ(list.RemoveTail(), "end");

    // GetNext and GetPrev return the current element and move pos on, leaving it null after the
    // last one. Walking both ways checks the links in each direction.
    std::vector<std::string> forward, backward;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.emplace_back(list.GetNext(pos));
    for (POSITION pos = list.GetTailPosition(); pos;)
        backward.emplace_back(list.GetPrev(pos));
    EXPECT_EQ(forward, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"e", "d", "c", "b", "a"}));

    POSITION posB = list.Find("b");
    ASSERT_NE(posB, nullptr);
    // The search begins after the given position, so the "b" found there is not found again.
    EXPECT_EQ(list.Find("b", posB), nullptr);
    EXPECT_EQ(list.FindIndex(2), list.Find("c"));
    EXPECT_EQ(list.FindIndex(5), nullptr);
    // posB must not be used after this. The list is now "a", "c", "d", "e".
    list.RemoveAt(posB);
    list.SetAt(list.GetHeadPosition(), "A");
    EXPECT_EQ(list.GetHead(), "A");
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), "c");
    EXPECT_EQ(list.GetCount(), 4);

    // Appending a list to itself must stop at the four elements it had at the start; following the
    // growing tail would never end.
    list.AddTail(&list);
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetTail(), "e");
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(Throws<CInvalidArgException>([&] { list.RemoveHead(); }));
}

TEST(Lists, TypedPointerListsHandOutTheirType)
{
    CTypedPtrList<CObList, CTestPoint*> list;
    CTestPoint a(1, 0), b(2, 0);
    list.AddTail(&a);
    list.AddHead(&b);
    int sum = 0;
    // Each step shifts the sum by one decimal digit, so it records order as well as content: 2,
    // then 2 * 10 + 1 = 21.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        sum = sum * 10 + list.GetNext(pos)->m_x;
    EXPECT_EQ(sum, 21);
    EXPECT_EQ(list.RemoveTail(), &a);
    EXPECT_EQ(list.GetHead(), &b);
}

TEST(Maps, SetLookUpRemoveAndVisitEveryPair)
{
    CMapStringToPtr map;
    // Only the addresses of these elements are used; their values are never set or read.
    int values[100];
    for (int i = 0; i < 100; ++i) {
        CString key;
        key.Format("key%d", i);
        map.SetAt(key, &values[i]);
    }
    // The key already exists, so its value is replaced and the count stays at 100.
    map["key5"] = &values[0];
    EXPECT_EQ(map.GetCount(), 100);
    void* p = nullptr;
    EXPECT_TRUE(map.Lookup("key5", p));
    EXPECT_EQ(p, &values[0]);
    EXPECT_FALSE(map.Lookup("KEY5", p));
    EXPECT_TRUE(map.RemoveKey("key7"));
    EXPECT_FALSE(map.RemoveKey("key7"));

    std::map<std::string, void*> seen;
    // The visiting order of a hash map is not fixed, so the pairs go into a sorted map and are
    // checked by key.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key;
        void* value;
        map.GetNextAssoc(pos, key, value);
        seen[std::string(key)] = value;
    }
    EXPECT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen.count("key7"), 0u);
    EXPECT_EQ(seen["key42"], &values[42]);

    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    // The table may be resized only while the map is empty, which is why RemoveAll comes first.
    map.InitHashTable(101);
    EXPECT_EQ(map.GetHashTableSize(), 101u);
}

TEST(Maps, TemplateAndWordKeys)
{
    CMap<int, int, CString, LPCTSTR> names;
    names.SetAt(3, "three");
    names[-1] = "minus one";
    CString s;
    EXPECT_TRUE(names.Lookup(3, s));
    EXPECT_STREQ(s, "three");
    EXPECT_FALSE(names.Lookup(4, s));

    CMap<CString, LPCTSTR, int, int> counts;
    // The index operator adds a missing key with a zero value, so the sums run 0 + 2 + 3 = 5.
    counts["a"] += 2;
    counts["a"] += 3;
    int n = 0;
    EXPECT_TRUE(counts.Lookup("a", n));
    EXPECT_EQ(n, 5);

    CMapWordToPtr words;
    words.SetAt(0xFFFF, &n);
    void* p;
    EXPECT_TRUE(words.Lookup(0xFFFF, p));
    EXPECT_EQ(p, &n);
}

TEST(CollectionForms, AreTheCountThenTheElements)
{
    CByteArray bytes;
    bytes.Add(1);
    bytes.Add(2);
    CWordArray words;
    words.Add(0x1234);
    CDWordArray dwords;
    dwords.Add(0xAABBCCDD);
    CStringArray strings;
    strings.Add("ab");
    strings.Add("");
    CStringList list;
    list.AddTail("x");
    CMapStringToString map;
    map.SetAt("k", "v");

    // The count takes two bytes, low byte first. Strings follow with a one-byte length each, so an
    // empty string is a single 0; a map writes key, then value.
    EXPECT_EQ(Store([&](CArchive& ar) { bytes.Serialize(ar); }), (Le16(2) + Bytes{1, 2}));
    EXPECT_EQ(Store([&](CArchive& ar) { words.Serialize(ar); }), Le16(1) + Le16(0x1234));
    EXPECT_EQ(Store([&](CArchive& ar) { dwords.Serialize(ar); }), Le16(1) + Le32(0xAABBCCDD));
    EXPECT_EQ(Store([&](CArchive& ar) { strings.Serialize(ar); }), (Le16(2) + Bytes{2} + Text("ab") + Bytes{0}));
    EXPECT_EQ(Store([&](CArchive& ar) { list.Serialize(ar); }), (Le16(1) + Bytes{1} + Text("x")));
    EXPECT_EQ(Store([&](CArchive& ar) { map.Serialize(ar); }), (Le16(1) + Bytes{1} + Text("k") + Bytes{1} + Text("v")));

    Load(Le16(2) + Bytes{2} + Text("ab") + Bytes{0}, [](CArchive& ar) {
        CStringArray loaded;
        loaded.Serialize(ar);
        ASSERT_EQ(loaded.GetSize(), 2);
        EXPECT_STREQ(loaded[0], "ab");
        EXPECT_TRUE(loaded[1].IsEmpty());
    });
    Load(Le16(1) + Bytes{1} + Text("k") + Bytes{1} + Text("v"), [](CArchive& ar) {
        CMapStringToString loaded;
        loaded.Serialize(ar);
        CString v;
        EXPECT_TRUE(loaded.Lookup("k", v));
        EXPECT_STREQ(v, "v");
    });
}

TEST(CollectionForms, LargeArraysUseTheLongCountAndRoundTrip)
{
    CDWordArray big;
    big.SetSize(70000);
    // Every element gets a different value, so a lost or shifted one shows up in the comparison.
    for (INT_PTR i = 0; i < big.GetSize(); ++i)
        big[i] = static_cast<DWORD>(i * 3);
    Bytes bytes = Store([&](CArchive& ar) { big.Serialize(ar); });
    // 70000 does not fit in 16 bits. The marker 0xFFFF and a 32-bit count take 2 + 4 bytes,
    // followed by 70000 * 4 bytes of elements.
    ASSERT_EQ(bytes.size(), 6u + 70000 * 4);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Le16(0xFFFF) + Le32(70000));
    Load(bytes, [&](CArchive& ar) {
        CDWordArray loaded;
        loaded.Serialize(ar);
        EXPECT_EQ(Values(loaded), Values(big));
    });
}

TEST(CollectionForms, ADamagedCountEndsInEndOfFile)
{
    // The count claims 4294967280 elements, but only three bytes follow.
    Bytes damaged = Le16(0xFFFF) + Le32(0xFFFFFFF0) + Bytes{1, 2, 3};
    Load(damaged, [](CArchive& ar) {
        CByteArray loaded;
        EXPECT_TRUE(Throws<CArchiveException>([&] { loaded.Serialize(ar); }));
    });
}

TEST(CollectionForms, TemplateArraysSerialiseTheirElements)
{
    CArray<WORD, WORD> words;
    words.Add(1);
    words.Add(2);
    EXPECT_EQ(Store([&](CArchive& ar) { words.Serialize(ar); }), Le16(2) + Le16(1) + Le16(2));

    CArray<CString, LPCTSTR> strings;
    strings.Add("abc");
    // A string element is written as length and text through its own archive form, not as the raw
    // bytes of the CString object.
    Bytes form = Store([&](CArchive& ar) { strings.Serialize(ar); });
    EXPECT_EQ(form, Le16(1) + Bytes{3} + Text("abc"));
    Load(form, [](CArchive& ar) {
        CArray<CString, LPCTSTR> loaded;
        loaded.Serialize(ar);
        ASSERT_EQ(loaded.GetSize(), 1);
        EXPECT_STREQ(loaded[0], "abc");
    });
}

// Collections of handles and plain addresses are ordinary collections; only archiving them is
// refused, since an address means nothing in a file.
TEST(CollectionForms, AddressesAreKeptButNeverArchived)
{
    int a = 1, b = 2;
    CArray<HANDLE, HANDLE> handles;
    handles.Add(&a);
    handles.InsertAt(0, &b);
    EXPECT_EQ(handles[1], &a);
    CMap<void*, void*, int*, int*> owners;
    owners.SetAt(&a, &b);
    int* found = nullptr;
    EXPECT_TRUE(owners.Lookup(&a, found));
    EXPECT_EQ(found, &b);

    EXPECT_TRUE(Throws<CNotSupportedException>([&] { Store([&](CArchive& ar) { handles.Serialize(ar); }); }));
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { Store([&](CArchive& ar) { owners.Serialize(ar); }); }));
    // A count of one with eight bytes behind it is enough data for a pointer, so the refusal is
    // not caused by running out of input.
    Load(Le16(1) + Le32(0) + Le32(0), [](CArchive& ar) {
        CArray<int*, int*> loaded;
        EXPECT_TRUE(Throws<CNotSupportedException>([&] { loaded.Serialize(ar); }));
    });
}
