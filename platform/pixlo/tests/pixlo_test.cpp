/*
 * Checks the library through its public entries: the dialog lists and name lookup, the resampler,
 * image ownership, file saving and loading, and the loadable module. The list, stretch and image
 * tests work in memory, while the PixloFiles tests use files under a test root and call the gm
 * tool for one read-back. The pixel limit is shared by the whole library and outlives a test, so
 * the PixloFiles fixture sets it again through IMG_Initialize before each of its tests. Images
 * made by a test are destroyed by that test.
 */
#include "tools.h"

#include <pixlo.h>
#include <win32/libloaderapi.h>

#include "testroot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace pixlo::test {
namespace {

// getline yields no empty part after a final separator, so "a|b|" gives two parts, not three. The
// even counts expected below rely on this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

TEST(PixloLists, FilterPairsEndInBarsAndNameKnownPatterns) {
    for (LONG code : {10, 14, 30}) {
        SCOPED_TRACE(code);
        const std::string list = IMG_GetExtensionList(code);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), '|');
        const std::vector<std::string> parts = Split(list, '|');
        // Parts alternate between description and patterns, so an odd count means that a pair lost
        // a bar or a half.
        ASSERT_EQ(parts.size() % 2, 0u);
        for (size_t i = 1; i < parts.size(); i += 2)
            for (const std::string& pattern : Split(parts[i], ';')) {
                EXPECT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
                // "*.bmp" becomes the name "x.bmp", so every pattern offered in a dialog must also
                // be an extension the library recognizes.
                EXPECT_NE(IMG_GetQTFileType(("x" + pattern.substr(1)).c_str(), 0), 0) << pattern;
            }
    }
    // The still dialog's positions 3 to 6.
    const std::vector<std::string> writable = Split(IMG_GetExtensionList(30), '|');
    // Counting pairs from 0, pair n has its patterns at part 2n + 1: pair 3 is part 7 and pair 6
    // is part 13, hence at least 14 parts.
    ASSERT_GE(writable.size(), 14u);
    EXPECT_EQ(writable[7], "*.jpg;*.jpeg;*.jpe");
    EXPECT_EQ(writable[9], "*.tif;*.tiff");
    EXPECT_EQ(writable[11], "*.psd");
    EXPECT_EQ(writable[13], "*.tga");

    const std::string patterns = IMG_GetExtensionList(1);
    EXPECT_EQ(patterns.find('|'), std::string::npos);
    EXPECT_EQ(Split(IMG_GetExtensionList(10), '|').size(), 2 * 8u);
    for (const char* extension : {"bmp", "jpg", "png", "tif", "gif", "tga", "psd"})
        EXPECT_NE(patterns.find(std::string("*.") + extension), std::string::npos) << extension;
    // A code without a list gives an empty string that callers can read without a null check.
    EXPECT_STREQ(IMG_GetExtensionList(2), "");
}

TEST(PixloLists, FileTypeComesFromTheNamesExtension) {
    // The dot in "C:\dir.png\name" belongs to the folder and must not count, and "x.bmpx" shows
    // that the whole extension has to match, not just its start.
    const std::pair<const char*, bool> names[] = {
        {"C:\\a\\still.bmp", true}, {"STILL.JPG", true},        {"x.jpeg", true},  {"x.Tiff", true},
        {"x.tga", true},            {"x.psd", true},            {"x.gif", true},   {"x.png", true},
        {"x.ppm", true},            {"C:\\dir.png\\name", false}, {"name", false}, {"name.", false},
        {"clip.avi", false},        {"x.bmpx", false},          {"", false},
    };
    for (const auto& [name, known] : names)
        EXPECT_EQ(IMG_GetQTFileType(name, 0) != 0, known) << name;
    EXPECT_EQ(IMG_GetQTFileType(nullptr, 0), 0);
    EXPECT_NE(IMG_GetQTFileType("a.jpg", 0), IMG_GetQTFileType("a.png", 0));
}

// The fields follow the byte order of an image's pixels and fill 4 bytes without padding, so whole
// pictures can be copied with memcpy.
struct Pixel
{
    uint8_t b, g, r, a;
};

