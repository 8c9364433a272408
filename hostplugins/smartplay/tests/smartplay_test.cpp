// KVTXSP as the outside editing application drives it: the formats it takes, the clips it
// collects and the project file it writes for the capture program.
#include <uphost/host.h>

#include "avi_fixture.h"
#include "avtest.h"

#include <qmcmzdv.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using avitest::Bytes;

// The project file's fields, laid out from its tables.
struct Golden {
    // Each method appends to these bytes and returns the object, so a chain of calls reads in the
    // order of the file. The bytes are built without the plug-in's own writer, so a change of
    // layout there shows up as a difference.
    Bytes b;
    Golden& d(int32_t v) { avitest::Put32(b, static_cast<uint32_t>(v)); return *this; }
    Golden& w(int16_t v) { avitest::Put16(b, static_cast<uint16_t>(v)); return *this; }
    Golden& path(const std::string& p)
    {
        b.push_back(static_cast<uint8_t>(p.size()));
        b.insert(b.end(), p.begin(), p.end());
        return *this;
    }
    Golden& main(const std::string& p, int32_t in, int32_t out, int16_t start, int16_t end)
    {
        // The 0 between the out frame and the edge levels is the count of level points.
        return path(p).d(in).d(out).d(0).w(start).w(end);
    }
    Golden& audio(const std::string& p, int32_t in, int32_t out, int32_t position)
    {
        // Differs from a main clip by the position word after the out frame and by edge levels
        // that are always 100.
        return path(p).d(in).d(out).d(position).d(0).w(100).w(100);
    }
};

class SmartPlay : public avtest::AvTest {
protected:
    SmartPlay() { ownedClock = true; }

    // Must run first in each test: it makes the Temp folder for the project file and sets the
    // board's standard for the clips and formats made later. The assertions end only this
    // function, not the test that called it.
    void Start(bool pal)
    {
        pal_ = pal;
        std::filesystem::create_directories(root.driveC() + "/Windows/Temp");
        std::filesystem::create_directories(root.driveC() + "/clips");
        Open({.pal = pal});
        ASSERT_TRUE(host.Load());
        format.pal = pal;
        ASSERT_TRUE(host.Plugin().initialize());
    }
    void TearDown() override
    {
        // The plug-in's own function has to be called before Unload takes the module away; the
        // base class cleans up last.
        host.Plugin().uninitialize();
        host.Unload();
        AvTest::TearDown();
    }

    // A DV AVI of the board's standard with that many (equal) frames.
    std::string WriteAvi(const std::string& windowsPath, int frames)
    {
        const int lines = pal_ ? 576 : 480;
        BITMAPINFOHEADER header = avitest::Yuy2Header(lines);
        // YUY2 takes two bytes a pixel, and 0x80 throughout is an even grey. The picture is coded
        // once and the same coded frame is stored for each frame of the clip.
        std::vector<uint8_t> picture(size_t(720) * lines * 2, 0x80);
        Bytes frame(pal_ ? 144000 : 120000);
        EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frame.data()));
        avitest::AviSpec spec;
        spec.pal = pal_;
        spec.height = uint32_t(lines);
        for (int i = 0; i < frames; ++i)
            spec.chunks.push_back({"00dc", frame});
        avitest::SaveFile(root.onDriveC(windowsPath), avitest::BuildAvi(spec));
        return windowsPath;
    }
    std::string WriteWave(const std::string& windowsPath, int frames)
    {
        Bytes b;
        // A length of 120 frames gives 120 * 1920 * 4 = 921600 bytes of data, all zero and so
        // silent.
        const uint32_t data = uint32_t(frames) * 1920 * 4;
        avitest::PutWaveHeader(b, data);
        b.resize(b.size() + data, 0);
        avitest::SaveFile(root.onDriveC(windowsPath), b);
        return windowsPath;
    }

    // The formats follow the standard given to Start, so the plug-in should accept them. An
    // accepted open also empties the timeline and sets the audio position back to 0.
    DWORD OpenPlugin()
    {
        upb::VideoFormat video = uphost::MakeVideoFormat(format);
        WAVEFORMATEX audio = uphost::MakeAudioFormat(format);
        return host.Plugin().open(host.HandleValue(), &video, &audio, 0);
    }
    // The out frame is passed as the host counts it, one past the clip's last frame; the expected
    // files hold one less.
    DWORD Add(DWORD type, const std::string& path, LONG in, LONG out)
    {
        return host.Plugin().addFile(host.HandleValue(), type, path.c_str(), in, out);
    }
    // No callback is needed, as these tests never start the player or ask for its position.
    DWORD Prepare() { return host.Plugin().prepare(host.HandleValue(), nullptr, 0); }
    Bytes Project() const { return avitest::LoadFile(root.onDriveC("C:\\Windows\\Temp\\msp.tsm")); }

    bool pal_ = true;
    uphost::Host host;
    uphost::Format format;
};

