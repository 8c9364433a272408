// The project reader: the smart playback data and projects of three versions, the kinds of
// clips, levels by the clips that were added, and files that end early or claim too much.
#include "project_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace projecttest;
using Calls = std::vector<std::string>;

TEST(ProjectReader, TheSmartPlaybackDataIsReadAsAVersion256Project)
{
    RecordingSink sink;
    ASSERT_EQ(Read(SmartPlaybackData(), sink), ProjectResult::ok);
    const Calls expected = {"main C:\\Temp\\a.avi 10 59", "main levels 0 100 100", "main C:\\Temp\\b.avi 0 24",
                            "main levels 1 100 100",     "ex0 C:\\Temp\\m.wav 0 99 at 5", "ex0 levels 0 100 100"};
    EXPECT_EQ(sink.calls, expected) << "no rate code, no 16:9 word, no effects";
}

TEST(ProjectReader, Version259TakesTheRateStillsOfEveryKindAndLevelsByAddedClips)
{
    RecordingSink sink;
    sink.missing = {"C:\\gone.avi"};
    sink.stills = {"C:\\pic.dvs", "C:\\i.dvs"};
    ASSERT_EQ(Read(Project259(), sink), ProjectResult::ok);
    const Calls expected = {
        "rate 32016",
        // The first clip's file is missing: its levels are dropped and the next clip's go to 0.
        "main C:\\gone.avi 0 9",
        "main C:\\b.avi 5 30", "main levels 0 70 60", "main point 7 40", "main point 9 45",
        // A still of a kind other than bmp: its still frame name is read too.
        "main still C:\\pic.JPG 50 C:\\pic.dvs", "main levels 1 100 100",
        "ins still C:\\i.bmp 25 at 40 C:\\i.dvs", "ins levels 0 100 100", "ins point 1 10",
        "ex0 C:\\m.wav 0 99 at 5", "ex0 levels 0 90 80", "ex0 point 2 20",
        "ex1 C:\\n.wav 1 9 at 6", "ex1 levels 0 60 50"};
    EXPECT_EQ(sink.calls, expected);
}

TEST(ProjectReader, Version517SkipsTheWideFlagAndReadsTheEnginesEffectsSection)
{
    RecordingSink sink;
    ASSERT_EQ(Read(Project517(), sink), ProjectResult::ok);
    EXPECT_TRUE(sink.effectsRead);
    const Calls expected = {"rate 48000", "main C:\\b.avi 0 9", "main levels 0 100 100", "effects"};
    EXPECT_EQ(sink.calls, expected);
}

TEST(ProjectReader, RefusalsByVersionFramesAndStills)
{
    RecordingSink sink;
    Writer newer;
    newer.Dword(624).Dword(0).Dword(1);
    EXPECT_EQ(Read(newer.bytes, sink), ProjectResult::versionError);
    Writer empty;
    empty.Dword(259).Dword(0).Dword(0);
    EXPECT_EQ(Read(empty.bytes, sink), ProjectResult::frameNotExist);
    // A missing still frame file.
    RecordingSink noStill;
    noStill.stills = {"C:\\pic.dvs"};
    EXPECT_EQ(Read(Project259(), noStill), ProjectResult::frameNotExist);
    EXPECT_TRUE(sink.calls.empty() || sink.calls.size() < 3);
}

TEST(ProjectReader, AFileThatEndsEarlyFailsAtEveryLength)
{
    for (const Bytes& whole : {SmartPlaybackData(), Project259(), Project517()}) {
        // The smart playback data's last three words are not read.
        const size_t needed = whole == SmartPlaybackData() ? whole.size() - 12 : whole.size();
        for (size_t n = 0; n < needed; ++n) {
            RecordingSink sink;
            sink.stills = {"C:\\pic.dvs", "C:\\i.dvs"};
            const Bytes part(whole.begin(), whole.begin() + long(n));
            EXPECT_EQ(Read(part, sink), ProjectResult::frameNotExist) << "cut at " << n << " of " << whole.size();
        }
    }
}

TEST(ProjectReader, CountsAndLengthsBeyondTheFileFailWithoutReadingOn)
{
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"main count", Writer().Dword(256).Dword(0).Dword(0x7FFFFFFF).Name("a.avi").Dword(0).Dword(1).Levels(1, 1).bytes},
        {"level points", Writer().Dword(256).Dword(0).Dword(1).Name("a.avi").Dword(0).Dword(1).Dword(0xFFFFFFF0)
                             .Word(1).Word(1).Dword(0).bytes},
        {"insert count", Writer().Dword(256).Dword(0).Dword(1).Name("a.avi").Dword(0).Dword(1).Levels(1, 1)
                             .Dword(0x40000000).bytes},
        {"name length", Writer().Dword(256).Dword(0).Dword(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).bytes},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(Read(c.bytes, sink), ProjectResult::frameNotExist) << c.what;
        EXPECT_LE(sink.calls.size(), 2u) << c.what;
    }
}

TEST(ProjectReader, NamesOf255BytesAndMoreTakeTheLongerPrefix)
{
    const std::string longName = "C:\\" + std::string(296, 'n') + ".avi";
    ASSERT_EQ(longName.size(), 303u);
    Writer w;
    w.Dword(256).Dword(0).Dword(2).Name(longName).Dword(1).Dword(2).Levels(10, 20);
    w.Name("C:\\next.avi").Dword(3).Dword(4).Levels(30, 40).Dword(0).Dword(0).Dword(0);
    RecordingSink sink;
    ASSERT_EQ(Read(w.bytes, sink), ProjectResult::ok);
    const Calls expected = {"main " + longName + " 1 2", "main levels 0 10 20", "main C:\\next.avi 3 4",
                            "main levels 1 30 40"};
    EXPECT_EQ(sink.calls, expected);
}

// The fuzz target's corpus, as every build runs it: the fixtures, and each of them with bytes
// changed at random (a fixed seed), read without a crash or a read beyond the buffer.
TEST(ProjectReaderFuzz, TheFixturesAndTheirMutationsReadSafely)
{
    std::mt19937 random(46);
    for (const Bytes& seed : {SmartPlaybackData(), Project259(), Project517()}) {
        for (int round = 0; round < 400; ++round) {
            Bytes b = seed;
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                b[random() % b.size()] = static_cast<uint8_t>(random());
            if (random() % 3 == 0)
                b.resize(random() % b.size());
            RecordingSink sink;
            sink.stills = {"C:\\pic.dvs", "C:\\i.dvs"};
            const ProjectResult r = Read(b, sink);
            EXPECT_TRUE(r == ProjectResult::ok || r == ProjectResult::frameNotExist || r == ProjectResult::versionError);
        }
    }
}

}  // namespace
