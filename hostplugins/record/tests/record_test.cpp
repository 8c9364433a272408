// rm-Tavik as the host editor loads and drives it: what it tells the host of itself, the board's
// hand-over words around its opens and its unload, and the capture window's Esc.
#include <premiere/host.h>
#include <premiere/recording.h>

#include "avtest.h"

#include <SharedStateBlock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using premiere::FourCC;

// Keeps every byte, zeros included, so a length byte or padding in a property stays visible to the
// comparison.
std::string Text(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

// Most tests here call the module's entry point directly, selector by selector, so the words of
// the shared memory can be checked between two calls. Only the Esc test goes through a
// RecordSession, because it needs a real capture window.
class RecordModule : public avtest::AvTest {
protected:
    RecordModule() { ownedClock = true; }

    void Start(bool pal, int version = 3)
    {
        std::filesystem::create_directories(root.driveC() + "/Windows");
        Open({.pal = pal});
        host = std::make_unique<premiere::Host>(version);
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        module = premiere::FindPlugin(plugins, FourCC("RECM"));
        ASSERT_TRUE(module);
        entry = premiere::RecordSession::FindEntry(module);
        ASSERT_TRUE(entry);
    }
    void Unload()
    {
        // TearDown comes through here again after a test that has unloaded the module itself, so a
        // second pass over the same list has to do no harm. The two pointers are cleared because
        // they lead into the unloaded module.
        premiere::UnloadPlugins(plugins);
        module = nullptr;
        entry = nullptr;
    }
    void TearDown() override
    {
        Unload();
        AvTest::TearDown();
    }
    CommonMemory* Common() const { return sharedstate::Region(KvtGetCommonMem()); }
    int32_t Call(int32_t selector, intptr_t p1 = 0, intptr_t p2 = 0)
    {
        // What p1 and p2 mean depends on the selector: mostly p1 is the instance, but recOpen
        // takes the address that receives it and recGetInfo the record to fill.
        return entry(selector, host->Standard(), p1, p2);
    }
    // The instance is a block of host memory that the module allocates. It stays outstanding until
    // recClose, or until the module is unloaded.
    void* OpenInstance(HWND window = nullptr)
    {
        void* instance = nullptr;
        EXPECT_EQ(Call(premiere::recOpen, reinterpret_cast<intptr_t>(&instance), reinterpret_cast<intptr_t>(&window)), 0);
        return instance;
    }

    std::unique_ptr<premiere::Host> host;
    std::vector<premiere::PluginModule> plugins;
    HMODULE module = nullptr;
    premiere::RecEntryProc entry = nullptr;
};

TEST_F(RecordModule, TheHostFindsItByItsResources)
{
    Start(true);
    const premiere::PluginModule* found = nullptr;
    for (const premiere::PluginModule& p : plugins)
        if (p.module == module)
            found = &p;
    ASSERT_TRUE(found);
    const premiere::PluginModule& plugin = *found;
    ASSERT_EQ(plugin.pipl.size(), 6u);
    // The order counts: property i of the module is compared with key i.
    const uint32_t keys[] = {FourCC("kind"), FourCC("name"), FourCC("eMNA"), FourCC("ePVR"), FourCC("eSVR"), FourCC("eVER")};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(plugin.pipl[i].vendor, FourCC("8BIM"));
        EXPECT_EQ(plugin.pipl[i].key, keys[i]);
    }
    // Names are stored with a length byte in front: 0x0C for the 12 letters of "Tavik Record",
    // 0x0A for the 10 of "SDK Record". The hex escape ends there only because T and S are no hex
    // digits; a name beginning with A to F would be drawn into it.
    EXPECT_EQ(Text(plugin.pipl[1].data).substr(0, 13), "\x0CTavik Record");
    EXPECT_EQ(Text(plugin.pipl[2].data).substr(0, 11), "\x0ASDK Record");
    EXPECT_EQ(plugin.pipl[3].data, (std::vector<uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(plugin.pipl[4].data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(plugin.pipl[5].data, (std::vector<uint8_t>{0, 0, 0x30, 0}));

    auto data = [&](const char* type) {
        HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(1000), type);
        EXPECT_TRUE(info) << type;
        const auto* p = static_cast<const char*>(LockResource(LoadResource(module, info)));
        // Built from the resource's size, since the data begins with zeros and a plain C string
        // would come out empty.
        return std::string(p, SizeofResource(module, info));
    };
    // The lengths are given because the literals hold zeros. The two codes stand with their bytes
    // reversed: VIVA is AVIV and XKVT is TVKX, the file type and class that recGetInfo reports.
    EXPECT_EQ(data("CLSS"), std::string("\0\0VIVAXKVTTavik\0", 16));
    EXPECT_EQ(data("RECM"), std::string("\0\0AVI \0", 7));
    EXPECT_EQ(data("TEXT"), std::string("\0\0Tavik Record Module", 21));
}

TEST_F(RecordModule, TheInformationRecordFollowsTheHostVersion)
{
    Start(false);
    struct Case {
        int version, w64, w68, w72;
    };
    // Version 1 gets none of the three option words, version 2 the first two, and version 3 the
    // third as well.
    for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 1, 1, 0}, Case{3, 1, 1, 6}}) {
        // The version changes while the module stays loaded, so the answer has to follow the host
        // at the time of the call.
        host->SetVersion(c.version);
        premiere::RecInfoRec info;
        // Filled with a pattern so that a field the module leaves alone shows up; in a zeroed
        // record the zeros expected for version 1 would pass unwritten.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(Call(premiere::recGetInfo, reinterpret_cast<intptr_t>(&info)), 0);
        EXPECT_EQ(info.options64, c.w64) << c.version;
        EXPECT_EQ(info.options68, c.w68) << c.version;
        EXPECT_EQ(info.options72, c.w72) << c.version;
        EXPECT_EQ(info.fileType, FourCC("AVIV"));
        EXPECT_EQ(info.classId, FourCC("TVKX"));
        const int32_t flags[13] = {1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0};
        EXPECT_EQ(std::memcmp(info.flags, flags, sizeof flags), 0);
        // 2997 / 100 is the NTSC rate of 29.97, as the board was opened with pal false.
        EXPECT_EQ(info.rateValue, 2997);
        EXPECT_EQ(info.rateScale, 100);
        // Width in the high word and height in the low one: 47185920 + 480 = 47186400.
        EXPECT_EQ(info.sizeCode172, 720 * 65536 + 480);
        EXPECT_EQ(info.lines160, 480);
        EXPECT_EQ(info.audioType, FourCC("WAVE"));
    }
    premiere::RecAudioFormatRec format{};
    EXPECT_EQ(Call(premiere::recGetAudioFormat, reinterpret_cast<intptr_t>(&format), 0), 0);
    EXPECT_EQ(format.format, FourCC("RAW "));
    // There is one audio format, index 0; the index after it gets the error code.
    EXPECT_EQ(Call(premiere::recGetAudioFormat, reinterpret_cast<intptr_t>(&format), 1), premiere::recBadFormatIndex);
    for (int selector : {1})
        EXPECT_EQ(Call(selector), 0);
    for (int selector : {9, 10, 17, 21, -1})
        EXPECT_EQ(Call(selector), premiere::recUnsupported);
}

