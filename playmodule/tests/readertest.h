// Clip files for the clip reader's tests: the engine's AVI writer of test files, with the stream
// headers filled in as the board's files have them (scale, rate, length), an OpenDML writer, and
// the reader kinds by name.
#pragma once

#include "DvAviReader.h"

#include "avi_fixture.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace readertest {

using avitest::Bytes;

// Fills the stream headers of a file that avitest::BuildAvi wrote: video at 25 or 30000/1001
// frames a second (or the given rate), audio at the format's rate (scale 4), each with its
// chunk count as length.
inline void SetStreamHeaders(Bytes& file, const avitest::AviSpec& s, uint32_t videoScale = 0, uint32_t videoRate = 0,
                             int lengthDelta = 0)
{
    uint32_t frames = 0, audio = 0;
    for (const avitest::Entry& e : s.chunks)
        if (e.inIndex)
            (e.id[2] == 'd' ? frames : audio) += 1;
    for (size_t at = 12; at + 48 < file.size() && at < 4096; ++at) {
        if (std::memcmp(file.data() + at, "strh", 4) != 0)
            continue;
        const size_t d = at + 8;
        if (std::memcmp(file.data() + d, "vids", 4) == 0) {
            avitest::Set32(file, d + 20, videoScale ? videoScale : s.pal ? 1 : 1001);
            avitest::Set32(file, d + 24, videoRate ? videoRate : s.pal ? 25 : 30000);
            avitest::Set32(file, d + 32, uint32_t(int(frames) + lengthDelta));
        } else if (std::memcmp(file.data() + d, "auds", 4) == 0) {
            avitest::Set32(file, d + 20, 4);
            avitest::Set32(file, d + 24, 4 * s.rate);
            avitest::Set32(file, d + 32, audio);
        }
    }
}

// A DV AVI of the standard with `frames` distinct frames (and one audio chunk when two streams).
inline avitest::AviSpec Spec(bool pal, int frames, uint32_t streams = 2)
{
    avitest::AviSpec s;
    s.pal = pal;
    s.height = pal ? 576 : 480;
    s.handler = pal ? "MZDV" : "dvsd";
    s.compression = s.handler;
    s.streams = streams;
    for (int i = 0; i < frames; ++i)
        s.chunks.push_back({"00db", avitest::Frame(pal ? 144000 : 120000, unsigned(i + 1))});
    if (streams == 2)
        s.chunks.push_back({"01wb", Bytes(1920 * 4, 7)});
    return s;
}

inline Bytes Build(const avitest::AviSpec& s)
{
    Bytes file = avitest::BuildAvi(s);
    SetStreamHeaders(file, s);
    return file;
}

