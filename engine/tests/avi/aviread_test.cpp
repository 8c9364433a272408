// Reading DV AVI files: files FFmpeg wrote (frame counts, packets and PCM as FFmpeg reads them),
// the names and formats the reader accepts and refuses, index offsets, repeated frames,
// damaged chunks, reference AVIs with their records, source lists and spill files.
#include "AVIThread.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <windows.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace avitest;

// The tests compare box texts byte for byte, as one of these lines, a blank line and a Windows
// path. The first two are followed by the name given to OpenAvi, the third by the name of the
// source that was looked for.
constexpr char kNotAvi[] = "ＡＶＩファイルではありません。";
constexpr char kCannotUse[] = "このＡＶＩファイルは扱えません。";
constexpr char kSourceMissing[] = "参照元のファイルが見つかりません。";

// The tests share one reader and one frame size, which belong together: spec(), video() and
// frame() all work from frameBytes. Tests that check messages case by case make their own
// ScriptedMessageBoxes, which then receives the boxes in place of the member.
class AviReadTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.driveC() + "/clips");
        UseStandard(true);
    }
    // Puts PAL back, since the board adjustments outlive the fixture and an NTSC case would
    // otherwise carry over into the next test.
    void TearDown() override { enginetest::SetBoardAdjustments(1, 0); }

    // The board's standard, taken by the next media thread made.
    void UseStandard(bool pal)
    {
        enginetest::SetBoardAdjustments(pal ? 1 : 0, 0);
        // A new reader also drops whatever file the last one had open, so a loop over both
        // standards starts each case with nothing open.
        thread = std::make_unique<CAVIThread>();
        frameBytes = pal ? 144000 : 120000;
    }
    // One file has two names: linux() for the harness and FFmpeg, windows() for the reader, which
    // sees the test's root as drive C.
    std::string linux(const std::string& name) const { return root.driveC() + "/clips/" + name; }
    static std::string windows(const std::string& name) { return "C:\\clips\\" + name; }

    // Writes the file and opens it; the boxes shown on the way are in boxes.
    BOOL open(const std::string& name, const Bytes& file)
    {
        SaveFile(linux(name), file);
        return thread->OpenAvi(windows(name).c_str(), FALSE);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (auto& b : boxes.boxes())
            out.push_back(b.text);
        return out;
    }
    // A failed read comes back as an empty buffer, so one comparison tells both "refused" and
    // "wrong bytes". The buffer holds exactly one frame and ReadFrame is given no size, so the
    // reader itself must keep within it.
    Bytes frame(LONG i)
    {
        Bytes b(frameBytes);
        if (!thread->ReadFrame(i, b.data()))
            return {};
        return b;
    }
    // Starts from a file the current board accepts. The height has to follow the standard, because
    // a file of the other height is refused on opening.
    AviSpec spec() const
    {
        AviSpec s;
        s.pal = frameBytes == 144000;
        s.height = s.pal ? 576 : 480;
        return s;
    }
    // The seed stands for the picture: Frame() with the same size and seed gives the same bytes,
    // so a test can name the frame it expects by its seed alone.
    Entry video(unsigned seed) const { return Entry{"00db", Frame(frameBytes, seed)}; }

    // Declared before the reader and so destroyed after it: boxes shown while the reader closes
    // are still caught.
    win32test::ScriptedMessageBoxes boxes;
    std::unique_ptr<CAVIThread> thread;
    size_t frameBytes = 144000;
};

// ---- files FFmpeg wrote ----

struct FfmpegCase {
    bool pal;
    int rate;  // 0: video only
};

