// The free capture job over a scripted capture ring: frames written as the ring holds them, the
// audio of each second beside them as FFmpeg reads it back, the stops (limit, pause, abort, lag,
// frames of another aspect) with the frames taken after them, the companion WAVE of 4-channel
// audio, and a busy board that leaves the target file alone.
#include "AVIThread.h"
#include "DvAudio.h"

#include "avi_fixture.h"
#include "dvaudio_stub.h"
#include "dvoracle.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <windows.h>
#include <win32test/files.h>
#include <kvtx32.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using dvaudiotest::Bytes;
namespace fs = std::filesystem;

// The job run on the test's thread, with the ring's frames in one buffer.
class CaptureJobThread : public CAVIThread {
public:
    // Calls CaptureJob directly, so it returns when the job has ended. While it runs, a test can
    // act on the job only from inside the ring's callbacks, which is where the pauses and aborts
    // below come from.
    void run(const std::string& name)
    {
        m_strFileName = name.c_str();
        CaptureJob();
    }
    LONG taken() const { return m_nFramesTaken; }
    LONG skipped() const { return m_nFramesSkipped; }
    BOOL tooSlow() const { return m_bDiskTooSlow; }
};

// Gives each test a drive C of its own, a fresh MediaStopLock and a reset board. A test hands its
// frames to ring(), runs the job to its end, and then reads the file back through the same object,
// through FFmpeg, or byte by byte.
class CaptureJobTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&MediaStopLock);
        enginetest::ResetBoardCalls();
        fs::create_directories(root.driveC());
    }
    // s_bVideoOnly is static and outlives the job that ran with it. Left set, it would carry over
    // into the audio tests that follow in the same process.
    void TearDown() override
    {
        enginetest::ResetBoardCalls();
        DeleteCriticalSection(&MediaStopLock);
        CAVIThread::s_bVideoOnly = FALSE;
    }
    std::string linux(const std::string& name) const { return root.driveC() + "/" + name; }

    // The ring holds `frames` back to back; the board is `ahead` frames in front of the reader
    // until the last; `turn` sees every reader position the job asks about.
    void ring(const Bytes& frames, size_t frameBytes, DWORD ahead, std::function<void(DWORD)> turn = nullptr)
    {
        // The callbacks keep a pointer into the caller's buffer, not a copy, so `frames` has to
        // stay alive and unresized until the job has run.
        const DWORD total = static_cast<DWORD>(frames.size() / frameBytes);
        const BYTE* base = frames.data();
        enginetest::SetCaptureRing(
            [=](DWORD position) {
                // The turn comes before the answer, so a pause or abort made for a position is
                // already in force when the job learns how far the board is. With 62 frames and a
                // lead of 3, position 10 is answered 13, and positions 59 to 62 are answered 62.
                if (turn)
                    turn(position);
                return std::min(total, position + ahead);
            },
            [=](DWORD k) { return const_cast<BYTE*>(base + size_t(k) * frameBytes); });
    }
    std::string ffmpeg(const std::string& args) const
    {
        std::string out;
        avitest::RunCommand("ffmpeg -v error " + args, &out);
        return out;
    }
};

// FFmpeg's s16le output as interleaved samples, left and right in turn. The byte order is the
// machine's own, so a plain copy is enough; a last odd byte would be dropped.
std::vector<int16_t> Samples(const std::string& pcm)
{
    std::vector<int16_t> out(pcm.size() / 2);
    std::memcpy(out.data(), pcm.data(), out.size() * 2);
    return out;
}

