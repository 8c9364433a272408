// Tapes: the generated programme read in any order, DV files (raw DV and DV AVI), and what is
// recorded onto a tape.
#include "dvtest.h"

#include <dvworld/dvaudio.h>
#include <dvworld/tape.h>

#include <cstring>
#include <fstream>

using namespace dvtest;
using namespace dvworld;
namespace dv = softcodec::dv;

namespace {

// Every file these tests touch lies under the machine root. Generated tapes supply the frames,
// which are written out as raw DV, as AVI or as a recording and then read back and compared with
// the frames that went in. A generated tape gives the same bytes for the same settings, so a
// second instance can stand for the first.
class Tapes : public win32test::MachineRootTest
{
protected:
    std::filesystem::path Path(const char* name) const { return std::filesystem::path(root.path()) / name; }

    // Reads frames 0 to count - 1 in ascending order into buffers sized for the tape's standard. A
    // failed read is reported, but its entry stays in the result, so an index is still the frame
    // number.
    static std::vector<std::vector<uint8_t>> Frames(TapeSource& tape, int count)
    {
        std::vector<std::vector<uint8_t>> frames(size_t(count), std::vector<uint8_t>(FrameBytes(tape.standard())));
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(tape.ReadFrame(i, frames[size_t(i)].data()));
        return frames;
    }

