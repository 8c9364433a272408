// The effect plug-in host against the test libraries of the program's "Effect" folder: which
// libraries it takes and in what order, effects by name, the commands, the set-up round trip
// and a render.
#include "EffectEngine.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The test libraries; other libraries of the folder (real effects) are left out of the checks.
const std::set<std::string> kTestLibraries = {"FxEmpty.dll", "FxFails.dll", "FxNoEntry.dll", "FxPair.dll",
                                              "FxSecond.dll"};
// One character less than the buffer, which leaves room for the terminating zero.
const std::string kLongName(EFFECT_NAME_BUFFER - 1, 'N');

// Gives the file name after the last backslash. A null module stands for the running program,
// which the folder check relies on.
std::string ModuleName(HMODULE module)
{
    char path[MAX_PATH * 4] = {};
    GetModuleFileName(module, path, sizeof(path));
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// A null engine becomes "(none)", so a failed lookup can sit in the same table column as a library
// name.
std::string EngineName(const CEffectEngine* engine)
{
    return engine ? ModuleName(engine->m_hModule) : "(none)";
}

// The test's own view of the "Test Wipe" parameter block. It has to match the layout the effect in
// FxPair.dll uses, as blocks are exchanged as raw bytes.
struct WipeParams {
    DWORD dwLines;
    DWORD dwDuration;
};

class EffectHost : public win32test::MachineRootTest {
protected:
    // Each test gets its own driver, loaded before the body runs, so the libraries are already
    // held when a test starts.
    void SetUp() override { driver.LoadPlugins(); }

    std::vector<const CEffectEngine*> TestEngines() const
    {
        std::vector<const CEffectEngine*> out;
        for (INT_PTR i = 0; i < driver.GetEngines().GetSize(); ++i) {
            auto* engine = static_cast<const CEffectEngine*>(driver.GetEngines()[i]);
            // Filtering keeps the driver's order, so the tests can still check the load order
            // among the libraries they know.
            if (kTestLibraries.count(ModuleName(engine->m_hModule)))
                out.push_back(engine);
        }
        return out;
    }

    // Reads the parameters the effect itself holds now, as opposed to a block kept by an instance.
    // GetParams is given no buffer size, so the size is checked first.
    WipeParams CurrentWipe() const
    {
        WipeParams p{};
        EXPECT_EQ(driver.GetParamSize("Test Wipe"), sizeof(p));
        EXPECT_NE(driver.GetParams("Test Wipe", &p), 0u);
        return p;
    }

    CEffectEngineDriver driver;
};

TEST_F(EffectHost, TakesTheLibrariesWithTheEntryInFolderOrder)
{
    // As the folder lists them; the library that fails to load and the one without the
    // decorated entry are not there, the one without effects is.
    std::vector<std::string> names;
    std::vector<INT_PTR> counts;
    for (const CEffectEngine* engine : TestEngines()) {
        names.push_back(EngineName(engine));
        counts.push_back(engine->m_EffectNames.GetSize());
    }
    // Names and counts run in parallel: FxEmpty.dll is taken although it offers 0 effects.
    EXPECT_EQ(names, (std::vector<std::string>{"FxEmpty.dll", "FxPair.dll", "FxSecond.dll"}));
    EXPECT_EQ(counts, (std::vector<INT_PTR>{0, 2, 2}));

    // The passed-over libraries are not held.
    EXPECT_EQ(GetModuleHandle("FxNoEntry.dll"), nullptr);
    EXPECT_EQ(GetModuleHandle("FxFails.dll"), nullptr);
    EXPECT_NE(GetModuleHandle("FxPair.dll"), nullptr);

    // The program folder is the test program's, with its closing backslash.
    std::string folder = static_cast<LPCTSTR>(driver.GetProgramFolder());
    char program[MAX_PATH * 4] = {};
    GetModuleFileName(nullptr, program, sizeof(program));
    // The sum equals the full path only if the folder ends in exactly one backslash.
    EXPECT_EQ(folder + ModuleName(nullptr), program);
}

// This test does without the fixture, whose own driver would keep the libraries loaded until after
// the body and make the final checks fail.
TEST(EffectHostLifetime, DestroyingTheDriverFreesTheLibraries)
{
    win32test::ScopedMachineRoot root;
    {
        CEffectEngineDriver driver;
        driver.LoadPlugins();
        ASSERT_NE(GetModuleHandle("FxPair.dll"), nullptr);
        {
            // Both drivers hold the same modules, and Windows counts the references. The end of
            // the second driver may drop only its own.
            CEffectEngineDriver second;
            second.LoadPlugins();
        }
        EXPECT_NE(GetModuleHandle("FxPair.dll"), nullptr);  // still the first driver's
    }
    EXPECT_EQ(GetModuleHandle("FxPair.dll"), nullptr);
    EXPECT_EQ(GetModuleHandle("FxSecond.dll"), nullptr);
    EXPECT_EQ(GetModuleHandle("FxEmpty.dll"), nullptr);
}

TEST_F(EffectHost, FindsEffectsByExactNameInLoadOrder)
{
    struct Case {
        std::string name;
        std::string library;  // "(none)" when not found
        int index;
    };
    const std::vector<Case> cases = {
        {"Test Wipe", "FxPair.dll", 0},  // FxSecond offers it too, loaded later
        {"Text", "FxPair.dll", 1},
        {kLongName, "FxSecond.dll", 1},  // the name filled the whole buffer: cut at its last byte
        {"test wipe", "(none)", -1},
        {"Test Wipe ", "(none)", -1},
        {"Test", "(none)", -1},
        {"Undecorated", "(none)", -1},
        {"Never Loaded", "(none)", -1},
        {"", "(none)", -1},
    };
    for (const Case& c : cases) {
        // Starts at -1, the value expected for a name not found, so those rows pass whether
        // FindEffect leaves the index alone or sets it to -1.
        int index = -1;
        CEffectEngine* engine = driver.FindEffect(c.name.c_str(), &index);
        EXPECT_EQ(EngineName(engine), c.library) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // FxPair's block, not FxSecond's.
    EXPECT_EQ(driver.GetParamSize("Test Wipe"), sizeof(WipeParams));
}

TEST_F(EffectHost, ListsEveryEffectButText)
{
    CStringArray names;
    // An entry added beforehand shows that listing appends to the array and does not clear it.
    names.Add("kept");
    driver.ListEffectNames(names);
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        listed.push_back(static_cast<LPCTSTR>(names[i]));
    std::vector<std::string> ours;
    // "Text" passes this filter on purpose: if the driver listed it, it would turn up in ours and
    // fail the comparison.
    for (const std::string& name : listed)
        if (name == "kept" || name == "Test Wipe" || name == "Text" || name == kLongName)
            ours.push_back(name);
    // "Test Wipe" comes twice, once from each library that offers it, as the list keeps
    // duplicates.
    EXPECT_EQ(ours, (std::vector<std::string>{"kept", "Test Wipe", "Test Wipe", kLongName}));
    EXPECT_EQ(listed.front(), "kept");
}

TEST_F(EffectHost, UnknownNamesGiveZeroFromEveryOperation)
{
    EFFECT_SETUP setup{};
    EFFECT_INFO info{};
    info.dwDuration = 10;
    BYTE block[64] = {};
    for (const char* name : {"Nothing", "Undecorated", "test wipe"}) {
        EXPECT_EQ(driver.HasSetup(name), 0u) << name;
        EXPECT_EQ(driver.RunSetup(name, &setup), 0u) << name;
        EXPECT_EQ(driver.GetParamSize(name), 0u) << name;
        EXPECT_EQ(driver.GetParams(name, block), 0u) << name;
        EXPECT_EQ(driver.SetParams(name, block), 0u) << name;
        EXPECT_EQ(driver.EffectBeginRender(name, &info), 0u) << name;
    }
    // The refused begins in the loop must not have left an effect current.
    EXPECT_EQ(driver.EffectRenderFrame(&info), 0u);  // nothing was begun
    EXPECT_EQ(driver.EffectEndRender(), 0u);
    // A known name with a null block is refused as well.
    EXPECT_EQ(driver.SetParams("Test Wipe", nullptr), 0u);

    // A driver without libraries.
    CEffectEngineDriver empty;
    CStringArray names;
    empty.ListEffectNames(names);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(empty.GetParamSize("Test Wipe"), 0u);
}

TEST_F(EffectHost, ParameterCommandsReachTheEffect)
{
    EXPECT_EQ(driver.HasSetup("Test Wipe"), 1u);
    EXPECT_EQ(driver.HasSetup("Text"), 0u);
    EXPECT_EQ(driver.GetParamSize("Text"), 4u);

    // Goes in through SetParams and comes back through GetParams, so both commands must reach the
    // same effect.
    const WipeParams set{480, 33};
    EXPECT_NE(driver.SetParams("Test Wipe", &set), 0u);
    WipeParams now = CurrentWipe();
    EXPECT_EQ(now.dwLines, 480u);
    EXPECT_EQ(now.dwDuration, 33u);
}

// What PreviewCallback was last called with, and the answer it is to give. It is global because
// the callback is a free function; each case resets it before the set-up runs.
struct CallbackRecord {
    DWORD context = 0;
    DWORD value = 0;
    DWORD answer = 0;
    int calls = 0;
};
CallbackRecord g_callback;

DWORD WINAPI PreviewCallback(DWORD dwContext, DWORD dwValue, void*)
{
    g_callback.context = dwContext;
    g_callback.value = dwValue;
    ++g_callback.calls;
    return g_callback.answer;
}

TEST_F(EffectHost, SetupRoundTripKeepsOrRestoresTheParameters)
{
    // Covers both answers, each with and without a parameter block already in the instance.
    struct Case {
        const char* what;
        bool instanceHasBlock;
        DWORD answer;
    };
    const Case cases[] = {
        {"accepted", true, 1},
        {"refused", true, 0},
        {"accepted without a block", false, 1},
        {"refused without a block", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three distinct pairs tell the sources apart: 7 and 8 are in the effect, 111 and 222 in
        // the instance, and 576 and 25 come from an accepted set-up.
        const WipeParams before{7, 8};
        ASSERT_NE(driver.SetParams("Test Wipe", &before), 0u);

        CEffectParam param;
        param.Init("Test Wipe", TRUE, 25, 720, 576, 36, 28, 648, 520);
        const WipeParams held{111, 222};
        if (c.instanceHasBlock) {
            // The block comes from new[] and passes to the instance with SetData; the test does
            // not free it.
            auto* block = new BYTE[sizeof(held)];
            std::memcpy(block, &held, sizeof(held));
            param.SetData(block, sizeof(held));
        }
        param.SetCallback(0xC0DE, PreviewCallback);

        EFFECT_SETUP setup{};
        setup.info = param.m_Info;
        setup.dwLines = 576;
        // Clearing the record here keeps the call count per case, so exactly one call is expected
        // each time.
        g_callback = CallbackRecord{};
        g_callback.answer = c.answer;
        DWORD accepted = driver.RunParamSetup("Test Wipe", param, &setup);

        // Only zero or non-zero is compared, as the accepted value need not be 1.
        EXPECT_EQ(accepted != 0, c.answer != 0);
        EXPECT_EQ(g_callback.calls, 1);
        EXPECT_EQ(g_callback.context, 0xC0DEu);
        // The instance was initialised with 25 frames, and 25 / 2 gives 12.
        EXPECT_EQ(g_callback.value, 12u);  // the effect asked for the middle frame
        WipeParams now = CurrentWipe();
        if (c.answer) {
            // The effect's new parameters, in a block of the instance's own.
            ASSERT_EQ(param.m_dwDataSize, sizeof(WipeParams));
            // Copied into a typed struct because the instance holds its block as plain bytes.
            WipeParams got;
            std::memcpy(&got, param.m_pData, sizeof(got));
            EXPECT_EQ(got.dwLines, 576u);
            EXPECT_EQ(got.dwDuration, 25u);
            // Accepting changes the effect as well as the instance.
            EXPECT_EQ(now.dwLines, 576u);
        } else {
            // The effect is back where it was; the instance keeps what it had.
            EXPECT_EQ(now.dwLines, before.dwLines);
            EXPECT_EQ(now.dwDuration, before.dwDuration);
            // After a refusal a held block must be unchanged byte for byte, and an instance
            // without one must not have gained one.
            if (c.instanceHasBlock) {
                ASSERT_EQ(param.m_dwDataSize, sizeof(held));
                EXPECT_EQ(std::memcmp(param.m_pData, &held, sizeof(held)), 0);
            } else {
                EXPECT_EQ(param.m_pData, nullptr);
                EXPECT_EQ(param.m_dwDataSize, 0u);
            }
        }
    }
}

TEST_F(EffectHost, RendersThroughTheEffectBegun)
{
    const DWORD lines = 576;
    // Image A is filled with 200, B with 0 and the output with 1, so neither a plain copy nor an
    // untouched output can pass for the blend.
    std::vector<BYTE> a(EFFECT_IMAGE_PITCH * lines, 200), b(EFFECT_IMAGE_PITCH * lines, 0),
        out(EFFECT_IMAGE_PITCH * lines, 1);
    EFFECT_IMAGE imageA, imageB, output;
    InitEffectImage(imageA, a.data(), lines);
    InitEffectImage(imageB, b.data(), lines);
    InitEffectImage(output, out.data(), lines);
    EXPECT_EQ(imageA.dwFourCC, static_cast<DWORD>('Y' | 'U' << 8 | 'Y' << 16 | '2' << 24));

    CEffectParam param;
    // The third argument is the duration, 0 here, which makes the first begin fail.
    param.Init("Test Wipe", TRUE, 0, 720, 576, 0, 0, 720, 576);
    EFFECT_INFO info = param.m_Info;
    info.pImageA = &imageA;
    info.pImageB = &imageB;
    info.pOutput = &output;
    EXPECT_EQ(driver.EffectBeginRender("Test Wipe", &info), 0u);  // the effect refuses 0 frames

    info.dwDuration = 4;
    // A refused begin does not block a later one with a valid duration.
    ASSERT_EQ(driver.EffectBeginRender("Test Wipe", &info), 1u);
    info.dwFrame = 1;
    EXPECT_EQ(driver.EffectRenderFrame(&info), 1u);
    // Frame 1 of 4 keeps three quarters of A: 200 * 3 / 4 + 0 / 4 = 150. The first and last bytes
    // together show that the blend reached both ends of the buffer.
    EXPECT_EQ(out.front(), 150);
    EXPECT_EQ(out.back(), 150);

    // A picture the effect cannot take is not drawn.
    output.dwPitch = 1280;
    info.dwFrame = 2;
    EXPECT_EQ(driver.EffectRenderFrame(&info), 0u);
    // Frame 2 would have blended to 100, so 150 proves that the output still holds frame 1.
    EXPECT_EQ(out.front(), 150);

    // A refused frame does not end the render: it is still open here, and the first end succeeds.
    EXPECT_EQ(driver.EffectEndRender(), 1u);
    EXPECT_EQ(driver.EffectEndRender(), 0u);  // the effect had ended
}

}  // namespace