TEST_F(CaptureJobTest, EveryRingFrameBecomesAChunkAndEachSecondsAudioItsChunk)
{
    struct Case {
        bool pal;
        int rate;
    };
    // PAL at both rates and NTSC at 48 kHz. Two and a half seconds of source make two full seconds
    // and a part of a third, so the audio chunk that closes an incomplete second is covered too.
    for (const Case& c : {Case{true, 48000}, Case{true, 32000}, Case{false, 48000}}) {
        SCOPED_TRACE(::testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.rate);
        dvaudiotest::UseBoard(c.pal);
        const size_t frameBytes = c.pal ? 144000 : 120000;
        const int fps = c.pal ? 25 : 30;
        const Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), c.pal,
                                                       "sine=frequency=700:sample_rate=" + std::to_string(c.rate), 2.5);
        const size_t count = frames.size() / frameBytes;
        ASSERT_GE(count, size_t(2 * fps + 5));
        const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
        ASSERT_EQ(want.size(), 1u);

        CaptureJobThread job;
        // The owner stops the job once the board has no more frames for it.
        ring(frames, frameBytes, 3, [&](DWORD position) {
            // Position `count` means that the last frame has been taken, and the ring then reports
            // no lead. Aborting any earlier would bring in the rule for frames still held after a
            // stop, which the next test covers.
            if (position >= count)
                job.RequestAbort();
        });
        const std::string name = c.pal ? "pal.avi" : "ntsc.avi";
        job.run("C:\\" + name);
        ASSERT_EQ(job.taken(), LONG(count));

        ASSERT_TRUE(job.OpenAvi(("C:\\" + name).c_str(), TRUE));
        ASSERT_EQ(job.GetFrameCount(), LONG(count));
        std::vector<BYTE> frame(frameBytes);
        for (size_t f = 0; f < count; ++f) {
            ASSERT_TRUE(job.ReadFrameRaw(LONG(f), frame.data()));
            ASSERT_EQ(std::memcmp(frame.data(), frames.data() + f * frameBytes, frameBytes), 0) << "frame " << f;
        }
        // One chunk a second and one for the last part second, each holding its frames' audio.
        const size_t seconds = (count + fps - 1) / fps;
        // The division rounds up: 62 PAL frames give (62 + 24) / 25 = 3 chunks.
        ASSERT_EQ(job.GetAudioChunkCount(), LONG(seconds));
        for (size_t s = 0; s < seconds; ++s) {
            // The expected size is summed from the pairs FFmpeg found in each frame, because NTSC
            // frames at 48 kHz do not all carry the same number. A pair is two 16-bit samples,
            // hence 4 bytes; a full PAL second at 48 kHz is 25 * 1920 * 4 = 192000.
            size_t pairs = 0;
            for (size_t f = s * fps; f < std::min(count, (s + 1) * fps); ++f)
                pairs += size_t(want[0].packetPairs[f]);
            EXPECT_EQ(job.GetAudioChunkSize(LONG(s)), pairs * 4) << "second " << s;
        }
        EXPECT_EQ(job.GetSourceAudioRate(), UINT(c.rate));
        job.OpenAvi("", FALSE);

        // The index ends the file: each second's frames, then its audio, at absolute offsets of
        // chunks that carry the entry's id.
        const Bytes file = avitest::LoadFile(linux(name));
        // The index is found from the end of the file: an 8-byte chunk header and 16 bytes an
        // entry. With 62 frames and 3 audio chunks it starts 8 + 16 * 65 = 1048 bytes before the
        // end, so a missing or extra entry already fails the check for its id.
        const size_t entries = count + seconds;
        ASSERT_GT(file.size(), 8 + 16 * entries);
        const size_t idx = file.size() - 8 - 16 * entries;
        ASSERT_EQ(std::string(file.begin() + long(idx), file.begin() + long(idx) + 4), "idx1");
        std::string order, expected;
        for (size_t e = 0; e < entries; ++e) {
            // An entry holds the chunk's id at 0, its offset at 8 and its size at 12. The offset
            // leads to the chunk's own header, which has to repeat the id and the size.
            const size_t at = idx + 8 + 16 * e;
            const std::string id(file.begin() + long(at), file.begin() + long(at) + 4);
            order += id == "00db" ? 'v' : id == "01wb" ? 'a' : '?';
            const size_t chunk = avitest::Get32(file, at + 8);
            ASSERT_LT(chunk + 8, file.size());
            EXPECT_EQ(std::string(file.begin() + long(chunk), file.begin() + long(chunk) + 4), id) << "entry " << e;
            EXPECT_EQ(avitest::Get32(file, chunk + 4), avitest::Get32(file, at + 12)) << "entry " << e;
        }
        // An audio chunk follows the last frame of a second and the last frame of the file. When
        // both are the same frame there is still only one. For 62 PAL frames that is after frames
        // 24, 49 and 61, counted from 0.
        for (size_t f = 0; f < count; ++f)
            expected += (f + 1) % size_t(fps) == 0 || f + 1 == count ? "va" : "v";
        EXPECT_EQ(order, expected);

        // The header's fields of a capture with audio, as its table gives them.
        size_t pairs = 0, largest = 0;
        // Both sums come from the index just checked: `pairs` is the length the audio stream
        // header must state, and `largest` goes into the data rate of the main header.
        for (size_t e = 0; e < entries; ++e)
            if (order[e] == 'a') {
                const size_t bytes = avitest::Get32(file, idx + 8 + 16 * e + 12);
                pairs += bytes / 4;
                largest = std::max(largest, bytes);
            }
        // Packs a four-character code with its first character in the lowest byte, so that it
        // compares with what Get32 reads from the file.
        auto id = [](const char* t) { return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 | uint32_t(uint8_t(t[3])) << 24; };
        // The sizes lock the layout together. The header list runs from 20 for 310 bytes to the
        // JUNK chunk at 330, and the audio stream's list from 228 for 102 bytes to the same place.
        // JUNK's 1698 bytes from 338 end at 2036, where the list of the frames begins; that one
        // reaches to the index. The frame time is in microseconds: 1000000 / 25 = 40000, and 1001
        // / 30000 of a second rounds to 33367.
        const struct {
            size_t at;
            uint32_t value;
        } fields[] = {
            {4, uint32_t(file.size() - 8)}, {16, 310}, {32, c.pal ? 40000u : 33367u}, {36, uint32_t((largest + frameBytes) * size_t(fps))},
            {48, uint32_t(count)}, {56, 2}, {140, uint32_t(count)}, {220, id("LIST")}, {224, 102}, {228, id("strl")},
            {232, id("strh")}, {236, 64}, {240, id("auds")}, {244, 0}, {256, 0}, {260, 1}, {264, uint32_t(c.rate)},
            {268, 0}, {272, uint32_t(pairs)}, {304, id("strf")}, {308, 18}, {312, 0x00020001}, {316, uint32_t(c.rate)},
            {320, uint32_t(c.rate) * 4}, {324, 0x00100004}, {330, id("JUNK")}, {334, 1698}, {2036, id("LIST")},
            {2040, uint32_t(idx - 2044)}, {2044, id("movi")},
        };
        for (const auto& f : fields)
            EXPECT_EQ(avitest::Get32(file, f.at), f.value) << "byte " << f.at;

        // FFmpeg: the frames, their audio as its DV demuxer takes it from them, the chunks' PCM.
        const std::string path = linux(name);
        EXPECT_EQ(ffmpeg("-i '" + path + "' -map 0:v -c copy -f rawvideo -"),
                  std::string(frames.begin(), frames.end()));
        // Three readings of the sound have to agree: the chunks of the file, the frames as they
        // were before the capture, and the frames copied back out of the file.
        const std::vector<int16_t> pcm = Samples(ffmpeg("-i '" + path + "' -map 0:a -f s16le -"));
        EXPECT_TRUE(pcm == want[0].samples) << pcm.size() << " samples, " << want[0].samples.size() << " in the frames";
        const std::string extracted =
            ffmpeg("-i '" + path + "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f dv -i - -f s16le -");
        EXPECT_TRUE(Samples(extracted) == pcm);
    }
}

