// The board settings through the numbered adjustments: what a save and a later load give back,
// the text the save writes, the refused values and ranges, and what a change does at once.
#include "avtest.h"

#include <map>

namespace {

using avtest::AvTest;
using drivertest::SettingText;
using drivertest::SharedView;
using drivertest::WriteSetting;

// Every id the table names, a few next to them, and ids of the ranges beyond the inputs.
std::vector<DWORD> AllIds()
{
    std::vector<DWORD> ids;
    for (DWORD id = 0; id <= 150; ++id)
        ids.push_back(id);
    for (DWORD id : {255u, 256u, 257u, 258u, 384u, 385u, 386u, 512u, 513u, 514u, 640u, 641u, 642u, 700u})
        ids.push_back(id);
    return ids;
}

std::map<DWORD, DWORD> Adjustments()
{
    std::map<DWORD, DWORD> values;
    for (DWORD id : AllIds())
        values[id] = KvtGetAdjustment(id);
    return values;
}

DWORD ReadCodecRange()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SARVICO\\mzdvcodc\\codec", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0xDEAD;
    DWORD value = 0, size = sizeof(value), type = 0;
    RegQueryValueExA(key, "CodecRange", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}

DWORD ReadAllocate()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return 0xDEAD;
    DWORD value = 0, size = sizeof(value), type = 0;
    RegQueryValueExA(key, "Allocate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}

class Config : public AvTest
{
protected:
    Config() { ownedClock = true; }
    // The next process of the machine: the library loaded again, reading the settings file.
    void Reload()
    {
        Detach();
        Attach();
    }
};

TEST_F(Config, TheDefaultsSavedAndLoadedAgainGiveEveryAdjustmentUnchanged)
{
    Attach();
    const std::map<DWORD, DWORD> defaults = Adjustments();
    EXPECT_EQ(defaults.at(8), 192u);
    EXPECT_EQ(defaults.at(16), 7u);
    EXPECT_EQ(defaults.at(17), 0xFFF9u);
    ASSERT_TRUE(KvtSaveConfiguration());
    Reload();
    EXPECT_EQ(Adjustments(), defaults);
}

struct Change {
    DWORD id;
    DWORD value;
    DWORD reloaded;  // what the next process reads back
};

// Every setting that the save writes comes back; those it does not write come back as their
// defaults.
TEST_F(Config, ChangedSettingsComeBackFromTheFileAndUnsavedOnesAsDefaults)
{
    const Change changes[] = {
        {0, 1, 1},     {2, 2, 2},           {4, 0, 0},        {5, 1, 1},   {6, 0, 0},   {7, 1, 1},
        {8, 64, 64},   {9, 0, 1},           {11, 1, 1},       {12, 2, 2},  {13, 2, 2},  {16, DWORD(-3), 0xFFFD},
        {17, 3, 3},    {18, DWORD(-20), 0xFFEC}, {33, 5, 5},  {256, 0, 0}, {257, 7, 7}, {512, 33, 33},
        {513, 0, 0},
    };
    Attach();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(KvtSetAdjustment(c.id, c.value));
    }
    ASSERT_TRUE(KvtSaveConfiguration());
    Reload();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(KvtGetAdjustment(c.id), c.reloaded);
    }
}