TEST_F(RecordModule, OpensAreCountedAndTheLastCloseHandsTheBoardBack)
{
    Start(true);
    CommonMemory* c = Common();
    ASSERT_TRUE(c);
    // Both counts are taken after the module is loaded and before its first open, so the checks
    // below measure only what the opens add.
    const int32_t programs = sharedstate::Load(c->useCount);
    const long blocks = premiere::Host::Outstanding();
    void* a = OpenInstance();
    void* b = OpenInstance();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(premiere::Host::Outstanding(), blocks + 2);
    EXPECT_EQ(sharedstate::Load(c->useCount), programs + 1);  // one for the module, however many opens
    EXPECT_EQ(sharedstate::Load(c->block.recordModuleOpen), 1);
    // The preview takes the board.
    EXPECT_EQ(Call(premiere::recShowWindow, reinterpret_cast<intptr_t>(a), 1), 0);
    // Zero means that the board is held, here by the preview just shown.
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 0);
    EXPECT_EQ(Call(premiere::recClose, reinterpret_cast<intptr_t>(a)), 0);
    // The second instance is still open, so this close must not give the board back yet.
    EXPECT_EQ(sharedstate::Load(c->block.recordModuleOpen), 1);
    EXPECT_EQ(Call(premiere::recClose, reinterpret_cast<intptr_t>(b)), 0);
    EXPECT_EQ(sharedstate::Load(c->block.recordModuleOpen), 0);
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 1);
    EXPECT_EQ(sharedstate::Load(c->useCount), programs);
    EXPECT_EQ(premiere::Host::Outstanding(), blocks);
}

