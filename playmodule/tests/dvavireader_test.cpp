// The clip reader on files the tests lay out: indexes (absolute and relative idx1, repeats,
// OpenDML super and standard indexes across an AVIX extension), the reader kinds' checks,
// reference AVIs with source lists, records and spill files, and damaged or hostile files.
#include "readertest.h"

#include <sys/stat.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace readertest;
using avitest::Bytes;
using avitest::Entry;

// ---- indexes ----

TEST_F(ReaderTest, Idx1FramesAreServedInIndexOrderWithRepeatsAndEitherOffsetBase)
{
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        auto s = Spec(true, 3);
        s.relativeIndex = relative;
        s.chunks.insert(s.chunks.begin() + 2, avitest::Repeat());  // a zero-length entry repeats frame 1
        const std::string path = save("idx.avi", Build(s));
        DvAviClipReaderPAL r;
        ASSERT_TRUE(r.Open(path.c_str(), 1));
        ASSERT_EQ(r.FrameCount(), 4);
        EXPECT_EQ(r.AudioRate(), 48000u);
        EXPECT_EQ(r.GetVideoCompression(), mmioFOURCC('M', 'Z', 'D', 'V'));
        EXPECT_FALSE(r.IsReferenceAvi());
        const std::vector<Bytes> frames = Frames(r);
        EXPECT_EQ(frames[0], s.chunks[0].data);
        EXPECT_EQ(frames[1], s.chunks[1].data);
        EXPECT_EQ(frames[2], s.chunks[1].data);
        EXPECT_EQ(frames[3], s.chunks[3].data);
        // A part of a frame, and frames that do not exist.
        Bytes part(10);
        EXPECT_EQ(r.ReadFrame(3, 10, part.data()), 10);
        EXPECT_EQ(part, Bytes(s.chunks[3].data.begin(), s.chunks[3].data.begin() + 10));
        EXPECT_EQ(r.ReadFrame(0, 0, part.data()), 0);
        for (LONG bad : {-1L, 4L, 0x7FFFFFFFL}) {
            EXPECT_EQ(r.ReadFrame(bad, 10, part.data()), 0) << bad;
            EXPECT_EQ(r.ReadFrame(bad, 0, nullptr), -1) << bad;
        }
    }
}

