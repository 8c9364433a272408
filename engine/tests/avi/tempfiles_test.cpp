// Temporary files of segments and stills: the folder with room, the names counted on from the
// INI file, the clean-up of leftovers (and what a clean-up for room leaves alone), and still
// frame files presented as endless clips.
#include "AVIThread.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <windows.h>
#include <win32test/files.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace avitest;
namespace fs = std::filesystem;

// Japanese for "There is not enough free disk space." The test compares the whole text of the
// message box with it.
constexpr char kNoRoom[] = "ディスクの空き容量が足りません。";

// Drives C:, D: and E: are folders below the test root, so limits and leftovers can be set up for
// each drive. The list of temporary folders is a static pointer that tests aim at a local array;
// it is reset before and after each test so that none sees the array of another.
class TempFilesTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        // A first argument of 1 selects PAL, 0 the other standard, as the still tests below use
        // it.
        enginetest::SetBoardAdjustments(1, 0);
        fs::create_directories(root.driveC() + "/Windows/Temp");
        fs::create_directories(root.path() + "/d");
        fs::create_directories(root.path() + "/e");
        root.appendMachineIni("[Drives]\nD=" + root.path() + "/d/\nE=" + root.path() + "/e/\n");
        // Without a list, names are made in C:\Windows\Temp.
        CAVIThread::s_pTempDrives = nullptr;
    }
    void TearDown() override
    {
        CAVIThread::s_pTempDrives = nullptr;
        win32test::ClearFileFaults();
    }
    std::string temp(const std::string& name) const { return root.driveC() + "/Windows/Temp/" + name; }
    // A null value removes the key from the INI file, which gives the case of a first run without
    // counters.
    static void setCounters(const char* low, const char* high)
    {
        WritePrivateProfileStringA("Tavik", "TmpFileNumber1", low, "sarvico.ini");
        WritePrivateProfileStringA("Tavik", "TmpFileNumber2", high, "sarvico.ini");
    }
    // A missing key gives an empty string, so it cannot be mistaken for a counter of 0.
    static std::string counter(const char* key)
    {
        char buf[64] = {};
        GetPrivateProfileStringA("Tavik", key, "", buf, sizeof buf, "sarvico.ini");
        return buf;
    }
    // A file last written an hour ago, before this program started.
    static void makeOld(const std::string& path)
    {
        SaveFile(path, Bytes(10));
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

// The INI holds decimal numbers, the names hexadecimal ones: low 9 and high 5 lead to low 10 and
// the name Zun5a. In the second case 11 is taken by Zun5b.dvf, so 12 gives Zun5c. Low -1 steps to
// 0 and carries into high, which gives Zun60. The counters are stored as last used.
TEST_F(TempFilesTest, NamesCountOnFromTheIniAndSkipCommittedTwins)
{
    struct Case {
        const char* low;
        const char* high;
        const char* committed;  // a saved segment already there
        const char* name;
        const char* lowAfter;
        const char* highAfter;
    };
    const Case cases[] = {
        {"9", "5", nullptr, "Zun5a.tmp", "10", "5"},
        {"10", "5", "Zun5b.dvf", "Zun5c.tmp", "12", "5"},
        {"-1", "5", nullptr, "Zun60.tmp", "0", "6"},
        {nullptr, nullptr, nullptr, "Zun01.tmp", "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCounters(c.low, c.high);
        if (c.committed)
            SaveFile(temp(c.committed), Bytes(1));
        CString name;
        ASSERT_TRUE(CAVIThread::MakeTempFileName(name, 10));
        EXPECT_EQ(std::string(name), std::string("C:\\Windows\\Temp\\") + c.name);
        EXPECT_EQ(counter("TmpFileNumber1"), c.lowAfter);
        EXPECT_EQ(counter("TmpFileNumber2"), c.highAfter);
    }
}

TEST_F(TempFilesTest, TheFirstListedFolderWithRoomIsTaken)
{
    // A PAL frame of 144000 bytes with its 8-byte chunk header.
    const ULONGLONG frame = 144008;
    struct Case {
        const char* what;
        ULONGLONG dFree;  // bytes drive D: has left
        DWORD frames;
        const char* folder;  // "" when none has room
    };
    // In the second case 67592 bytes round down to 65536, too little for a frame. The third needs
    // 144008000 bytes. The last adds the 2056-byte reserve to two frames, 290072 bytes, and rounds
    // up to 327680, so the first folder just suffices.
    const Case cases[] = {
        {"first has room", 200000, 1, "D:\\segments\\"},
        {"room rounded down and less the reserve", 65536 + 2056, 1, "E:\\more\\"},
        {"a long segment goes further", 100000000, 1000, "E:\\more\\"},
        {"room for two", (frame * 2 + 2056 + 65535) & ~ULONGLONG(65535), 2, "D:\\segments\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lifts the limit of the previous case before the next one is set.
        win32test::ClearFileFaults();
        win32test::SetDiskFullAfter('D', c.dFree);
        CStringArray list;
        list.Add("D:\\segments\\");
        list.Add("E:\\more\\");
        CAVIThread::s_pTempDrives = &list;
        CString name;
        ASSERT_TRUE(CAVIThread::MakeTempFileName(name, c.frames));
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(std::string(name).rfind(c.folder, 0), 0u) << name;
        // The fixture makes the drives but not these folders, so the call has to create the one it
        // picks.
        EXPECT_TRUE(fs::is_directory(root.path() + (c.folder[0] == 'D' ? "/d/segments" : "/e/more")));
    }
}

// Drive C: has no limit here and the call still fails: with a list set, the Windows temporary
// folder is cleaned up but is not used as a way out.
TEST_F(TempFilesTest, WithoutRoomOnlyOldUnusedLeftoversAreDeleted)
{
    win32test::SetDiskFullAfter('D', 1000);
    CStringArray list;
    list.Add("D:\\seg\\");
    CAVIThread::s_pTempDrives = &list;
    fs::create_directories(root.path() + "/d/seg");
    const std::string folder = root.path() + "/d/seg/";
    makeOld(folder + "Zun11.tmp");
    makeOld(folder + "Zun12.tmp");
    makeOld(folder + "Zun13.dvf");
    makeOld(temp("Zun14.tmp"));
    SaveFile(folder + "Zun15.tmp", Bytes(10));  // written by this run: an unsaved segment
    // The handle does not share deletion, so Zun12.tmp cannot be removed while it is open. It
    // stays open until the clean-up has run.
    HANDLE held = CreateFileA("D:\\seg\\Zun12.tmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    win32test::ScriptedMessageBoxes boxes;
    CString name;
    EXPECT_FALSE(CAVIThread::MakeTempFileName(name, 1));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kNoRoom);
    // The box carries no icon.
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, 0u);
    CloseHandle(held);

    EXPECT_FALSE(fs::exists(folder + "Zun11.tmp"));
    EXPECT_FALSE(fs::exists(temp("Zun14.tmp")));
    // Three different reasons to stay: Zun12 is open, Zun13 has another extension, and Zun15 was
    // written during this run.
    EXPECT_TRUE(fs::exists(folder + "Zun12.tmp"));
    EXPECT_TRUE(fs::exists(folder + "Zun13.dvf"));
    EXPECT_TRUE(fs::exists(folder + "Zun15.tmp"));
}

// Unlike the clean-up for room, this one has no age limit: files written a moment ago go too. A
// file must start with Zun in any letter case, have the extension, be closed and not be a
// directory.
TEST_F(TempFilesTest, LeftoversOfAnExtensionAreDeletedInEveryFolder)
{
    CStringArray list;
    // Given without the closing backslash, which the other tests include; both forms have to work.
    list.Add("D:\\seg");
    CAVIThread::s_pTempDrives = &list;
    fs::create_directories(root.path() + "/d/seg/Zundir.tmp");
    const std::string folder = root.path() + "/d/seg/";
    for (const char* n : {"Zun1.tmp", "zun2.TMP", "Zun3.dvf", "other.tmp"})
        SaveFile(folder + n, Bytes(10));
    SaveFile(temp("Zun4.tmp"), Bytes(10));
    HANDLE held = CreateFileA("D:\\seg\\Zun1.tmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);

    CAVIThread::DeleteTempFiles("tmp");
    EXPECT_TRUE(fs::exists(folder + "Zun1.tmp"));  // still open
    EXPECT_FALSE(fs::exists(folder + "zun2.TMP"));
    EXPECT_TRUE(fs::exists(folder + "Zun3.dvf"));
    EXPECT_TRUE(fs::exists(folder + "other.tmp"));
    EXPECT_TRUE(fs::is_directory(folder + "Zundir.tmp"));
    EXPECT_FALSE(fs::exists(temp("Zun4.tmp")));

    // Closed first, so that Zun1.tmp survives the next call by its extension alone and not because
    // it is in use.
    CloseHandle(held);
    CAVIThread::DeleteTempFilesIn("D:\\seg\\", "dvf");
    EXPECT_FALSE(fs::exists(folder + "Zun3.dvf"));
    EXPECT_TRUE(fs::exists(folder + "Zun1.tmp"));
}

TEST_F(TempFilesTest, TemporaryNamesEndInTmp)
{
    // The letter case of the extension does not matter, but something must stand before it: a bare
    // .tmp is refused, as are an empty name and null.
    const struct {
        const char* name;
        BOOL temp;
    } cases[] = {{"a.tmp", TRUE}, {"C:\\x\\Zun1.TMP", TRUE}, {".tmp", FALSE}, {"x.dvf", FALSE}, {"", FALSE}, {nullptr, FALSE}};
    for (auto& c : cases)
        EXPECT_EQ(CAVIThread::IsTempName(c.name), c.temp) << (c.name ? c.name : "null");
}

class StillFileTest : public TempFilesTest {
protected:
    // A DV frame of the board's standard whose VAUX source control pack says 4:3 or 16:9.
    static Bytes StillFrame(bool pal, bool wide, unsigned seed)
    {
        Bytes f = Frame(pal ? 144000 : 120000, seed);
        f[453] = 0x61;
        // The aspect sits in the low three bits, and the others are kept. Wide is written as 7 for
        // PAL and 2 for the other standard, so both codes are tried; 0 is 4:3. For PAL, a byte of
        // 0xA9 becomes 0xAF when wide and 0xA8 when not.
        f[455] = static_cast<uint8_t>((f[455] & ~7) | (wide ? (pal ? 7 : 2) : 0));
        return f;
    }
};

TEST_F(StillFileTest, AWrittenStillIsAnEndlessSilentClip)
{
    CAVIThread media;
    const Bytes first = StillFrame(true, true, 1);
    // The folder C:\clips does not exist yet, so the picture's name serves as a label here; the
    // frame itself goes into a temporary file.
    ASSERT_TRUE(media.CreateStillFile("C:\\clips\\picture.bmp", first.data(), static_cast<DWORD>(first.size())));
    EXPECT_TRUE(media.IsStillFrame());
    EXPECT_EQ(std::string(media.GetFileName()), "C:\\clips\\picture.bmp");
    EXPECT_EQ(media.GetFrameCount(), 0x3FFFFFFF);
    EXPECT_FALSE(media.HasAudio());
    EXPECT_EQ(media.GetAudioRate(), 48000u);
    EXPECT_TRUE(media.IsOwnCapture());
    EXPECT_TRUE(media.IsWide());
    // Kept as a copy, because the next still changes the object's path and the old one is needed
    // to check that its file is gone.
    const CString firstPath = media.GetStillPath();
    EXPECT_TRUE(CAVIThread::IsTempName(firstPath));
    Bytes b(first.size());
    // Every index gives the same frame, up to 0x3FFFFFFE, the last one below the frame count.
    for (LONG i : {0L, 1L, 123456L, 0x3FFFFFFEL}) {
        ASSERT_TRUE(media.ReadFrame(i, b.data())) << i;
        EXPECT_EQ(b, first) << i;
    }

    // The next still replaces it, and its temporary file goes.
    const Bytes second = StillFrame(true, false, 2);
    ASSERT_TRUE(media.CreateStillFile("C:\\clips\\next.bmp", second.data(), static_cast<DWORD>(second.size())));
    EXPECT_NE(media.GetStillPath(), firstPath);
    EXPECT_EQ(GetFileAttributesA(firstPath), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(media.IsWide());
    ASSERT_TRUE(media.ReadFrame(5, b.data()));
    EXPECT_EQ(b, second);

    // Opening an AVI ends the still.
    AviSpec s;
    s.chunks = {Entry{"00db", Frame(144000, 9)}};
    fs::create_directories(root.driveC() + "/clips");
    SaveFile(root.driveC() + "/clips/a.avi", BuildAvi(s));
    // Opening must also drop the still's endless count: the clip has one 00db chunk and so one
    // frame.
    ASSERT_TRUE(media.OpenAvi("C:\\clips\\a.avi", FALSE));
    EXPECT_FALSE(media.IsStillFrame());
    EXPECT_EQ(media.GetFrameCount(), 1);
    ASSERT_TRUE(media.ReadFrame(0, b.data()));
    EXPECT_EQ(b, Frame(144000, 9));
}

TEST_F(StillFileTest, SavedStillsOpenWithTheirAspectAndAreKept)
{
    struct Case {
        bool pal;
        bool wide;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.pal) + std::to_string(c.wide));
        // The board's standard must match the frame, since the size and the code for wide differ
        // between the two.
        enginetest::SetBoardAdjustments(c.pal ? 1 : 0, 0);
        CAVIThread media;
        const Bytes f = StillFrame(c.pal, c.wide, 3);
        SaveFile(temp("Zun77.dvf"), f);
        ASSERT_TRUE(media.OpenStillFile("C:\\clips\\saved.bmp", "C:\\Windows\\Temp\\Zun77.dvf"));
        EXPECT_EQ(media.IsWide(), c.wide);
        Bytes b(f.size());
        ASSERT_TRUE(media.ReadFrame(99, b.data()));
        EXPECT_EQ(b, f);
        // A committed still is not the object's to delete.
        ASSERT_TRUE(media.CreateStillFile("C:\\clips\\other.bmp", f.data(), static_cast<DWORD>(f.size())));
        EXPECT_TRUE(fs::exists(temp("Zun77.dvf")));
    }

    CAVIThread media;
    EXPECT_FALSE(media.OpenStillFile("C:\\clips\\gone.bmp", "C:\\Windows\\Temp\\none.dvf"));
    // A failed open still leaves the object in still mode, so IsStillFrame does not tell success;
    // IsOpen and the return value do.
    EXPECT_TRUE(media.IsStillFrame());
    EXPECT_FALSE(media.IsOpen());
    Bytes b(144000);
    EXPECT_FALSE(media.ReadFrame(0, b.data()));
}

}  // namespace
