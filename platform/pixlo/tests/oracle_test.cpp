// Files written by the library are read back by the GraphicsMagick and FFmpeg tools, and files
// written by the tools are loaded by the library, to the same pixels.
#include "tools.h"

#include <pixlo.h>
#include <win32/memoryapi.h>
#include <win32/wingdi.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixlo::test {
namespace {

class Oracle : public win32test::MachineRootTest {
protected:
    void SetUp() override { ASSERT_TRUE(IMG_Initialize()); }
    std::string Linux(const std::string& name) const { return root.driveC() + "/" + name; }
};

TEST_F(Oracle, SavedStillsReadBackByTheToolsToTheSamePixels) {
    // A row is 37 x 3 = 111 bytes, padded to 112, so a mistake in the row stride would skew the
    // picture.
    constexpr int W = 37, H = 23;  // odd width: rows carry padding
    const std::vector<uint8_t> bgr = Pattern(W, H, 3);
    const std::vector<uint8_t> rgb = SwapRedBlue(bgr, 3);
    const std::vector<uint8_t> rows = BottomUpPadded(bgr, W, H);
    struct Case
    {
        const char* extension;
        const char* format;  // as gm identify names it; null: FFmpeg reads it
        double minPsnr;      // 0: exact
    };
    // JPEG is lossy and gets a PSNR floor instead of equality. The last case repeats it with an
    // upper-case extension, which must choose the same format.
    const Case cases[] = {{"bmp", "BMP", 0},   {"png", "PNG", 0},  {"ppm", "PPM", 0}, {"jpg", "JPEG", 36},
                          {"tif", "TIFF", 0},  {"psd", nullptr, 0}, {"tga", "TGA", 0}, {"JPEG", "JPEG", 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string name = std::string("still.") + c.extension;
        // Output and input sizes are equal, so no resampling takes place and the exact comparisons
        // can hold.
        ASSERT_TRUE(IMG_Save_RGB(("C:\\" + name).c_str(), rows.data(), W, H, 24, W, H));
        std::vector<uint8_t> readBack, identified;
        if (c.format) {
            // For the first case the tool has to print "BMP 37x23" and a line end, which proves
            // the format from the content and not from the name.
            ASSERT_TRUE(RunTool("gm identify -format '%m %wx%h' " + Linux(name), &identified));
            EXPECT_EQ(std::string(identified.begin(), identified.end()),
                      std::string(c.format) + " " + std::to_string(W) + "x" + std::to_string(H) + "\n");
            ASSERT_TRUE(RunTool("gm convert " + Linux(name) + " -depth 8 rgb:-", &readBack));
        }
        // Targa takes both routes: gm confirms its format and size, then FFmpeg reads its pixels.
        if (!c.format || std::strcmp(c.extension, "tga") == 0) {
            ASSERT_TRUE(RunTool("ffmpeg -v error -i " + Linux(name) + " -f rawvideo -pix_fmt rgb24 -", &readBack));
        }
        if (c.minPsnr == 0)
            EXPECT_EQ(readBack, rgb);
        else
            EXPECT_GT(Psnr(readBack, rgb), c.minPsnr);
    }
}

TEST_F(Oracle, StillsWrittenByTheToolsLoadToTheSamePixels) {
    // 13 x 7 is 91 pixels, so at most 91 colours, well under the 256 of a GIF palette.
    constexpr int W = 13, H = 7;  // few enough colours for GIF to keep them all
    const std::vector<uint8_t> bgr = Pattern(W, H, 3);
    WriteLinuxFile(Linux("in.rgb"), SwapRedBlue(bgr, 3));
    struct Case
    {
        const char* output;  // the tool's output argument
        const char* name;
        double minPsnr;
    };
    const Case cases[] = {{"still.bmp", "still.bmp", 0}, {"bmp2:os2.bmp", "os2.bmp", 0},  {"still.png", "still.png", 0},
                          {"still.jpg", "still.jpg", 30}, {"still.tif", "still.tif", 0},   {"still.gif", "still.gif", 0},
                          {"still.tga", "still.tga", 0}, {"still.ppm", "still.ppm", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = c.output;
        const size_t colon = output.find(':');
        // A prefix such as bmp2: picks the tool's writer and has to stay in front of the full
        // path, so only the part after the colon is turned into a host path.
        output = colon == std::string::npos ? Linux(output) : output.substr(0, colon + 1) + Linux(output.substr(colon + 1));
        ASSERT_TRUE(RunTool("gm convert -size 13x7 -depth 8 rgb:" + Linux("in.rgb") + " " + output));
        const std::string name = std::string("C:\\") + c.name;

        IMGIMAGE* image = IMG_Create();
        ASSERT_TRUE(IMG_Load(name.c_str(), image));
        ASSERT_EQ(image->width, W);
        ASSERT_EQ(image->height, H);
        EXPECT_EQ(image->bitsPerPixel, 32);
        EXPECT_EQ(image->bytesPerRow, W * 4);
        std::vector<uint8_t> colours, alphas;
        // Colours and alpha are split so that alpha can be held to exactly 255 even for JPEG,
        // whose colours only come close.
        for (int i = 0; i < W * H; ++i) {
            colours.insert(colours.end(), image->pixels + 4 * i, image->pixels + 4 * i + 3);
            alphas.push_back(image->pixels[4 * i + 3]);
        }
        IMG_Destroy(image);
        EXPECT_EQ(alphas, std::vector<uint8_t>(W * H, 255));

        HGLOBAL dib = IMG_Load_DIB(name.c_str(), 24);
        ASSERT_NE(dib, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        ASSERT_NE(header, nullptr);
        // The header is 40 bytes and, by chance of the width, so is a row: 13 x 3 = 39, padded to
        // 40. The whole block is therefore 40 + 40 x 7 = 320 bytes.
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biWidth, W);
        EXPECT_EQ(header->biHeight, H);
        EXPECT_EQ(header->biPlanes, 1);
        EXPECT_EQ(header->biBitCount, 24);
        EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
        EXPECT_EQ(header->biSizeImage, 40u * H);
        // Fatal on a mismatch, because the next statement reads that many bytes from the block.
        ASSERT_EQ(GlobalSize(dib), 40u + 40u * H);
        // The rows are copied out while the block is locked, since the pointer must not be used
        // after GlobalUnlock.
        std::vector<uint8_t> rows(reinterpret_cast<const uint8_t*>(header + 1),
                                  reinterpret_cast<const uint8_t*>(header + 1) + 40 * H);
        GlobalUnlock(dib);
        // GlobalFree returns null on success and the handle itself on failure.
        EXPECT_EQ(GlobalFree(dib), nullptr);
        std::vector<uint8_t> expectedRows = BottomUpPadded(bgr, W, H);
        for (int y = 0; y < H; ++y)
            expectedRows[size_t(y) * 40 + 39] = 0;  // the library clears the padding

        if (c.minPsnr == 0) {
            EXPECT_EQ(colours, bgr);
            EXPECT_EQ(rows, expectedRows);
        } else {
            EXPECT_GT(Psnr(colours, bgr), c.minPsnr);
            EXPECT_GT(Psnr(rows, expectedRows), c.minPsnr);
        }
    }
}

// All four channels are compared byte for byte, so colours must arrive in blue, green, red order,
// with alpha kept beside them.
TEST_F(Oracle, AlphaSurvivesPngTargaAndTiff) {
    constexpr int W = 13, H = 7;
    const std::vector<uint8_t> bgra = Pattern(W, H, 4);
    WriteLinuxFile(Linux("in.rgba"), SwapRedBlue(bgra, 4));
    for (const char* name : {"alpha.png", "alpha.tga", "alpha.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(RunTool("gm convert -size 13x7 -depth 8 rgba:" + Linux("in.rgba") + " " + Linux(name)));
        IMGIMAGE* image = IMG_Create();
        ASSERT_TRUE(IMG_Load((std::string("C:\\") + name).c_str(), image));
        // The product is enough to bound the 13 x 7 x 4 = 364 bytes read next.
        ASSERT_EQ(image->width * image->height, W * H);
        EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + W * H * 4), bgra);
        IMG_Destroy(image);
    }
}

}  // namespace
}  // namespace pixlo::test