TEST_F(ReaderTest, OpenDmlIndexesServeTheAvixFramesAfterTheFirstRiffsAndIgnoreIdx1)
{
    std::vector<Bytes> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(avitest::Frame(120000, unsigned(40 + i)));
    struct Case {
        const char* name;
        uint32_t superInUse, ixInUse;
    };
    // Counts of entries in use beyond what the chunks hold read only what they hold.
    const Case cases[] = {{"exact", 2, 0}, {"huge super count", 0xFFFFFFFF, 0}, {"huge standard count", 2, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = save("odml.avi", OpenDml(frames, 3, false, c.superInUse, c.ixInUse));
        DvAviClipReaderNTSC r;
        ASSERT_TRUE(r.Open(path.c_str(), 1));
        EXPECT_EQ(Frames(r), frames);
        EXPECT_EQ(r.AudioRate(), 0u);
    }
}

TEST_F(ReaderTest, SingleStreamAndWaveFilesAndOpenModes)
{
    // A type-1 DV AVI: its one stream is neither video nor audio.
    auto s = Spec(true, 2, 1);
    Bytes type1 = Build(s);
    for (size_t at = 0; at + 4 < 2048; ++at)
        if (std::memcmp(type1.data() + at, "vids", 4) == 0) {
            std::memcpy(type1.data() + at, "iavs", 4);
            break;
        }
    const std::string t1 = save("type1.avi", type1);
    // A WAVE file has no video stream and passes.
    Bytes wave;
    avitest::PutWaveHeader(wave, 1920 * 4);
    wave.resize(wave.size() + 1920 * 4, 3);
    const std::string wav = save("sound.wav", wave);
    const std::string good = save("good.avi", Build(Spec(true, 2)));
    for (Kind k : {Kind::base, Kind::probePal, Kind::clipPal}) {
        auto r = MakeReader(k);
        EXPECT_FALSE(r->Open(t1.c_str(), 1));
        ASSERT_TRUE(r->Open(wav.c_str(), 1));
        EXPECT_EQ(r->FrameCount(), 0);
        Bytes b(16);
        EXPECT_EQ(r->ReadFrame(0, 16, b.data()), 0);
        EXPECT_EQ(r->GetVideoStream(), nullptr);
        EXPECT_FALSE(r->Open(good.c_str(), 0));  // bit 0 must be set
        EXPECT_TRUE(r->Open(good.c_str(), 3));
        EXPECT_FALSE(r->Open("C:\\clips\\missing.avi", 1));
        EXPECT_EQ(r->FrameCount(), 0);
        EXPECT_EQ(r->GetPath(), nullptr);
    }
}

// ---- the kinds' checks ----

// Lets every format through, so that the complete-file check alone decides.
class AnyFormatReader : public DvAviReader {
protected:
    BOOL CheckMainHeader(const BYTE*, DWORD) override { return TRUE; }
    BOOL CheckVideoFormat(const BYTE*, DWORD) override { return TRUE; }
};

TEST_F(ReaderTest, EachKindOpensTheFilesItsChecksAcceptAndRefusesTheRest)
{
    struct File {
        const char* name;
        Bytes bytes;
        // base, probe NTSC, probe PAL, clip NTSC, clip PAL
        bool opens[5];
    };
    auto spec = [](bool pal, auto change) {
        auto s = Spec(pal, 3);
        change(s);
        return s;
    };
    auto build = [](const avitest::AviSpec& s, uint32_t scale = 0, uint32_t rate = 0, int lengthDelta = 0) {
        Bytes b = avitest::BuildAvi(s);
        SetStreamHeaders(b, s, scale, rate, lengthDelta);
        return b;
    };
    auto none = [](avitest::AviSpec&) {};
    std::vector<File> files = {
        {"PAL", build(Spec(true, 3)), {true, false, true, false, true}},
        {"NTSC", build(Spec(false, 3)), {true, true, false, true, false}},
        {"NTSC wide", build(spec(false, [](auto& s) { s.width = 856; })), {true, true, false, true, false}},
        {"PAL wide", build(spec(true, [](auto& s) { s.width = 1024; })), {true, false, true, false, true}},
        {"video only", build(Spec(true, 3, 1)), {true, false, true, false, true}},
        {"other codec", build(spec(true, [](auto& s) { s.compression = "CDVC"; })), {false, false, true, false, false}},
        {"other handler", build(spec(true, [](auto& s) { s.handler = "cdvc"; })), {false, false, true, false, false}},
        {"handler 0", build(spec(true, [](auto& s) { s.handler = "\0\0\0"; })), {true, false, true, false, true}},
        {"mono 22050", build(spec(true, [](auto& s) { s.channels = 1; s.rate = 22050; })), {false, false, true, false, true}},
        {"8 bits", build(spec(true, [](auto& s) { s.bits = 8; })), {false, false, true, false, true}},
        {"three streams", build(spec(true, [](auto& s) { s.streams = 3; })), {false, false, false, false, false}},
        {"PAL at 29.97", build(Spec(true, 3), 1001, 30000), {false, false, false, false, false}},
        {"NTSC at 2997/100", build(Spec(false, 3), 100, 2997), {true, true, false, true, false}},
        {"NTSC at 25", build(Spec(false, 3), 1, 25), {false, false, false, false, false}},
        {"length not the index", build(Spec(true, 3), 0, 0, 1), {false, false, false, false, false}},
        {"720 x 486", build(spec(false, [](auto& s) { s.height = 486; })), {false, false, false, false, false}},
        {"PAL size, NTSC lines", build(spec(true, [](auto& s) { s.height = 480; })), {false, false, false, false, false}},
    };
    (void)none;
    // 16 bits a pixel: no DV picture.
    {
        Bytes b = build(Spec(true, 3));
        for (size_t at = 0; at + 4 < 2048; ++at)
            if (std::memcmp(b.data() + at, "strf", 4) == 0) {
                avitest::Set32(b, at + 8 + 12, 0x00100001);
                break;
            }
        files.push_back({"16 bits a pixel", b, {false, false, false, false, false}});
    }
    const Kind kinds[] = {Kind::base, Kind::probeNtsc, Kind::probePal, Kind::clipNtsc, Kind::clipPal};
    for (const File& f : files) {
        const std::string path = save("kind.avi", f.bytes);
        for (int k = 0; k < 5; ++k) {
            auto r = MakeReader(kinds[k]);
            EXPECT_EQ(r->Open(path.c_str(), 1) != FALSE, f.opens[k]) << f.name << ", kind " << k;
        }
    }

    // A 720 x 486 picture is format type 4, which no complete-file check takes.
    const std::string path = save("486.avi", build(spec(false, [](auto& s) { s.height = 486; })));
    AnyFormatReader any;
    EXPECT_FALSE(any.Open(path.c_str(), 1));
}

// ---- reference AVIs ----

class ReferenceTest : public ReaderTest {
protected:
    // A source AVI of PAL frames.
    std::vector<Bytes> source(const std::string& name, int frames)
    {
        auto s = Spec(true, frames, 1);
        save(name, Build(s));
        std::vector<Bytes> out;
        for (auto& e : s.chunks)
            out.push_back(e.data);
        return out;
    }
    // Positions of the source's frame chunk headers, as the reader of the source sees them.
    static std::vector<uint32_t> positions(const Bytes& file)
    {
        std::vector<uint32_t> out;
        for (size_t at = 0; at + 8 < file.size(); ++at)
            if (std::memcmp(file.data() + at, "00db", 4) == 0 && avitest::Get32(file, at + 4) == 144000)
                out.push_back(uint32_t(at));
        return out;
    }
    // A reference AVI: records (or empty stand-ins of the record's length) in movi, lists behind
    // idx1.
    // A record's index entry may give another length than its chunk (indexSizes, -1: the same).
    Bytes referenceAvi(const std::vector<Bytes>& records, const Bytes& lists, uint32_t flags = 0x10,
                       const std::vector<int32_t>& indexSizes = {})
    {
        auto s = Spec(true, 0, 1);
        s.flags = flags;
        for (size_t i = 0; i < records.size(); ++i)
            s.chunks.push_back({"00db", records[i], true, i < indexSizes.size() ? indexSizes[i] : -1});
        s.afterIndex = lists;
        return Build(s);
    }
};

TEST_F(ReferenceTest, RecordsAndSourceListsPointIntoTheirSourcesFrames)
{
    const std::vector<Bytes> a = source("a.avi", 4), b = source("b.avi", 3);
    const auto pa = positions(avitest::LoadFile(linux("a.avi"))), pb = positions(avitest::LoadFile(linux("b.avi")));
    ASSERT_EQ(pa.size(), 4u);
    const std::string na = windows("a.avi"), nb = windows("B.avi");  // found case-insensitively
    // Records only: frames 2, 0 of a, 1 of b, 2 of a again.
    {
        const std::vector<Bytes> records = {avitest::RefRecord(pa[2], 2, na), avitest::RefRecord(pa[0], 0, na),
                                            avitest::RefRecord(pb[1], 1, nb), avitest::RefRecord(pa[2], 2, na)};
        const std::string path = save("refs.avi", referenceAvi(records, {}));
        DvAviClipReaderPAL r;
        ASSERT_TRUE(r.Open(path.c_str(), 1));
        EXPECT_TRUE(r.IsReferenceAvi());
        EXPECT_EQ(Frames(r), (std::vector<Bytes>{a[2], a[0], b[1], a[2]}));
        EXPECT_EQ(r.GetVideoStream()->m_RefFiles.size(), 2u);  // each source opened once
    }
    // Source lists: one run from b, one from a; the records are not read.
    {
        const std::vector<Bytes> stand(5, Bytes(40, 0));
        Bytes lists = avitest::RefiList(nb, {pb[2], pb[0]});
        const Bytes second = avitest::RefiList(na, {pa[1], pa[3], pa[0]});
        lists.insert(lists.end(), second.begin(), second.end());
        const std::string path = save("refi.avi", referenceAvi(stand, lists));
        DvAviClipReaderPAL r;
        ASSERT_TRUE(r.Open(path.c_str(), 1));
        EXPECT_EQ(Frames(r), (std::vector<Bytes>{b[2], b[0], a[1], a[3], a[0]}));
        // A list longer than the frames left ends with the last frame.
        const std::string longer = save("refi2.avi", referenceAvi(std::vector<Bytes>(2, Bytes(40, 0)),
                                                                  avitest::RefiList(na, {pa[3], pa[2], pa[1]})));
        ASSERT_TRUE(r.Open(longer.c_str(), 1));
        EXPECT_EQ(Frames(r), (std::vector<Bytes>{a[3], a[2]}));
        // Too few positions leave a frame without a file.
        const std::string shorter = save("refi3.avi", referenceAvi(std::vector<Bytes>(3, Bytes(40, 0)),
                                                                   avitest::RefiList(na, {pa[3]})));
        EXPECT_FALSE(r.Open(shorter.c_str(), 1));
    }
}

TEST_F(ReferenceTest, SpillFilesOfTheSuitesCapturesMapTheirFramesByStride)
{
    // Two spill files of 3 and 2 frames, padded to 64 KB as the writer leaves them.
    avitest::SaveFile(linux("cap.000"), avitest::SpillFile(144000, 3, 100));
    avitest::SaveFile(linux("cap.001"), avitest::SpillFile(144000, 2, 200));
    std::vector<Bytes> want;
    for (unsigned i = 0; i < 3; ++i)
        want.push_back(avitest::Frame(144000, 100 + i));
    for (unsigned i = 0; i < 2; ++i)
        want.push_back(avitest::Frame(144000, 200 + i));
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 3; ++i)
        records.push_back(avitest::RefRecord(i * 144008, i, windows("cap.000")));
    for (uint32_t i = 0; i < 2; ++i)
        records.push_back(avitest::RefRecord(i * 144008, i, windows("cap.001")));
    const std::string path = save("cap.avi", referenceAvi(records, {}, 0x10010));
    DvAviClipReaderPAL r;
    ASSERT_TRUE(r.Open(path.c_str(), 1));
    EXPECT_EQ(Frames(r), want);

    // Without the capture flag every record is followed as it stands: the same frames.
    const std::string plain = save("plain.avi", referenceAvi(records, {}, 0x10));
    ASSERT_TRUE(r.Open(plain.c_str(), 1));
    EXPECT_EQ(Frames(r), want);

    // A spill file shorter than one frame serves nothing.
    avitest::SaveFile(linux("tiny.000"), Bytes(1000, 0));
    const std::string tiny = save("tiny.avi", referenceAvi({avitest::RefRecord(0, 0, windows("tiny.000"))}, {}, 0x10010));
    EXPECT_FALSE(r.Open(tiny.c_str(), 1));
}

