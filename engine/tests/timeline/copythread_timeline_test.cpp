// Copies of a range of the timeline into new DV AVIs: the full copy holds every frame as the
// timeline composes it while playing; the reference copy holds the same frames, read back by the
// engine, with the composed ones written whole and the others pointing into the files that hold
// them. FFmpeg reads both. The timeline is left as it was found after every way a copy ends.
#include "CopyThread.h"

#include "mltavi_fixture.h"

#include "DvAudio.h"
#include "dvoracle.h"

#include <win32test/files.h>
#include <win32test/msgbox.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace mltavitest;
namespace fs = std::filesystem;

constexpr int kClipFrames = 40;
constexpr int kFrameBytes = 144000;

class TimelineCopy : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        InitializeCriticalSection(&MediaStopLock);
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
    }
    void TearDown() override
    {
        win32test::ClearFileFaults();
        engine.SetState(0);
        engine.SetMediaMode(0);
        engine.ClearSpanCaches();
        ResetDvAudioData();
        DeleteCriticalSection(&MediaStopLock);
        MltAviTest::TearDown();
    }

    // A rendered segment of marked frames of file mark 5, one record per frame.
    std::string WriteSegment(const std::string& name, int frames)
    {
        Bytes b;
        for (int k = 0; k < frames; ++k) {
            avitest::PutId(b, "00dc");
            avitest::Put32(b, kFrameBytes);
            const Bytes& f = Frame(5, k);
            b.insert(b.end(), f.begin(), f.end());
        }
        const std::string path = "C:\\Windows\\Temp\\" + name;
        avitest::SaveFile(linux(path), b);
        return path;
    }
    // Runs a copy to its end; whether it started.
    bool Copy(CCopyThread& copy, int mode, LONG first, LONG last, const std::string& out)
    {
        copy.SetSource("", first, last);
        if (!copy.StartJob(mode, out.c_str(), 0, NULL))
            return false;
        while (copy.IsJobRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }

    // Clip 0 (c0.avi), clip 1 (c1.avi), clip 2 (a reference AVI of c2.avi), 40 frames each; an
    // unrendered transition over timeline frames 36..39 and a rendered one over 72..75: 112
    // frames.
    void BuildTimeline()
    {
        WriteDvAudioAvi("c0.avi", 0, kClipFrames);
        WriteDvAudioAvi("c1.avi", 1, kClipFrames);
        WriteDvAudioAvi("c2.avi", 2, kClipFrames);
        {
            CCopyThread clipCopy;
            clipCopy.SetSource("C:\\clips\\c2.avi", 0, kClipFrames - 1);
            ASSERT_TRUE(clipCopy.StartJob(CCopyThread::modeReferenceCopy, "C:\\clips\\r2.avi", 0, NULL));
            while (clipCopy.IsJobRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const char* name : {"C:\\clips\\c0.avi", "C:\\clips\\c1.avi", "C:\\clips\\r2.avi"})
            ASSERT_TRUE(engine.AddClip(name, 0, kClipFrames - 1, FALSE));
        ASSERT_EQ(engine.AddTransition(0, -1, 4, nullptr), 0);
        ASSERT_EQ(engine.AddTransition(1, -1, 4, nullptr), 1);
        ASSERT_TRUE(engine.SetTransitionRendered(1, WriteSegment("seg.dvf", 4).c_str()));
        ASSERT_EQ(engine.GetFrameCount(), 112);
    }
    // The timeline and every clip's media are stopped, as before the copy.
    void ExpectTimelineAtRest()
    {
        EXPECT_EQ(engine.GetState(), CAVIThread::stateStopped);
        for (int i = 0; i < engine.GetClipCount(); ++i)
            EXPECT_EQ(engine.GetClipMedia(i)->GetState(), CAVIThread::stateStopped) << "clip " << i;
    }
    std::vector<Bytes> ReadAll(const std::string& name)
    {
        CAVIThread file;
        std::vector<Bytes> frames;
        if (!file.OpenAvi(name.c_str(), TRUE))
            return frames;
        for (LONG i = 0; i < file.GetFrameCount(); ++i) {
            Bytes b(kFrameBytes);
            if (!file.ReadFrameRaw(i, b.data()))
                b.clear();
            frames.push_back(b);
        }
        return frames;
    }
    std::string Run(const std::string& command) const
    {
        std::string out;
        avitest::RunCommand(command, &out);
        return out;
    }

    CMltAvi engine;
};

// Which file and frame a timeline frame shows while playing: the A clip inside the unrendered
// transition, the segment inside the rendered one.
std::pair<int, int> Expected(LONG f)
{
    if (f < 40)
        return {0, int(f)};
    if (f < 72)
        return {1, int(f - 36)};
    if (f < 76)
        return {5, int(f - 72)};
    return {2, int(f - 72)};
}

TEST_F(TimelineCopy, AReferenceCopyReadsBackAsTheFullCopyAtAFractionOfItsSize)
{
    BuildTimeline();
    const LONG first = 10, last = 101, count = last - first + 1;
    CCopyThread copy;
    copy.SetTimelineSource(&engine);
    ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, first, last, "C:\\full.avi"));
    ExpectTimelineAtRest();
    ASSERT_TRUE(Copy(copy, CCopyThread::modeReferenceCopy, first, last, "C:\\ref.avi"));
    ExpectTimelineAtRest();

    // The full copy holds the pictures the timeline shows while playing, as FFmpeg decodes them.
    const std::vector<Bytes> full = ReadAll("C:\\full.avi");
    ASSERT_EQ(full.size(), size_t(count));
    for (LONG i = 0; i < count; ++i) {
        const auto [file, frame] = Expected(first + i);
        EXPECT_EQ(FfmpegMarks(full[size_t(i)]), std::make_pair(FileMark(file), FrameMark(frame))) << "frame " << first + i;
    }
    // The reference copy reads back frame for frame as the full copy.
    const std::vector<Bytes> ref = ReadAll("C:\\ref.avi");
    ASSERT_EQ(ref.size(), size_t(count));
    for (LONG i = 0; i < count; ++i)
        EXPECT_TRUE(ref[size_t(i)] == full[size_t(i)]) << "frame " << first + i;

    // FFmpeg reads both: one packet a frame, the composed frames whole in the reference copy
    // (the index gives them the frame's size), the same sound in both.
    const std::string fullPath = root.driveC() + "/full.avi", refPath = root.driveC() + "/ref.avi";
    const std::string probe = "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '";
    const std::string fullSizes = Run(probe + fullPath + "'");
    const std::string refSizes = Run(probe + refPath + "'");
    std::string wantFull, wantRef;
    for (LONG f = first; f <= last; ++f) {
        wantFull += std::to_string(kFrameBytes) + "\n";
        const bool composed = (f >= 36 && f < 40) || (f >= 72 && f < 76);
        // Records name "C:\clips\c0.avi" and the like: 15 bytes, a name field of 16.
        wantRef += std::to_string(composed ? kFrameBytes : 16 + 16) + "\n";
    }
    EXPECT_EQ(fullSizes, wantFull);
    EXPECT_EQ(refSizes, wantRef);
    const std::string audio = "ffmpeg -v error -i '%' -map 0:a -f s16le -";
    auto pcm = [&](const std::string& path) {
        std::string c = audio;
        c.replace(c.find('%'), 1, path);
        return Run(c);
    };
    const std::string fullPcm = pcm(fullPath);
    EXPECT_EQ(fullPcm.size(), size_t(count) * kPairs * 4);
    EXPECT_TRUE(fullPcm == pcm(refPath));
    // Before the first transition the sound is clip 0's own.
    std::vector<int16_t> samples(fullPcm.size() / 2);
    std::memcpy(samples.data(), fullPcm.data(), samples.size() * 2);
    for (int j = 0; j < kPairs * 20; j += 997)
        ASSERT_EQ(samples[size_t(j) * 2], Sample(0, int64_t(first) * kPairs + j)) << "pair " << j;

    const uintmax_t fullSize = fs::file_size(fullPath), refSize = fs::file_size(refPath);
    EXPECT_LT(refSize * 5, fullSize) << refSize << " of " << fullSize;

    // The records point at the frames where they are: the file of the clip at the timeline
    // frame with that frame's number, or for the reference AVI clip the file holding the frame
    // (number 0). A file holding whole frames has no source lists: it ends with its index.
    const Bytes file = avitest::LoadFile(refPath);
    CAVIThread c1, c2;
    ASSERT_TRUE(c1.OpenAvi("C:\\clips\\c1.avi", TRUE));
    ASSERT_TRUE(c2.OpenAvi("C:\\clips\\c2.avi", TRUE));
    const struct {
        LONG frame;
        const char* name;
        DWORD offset;
        DWORD number;
    } records[] = {{50, "C:\\clips\\c1.avi", c1.GetVideoChunkOffset(14), 50},
                   {90, "C:\\clips\\c2.avi", c2.GetVideoChunkOffset(18), 0}};
    std::vector<size_t> chunks;
    size_t at = 2048;
    while (at + 8 <= file.size() && std::memcmp(file.data() + at, "idx1", 4) != 0) {
        if (std::memcmp(file.data() + at, "00db", 4) == 0)
            chunks.push_back(at);
        at += 8 + ((avitest::Get32(file, at + 4) + 1) & ~1u);
    }
    ASSERT_EQ(chunks.size(), size_t(count));
    for (const auto& r : records) {
        SCOPED_TRACE(r.frame);
        const size_t c = chunks[size_t(r.frame - first)];
        EXPECT_EQ(std::string(file.begin() + long(c) + 8, file.begin() + long(c) + 12), "REF ");
        EXPECT_EQ(avitest::Get32(file, c + 12), r.offset);
        EXPECT_EQ(avitest::Get32(file, c + 16), r.number);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + c + 24)), r.name);
    }
    ASSERT_LT(at + 8, file.size());
    EXPECT_EQ(at + 8 + avitest::Get32(file, at + 4), file.size());
}

