// The edit defaults: the temporary folder list and the thirteen values in the profile, and the
// default transition's file.
#include "EditDefaults.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The tests reach one file by two names: the editor's functions get the "C:\\" path, while file()
// gives the matching path under the test root for direct reading and writing.
class EditDefaultsTest : public win32test::MachineRootTest {
protected:
    CWinApp app{"editdefaults_test"};

    std::string file(const char* name) const { return root.onDriveC(std::string("C:\\") + name); }
    static std::vector<unsigned char> bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Truncating lets a test write several images to the same file without bytes of a longer one
    // remaining at the end.
    static void write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // "Wipe" on PAL with the safe area (1, 2, 3, 4) and a three-byte block.
    static std::vector<unsigned char> wipeImage()
    {
        // Numbers take four bytes, lowest first. The name with its length is at 0 to 4, the PAL
        // value at 5, the safe area at 9 to 24, the block size at 25 and the block at 29 to 31.
        // The damage tests below cut and patch at these offsets.
        return {4, 'W', 'i', 'p', 'e', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9};
    }
};

TEST_F(EditDefaultsTest, TheFolderListEndsAtTheFirstEmptyValueAndASavedListEndsWhereItIsShorter)
{
    CStringArray dirs;
    editdefaults::LoadTempDirs(&app, dirs);
    EXPECT_EQ(dirs.GetSize(), 0) << "no keys: the system temporary folder alone";

    app.WriteProfileString("EditInit", "TempPath0", "D:\\Zun_Temp\\");
    app.WriteProfileString("EditInit", "TempPath1", "");
    // Lies behind the empty TempPath1, so the load must not reach it.
    app.WriteProfileString("EditInit", "TempPath2", "E:\\Zun_Temp\\");
    editdefaults::LoadTempDirs(&app, dirs);
    ASSERT_EQ(dirs.GetSize(), 1);
    EXPECT_STREQ(dirs[0], "D:\\Zun_Temp\\");

    CStringArray three;
    three.Add("D:\\Zun_Temp\\");
    three.Add("E:\\Zun_Temp\\");
    three.Add("F:\\Zun_Temp\\");
    editdefaults::SaveTempDirs(&app, three);
    // The second save is shorter than the first. If it did not end the list, the F folder left in
    // the third value would be read as well and the size would be 3.
    three.RemoveAt(1);
    editdefaults::SaveTempDirs(&app, three);
    // The array still holds the folder of the earlier load; a size of 2 also shows that loading
    // replaces the contents instead of adding to them.
    editdefaults::LoadTempDirs(&app, dirs);
    ASSERT_EQ(dirs.GetSize(), 2) << "a folder removed and the list saved again";
    EXPECT_STREQ(dirs[1], "F:\\Zun_Temp\\");
}

TEST_F(EditDefaultsTest, LengthsAreASecondOfTheStandardAndTheOtherValuesTheirOwnDefaults)
{
    for (BOOL bPal : {FALSE, TRUE}) {
        // Left without initial values, so LoadValues has to fill every entry, also when the
        // profile holds nothing.
        LONG v[defValueCount];
        editdefaults::LoadValues(&app, bPal, v);
        // Lengths are in frames: one second is 25 frames on PAL and 30 on NTSC.
        const LONG second = bPal ? 25 : 30;
        for (int i : {defTransitionLength, defFadeInLength, defFadeOutLength, defStillLength, defTitleInLength,
                      defTitleLength, defTitleOutLength})
            EXPECT_EQ(v[i], second) << "value " << i << (bPal ? " PAL" : " NTSC");
        for (int i : {defAudioFadeOutFromA, defAudioFadeInToB, defAudioFadeIn, defAudioFadeOut})
            EXPECT_EQ(v[i], 1) << "switch " << i;
        EXPECT_EQ(v[defFadeInColor], 0);
        EXPECT_EQ(v[defFadeOutColor], 0);
    }
    LONG v[defValueCount];
    editdefaults::LoadValues(&app, TRUE, v);
    v[defFadeOutColor] = 0x00FF8040;
    v[defTitleOutLength] = 75;
    editdefaults::SaveValues(&app, v);
    EXPECT_EQ(app.GetProfileInt("EditInit", "FadeOutColor", 0), 0x00FF8040u);
    LONG back[defValueCount];
    // Loaded as NTSC on purpose: the saved lengths of 25 would turn into 30 if the standard's
    // default were used in place of a stored value.
    editdefaults::LoadValues(&app, FALSE, back);
    EXPECT_TRUE(std::equal(std::begin(v), std::end(v), std::begin(back))) << "stored values win over the standard";
}