TEST_F(RecordModule, UnloadingWithAnOpenOutstandingClosesTheWholeWay)
{
    Start(true);
    CommonMemory* c = Common();
    const int32_t programs = sharedstate::Load(c->useCount);
    void* a = OpenInstance();
    ASSERT_TRUE(a);
    EXPECT_EQ(Call(premiere::recShowWindow, reinterpret_cast<intptr_t>(a), 1), 0);
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 0);
    // No recClose comes before this, so the unload itself has to lower the counts and release the
    // board.
    Unload();
    // c came from the board library and not from the module, so it can still be read after the
    // unload.
    EXPECT_EQ(sharedstate::Load(c->block.recordModuleOpen), 0);
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 1);
    EXPECT_EQ(sharedstate::Load(c->useCount), programs);
}

TEST_F(RecordModule, ThePreviewKeepsOffABoardThatIsStartingBusyOrHeld)
{
    Start(true);
    CommonMemory* c = Common();
    void* a = OpenInstance();
    ASSERT_TRUE(a);
    // Starts from a released board, so a 1 that is still there after the call shows that the
    // preview did not take it.
    sharedstate::Store(c->boardReleased, 1);
    for (int32_t SharedStateBlock::*word : {&SharedStateBlock::startingUp, &SharedStateBlock::busy}) {
        sharedstate::Store(c->block.*word, 1);
        // The call answers 0 even when the preview is kept off, so only boardReleased tells what
        // happened.
        EXPECT_EQ(Call(premiere::recShowWindow, reinterpret_cast<intptr_t>(a), 1), 0);
        EXPECT_EQ(sharedstate::Load(c->boardReleased), 1);
        // Cleared before the next round, so each word is tested as the only obstacle.
        sharedstate::Store(c->block.*word, 0);
    }
    // Another program holds the board: more than one program and the board not released.
    const int32_t programs = sharedstate::Load(c->useCount);
    // One more than the programs really there, which to the module looks like a second program.
    sharedstate::Store(c->useCount, programs + 1);
    sharedstate::Store(c->boardReleased, 0);
    EXPECT_EQ(Call(premiere::recIdle, reinterpret_cast<intptr_t>(a)), 0);
    sharedstate::Store(c->boardReleased, 1);
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 1);
    EXPECT_EQ(Call(premiere::recIdle, reinterpret_cast<intptr_t>(a)), 0);
    // The preview refused earlier needs no second show call: an idle call takes the board once it
    // is free.
    EXPECT_EQ(sharedstate::Load(c->boardReleased), 0);  // now taken
    // The invented program is taken out before the close, so the module lowers a true count.
    sharedstate::Store(c->useCount, programs);
    EXPECT_EQ(Call(premiere::recClose, reinterpret_cast<intptr_t>(a)), 0);
}