// Without a composed frame in the range the file ends with the source lists, as a clip's
// reference copy does: here one list, of clip 1's frames 5..35.
TEST_F(TimelineCopy, AReferenceCopyOfSourceFramesOnlyEndsWithItsSourceList)
{
    BuildTimeline();
    CCopyThread copy;
    copy.SetTimelineSource(&engine);
    ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, 41, 71, "C:\\full.avi"));
    ASSERT_TRUE(Copy(copy, CCopyThread::modeReferenceCopy, 41, 71, "C:\\ref.avi"));
    ExpectTimelineAtRest();
    const std::vector<Bytes> full = ReadAll("C:\\full.avi"), ref = ReadAll("C:\\ref.avi");
    ASSERT_EQ(full.size(), 31u);
    ASSERT_EQ(ref.size(), 31u);
    for (size_t i = 0; i < full.size(); ++i)
        EXPECT_TRUE(ref[i] == full[i]) << "frame " << 41 + i;

    const Bytes file = avitest::LoadFile(root.driveC() + "/ref.avi");
    const auto idx = std::search(file.begin(), file.end(), "idx1", "idx1" + 4);
    ASSERT_NE(idx, file.end());
    const size_t list = size_t(idx - file.begin()) + 8 + avitest::Get32(file, size_t(idx - file.begin()) + 4);
    ASSERT_LE(list + 36, file.size());
    EXPECT_EQ(std::string(file.begin() + long(list), file.begin() + long(list) + 4), "JUNK");
    EXPECT_EQ(std::string(file.begin() + long(list) + 8, file.begin() + long(list) + 12), "REFI");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + list + 16)), "C:\\clips\\c1.avi");
    EXPECT_EQ(avitest::Get32(file, list + 32), 31u);
    CAVIThread c1;
    ASSERT_TRUE(c1.OpenAvi("C:\\clips\\c1.avi", TRUE));
    for (LONG i = 0; i < 31; ++i)
        EXPECT_EQ(avitest::Get32(file, list + 36 + 4 * size_t(i)), c1.GetVideoChunkOffset(5 + i)) << i;
    EXPECT_EQ(list + 8 + avitest::Get32(file, list + 4), file.size());
}

