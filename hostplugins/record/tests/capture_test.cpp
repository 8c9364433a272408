// rm-Tavik capturing through the host's capture window from the deck on DV1: the limit, the IN
// frame, audio only, the reference capture and a disk that fills, checked by FFmpeg and by the
// engine's reader.
#include <premiere/host.h>
#include <premiere/recording.h>

#include "AVIThread.h"
#include "avi_fixture.h"
#include "avworldtest.h"

#include <SharedStateBlock.h>
#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <dvworld/timecode.h>
#include <softcodec/dvframe.h>
#include <win32test/files.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using premiere::FourCC;

// Runs one command line and returns its output. A command that fails is recorded with EXPECT, so
// the test goes on and compares whatever did arrive. The string may hold raw frames or PCM with
// zero bytes in it, so callers go by its size.
std::string Shell(const std::string& command)
{
    std::string out;
    EXPECT_TRUE(avitest::RunCommand(command, &out)) << command;
    return out;
}

class RecordCapture : public avtest::AvWorldTest {
protected:
    RecordCapture() { ownedClock = true; }

    // The lock has to exist before any thread enters it and may be deleted only when none can any
    // more, so TearDown deletes it last, after the session, the module and the base class are
    // done.
    void SetUp() override { InitializeCriticalSection(&MediaStopLock); }
    void TearDown() override
    {
        // The session calls an entry point that lies inside the module, so it has to go before the
        // plugins are unloaded.
        session.reset();
        premiere::UnloadPlugins(plugins);
        // Also reached when an ASSERT leaves a test early, so a disk limit set there cannot carry
        // over into the next test.
        win32test::ClearFileFaults();
        AvWorldTest::TearDown();
        DeleteCriticalSection(&MediaStopLock);
    }

    // The deck on DV1 plays the generated tape; the module is loaded and its window open.
    void Start(int version = 3, bool separate = false)
    {
        // Windows puts an ini file named without a path into its own directory, so that directory
        // has to exist before the setting is written.
        std::filesystem::create_directories(root.driveC() + "/Windows");
        std::filesystem::create_directories(root.driveC() + "/cap");
        // Written before LoadPlugins, so the module finds the entry however early it reads its
        // settings.
        if (separate)
            WritePrivateProfileStringA("Tavik.rm-Tavik", "SeparateCapture", "1", "sarvico.ini");
        OpenWorld(true);
        dvworld::GeneratedTapeSettings settings;
        settings.standard = standard;
        tape = dvworld::MakeGeneratedTape(settings);
        ASSERT_TRUE(KvtSetInputChannel(16));
        host = std::make_unique<premiere::Host>(version);
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        session = std::make_unique<premiere::RecordSession>(*host, premiere::RecordSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("RECM"))));
        ASSERT_EQ(session->Open(), 0);
    }

    // A capture from the IN frame (tape position; -1 at once) into C:\cap\<name>.
    int32_t Capture(const std::string& name, int frames, LONG inPosition = -1, bool video = true)
    {
        // The return value is the session's end code. The tests here expect 10 for a reached limit
        // or a full disk, and 4 for an IN frame that never comes.
        premiere::CaptureRequest request;
        request.path = "C:\\cap\\" + name;
        request.frames = frames;
        request.video = video;
        // The IN frame reaches the module through the shared block, not through the request. The
        // lambda holds the parameter by reference, so it may run only while this call lasts.
        session->SetBeforeStart([&] {
            Shared()->lastLocateTarget = inPosition;
        });
        busyDuring = 0;
        // ORed over the status calls: a 1 afterwards means that busy was seen set at least once
        // and never with another bit. Without a status call it stays 0.
        session->SetOnStatus([&](int32_t) { busyDuring |= sharedstate::Load(Shared()->busy); });
        return session->Capture(request);
    }
    SharedStateBlock* Shared() const { return sharedstate::Block(KvtGetCommonMem()); }
    std::string Linux(const std::string& name) const { return root.driveC() + "/cap/" + name; }

    // The DV frames of a capture file as FFmpeg takes them out of it (its DV decoder forced).
    std::vector<std::vector<uint8_t>> AviFrames(const std::string& name)
    {
        // The stream is copied, not decoded, so the output is the stored frame bytes one after
        // another and can be cut at a fixed size.
        const std::string raw = Shell("ffmpeg -v error -c:v dvvideo -i '" + Linux(name) + "' -map 0:v -c copy -f rawvideo -");
        const size_t size = dvworld::FrameBytes(standard);
        std::vector<std::vector<uint8_t>> frames;
        // A rest shorter than a frame is dropped: with PAL frames of 144000 bytes, 300000 bytes
        // give two frames and leave 12000 unused.
        for (size_t at = 0; at + size <= raw.size(); at += size)
            frames.emplace_back(raw.begin() + at, raw.begin() + at + size);
        return frames;
    }
    int64_t TapePosition(const std::vector<uint8_t>& frame) const
    {
        std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(frame.data(), standard);
        // A frame without a readable timecode gives -1, which equals no expected position, as
        // those start at 0 or above.
        return tc ? dvworld::FrameOfTimecode(*tc, standard) : -1;
    }
    // FFmpeg's decoding of the tape's audio from `from` for `count` frames.
    std::string TapePcm(int64_t from, int64_t count)
    {
        const std::string dv = root.path() + "/tape.dv";
        {
            // The inner block closes the stream, which flushes the last bytes before FFmpeg opens
            // the file.
            std::ofstream out(dv, std::ios::binary);
            for (int64_t p = from; p < from + count; ++p) {
                const std::vector<uint8_t>& f = TapeFrame(p);
                out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
            }
        }
        return Shell("ffmpeg -v error -f dv -i '" + dv + "' -map 0:a -f s16le -");
    }

    // The session is built on *host, so the host is declared first and destroyed after it.
    std::unique_ptr<premiere::Host> host;
    std::vector<premiere::PluginModule> plugins;
    std::unique_ptr<premiere::RecordSession> session;
    int32_t busyDuring = 0;
};

