// The play module's setup dialog through the test host, driven as a person drives it: offscreen
// here, and once more on the X display of xvfb-run.
#include "playhost.h"

#include <winqt/winqt.h>
#include <win32test/dialoguser.h>
#include <win32test/msgbox.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both tests key their scripted user by this caption, so if the dialog's title changes, the
// scripts no longer match it.
constexpr char kCaption[] = "Sarvico TrelVix DV Playback Setup";
enum {
    kMonitorPreview = 22000,
    kBufferStatus = 22001,
    kStopAtDrop = 22008,
    kQuickTransparency = 22009,
    kYcbcr = 22011,
    kRgb = 22012,
    kHigh = 22013,
    kMid = 22014,
    kLow = 22015,
    kQuickResponse = 22016,
    kStandard = 22017,
    kAllRendering = 22018,
    kAllRealtime = 22019,
    kDecisionGroup = 22020,
};

// The GUI starts once per process. Each test's SetUp calls this, and the later calls return at the
// static flag.
void StartGui()
{
    static bool started = false;
    if (started)
        return;
    // Qt needs argc and argv to stay valid for as long as the application object lives, so they
    // are static and not locals of this call.
    static int argc = 1;
    static char name[] = "playmodule_setup_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("SETUP_PLATFORM");
    // This must come before the start, because Qt reads the variable when the application is
    // created. The last argument overwrites a value already in the environment, and an empty
    // SETUP_PLATFORM counts as unset.
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    winqt::Start(argc, argv);
    started = true;
}

// Reads the value as text, not as a number, so that a test can compare exactly what was written. A
// missing key gives an empty string.
std::string OverlayQuality()
{
    char text[32] = "";
    GetPrivateProfileStringA("Premiere", "OverlayQuality", "", text, sizeof text, "SARVICO.INI");
    return text;
}

// Whether the machine's board plays on the software path (board information flags bit 0), as
// the realtime layer's device tells it.
bool BoardDecides()
{
    // GetModuleHandleA neither loads the library nor adds a reference, so the answer is false
    // until something else has loaded VOLX.DLL. Call this after the host has started.
    HMODULE volx = GetModuleHandleA("VOLX.DLL");
    auto create = volx ? std::bit_cast<CREATEDEVICEOBJECTPROC>(GetProcAddress(volx, "CreateDeviceObject")) : nullptr;
    IHal* device = create ? create(nullptr) : nullptr;
    if (!device)
        return false;
    // The flag is copied into a bool while the device is still held, as the board information is
    // reached through the device.
    const bool decides = device->GetBoardInfo() && (device->GetBoardInfo()->flags & kHalBoardSoftPlayback);
    device->Release();
    return decides;
}

class PlaySetup : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        StartGui();
        // After the GUI's start, which puts its own boxes in place.
        boxes = std::make_unique<win32test::ScriptedMessageBoxes>();
        root.appendMachineIni("[System]\nLanguage=1033\n");
        // The host's installation writes its class: the older host is not told anything.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        // The size counts the terminating null: two letters and the null make 3 bytes.
        RegSetValueExA(key, "CLASS", 0, REG_SZ, reinterpret_cast<const BYTE*>("RT"), 3);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        // A box that no test expects fails it here. The text after << is evaluated only on
        // failure, so boxes()[0] is not touched when the list is empty.
        EXPECT_TRUE(boxes->boxes().empty()) << boxes->boxes()[0].text;
        boxes.reset();
        QApplication::processEvents();
    }

    // A record of the project as the host keeps it, in a block of the host's.
    PrPlaySettings* NewRecord(playhost::Host& host)
    {
        auto* record = static_cast<PrPlaySettings*>(host.memory.newPtr(256));
        record->tag = kPrSettingsTag;
        record->size = 256;
        // Starts at 1, so one click on the check box clears it; the first test therefore expects 0
        // after kStopAtDrop.
        record->stopAtFrameDrop = 1;
        return record;
    }

    // Held by pointer because it has to be built after StartGui, not together with the fixture.
    std::unique_ptr<win32test::ScriptedMessageBoxes> boxes;
};

// One run of the dialog: the host version, the controls clicked in order, the closing button, then
// the expected answer of the call and whether the host's rebuild callback is expected.
struct RebuildCase {
    const char* name;
    int32_t version;
    std::vector<int> clicks;
    int finish;  // IDOK or IDCANCEL
    int32_t result;
    bool rebuildCallback;
};