// ---- damaged and hostile files ----

TEST_F(ReferenceTest, DamagedAndHostileFilesFailQuickly)
{
    const std::vector<Bytes> a = source("a.avi", 2);
    const auto pa = positions(avitest::LoadFile(linux("a.avi")));
    const std::string na = windows("a.avi");
    ASSERT_EQ(::mkfifo(linux("pipe.avi").c_str(), 0600), 0);
    std::filesystem::create_directories(linux("folder.avi"));

    auto withChunk = [](const char* id, size_t size) {
        auto s = Spec(true, 2);
        Bytes b = Build(s);
        for (size_t at = 12; at + 8 < 2048; ++at)
            if (std::memcmp(b.data() + at, id, 4) == 0) {
                // Cut the chunk to size bytes and move the rest up behind it.
                const uint32_t old = avitest::Get32(b, at + 4);
                b.erase(b.begin() + long(at + 8 + size), b.begin() + long(at + 8 + old));
                avitest::Set32(b, at + 4, uint32_t(size));
                for (size_t l : {size_t(4), size_t(16)})  // the RIFF and hdrl sizes
                    avitest::Set32(b, l, avitest::Get32(b, l) - uint32_t(old - size));
                break;
            }
        return b;
    };
    Bytes record = avitest::RefRecord(pa[0], 0, na);
    Bytes unterminated = record;
    std::fill(unterminated.begin() + 16, unterminated.end(), 'x');
    unterminated.resize(276, 'x');
    Bytes oversized = record;
    oversized.resize(300, 0);
    Bytes hugeRefi = avitest::RefiList(na, {pa[1], pa[0]});
    avitest::Set32(hugeRefi, 8 + 8 + avitest::Get32(hugeRefi, 12), 0xFFFFFFFF);
    Bytes nestedHdrl;
    {
        // Lists inside lists, far deeper than any real file.
        const uint32_t depth = 20000;
        Bytes inner;
        for (uint32_t i = 0; i < depth; ++i) {
            avitest::PutId(inner, "LIST");
            avitest::Put32(inner, 4 + 12 * (depth - 1 - i));
            avitest::PutId(inner, "INFO");
        }
        auto s = Spec(true, 2);
        s.hdrlExtra = inner;
        nestedHdrl = Build(s);
    }
    // A super index whose 60000 entries all name one standard index, claiming a megabyte each,
    // which the file holds.
    Bytes manyIx = OpenDml({avitest::Frame(144000, 1)}, 1, true, 0, 0, 60000);
    manyIx.resize(manyIx.size() + (2u << 20), 0);

    struct Case {
        const char* name;
        Bytes file;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"short avih", withChunk("avih", 36), false},
        {"short strh", withChunk("strh", 32), false},
        {"short video strf", withChunk("strf", 36), false},
        {"record over 276 bytes", referenceAvi({record, oversized}, {}, 0x10, {-1, 40}), false},
        {"unterminated record path", referenceAvi({record, unterminated}, {}), false},
        {"record naming a pipe", referenceAvi({record, avitest::RefRecord(0, 0, windows("pipe.avi"))}, {}), false},
        {"record naming a folder", referenceAvi({record, avitest::RefRecord(0, 0, windows("folder.avi"))}, {}), false},
        {"record naming a device", referenceAvi({record, avitest::RefRecord(0, 0, "Z:\\dev\\zero")}, {}), false},
        {"record naming the board", referenceAvi({record, avitest::RefRecord(0, 0, "\\\\.\\KvtxKrnl")}, {}), false},
        {"record naming a missing file", referenceAvi({record, avitest::RefRecord(0, 0, windows("none.avi"))}, {}), false},
        {"not a record", referenceAvi({record, Bytes(40, 'R')}, {}), false},
        {"list naming a pipe", referenceAvi({Bytes(40, 0)}, avitest::RefiList(windows("pipe.avi"), {0})), false},
        {"list name over 260 bytes", referenceAvi({Bytes(40, 0)}, avitest::RefiList(std::string(270, 'n'), {0})), false},
        {"list with a huge count", referenceAvi({Bytes(40, 0), Bytes(40, 0)}, hugeRefi), true},
        {"lists nested 20000 deep", nestedHdrl, true},
        {"60000 super index entries", manyIx, false},
    };
    for (const Case& c : cases) {
        const std::string path = save("hostile.avi", c.file);
        DvAviClipReaderPAL r;
        EXPECT_EQ(r.Open(path.c_str(), 1) != FALSE, c.opens) << c.name;
        if (c.opens) {
            for (LONG i = 0; i < r.FrameCount(); ++i)
                EXPECT_GE(r.ReadFrame(i, 0, nullptr), -1);
        }
    }

    // Every cut of a good file short of its end is refused (the index is gone or cut).
    auto s = Spec(true, 3);
    const Bytes good = Build(s);
    for (size_t cut = 0; cut < good.size(); cut += 997) {
        const std::string path = save("cut.avi", Bytes(good.begin(), good.begin() + long(cut)));
        DvAviClipReaderPAL r;
        EXPECT_FALSE(r.Open(path.c_str(), 1)) << cut;
    }
}

TEST_F(ReferenceTest, ASuspendedReaderKeepsItsTablesAndServesAgainAfterResume)
{
    auto s = Spec(true, 3);
    const std::string path = save("s.avi", Build(s));
    DvAviClipReaderPAL r;
    ASSERT_TRUE(r.Open(path.c_str(), 1));
    Bytes b(144000);
    ASSERT_EQ(r.ReadFrame(1, 144000, b.data()), 144000);
    r.Suspend();
    EXPECT_TRUE(r.IsSuspended());
    // The file is free while suspended: the host may replace it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(r.ReadFrame(2, 144000, b.data()), 0);
    EXPECT_EQ(r.FrameCount(), 3);
    r.Resume();
    EXPECT_FALSE(r.IsSuspended());
    ASSERT_EQ(r.ReadFrame(2, 144000, b.data()), 144000);
    EXPECT_EQ(b, s.chunks[2].data);
}

}  // namespace
