// Copies of a clip's range into new DV AVIs: the full copy as FFmpeg reads it (the frames' video,
// the PCM that its own frames carry), the reference copy's records and source lists as laid out,
// read back by the engine as the source's frames, and the refusals.
#include "CopyThread.h"

#include "avi_fixture.h"
#include "dvaudio_stub.h"
#include "dvoracle.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <win32test/files.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using dvaudiotest::Bytes;
namespace fs = std::filesystem;

class CopyJob : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&MediaStopLock);
        enginetest::ResetBoardCalls();
        dvaudiotest::UseBoard(true);
        fs::create_directories(root.driveC());
    }
    void TearDown() override
    {
        enginetest::ResetBoardCalls();
        DeleteCriticalSection(&MediaStopLock);
    }
    std::string linux(const std::string& name) const { return root.driveC() + "/" + name; }
    std::string ffmpeg(const std::string& args) const
    {
        std::string out;
        avitest::RunCommand("ffmpeg -v error " + args, &out);
        return out;
    }
    // A DV AVI that FFmpeg writes: `seconds` of test picture and tone (or no audio).
    void MakeAvi(const std::string& name, double seconds, bool audio = true)
    {
        ASSERT_TRUE(avitest::RunCommand(
            "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=600:sample_rate=48000 -t " +
            std::to_string(seconds) + " -ac 2 -pix_fmt yuv420p -c:v dvvideo " + (audio ? "-c:a pcm_s16le" : "-an") + " '" +
            linux(name) + "'"));
    }
    // Runs the copy to its end; the job's result.
    bool Copy(CCopyThread& copy, int mode, const std::string& source, LONG first, LONG last, const std::string& out)
    {
        copy.SetSource(("C:\\" + source).c_str(), first, last);
        if (!copy.StartJob(mode, ("C:\\" + out).c_str(), 0, NULL))
            return false;
        while (copy.IsJobRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    Bytes Gray(const std::string& args) const
    {
        const std::string s = ffmpeg(args + " -f rawvideo -pix_fmt gray -");
        return Bytes(s.begin(), s.end());
    }
};

TEST_F(CopyJob, AFullCopyHoldsTheRangesPicturesAndTheSoundOfItsOwnFrames)
{
    MakeAvi("src.avi", 3.0);
    CCopyThread copy;
    ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, "src.avi", 10, 59, "full.avi"));
    const std::string out = linux("full.avi");
    ASSERT_TRUE(fs::exists(out));
    // The board's own codec tag: FFmpeg takes the frames as they are and decodes them as DV.
    const Bytes copied = Gray("-i '" + out + "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f dv -i -");
    const Bytes all = Gray("-i '" + linux("src.avi") + "'");
    const size_t picture = 720 * 576;
    ASSERT_EQ(copied.size(), 50 * picture);
    ASSERT_GE(all.size(), 60 * picture);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), all.begin() + long(10 * picture)));
    const std::string pcm = ffmpeg("-i '" + out + "' -map 0:a -f s16le -");
    EXPECT_EQ(pcm.size(), 50u * 1920 * 4);
    EXPECT_EQ(pcm, ffmpeg("-i '" + out + "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f dv -i - -f s16le -"));
    // Its sound is the source's over the range.
    const std::string source = ffmpeg("-i '" + linux("src.avi") + "' -map 0:a -f s16le -");
    EXPECT_EQ(pcm, source.substr(10 * 1920 * 4, pcm.size()));
    // Not marked as a capture: an index, nothing else.
    const Bytes file = avitest::LoadFile(out);
    EXPECT_EQ(avitest::Get32(file, 44), 0x10u);
    EXPECT_EQ(avitest::Get32(file, 48), 50u);
}