// Runs the same 90 frames through each way a capture can end and compares the file with the ring
// frames that should be in it. The ring is longer than what any case takes, so running out of
// frames is not what ends a case.
TEST_F(CaptureJobTest, StopsAndTheFramesTakenAfterThem)
{
    dvaudiotest::UseBoard(true);
    const size_t frameBytes = 144000;
    Bytes frames;
    for (unsigned i = 0; i < 90; ++i) {
        const Bytes f = avitest::Frame(frameBytes, i + 1);
        frames.insert(frames.end(), f.begin(), f.end());
    }
    // `taken` counts frames the job took from the ring, including paused ones; `skipped` counts
    // those it took and dropped. The file should therefore hold the difference of the two.
    struct Case {
        const char* what;
        LONG limit;
        DWORD ahead;
        // What the owner does when the reader reaches a position.
        std::function<void(CaptureJobThread&, DWORD)> owner;
        LONG taken, skipped;
        BOOL tooSlow;
        std::vector<int> written;  // ring frames in the file, by first and last of each run
    };
    // Limit 50: frames 0 to 9 are written, 10 to 19 dropped, and 40 more are needed, up to frame
    // 59. Abort at 20 with a lead of 3: the board has reached 23, so 20, 21 and 22 are still
    // written, or only 20 and 21 when the limit is 22. If the pause still holds at the abort,
    // those three are not even taken, so taken stays at 20. The last case has its expectations in
    // the loop.
    const Case cases[] = {
        {"the limit counts written frames, paused ones are taken and dropped", 50, 3,
         [](CaptureJobThread& j, DWORD p) { j.SetPause(p >= 10 && p < 20); }, 60, 10, FALSE, {0, 9, 20, 59}},
        {"after a stop the frames the board holds are written", -1, 3,
         [](CaptureJobThread& j, DWORD p) { if (p == 20) j.RequestAbort(); }, 23, 0, FALSE, {0, 22}},
        {"... but never past the limit", 22, 3,
         [](CaptureJobThread& j, DWORD p) { if (p == 20) j.RequestAbort(); }, 22, 0, FALSE, {0, 21}},
        {"a pause held to the stop writes none of them", -1, 3,
         [](CaptureJobThread& j, DWORD p) { j.SetPause(p >= 10); if (p == 20) j.RequestAbort(); }, 20, 10, FALSE, {0, 9}},
        {"falling behind stops; at most 32 of those queued are written", -1, 3,
         [](CaptureJobThread&, DWORD) {}, 0, 0, TRUE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enginetest::ResetBoardCalls();
        CaptureJobThread job;
        // This test looks at frames alone. The flag is set for each case and cleared in TearDown.
        CAVIThread::s_bVideoOnly = TRUE;
        job.SetCaptureLimit(c.limit);
        if (c.tooSlow) {
            // At frame 20 the board is suddenly 40 frames ahead.
            const BYTE* base = frames.data();
            // ring() keeps a constant lead, so this case scripts its own board: the lead is 3 up
            // to position 19, then 60 - 20 = 40.
            enginetest::SetCaptureRing([](DWORD p) { return p < 20 ? p + 3 : 60u; },
                                       [=](DWORD k) { return const_cast<BYTE*>(base + size_t(k) * frameBytes); });
        } else {
            ring(frames, frameBytes, c.ahead, [&](DWORD p) { c.owner(job, p); });
        }
        job.run("C:\\stops.avi");
        // Spells the runs out as frame numbers: {0, 9, 20, 59} becomes 0 to 9 and 20 to 59, 50
        // entries.
        std::vector<int> order;
        for (size_t r = 0; r + 1 < c.written.size(); r += 2)
            for (int f = c.written[r]; f <= c.written[r + 1]; ++f)
                order.push_back(f);
        if (c.tooSlow) {
            EXPECT_TRUE(job.tooSlow());
            // Frames 0 to 19 were taken in step with the board. Of the 40 queued at the jump 32
            // are written and the last 8 are left, so the file ends with frame 51.
            EXPECT_EQ(job.taken(), 20 + 32);
            for (int f = 0; f < 52; ++f)
                order.push_back(f);
        } else {
            EXPECT_EQ(job.taken(), c.taken);
            EXPECT_EQ(job.skipped(), c.skipped);
        }
        ASSERT_TRUE(job.OpenAvi("C:\\stops.avi", FALSE));
        ASSERT_EQ(job.GetFrameCount(), LONG(order.size()));
        std::vector<BYTE> frame(frameBytes);
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(job.ReadFrameRaw(LONG(i), frame.data()));
            ASSERT_EQ(std::memcmp(frame.data(), frames.data() + size_t(order[i]) * frameBytes, frameBytes), 0) << i;
        }
        job.OpenAvi("", FALSE);
    }
}