TEST_F(RecordModule, ASmallDisplayIsStoredAsTheSmallestOne)
{
    Start(true);
    void* a = OpenInstance();
    // One side that is too small replaces both: 100 x 200 becomes 180 x 144 although 200 is high
    // enough, and so does 300 x 100. 360 x 270 is kept as it is.
    for (auto [width, height, storedWidth, storedHeight] :
         {std::tuple{100, 200, 180, 144}, {300, 100, 180, 144}, {360, 270, 360, 270}}) {
        premiere::RecDisplayRec display{nullptr, 8, 8, width, height, 77};
        EXPECT_EQ(Call(premiere::recSetDisplay, reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(&display)), 0);
        // The module writes into the caller's record as well: the 77 put in above comes back as 0.
        EXPECT_EQ(display.reserved, 0);
        premiere::RecDisplayRec out{};
        EXPECT_EQ(Call(premiere::recGetDisplay, reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(&out)), 0);
        EXPECT_EQ(out.width, storedWidth);
        EXPECT_EQ(out.height, storedHeight);
        EXPECT_EQ(out.top, 8);
    }
    premiere::RecButtonRec button{};
    EXPECT_EQ(Call(premiere::recGetButtonText, reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(&button)), 0);
    EXPECT_EQ(button.shown, 1);
    EXPECT_EQ(button.enabled, 1);
    EXPECT_STREQ(button.text, "Option...");
    EXPECT_EQ(Call(premiere::recClose, reinterpret_cast<intptr_t>(a)), 0);
}

// Esc goes to the capture window once a recording, and only when the recording has a limit.
TEST_F(RecordModule, AClickInTheCaptureWindowStopsALimitedRecordingOnce)
{
    Start(true);
    premiere::RecordSession session(*host, entry);
    ASSERT_EQ(session.Open(), 0);
    auto click = [&](LPARAM hit) {
        // WM_MOUSEACTIVATE carries the hit-test code in the low word of lParam and the mouse
        // message in the high word, so the hit code is what tells the client area from the close
        // box.
        premiere::RecMessageRec message{session.Window(), WM_MOUSEACTIVATE, 0, MAKELPARAM(hit, WM_LBUTTONDOWN)};
        session.Call(premiere::recMessage, reinterpret_cast<intptr_t>(session.Instance()),
                     reinterpret_cast<intptr_t>(&message));
    };
    auto escapes = [&] {
        int n = 0;
        MSG msg;
        // The messages are removed as they are counted, so the next call counts only what was sent
        // since.
        while (PeekMessageA(&msg, session.Window(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
            n += msg.wParam == VK_ESCAPE;
        return n;
    };
    click(HTCLIENT);
    EXPECT_EQ(escapes(), 0);  // no limit: nothing

    premiere::RecCaptureSetup setup{};
    setup.video = 1;
    setup.audio = 1;
    // The limit is given in seconds and frames stays 0. The recording is prepared but never
    // started, so what the clicks do depends on the preparation alone.
    setup.seconds = 2;
    std::strcpy(setup.path, "C:\\never.avi");
    ASSERT_EQ(session.Call(premiere::recPrepare, reinterpret_cast<intptr_t>(session.Instance()),
                           reinterpret_cast<intptr_t>(&setup)),
              0);
    click(HTCLIENT);
    click(HTCLIENT);
    // Two clicks, one Esc: after the first the instance counts it as sent.
    EXPECT_EQ(escapes(), 1);
    auto closes = [&] {
        MSG msg;
        return PeekMessageA(&msg, session.Window(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
    };
    // A click in the client area only stops the recording; the window must not be told to close.
    EXPECT_FALSE(closes());
    session.Call(premiere::recStop, reinterpret_cast<intptr_t>(session.Instance()));
    // Stop and dispose end this recording, so the next prepare allows one Esc again.
    session.Call(premiere::recDispose, reinterpret_cast<intptr_t>(session.Instance()));

    // The next recording: a click on the close box sends Esc and then closes the window.
    ASSERT_EQ(session.Call(premiere::recPrepare, reinterpret_cast<intptr_t>(session.Instance()),
                           reinterpret_cast<intptr_t>(&setup)),
              0);
    click(HTCLOSE);
    EXPECT_EQ(escapes(), 1);
    EXPECT_TRUE(closes());
    session.Call(premiere::recStop, reinterpret_cast<intptr_t>(session.Instance()));
    session.Call(premiere::recDispose, reinterpret_cast<intptr_t>(session.Instance()));
    // After the stop, without a limit: nothing.
    click(HTCLOSE);
    EXPECT_EQ(escapes(), 0);
    session.Close();
}

}  // namespace
