// Loading the library: the platform check, the driver's start-up failure bits, the kernel link,
// the first process's configuration and the last one's save.
#include "board.h"
#include "drivertest.h"

#include <cstring>

namespace {

using drivertest::LibraryTest;
using drivertest::SettingText;
using drivertest::SharedView;
using drivertest::WriteSetting;
using drivertest::WriteStatus;

// Checks what attaching and detaching the library does to its exports, the shared state, the
// board's words and the settings. Each test first plants settings, a recorded status or a
// platform, then attaches over a simulated board and compares the results with literal numbers.
// The order matters, because the library picks these inputs up while it loads and writes the
// settings back on the last detach. The two parameterised suites run one body over a table of
// cases: start-up messages in one, save formats in the other.
class Loading : public LibraryTest
{
protected:
    Loading() { ownedClock = true; }
};

TEST_F(Loading, RefusesToLoadOutsideWindowsNt)
{
    platform = "9x";
    LoadLibraryOnly();
    EXPECT_EQ(library, nullptr);
    // The refusal is silent: the load fails without a message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

// One recorded status and the exact text it must produce. `language` is a Windows language
// identifier: 1041 is Japanese, 1033 is US English.
struct StatusCase {
    DWORD status;
    int language;
    const char* text;
};

class StartupStatus : public LibraryTest, public ::testing::WithParamInterface<StatusCase>
{
protected:
    StartupStatus() { ownedClock = true; }
};

// The lowest set bit speaks, in the system's language; the library stays loaded without board.
TEST_P(StartupStatus, ShowsTheMessageOfTheLowestBitAndLeavesTheBoardAlone)
{
    const StatusCase& c = GetParam();
    // Status and language must be in place before Attach, since the message appears during the
    // load itself.
    WriteStatus(c.status);
    language = c.language;
    Attach();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.text);
    EXPECT_EQ(boxes.boxes()[0].caption, "Tavik[32]");
    EXPECT_EQ(boxes.boxes()[0].style, UINT(MB_OK));

    EXPECT_EQ(GetBaseAddress(), nullptr);
    EXPECT_EQ(GetRpsAddress(), nullptr);
    EXPECT_EQ(GetDvmillAddress(), nullptr);
    EXPECT_EQ(GetDmaAddress(), nullptr);
    EXPECT_EQ(KvtGetCommonMem(), nullptr);
    EXPECT_EQ(GetRpsPhysical(), 0u);
    EXPECT_EQ(GetDmaPhysical(), 0u);
    EXPECT_FALSE(VPOpen(0));
    // Counted on the simulator's side, so this catches traffic that the null addresses above would
    // not reveal.
    EXPECT_EQ(board->State().debiTransfers, 0u);
    EXPECT_EQ(board->State().i2cMessages, 0u);

    // The callback window: nothing to wait for here, and the interrupt thread another process
    // runs, with its posting window, stays as it is.
    SharedView shared;
    // Made-up nonzero values: a call that cleared or replaced another process's entries would show
    // up in the comparisons below.
    shared->interruptRun = 1;
    shared->interruptThreadId = 4242;
    shared->postingWindow = 0x1234;
    EXPECT_FALSE(SetCallbackWindowHandle(reinterpret_cast<HWND>(uintptr_t(0x5678))));
    EXPECT_FALSE(SetCallbackWindowHandle(nullptr));
    EXPECT_EQ(EnableCallbackWindowHandle(), nullptr);
    EXPECT_EQ(DisableCallbackWindowHandle(), 0u);
    EXPECT_FALSE(KvtSetInputChannel(16));
    EXPECT_EQ(shared->interruptRun, 1u);
    EXPECT_EQ(shared->interruptThreadId, 4242u);
    EXPECT_EQ(shared->postingWindow, 0x1234u);
    EXPECT_EQ(kvtx::Proc().interruptThread, nullptr);
    // No such thread or window exists, so the entries are cleared before the fixture takes the
    // library down.
    shared->interruptRun = 0;
    shared->interruptThreadId = 0;
    shared->postingWindow = 0;
}

// The status values combine bits to prove the priority. 0x20008 has bits 3 and 17 and shows the
// text of bit 3. 0x30000 has bits 16 and 17 and shows the interrupt text, while 0x20000 has bit 17
// alone and shows the timer text.
INSTANTIATE_TEST_SUITE_P(
    Bits, StartupStatus,
    ::testing::Values(
        StatusCase{0x30, 1041,
                   "Capture/Playbackで使用するメモリの確保ができません\nメモリを増設するか、不要なドライバを削除してください"},
        StatusCase{0x30, 1033,
                   "Not enough memory for capture and playback\nYou should add more memory to your system, or delete "
                   "unnecessary drivers"},
        StatusCase{0x20008, 1033,
                   "Cannot initialize the Tavik\nThe driver may not be installed properly, or the hardware may not be "
                   "working correctly"},
        StatusCase{0x30000, 1041,
                   "割り込みが発生しません\n一旦PCの電源を切って5秒～10秒程度待った後、再び起動してみてください\n再起動後にこのメッセ"
                   "ージが表示された場合、\nPCまたはTavikのハードウェアの割り込み回路が正常に動作していないか、システムに問題がある可能"
                   "性があります"},
        StatusCase{0x20000, 1033,
                   "The timer may not be working correctly\nThe timer function on the hardware is not functioning "
                   "properly\nor there may be some problems in your system"}));

TEST_F(Loading, MapsTheBoardsAreasAndAnswersTheAddressQueries)
{
    Attach();
    uint8_t* common = board->CommonBuffer();
    EXPECT_EQ(GetBaseAddress(), board->RegisterWindow());
    EXPECT_EQ(GetRpsAddress(), common);
    EXPECT_EQ(GetDvmillAddress(), common + 0xC400);
    EXPECT_EQ(GetDmaAddress(), common + 0xF000);
    EXPECT_EQ(KvtGetCommonMem(), common + 0xC800);
    // Allocation hands out the fixed area at 0xC800, and the free reports success even for
    // `common`, a pointer the allocation did not return.
    EXPECT_EQ(KvtAllocMem(4096), KvtGetCommonMem());
    EXPECT_EQ(KvtFreeMem(common), 1u);
    EXPECT_EQ(GetBasePhysical(), board->RegisterPhysical());
    EXPECT_EQ(GetRpsPhysical(), board->CommonBufferPhysical());
    EXPECT_EQ(GetDmaPhysical(), board->CommonBufferPhysical() + 0xF000);
    // The length is that of the whole common buffer, not of the part from 0xF000 on.
    EXPECT_EQ(GetDmaLength(), board->CommonBufferSize());
    EXPECT_EQ(GetHostMachine(), 512u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The ring always has the 32 slots the board programs use, so a smaller DMABuffer cannot put the
// thumbnails where captured frames land; a larger one keeps its own size.
TEST_F(Loading, PutsTheThumbnailsBehindAtLeastThe32RingSlots)
{
    for (auto [buffers, slots] : {std::pair{"16", 32u}, std::pair{"32", 32u}, std::pair{"33", 33u}}) {
        WriteSetting("DMABuffer", buffers);
        Attach();
        kvtx::ProcessState& p = kvtx::Proc();
        EXPECT_EQ(p.ringSize, slots) << buffers;
        // With 32 slots the thumbnails start at 61440 + 32 * 120000 = 3901440, exactly where slot
        // 31 ends; with 33 they move up by one slot to 4021440.
        EXPECT_EQ(p.thumbnailUser, board->CommonBuffer() + 0xF000 + slots * 120000) << buffers;
        EXPECT_EQ(p.thumbnailTable[7], p.thumbnailUser + 7 * 19200) << buffers;
        EXPECT_EQ(p.frameTable[31], board->CommonBuffer() + 0xF000 + 31 * 120000) << buffers;
        // Without this detach the next DMABuffer value would not be read, because the
        // configuration is loaded by the first process to attach.
        Detach();
    }
}

// A process of one standard over a buffer made for the other would move frames beyond it.
TEST_F(Loading, RefusesTheBoardWhenTheRingDoesNotFitTheCommonBuffer)
{
    // Selects PAL. At 144000 bytes a DV frame, 32 slots take 4608000 bytes, more than the 4194304
    // of the buffer below even before the 0xF000 bytes in front of the ring.
    WriteSetting("VideoStandard", "1");
    boardsim::BoardSettings small;
    small.commonBufferSize = 0x400000;  // what the driver allocates for NTSC
    Attach(small);
    EXPECT_EQ(GetRpsAddress(), nullptr);
    EXPECT_FALSE(VPOpen(0));
    // Not in silence: the message of a buffer that could not be had.
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shown[0].text.rfind("Not enough memory for capture and playback", 0), 0u) << shown[0].text;
    EXPECT_EQ(shown[0].caption, "Tavik[32]");
}

TEST_F(Loading, FirstProcessLoadsTheConfigurationAndBuildsTheTables)
{
    WriteSetting("TrackPitch", "64");
    WriteSetting("SyncRec.Flying", "0xFFFFFFF9");
    WriteSetting("VIN2.Saturation", "100");
    WriteSetting("PauseField", "3");
    WriteSetting("InputChannel", "17");
    WriteSetting("IN1.RMPort", "3");
    WriteSetting("IN2.RMProtocol", "33");
    Attach();
    SharedView shared;
    EXPECT_EQ(shared->attachCount, 1);
    EXPECT_EQ(shared->trackPitch, 64u);
    // 0xFFFFFFF9 is read as a signed 32-bit number: -7.
    EXPECT_EQ(shared->syncRecFlying, -7);
    // The stored value is the setting plus 128: 100 becomes 228.
    EXPECT_EQ(shared->picture[kvtx::kNtscInput2].saturation, 228);
    EXPECT_EQ(shared->dropFrame, 1u);
    EXPECT_EQ(Word(0xC0BC), 3u);
    EXPECT_EQ(Word(0xC038), 17u);
    EXPECT_STREQ(kvtx::Proc().portName[0], "COM3:");
    EXPECT_STREQ(kvtx::Proc().pluginName[1], "DK422MII.DLL");
    EXPECT_EQ(shared->multiply[2][255], 29 * 255);
    EXPECT_EQ(shared->rangeTable[300 + 128], 253);
    EXPECT_STREQ(shared->caption, "Tavik[32]");
}

// Time-out messages pause ErrorPause seconds in place of the box when the setting asks so.
TEST_F(Loading, BoardMessagesPauseInsteadWhenErrorPauseIsSet)
{
    WriteSetting("ErrorPause", "2");
    Attach();
    DWORD start = timeGetTime();
    // The pause returns 1, the value of IDOK, so callers see it as a confirmed box.
    EXPECT_EQ(kvtx::ShowBoardMessage(nullptr, "BeginCapture : Time out.", "Tavik[32]", MB_OK), 1);
    // Only a lower bound, as a busy machine may take longer. The unsigned difference stays right
    // if the timer wraps.
    EXPECT_GE(timeGetTime() - start, 2000u);
    EXPECT_TRUE(boxes.boxes().empty());

    // Changed in the shared state, this takes effect on the next message without a new attach.
    kvtx::Shared().errorPause = 0;
    boxes.answer(IDCANCEL);
    EXPECT_EQ(kvtx::ShowBoardMessage(nullptr, "BeginCapture : Time out.", "Tavik[32]", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"BeginCapture : Time out."});
}

struct SavedKey {
    const char* key;
    const char* written;  // in the file before the load; "" for none
    const char* saved;
};

class SavedFormat : public LibraryTest, public ::testing::WithParamInterface<SavedKey>
{
protected:
    SavedFormat() { ownedClock = true; }
};

// The last detach writes the settings back in their save formats.
TEST_P(SavedFormat, IsWrittenByTheLastDetach)
{
    const SavedKey& k = GetParam();
    // An empty `written` leaves the key out of the file, so the saved text then shows the default.
    if (*k.written)
        WriteSetting(k.key, k.written);
    Attach();
    Detach();
    EXPECT_EQ(SettingText(k.key), k.saved);
}

// Loading may alter a value before it is saved. A rate of 22050 is replaced by 48000, while 32000
// is kept. VideoStandard 0x10001 keeps only its low 16 bits, BoxConnect keeps them all, and
// TrackPitch 0x1C0 loses bit 8.
INSTANTIATE_TEST_SUITE_P(
    Keys, SavedFormat,
    ::testing::Values(SavedKey{"SyncRec.Flying", "", "0xFFFFFFF9"}, SavedKey{"SyncRec.Delay", "-2", "0xFFFFFFFE"},
                      SavedKey{"VIN1.HSyncPos", "", "91"}, SavedKey{"PAL.VIN2.Contrast", "", "200"},
                      SavedKey{"VIN1.Contrast", "", "200"}, SavedKey{"VIN1.AudioMap", "", "0x80"},
                      SavedKey{"SamplePerSec", "22050", "48000"}, SavedKey{"SamplePerSec", "32000", "32000"},
                      SavedKey{"BitsPerSample", "12", "12"}, SavedKey{"VideoStandard", "0x10001", "0x0001"},
                      SavedKey{"BoxConnect", "0x10001", "0x10001"}, SavedKey{"DVSelect", "", "0x0000"},
                      SavedKey{"TrackPitch", "0x1C0", "0x00C0"}, SavedKey{"InputChannel", "", "0x0000"},
                      SavedKey{"ErrorPause", "5", "5"}),
    [](const auto& info) {
        // GoogleTest needs unique names of letters, digits and underscores. The index separates
        // repeated keys: the two SamplePerSec cases become SamplePerSec_6 and SamplePerSec_7.
        std::string name = std::string(info.param.key) + "_" + std::to_string(info.index);
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

}  // namespace