TEST_F(CopyJob, AReferenceCopyPointsAtTheFramesOfTheFilesThatHoldThem)
{
    const std::string name30 = "abcdefghijklmnopqrstuvwxy.avi";   // "C:\" and 25 + 4: 32 bytes
    MakeAvi(name30, 2.0);
    const std::string source = "C:\\" + name30;
    ASSERT_EQ(source.size(), 32u);
    CCopyThread copy;
    ASSERT_TRUE(Copy(copy, CCopyThread::modeReferenceCopy, name30, 5, 14, "ref.avi"));
    const Bytes file = avitest::LoadFile(linux("ref.avi"));
    CAVIThread src;
    ASSERT_TRUE(src.OpenAvi(source.c_str(), TRUE));

    // Ten records of 16 + (32 + 4 rounded down to 4) bytes in frame order, one list after the index.
    const size_t nameField = (32 + 4) & ~3u;
    size_t at = 2048;
    int records = 0;
    for (; at + 8 <= file.size() && records < 10; at += 8 + avitest::Get32(file, at + 4)) {
        const std::string id(file.begin() + long(at), file.begin() + long(at) + 4);
        if (id != "00db")
            continue;
        ASSERT_EQ(avitest::Get32(file, at + 4), 16 + nameField);
        EXPECT_EQ(std::string(file.begin() + long(at) + 8, file.begin() + long(at) + 12), "REF ");
        EXPECT_EQ(avitest::Get32(file, at + 12), src.GetVideoChunkOffset(5 + records));
        EXPECT_EQ(avitest::Get32(file, at + 16), uint32_t(5 + records));
        EXPECT_EQ(avitest::Get32(file, at + 20), nameField);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + at + 24)), source);
        ++records;
    }
    EXPECT_EQ(records, 10);
    const auto idx = std::search(file.begin(), file.end(), "idx1", "idx1" + 4);
    ASSERT_NE(idx, file.end());
    const size_t list = size_t(idx - file.begin()) + 8 + avitest::Get32(file, size_t(idx - file.begin()) + 4);
    ASSERT_LE(list + 8, file.size());
    EXPECT_EQ(std::string(file.begin() + long(list), file.begin() + long(list) + 4), "JUNK");
    EXPECT_EQ(avitest::Get32(file, list + 4), (32u & ~3u) + 4 * 10 + 16);
    EXPECT_EQ(std::string(file.begin() + long(list) + 8, file.begin() + long(list) + 12), "REFI");
    EXPECT_EQ(avitest::Get32(file, list + 16 + nameField), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(avitest::Get32(file, list + 20 + nameField + 4 * size_t(i)), src.GetVideoChunkOffset(5 + i));
    EXPECT_EQ(list + 8 + avitest::Get32(file, list + 4), file.size()) << "the list ends the file";

    // The engine reads the source's frames through it; ffprobe lists one packet a frame of the
    // record's size.
    CAVIThread ref;
    ASSERT_TRUE(ref.OpenAvi("C:\\ref.avi", TRUE));
    ASSERT_EQ(ref.GetFrameCount(), 10);
    Bytes a(144000), b(144000);
    for (LONG i = 0; i < 10; ++i) {
        ASSERT_TRUE(ref.ReadFrameRaw(i, a.data()));
        ASSERT_TRUE(src.ReadFrameRaw(5 + i, b.data()));
        EXPECT_EQ(a, b) << "frame " << i;
    }
    std::string sizes;
    avitest::RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" + linux("ref.avi") + "'",
                        &sizes);
    std::string want;
    for (int i = 0; i < 10; ++i)
        want += std::to_string(16 + nameField) + "\n";
    EXPECT_EQ(sizes, want);

    // A reference copy of the reference copy names the file with the frames, never the copy.
    ref.OpenAvi("", FALSE);
    CCopyThread again;
    ASSERT_TRUE(Copy(again, CCopyThread::modeReferenceCopy, "ref.avi", 2, 4, "ref2.avi"));
    const Bytes second = avitest::LoadFile(linux("ref2.avi"));
    const auto first = std::search(second.begin() + 2048, second.end(), "REF ", "REF " + 4);
    ASSERT_NE(first, second.end());
    const size_t r = size_t(first - second.begin());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data() + r + 16)), source);
    EXPECT_EQ(avitest::Get32(second, r + 4), src.GetVideoChunkOffset(7));
    EXPECT_EQ(avitest::Get32(second, r + 8), 0u) << "taken through a reference";
}