TEST_F(PlaySetup, TheChoicesDecideWhetherTheTimelineIsRebuiltOrTheHostAskedToRebuildIt)
{
    // Quick transparency gives 13 and no callback, even together with the decision. The decision
    // alone gives 0 and a callback at version 3, but 13 at version 2. Cancel gives 0 whatever was
    // clicked.
    const RebuildCase cases[] = {
        {"quick transparency", 3, {kQuickTransparency}, IDOK, 13, false},
        {"decision only, recent host", 3, {kAllRealtime}, IDOK, 0, true},
        {"decision only, older host", 2, {kAllRealtime}, IDOK, 13, false},
        {"decision and quick transparency", 3, {kAllRealtime, kQuickTransparency}, IDOK, 13, false},
        {"nothing that needs a rebuild", 3, {kMonitorPreview, kBufferStatus, kStopAtDrop, kRgb, kLow, kQuickResponse},
         IDOK, 0, false},
        {"cancel", 3, {kQuickTransparency, kAllRealtime, kMid}, IDCANCEL, 0, false},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case: the fifth one clicks kLow and leaves "2" behind, and the
        // cancel case after it would then not find kMid checked.
        WritePrivateProfileStringA("Premiere", "OverlayQuality", "1", "SARVICO.INI");
        playhost::Host host(c.version);
        ASSERT_TRUE(host.Load());
        ASSERT_EQ(host.Start(), 0);
        PrPlaySettings* record = NewRecord(host);
        record->colourSpace = 0;
        // The dialog's choices land in the same block, so the starting values are copied for the
        // comparisons at the end.
        const PrPlaySettings before = *record;
        PrSettingsSlot slot{};
        slot.settings = record;
        bool decisionShown = false;
        UINT qualityShown = 0;
        // The script must exist before the call below, since it runs while the dialog is open. It
        // notes the controls' state before clicking, as the window is gone once the call returns.
        win32test::ScriptedUser user({{kCaption, [&](HWND d) {
                                           decisionShown = IsWindowVisible(GetDlgItem(d, kDecisionGroup)) &&
                                                           IsWindowVisible(GetDlgItem(d, kAllRealtime));
                                           qualityShown = IsDlgButtonChecked(d, kMid);
                                           for (int id : c.clicks)
                                               win32test::Click(d, id);
                                           win32test::Command(d, c.finish);
                                       }}});
        EXPECT_EQ(host.Call(34, 0, intptr_t(&slot)), c.result);
        EXPECT_TRUE(user.finished());
        EXPECT_EQ(decisionShown, !BoardDecides()) << "the Decision group is hidden where the board decides";
        EXPECT_EQ(qualityShown, UINT(BST_CHECKED)) << "the quality of the settings file";
        EXPECT_EQ(slot.settings, record) << "a valid record is kept";
        using Calls = std::vector<std::vector<int32_t>>;
        // Comparing whole lists also catches a second callback, or one in a case that expects
        // none.
        const Calls expectedCalls = c.rebuildCallback ? Calls{{0, 0, 0x0FFFFFFF, 1}} : Calls{};
        EXPECT_EQ(host.rebuilds, expectedCalls);
        // False for every control on cancel, so the checks below then expect the record's starting
        // values.
        auto clicked = [&](int id) {
            return c.finish == IDOK && std::find(c.clicks.begin(), c.clicks.end(), id) != c.clicks.end();
        };
        EXPECT_EQ(record->monitorPreview, clicked(kMonitorPreview) ? 1 : 0);
        EXPECT_EQ(record->bufferStatus, clicked(kBufferStatus) ? 1 : 0);
        EXPECT_EQ(record->stopAtFrameDrop, clicked(kStopAtDrop) ? 0 : 1);
        EXPECT_EQ(record->quickTransparency, clicked(kQuickTransparency) ? 1 : 0);
        EXPECT_EQ(record->colourSpace, clicked(kRgb) ? 1 : 0);
        EXPECT_EQ(record->performance, clicked(kQuickResponse) ? 1 : 0);
        EXPECT_EQ(record->decision, clicked(kAllRealtime) ? 1 : 0);
        EXPECT_EQ(OverlayQuality(), clicked(kLow) ? "2" : "1") << "written as decimal text on OK only";
        EXPECT_EQ(record->tag, before.tag);
        EXPECT_EQ(std::memcmp(record->reserved60, before.reserved60, sizeof record->reserved60), 0);
        // The module kept this record, so the test still owns it.
        host.memory.disposePtr(record);
    }
}

// The first three rows each spoil one field of a valid record, and the last passes an empty slot.
// Cancelling shows that the replacement does not depend on OK.
TEST_F(PlaySetup, ARecordThatIsNotTheModulesIsReleasedAndReplacedByTheDefaults)
{
    struct Row {
        const char* name;
        uint32_t tag;
        int32_t version, size;
        bool present;
    };
    const Row rows[] = {
        {"version 1", kPrSettingsTag, 1, 256, true},
        {"another tag", 0x11223344, 0, 256, true},
        {"another size", kPrSettingsTag, 0, 128, true},
        {"none", 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        playhost::Host host(3);
        ASSERT_TRUE(host.Load());
        ASSERT_EQ(host.Start(), 0);
        PrSettingsSlot slot{};
        PrPlaySettings* old = nullptr;
        if (row.present) {
            old = NewRecord(host);
            old->tag = row.tag;
            old->version = row.version;
            old->size = row.size;
            // Marks the old record: a 0 in the new one shows that the value was not carried over.
            old->quickTransparency = 1;
            slot.settings = old;
        }
        win32test::ScriptedUser user({{kCaption, [](HWND d) { win32test::Command(d, IDCANCEL); }}});
        EXPECT_EQ(host.Call(34, 0, intptr_t(&slot)), 0);
        EXPECT_TRUE(user.finished());
        using Blocks = std::vector<void*>;
        // The old block must be released exactly once. It is only compared as an address here, as
        // its memory is already given back.
        EXPECT_EQ(host.released, row.present ? Blocks{old} : Blocks{});
        ASSERT_NE(slot.settings, nullptr);
        const auto* record = static_cast<const PrPlaySettings*>(slot.settings);
        EXPECT_EQ(record->tag, kPrSettingsTag);
        EXPECT_EQ(record->version, 0);
        EXPECT_EQ(record->size, 256);
        EXPECT_EQ(record->stopAtFrameDrop, 1);
        EXPECT_EQ(record->quickTransparency, 0);
        HMODULE volx = GetModuleHandleA("VOLX.DLL");
        void* const factory = record->deviceFactory;  // the field is not aligned for a reference
        EXPECT_EQ(factory, std::bit_cast<void*>(GetProcAddress(volx, "CreateDeviceObject")));
        // The replacement stays in the slot after the call, and the test gives it back through the
        // host's memory group.
        host.memory.disposePtr(slot.settings);
    }
}

}  // namespace