// A change from 4:3 to 16:9 in mid-capture counts as invalid data. The frame that shows the change
// is still written, so 13 frames stand beside the audio of 12.
TEST_F(CaptureJobTest, FramesOfAnotherAspectStopTheCaptureAndKeepEveryFrameWritten)
{
    dvaudiotest::UseBoard(true);
    const size_t frameBytes = 144000;
    Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), true, "sine=frequency=500:sample_rate=48000", 1.0);
    ASSERT_EQ(frames.size(), 25 * frameBytes);
    // From frame 12 on the frames are 16:9.
    for (size_t f = 12; f < 25; ++f)
        CDvAudio::SetDvFrameWide(frames.data() + f * frameBytes);
    // Demuxed after the frames were marked, so the expected sound is that of the very bytes the
    // ring hands out.
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    win32test::ScriptedMessageBoxes boxes;
    CaptureJobThread job;
    // No callback here asks for an abort: the stop has to come from the job itself.
    ring(frames, frameBytes, 3);
    job.run("C:\\aspect.avi");
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes()[0].text, "Invalid DV data");
    EXPECT_TRUE(job.HadInvalidData());
    // Less than a second: cutting back to whole seconds would have kept nothing. The index
    // holds every frame written, the audio the first twelve.
    ASSERT_TRUE(job.OpenAvi("C:\\aspect.avi", FALSE));
    EXPECT_EQ(job.GetFrameCount(), 13);
    ASSERT_EQ(job.GetAudioChunkCount(), 1);
    size_t pairs = 0;
    for (size_t f = 0; f < 12; ++f)
        pairs += size_t(want[0].packetPairs[f]);
    EXPECT_EQ(job.GetAudioChunkSize(0), pairs * 4);
    job.OpenAvi("", FALSE);
    const std::vector<int16_t> pcm = Samples(ffmpeg("-i '" + linux("aspect.avi") + "' -map 0:a -f s16le -"));
    // The audio must be the start of the tape's sound, cut after frame 11. A pair is two entries
    // in the vector, so 12 frames of 1920 pairs are 46080 samples.
    EXPECT_TRUE(pcm == std::vector<int16_t>(want[0].samples.begin(), want[0].samples.begin() + long(pairs * 2)));
}