// FFmpeg is the independent witness here: its packet count, its copied video packets and its
// copied PCM must each match what the reader gives for the same file.
TEST_F(AviReadTest, FilesFfmpegWroteOpenWithItsCountsPacketsAndPcm)
{
    const FfmpegCase cases[] = {{true, 0}, {true, 48000}, {true, 44100}, {true, 32000}, {false, 0}, {false, 48000}, {false, 32000}};
    for (const FfmpegCase& c : cases) {
        SCOPED_TRACE(std::string(c.pal ? "PAL " : "NTSC ") + std::to_string(c.rate));
        UseStandard(c.pal);
        const std::string name = std::string(c.pal ? "pal" : "ntsc") + std::to_string(c.rate) + ".avi";
        const std::string path = linux(name);
        std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x" + std::string(c.pal ? "576:rate=25" : "480:rate=30000/1001");
        // The sine source has no end of its own, so it is cut at 0.3 s, just over the 7 frames of
        // video (7 / 25 = 0.28 s for PAL).
        if (c.rate)
            cmd += " -f lavfi -t 0.3 -i sine=frequency=440:sample_rate=" + std::to_string(c.rate);
        // DV at this size takes 4:2:0 chroma for PAL and 4:1:1 for NTSC; the encoder refuses the
        // wrong one.
        cmd += " -frames:v 7 -c:v dvvideo -pix_fmt " + std::string(c.pal ? "yuv420p" : "yuv411p");
        if (c.rate)
            cmd += " -c:a pcm_s16le -ac 2";
        cmd += " '" + path + "'";
        ASSERT_TRUE(RunCommand(cmd)) << cmd;

        std::string count;
        ASSERT_TRUE(RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
                            path + "'",
                        &count));
        ASSERT_TRUE(thread->OpenAvi(windows(name).c_str(), FALSE)) << testing::PrintToString(texts());
        EXPECT_EQ(thread->GetFrameCount(), std::stol(count));

        std::string packets;
        // Copied as raw video, the packets lie end to end without headers, so frame i starts at i
        // * frameBytes. The size check that follows keeps the comparisons within the string.
        ASSERT_TRUE(RunCommand("ffmpeg -v error -i '" + path + "' -map 0:v -c copy -f rawvideo -", &packets));
        ASSERT_EQ(packets.size(), frameBytes * thread->GetFrameCount());
        for (LONG i = 0; i < thread->GetFrameCount(); ++i) {
            const Bytes got = frame(i);
            ASSERT_EQ(got.size(), frameBytes) << i;
            EXPECT_EQ(0, std::memcmp(got.data(), packets.data() + i * frameBytes, frameBytes)) << "frame " << i;
        }

        EXPECT_EQ(thread->HasAudio(), c.rate != 0);
        EXPECT_EQ(thread->GetAudioRate(), static_cast<UINT>(c.rate));
        if (c.rate) {
            // The audio chunks the tables name hold exactly the PCM FFmpeg reads from the file.
            std::string pcm;
            ASSERT_TRUE(RunCommand("ffmpeg -v error -i '" + path + "' -map 0:a -c copy -f s16le -", &pcm));
            const Bytes file = LoadFile(path);
            std::string mine;
            for (LONG i = 0; i < thread->GetAudioChunkCount(); ++i) {
                // The table's offset points at the chunk's header, not its samples: the id is at
                // +0, the size at +4 and the PCM from +8. The size in the table must agree with
                // the one in the file.
                const DWORD at = thread->GetAudioChunkOffset(i);
                ASSERT_EQ(Get32(file, at + 4), thread->GetAudioChunkSize(i));
                mine.append(reinterpret_cast<const char*>(file.data() + at + 8), thread->GetAudioChunkSize(i));
            }
            // Without this, a reader that found no audio chunks would be comparing nothing.
            EXPECT_GT(thread->GetAudioChunkCount(), 0);
            EXPECT_EQ(mine, pcm);
        }
    }
    // Looks back over all the cases: no file FFmpeg wrote may raise a message.
    EXPECT_TRUE(boxes.boxes().empty());
}

// ---- names and formats ----