TEST_F(CopyJob, RefusalsAndLimits)
{
    MakeAvi("src.avi", 1.0);
    MakeAvi("mute.avi", 1.0, false);
    // The output name's old content is replaced without a word, whatever it was.
    avitest::SaveFile(linux("text.avi"), Bytes{'n', 'o', 't', ' ', 'a', 'v', 'i'});
    {
        win32test::ScriptedMessageBoxes boxes;
        CCopyThread copy;
        ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, "src.avi", 0, 4, "text.avi"));
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(avitest::Get32(avitest::LoadFile(linux("text.avi")), 48), 5u);
    }
    // Nothing in the range: no file stays.
    {
        CCopyThread copy;
        ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, "src.avi", 5, 4, "empty.avi"));
        EXPECT_FALSE(fs::exists(linux("empty.avi")));
    }
    // A reference copy counts a record of the reader's largest size per frame beside its
    // largest audio chunk (the silence of frames without sound: 10 frames at 44.1 kHz).
    {
        CCopyThread copy;
        ASSERT_TRUE(Copy(copy, CCopyThread::modeReferenceCopy, "mute.avi", 0, 9, "muteref.avi"));
        EXPECT_EQ(avitest::Get32(avitest::LoadFile(linux("muteref.avi")), 36), (10u * 1764 * 4 + 276) * 25);
    }
    // The longest name a path may have gives the reader's largest record, 276 bytes, and the
    // copy reads back; a longer one is refused before anything is written.
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        const std::string folder(120, 'd');
        const std::string tail = std::string(length - 3 - 121 - 4, 'n') + ".avi";
        fs::create_directories(linux(folder));
        fs::copy_file(linux("src.avi"), linux(folder + "/" + tail), fs::copy_options::overwrite_existing);
        const std::string name = folder + "\\" + tail;
        ASSERT_EQ(("C:\\" + name).size(), length);
        win32test::ScriptedMessageBoxes boxes;
        CCopyThread copy;
        const bool started = Copy(copy, CCopyThread::modeReferenceCopy, name, 0, 4, "long.avi");
        if (length == 259) {
            ASSERT_TRUE(started);
            EXPECT_TRUE(boxes.boxes().empty());
            const Bytes file = avitest::LoadFile(linux("long.avi"));
            EXPECT_EQ(avitest::Get32(file, 2048 + 4), 276u);
            CAVIThread ref;
            ASSERT_TRUE(ref.OpenAvi("C:\\long.avi", TRUE));
            EXPECT_EQ(ref.GetFrameCount(), 5);
            ref.OpenAvi("", FALSE);
            fs::remove(linux("long.avi"));
        } else {
            EXPECT_FALSE(started);
            EXPECT_FALSE(fs::exists(linux("long.avi")));
        }
    }
    // Onto its own open source: the system's refusal, and the source stays as it was.
    {
        const Bytes before = avitest::LoadFile(linux("src.avi"));
        win32test::ScriptedMessageBoxes boxes;
        CCopyThread copy;
        ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, "src.avi", 0, 4, "src.avi"));
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(avitest::LoadFile(linux("src.avi")) == before);
    }
    // No source: refused.
    {
        CCopyThread copy;
        copy.SetSource("", 0, 4);
        EXPECT_FALSE(copy.StartJob(CCopyThread::modeFullCopy, "C:\\none.avi", 0, NULL));
    }
}