// The room is 2048 bytes of headers, 88 frames with their 8-byte chunk headers, and three full
// seconds of audio. 88 frames are three seconds and 13 frames, so the disk fills inside a second,
// and the file has to be cut back to a point where frames and audio match.
TEST_F(CaptureJobTest, AFullDiskKeepsWholeSecondsWithTheirAudio)
{
    dvaudiotest::UseBoard(true);
    const size_t frameBytes = 144000;
    const Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), true, "sine=frequency=600:sample_rate=48000", 4.6);
    const size_t count = frames.size() / frameBytes;
    // 4.6 seconds make about 115 frames, well past the 88 there is room for, so the disk is full
    // before the ring is empty.
    ASSERT_GE(count, 110u);
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    ASSERT_EQ(want.size(), 1u);
    // Room for about three and a half seconds of frames and their audio.
    win32test::SetDiskFullAfter('C', 2048 + 88 * (frameBytes + 8) + 3 * (8 + 25 * 1920 * 4));
    win32test::ScriptedMessageBoxes boxes;
    CaptureJobThread job;
    // This abort only keeps the job from waiting for more frames should the disk never fill; the
    // check of taken() below then fails the test.
    ring(frames, frameBytes, 2, [&](DWORD p) {
        if (p >= DWORD(count))
            job.RequestAbort();
    });
    job.run("C:\\full.avi");
    win32test::ClearFileFaults();
    EXPECT_LT(job.taken(), LONG(count)) << "the disk never filled";

    ASSERT_TRUE(job.OpenAvi("C:\\full.avi", FALSE));
    const LONG kept = job.GetFrameCount();
    EXPECT_GT(kept, 0);
    // The number of seconds kept is left open, since the index needs room as well. What counts is
    // that the frames are a multiple of 25 and that each second kept has its audio chunk.
    EXPECT_EQ(kept % 25, 0);
    EXPECT_EQ(job.GetAudioChunkCount(), kept / 25);
    job.OpenAvi("", FALSE);
    const std::string path = linux("full.avi");
    EXPECT_EQ(ffmpeg("-i '" + path + "' -map 0:v -c copy -f rawvideo -"),
              std::string(frames.begin(), frames.begin() + long(size_t(kept) * frameBytes)));
    const std::vector<int16_t> pcm = Samples(ffmpeg("-i '" + path + "' -map 0:a -f s16le -"));
    EXPECT_TRUE(pcm == std::vector<int16_t>(want[0].samples.begin(), want[0].samples.begin() + long(kept) * 1920 * 2))
        << pcm.size() << " samples";
    // The RIFF size must match the file as it was cut back, not the length it had reached when the
    // disk filled.
    const Bytes file = avitest::LoadFile(path);
    EXPECT_EQ(avitest::Get32(file, 4), file.size() - 8);
}