TEST_F(AviReadTest, NamesAreAcceptedByTheirEnding)
{
    const Bytes file = BuildAvi([&] { auto s = spec(); s.chunks = {video(1)}; return s; }());
    // Both names hold the same good bytes, so only the ending can decide. The capitals show that
    // case does not matter.
    SaveFile(linux("UPPER.AVI"), file);
    SaveFile(linux("clip.av"), file);
    // In order: a refused name leaves the open file alone; a missing file closes it.
    struct Case {
        std::string name;
        BOOL result;
        bool openAfter;
        std::vector<std::string> boxes;
    };
    // "xavi" has the right letters but no dot, so the dot counts as part of the ending. The good
    // file is opened again before the last case so that the empty name has something to close;
    // that close reports success and shows no box.
    const Case cases[] = {
        {windows("UPPER.AVI"), TRUE, true, {}},
        {windows("clip.av"), FALSE, true, {std::string(kNotAvi) + "\n\n" + windows("clip.av")}},
        {"xavi", FALSE, true, {std::string(kNotAvi) + "\n\nxavi"}},
        {windows("missing.avi"), FALSE, false, {}},
        {windows("UPPER.AVI"), TRUE, true, {}},
        {"", TRUE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32test::ScriptedMessageBoxes seen;
        EXPECT_EQ(thread->OpenAvi(c.name.c_str(), FALSE), c.result);
        std::vector<std::string> shown;
        for (auto& b : seen.boxes()) {
            shown.push_back(b.text);
            // Only the icon's bit is compared; the box may carry other style flags.
            EXPECT_EQ(b.style & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(thread->IsOpen(), c.openAfter);
        EXPECT_EQ(thread->GetFrameCount(), c.openAfter ? 1 : 0);
    }
}

TEST_F(AviReadTest, OnlyDvOfTheBoardsStandardOpens)
{
    struct Case {
        const char* what;
        bool palFile;
        const char* handler;
        const char* compression;
        bool opens;
    };
    // One DV code is enough, in the stream handler or in the format's compression, in capitals or
    // small letters. "other standard" keeps the DV codes and the PAL-sized chunk and changes only
    // the height, so the height alone gets it refused.
    const Case cases[] = {
        {"board's DV", true, "MZDV", "MZDV", true},
        {"dvsd by the handler", true, "dvsd", "XVID", true},
        {"DVSD by the format", true, "XVID", "DVSD", true},
        {"mzdv", true, "mzdv", "none", true},
        {"not DV", true, "XVID", "XVID", false},
        {"other standard", false, "MZDV", "MZDV", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32test::ScriptedMessageBoxes seen;
        AviSpec s = spec();
        s.height = c.palFile ? 576 : 480;
        s.handler = c.handler;
        s.compression = c.compression;
        s.chunks = {video(1)};
        EXPECT_EQ(open("format.avi", BuildAvi(s)), c.opens);
        std::vector<std::string> shown;
        for (auto& b : seen.boxes())
            shown.push_back(b.text);
        if (c.opens)
            EXPECT_TRUE(shown.empty());
        else
            EXPECT_EQ(shown, std::vector<std::string>{std::string(kCannotUse) + "\n\n" + windows("format.avi")});
        EXPECT_EQ(thread->IsOpen(), c.opens);
    }
}

// Each case spoils one thing in a file that would otherwise open, and must end in exactly one
// message with nothing left open.
TEST_F(AviReadTest, DamagedStructureIsRefusedWithTheMessage)
{
    AviSpec good = spec();
    good.chunks = {video(1), video(2)};
    const Bytes whole = BuildAvi(good);
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes notRiff = whole;
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes noIndex = whole;
    // The index is the last chunk: 8 bytes of header and 16 for each of the two entries, so 40
    // bytes come off and the file ends with its frames.
    noIndex.resize(whole.size() - (8 + 2 * 16));
    Bytes shortIndex = whole;
    // Takes off the last entry only; the index header still claims 32 bytes where 16 are left.
    shortIndex.resize(whole.size() - 16);
    AviSpec noVideo = spec();
    // Both streams are declared, but the only chunk belongs to the audio, so the index has nothing
    // for stream 0.
    noVideo.streams = 2;
    noVideo.chunks = {Entry{"01wb", Bytes(7680)}};
    AviSpec noAudioHeader = spec();
    noAudioHeader.chunks = {video(1)};
    Bytes twoStreamsOneList = BuildAvi(noAudioHeader);
    // The main header's chunk starts at 24, after the RIFF header and the list header of 12 bytes
    // each. With 8 bytes of chunk header and 24 bytes of fields before it, the stream count is at
    // 56.
    Set32(twoStreamsOneList, 24 + 8 + 24, 2);  // the main header's stream count
    // An index whose every entry points past the file's end (each read would fail).
    Bytes pastTheEnd = whole;
    // An entry is id, flags, offset and size, 4 bytes each, so the offset is 8 bytes in. For e = 0
    // this writes 24 bytes before the file's end, for e = 1 it writes 8 bytes before it. The value
    // stays positive as a signed number, so a test for negative offsets would not catch it.
    for (size_t e = 0; e < 2; ++e)
        Set32(pastTheEnd, whole.size() - (2 - e) * 16 + 8, uint32_t(0x7FFFFFF0));
    const Case cases[] = {
        {"not RIFF", notRiff},
        {"no index", noIndex},
        {"every entry past the end", pastTheEnd},
        {"index cut short", shortIndex},
        {"no video entries", BuildAvi(noVideo)},
        {"two streams, one list", twoStreamsOneList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32test::ScriptedMessageBoxes seen;
        EXPECT_FALSE(open("damaged.avi", c.file));
        ASSERT_EQ(seen.boxes().size(), 1u);
        EXPECT_EQ(seen.boxes()[0].text, std::string(kCannotUse) + "\n\n" + windows("damaged.avi"));
        EXPECT_FALSE(thread->IsOpen());
    }
}

// The header list is walked for an OpenDML header chunk by chunk: a stream list whose size
// counts the walk round past 4 GB back to the first list ends the walk (it went on for ever).
TEST_F(AviReadTest, AStreamListWhoseSizeWrapsEndsTheHeaderWalk)
{
    AviSpec s = spec();
    s.streams = 2;
    s.chunks = {video(1), Entry{"01wb", Bytes(7680)}};
    Bytes file = BuildAvi(s);
    // The first stream list follows the 56-byte main header, at 24 + 8 + 56 = 88. The second
    // follows it directly only if the first has an even size and so no pad byte, which is why the
    // size is checked before the sum is used.
    const uint32_t list1 = 24 + 8 + 56;
    const uint32_t size1 = Get32(file, list1 + 4);
    ASSERT_EQ(size1 % 2, 0u);
    const uint32_t list2 = list1 + 8 + size1;
    ASSERT_EQ(std::string(file.begin() + list2, file.begin() + list2 + 4), "LIST");
    Set32(file, list2 + 4, uint32_t(0) - 16 - size1);  // list2 + 8 + size = list1, modulo 2^32
    // The bad size does not make the file unusable: the walk must end and the frames still come
    // from the index.
    EXPECT_TRUE(open("wraps.avi", file));
    EXPECT_EQ(thread->GetFrameCount(), 1);
}

TEST_F(AviReadTest, TheWidthMarksWideFiles)
{
    struct Case {
        bool pal;
        uint32_t width;
        BOOL wide;
    };
    // Each standard has its own wide width, 1024 for PAL and 856 for NTSC. The other standard's
    // width does not count, so 856 in a PAL file and 1024 in an NTSC file are both normal.
    const Case cases[] = {{true, 1024, TRUE}, {true, 720, FALSE}, {true, 856, FALSE}, {false, 856, TRUE}, {false, 1024, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pal) + " " + std::to_string(c.width));
        UseStandard(c.pal);
        AviSpec s = spec();
        s.width = c.width;
        s.chunks = {video(1)};
        ASSERT_TRUE(open("wide.avi", BuildAvi(s)));
        EXPECT_EQ(thread->IsWide(), c.wide);
    }
}

// ---- index ----

TEST_F(AviReadTest, AbsoluteAndRelativeIndexesReadTheSameFrames)
{
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        AviSpec s = spec();
        // Index offsets may count from the start of the file or from the "movi" list. The reader
        // has to tell which, or every frame would be looked for in the wrong place.
        s.relativeIndex = relative;
        s.strhSize = 56;  // as FFmpeg writes it
        s.chunks = {video(1), video(2), video(3)};
        ASSERT_TRUE(open("index.avi", BuildAvi(s)));
        ASSERT_EQ(thread->GetFrameCount(), 3);
        EXPECT_EQ(frame(0), Frame(frameBytes, 1));
        EXPECT_EQ(frame(2), Frame(frameBytes, 3));
        // One past the last frame fails; it does not give the last frame again.
        EXPECT_TRUE(frame(3).empty());
    }
}

TEST_F(AviReadTest, ZeroSizeEntriesShowThePreviousFrameAgain)
{
    AviSpec s = spec();
    // Entries 2 and 3 both stand for entry 1, so a repeat may follow another repeat and must go
    // back to the last real frame.
    s.chunks = {Repeat(), video(1), Repeat(), Repeat(), video(2)};
    ASSERT_TRUE(open("repeat.avi", BuildAvi(s)));
    ASSERT_EQ(thread->GetFrameCount(), 5);
    // A repeat with nothing before it points at the file's first bytes, which are no frame.
    EXPECT_TRUE(frame(0).empty());
    EXPECT_EQ(frame(1), Frame(frameBytes, 1));
    EXPECT_EQ(frame(2), Frame(frameBytes, 1));
    EXPECT_EQ(frame(3), Frame(frameBytes, 1));
    EXPECT_EQ(frame(4), Frame(frameBytes, 2));
    // Read again after frame 4, whose picture is the latest one loaded: a repeat must go by its
    // place in the index, not by what was read last.
    EXPECT_EQ(frame(3), Frame(frameBytes, 1));

    // The cache belongs to one file: another file's repeats read their own frames.
    CAVIThread other;
    AviSpec t = spec();
    t.chunks = {video(7), Repeat()};
    SaveFile(linux("other.avi"), BuildAvi(t));
    ASSERT_TRUE(other.OpenAvi(windows("other.avi").c_str(), FALSE));
    Bytes b(frameBytes);
    ASSERT_TRUE(other.ReadFrame(1, b.data()));
    EXPECT_EQ(b, Frame(frameBytes, 7));
    EXPECT_EQ(frame(2), Frame(frameBytes, 1));
}

TEST_F(AviReadTest, ChunksOfAnotherSizeThanAFrameAreNotHandedOn)
{
    // A damaged chunk must not fill more than the caller's one frame, nor pass for a frame.
    AviSpec s = spec();
    // The chunk is 4096 bytes too long while its index entry claims one frame, so the reader must
    // look at the size in the chunk's own header before it fills the buffer.
    Entry big = video(2);
    big.data.resize(frameBytes + 4096);
    big.indexSize = static_cast<int32_t>(frameBytes);  // the index believes it is a frame
    Entry small = video(3);
    small.data.resize(frameBytes - 8);
    // A record too long to count as a reference (a spill path of 260 bytes or more).
    Entry longRecord{"00db", RefRecord(0, 0, "C:\\" + std::string(262, 'p') + ".000")};
    s.chunks = {video(1), big, small, longRecord, video(4)};
    ASSERT_TRUE(open("sizes.avi", BuildAvi(s)));
    // Bad chunks keep their numbers. Dropping them would move later frames forward, and frame 4
    // would no longer be the one with seed 4.
    ASSERT_EQ(thread->GetFrameCount(), 5);
    EXPECT_FALSE(thread->IsReferenceAvi());
    EXPECT_EQ(frame(0), Frame(frameBytes, 1));
    EXPECT_TRUE(frame(1).empty());
    EXPECT_TRUE(frame(2).empty());
    EXPECT_TRUE(frame(3).empty());
    EXPECT_EQ(frame(4), Frame(frameBytes, 4));
}

TEST_F(AviReadTest, OnlyStereoSixteenBitPcmAtTheThreeRatesIsAudio)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        BOOL hasAudio;
    };
    const Case cases[] = {{2, 48000, 16, TRUE}, {2, 44100, 16, TRUE}, {2, 32000, 16, TRUE}, {1, 48000, 16, FALSE},
                          {0, 48000, 16, FALSE}, {4, 32000, 16, FALSE}, {2, 48000, 8, FALSE}, {2, 22050, 16, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.rate) + " " + std::to_string(c.bits));
        AviSpec s = spec();
        s.streams = 2;
        s.channels = c.channels;
        s.rate = c.rate;
        s.bits = c.bits;
        // 1920 samples of 4 bytes are the 7680 bytes of the one audio chunk.
        s.audioLength = 1920;
        s.chunks = {video(1), Entry{"01wb", Bytes(7680)}};
        ASSERT_TRUE(open("audio.avi", BuildAvi(s)));
        EXPECT_EQ(thread->HasAudio(), c.hasAudio);
        // The source rate is reported even when the format is refused as audio, such as 22050. The
        // chunk table and the byte total are filled in those cases too, so only HasAudio tells
        // whether the sound can be used.
        EXPECT_EQ(thread->GetSourceAudioRate(), c.rate);
        EXPECT_EQ(thread->GetAudioChunkCount(), 1);
        EXPECT_EQ(thread->GetTotalAudioBytes(), 1920u * 4);
        EXPECT_EQ(frame(0), Frame(frameBytes, 1));
    }
}