// A disk that fills partway keeps the whole seconds copied, indexed where the rest went.
TEST_F(CopyJob, AFullDiskKeepsTheWholeSecondsCopied)
{
    MakeAvi("src.avi", 3.0);
    CAVIThread src;
    ASSERT_TRUE(src.OpenAvi("C:\\src.avi", TRUE));
    for (int mode : {int(CCopyThread::modeFullCopy), int(CCopyThread::modeReferenceCopy)}) {
        SCOPED_TRACE(mode);
        win32test::ScriptedMessageBoxes boxes;
        // Full copy: room for 60 frames; reference copy: for the records and one second's audio.
        win32test::SetDiskFullAfter('C', mode == CCopyThread::modeFullCopy ? 60ull * 144008 : 4 * 65536);
        CCopyThread copy;
        const bool started = Copy(copy, mode, "src.avi", 0, 74, "cut.avi");
        win32test::ClearFileFaults();
        ASSERT_TRUE(started);
        EXPECT_TRUE(boxes.boxes().empty());
        CAVIThread cut;
        ASSERT_TRUE(cut.OpenAvi("C:\\cut.avi", TRUE));
        const LONG kept = cut.GetFrameCount();
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, 75);
        EXPECT_EQ(kept % 25, 0);
        if (mode == CCopyThread::modeFullCopy) {
            // The pictures as FFmpeg decodes them (the frames carry the copied sound).
            const Bytes copied = Gray("-i '" + linux("cut.avi") + "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f dv -i -");
            const Bytes all = Gray("-i '" + linux("src.avi") + "'");
            ASSERT_EQ(copied.size(), size_t(kept) * 720 * 576);
            EXPECT_TRUE(std::equal(copied.begin(), copied.end(), all.begin()));
        } else {
            Bytes a(144000), b(144000);
            for (LONG i = 0; i < kept; ++i) {
                ASSERT_TRUE(cut.ReadFrameRaw(i, a.data()));
                ASSERT_TRUE(src.ReadFrameRaw(i, b.data()));
                EXPECT_TRUE(a == b) << "frame " << i;
            }
        }
        EXPECT_EQ(ffmpeg("-i '" + linux("cut.avi") + "' -map 0:a -f s16le -").size(), size_t(kept) * 1920 * 4);
        cut.OpenAvi("", FALSE);
        fs::remove(linux("cut.avi"));
    }
}

// A source frame that cannot be read (its chunk no longer says a frame's size) ends the copy
// before it.
TEST_F(CopyJob, AFrameThatCannotBeReadEndsTheCopyBeforeIt)
{
    MakeAvi("bad.avi", 2.0);
    CAVIThread src;
    ASSERT_TRUE(src.OpenAvi("C:\\bad.avi", TRUE));
    const DWORD at = src.GetVideoChunkOffset(30);
    src.OpenAvi("", FALSE);
    Bytes file = avitest::LoadFile(linux("bad.avi"));
    file[at + 4] ^= 0x10;
    avitest::SaveFile(linux("bad.avi"), file);
    for (int mode : {int(CCopyThread::modeFullCopy), int(CCopyThread::modeReferenceCopy)}) {
        SCOPED_TRACE(mode);
        CCopyThread copy;
        ASSERT_TRUE(Copy(copy, mode, "bad.avi", 10, 45, "part.avi"));
        CAVIThread part;
        ASSERT_TRUE(part.OpenAvi("C:\\part.avi", TRUE));
        EXPECT_EQ(part.GetFrameCount(), 20);
        part.OpenAvi("", FALSE);
    }
}