// The pixel list must hold exactly width x height entries, since all of it is copied into the
// block that IMG_SetSize made. The caller destroys the image.
IMGIMAGE* ImageOf(int width, int height, const std::vector<Pixel>& pixels)
{
    IMGIMAGE* image = IMG_Create();
    EXPECT_TRUE(IMG_SetSize(image, width, height));
    std::memcpy(image->pixels, pixels.data(), pixels.size() * 4);
    return image;
}

std::vector<Pixel> PixelsOf(const IMGIMAGE* image)
{
    std::vector<Pixel> out(size_t(image->width) * image->height);
    std::memcpy(out.data(), image->pixels, out.size() * 4);
    return out;
}

MATCHER_P(IsPixel, expected, "")
{
    return arg.b == expected.b && arg.g == expected.g && arg.r == expected.r && arg.a == expected.a;
}

TEST(PixloStretch, ReducesByAreaAveragingWithColoursWeightedByAlpha) {
    // 4 x 2 to 2 x 1: each output pixel is the mean of a 2 x 2 block.
    IMGIMAGE* source = ImageOf(4, 2, {{0, 0, 0, 255}, {100, 0, 0, 255}, {10, 20, 30, 255}, {10, 20, 30, 255},
                                      {200, 0, 0, 255}, {100, 0, 0, 255}, {10, 20, 30, 255}, {50, 60, 70, 255}});
    IMGIMAGE* target = IMG_Create();
    ASSERT_TRUE(IMG_SetSize(target, 2, 1));
    ASSERT_TRUE(IMG_StretchARGB(target, source));
    // Blue of the left block is (0 + 100 + 200 + 100) / 4 = 100. In the right block it is (10 + 10
    // + 10 + 50) / 4 = 20, and green and red come to 30 and 40 the same way.
    EXPECT_THAT(PixelsOf(target), testing::ElementsAre(IsPixel(Pixel{100, 0, 0, 255}), IsPixel(Pixel{20, 30, 40, 255})));

    // An opaque red beside a transparent green: half the alpha, none of the green.
    IMGIMAGE* edge = ImageOf(2, 1, {{0, 0, 255, 255}, {0, 255, 0, 0}});
    IMGIMAGE* one = IMG_Create();
    ASSERT_TRUE(IMG_SetSize(one, 1, 1));
    ASSERT_TRUE(IMG_StretchARGB(one, edge));
    // Alpha is 255 / 2 = 127.5, rounded to 128. Red is 255 x 127.5 / 127.5 = 255, because the
    // weighted sum is divided by the alpha sum, and the clear pixel adds nothing to either.
    EXPECT_THAT(PixelsOf(one), testing::ElementsAre(IsPixel(Pixel{0, 0, 255, 128})));

    // 3 to 2: the middle pixel is shared half and half.
    IMGIMAGE* three = ImageOf(3, 1, {{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}});
    IMGIMAGE* two = IMG_Create();
    ASSERT_TRUE(IMG_SetSize(two, 2, 1));
    ASSERT_TRUE(IMG_StretchARGB(two, three));
    // Each output pixel spans 1.5 source pixels, so the weights are 2/3 and 1/3: 90 / 3 = 30 on
    // the left, 90 / 3 + 180 x 2 / 3 = 150 on the right.
    EXPECT_THAT(PixelsOf(two), testing::ElementsAre(IsPixel(Pixel{30, 30, 30, 255}), IsPixel(Pixel{150, 150, 150, 255})));
    for (IMGIMAGE* image : {source, target, edge, one, three, two})
        IMG_Destroy(image);
}

