// The default transition through the effect host: its name by the system's language, its
// commands, and every byte of its frames against the mixing rule.
#include "EffectEngine.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests drive the plug-in only through the effect driver: the system language is written to
// the machine's settings, the libraries are loaded, and rendering runs as begin, frames, end. The
// driver's frame and end calls take no effect name, so they depend on an earlier successful begin.
// Expected pixels are computed here separately from the plug-in's look-up table.
class DissolveEffect : public win32test::MachineRootTest {
protected:
    // Loads the folder's libraries with the given system language; the name of the default
    // transition on it.
    std::string Load(int language)
    {
        // Must come before LoadPlugins, because the plug-in chooses its name from the system
        // language when it is asked for it. The string returned is the expected name, not one read
        // back from the driver.
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(language) + "\n");
        driver.LoadPlugins();
        return language == 1041 ? "ディゾルブ" : "Dissolve";
    }

    CEffectEngineDriver driver;
};

std::string LibraryOf(const CEffectEngine* engine)
{
    char path[MAX_PATH * 4] = {};
    GetModuleFileName(engine->m_hModule, path, sizeof(path));
    std::string name = path;
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // returned.
    return name.substr(name.find_last_of('\\') + 1);
}

TEST_F(DissolveEffect, NamedByTheSystemLanguageWithoutParametersOrSetup)
{
    for (int language : {1041, 1033}) {
        SCOPED_TRACE(language);
        // A new driver for each language, since the names are collected at loading. The second
        // pass appends another [System] section and relies on its Language value taking effect.
        CEffectEngineDriver languageDriver;
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(language) + "\n");
        languageDriver.LoadPlugins();
        const std::string name = language == 1041 ? "ディゾルブ" : "Dissolve";
        const std::string other = language == 1041 ? "Dissolve" : "ディゾルブ";

        int index = -1;
        const CEffectEngine* engine = languageDriver.FindEffect(name.c_str(), &index);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(LibraryOf(engine), "Dissolve.dll");
        // The plug-in answers for effect number 0 alone, hence index 0 and a single name.
        EXPECT_EQ(index, 0);
        EXPECT_EQ(engine->m_EffectNames.GetSize(), 1);
        EXPECT_EQ(languageDriver.FindEffect(other.c_str(), nullptr), nullptr);

        CStringArray names;
        languageDriver.ListEffectNames(names);
        int listed = 0;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            listed += name == static_cast<LPCTSTR>(names[i]);
        EXPECT_EQ(listed, 1);

        // Reading and setting parameters succeed although there are none; the marker in the first
        // byte shows that the block is not written to.
        BYTE block[16] = {0x5A};
        EXPECT_EQ(languageDriver.GetParamSize(name.c_str()), 0u);
        EXPECT_NE(languageDriver.GetParams(name.c_str(), block), 0u);
        EXPECT_NE(languageDriver.SetParams(name.c_str(), block), 0u);
        EXPECT_EQ(block[0], 0x5A);
        EXPECT_EQ(languageDriver.HasSetup(name.c_str()), 0u);
        EFFECT_SETUP setup{};
        EXPECT_EQ(languageDriver.RunSetup(name.c_str(), &setup), 0u);

        // An instance keeps no block through a set-up that the effect does not have.
        CEffectParam param;
        param.Init(name.c_str(), TRUE, 25, 720, 576, 36, 24, 648, 528);
        EXPECT_EQ(languageDriver.RunParamSetup(name.c_str(), param, &setup), 0u);
        EXPECT_EQ(param.m_pData, nullptr);
        EXPECT_EQ(param.m_dwDataSize, 0u);
    }
}

// Two source pictures and an output. The images and every EFFECT_INFO made here point into this
// object, so it must outlive them and should not be copied. Member order matters, as b and out
// take their size from a.
struct Pictures {
    explicit Pictures(DWORD lines) : lines(lines), a(EFFECT_IMAGE_PITCH * lines), b(a.size()), out(a.size(), 0xEE)
    {
        // Seeded with the line count, so each picture size gives the same bytes on every run.
        std::mt19937 random(lines);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = BYTE(random());
            b[i] = BYTE(random());
        }
        // The extremes meet somewhere in every picture.
        a[0] = 0, b[0] = 255, a[1] = 255, b[1] = 0, a[2] = 255, b[2] = 255;
        InitEffectImage(imageA, a.data(), lines);
        InitEffectImage(imageB, b.data(), lines);
        InitEffectImage(imageOut, out.data(), lines);
    }

    EFFECT_INFO Info(DWORD duration, DWORD frame)
    {
        EFFECT_INFO info{};
        info.dwDuration = duration;
        info.dwFrame = frame;
        info.pImageA = &imageA;
        info.pImageB = &imageB;
        info.pOutput = &imageOut;
        return info;
    }

    DWORD lines;
    std::vector<BYTE> a, b, out;
    EFFECT_IMAGE imageA, imageB, imageOut;
};

