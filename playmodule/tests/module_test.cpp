// The play module loaded from the plug-in folder by a test host: its binding at load with what
// the machine offers, its exit, its start-up selector and the answers of its selector table.
#include "playhost.h"

#include <premiere/host.h>

#include <win32test/msgbox.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// GetModuleHandleA adds no reference, so asking does not keep a library loaded and the checks
// after an unload stay true.
bool Loaded(const char* name) { return GetModuleHandleA(name) != nullptr; }

// Base of the tests here: a machine root set to English, with message boxes recorded instead of
// shown.
class PlayModule : public win32test::MachineRootTest {
protected:
    // The language has to be in the ini before a test loads the module, because the expected
    // message texts are the English ones.
    PlayModule() { root.appendMachineIni("[System]\nLanguage=1033\n"); }
    std::vector<win32test::MessageBoxRecord> Boxes() const { return boxes.boxes(); }

    win32test::ScriptedMessageBoxes boxes;
};

// One state of the board API and what the start makes of it. The text and the started flag are
// independent: a start can fail without a message, as the last case of the table shows.
struct BindingCase {
    const char* name;
    const char* ini;
    const char* text;  // the message, or "" for none
    bool started;
};

class Binding : public PlayModule, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(Binding, TheStartBindsWhatTheMachineOffersAndSaysWhatIsMissing)
{
    const BindingCase& c = GetParam();
    // The case's lines land directly below the section header, so an empty ini leaves the section
    // without entries.
    root.appendMachineIni(std::string("[TRQAPI]\n") + c.ini);
    // Made for every case, though only the last one names C:\Empty as its folder; there the folder
    // exists but holds nothing to bind.
    std::filesystem::create_directories(root.driveC() + "/Empty");
    playhost::Host host;
    ASSERT_TRUE(host.Load()) << "a failed start leaves the library loaded";
    const auto shown = Boxes();
    if (*c.text) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        // The mask leaves only the icon bits, so the button flags of the box do not matter to the
        // comparison.
        EXPECT_EQ(shown[0].style & MB_ICONMASK, UINT(MB_ICONWARNING));
    } else {
        EXPECT_TRUE(shown.empty()) << shown[0].text;
    }
    EXPECT_FALSE(Loaded("TRQAPI.DLL")) << "the board API is closed again";
    // VOLX.DLL stays loaded exactly in the cases that bind, which makes it the sign of a
    // successful start for the rest of the test.
    EXPECT_EQ(Loaded("VOLX.DLL"), c.started);
    EXPECT_TRUE(Loaded("QMCMZDVX.DLL"));
    EXPECT_TRUE(Loaded("fl-Sarvico Video Filter.prm"));

    // Start-up answers 0 even when the binding failed; the refusal shows later, as 9 from the
    // calls that need the device factory.
    EXPECT_EQ(host.Start(), 0);
    // Without the device factory nothing that needs a device is made.
    EXPECT_EQ(host.NewTimeline(), c.started ? 0 : 9);
    EXPECT_EQ(host.list != nullptr, c.started);
    void* clip = nullptr;
    PrClipPlayDescription single{};
    single.cut = host.cut;
    std::strcpy(single.path, "C:\\none.avi");
    // The path names no existing file. A bound module gets as far as opening it and answers 5, an
    // unbound one answers 9 before that matters; the clip pointer stays null both ways.
    const int32_t three = host.Call(3, intptr_t(&clip), intptr_t(&single));
    if (c.started)
        EXPECT_EQ(three, 5) << "a clip that does not open is not playable";
    else
        EXPECT_EQ(three, 9);
    EXPECT_EQ(clip, nullptr);
    // Without a binding, the settings selector must refuse before it allocates: the slot stays
    // null and the host's allocation count stays 0.
    if (!c.started) {
        PrSettingsSlot slot{};
        EXPECT_EQ(host.Call(34, 0, intptr_t(&slot)), 9);
        EXPECT_EQ(slot.settings, nullptr);
        EXPECT_EQ(host.allocations, 0);
    }
    // Unloaded by hand rather than left to the end of the scope, so that the checks below can see
    // that the module also let go of the libraries it had loaded.
    host.Unload();
    EXPECT_FALSE(Loaded("VOLX.DLL"));
    EXPECT_FALSE(Loaded("fl-Sarvico Video Filter.prm"));
    EXPECT_FALSE(Loaded("pm-Sarvico Trelvix.prm"));
}