TEST_F(RecordCapture, ALimitEndsWithTenAndThatManyFramesFromTheInFrame)
{
    Start();
    const LONG in = 200;  // eight seconds into the tape, ahead of the deck
    EXPECT_EQ(Capture("limit.avi", 250, in), 10);
    EXPECT_EQ(busyDuring, 1);
    EXPECT_EQ(sharedstate::Load(Shared()->busy), 0);
    const std::vector<std::vector<uint8_t>> frames = AviFrames("limit.avi");
    ASSERT_EQ(frames.size(), 250u);
    // Frame k has to carry tape position 200 + k, so the last, k = 249, is 449. A dropped, doubled
    // or late frame breaks the row at its first wrong place.
    for (size_t k = 0; k < frames.size(); ++k)
        ASSERT_EQ(TapePosition(frames[k]), in + int64_t(k)) << "frame " << k;
    EXPECT_EQ(Shell("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
                  Linux("limit.avi") + "'"),
              "250\n");
}

TEST_F(RecordCapture, AnInFrameBeyondTheTapeEndsWithFourAndNoFile)
{
    Start();
    // Ten hours at 25 frames a second is position 900000. With frames at 0 there is no limit, so
    // the end can only come from the IN frame not being reached.
    EXPECT_EQ(Capture("never.avi", 0, 10 * 3600 * 25), 4);
    EXPECT_FALSE(std::filesystem::exists(Linux("never.avi")));
    EXPECT_EQ(sharedstate::Load(Shared()->busy), 0);
}

TEST_F(RecordCapture, AudioOnlyWritesTheTapesSoundAsFfmpegDecodesIt)
{
    Start();
    const LONG in = 150;
    EXPECT_EQ(Capture("sound.wav", 100, in, false), 10);
    const std::string wave = Shell("ffmpeg -v error -i '" + Linux("sound.wav") + "' -f s16le -");
    // One frame lasts 1920 samples (48000 / 25) of 4 bytes, 16-bit stereo, so 100 frames make
    // 768000 bytes.
    EXPECT_EQ(wave.size(), size_t(100) * 1920 * 4);
    // Compared inside EXPECT_TRUE so that a failure does not print both buffers.
    EXPECT_TRUE(wave == TapePcm(in, 100));
}

