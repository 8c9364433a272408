// Title objects: defaults, style links, the list and the title archive against bytes laid out by
// hand.
#include "TitleObj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Appends archive values the way the class library lays them out.
struct ArchiveBytes {
    // The bytes collected so far. The methods return the object itself, so a whole archive can be
    // written as one chain.
    Bytes b;
    ArchiveBytes& u32(DWORD v)
    {
        // The lowest byte goes first: 0xFFFF0301 is laid out as 01 03 FF FF.
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    ArchiveBytes& u8(BYTE v)
    {
        b.push_back(v);
        return *this;
    }
    ArchiveBytes& str(const std::string& s)  // shorter than 255 bytes
    {
        // A short string is one length byte followed by its characters without a terminator. The
        // length byte 255 introduces a longer form, hence the limit.
        b.push_back(BYTE(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    ArchiveBytes& append(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// An object whose 154 32-bit values are Word(1) to Word(154) in archive order and whose
// character set byte is 0xC3, with its text and face name.
DWORD Word(int n) { return 0x10000u + DWORD(n) * 0x101u; }

// Since each value differs, two fields swapped in the archive cannot go unnoticed. The fixed part
// is 154 * 4 + 1 = 617 bytes, and each string adds its length byte and its characters.
Bytes DistinctObject(const std::string& text, const std::string& face)
{
    ArchiveBytes a;
    a.str(text);
    int n = 1;
    for (; n <= 9; ++n)  // left, top, bounds, height, width, line size
        a.u32(Word(n));
    a.str(face);
    a.u32(Word(10)).u32(Word(11));  // size, reserved
    a.u8(0xC3);
    // Values 10 and 11 were written by hand around the face name, so the counter moves past them.
    n = 12;
    for (; n <= 154; ++n)
        a.u32(Word(n));
    return a.b;
}

// The counterpart of DistinctObject: it names the member that must hold each numbered value. A
// change to the archive order has to be made in both.
void ExpectDistinctObject(const CTextObj& o, const std::string& text, const std::string& face)
{
    EXPECT_EQ(std::string(o.m_strText), text);
    EXPECT_EQ(std::string(o.m_strFaceName), face);
    const LONG head[] = {o.m_nLeft,        o.m_nTop,    o.m_rcBounds.left, o.m_rcBounds.top, o.m_rcBounds.right,
                         o.m_rcBounds.bottom, o.m_nHeight, o.m_nWidth,       o.m_nLineSize};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(DWORD(head[i]), Word(1 + i)) << "value " << i;
    EXPECT_EQ(DWORD(o.m_nSize), Word(10));
    EXPECT_EQ(DWORD(o.m_nReserved), Word(11));
    EXPECT_EQ(o.m_nCharSet, 0xC3);
    const LONG mid[] = {o.m_nWeight, o.m_nItalic, o.m_nAlignment, o.m_nBox, o.m_nScale};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DWORD(mid[i]), Word(12 + i));
    // The link words are pointers of the program that stored them. They are kept aside as plain
    // numbers so that they can be written back, and are not used as addresses.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(o.m_dwStoredLinks[CTextObj::kStyleLinks + i], Word(17 + i));
    EXPECT_EQ(DWORD(o.m_nFaceOpacity), Word(20));
    EXPECT_EQ(DWORD(o.m_bFaceGradient), Word(21));
    EXPECT_EQ(DWORD(o.m_bEmboss), Word(22));
    EXPECT_EQ(o.m_dwStoredLinks[CTextObj::kFaceLinks], Word(23));
    EXPECT_EQ(o.m_dwStoredLinks[CTextObj::kFaceLinks + 1], Word(24));
    // Checks a block that occupies consecutive values. The blocks join without gaps: the face
    // gradient takes 27 to 59, emboss starts at 60, and the shadow gradient ends at 154.
    const auto expectRun = [](const LONG* values, int count, int first, const char* what) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(DWORD(values[i]), Word(first + i)) << what << " " << i;
    };
    expectRun(o.m_faceSolidFill, 2, 25, "face solid");
    expectRun(o.m_faceGradientFill, 33, 27, "face gradient");
    expectRun(o.m_embossBlock, 6, 60, "emboss");
    EXPECT_EQ(DWORD(o.m_nEdgeOpacity), Word(66));
    EXPECT_EQ(DWORD(o.m_bEdge), Word(67));
    EXPECT_EQ(DWORD(o.m_bEdgeGradient), Word(68));
    EXPECT_EQ(o.m_dwStoredLinks[CTextObj::kEdgeLink], Word(69));
    expectRun(o.m_edgePart.params, 2, 70, "edge part");
    expectRun(o.m_edgeSolidFill, 2, 72, "edge solid");
    expectRun(o.m_edgeGradientFill, 33, 74, "edge gradient");
    EXPECT_EQ(DWORD(o.m_nShadowOpacity), Word(107));
    EXPECT_EQ(DWORD(o.m_bShadow), Word(108));
    EXPECT_EQ(DWORD(o.m_bShadowGradient), Word(109));
    EXPECT_EQ(o.m_dwStoredLinks[CTextObj::kShadowLink], Word(110));
    expectRun(o.m_shadowPart.params, 9, 111, "shadow part");
    expectRun(o.m_shadowSolidFill, 2, 120, "shadow solid");
    expectRun(o.m_shadowGradientFill, 33, 122, "shadow gradient");
}

// The object archive of a new object, from the field table.
Bytes DefaultObject()
{
    // Lays out the 33 values of a default gradient, 5 + 4 + 16 + 4 + 4, which all three fills
    // share.
    const auto gradient = [](ArchiveBytes& a) {
        a.u32(2).u32(0).u32(1).u32(0).u32(2);
        for (int i = 0; i < 4; ++i)
            a.u32(0xFFFFFF);
        for (int i = 0; i < 16; ++i)
            a.u32(0);
        a.u32(0).u32(0).u32(0).u32(10);
        for (int i = 0; i < 4; ++i)
            a.u32(0);
    };
    ArchiveBytes a;
    a.str("").u32(72).u32(50).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    a.str("Arial").u32(40).u32(0).u8(0).u32(0).u32(0).u32(0).u32(0).u32(4);
    a.u32(0).u32(0).u32(0);                        // style links
    a.u32(100).u32(0).u32(0).u32(0).u32(0);        // face opacity, gradient, emboss, face part
    a.u32(0).u32(0xFFFFFF);
    gradient(a);
    // A negative default is stored as its 32-bit two's complement, so -3 becomes 0xFFFFFFFD.
    a.u32(1).u32(1).u32(3).u32(1).u32(2).u32(DWORD(-3));
    a.u32(100).u32(0).u32(0).u32(0).u32(0).u32(0);  // edge opacity, edge, gradient, edge part
    a.u32(0).u32(0xFFFFFF);
    gradient(a);
    a.u32(33).u32(0).u32(0);
    // The first of these ten values is the shadow's link word and the other nine are the
    // parameters of the shadow part.
    for (DWORD v : {0u, 0u, 0u, 0u, 180u, 100u, 1024u, 768u, 10u, 10u})
        a.u32(v);
    a.u32(0).u32(0);
    gradient(a);
    return a.b;
}

template <class Fn>
Bytes Store(Fn serialize)
{
    CMemFile file;
    {
        // The archive buffers its output, so it is closed and destroyed before the file's length
        // is taken. Otherwise the last bytes could be missing.
        CArchive ar(&file, CArchive::store);
        serialize(ar);
        ar.Close();
    }
    const auto size = static_cast<UINT>(file.GetLength());
    Bytes out(size);
    // Writing left the file position at the end, so reading has to start over.
    file.SeekToBegin();
    file.Read(out.data(), size);
    return out;
}

// Loads from the bytes; false when the archive raised its exception.
template <class Fn>
bool Load(Bytes bytes, Fn serialize)
{
    // The memory file works directly on this buffer and does not copy it. The parameter is taken
    // by value, which gives the file a writable buffer that outlives it.
    CMemFile file(bytes.data(), UINT(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load);
        serialize(ar);
        return true;
    } catch (CArchiveException* e) {
        // A truncated archive must report the end of the file and no other cause. Exceptions of
        // other types are not caught and fail the test.
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        // Class library exceptions are caught by pointer and have to free themselves through
        // Delete.
        e->Delete();
        return false;
    }
}

// The string lengths in the archive count bytes, not characters, so these texts test more than one
// byte per character.
const std::string kText = "テロップ\r\n二行目";
const std::string kFace = "@ＭＳ 明朝";

TEST(TextObjArchive, ANewObjectStoresTheDefaultsOfTheTableWithZeroLinks)
{
    CTextObj obj;
    const Bytes bytes = Store([&](CArchive& ar) { obj.Serialize(ar); });
    // The fixed 617 bytes, one length byte for the empty text, and one length byte with the five
    // letters of Arial make 624.
    EXPECT_EQ(bytes.size(), 617u + 1 + 1 + 5);
    EXPECT_EQ(bytes, DefaultObject());
}

TEST(TextObjArchive, EveryFieldLoadsInOrderAndStoresBackByteForByte)
{
    // The default text style file holds one object archive alone.
    const Bytes bytes = DistinctObject(kText, kFace);
    ASSERT_EQ(bytes.size(), 617u + 1 + kText.size() + 1 + kFace.size());
    CTextObj obj;
    ASSERT_TRUE(Load(bytes, [&](CArchive& ar) { obj.Serialize(ar); }));
    ExpectDistinctObject(obj, kText, kFace);
    EXPECT_TRUE(obj.IsVerticalFont());
    // The loaded link words are not addresses: the descriptor points at the object's own parts.
    EXPECT_EQ(obj.GetStyle()->face, &obj.m_facePart);
    // The loaded gradient flag is Word(21). It is not zero, so the gradient fill must be the one
    // linked.
    EXPECT_EQ(obj.m_facePart.fill, obj.m_faceGradientFill);
    EXPECT_EQ(Store([&](CArchive& ar) { obj.Serialize(ar); }), bytes);

    // Equal bytes from the copy prove that CopyFrom takes over each archived value, the kept link
    // words included.
    CTextObj copy;
    copy.CopyFrom(&obj);
    EXPECT_EQ(Store([&](CArchive& ar) { copy.Serialize(ar); }), bytes);
}

// Builds the archive for a given mark. The current mark writes value, count and a kind before each
// object, the NOKINDS mark leaves out the kinds, and with a smaller first word that word is itself
// the count.
Bytes TitleBytes(DWORD mark, LONG value, const std::vector<std::pair<DWORD, Bytes>>& objects)
{
    ArchiveBytes a;
    a.u32(mark);
    if (mark >= TITLE_ARCHIVE_MARK_NOKINDS)
        a.u32(DWORD(value)).u32(DWORD(objects.size()));
    for (const auto& [kind, bytes] : objects) {
        if (mark >= TITLE_ARCHIVE_MARK)
            a.u32(kind);
        a.append(bytes);
    }
    return a.b;
}

TEST(TitleArchive, TheThreeMarksLoadAndStoreInTheCurrentForm)
{
    const Bytes text = DistinctObject(kText, kFace);
    const Bytes image = DistinctObject("C:\\画像\\ロゴ.png", "Arial");
    const Bytes current = TitleBytes(TITLE_ARCHIVE_MARK, -7, {{0, text}, {1, image}});

    struct Case {
        const char* name;
        Bytes archive;
        LONG value;
        bool secondIsImage;
    };
    // The last two rows pass a kind of 1 for the second object, but their form has no place for
    // it, so the object must load as text.
    const Case cases[] = {
        {"current", current, -7, true},
        {"any non-zero kind is an image", TitleBytes(TITLE_ARCHIVE_MARK, -7, {{0, text}, {0x80000000u, image}}), -7, true},
        {"no kinds", TitleBytes(TITLE_ARCHIVE_MARK_NOKINDS, -7, {{0, text}, {1, image}}), -7, false},
        {"bare count", TitleBytes(2, 0, {{0, text}, {1, image}}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTitleObj title;
        ASSERT_TRUE(Load(c.archive, [&](CArchive& ar) { title.Serialize(ar); }));
        ASSERT_EQ(title.GetCount(), 2);
        EXPECT_EQ(title.m_nValue, c.value);
        EXPECT_FALSE(title.GetAt(0)->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)));
        EXPECT_EQ(bool(title.GetAt(1)->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj))), c.secondIsImage);
        ExpectDistinctObject(*title.GetAt(0), kText, kFace);
        ExpectDistinctObject(*title.GetAt(1), "C:\\画像\\ロゴ.png", "Arial");
        const Bytes stored = Store([&](CArchive& ar) { title.Serialize(ar); });
        // Whatever form was loaded, storing writes the current one and reduces a non-zero kind to
        // 1: 0x80000000 comes back as 1.
        EXPECT_EQ(stored, TitleBytes(TITLE_ARCHIVE_MARK, c.value, {{0, text}, {c.secondIsImage ? 1u : 0u, image}}));
    }
}

TEST(TitleArchive, AnEmptyTitleStoresMarkValueAndNoObjects)
{
    CTitleObj title;
    title.m_nValue = 0x12345678;
    // The mark is spelled out as a number here, so a changed constant cannot slip through by
    // altering both sides of the comparison.
    const Bytes expected = ArchiveBytes().u32(0xFFFF0301).u32(0x12345678).u32(0).b;
    EXPECT_EQ(Store([&](CArchive& ar) { title.Serialize(ar); }), expected);

    CTitleObj two;
    two.AddTextObj();
    two.AddBitmapObj();
    const Bytes stored = Store([&](CArchive& ar) { two.Serialize(ar); });
    // An untouched image object has the same object bytes as a text object. In the archive only
    // its kind sets it apart.
    EXPECT_EQ(stored, TitleBytes(TITLE_ARCHIVE_MARK, 0, {{0, DefaultObject()}, {1, DefaultObject()}}));
}

TEST(TitleArchive, AnArchiveCutAnywhereRaisesTheExceptionAndLeavesTheTitleUntouched)
{
    const Bytes full = TitleBytes(TITLE_ARCHIVE_MARK, 5, {{0, DistinctObject(kText, kFace)},
                                                          {1, DistinctObject("C:\\a.png", "Arial")}});
    // Tries each shorter length from zero bytes to one less than the whole, so the cut falls
    // inside strings, values and the header alike.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CTitleObj title;
        title.m_nValue = 99;
        CTextObj* kept = title.AddTextObj();
        const bool loaded = Load(Bytes(full.begin(), full.begin() + cut), [&](CArchive& ar) { title.Serialize(ar); });
        ASSERT_FALSE(loaded) << "cut at " << cut;
        ASSERT_EQ(title.GetCount(), 1) << "cut at " << cut;
        // Compares the pointer, so the title must keep the very object it had and not an equal
        // replacement. Loading therefore may change the title only once everything has been read.
        EXPECT_EQ(title.GetAt(0), kept);
        EXPECT_EQ(title.m_nValue, 99);
    }
    CTitleObj title;
    EXPECT_TRUE(Load(full, [&](CArchive& ar) { title.Serialize(ar); }));
    EXPECT_EQ(title.GetCount(), 2);

    // A count far past the data ends where the data does.
    Bytes huge = ArchiveBytes().u32(TITLE_ARCHIVE_MARK).u32(0).u32(0xFFFFFFFF).u32(0).append(DefaultObject()).b;
    CTitleObj damaged;
    EXPECT_FALSE(Load(huge, [&](CArchive& ar) { damaged.Serialize(ar); }));
    EXPECT_EQ(damaged.GetCount(), 0);
}

TEST(TextObjStyle, RelinkPointsTheDescriptorAtTheObjectsOwnPartsForEveryFlagSet)
{
    // Six flags give 64 combinations, one bit each: 5, for example, turns on the face gradient and
    // the edge.
    for (int flags = 0; flags < 64; ++flags) {
        CTextObj o;
        o.m_bFaceGradient = flags & 1;
        o.m_bEmboss = (flags >> 1) & 1;
        o.m_bEdge = (flags >> 2) & 1;
        o.m_bEdgeGradient = (flags >> 3) & 1;
        o.m_bShadow = (flags >> 4) & 1;
        o.m_bShadowGradient = (flags >> 5) & 1;
        // The flags were written straight to the members, so the descriptor does not follow them
        // until it is relinked.
        o.RelinkStyle();
        SCOPED_TRACE(flags);
        const QMR_STYLE* s = o.GetStyle();
        EXPECT_EQ(s->face, &o.m_facePart);
        EXPECT_EQ(s->face->fill, (flags & 1) ? o.m_faceGradientFill : o.m_faceSolidFill);
        EXPECT_EQ(s->face->emboss, (flags & 2) ? o.m_embossBlock : nullptr);
        EXPECT_EQ(s->edge, (flags & 4) ? &o.m_edgePart : nullptr);
        // The fill is checked through the object because the descriptor's edge is null while the
        // edge is off. The part keeps a valid fill even then.
        EXPECT_EQ(o.m_edgePart.fill, (flags & 8) ? o.m_edgeGradientFill : o.m_edgeSolidFill);
        EXPECT_EQ(s->shadow, (flags & 16) ? &o.m_shadowPart : nullptr);
        EXPECT_EQ(o.m_shadowPart.fill, (flags & 32) ? o.m_shadowGradientFill : o.m_shadowSolidFill);
    }
}

TEST(TextObjStyle, SettersStoreTheFlagAndGiveThePartTheyLinked)
{
    CTextObj o;
    // Enabling returns the linked block and disabling returns null, so a caller can use the result
    // directly as the part to edit.
    EXPECT_EQ(o.SetEmbossEnable(TRUE), o.m_embossBlock);
    EXPECT_EQ(o.m_bEmboss, TRUE);
    EXPECT_EQ(o.SetEmbossEnable(FALSE), nullptr);
    EXPECT_EQ(o.m_facePart.emboss, nullptr);
    EXPECT_EQ(o.SetShadowEnable(TRUE), &o.m_shadowPart);
    EXPECT_EQ(o.GetStyle()->shadow, &o.m_shadowPart);
    EXPECT_EQ(o.SetShadowEnable(FALSE), nullptr);
    o.SetEdgeEnable(TRUE);
    o.SetEdgeGradient(TRUE);
    EXPECT_EQ(o.GetStyle()->edge->fill, o.m_edgeGradientFill);
    // Restoring the defaults must also relink, or the descriptor would still point to the edge
    // that was just switched off.
    o.SetDefaults();
    EXPECT_EQ(o.GetStyle()->edge, nullptr);
    EXPECT_EQ(o.m_bEdge, 0);
}

TEST(TextObjStyle, ACopyUsesItsOwnFillsAndAnImagesCacheStaysItsOwn)
{
    // The source is on the heap so that it can be deleted before the copy is checked.
    auto* source = new CAlphaBitmapObj;
    source->m_strText = "C:\\a.png";
    source->m_bFaceGradient = TRUE;
    source->m_bShadow = TRUE;
    source->m_faceGradientFill[5] = 0x123456;
    source->m_bCache = 1;
    source->RelinkStyle();

    CAlphaBitmapObj copy;
    copy.CopyFrom(source);
    delete source;  // nothing of the copy may point into it
    EXPECT_EQ(std::string(copy.m_strText), "C:\\a.png");
    // The cache setting is left out of the copy: the source has 1 and the copy keeps its own 0.
    EXPECT_EQ(copy.m_bCache, 0);
    EXPECT_EQ(copy.m_pCachedImage, nullptr);
    const QMR_STYLE* s = copy.GetStyle();
    EXPECT_EQ(s->face, &copy.m_facePart);
    EXPECT_EQ(s->face->fill, copy.m_faceGradientFill);
    // Reads the value through the copy's descriptor after the source is gone, which shows that the
    // fill's contents were copied as well as relinked.
    EXPECT_EQ(s->face->fill[5], 0x123456);
    EXPECT_EQ(s->shadow, &copy.m_shadowPart);
}

TEST(TextObj, VerticalFontsBeginWithTheAtSign)
{
    // Only an ordinary @ in first place counts. One further on does not, nor does the full-width
    // sign, which is a different character.
    const std::pair<const char*, bool> cases[] = {
        {"@ＭＳ ゴシック", true}, {"@", true}, {"Arial", false}, {"", false}, {"A@", false}, {"＠Font", false}};
    for (const auto& [face, vertical] : cases) {
        CTextObj o;
        o.m_strFaceName = face;
        EXPECT_EQ(bool(o.IsVerticalFont()), vertical) << face;
        // Escapement is given in tenths of a degree, so 2700 is 270 degrees.
        EXPECT_EQ(o.GetFontEscapement(), vertical ? 2700 : 0) << face;
    }
}

TEST(TextObj, FontHeightRoundsThePointSizeAtTheDeviceResolution)
{
    struct Case {
        LONG size;
        int dpi;
        LONG height;
    };
    // The height is size * dpi / 72, rounded and negated: 40 points at 96 dpi are 53.3 and give
    // -53. A negative font height asks for the height of the characters, not of the whole cell.
    for (const Case& c : {Case{40, 96, -53}, Case{40, 72, -40}, Case{12, 120, -20}, Case{9, 96, -12}, Case{0, 96, 0}}) {
        CTextObj o;
        o.m_nSize = c.size;
        EXPECT_EQ(o.GetFontHeight(c.dpi), c.height) << c.size << " pt at " << c.dpi;
    }
}

TEST(TitleObj, ListOperationsKeepOrderAndOwnership)
{
    CTitleObj title;
    CTextObj* a = title.AddTextObj();
    CAlphaBitmapObj* b = title.AddBitmapObj();
    CTextObj* c = title.AddTextObj();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsKindOf(RUNTIME_CLASS(CTextObj)));
    EXPECT_EQ(a->m_nLeft, 72);
    EXPECT_EQ(b->m_nScale, 4);
    // Compares the pointers themselves, so a move has to shift the objects and not copy their
    // contents.
    const auto order = [&] {
        std::vector<CTextObj*> v;
        for (int i = 0; i < title.GetCount(); ++i)
            v.push_back(title.GetAt(i));
        return v;
    };
    // Moving the first object up or the last one down has to leave the list as it is.
    title.MoveUp(0);
    title.MoveDown(2);
    EXPECT_EQ(order(), (std::vector<CTextObj*>{a, b, c}));
    title.MoveUp(2);
    EXPECT_EQ(order(), (std::vector<CTextObj*>{a, c, b}));
    title.MoveDown(0);
    EXPECT_EQ(order(), (std::vector<CTextObj*>{c, a, b}));
    title.RemoveAt(1);
    EXPECT_EQ(order(), (std::vector<CTextObj*>{c, b}));
    // An index past the end is ignored. RemoveAt(1) above deleted its object, so that pointer must
    // not be used again.
    title.RemoveAt(5);
    EXPECT_EQ(title.GetCount(), 2);
}

TEST(TitleObj, ClassesAreCreatedByName)
{
    for (const char* name : {"CTitleObj", "CTextObj", "CAlphaBitmapObj"}) {
        // Creation by name finds a class through its registration at run time, and the caller owns
        // the object it returns.
        CObject* o = CRuntimeClass::CreateObject(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, name);
        delete o;
    }
    // The direct base must be registered too, because IsKindOf follows these links to accept an
    // image object as a text object.
    EXPECT_EQ(RUNTIME_CLASS(CAlphaBitmapObj)->m_pBaseClass, RUNTIME_CLASS(CTextObj));
}

}  // namespace