TEST_F(SmartPlay, TheProjectFileHoldsTheTracksAsTheTablesLayThemOut)
{
    Start(true);
    const std::string a = WriteAvi("C:\\clips\\a.avi", 30);
    const std::string b = WriteAvi("C:\\clips\\b.avi", 30);
    const std::string x = WriteWave("C:\\clips\\x.wav", 120);
    const std::string y = WriteWave("C:\\clips\\y.wav", 60);
    ASSERT_EQ(OpenPlugin(), 1u);
    EXPECT_EQ(Add(upb::clipVideoSilent, a, 2, 12), 1u);  // its own audio silenced
    EXPECT_EQ(Add(upb::clipVideo, b, 0, 25), 1u);
    EXPECT_EQ(Add(upb::clipAudio, x, 0, 100), 1u);        // 100 frames at 0
    EXPECT_EQ(Add(upb::clipAudio, y, 0, 50), 1u);         // 50 frames at 100
    EXPECT_EQ(Prepare(), 1u);
    Golden g;
    // Frames 2 to 12 are stored as 2 and 11, and the silenced clip has levels 0 and 0 where the
    // plain one has 100 and 100.
    g.d(256).d(0).d(2).main(a, 2, 11, 0, 0).main(b, 0, 24, 100, 100);
    // The first clip's frames 0 to 99 put the second at position 100.
    g.d(0).d(2).audio(x, 0, 99, 0).audio(y, 0, 49, 100);
    g.d(0).d(0).d(1).d(0);
    EXPECT_EQ(Project(), g.b);

    // Prepared once, the timeline is empty again: an out of 0 stays 0, and a sequence without
    // audio ends with the six words after its last clip.
    EXPECT_EQ(Add(upb::clipVideo, a, 0, 0), 1u);
    EXPECT_EQ(Prepare(), 1u);
    Golden h;
    h.d(256).d(0).d(1).main(a, 0, 0, 100, 100).d(0).d(0).d(0).d(0).d(1).d(0);
    EXPECT_EQ(Project(), h.b);
}

TEST_F(SmartPlay, AudioClipsLieEndToEndEvenAfterOneThatFailed)
{
    Start(true);
    const std::string x = WriteWave("C:\\clips\\x.wav", 120);
    ASSERT_EQ(OpenPlugin(), 1u);
    // The file does not exist, yet its frames 10 to 39 still count: 39 - 10 + 1 = 30, which is
    // where the next clip lands.
    EXPECT_EQ(Add(upb::clipAudio, "C:\\clips\\missing.wav", 10, 40), 0u);
    EXPECT_EQ(Add(upb::clipAudio, x, 0, 20), 1u);
    // An unknown type adds no clip and does not move the audio position either.
    EXPECT_EQ(Add(7, x, 0, 20), 0u);  // no such type
    EXPECT_EQ(Prepare(), 1u);
    Golden g;
    g.d(256).d(0).d(0).d(0).d(1).audio(x, 0, 19, 30).d(0).d(0).d(1).d(0);
    EXPECT_EQ(Project(), g.b);
}

TEST_F(SmartPlay, PathsTooLongForTheLengthByteAreRefused)
{
    Start(true);
    // A path of 254 bytes fits the byte; one of 255 would read as the archive's escape and one of
    // 256 as 0, so both are refused before the engine sees them.
    const std::string folder = "C:\\clips\\" + std::string(120, 'f') + "\\" + std::string(100, 'g');
    std::filesystem::create_directories(root.onDriveC(folder));
    const std::string base = folder + "\\";
    for (auto [length, added] : {std::pair{254, 1u}, {255, 0u}, {256, 0u}}) {
        // The base is 231 bytes long and the extension 4, so a length of 254 needs a name of 19
        // letters. Spreading the length over two folders keeps each single name short enough for
        // the file system.
        const std::string path = base + std::string(length - base.size() - 4, 'c') + ".avi";
        ASSERT_EQ(path.size(), size_t(length));
        WriteAvi(path, 5);
        // Opening again in each round starts from an empty timeline and an audio position of 0.
        ASSERT_EQ(OpenPlugin(), 1u);
        EXPECT_EQ(Add(upb::clipVideo, path, 0, 5), added) << length;
        EXPECT_EQ(Prepare(), 1u);
        Golden g;
        g.d(256).d(0);
        // A refused path leaves no trace: the clip count is 0 and the rest of the file is that of
        // an empty timeline.
        if (added)
            g.d(1).main(path, 0, 4, 100, 100);
        else
            g.d(0);
        g.d(0).d(0).d(0).d(0).d(1).d(0);
        EXPECT_EQ(Project(), g.b) << length;
    }
}