    // RIFF sizes are little-endian; taking the bytes out by shifts keeps them so whatever the
    // host's byte order.
    static void Put32(std::ofstream& out, uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    }
    // A type-2 DV AVI: "00dc" chunks in movi, with a "01wb" audio chunk among them and a JUNK
    // chunk before, as capture programs write them; the second half of the frames in an AVIX
    // part of its own.
    void WriteAvi(const std::filesystem::path& path, const std::vector<std::vector<uint8_t>>& frames)
    {
        std::ofstream out(path, std::ios::binary);
        // Writes one top-level RIFF part holding frames first to last - 1. The body is built in
        // memory first because its size has to stand in front of it.
        auto riff = [&](const char* form, size_t first, size_t last, bool header) {
            std::vector<uint8_t> body;
            // Appends one chunk to whatever body holds at the moment: id, 32-bit little-endian
            // size, data, and a zero byte after an odd length. The size leaves the padding out:
            // the 7 bytes of JUNK are announced as 7 but take 8 + 7 + 1 = 16 bytes.
            auto chunk = [&](const char* id, const uint8_t* data, size_t n) {
                body.insert(body.end(), id, id + 4);
                for (int i = 0; i < 4; ++i)
                    body.push_back(uint8_t(n >> (8 * i)));
                body.insert(body.end(), data, data + n);
                if (n & 1)
                    body.push_back(0);
            };
            // The odd length is what matters here: a reader that forgets the padding byte looks
            // for the following LIST one byte too early.
            if (header) {
                const uint8_t junk[7] = {};
                chunk("JUNK", junk, sizeof junk);
            }
            // The chunk helper writes only to body, so the list under construction is swapped in
            // for the loop and swapped out again afterwards. What body held before, the JUNK
            // chunk, waits in movi meanwhile and ends up in front of the LIST.
            std::vector<uint8_t> movi = {'m', 'o', 'v', 'i'};
            std::swap(body, movi);
            for (size_t i = first; i < last; ++i) {
                chunk("00dc", frames[i].data(), frames[i].size());
                const uint8_t pcm[6] = {1, 2, 3, 4, 5, 6};
                chunk("01wb", pcm, sizeof pcm);
            }
            std::swap(body, movi);
            chunk("LIST", movi.data(), movi.size());
            out.write("RIFF", 4);
            // The size counts the four bytes of the form type and the body, but not the "RIFF" id
            // and the size field themselves.
            Put32(out, uint32_t(body.size() + 4));
            out.write(form, 4);
            out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        };
        // Ten frames are split into 0 to 4 here and 5 to 9 in the AVIX part. Neither part has a
        // header list or an index, so a reader has to find the frames by walking the chunks.
        riff("AVI ", 0, frames.size() / 2, true);
        riff("AVIX", frames.size() / 2, frames.size(), false);
    }
};

TEST_F(Tapes, GeneratedFramesAreTheSameInAnyOrder)
{
    for (Standard standard : {Standard::Pal, Standard::Ntsc}) {
        SCOPED_TRACE(standard == Standard::Pal ? "PAL" : "NTSC");
        // Starting one second before the full hour makes the 80 compared frames cross it, at frame
        // 25 in PAL and frame 30 in NTSC, so seconds, minutes and hours all carry.
        const GeneratedTapeSettings settings{standard, 48000, {0, 59, 59, 0}, true, 200};
        auto inOrder = MakeGeneratedTape(settings);
        const auto frames = Frames(*inOrder, 80);
        auto jumping = MakeGeneratedTape(settings);
        std::vector<uint8_t> frame(FrameBytes(standard));
        // Mixes long jumps, single steps backwards (41, 40, 39) and a step forwards (12, 13), so a
        // frame that depended on the one read before it would differ from the sequential run.
        for (int n : {77, 3, 41, 40, 39, 0, 66, 79, 12, 13}) {
            ASSERT_TRUE(jumping->ReadFrame(n, frame.data()));
            EXPECT_EQ(frame, frames[size_t(n)]) << n;
            EXPECT_EQ(dv::ReadTimecode(frame.data(), standard), jumping->TimecodeAt(n)) << n;
        }
    }
    // 525/60 drop frame: the minute after 00:00:59;29 starts at frame 2, a tenth minute at 0.
    auto tape = MakeGeneratedTape({Standard::Ntsc, 48000, {0, 0, 59, 29}, true, 10});
    EXPECT_EQ(tape->TimecodeAt(1), (Timecode{0, 1, 0, 2, true}));
    tape = MakeGeneratedTape({Standard::Ntsc, 48000, {0, 9, 59, 29}, true, 10});
    EXPECT_EQ(tape->TimecodeAt(1), (Timecode{0, 10, 0, 0, true}));
}

TEST_F(Tapes, DvFilesGiveTheirFramesRawAndInAvi)
{
    auto source = MakeGeneratedTape({Standard::Pal, 48000, {2, 0, 0, 0}, false, 10});
    const auto frames = Frames(*source, 10);
    {
        // The inner scope closes the stream, so all ten frames are in the file before it is opened
        // for reading.
        std::ofstream raw(Path("take.dv"), std::ios::binary);
        for (const auto& f : frames)
            raw.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    WriteAvi(Path("take.avi"), frames);
    for (const char* name : {"take.dv", "take.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto file = OpenDvFile(Path(name), &error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->standard(), Standard::Pal);
        ASSERT_EQ(file->Frames(), 10);
        std::vector<uint8_t> frame(144000);
        for (int n = 0; n < 10; ++n) {
            ASSERT_TRUE(file->ReadFrame(n, frame.data()));
            EXPECT_EQ(frame, frames[size_t(n)]);
        }
        EXPECT_EQ(file->TimecodeAt(9), (Timecode{2, 0, 0, 9}));
    }
    // The temporary stream is closed at the end of this statement, before the file is opened
    // below.
    std::ofstream(Path("text.dv")) << "not a frame";
    std::string error;
    EXPECT_FALSE(OpenDvFile(Path("text.dv"), &error));
    // The message has to name the file. The last call passes no error string, which is optional.
    EXPECT_NE(error.find("text.dv"), std::string::npos);
    EXPECT_FALSE(OpenDvFile(Path("missing.avi")));
}

TEST_F(Tapes, RecordingsStayOnTheTapeAndLeaveItsSourceAlone)
{
    auto source = MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50});
    std::vector<uint8_t> other(144000), frame(144000), before(144000);
    auto recordedSource = MakeGeneratedTape({Standard::Pal, 48000, {7, 0, 0, 0}, false, 50});
    // Frame 3 of a tape that starts at 07:00:00:00 carries 07:00:00:03, which cannot be mistaken
    // for the 00:00:00:20 of the position it is recorded over.
    ASSERT_TRUE(recordedSource->ReadFrame(3, other.data()));
    const auto recording = Path("tapes/DV1-generated.dv");
    {
        // This tape lives only in the inner scope, so the later one can know of the recording only
        // through the file.
        Tape tape(MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50}), recording);
        ASSERT_TRUE(tape.ReadFrame(20, before.data()));
        EXPECT_FALSE(tape.Recorded(20));
        ASSERT_TRUE(tape.Record(20, other.data()));
        // The tape has 50 frames, positions 0 to 49, so 50 is the first one outside.
        EXPECT_FALSE(tape.Record(50, other.data())) << "past the end";
        std::vector<uint8_t> ntsc(120000);
        EXPECT_FALSE(tape.Record(21, ntsc.data())) << "not a frame of the tape";
    }
    // A tape of the same name later: what was recorded is there, the rest as it was.
    Tape tape(std::move(source), recording);
    EXPECT_TRUE(tape.Recorded(20));
    ASSERT_TRUE(tape.ReadFrame(20, frame.data()));
    EXPECT_EQ(frame, other);
    // The timecode comes from the recorded frame, not from the position; the neighbour at 19 still
    // counts with the programme.
    EXPECT_EQ(tape.TimecodeAt(20), (Timecode{7, 0, 0, 3}));
    ASSERT_TRUE(tape.ReadFrame(19, frame.data()));
    EXPECT_EQ(tape.TimecodeAt(19), (Timecode{0, 0, 0, 19}));
}