TEST_F(DissolveEffect, EveryByteOfEveryFrameFollowsTheMix)
{
    const std::string name = Load(1033);
    struct Case {
        DWORD lines, duration;
    };
    for (const Case& c : {Case{576, 1}, Case{480, 2}, Case{576, 7}, Case{480, 60}, Case{576, 100000}}) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.duration << " frames");
        Pictures p(c.lines);
        EFFECT_INFO begin = p.Info(c.duration, 0);
        ASSERT_EQ(driver.EffectBeginRender(name.c_str(), &begin), 1u);
        // First, middle and last frame. Short durations repeat some: 1 gives 0, 0, 0 and 2 gives
        // 0, 1, 1.
        std::vector<DWORD> frames = {0, c.duration / 2, c.duration - 1};
        for (DWORD k : frames) {
            EFFECT_INFO info = p.Info(c.duration, k);
            ASSERT_EQ(driver.EffectRenderFrame(&info), 1u) << k;
            const uint64_t n = c.duration;
            // Wrong bytes are counted, so a bad frame reports one total instead of a failure for
            // each byte.
            size_t wrong = 0;
            for (size_t i = 0; i < p.out.size(); ++i) {
                // The unrounded mix, used to check the integer formula below. With n = 1, k = 0, A
                // = 0 and B = 255 it is 127.5, and the formula gives (510 + 2) / 4 = 128, exactly
                // the 0.5 allowed.
                const double exact = (double(p.a[i]) * double(n - k) + double(p.b[i]) * double(k + 1)) / double(n + 1);
                const uint64_t numerator = uint64_t(p.a[i]) * (n - k) + uint64_t(p.b[i]) * (k + 1);
                // Rounded to nearest, halves upward.
                const BYTE expected = BYTE((2 * numerator + n + 1) / (2 * (n + 1)));
                EXPECT_LE(std::abs(double(expected) - exact), 0.5);
                wrong += p.out[i] != expected;
            }
            EXPECT_EQ(wrong, 0u) << "frame " << k;
        }
        // Returns 1 only if a render was in progress, and closes it before the next case begins
        // with another size and duration.
        EXPECT_EQ(driver.EffectEndRender(), 1u);
    }
}

TEST_F(DissolveEffect, RefusesWhatItCannotRender)
{
    const std::string name = Load(1033);
    Pictures p(576);
    EFFECT_INFO info = p.Info(10, 0);
    EXPECT_EQ(driver.EffectBeginRender("Dissolve", nullptr), 0u);
    // A duration of zero is refused at the start, and neither refused begin may leave rendering
    // switched on, which the next frame call checks.
    EFFECT_INFO none = p.Info(0, 0);
    EXPECT_EQ(driver.EffectBeginRender(name.c_str(), &none), 0u);
    EXPECT_EQ(driver.EffectRenderFrame(&info), 0u);  // not begun
    ASSERT_EQ(driver.EffectBeginRender(name.c_str(), &info), 1u);

    struct Case {
        const char* what;
        // Gets both objects because the info only points at the images: a change to the Pictures
        // is seen through the info already made.
        void (*spoil)(EFFECT_INFO&, Pictures&);
    };
    const Case cases[] = {
        {"frame past the duration", [](EFFECT_INFO& i, Pictures&) { i.dwFrame = 10; }},
        {"no picture B", [](EFFECT_INFO& i, Pictures&) { i.pImageB = nullptr; }},
        {"lines differ", [](EFFECT_INFO&, Pictures& p) { p.imageA.dwHeight = 480; }},
        {"not YUY2", [](EFFECT_INFO&, Pictures& p) { p.imageOut.dwFourCC = 0; }},
        {"narrow", [](EFFECT_INFO&, Pictures& p) { p.imageB.dwWidth = 360; }},
    };
    for (const Case& c : cases) {
        Pictures spoilt(576);
        // Frame 3 of 10 is valid until spoilt, so the refusal can only come from the one change.
        // Frames run from 0 to 9, which puts 10 just past the end.
        EFFECT_INFO bad = spoilt.Info(10, 3);
        c.spoil(bad, spoilt);
        EXPECT_EQ(driver.EffectRenderFrame(&bad), 0u) << c.what;
        // The output still holds its 0xEE filling, so a refusal happens before any byte is
        // written.
        EXPECT_EQ(spoilt.out, std::vector<BYTE>(spoilt.out.size(), 0xEE)) << c.what;
    }
    // The refused frames did not end the render: the intact info still works until
    // EffectEndRender.
    EXPECT_EQ(driver.EffectRenderFrame(&info), 1u);
    EXPECT_EQ(driver.EffectEndRender(), 1u);
    EXPECT_EQ(driver.EffectRenderFrame(&info), 0u);  // ended
    EXPECT_EQ(driver.EffectEndRender(), 0u);
}

}  // namespace