// The version cases sit on both sides of the limit: 0x1000A is refused and 0x1000B is taken. The
// answer cases show that the whole text counts, since a first letter alone and a right beginning
// with more behind it are both refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Binding,
    ::testing::Values(BindingCase{"Bound", "", "", true},
                      BindingCase{"OpenRefused", "Refuse=1\n", "Cannot load TRQAPI.DLL.", false},
                      BindingCase{"OtherAnswer", "Answer=Sarvico board API answer 0.9\n", "TRQAPI.DLL is too old.", false},
                      BindingCase{"ShortAnswer", "Answer=S\n", "TRQAPI.DLL is too old.", false},
                      BindingCase{"LongerAnswer", "Answer=Sarvico board API answer 1.0 and more\n", "TRQAPI.DLL is too old.", false},
                      BindingCase{"VersionTooOld", "Version=0x1000A\n", "TRQAPI.DLL is too old.", false},
                      BindingCase{"VersionJustRecent", "Version=0x1000B\n", "", true},
                      BindingCase{"NoInstallFolder", "NoFolder=1\n", "TRQAPI.DLL is too old.", false},
                      BindingCase{"NoRealtimeLayerInTheFolder", "Folder=C:\\Empty\n", "", false}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

TEST_F(PlayModule, TheHostFindsTheModuleByItsPropertyListAndClass)
{
    // FindPlugin gives back only the module handle, so the loop below looks up the list entry with
    // the same handle to reach its property list.
    std::vector<premiere::PluginModule> plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
    HMODULE module = premiere::FindPlugin(plugins, premiere::FourCC("PLYM"));
    ASSERT_NE(module, nullptr);
    const premiere::PluginModule* found = nullptr;
    for (const auto& p : plugins)
        if (p.module == module)
            found = &p;
    ASSERT_NE(found, nullptr);
    // A length byte followed by the characters, without a terminator: "Sarvico TrelVix DV" becomes
    // the byte 18 and 18 letters. One byte of length limits the text to 255 characters.
    auto pascal = [](const char* text) {
        std::vector<uint8_t> out{uint8_t(std::strlen(text))};
        out.insert(out.end(), text, text + std::strlen(text));
        return out;
    };
    // Writes the low width bytes of each value, lowest byte first: {2, 1} with width 2 gives 02 00
    // 01 00.
    auto words = [](std::vector<uint32_t> values, size_t width) {
        std::vector<uint8_t> out;
        for (uint32_t v : values)
            for (size_t i = 0; i < width; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        return out;
    };
    struct Property {
        const char* key;
        std::vector<uint8_t> data;
    };
    const std::vector<Property> expected = {
        {"kind", words({premiere::FourCC("PLYM")}, 4)},
        {"name", pascal("Sarvico TrelVix DV")},
        {"eMNA", pascal("pm-Sarvico TrelVix DV")},
        {"catg", pascal("Sarvico TrelVix DV Technorogy")},
        {"ePVR", words({2, 1}, 2)},
        {"eSVR", words({1}, 4)},
        {"eVER", {0x00, 0x00, 0x30, 0x00}},
    };
    // An assertion, because the loop indexes the module's list by the expected count. The order of
    // the properties is checked along with their contents.
    ASSERT_EQ(found->pipl.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(found->pipl[i].vendor, premiere::FourCC("8BIM"));
        // FourCC is handed an array of five characters here, while the table holds plain pointers.
        // The cast holds because every key has four letters and a terminator.
        EXPECT_EQ(found->pipl[i].key, premiere::FourCC(*reinterpret_cast<const char(*)[5]>(expected[i].key)));
        EXPECT_EQ(found->pipl[i].data, expected[i].data);
    }
    HRSRC pipl = FindResourceExA(module, "PIPL", MAKEINTRESOURCEA(16000), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    EXPECT_NE(pipl, nullptr) << "the property list is the Japanese one";
    HRSRC cls = FindResourceA(module, MAKEINTRESOURCEA(1000), "CLSS");
    ASSERT_NE(cls, nullptr);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, cls)));
    // The class name starts after the first 10 bytes of the resource and ends at its null. It is
    // copied into a string, so the text does not depend on the module staying loaded.
    const std::string text(reinterpret_cast<const char*>(data) + 10);
    EXPECT_EQ(text, "Sarvico TrelVix DV");
    premiere::UnloadPlugins(plugins);
}