// A tape recorded only part of its length: beyond the programme nothing is there (no frame, no
// timecode) until something is recorded onto it, which stays when the tape comes again.
TEST_F(Tapes, BeyondItsRecordedPartATapeIsBlankUntilRecordedOnto)
{
    std::vector<uint8_t> frame(144000), other(144000);
    ASSERT_TRUE(MakeGeneratedTape({Standard::Pal, 48000, {7, 0, 0, 0}, false, 50})->ReadFrame(0, other.data()));
    const auto recording = Path("tapes/part.dv");
    {
        // The last argument is the recorded length: positions 0 to 19 hold the programme and 20 is
        // the first blank one, although the source could supply 50.
        Tape tape(MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50}), recording, 20);
        EXPECT_EQ(tape.RecordedFrames(), 20);
        EXPECT_NE(tape.Describe().find("recorded up to frame 20"), std::string::npos) << tape.Describe();
        EXPECT_FALSE(tape.Blank(19));
        EXPECT_TRUE(tape.ReadFrame(19, frame.data()));
        EXPECT_EQ(tape.TimecodeAt(19), (Timecode{0, 0, 0, 19}));
        // The first blank position, one in the middle and the last on the tape.
        for (int64_t p : {20, 30, 49}) {
            SCOPED_TRACE(p);
            EXPECT_TRUE(tape.Blank(p));
            EXPECT_FALSE(tape.ReadFrame(p, frame.data()));
            EXPECT_FALSE(tape.ReadControl(p, frame.data()));
            EXPECT_FALSE(tape.TimecodeAt(p));
        }
        ASSERT_TRUE(tape.Record(30, other.data())) << "blank tape takes a recording";
    }
    // The same recorded length of 20 is given again, so position 30 is readable only because of
    // the recording file.
    Tape tape(MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50}), recording, 20);
    EXPECT_FALSE(tape.Blank(30));
    ASSERT_TRUE(tape.ReadFrame(30, frame.data()));
    EXPECT_EQ(frame, other);
    EXPECT_EQ(tape.TimecodeAt(30), (Timecode{7, 0, 0, 0}));
    // Recording at 30 must not turn the gap from 20 to 29 into recorded tape, nor anything after
    // it.
    EXPECT_TRUE(tape.Blank(29) && tape.Blank(31)) << "only what was recorded";

    // Without a recorded length the whole programme counts as recorded. A length of 0, as for the
    // empty tape below, is a value of its own and means blank from the first frame.
    Tape whole(MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50}), Path("tapes/whole.dv"));
    EXPECT_FALSE(whole.Blank(49));
    EXPECT_EQ(whole.RecordedFrames(), 50);
    EXPECT_EQ(whole.Describe().find("blank"), std::string::npos);
    Tape empty(MakeGeneratedTape({Standard::Pal, 48000, {}, false, 50}), Path("tapes/empty.dv"), 0);
    EXPECT_TRUE(empty.Blank(0));
}

}  // namespace