TEST_F(AviReadTest, FilesThatGoOnPastTheirIndexAreRefused)
{
    // Frames beyond the first RIFF are listed only by the extended indexes, which this reader
    // does not read: opening such a file with the first part's count would lose them silently.
    auto odml = [](uint32_t frames) {
        Bytes body, dmlh;
        Put32(dmlh, frames);
        dmlh.resize(248, 0);
        PutChunk(body, "dmlh", dmlh);
        Bytes list;
        PutList(list, "odml", body);
        return list;
    };
    Bytes avix;
    PutId(avix, "RIFF");
    // The size covers the form type (4 bytes) and an empty "movi" list (8 bytes of header and 4 of
    // type). A second RIFF is refused even with no frames in it.
    Put32(avix, 4 + 12);
    PutId(avix, "AVIX");
    PutList(avix, "movi", {});
    struct Case {
        const char* what;
        Bytes hdrlExtra;
        Bytes afterRiff;
        bool opens;
    };
    // The file's own index lists two frames. A header total of 3 means that one lies elsewhere, so
    // the file is refused; a total of 2 agrees and it opens.
    const Case cases[] = {
        {"second RIFF", {}, avix, false},
        {"more frames in the OpenDML header", odml(3), {}, false},
        {"OpenDML header of the same count", odml(2), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32test::ScriptedMessageBoxes seen;
        AviSpec s = spec();
        s.hdrlExtra = c.hdrlExtra;
        s.afterRiff = c.afterRiff;
        s.chunks = {video(1), video(2)};
        EXPECT_EQ(open("odml.avi", BuildAvi(s)), c.opens);
        EXPECT_EQ(seen.boxes().size(), c.opens ? 0u : 1u);
        if (c.opens) {
            EXPECT_EQ(thread->GetFrameCount(), 2);
        }
    }
}

// RIFF chunks are padded to an even length, but some files leave the pad out. After the 3-byte
// chunk the next header is 12 bytes on with the pad and 11 without, and the walk must find "movi"
// both ways.
TEST_F(AviReadTest, OddChunksBeforeTheFramesAreSkippedWithOrWithoutTheirPad)
{
    for (bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "padded" : "unpadded");
        AviSpec s = spec();
        PutChunk(s.beforeMovi, "JUNK", Bytes(3, 0), pad);
        PutChunk(s.beforeMovi, "JUNK", Bytes(5, 0), pad);
        s.chunks = {video(1)};
        ASSERT_TRUE(open("odd.avi", BuildAvi(s)));
        EXPECT_EQ(frame(0), Frame(frameBytes, 1));
    }
}