TEST_F(PlayModule, MessagesComeInTheMachinesLanguage)
{
    // The fixture has already written Language=1033; this later section has to win for the
    // Japanese text to appear. Version 0x10000 lies below the accepted limit and so brings up a
    // message to read.
    root.appendMachineIni("[System]\nLanguage=1041\n[TRQAPI]\nVersion=0x10000\n");
    playhost::Host host;
    ASSERT_TRUE(host.Load());
    const auto shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "TRQAPI.DLLのバージョンが古すぎます。");
}

TEST_F(PlayModule, WithoutThePlugInsBesideItTheModuleStillStarts)
{
    // The module alone in a folder of its own: none of the six plug-ins is found.
    const std::string folder = root.driveC() + "/Alone";
    std::filesystem::create_directories(folder);
    // The file is copied under its .so name, while the host below asks for the .prm name by its
    // Windows path.
    std::filesystem::copy_file(win32test::TestProgramFolder() + "/Plug-ins/pm-Sarvico Trelvix.so",
                               folder + "/pm-Sarvico Trelvix.so");
    playhost::Host host;
    ASSERT_TRUE(host.Load("C:\\Alone\\pm-Sarvico Trelvix.prm"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Loaded("fl-Sarvico Video Filter.prm"));
    EXPECT_EQ(host.Start(), 0);
    EXPECT_EQ(host.NewTimeline(), 0);
}

TEST_F(PlayModule, StartUpRegistersTheClassWithItsDefaultRecordAndBindsTheCapabilities)
{
    playhost::Host host;
    ASSERT_TRUE(host.Load());
    ASSERT_EQ(host.Start(), 0);
    ASSERT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.registered[0].first, 0x54564B58u);  // 'TVKX'
    // Points at the record handed over at registration, not at a copy made by the test. The last
    // check reads the tag through the same pointer after the engine has started.
    const auto* settings = static_cast<const PrPlaySettings*>(host.registered[0].second);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->tag, 0u) << "no engine yet";
    EXPECT_EQ(settings->version, 0);
    EXPECT_EQ(settings->size, 256);
    EXPECT_EQ(settings->stopAtFrameDrop, 1);
    EXPECT_EQ(settings->monitorPreview + settings->bufferStatus + settings->quickTransparency +
                  settings->colourSpace + settings->performance + settings->decision,
              0);
    HMODULE volx = GetModuleHandleA("VOLX.DLL");
    ASSERT_NE(volx, nullptr);
    // The entries are not aligned for a reference: read them first.
    void* const factory = settings->deviceFactory;
    void* const notification = settings->notification;
    // The record must carry the very entry that VOLX.DLL exports, so the two addresses are
    // compared.
    EXPECT_EQ(factory, std::bit_cast<void*>(GetProcAddress(volx, "CreateDeviceObject")));
    EXPECT_NE(notification, nullptr);
    EXPECT_TRUE(Loaded("cpuflags.dll")) << "bound from the installation folder at the first start";

    // The first cut list starts the engine: the module's record carries its tag from then on.
    EXPECT_EQ(host.NewTimeline(), 0);
    EXPECT_EQ(settings->tag, kPrSettingsTag);
}