TEST_F(Config, TheSaveWritesEachKeyInItsFormat)
{
    const std::map<std::string, std::string> expected = {
        {"IN1.RMPort", "0x0001"},       {"IN2.RMPort", "0x0002"},         {"IN1.RMProtocol", "0x0001"},
        {"DVAudioSampleAdj", "0x0000"}, {"BoxConnect", "0x0000"},         {"VideoStandard", "0x0000"},
        {"DropFrame", "0x0001"},        {"HWCompress", "0x0000"},         {"HWDecompress", "0x0001"},
        {"DisplayAdapter", "0x0000"},   {"PauseField", "0x0002"},         {"VIN1.Ire", "0"},
        {"VIN1.HSyncPos", "91"},        {"VIN1.Sharpness", "2"},          {"VIN1.Brightness", "149"},
        {"VIN1.Contrast", "200"},       {"VIN1.Saturation", "192"},       {"VIN1.Hue", "128"},
        {"PAL.VIN2.Brightness", "128"}, {"PAL.VIN2.HSyncPos", "91"},      {"VIN1.AudioMap", "0x80"},
        {"VIN2.AudioMap", "0x81"},      {"DVSelect", "0x0000"},           {"SamplePerSec", "48000"},
        {"BitsPerSample", "16"},        {"AudioMix", "0x0000"},           {"TrackPitch", "0x00C0"},
        {"VideoOutput", "0x0000"},      {"OutputSMP", "0x0000"},          {"Copyright", "0x0000"},
        {"SwapDvConn", "0x0000"},       {"SyncRec.Delay", "0x0007"},      {"SyncRec.Flying", "0xFFFFFFF9"},
        {"SyncRec.RecTiming", "0x0000"}, {"InputChannel", "0x0000"},
        // Read, never written.
        {"CompressWait", ""}, {"ErrorPause", ""}, {"CanonAudio1", ""}, {"Cap32To48", ""}, {"TimeCode", ""},
        {"AnalogUseSRC", ""}, {"SRCRecalcRate", ""}, {"SyncRec.TransWait", ""}, {"RgbOverlayX", ""},
    };
    Attach();
    ASSERT_TRUE(KvtSaveConfiguration());
    for (const auto& [key, text] : expected)
        EXPECT_EQ(SettingText(key), text) << key;

    ASSERT_TRUE(KvtSetAdjustment(16, DWORD(-3)));
    ASSERT_TRUE(KvtSetAdjustment(8, 0));
    ASSERT_TRUE(KvtSaveConfiguration());
    EXPECT_EQ(SettingText("SyncRec.Delay"), "0xFFFFFFFD");
    EXPECT_EQ(SettingText("TrackPitch"), "0x0000");
}