TEST_F(TimelineCopy, AFailedWriteKeepsTheFramesCopiedAndTheTimelineAtRest)
{
    BuildTimeline();
    const LONG first = 0, last = 111;
    CCopyThread copy;
    copy.SetTimelineSource(&engine);
    ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, first, last, "C:\\whole.avi"));
    const std::vector<Bytes> whole = ReadAll("C:\\whole.avi");
    ASSERT_EQ(whole.size(), size_t(last - first + 1));

    const struct {
        const char* name;
        int mode;
        uint64_t room;
        bool kept;
    } cases[] = {
        {"full copy, disk fills after some seconds", CCopyThread::modeFullCopy, 60ull * (kFrameBytes + 8), true},
        {"reference copy, disk fills at a whole frame", CCopyThread::modeReferenceCopy, 4 * 65536, true},
        {"full copy, no room for the first frame", CCopyThread::modeFullCopy, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root.driveC() + "/out.avi");
        win32test::ScriptedMessageBoxes boxes;
        win32test::SetDiskFullAfter('C', c.room);
        ASSERT_TRUE(Copy(copy, c.mode, first, last, "C:\\out.avi"));
        win32test::ClearFileFaults();
        ExpectTimelineAtRest();
        if (!c.kept) {
            EXPECT_FALSE(fs::exists(root.driveC() + "/out.avi"));
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "ファイルの書き込みに失敗しました。");
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        const std::vector<Bytes> kept = ReadAll("C:\\out.avi");
        EXPECT_GT(kept.size(), 0u);
        EXPECT_LT(kept.size(), whole.size()) << "the disk never filled";
        EXPECT_EQ(kept.size() % 25, 0u) << "whole seconds, each with its sound";
        for (size_t i = 0; i < kept.size() && i < whole.size(); ++i)
            EXPECT_TRUE(kept[i] == whole[i]) << "frame " << i;
    }
}

TEST_F(TimelineCopy, AFrameThatCannotBeComposedEndsTheCopyBeforeIt)
{
    BuildTimeline();
    // Clip 1's file loses its frames from its frame 10 on (timeline frame 46).
    CAVIThread c1;
    ASSERT_TRUE(c1.OpenAvi("C:\\clips\\c1.avi", TRUE));
    const DWORD cut = c1.GetVideoChunkOffset(10);
    c1.OpenAvi("", FALSE);
    fs::resize_file(linux("C:\\clips\\c1.avi"), cut);

    CCopyThread copy;
    copy.SetTimelineSource(&engine);
    ASSERT_TRUE(Copy(copy, CCopyThread::modeFullCopy, 20, 111, "C:\\cut.avi"));
    ExpectTimelineAtRest();
    const std::vector<Bytes> kept = ReadAll("C:\\cut.avi");
    ASSERT_EQ(kept.size(), 26u);
    const auto [file, frame] = Expected(45);
    EXPECT_EQ(FfmpegMarks(kept.back()), std::make_pair(FileMark(file), FrameMark(frame)));
}

}  // namespace
