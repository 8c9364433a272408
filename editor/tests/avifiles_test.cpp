// The names proposed for a clip's new AVI file, and the clips of the smart playback data file.
#include "CopyName.h"
#include "SmartPlaybackData.h"

#include <testroot.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class CopyNames : public win32test::MachineRootTest {
protected:
    void SetUp() override { ::mkdir((root.driveC() + "/clips").c_str(), 0755); }
    void touch(const std::string& name) { std::ofstream(root.driveC() + "/clips/" + name) << "x"; }
};

TEST_F(CopyNames, TheFirstFreeNumberAfterTheSuffixInPlaceOfTheExtension)
{
    const struct {
        const char* folder;
        const char* source;
        BOOL reference;
        std::vector<std::string> present;
        const char* proposal;
    } cases[] = {
        {"C:\\clips", "D:\\capture\\cap01.avi", FALSE, {}, "cap01_CPY0.avi"},
        {"C:\\clips\\", "D:\\capture\\cap01.avi", FALSE, {"cap01_CPY0.avi"}, "cap01_CPY1.avi"},
        {"C:\\clips", "cap01.avi", FALSE, {"cap01_CPY0.avi", "cap01_CPY1.avi"}, "cap01_CPY2.avi"},
        // A reference copy counts its own names; a copy present does not take its number.
        {"C:\\clips", "D:\\capture\\cap01.avi", TRUE, {"cap01_CPY0.avi"}, "cap01_REF0.avi"},
        // Only the last dot starts the extension; a name without one keeps all of it.
        {"C:\\clips", "D:\\a.b\\take.1.avi", FALSE, {}, "take.1_CPY0.avi"},
        {"C:\\clips", "D:\\a.b\\noext", TRUE, {"noext_REF0.avi"}, "noext_REF1.avi"},
        // The folder of the source is not where the numbers are looked for.
        {"C:\\clips", "C:\\clips\\other\\cap01.avi", FALSE, {"other_CPY0.avi"}, "cap01_CPY0.avi"},
    };
    for (const auto& c : cases) {
        for (const auto& name : c.present)
            touch(name);
        EXPECT_STREQ(MakeCopyName(c.folder, c.source, c.reference), c.proposal) << c.source;
        for (const auto& name : c.present)
            std::remove((root.driveC() + "/clips/" + name).c_str());
    }
}