TEST_F(Config, ValuesOutsideTheirRangesAreRefusedAndChangeNothing)
{
    Attach();
    EXPECT_FALSE(KvtSetAdjustment(8, 100));
    EXPECT_EQ(KvtGetAdjustment(8), 192u);
    EXPECT_TRUE(KvtSetAdjustment(8, 128));
    EXPECT_EQ(KvtGetAdjustment(8), 128u);
    EXPECT_TRUE(KvtSetAdjustment(0x10008, 64)) << "only the low 16 bits of the id count";
    EXPECT_EQ(KvtGetAdjustment(0x20008), 64u);

    EXPECT_TRUE(KvtSetAdjustment(16, DWORD(-7)));
    EXPECT_EQ(KvtGetAdjustment(16), 65529u);
    EXPECT_EQ(KvtGetSyncRecDelay(), -7) << "kept signed";
    EXPECT_TRUE(KvtSetAdjustment(17, 0x1FFFE));
    EXPECT_EQ(KvtGetSyncRecPauseFlying(), -2) << "a 16-bit value";

    // A port without a name is kept as a number; the port name stays.
    EXPECT_TRUE(KvtSetAdjustment(256, 3));
    EXPECT_FALSE(KvtSetAdjustment(256, 9));
    EXPECT_EQ(KvtGetAdjustment(256), 9u);
    EXPECT_FALSE(KvtSetAdjustment(513, 50));
    EXPECT_EQ(KvtGetAdjustment(513), 50u);
    EXPECT_TRUE(KvtSetAdjustment(513, 17));

    EXPECT_TRUE(KvtSetAdjustment(10, 0));
    EXPECT_EQ(KvtGetAdjustment(10), 1u);

    // Read-only settings, defaults and ids the table does not have.
    for (DWORD id : {32u, 47u, 384u, 385u, 640u, 641u, 19u, 31u, 128u, 146u, 258u, 386u, 514u, 642u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(KvtSetAdjustment(id, 1));
    }
    for (DWORD id : {19u, 31u, 147u, 258u, 386u, 514u, 642u, 700u})
        EXPECT_EQ(KvtGetAdjustment(id), 0u) << id;
    EXPECT_TRUE(KvtSetAdjustment(3, 99));
    EXPECT_EQ(KvtGetAdjustment(3), 32u);
    EXPECT_TRUE(KvtSetAdjustment(15, 99));
    EXPECT_EQ(KvtGetAdjustment(15), 0u);
}

TEST_F(Config, TheDefaultsAndCapabilitiesTable)
{
    const std::map<DWORD, DWORD> expected = {
        {128, 0}, {129, 0}, {130, 0}, {131, 32}, {132, 1}, {133, 1}, {134, 1}, {135, 2}, {136, 192}, {137, 1},
        {138, 1}, {139, 0}, {140, 0}, {141, 0}, {142, 0}, {143, 0}, {144, 7}, {145, 0xFFF9}, {146, 0},
        {384, 1}, {385, 2}, {640, 1}, {641, 1},
    };
    Attach();
    for (const auto& [id, value] : expected)
        EXPECT_EQ(KvtGetAdjustment(id), value) << id;
}

// The standard setting and the standard of the process are two things: a new setting shows in
// the adjustments at once, the frame geometry only in processes that attach later.
TEST_F(Config, TheStandardSettingTakesTheKernelBufferAndTheDropFrameWithIt)
{
    Attach();
    ASSERT_TRUE(KvtSetAdjustment(4, 1));
    ASSERT_TRUE(KvtSetAdjustment(1, 1));
    EXPECT_EQ(ReadAllocate(), 0x500000u);
    EXPECT_EQ(KvtGetAdjustment(4), 0u) << "no drop frame on PAL";
    EXPECT_EQ(KvtGetAdjustment(132), 0u);
    EXPECT_EQ(KvtGetAdjustment(129), 0u) << "this process still runs NTSC";
    ASSERT_TRUE(KvtSetAdjustment(1, 0));
    EXPECT_EQ(ReadAllocate(), 0x400000u);
    EXPECT_EQ(KvtGetAdjustment(4), 1u);
    ASSERT_TRUE(KvtSetAdjustment(1, 1));
    Reload();
    EXPECT_EQ(KvtGetAdjustment(129), 1u);
}

TEST_F(Config, TheRgbRangeLivesInTheCodecsRegistryValue)
{
    Attach();
    SharedView shared;
    ASSERT_TRUE(KvtSetAdjustment(14, 5));
    EXPECT_EQ(ReadCodecRange(), 1u);
    ASSERT_TRUE(KvtSetAdjustment(14, 0));
    EXPECT_EQ(ReadCodecRange(), 0u);
    // The getter reads the value again and keeps what it found.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SARVICO\\mzdvcodc\\codec", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(key, "CodecRange", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(key);
    EXPECT_EQ(KvtGetAdjustment(14), 1u);
    EXPECT_EQ(shared->rgbRange, 1u);
}

TEST_F(Config, LoadingKeepsTheAudioRateAndWidthForValuesWithoutACode)
{
    WriteSetting("SamplePerSec", "22050");
    WriteSetting("BitsPerSample", "8");
    Attach();
    SharedView shared;
    EXPECT_EQ(shared->audioRateCode, 0u);
    EXPECT_EQ(shared->audioWidthCode, 0u);
    Detach();
    WriteSetting("SamplePerSec", "32000");
    WriteSetting("BitsPerSample", "12");
    Attach();
    SharedView again;
    EXPECT_EQ(again->audioRateCode, 2u);
    EXPECT_EQ(again->audioWidthCode, 4u);
}

TEST_F(Config, ChangesOnTheBoardTakeEffectAtOnce)
{
    Open();
    ASSERT_TRUE(KvtSetAdjustment(7, 1));
    EXPECT_EQ(Word(0xC0BC), 1u);

    // The video output goes to the encoder and to bit 1 of board register 0x100A.
    ASSERT_TRUE(KvtSetAdjustment(11, 1));
    EXPECT_EQ(board->State().encoder[0x00], 0x40);
    EXPECT_EQ(board->State().encoder[0x01], 0x00);
    EXPECT_EQ(Word(0xC0A4) & 0x2, 0x2u);
    EXPECT_FALSE(KvtSetAdjustment(11, 2)) << "no such output";
    EXPECT_EQ(KvtGetAdjustment(11), 2u) << "stored all the same";
    ASSERT_TRUE(KvtSetAdjustment(11, 0x10));
    EXPECT_EQ(board->State().encoder[0x00], 0x04);
    EXPECT_EQ(board->State().encoder[0x01], 0x20);
    EXPECT_EQ(Word(0xC0A4) & 0x2, 0u);

    // The input box changes the select bits so that the selected DV input stays connected.
    ASSERT_TRUE(KvtSetConnectedDV(18));
    EXPECT_EQ(Word(0xC0A4) & 0xC, 8u);
    ASSERT_TRUE(KvtSetAdjustment(0, 1));
    EXPECT_EQ(KvtGetConnectedDV(), 18u);
    EXPECT_EQ(Word(0xC0A4) & 0xC, 0u);
    ASSERT_TRUE(KvtSetAdjustment(13, 2));
    EXPECT_EQ(KvtGetConnectedDV(), 17u) << "the select bits of 18 with the swap read back as 17";
}

}  // namespace