TEST_F(AviReadTest, PartialReadsDeliverTheHeadOfEachFrame)
{
    AviSpec s = spec();
    s.chunks = {video(1), video(2)};
    ASSERT_TRUE(open("partial.avi", BuildAvi(s)));
    // These switches are static and act on every reader, so partial reading is turned off again
    // before the result is checked: a failed ASSERT leaves the test at once and would leave it on
    // for the tests after it.
    CAVIThread::s_bPartialRead = TRUE;
    CAVIThread::s_nPartialSkip = 80;
    CAVIThread::s_nPartialBytes = 400;
    Bytes b(400);
    const BOOL ok = thread->ReadFrame(1, b.data());
    CAVIThread::s_bPartialRead = FALSE;
    ASSERT_TRUE(ok);
    const Bytes whole = Frame(frameBytes, 2);
    // Skipping 80 bytes and taking 400 gives bytes 80 to 479 of the frame.
    EXPECT_EQ(b, Bytes(whole.begin() + 80, whole.begin() + 480));
}

// ---- reference AVIs ----

class RefAviTest : public AviReadTest {
protected:
    // A source AVI of frames with the given seeds; the offsets of its chunk headers.
    std::vector<uint32_t> source(const std::string& name, std::vector<unsigned> seeds)
    {
        AviSpec s = spec();
        for (unsigned seed : seeds)
            s.chunks.push_back(video(seed));
        const Bytes file = BuildAvi(s);
        SaveFile(linux(name), file);
        std::vector<uint32_t> offsets;
        // The index ends the file, so it is found from the back: for three frames it starts 8 + 48
        // = 56 bytes before the end, and entry i's offset field is at idx1 + 8 + 16 * i + 8.
        const size_t idx1 = file.size() - 8 - 16 * seeds.size();
        for (size_t i = 0; i < seeds.size(); ++i)
            offsets.push_back(Get32(file, idx1 + 8 + i * 16 + 8));
        return offsets;
    }
    Entry ref(uint32_t offset, uint32_t frame, const std::string& name) const
    {
        return Entry{"00db", RefRecord(offset, frame, name)};
    }
};