TEST_F(EditDefaultsTest, TheTransitionFileHoldsTheEffectsArchiveImageAndReadsBack)
{
    const std::string path = file("TrfxDef.dat");
    write(path, wipeImage());
    CEffectParam effect;
    ASSERT_TRUE(editdefaults::LoadTransition("C:\\TrfxDef.dat", effect));
    EXPECT_STREQ(effect.m_strName, "Wipe");
    EXPECT_TRUE(effect.IsPal());
    ASSERT_EQ(effect.m_dwDataSize, 3u);
    EXPECT_EQ(effect.m_pData[2], 9);

    // Read on an NTSC machine: the file's aspect pair stays, the safe area is the machine's.
    editdefaults::SetSafeArea(effect, FALSE, 672, 452);
    EXPECT_TRUE(effect.IsPal());
    EXPECT_EQ(effect.m_Info.nSafeLeft, 24);
    EXPECT_EQ(effect.m_Info.nSafeTop, 14);
    EXPECT_EQ(effect.m_Info.nSafeWidth, 672);
    EXPECT_EQ(effect.m_Info.nSafeHeight, 452);

    // Puts back the safe area from the file, since the NTSC values just set would change the saved
    // bytes.
    effect.SetValues(1, 2, 3, 4);
    // With the old file gone, the bytes compared below can only come from the save.
    std::filesystem::remove(path);
    ASSERT_TRUE(editdefaults::SaveTransition("C:\\TrfxDef.dat", effect));
    EXPECT_EQ(bytesOf(path), wipeImage()) << "byte for byte the image that was read";
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// Damaged files are the built-in default; none of them makes the reader allocate the size it
// claims.
TEST_F(EditDefaultsTest, AFileThatEndsEarlyOrClaimsMoreThanItHoldsIsNotLoaded)
{
    std::vector<unsigned char> whole = wipeImage();
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Keeps bytes 0 to 24, so the image stops exactly where the block size should begin.
    std::vector<unsigned char> beforeSize(whole.begin(), whole.begin() + 25);
    // The size still says 3 but only two bytes of the block follow.
    std::vector<unsigned char> shortBlock(whole.begin(), whole.end() - 1);
    std::vector<unsigned char> hugeBlock = whole;
    // The size becomes 0xFFFFFFF0. Added to the block's offset 29 in 32 bits it wraps to 13, which
    // would seem to fit in the file, so a reader has to compare with the bytes that remain.
    hugeBlock[25] = 0xF0, hugeBlock[26] = 0xFF, hugeBlock[27] = 0xFF, hugeBlock[28] = 0xFF;
    // In the MFC string format 0xFF announces a 16-bit length and 0xFFFF there a 32-bit one. The
    // name thus claims 0xFFFFFFF0 characters and a single one follows.
    std::vector<unsigned char> hugeName = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'x'};
    const Case cases[] = {
        {"empty", {}},
        {"ends before the block size", beforeSize},
        {"block one byte short", shortBlock},
        {"block size near 4 GB", hugeBlock},
        {"32-bit name length beyond the file", hugeName},
        {"16-bit name length cut", {0xFF, 0x05}},
    };
    for (const Case& c : cases) {
        write(file("TrfxDef.dat"), c.bytes);
        // A new effect for each case keeps one load from affecting the next.
        CEffectParam effect;
        EXPECT_FALSE(editdefaults::LoadTransition("C:\\TrfxDef.dat", effect)) << c.what;
    }
    CEffectParam effect;
    EXPECT_FALSE(editdefaults::LoadTransition("C:\\NoSuchFile.dat", effect));
}

TEST_F(EditDefaultsTest, AStoreThatFailsLeavesTheOldFileAsItWas)
{
    const std::string path = file("TrfxDef.dat");
    write(path, wipeImage());
    std::filesystem::create_directory(path + ".new");  // the new file cannot be made
    CEffectParam effect;
    // The effect differs from the stored "Wipe", so any write to the old file would show in the
    // byte comparison.
    editdefaults::SetBuiltInTransition(effect, TRUE, 1033, 25);
    EXPECT_FALSE(editdefaults::SaveTransition("C:\\TrfxDef.dat", effect));
    EXPECT_EQ(bytesOf(path), wipeImage());
}

TEST_F(EditDefaultsTest, TheBuiltInTransitionIsNamedInTheSystemsLanguageWithoutParameters)
{
    CEffectParam effect;
    // The effect starts with a block so that the null pointer and zero size below prove it was
    // dropped.
    BYTE* block = new BYTE[2]{1, 2};
    effect.SetData(block, 2);
    // 1041 is the Windows language identifier for Japanese, 1033 the one for US English.
    editdefaults::SetBuiltInTransition(effect, TRUE, 1041, 25);
    EXPECT_STREQ(effect.m_strName, "ディゾルブ");
    EXPECT_EQ(effect.m_dwDataSize, 0u);
    EXPECT_EQ(effect.m_pData, nullptr);
    EXPECT_TRUE(effect.IsPal());
    EXPECT_EQ(effect.m_Info.dwDuration, 25u);
    // Called on the same effect again, it has to replace the name and the standard left by the
    // first call.
    editdefaults::SetBuiltInTransition(effect, FALSE, 1033, 30);
    EXPECT_STREQ(effect.m_strName, "Dissolve");
    EXPECT_FALSE(effect.IsPal());
    // On PAL the top margin is (576 - 538) / 2 = 19; the left one stays 24 as the width is the
    // same.
    editdefaults::SetSafeArea(effect, TRUE, 672, 538);
    EXPECT_EQ(effect.m_Info.nSafeLeft, 24);
    EXPECT_EQ(effect.m_Info.nSafeTop, 19);
}

}  // namespace