TEST_F(CopyNames, OneFileIsTheSameByAnyCaseAnyDriveLetterAndAnyLinkButACopyIsNot)
{
    root.appendMachineIni("[Drives]\nS=" + root.driveC() + "/clips\n");
    touch("cap01.avi");
    std::ofstream(root.driveC() + "/clips/copy.avi") << "x";
    ASSERT_EQ(::symlink((root.driveC() + "/clips/cap01.avi").c_str(), (root.driveC() + "/clips/link.avi").c_str()), 0);
    const struct {
        const char* other;
        BOOL same;
    } cases[] = {
        {"C:\\clips\\cap01.avi", TRUE}, {"c:\\CLIPS\\CAP01.AVI", TRUE}, {"S:\\cap01.avi", TRUE},
        {"C:\\clips\\link.avi", TRUE},  {"C:\\clips\\copy.avi", FALSE}, {"C:\\clips\\none.avi", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile("C:\\clips\\cap01.avi", c.other), c.same) << c.other;
    // A target not yet written is the same as a source only by its text.
    EXPECT_TRUE(IsSameFile("C:\\clips\\new.avi", "C:\\CLIPS\\New.avi"));
    EXPECT_FALSE(IsSameFile("C:\\clips\\new.avi", "S:\\new.avi"));
}

// ---- smart playback data ----

class SmartData {
public:
    void dword(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    void word(uint16_t v)
    {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    }
    // One record: with a timeline position for every list but Main AV, and level points.
    void clip(const std::string& path, uint32_t in, uint32_t out, bool position, uint32_t points = 0)
    {
        bytes.push_back(static_cast<BYTE>(path.size()));
        bytes.insert(bytes.end(), path.begin(), path.end());
        dword(in);
        dword(out);
        if (position)
            dword(1234);
        dword(points);
        word(100);
        word(80);
        for (uint32_t i = 0; i < points; ++i) {
            dword(i * 10);
            word(static_cast<uint16_t>(50 + i));
        }
    }
    std::vector<BYTE> bytes;
};

SmartData TwoMainClipsAndAnExAudioClip()
{
    SmartData d;
    d.dword(256);
    d.dword(0);
    d.dword(2);
    d.clip("C:\\clips\\a.avi", 5, 14, false, 3);
    d.clip("C:\\clips\\b.avi", 0, 99, false, 1);
    d.dword(0);    // Insert AV
    d.dword(1);    // Ex Audio 1
    d.clip("C:\\clips\\song.wav", 20, 40, true);
    d.dword(0);    // Ex Audio 2
    d.dword(0);
    d.dword(0);
    d.dword(0);
    return d;
}

std::vector<std::string> Describe(const std::vector<SmartPlaybackClip>& clips)
{
    std::vector<std::string> out;
    for (const auto& c : clips)
        out.push_back(std::string(c.strPath) + " " + std::to_string(c.nIn) + "-" + std::to_string(c.nOut));
    return out;
}

TEST(SmartPlaybackFile, EveryListsClipsWithTheirLevelPointsPassedOver)
{
    SmartData d = TwoMainClipsAndAnExAudioClip();
    EXPECT_EQ(Describe(ParseSmartPlaybackData(d.bytes.data(), d.bytes.size())),
              (std::vector<std::string>{"C:\\clips\\a.avi 5-14", "C:\\clips\\b.avi 0-99", "C:\\clips\\song.wav 20-40"}));
}

TEST(SmartPlaybackFile, DataThatEndsEarlyOrCountsPastItsEndKeepsTheClipsBefore)
{
    const SmartData whole = TwoMainClipsAndAnExAudioClip();
    const std::vector<std::string> firstTwo{"C:\\clips\\a.avi 5-14", "C:\\clips\\b.avi 0-99"};
    // Cut anywhere inside the second record: only the first clip. Anywhere inside the Ex Audio
    // record: the two main clips.
    const size_t firstEnd = 12 + 1 + 14 + 12 + 4 + 3 * 6, secondEnd = firstEnd + 1 + 14 + 12 + 4 + 6;
    for (size_t cut = 0; cut < whole.bytes.size(); ++cut) {
        const auto got = Describe(ParseSmartPlaybackData(whole.bytes.data(), cut));
        const size_t expected = cut < firstEnd ? 0 : cut < secondEnd ? 1 : cut < whole.bytes.size() - 16 ? 2 : 3;
        ASSERT_EQ(got.size(), expected) << "cut at " << cut;
    }

    // A count of clips far past the data, a level point count that would wrap, a name longer
    // than what is left, and a name length of 255 taken as it stands.
    SmartData d;
    d.dword(256);
    d.dword(0);
    d.dword(0xFFFFFFFF);
    d.clip("C:\\clips\\a.avi", 5, 14, false);
    EXPECT_EQ(Describe(ParseSmartPlaybackData(d.bytes.data(), d.bytes.size())),
              std::vector<std::string>{"C:\\clips\\a.avi 5-14"});
    SmartData wraps;
    wraps.dword(256);
    wraps.dword(0);
    wraps.dword(2);
    wraps.clip("C:\\clips\\a.avi", 5, 14, false);
    wraps.clip("C:\\clips\\b.avi", 0, 9, false, 0);
    // The second record's point count: 0x2AAAAAAB x 6 wraps a 32-bit size to 2.
    const size_t at = wraps.bytes.size() - 8;
    wraps.bytes[at] = 0xAB;
    wraps.bytes[at + 1] = wraps.bytes[at + 2] = 0xAA;
    wraps.bytes[at + 3] = 0x2A;
    EXPECT_EQ(Describe(ParseSmartPlaybackData(wraps.bytes.data(), wraps.bytes.size())),
              std::vector<std::string>{"C:\\clips\\a.avi 5-14"});
    SmartData longName;
    longName.dword(256);
    longName.dword(0);
    longName.dword(1);
    longName.bytes.push_back(200);
    longName.bytes.insert(longName.bytes.end(), 20, 'x');
    EXPECT_TRUE(ParseSmartPlaybackData(longName.bytes.data(), longName.bytes.size()).empty());
    SmartData full;
    full.dword(256);
    full.dword(0);
    full.dword(1);
    full.clip(std::string(255, 'y'), 1, 2, false);
    const auto clips = ParseSmartPlaybackData(full.bytes.data(), full.bytes.size());
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].strPath.GetLength(), 255);
    EXPECT_EQ(clips[0].nOut, 2);
}

class SmartPlaybackFileTest : public win32test::MachineRootTest {};

TEST_F(SmartPlaybackFileTest, AMissingFileDoesNotOpenAndTheNameIsInTheTemporaryFolder)
{
    std::vector<SmartPlaybackClip> clips{SmartPlaybackClip{}};
    EXPECT_FALSE(ReadSmartPlaybackFile("C:\\none\\msp.tsm", clips));
    EXPECT_TRUE(clips.empty());
    const CString name = GetSmartPlaybackFileName();
    EXPECT_EQ(name.Right(8), CString("\\msp.tsm"));
    char temp[MAX_PATH] = "";
    ::GetTempPath(sizeof temp, temp);
    EXPECT_EQ(name.Find(temp), 0) << temp;
    const SmartData d = TwoMainClipsAndAnExAudioClip();
    std::ofstream(root.onDriveC(std::string(name)), std::ios::binary)
        .write(reinterpret_cast<const char*>(d.bytes.data()), static_cast<std::streamsize>(d.bytes.size()));
    ASSERT_TRUE(ReadSmartPlaybackFile(name, clips));
    EXPECT_EQ(clips.size(), 3u);
}

}  // namespace