// A board that refuses the capture, or that captures for another program already (the begin
// then answers yes), leaves the target as it was and nothing of the other capture is stopped.
TEST_F(CaptureJobTest, ABusyBoardLeavesTheTargetAsItWas)
{
    struct Case {
        BOOL begin;
        DWORD state;
    };
    // In the last two cases the begin succeeds, so its result alone does not tell the job that the
    // board is its own; the driver state has to be looked at too.
    const Case cases[] = {{FALSE, KVT_STATE_PLAYING}, {TRUE, KVT_STATE_CAPTURING}, {TRUE, KVT_STATE_CAPTURE_OTHER}};
    for (const Case& c : cases) {
        SCOPED_TRACE("driver state " + std::to_string(c.state));
        enginetest::ResetBoardCalls();
        dvaudiotest::UseBoard(true);
        // The target exists beforehand with known bytes. Opening it for writing before the board
        // is won would empty it, and the comparison after the run would show that.
        const Bytes before = avitest::Frame(70000, 9);
        avitest::SaveFile(linux("kept.avi"), before);
        enginetest::SetBeginCaptureResult(c.begin);
        enginetest::SetDriverState(c.state);
        win32test::ScriptedMessageBoxes boxes;
        CaptureJobThread job;
        job.run("C:\\kept.avi");
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "他のアプリケーションでハードウェアが使用されています。");
        EXPECT_EQ(avitest::LoadFile(linux("kept.avi")), before);
        EXPECT_EQ(job.GetState(), CAVIThread::stateStopped);
        // The board's log shows what the job asked of it. A stop sent while another program
        // captures would end that program's capture.
        const std::vector<std::string> calls = enginetest::BoardCalls();
        for (const char* call : {"KvtStartCapture", "KvtStopCapture"})
            EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 0) << call;
    }
}

TEST_F(CaptureJobTest, FourChannelAudioPutsItsSecondPairIntoTheCompanionWave)
{
    // 32 kHz 12-bit frames with two stereo pairs, as the analog inputs make them.
    dvaudiotest::UseBoard(true);
    const size_t frameBytes = 144000;
    const int count = 40;
    // The maker writes new sound into frames FFmpeg made; their own tone serves no further
    // purpose. 1.6 seconds at 25 frames a second are the 40 frames asked for.
    CDvAudio maker;
    maker.m_nEffectiveRate = 32000;
    Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), true, "sine=frequency=400:sample_rate=32000", 1.6);
    ASSERT_EQ(frames.size(), count * frameBytes);
    std::vector<int16_t> first, second;
    for (int f = 0; f < count; ++f) {
        const int pairs = maker.SamplesPerFrame(f, 32000);
        std::vector<int16_t> a(size_t(pairs) * 2);
        for (int i = 0; i < pairs; ++i) {
            // The four channels follow different patterns, so swapped pairs or swapped channels
            // cannot pass. The values stay between -10000 and 9999, well inside 16 bits.
            a[size_t(2 * i)] = int16_t((f * 1000 + i * 7) % 20000 - 10000);
            a[size_t(2 * i + 1)] = int16_t(-(i * 11 % 8000));
            // EncodeDvAudio is handed only the first pair as an argument. The second goes through
            // the shared decode2 buffer, which therefore has to be filled anew before each frame
            // is encoded.
            DvAudioData().decode2[2 * i] = int16_t((i * 13) % 6000);
            DvAudioData().decode2[2 * i + 1] = int16_t(3000 - (f + i) % 5000);
        }
        ASSERT_EQ(maker.EncodeDvAudio(f, frames.data() + size_t(f) * frameBytes, a.data(), pairs, 32000), pairs * 4);
    }
    // What the frames carry, as FFmpeg reads them: two streams of 32 kHz.
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    // The expected samples are read back from the frames and not taken from the formulas above,
    // because the 12-bit code does not keep every 16-bit value exactly.
    ASSERT_EQ(want.size(), 2u);

    CaptureJobThread job;
    job.SetCaptureWave(TRUE);
    ring(frames, frameBytes, 2, [&](DWORD p) {
        if (p >= DWORD(count))
            job.RequestAbort();
    });
    job.run("C:\\analog.avi");
    ASSERT_EQ(job.taken(), count);
    const std::vector<int16_t> avi = Samples(ffmpeg("-i '" + linux("analog.avi") + "' -map 0:a -f s16le -"));
    const std::vector<int16_t> wave = Samples(ffmpeg("-i '" + linux("analog.wav") + "' -f s16le -"));
    EXPECT_TRUE(avi == want[0].samples) << avi.size() << " " << want[0].samples.size();
    EXPECT_TRUE(wave == want[1].samples) << wave.size() << " " << want[1].samples.size();
    const Bytes head = avitest::LoadFile(linux("analog.wav"));
    ASSERT_GE(head.size(), 44u);
    // In the 44-byte WAVE header the sample rate stands at 24 and the size of the data at 40,
    // which has to be the rest of the file.
    EXPECT_EQ(avitest::Get32(head, 24), 32000u);
    EXPECT_EQ(avitest::Get32(head, 40), head.size() - 44);
}