TEST_F(PlayModule, AnOlderHostWithoutTheRealtimeClassIsToldAndStartsAnyway)
{
    // Only the exact value RT keeps the module quiet; a missing value and the longer RTX both
    // bring the message.
    struct Row {
        const char* value;  // the "CLASS" value, null for none
        bool told;
    };
    for (const Row& row : {Row{nullptr, true}, Row{"RT", false}, Row{"RTX", true}}) {
        SCOPED_TRACE(row.value ? row.value : "no value");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The key outlives a pass of the loop, so the value is removed first; otherwise the row
        // without a value could find an old one. The result is not checked, since there may be
        // nothing to delete.
        RegDeleteValueA(key, "CLASS");
        if (row.value)
            RegSetValueExA(key, "CLASS", 0, REG_SZ, reinterpret_cast<const BYTE*>(row.value), DWORD(std::strlen(row.value) + 1));
        RegCloseKey(key);
        // The recorded boxes add up over the rows, so each row counts only those beyond this
        // number.
        const size_t before = Boxes().size();
        playhost::Host host(2);
        ASSERT_TRUE(host.Load());
        EXPECT_EQ(host.Start(), 0);
        const auto shown = Boxes();
        ASSERT_EQ(shown.size() - before, row.told ? 1u : 0u);
        if (row.told) {
            EXPECT_EQ(shown.back().text, "This Premiere doesn't supported real time function.\nThe Sarvico TavikRT is "
                                         "startup in rendering mode.");
            EXPECT_EQ(shown.back().style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        }
        EXPECT_EQ(host.registered.size(), 1u);
        // A host of version 3 is not asked.
        playhost::Host recent(3);
        // The first host lets go before the second loads, because a library that is still loaded
        // would not run its load code again. The registry value of the row stays in place, so even
        // RTX must bring no message for version 3.
        host.Unload();
        ASSERT_TRUE(recent.Load());
        EXPECT_EQ(recent.Start(), 0);
        EXPECT_EQ(Boxes().size(), shown.size());
    }
}

// ---- selectors ----

class Selectors : public PlayModule {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. Afterwards
    // the host has a cut list for Call to use.
    void Start(int32_t version)
    {
        // The assignment builds the new host before it destroys the old one, so a test that starts
        // twice resets the pointer in between.
        host = std::make_unique<playhost::Host>(version);
        // The host's installation writes its class.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        // The 3 bytes are RT and its terminator. Written before the load, the value keeps a
        // version 2 host from being told about the missing class.
        RegSetValueExA(key, "CLASS", 0, REG_SZ, reinterpret_cast<const BYTE*>("RT"), 3);
        RegCloseKey(key);
        ASSERT_TRUE(host->Load());
        ASSERT_EQ(host->Start(), 0);
        ASSERT_EQ(host->NewTimeline(), 0);
        ASSERT_NE(host->list, nullptr);
    }
    // Puts the fixture's cut list in the first argument. Selectors that take something else there
    // go through host->Call directly.
    int32_t Call(int32_t selector, intptr_t b = 0) { return host->Call(selector, intptr_t(host->list), b); }

    std::unique_ptr<playhost::Host> host;
};

TEST_F(Selectors, EachSelectorAnswersAsTheTableSaysForBothHostVersions)
{
    for (int32_t version : {2, 3}) {
        SCOPED_TRACE(version);
        Start(version);
        const bool recent = version >= 3;
        int32_t fields[10] = {};
        PrCutRecord range{36, 1, 500, 400, 2997, 100, nullptr, 0, nullptr};  // ends before it starts
        PrCutRecord move{};
        struct Row {
            int32_t selector;
            intptr_t b;
            int32_t old, recent;
        };
        // The selectors from 40 up that a version 3 host may use answer 9 to version 2. Row 44
        // stands last because it shares the fields array with row 50.
        const Row rows[] = {
            {0, 0, 9, 9},    {17, 0, 9, 9},   {18, 0, 9, 9},   {19, 0, 9, 9},   {23, 0, 9, 9},   {24, 0, 9, 9},
            {27, 0, 9, 9},   {36, 0, 9, 9},   {39, 0, 9, 9},   {42, 0, 9, 9},   {43, 0, 9, 9},   {48, 0, 9, 9},
            {53, 0, 9, 9},   {99, 0, 9, 9},   {30, 0, 0, 0},   {29, 0, 0, 0},   {25, 0, 0, 0},   {26, 0, 0, 0},
            {31, intptr_t(&range), 0, 0},     {40, 1, 9, 0},   {41, 1, 9, 0},   {45, 0, 9, 0},   {46, 0, 9, 0},
            {47, 0, 9, 0},   {49, 0, 9, 0},   {50, intptr_t(fields), 9, 0},     {51, intptr_t(&move), 9, 0},
            {52, intptr_t(&move), 9, 0},      {44, intptr_t(fields), 9, 14},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.selector);
            // Row 50 was given the same array, so it is cleared again: a 0 in the second field is
            // what makes selector 44 answer 14.
            if (row.selector == 44)
                fields[0] = fields[1] = fields[2] = 0;  // the second field must be -1
            EXPECT_EQ(Call(row.selector, row.b), recent ? row.recent : row.old);
        }
        if (recent) {
            EXPECT_EQ(fields[3], 720);
            EXPECT_EQ(fields[4], 480);
        }
        // Filled with ones so that the zeros expected in the second half prove a write.
        int32_t rect[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(Call(4, intptr_t(rect)), 0);
        EXPECT_EQ(std::vector<int32_t>(rect + 4, rect + 8), (std::vector<int32_t>{0, 0, 720, 480}));
        host.reset();
    }
}

TEST_F(Selectors, RedrawRefusesRightAfterAStepUntilAnotherSelectorComesBetween)
{
    Start(3);
    int32_t step[2] = {0, 1};
    int32_t report[2] = {};
    int32_t seek[2] = {0, 100};
    struct Row {
        const char* name;
        std::vector<std::pair<int32_t, intptr_t>> before;
        int32_t redraw;
    };
    // A report (8) leaves the step flag standing and a seek (7) clears it. In the last row the
    // first redraw is refused with 9 but uses up the flag, so the one after it answers 0.
    const Row rows[] = {
        {"step", {{15, intptr_t(step)}}, 9},
        {"step, report", {{15, intptr_t(step)}, {8, intptr_t(report)}}, 9},
        {"step, seek", {{15, intptr_t(step)}, {7, intptr_t(seek)}}, 0},
        {"step, step", {{15, intptr_t(step)}, {15, intptr_t(step)}}, 9},
        {"nothing", {}, 0},
        {"step, refused redraw", {{15, intptr_t(step)}, {6, 0}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Call(30);  // clears the step flag of the row before
        // The only redraw in a preparation list follows a step, so it is the one call here
        // expected to be refused.
        for (auto [selector, b] : row.before)
            EXPECT_EQ(Call(selector, b), selector == 6 ? 9 : 0);
        EXPECT_EQ(Call(6), row.redraw);
    }
}

TEST_F(Selectors, PlaySpeedsThatAreNotWholeOrZeroAreRefused)
{
    Start(3);
    struct Row {
        int32_t speed;
        int32_t result;
    };
    // 150, -50 and 1 are not multiples of 100, and 0 is refused as well; the 200 further down is
    // taken.
    for (const Row& row : {Row{150, 7}, Row{0, 7}, Row{-50, 7}, Row{1, 7}}) {
        SCOPED_TRACE(row.speed);
        PrPlayRecord play{0, 1000, 0, 0, row.speed, 100, nullptr};
        EXPECT_EQ(Call(9, intptr_t(&play)), row.result);
        // Selector 28 gets the bare speed instead of a play record and must judge it the same way.
        EXPECT_EQ(Call(28, row.speed), row.result);
    }
    // A play that is taken tells the host first, with its own reference.
    static void* told = nullptr;
    // The reference is set before selector 21 makes a second list from this cut, since the list
    // that Start made was built without it. Its value is the address of told, which cannot be
    // mistaken for the initial null.
    host->cut.hostReference = &told;
    void* made = nullptr;
    ASSERT_EQ(host->Call(21, intptr_t(&made), intptr_t(&host->cut)), 0);
    // The callback is a plain function pointer, so the lambda captures nothing and can reach told
    // only because that is static.
    PrPlayRecord play{0, 1000, 0, 0, 200, 100, [](void* reference) { told = reference; }};
    EXPECT_EQ(host->Call(9, intptr_t(made), intptr_t(&play)), 0);
    EXPECT_EQ(told, &told);
    int32_t report[2] = {-1, -1};
    EXPECT_EQ(host->Call(8, intptr_t(made), intptr_t(report)), 0);
    // The second report field follows the play: 1 after selector 9 has taken it, 0 once selector
    // 10 has ended it.
    EXPECT_EQ(report[1], 1);
    EXPECT_EQ(host->Call(10, intptr_t(made)), 0);
    EXPECT_EQ(host->Call(8, intptr_t(made), intptr_t(report)), 0);
    EXPECT_EQ(report[1], 0);
    EXPECT_EQ(host->Call(12, intptr_t(made)), 0);
}

TEST_F(Selectors, FileTypeInformationFillsTheCommonFieldsBeforeTheIndexIsChecked)
{
    for (int32_t version : {2, 3}) {
        SCOPED_TRACE(version);
        playhost::Host h(version);
        // No Start follows, so selector 14 has to answer from a module that is only loaded.
        ASSERT_TRUE(h.Load());
        const uint32_t codecs[] = {0x4D5A4456, 0x6D7A6476, 0x64767364, 0x44565344, 0x6E767364};
        for (intptr_t index = 0; index <= 5; ++index) {
            SCOPED_TRACE(index);
            PrFileTypeInfo info{};
            // Index 5 is the first one past the table. It answers 4, yet the common fields checked
            // below must be filled as for the others, while the codec stays 0.
            EXPECT_EQ(h.Call(14, intptr_t(&info), index), index < 5 ? 0 : 4);
            EXPECT_EQ(info.fileType, kPrFileTypeAviv);
            EXPECT_EQ(info.subtype, 0x54564B58u);
            EXPECT_EQ(info.count, 7);
            EXPECT_EQ(std::vector<int32_t>(info.flags, info.flags + 3), (std::vector<int32_t>{1, 1, 1}));
            // These three fields are written for hosts above version 2; an older host finds them
            // as it left them, at zero.
            EXPECT_EQ(std::vector<int32_t>(info.version3, info.version3 + 3),
                      version > 2 ? (std::vector<int32_t>{1923, -1, 6}) : (std::vector<int32_t>{0, 0, 0}));
            EXPECT_EQ(info.codec, index < 5 ? codecs[index] : 0u);
        }
    }
}

TEST_F(Selectors, SegmentInformationTellsTheSpanAndItsClass)
{
    Start(3);
    // The third field asks about position 1000. The result fields start at -1, so an expected 0
    // shows that the call wrote it.
    int32_t fields[9] = {0, 0, 1000, 0, 0, -1, -1, -1, -1};
    EXPECT_EQ(Call(32, intptr_t(fields)), 0);
    EXPECT_EQ(fields[5], 0);
    EXPECT_EQ(fields[6], 0x0FFFFFFF) << "the new timeline is one open span";
    EXPECT_EQ(fields[8], 0);
    // A project the board cannot play: the whole timeline for the host to render.
    host->values[1] = 640;
    int32_t other[9] = {0, 0, 1000, 0, 0, -1, -1, -1, -1};
    // The list is the one already answered for above, so the changed project value must be noticed
    // at the call and not just when a list is made.
    EXPECT_EQ(Call(32, intptr_t(other)), 0);
    EXPECT_EQ(std::vector<int32_t>(other + 5, other + 9), (std::vector<int32_t>{0, 0x0FFFFFFF, 1, 0}));
    // For the same project, selector 33 refuses with 12, although the segment question itself
    // succeeded.
    EXPECT_EQ(Call(33, 0), 12);
}

}  // namespace