TEST_F(SmartPlay, AProjectFileThatCannotBeMadeIsLeftOutAndTheTimelineEmptied)
{
    Start(true);
    const std::string a = WriteAvi("C:\\clips\\a.avi", 10);
    const std::string file = root.onDriveC("C:\\Windows\\Temp\\msp.tsm");
    // CreateFileA cannot open a folder for writing this way, so the write fails without any change
    // to access rights.
    std::filesystem::create_directories(file);  // a folder where the file would go
    ASSERT_EQ(OpenPlugin(), 1u);
    EXPECT_EQ(Add(upb::clipVideo, a, 0, 10), 1u);
    EXPECT_EQ(Prepare(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    std::filesystem::remove(file);
    // With the folder gone the same call succeeds, and the file shows no clip: the earlier Prepare
    // emptied the timeline although it wrote nothing.
    EXPECT_EQ(Prepare(), 1u);
    EXPECT_EQ(Project(), Golden().d(256).d(0).d(0).d(0).d(0).d(0).d(0).d(1).d(0).b);
}

TEST_F(SmartPlay, TheCapabilityAnswersTheBoardsCodes)
{
    Start(false);
    struct Case {
        // An after of 0 means that the code must come back as it was given; only the question with
        // code 0 has it filled in.
        DWORD fourcc, result, after;
    };
    const DWORD mzdv = mmioFOURCC('M', 'Z', 'D', 'V');
    // The lower-case mzdv is refused here, while the format cases below show upbOpen accepting it.
    for (const Case& c : {Case{0, 1, mzdv}, Case{mzdv, 1, mzdv}, Case{mmioFOURCC('k', 'v', 't', 'x'), 1, 0},
                          Case{mmioFOURCC('m', 'z', 'd', 'v'), 0, 0}, Case{mmioFOURCC('d', 'v', 's', 'd'), 0, 0}}) {
        upb::Capability capability{sizeof(upb::Capability), c.fourcc, {}};
        EXPECT_EQ(host.Plugin().getCapability(&capability), c.result) << std::hex << c.fourcc;
        EXPECT_EQ(capability.fourcc, c.after ? c.after : c.fourcc);
    }
}

// The formats by the board's lines: what upbOpen takes, and that a refusal leaves the clips
// collected before it where they were.
struct FormatCase {
    bool palBoard;
    DWORD fourcc;
    int width, height;
    WORD tag, channels;
    DWORD rate;
    WORD bits;
    // Both the answer expected from upbOpen and the choice between the two file sizes checked at
    // the end.
    DWORD accepted;
};

class SmartPlayFormats : public SmartPlay, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SmartPlayFormats, OpenChecksCodeSizeAndAudio)
{
    const FormatCase& c = GetParam();
    Start(c.palBoard);
    const std::string a = WriteAvi("C:\\clips\\a.avi", 10);
    // A good open and one clip come first, so that the open under test has something to empty or
    // to leave alone.
    ASSERT_EQ(OpenPlugin(), 1u);
    ASSERT_EQ(Add(upb::clipVideo, a, 0, 10), 1u);
    upb::VideoFormat video{sizeof(upb::VideoFormat), c.width, c.height, 24, c.fourcc, {}};
    // Only the four fields that the plug-in checks are replaced; the others keep the values of a
    // valid format.
    WAVEFORMATEX audio = uphost::MakeAudioFormat(format);
    audio.wFormatTag = c.tag;
    audio.nChannels = c.channels;
    audio.nSamplesPerSec = c.rate;
    audio.wBitsPerSample = c.bits;
    EXPECT_EQ(host.Plugin().open(host.HandleValue(), &video, &audio, 0), c.accepted);
    EXPECT_EQ(Prepare(), 1u);
    // An accepted open emptied the timeline, leaving nine words, 36 bytes. After a refusal the
    // clip is still there: one length byte, the 14 bytes of its path and 16 bytes of fields, 67 in
    // all.
    EXPECT_EQ(Project().size(), c.accepted ? 36u : 36u + 1 + a.size() + 16);
}

constexpr DWORD kKvtx = mmioFOURCC('k', 'v', 't', 'x');
// The accepted rows cover the three codes, the three rates and both wide widths. A refused row
// differs from a valid one in a single field, except 1024 by 576 on the 480-line board, where
// width and height are both wrong.
INSTANTIATE_TEST_SUITE_P(
    Boards, SmartPlayFormats,
    ::testing::Values(FormatCase{true, kKvtx, 720, 576, 1, 2, 48000, 16, 1},
                      FormatCase{true, mmioFOURCC('m', 'z', 'd', 'v'), 1024, 576, 1, 2, 44100, 16, 1},
                      FormatCase{true, mmioFOURCC('M', 'Z', 'D', 'V'), 720, 576, 1, 2, 32000, 16, 1},
                      FormatCase{true, mmioFOURCC('d', 'v', 's', 'd'), 720, 576, 1, 2, 48000, 16, 0},
                      FormatCase{true, kKvtx, 856, 576, 1, 2, 48000, 16, 0},
                      FormatCase{true, kKvtx, 720, 480, 1, 2, 48000, 16, 0},
                      FormatCase{false, kKvtx, 1024, 576, 1, 2, 48000, 16, 0},
                      FormatCase{false, kKvtx, 856, 480, 1, 2, 48000, 16, 1},
                      FormatCase{false, kKvtx, 720, 480, 3, 2, 48000, 16, 0},
                      FormatCase{false, kKvtx, 720, 480, 1, 1, 48000, 16, 0},
                      FormatCase{false, kKvtx, 720, 480, 1, 2, 22050, 16, 0},
                      FormatCase{false, kKvtx, 720, 480, 1, 2, 48000, 8, 0}));

}  // namespace