// An NTSC second of 30 frames holds 48048 pairs when the audio is locked to the picture. The cases
// give frames with other counts, and the size of the first chunk tells which conversion was
// applied.
TEST_F(CaptureJobTest, AnNtscCaptureConvertsAudioThatDoesNotRunAtTheLockedRate)
{
    struct Case {
        const char* what;
        int rate;
        int perFrame;  // pairs each frame carries; 0: the locked pattern
        DWORD fixed;   // adjustment 47
        DWORD model;   // adjustment 32
        double expect; // pairs of the first chunk
        UINT headerRate;
    };
    // At 1600 pairs a frame a second has 48000, and 48000 * 48048 / 48058 is about 47990. At 1067
    // pairs it has 32010, which becomes about 47984 at 48 kHz and about 31989 once brought back to
    // 32 kHz. The header rate follows the form in which the audio is written.
    const Case cases[] = {
        {"locked 48 kHz stays as it is", 48000, 0, 0, 0, 48048, 48000},
        {"48 kHz short of the locked count is converted from 48058", 48000, 1600, 0, 0, 48000.0 * 48048 / 48058, 48000},
        {"the fixed setting keeps it", 48000, 1600, 0xFFFF, 0, 48000, 48000},
        {"the model setting converts from the count itself", 48000, 1600, 0, 3, 48048, 48000},
        {"32 kHz goes through 48048 and back", 32000, 1067, 0, 0, 32010.0 * 48048 / 32053 * 32000 / 48000, 32000},
        {"or stays at 48048 and is written as 48 kHz", 32000, 1067, 1, 0, 32010.0 * 48048 / 32053, 48000},
    };
    const size_t frameBytes = 120000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dvaudiotest::UseBoard(false);
        // The case's settings have to be in place before ReadDvAudioAdjustments, which reads them
        // for the run.
        dvaudiotest::SetAdjustment(47, c.fixed);
        dvaudiotest::SetAdjustment(32, c.model);
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), false, "sine=frequency=700:sample_rate=48000", 1.5);
        const int count = int(frames.size() / frameBytes);
        // At least 40 frames give a full first second of 30 and a second chunk after it, so chunk
        // 0 is not a cut-off one.
        ASSERT_GE(count, 40);
        CDvAudio maker;
        for (int f = 0; f < count; ++f) {
            const int pairs = c.perFrame ? c.perFrame : maker.SamplesPerFrame(f, c.rate);
            std::vector<int16_t> a(size_t(pairs) * 2);
            // The values do not matter here, only how many there are.
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = int16_t(1000 + int(i % 200));
            maker.EncodeDvAudio(f, frames.data() + size_t(f) * frameBytes, a.data(), pairs, c.rate);
        }
        CaptureJobThread job;
        ring(frames, frameBytes, 3, [&](DWORD p) {
            if (p >= DWORD(count))
                job.RequestAbort();
        });
        job.run("C:\\ntsc.avi");
        ASSERT_TRUE(job.OpenAvi("C:\\ntsc.avi", FALSE));
        ASSERT_GE(job.GetAudioChunkCount(), 2);
        // The chunk size is in bytes, 4 to a pair. Two pairs of tolerance cover the rounding of
        // the conversion and still tell 47990 from 48000 and 48048.
        EXPECT_NEAR(double(job.GetAudioChunkSize(0) / 4), c.expect, 2.0);
        EXPECT_EQ(job.GetSourceAudioRate(), c.headerRate);
        job.OpenAvi("", FALSE);
    }
}

}  // namespace