TEST_F(RefAviTest, RecordsReadTheirSourcesFrames)
{
    const auto a = source("a.avi", {10, 11, 12});
    const auto b = source("b.avi", {20, 21});
    AviSpec s = spec();
    // 0x10 is AVIF_HASINDEX without AVIF_WASCAPTUREFILE (0x10000): the file does not count as an
    // own capture, so the reader goes through every record.
    s.flags = 0x10;
    s.chunks = {ref(a[2], 2, windows("a.avi")), video(5), ref(b[0], 0, windows("b.avi")), ref(a[0], 0, windows("a.avi"))};
    ASSERT_TRUE(open("ref.avi", BuildAvi(s))) << testing::PrintToString(texts());
    EXPECT_TRUE(thread->IsReferenceAvi());
    ASSERT_EQ(thread->GetFrameCount(), 4);
    EXPECT_EQ(frame(0), Frame(frameBytes, 12));
    EXPECT_EQ(frame(1), Frame(frameBytes, 5));
    EXPECT_EQ(frame(2), Frame(frameBytes, 20));
    EXPECT_EQ(frame(3), Frame(frameBytes, 10));
    // Frames 0 and 3 name the same source with another between them and must share one open file.
    // A real frame has no source and gives null.
    EXPECT_EQ(thread->GetRefSourceFile(0), thread->GetRefSourceFile(3));
    EXPECT_NE(thread->GetRefSourceFile(0), thread->GetRefSourceFile(2));
    EXPECT_EQ(thread->GetRefSourceFile(1), nullptr);

    CString name;
    // The result is the frame's number within its source, and the name comes back through the
    // second argument. Real frames and numbers past the end both give -1.
    EXPECT_EQ(thread->GetRefSource(0, name), 2);
    EXPECT_EQ(std::string(name), windows("a.avi"));
    EXPECT_EQ(thread->GetRefSource(2, name), 0);
    EXPECT_EQ(std::string(name), windows("b.avi"));
    EXPECT_EQ(thread->GetRefSource(1, name), -1);  // a real frame
    EXPECT_EQ(thread->GetRefSource(9, name), -1);
}