TEST(PixloStretch, EnlargesBilinearlyAndCopiesAtTheSameSize) {
    IMGIMAGE* source = ImageOf(2, 1, {{0, 0, 0, 0}, {200, 100, 40, 255}});
    IMGIMAGE* target = IMG_Create();
    ASSERT_TRUE(IMG_SetSize(target, 4, 2));
    ASSERT_TRUE(IMG_StretchARGB(target, source));
    // Centres at -0.25 (edge), 0.25, 0.75, 1.25 (edge); rows repeat. Colour stays the opaque one's.
    const std::vector<Pixel> row = {{0, 0, 0, 0}, {200, 100, 40, 64}, {200, 100, 40, 191}, {200, 100, 40, 255}};
    const std::vector<Pixel> got = PixelsOf(target);
    for (int i = 0; i < 8; ++i)
        EXPECT_THAT(got[i], IsPixel(row[i % 4])) << i;

    // At equal size each output pixel has one source pixel with weight 1. The clear pixels are all
    // zero already; a clear pixel with colour would lose it, since the resampler writes zeros for
    // alpha below 0.5.
    IMGIMAGE* copy = IMG_Create();
    ASSERT_TRUE(IMG_SetSize(copy, 4, 2));
    ASSERT_TRUE(IMG_StretchARGB(copy, target));
    const std::vector<Pixel> copied = PixelsOf(copy);
    for (int i = 0; i < 8; ++i)
        EXPECT_THAT(copied[i], IsPixel(got[i])) << i;

    // A new image has no pixels, so it is refused both as destination and as source.
    IMGIMAGE* empty = IMG_Create();
    EXPECT_FALSE(IMG_StretchARGB(empty, source));
    EXPECT_FALSE(IMG_StretchARGB(target, empty));
    for (IMGIMAGE* image : {source, target, copy, empty})
        IMG_Destroy(image);
}

TEST(PixloImages, SetSizeAndDuplicateGiveOwnPixels) {
    IMGIMAGE* image = IMG_Create();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 0);
    EXPECT_EQ(image->pixels, nullptr);
    // The last size is 10,000,000,000 pixels, more than any limit a 32-bit setting can express.
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {100000, 100000}})
        EXPECT_FALSE(IMG_SetSize(image, w, h)) << w << " x " << h;
    ASSERT_TRUE(IMG_SetSize(image, 3, 2));
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->bitsPerPixel, 32);
    EXPECT_EQ(image->bytesPerRow, 12);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 24), std::vector<uint8_t>(24, 0));
    // Byte 5 is the green of the second pixel; it marks the block so that the copy can be told
    // from a blank one.
    image->pixels[5] = 77;
    EXPECT_FALSE(IMG_SetSize(image, 0, 0));
    EXPECT_EQ(image->width, 3);  // a refused size keeps what the image held

    IMGIMAGE* copy = IMG_Create();
    ASSERT_TRUE(IMG_Duplicate(copy, image));
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->height, 2);
    EXPECT_NE(copy->pixels, image->pixels);
    EXPECT_EQ(copy->pixels[5], 77);
    // Changing the original after the copy shows that the two images share no block.
    image->pixels[5] = 1;
    EXPECT_EQ(copy->pixels[5], 77);
    IMG_Destroy(image);
    IMG_Destroy(copy);
    IMG_Destroy(nullptr);
}

class PixloFiles : public win32test::MachineRootTest {
protected:
    void SetUp() override { ASSERT_TRUE(IMG_Initialize()); }
    std::string Linux(const std::string& name) const { return root.driveC() + "/" + name; }
};

// A good save comes first, so each later refusal is down to the one thing changed: the name, the
// bit depth, the size or the folder. Refused saves must leave no file behind.
TEST_F(PixloFiles, BadNamesAndArgumentsAreRefused) {
    const std::vector<uint8_t> rows = BottomUpPadded(Pattern(4, 4, 3), 4, 4);
    ASSERT_TRUE(IMG_Save_RGB("C:\\ok.png", rows.data(), 4, 4, 24, 4, 4));
    EXPECT_FALSE(IMG_Save_RGB("C:\\noextension", rows.data(), 4, 4, 24, 4, 4));
    EXPECT_FALSE(IMG_Save_RGB("C:\\clip.avi", rows.data(), 4, 4, 24, 4, 4));
    EXPECT_FALSE(IMG_Save_RGB("C:\\bits.png", rows.data(), 4, 4, 32, 4, 4));
    EXPECT_FALSE(IMG_Save_RGB("C:\\zero.png", rows.data(), 0, 0, 24, 0, 0));
    EXPECT_FALSE(IMG_Save_RGB("C:\\missing\\folder.png", rows.data(), 4, 4, 24, 4, 4));
    for (const char* refused : {"noextension", "clip.avi", "bits.png", "zero.png"})
        EXPECT_FALSE(std::ifstream(Linux(refused)).good()) << refused;

    // The file is good, so this refusal comes from the bit depth alone.
    EXPECT_EQ(IMG_Load_DIB("C:\\ok.png", 32), nullptr);
    EXPECT_EQ(IMG_Load_DIB("C:\\missing.png", 24), nullptr);
    IMGIMAGE* image = IMG_Create();
    // The 2 x 2 size differs from the 4 x 4 file, so the width tells whether a load replaced the
    // picture.
    ASSERT_TRUE(IMG_SetSize(image, 2, 2));
    EXPECT_FALSE(IMG_Load("C:\\missing.png", image));
    EXPECT_FALSE(IMG_Load(nullptr, image));
    EXPECT_FALSE(IMG_Load("C:\\ok.png", nullptr));
    EXPECT_EQ(image->width, 2);  // a failed load keeps what the image held
    ASSERT_TRUE(IMG_Load("C:\\ok.png", image));
    EXPECT_EQ(image->width, 4);
    IMG_Destroy(image);
}