TEST_F(RecordCapture, AReferenceCaptureResolvesToTheFramesOfADirectOne)
{
    Start(3, true);
    EXPECT_EQ(Capture("ref.avi", 60, 150), 10);
    EXPECT_TRUE(std::filesystem::exists(Linux("ref.000")));
    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi("C:\\cap\\ref.avi", FALSE));
    ASSERT_TRUE(reader.IsReferenceAvi());
    ASSERT_EQ(reader.GetFrameCount(), 60);
    std::vector<BYTE> frame(dvworld::FrameBytes(standard));
    for (LONG k = 0; k < 60; ++k) {
        ASSERT_TRUE(reader.ReadFrameRaw(k, frame.data()));
        std::vector<uint8_t> sent = TapeFrame(150 + k);
        // The expected frame is a copy, because the SP track numbers of its tape position are
        // written into it before the whole frame is compared.
        dvworld::WriteTrackNumbers(sent.data(), standard, dvworld::TrackOfFrame(150 + k, dvworld::DvFormat::Sp, standard));
        ASSERT_TRUE(std::equal(frame.begin(), frame.end(), sent.begin())) << "frame " << k;
    }
    reader.OpenAvi("", FALSE);
}

TEST_F(RecordCapture, ADiskThatFillsEndsWithTenAndAWaveOfWhatReachedIt)
{
    Start();
    // 44 bytes of wave header, three seconds at 192000 bytes and 1000 more: the disk is full at
    // byte 577044, inside the fourth second.
    win32test::SetDiskFullAfter('C', 44 + 3 * 192000 + 1000);
    EXPECT_EQ(Capture("full.wav", 0, 150, false), 10);
    win32test::ClearFileFaults();
    const auto size = std::filesystem::file_size(Linux("full.wav"));
    ASSERT_GT(size, 44u);
    // The sound must end on a whole sample of both channels, 4 bytes.
    EXPECT_EQ((size - 44) % 4, 0u);
    const std::string wave = Shell("ffmpeg -v error -i '" + Linux("full.wav") + "' -f s16le -");
    EXPECT_EQ(wave.size(), size - 44);
    // Rounded up to whole tape frames and then cut to length: 576000 bytes are 75 frames, so 76
    // are decoded and the surplus is taken off.
    EXPECT_TRUE(wave == TapePcm(150, int64_t(wave.size() / (1920 * 4)) + 1).substr(0, wave.size()));
}

int32_t WINAPI GoOn(void*, const char*, int32_t) { return 0; }

TEST_F(RecordCapture, APathThatFillsTheWholeFieldIsAFileThatCannotBeMade)
{
    Start();
    // The prepare record's path field full to its last byte, with no terminator in it.
    premiere::RecCaptureSetup setup{};
    setup.video = 1;
    setup.audio = 1;
    setup.frames = 10;
    std::memset(setup.path, 'x', sizeof setup.path);
    // Seven characters without a terminator. A strcpy would put a zero behind them and end the
    // path at the directory.
    std::memcpy(setup.path, "C:\\cap\\", 7);
    setup.statusCallback = GoOn;
    const auto instance = reinterpret_cast<intptr_t>(session->Instance());
    ASSERT_EQ(session->Call(premiere::recPrepare, instance, reinterpret_cast<intptr_t>(&setup)), 0);
    ASSERT_EQ(session->Call(premiere::recRecord, instance), 0);
    // Prepare and record both still answer 0; the path that does not fit shows only here, at the
    // first service call.
    EXPECT_EQ(session->Call(premiere::recService, instance), -1);
    session->Call(premiere::recStop, instance);
    session->Call(premiere::recDispose, instance);
    // Any entry fails the test, so a file made under a shortened name is caught too.
    for (const auto& entry : std::filesystem::directory_iterator(root.driveC() + "/cap"))
        ADD_FAILURE() << entry.path();
}

}  // namespace