TEST_F(RefAviTest, SourceListsMapRunsOfFrames)
{
    const auto a = source("a.avi", {10, 11, 12});
    const auto b = source("b.avi", {20, 21});
    AviSpec s = spec();
    s.chunks = {ref(a[1], 1, windows("a.avi")), ref(a[2], 2, windows("a.avi")), ref(b[1], 1, windows("b.avi")),
                ref(a[0], 0, windows("a.avi"))};
    // The records name nothing that exists: the lists alone must place the frames.
    for (Entry& e : s.chunks)
        std::memcpy(e.data.data() + 16, "C:\\gone\\", 8);
    // The lists are laid over the index in order, as runs of 2, 1 and 1 entries. a.avi needs a
    // second list because b.avi's frame comes between its runs.
    s.afterIndex = RefiList(windows("a.avi"), {a[1], a[2]});
    const Bytes tail = RefiList(windows("b.avi"), {b[1]});
    s.afterIndex.insert(s.afterIndex.end(), tail.begin(), tail.end());
    const Bytes last = RefiList(windows("a.avi"), {a[0]});
    s.afterIndex.insert(s.afterIndex.end(), last.begin(), last.end());
    ASSERT_TRUE(open("lists.avi", BuildAvi(s))) << testing::PrintToString(texts());
    EXPECT_EQ(frame(0), Frame(frameBytes, 11));
    EXPECT_EQ(frame(1), Frame(frameBytes, 12));
    EXPECT_EQ(frame(2), Frame(frameBytes, 21));
    EXPECT_EQ(frame(3), Frame(frameBytes, 10));
}