// A small OpenDML file: the first RIFF holds frames [0, split), an "AVIX" RIFF the rest; each
// movi list ends with its standard index, which the video stream's super index names. The
// idx1 of the first RIFF names the frames in reverse, so that a reader using it shows.
// extraSuper more super index entries name the first standard index again, claiming a megabyte.
inline Bytes OpenDml(const std::vector<Bytes>& frames, size_t split, bool pal, uint32_t superInUse = 0, uint32_t ixInUse = 0,
                     size_t extraSuper = 0)
{
    using namespace avitest;
    Bytes f;
    PutId(f, "RIFF");
    Put32(f, 0);
    PutId(f, "AVI ");
    Bytes avih;
    Put32(avih, pal ? 40000 : 33367);
    Put32(avih, 0);
    Put32(avih, 0);
    Put32(avih, 0x910);
    Put32(avih, uint32_t(split));
    Put32(avih, 0);
    Put32(avih, 1);
    Put32(avih, 144000);
    Put32(avih, 720);
    Put32(avih, pal ? 576 : 480);
    avih.resize(56, 0);
    Bytes strh;
    PutId(strh, "vids");
    PutId(strh, "dvsd");
    strh.resize(20, 0);
    Put32(strh, pal ? 1 : 1001);
    Put32(strh, pal ? 25 : 30000);
    Put32(strh, 0);
    Put32(strh, uint32_t(frames.size()));
    strh.resize(56, 0);
    Bytes strf;
    Put32(strf, 40);
    Put32(strf, 720);
    Put32(strf, pal ? 576 : 480);
    Put16(strf, 1);
    Put16(strf, 24);
    PutId(strf, "dvsd");
    strf.resize(40, 0);
    Bytes indx;
    Put16(indx, 4);
    indx.push_back(0);
    indx.push_back(0);
    Put32(indx, superInUse ? superInUse : uint32_t(2 + extraSuper));
    PutId(indx, "00dc");
    indx.resize(24 + (2 + extraSuper) * 16, 0);
    Bytes strl;
    PutChunk(strl, "strh", strh);
    PutChunk(strl, "strf", strf);
    const size_t indxInStrl = strl.size() + 8;
    PutChunk(strl, "indx", indx);
    Bytes odml;
    Bytes dmlh;
    Put32(dmlh, uint32_t(frames.size()));
    dmlh.resize(248, 0);
    PutChunk(odml, "dmlh", dmlh);
    Bytes hdrl;
    PutChunk(hdrl, "avih", avih);
    const size_t strlInHdrl = hdrl.size() + 12;
    PutList(hdrl, "strl", strl);
    PutList(hdrl, "odml", odml);
    const size_t hdrlAt = f.size() + 12;
    PutList(f, "hdrl", hdrl);
    const size_t indxAt = hdrlAt + strlInHdrl + indxInStrl;

    std::vector<std::pair<uint64_t, uint32_t>> ixChunks;
    std::vector<uint32_t> firstPositions;
    auto movi = [&](size_t from, size_t to) {
        const size_t listAt = f.size();
        PutId(f, "LIST");
        Put32(f, 0);
        PutId(f, "movi");
        const uint64_t base = listAt + 8;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        for (size_t i = from; i < to; ++i) {
            const size_t at = f.size();
            if (from == 0)
                firstPositions.push_back(uint32_t(at));
            PutChunk(f, "00dc", frames[i]);
            entries.push_back({uint32_t(at + 8 - base), uint32_t(frames[i].size())});
        }
        Bytes ix;
        Put16(ix, 2);
        ix.push_back(0);
        ix.push_back(1);
        Put32(ix, ixInUse ? ixInUse : uint32_t(entries.size()));
        PutId(ix, "00dc");
        Put32(ix, uint32_t(base));
        Put32(ix, uint32_t(base >> 32));
        Put32(ix, 0);
        for (auto& e : entries) {
            Put32(ix, e.first);
            Put32(ix, e.second);
        }
        ixChunks.push_back({f.size(), uint32_t(ix.size() + 8)});
        PutChunk(f, "ix00", ix);
        Set32(f, listAt + 4, uint32_t(f.size() - listAt - 8));
    };
    movi(0, split);
    Bytes idx1;
    for (size_t i = firstPositions.size(); i-- > 0;) {
        PutId(idx1, "00dc");
        Put32(idx1, 0x10);
        Put32(idx1, firstPositions[i]);
        Put32(idx1, uint32_t(frames[i].size()));
    }
    PutChunk(f, "idx1", idx1);
    Set32(f, 4, uint32_t(f.size() - 8));
    const size_t riff2 = f.size();
    PutId(f, "RIFF");
    Put32(f, 0);
    PutId(f, "AVIX");
    movi(split, frames.size());
    Set32(f, riff2 + 4, uint32_t(f.size() - riff2 - 8));
    for (size_t k = 0; k < ixChunks.size(); ++k) {
        Set32(f, indxAt + 24 + 16 * k, uint32_t(ixChunks[k].first));
        Set32(f, indxAt + 28 + 16 * k, uint32_t(ixChunks[k].first >> 32));
        Set32(f, indxAt + 32 + 16 * k, ixChunks[k].second);
    }
    for (size_t k = 2; k < 2 + extraSuper; ++k) {
        Set32(f, indxAt + 24 + 16 * k, uint32_t(ixChunks[0].first));
        Set32(f, indxAt + 32 + 16 * k, 1u << 20);
        Set32(f, indxAt + 36 + 16 * k, 1);
    }
    return f;
}

// The reader kinds.
enum class Kind { base, probeNtsc, probePal, clipNtsc, clipPal };
inline std::unique_ptr<DvAviReader> MakeReader(Kind k)
{
    switch (k) {
    case Kind::probeNtsc: return std::make_unique<DvAviProbeReaderNTSC>();
    case Kind::probePal: return std::make_unique<DvAviProbeReaderPAL>();
    case Kind::clipNtsc: return std::make_unique<DvAviClipReaderNTSC>();
    case Kind::clipPal: return std::make_unique<DvAviClipReaderPAL>();
    default: return std::make_unique<DvAviReader>();
    }
}

class ReaderTest : public win32test::MachineRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(root.driveC() + "/clips"); }
    std::string linux(const std::string& name) const { return root.driveC() + "/clips/" + name; }
    static std::string windows(const std::string& name) { return "C:\\clips\\" + name; }
    std::string save(const std::string& name, const Bytes& file) const
    {
        avitest::SaveFile(linux(name), file);
        return windows(name);
    }
    // Every frame of the reader, whole.
    static std::vector<Bytes> Frames(DvAviReader& r)
    {
        std::vector<Bytes> out;
        for (LONG i = 0; i < r.FrameCount(); ++i) {
            const int n = r.ReadFrame(i, 0, nullptr);
            Bytes b(n > 0 ? size_t(n) : 0);
            if (n > 0)
                b.resize(size_t(r.ReadFrame(i, n, b.data())));
            out.push_back(std::move(b));
        }
        return out;
    }
};

}  // namespace readertest