// Halving 8 x 4 averages blocks of 2 x 2, and the colour edge at column 4 falls between two
// blocks. No block mixes black and green, so the result is exact.
TEST_F(PixloFiles, SaveResamplesToTheOutputSize) {
    std::vector<uint8_t> bgr(8 * 4 * 3, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            bgr[(y * 8 + x) * 3 + 1] = 200;  // right half green
    const std::vector<uint8_t> rows = BottomUpPadded(bgr, 8, 4);
    ASSERT_TRUE(IMG_Save_RGB("C:\\half.png", rows.data(), 8, 4, 24, 4, 2));
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(RunTool("gm convert " + Linux("half.png") + " -depth 8 rgb:-", &rgb));
    const std::vector<uint8_t> row = {0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 200, 0};
    std::vector<uint8_t> expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(rgb, expected);
}

// The picture has 20 x 10 = 200 pixels: a limit of 199 refuses it and 200 takes it, so the limit
// itself is allowed. It is saved before the lower limit applies, because saving is held to the
// limit too.
TEST_F(PixloFiles, PixelCapComesFromTheSetting) {
    const std::vector<uint8_t> rows = BottomUpPadded(Pattern(20, 10, 3), 20, 10);
    ASSERT_TRUE(IMG_Save_RGB("C:\\two-hundred.bmp", rows.data(), 20, 10, 24, 20, 10));
    // The temporary stream closes at the end of the statement, so the setting is on disk before
    // IMG_Initialize reads it.
    std::ofstream(root.driveC() + "/Windows/Pixlo.ini") << "[Pixlo]\nMaxPixels=199\n";
    ASSERT_TRUE(IMG_Initialize());
    IMGIMAGE* image = IMG_Create();
    EXPECT_FALSE(IMG_Load("C:\\two-hundred.bmp", image));
    EXPECT_EQ(IMG_Load_DIB("C:\\two-hundred.bmp", 24), nullptr);
    EXPECT_FALSE(IMG_SetSize(image, 20, 10));
    EXPECT_TRUE(IMG_SetSize(image, 199, 1));
    std::ofstream(root.driveC() + "/Windows/Pixlo.ini") << "[Pixlo]\nMaxPixels=200\n";
    ASSERT_TRUE(IMG_Initialize());
    EXPECT_TRUE(IMG_Load("C:\\two-hundred.bmp", image));
    IMG_Destroy(image);
}

class PixloModule : public win32test::MachineRootTest {};

TEST_F(PixloModule, LoadsUnderItsWindowsNameWithEveryEntry) {
    HMODULE module = LoadLibraryA("Pixlo.dll");
    ASSERT_NE(module, nullptr);
    for (const char* entry : {"IMG_Initialize", "IMG_Terminate", "IMG_GetExtensionList", "IMG_GetQTFileType",
                              "IMG_Save_RGB", "IMG_Load_DIB", "IMG_Create", "IMG_Destroy", "IMG_Load",
                              "IMG_Duplicate", "IMG_SetSize", "IMG_StretchARGB"})
        EXPECT_NE(GetProcAddress(module, entry), nullptr) << entry;
    auto list = reinterpret_cast<LPCSTR (*)(LONG)>(GetProcAddress(module, "IMG_GetExtensionList"));
    ASSERT_NE(list, nullptr);
    // This compares addresses, not text: the entry found in the module has to return the very
    // constant that the directly linked call returns.
    EXPECT_EQ(list(30), IMG_GetExtensionList(30));
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace pixlo::test