TEST_F(RefAviTest, BrokenReferencesAreRefused)
{
    const auto a = source("a.avi", {10, 11});
    struct Case {
        const char* what;
        std::vector<Entry> chunks;
        Bytes afterIndex;
        std::vector<std::string> boxes;
    };
    Entry noNul = ref(a[0], 0, windows("a.avi"));
    // Every zero from the name's start on is overwritten, so the name runs to the end of the chunk
    // and the reader must stop there.
    for (size_t i = 16; i < noNul.data.size(); ++i)
        if (noNul.data[i] == 0)
            noNul.data[i] = 'x';
    Entry notRef = ref(a[0], 0, windows("a.avi"));
    // Spoils the tag at the record's start; the offset and name behind it are still good.
    std::memcpy(notRef.data.data(), "FER ", 4);
    // A missing source gives two boxes, in this order: first the source that was not found, then
    // the AVI that cannot be used for that reason.
    const std::string missing = std::string(kSourceMissing) + "\n\n" + windows("nowhere.avi");
    const std::string cannot = std::string(kCannotUse) + "\n\n" + windows("broken.avi");
    // The lists must cover the index exactly: two offsets for one entry are refused, and so is one
    // offset for two. A list name of 303 characters does not fit a Windows path of 260, and one
    // whose stated size is just its letters has no room for the closing zero.
    const Case cases[] = {
        {"missing source", {ref(a[0], 0, windows("nowhere.avi"))}, {}, {missing, cannot}},
        {"name without its end", {noNul}, {}, {cannot}},
        {"not a record", {notRef}, {}, {cannot}},
        {"list longer than the index", {ref(a[0], 0, windows("a.avi"))}, RefiList(windows("a.avi"), {a[0], a[1]}), {cannot}},
        {"list shorter than the index", {ref(a[0], 0, windows("a.avi")), ref(a[1], 1, windows("a.avi"))},
         RefiList(windows("a.avi"), {a[0]}), {cannot}},
        {"list name longer than a path", {ref(a[0], 0, windows("a.avi"))},
         RefiList("C:\\" + std::string(300, 'n'), {a[0]}), {cannot}},
        {"list name without its end", {ref(a[0], 0, windows("a.avi"))},
         RefiList(windows("a.avi"), {a[0]}, static_cast<int32_t>(windows("a.avi").size())), {cannot}},
        {"list source missing", {ref(a[0], 0, windows("a.avi"))}, RefiList(windows("nowhere.avi"), {a[0]}), {missing, cannot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win32test::ScriptedMessageBoxes seen;
        AviSpec s = spec();
        s.chunks = c.chunks;
        s.afterIndex = c.afterIndex;
        EXPECT_FALSE(open("broken.avi", BuildAvi(s)));
        std::vector<std::string> shown;
        for (auto& b : seen.boxes())
            shown.push_back(b.text);
        EXPECT_EQ(shown, c.boxes);
        EXPECT_FALSE(thread->IsOpen());
    }
}

TEST_F(RefAviTest, FramesOfASourceThatAreNoFramesFailToRead)
{
    AviSpec src = spec();
    src.streams = 2;
    src.chunks = {video(1), Entry{"01wb", Bytes(7680)}};
    const Bytes file = BuildAvi(src);
    SaveFile(linux("a.avi"), file);
    // The audio entry is the last 16 bytes of the file and the video entry the 16 before it; the
    // offset is 8 bytes into each.
    const uint32_t audioAt = Get32(file, file.size() - 16 + 8);
    const uint32_t videoAt = Get32(file, file.size() - 32 + 8);
    AviSpec s = spec();
    s.chunks = {ref(videoAt, 0, windows("a.avi")), ref(audioAt, 1, windows("a.avi"))};
    // Opening succeeds because the source exists. That the second record points at an audio chunk
    // comes out only when the frame is read.
    ASSERT_TRUE(open("ref.avi", BuildAvi(s)));
    EXPECT_EQ(frame(0), Frame(frameBytes, 1));
    EXPECT_TRUE(frame(1).empty());
}

TEST_F(RefAviTest, SpillFilesOfOwnCapturesAreMappedWithoutReadingEachRecord)
{
    // The last argument is the first frame's seed: cap.000 holds seeds 40 to 42 and cap.001 holds
    // 50 and 51.
    SaveFile(linux("cap.000"), SpillFile(frameBytes, 3, 40));
    SaveFile(linux("cap.001"), SpillFile(frameBytes, 2, 50));
    EXPECT_EQ(CAVIThread::FramesInFile(windows("cap.000").c_str()), 3u);
    AviSpec s = spec();
    // Only the first record of each spill file is read; the others are not even records.
    Entry junk{"00db", Bytes(RefRecord(0, 0, windows("cap.000")).size(), 'j')};
    // Entry 0 names cap.000, whose size gives 3 frames, so entries 1 and 2 are mapped unread. The
    // next record read is entry 3, and cap.001 with its 2 frames covers entry 4 as well.
    s.chunks = {ref(0, 0, windows("cap.000")), junk, junk, ref(0, 0, windows("cap.001")), junk};
    ASSERT_TRUE(open("cap.avi", BuildAvi(s))) << testing::PrintToString(texts());
    ASSERT_EQ(thread->GetFrameCount(), 5);
    EXPECT_EQ(frame(0), Frame(frameBytes, 40));
    EXPECT_EQ(frame(2), Frame(frameBytes, 42));
    EXPECT_EQ(frame(3), Frame(frameBytes, 50));
    EXPECT_EQ(frame(4), Frame(frameBytes, 51));

    // A file this system did not capture has every record read.
    s.flags = 0x10;
    win32test::ScriptedMessageBoxes seen;
    // The same chunks without the capture flag: entry 1 is now read as a record and fails.
    EXPECT_FALSE(open("foreign.avi", BuildAvi(s)));
    // An AVI named as a source is never taken for a spill file.
    s.flags = 0x10010;
    // a.avi is long enough to pass for two spill records, so the file's size cannot tell the two
    // kinds apart.
    source("a.avi", {60, 61});
    s.chunks = {ref(0, 0, windows("a.avi")), junk};
    EXPECT_FALSE(open("notspill.avi", BuildAvi(s)));
}

TEST_F(RefAviTest, OwnCapturesMovedWithTheirSpillFilesStillOpen)
{
    std::filesystem::create_directories(root.driveC() + "/moved");
    SaveFile(root.driveC() + "/moved/cap.000", SpillFile(frameBytes, 2, 70));
    AviSpec s = spec();
    // A spill file is a row of records of 8 bytes and one frame, so the second starts at
    // frameBytes + 8. The folder named here does not exist; cap.000 lies beside the AVI instead.
    s.chunks = {ref(0, 0, "C:\\old\\place\\cap.000"), ref(frameBytes + 8, 1, "C:\\old\\place\\cap.000")};
    const Bytes own = BuildAvi(s);
    SaveFile(root.driveC() + "/moved/cap.avi", own);
    ASSERT_TRUE(thread->OpenAvi("C:\\moved\\cap.avi", FALSE)) << testing::PrintToString(texts());
    EXPECT_EQ(frame(1), Frame(frameBytes, 71));

    // Without the capture flag the reader does not look beside the AVI, and the message gives the
    // source's path as the record has it.
    s.flags = 0x10;
    SaveFile(root.driveC() + "/moved/other.avi", BuildAvi(s));
    win32test::ScriptedMessageBoxes seen;
    EXPECT_FALSE(thread->OpenAvi("C:\\moved\\other.avi", FALSE));
    ASSERT_FALSE(seen.boxes().empty());
    EXPECT_EQ(seen.boxes()[0].text, std::string(kSourceMissing) + "\n\nC:\\old\\place\\cap.000");
}

TEST_F(RefAviTest, FramesInFileCountsWholeRecords)
{
    const size_t record = frameBytes + 8;
    const struct {
        size_t size;
        DWORD frames;
    } cases[] = {{0, 0}, {record - 1, 0}, {record, 1}, {3 * record + 65535, 3}};
    for (auto& c : cases) {
        SaveFile(linux("spill.000"), Bytes(c.size));
        EXPECT_EQ(CAVIThread::FramesInFile(windows("spill.000").c_str()), c.frames) << c.size;
    }
    // A missing file gives 0, the same as an empty one, so the count alone does not show whether
    // the file exists.
    EXPECT_EQ(CAVIThread::FramesInFile(windows("none.000").c_str()), 0u);
}

}  // namespace