void Put(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
void PutChunk(Bytes& b, const char* id, const Bytes& data)
{
    PutId(b, id);
    Put(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// A reference AVI of the layout our captures write, its records naming (file, chunk offset) in turn.
Bytes ReferenceAvi(const std::vector<std::pair<std::string, uint32_t>>& frames)
{
    Bytes avih;
    for (uint32_t v : {40000u, 0u, 0u, 0x10u, uint32_t(frames.size()), 0u, 1u, 144000u, 720u, 576u, 0u, 0u, 0u, 0u})
        Put(avih, v);
    Bytes strh = {'v', 'i', 'd', 's', 'M', 'Z', 'D', 'V'};
    strh.resize(64, 0);
    Bytes strf;
    for (uint32_t v : {40u, 720u, 576u, 0x00180001u})
        Put(strf, v);
    PutId(strf, "MZDV");
    Put(strf, 144000);
    strf.resize(40, 0);
    Bytes strl = {'s', 't', 'r', 'l'};
    PutChunk(strl, "strh", strh);
    PutChunk(strl, "strf", strf);
    Bytes hdrl = {'h', 'd', 'r', 'l'};
    PutChunk(hdrl, "avih", avih);
    PutChunk(hdrl, "LIST", strl);
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    PutChunk(out, "LIST", hdrl);
    const uint32_t movi = uint32_t(out.size());
    Bytes body = {'m', 'o', 'v', 'i'}, index;
    for (const auto& [name, offset] : frames) {
        Bytes record = {'R', 'E', 'F', ' '};
        Put(record, offset);
        Put(record, 0);
        Put(record, uint32_t(name.size()));
        record.insert(record.end(), name.begin(), name.end());
        record.resize((name.size() + 20) & ~size_t(3), 0);
        PutId(index, "00db");
        Put(index, 0x10);
        Put(index, movi + 8 + uint32_t(body.size()));
        Put(index, uint32_t(record.size()));
        PutChunk(body, "00db", record);
    }
    PutChunk(out, "LIST", body);
    PutChunk(out, "idx1", index);
    const uint32_t size = uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &size, 4);
    return out;
}

TEST_F(CopyJob, ARangeAcrossTwoSourcesGetsTwoSourceListsInFrameOrder)
{
    MakeAvi("a.avi", 0.2);
    MakeAvi("b.avi", 0.4);
    CAVIThread a, b;
    ASSERT_TRUE(a.OpenAvi("C:\\a.avi", TRUE));
    ASSERT_TRUE(b.OpenAvi("C:\\b.avi", TRUE));
    std::vector<std::pair<std::string, uint32_t>> frames;
    for (LONG i = 0; i < 3; ++i)
        frames.push_back({"C:\\a.avi", a.GetVideoChunkOffset(i)});
    for (LONG i = 4; i < 7; ++i)
        frames.push_back({"C:\\b.avi", b.GetVideoChunkOffset(i)});
    avitest::SaveFile(linux("mixed.avi"), ReferenceAvi(frames));

    CCopyThread copy;
    ASSERT_TRUE(Copy(copy, CCopyThread::modeReferenceCopy, "mixed.avi", 1, 4, "two.avi"));
    const Bytes file = avitest::LoadFile(linux("two.avi"));
    const auto idx = std::search(file.begin(), file.end(), "idx1", "idx1" + 4);
    ASSERT_NE(idx, file.end());
    size_t at = size_t(idx - file.begin()) + 8 + avitest::Get32(file, size_t(idx - file.begin()) + 4);
    // "C:\a.avi": 8 bytes, a name field of 12; its frames 1 and 2, then b's 4 and 5.
    const struct {
        const char* name;
        std::vector<uint32_t> offsets;
    } lists[] = {{"C:\\a.avi", {a.GetVideoChunkOffset(1), a.GetVideoChunkOffset(2)}},
                 {"C:\\b.avi", {b.GetVideoChunkOffset(4), b.GetVideoChunkOffset(5)}}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        ASSERT_LE(at + 40, file.size());
        EXPECT_EQ(std::string(file.begin() + long(at), file.begin() + long(at) + 4), "JUNK");
        EXPECT_EQ(avitest::Get32(file, at + 4), 8u + 4 * 2 + 16);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + at + 16)), l.name);
        EXPECT_EQ(avitest::Get32(file, at + 28), 2u);
        EXPECT_EQ(avitest::Get32(file, at + 32), l.offsets[0]);
        EXPECT_EQ(avitest::Get32(file, at + 36), l.offsets[1]);
        at += 8 + avitest::Get32(file, at + 4);
    }
    EXPECT_EQ(at, file.size());

    // Read back, the frames are those of the files that hold them.
    CAVIThread ref;
    ASSERT_TRUE(ref.OpenAvi("C:\\two.avi", TRUE));
    ASSERT_EQ(ref.GetFrameCount(), 4);
    Bytes got(144000), want(144000);
    const std::pair<CAVIThread*, LONG> holders[] = {{&a, 1}, {&a, 2}, {&b, 4}, {&b, 5}};
    for (LONG i = 0; i < 4; ++i) {
        ASSERT_TRUE(ref.ReadFrameRaw(i, got.data()));
        ASSERT_TRUE(holders[i].first->ReadFrameRaw(holders[i].second, want.data()));
        EXPECT_EQ(got, want) << "frame " << i;
    }
}

}  // namespace
