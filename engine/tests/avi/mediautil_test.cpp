// The bilinear resize, the free space of a drive and numbered file names.
#include "MediaUtil.h"

#include "testroot.h"

#include <win32test/files.h>

#include <afx.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pixels = std::vector<BYTE>;

RECT Rect(LONG left, LONG top, LONG right, LONG bottom)
{
    return RECT{left, top, right, bottom};
}

// Resizes a w x h source (rows padded to 4 bytes) into a dw x dh image of packed rows.
Pixels Resize(const Pixels& src, LONG w, LONG h, LONG dw, LONG dh, int bpp)
{
    Pixels dst(static_cast<size_t>(dw * dh * bpp), 0xEE);
    EXPECT_TRUE(ResizeBilinear(dst.data(), src.data(), Rect(0, 0, dw, dh), Rect(0, 0, w, h), dw * bpp, bpp));
    return dst;
}

TEST(ResizeBilinear, SameSizeCopiesTheRectangleAndSkipsRowPadding)
{
    // 3 x 2 pixels of 3 bytes: source rows of 9 bytes padded to 12.
    const Pixels src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xAA, 0xAA, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xAA, 0xAA, 0xAA};
    const Pixels expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    EXPECT_EQ(Resize(src, 3, 2, 3, 2, 3), expected);
}

TEST(ResizeBilinear, DoublingInterpolatesAndRepeatsTheLastRowAndColumn)
{
    // 2 x 2, one byte a pixel: rows padded to 4 bytes.
    const Pixels src = {0, 255, 0, 0, 100, 200, 0, 0};
    const Pixels expected = {
        0, 127, 255, 255,   // the last column repeats its source pixel
        50, 138, 227, 227,  // half way between the two rows
        100, 150, 200, 200,
        100, 150, 200, 200,  // the last row has no lower neighbour
    };
    EXPECT_EQ(Resize(src, 2, 2, 4, 4, 1), expected);
}

TEST(ResizeBilinear, ScalesEachByteOfAPixelOnItsOwn)
{
    // A picture of b-byte pixels scales like its b planes scaled one at a time.
    const LONG w = 5, h = 3;
    for (int bpp = 2; bpp <= 4; ++bpp) {
        SCOPED_TRACE(bpp);
        const size_t stride = (w * bpp + 3) & ~3;
        Pixels src(stride * h, 0);
        std::vector<Pixels> planes(bpp, Pixels(((w + 3) & ~3) * h, 0));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                for (int c = 0; c < bpp; ++c) {
                    BYTE v = static_cast<BYTE>((x * 53 + y * 91 + c * 77) * (c + 1));
                    src[y * stride + x * bpp + c] = v;
                    planes[c][y * ((w + 3) & ~3) + x] = v;
                }
        for (auto [dw, dh] : {std::pair{11L, 7L}, std::pair{2L, 2L}, std::pair{5L, 9L}}) {
            Pixels whole = Resize(src, w, h, dw, dh, bpp);
            for (int c = 0; c < bpp; ++c) {
                Pixels plane = Resize(planes[c], w, h, dw, dh, 1);
                for (LONG i = 0; i < dw * dh; ++i)
                    ASSERT_EQ(whole[i * bpp + c], plane[i]) << "channel " << c << " pixel " << i << " of " << dw << "x" << dh;
            }
        }
    }
}

TEST(ResizeBilinear, WritesOnlyTheDestinationRectangle)
{
    const Pixels src = {10, 20, 0, 0, 30, 40, 0, 0};
    Pixels dst(4 * 4, 0xEE);
    EXPECT_TRUE(ResizeBilinear(dst.data(), src.data(), Rect(1, 2, 3, 4), Rect(0, 0, 2, 2), 4, 1));
    const Pixels expected = {
        0xEE, 0xEE, 0xEE, 0xEE,  //
        0xEE, 0xEE, 0xEE, 0xEE,  //
        0xEE, 10, 20, 0xEE,      //
        0xEE, 30, 40, 0xEE,
    };
    EXPECT_EQ(dst, expected);
}

TEST(ResizeBilinear, InterpolatesWithinASourceRectangleBelowTheFirstRow)
{
    // Rows 1 and 2 of a 2 x 3 source, stretched to four rows: the rectangle's own lower row is
    // the neighbour of its first row.
    const Pixels src = {9, 9, 0, 0, 0, 0, 0, 0, 200, 200, 0, 0};
    Pixels dst(2 * 4, 0xEE);
    EXPECT_TRUE(ResizeBilinear(dst.data(), src.data(), Rect(0, 0, 2, 4), Rect(0, 1, 2, 3), 2, 1));
    EXPECT_EQ(dst, (Pixels{0, 0, 100, 100, 200, 200, 200, 200}));
}

TEST(ResizeBilinear, LeavesTheDestinationAloneForBadArguments)
{
    struct Case {
        const char* what;
        RECT dstRect, srcRect;
        int bpp;
    };
    const Case cases[] = {
        {"no bytes per pixel", Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), 0},
        {"five bytes per pixel", Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), 5},
        {"empty destination", Rect(0, 0, 0, 2), Rect(0, 0, 2, 2), 1},
        {"upside-down destination", Rect(0, 2, 2, 0), Rect(0, 0, 2, 2), 1},
        {"empty source", Rect(0, 0, 2, 2), Rect(1, 0, 1, 2), 1},
    };
    const Pixels src(64, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels dst(64, 0xEE);
        EXPECT_TRUE(ResizeBilinear(dst.data(), src.data(), c.dstRect, c.srcRect, 8, c.bpp));
        EXPECT_EQ(dst, Pixels(64, 0xEE));
    }
}

TEST(ResizeBilinear, RefusesASourceRectangleThatDoesNotStartItsRows)
{
    // Rows of two 4-byte pixels: a rectangle from pixel 1 would read a pixel past each row and
    // past the end of the last one.
    for (LONG left : {1L, -1L}) {
        SCOPED_TRACE(left);
        const Pixels src(2 * 2 * 4, 7);
        Pixels dst(2 * 2 * 4, 0xEE);
        EXPECT_TRUE(ResizeBilinear(dst.data(), src.data(), Rect(0, 0, 2, 2), Rect(left, 0, left + 2, 2), 8, 4));
        EXPECT_EQ(dst, Pixels(2 * 2 * 4, 0xEE));
    }
}

class DiskFreeBytes : public win32test::MachineRootTest {
protected:
    void TearDown() override { win32test::ClearFileFaults(); }
};

TEST_F(DiskFreeBytes, AsksTheSystemThatTheMachineOffers)
{
    // Not a whole number of 4 KB clusters: the cluster count of the old query shows.
    const ULONGLONG left = 5 * 4096 + 100;
    win32test::SetDiskFullAfter('C', left);
    struct Case {
        const char* ini;
        ULONGLONG expected;
    };
    const Case cases[] = {
        {"", left},
        {"[System]\nPlatform=9x\nVersion=4.0\nBuild=1111\n", left},
        {"[System]\nPlatform=9x\nVersion=4.0\nBuild=950\n", 5 * 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        root.appendMachineIni(c.ini);  // the last setting of a key counts
        EXPECT_EQ(GetDiskFreeBytes("C:\\"), c.expected);
    }
}

TEST_F(DiskFreeBytes, OldSystemQueryCountsBeyond4GB)
{
    const ULONGLONG left = 6ull << 30;
    ULARGE_INTEGER callerFree, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceEx("C:\\", &callerFree, &total, &totalFree));
    if (totalFree.QuadPart < left)
        GTEST_SKIP() << "the test folder's file system has less than 6 GB free";
    root.appendMachineIni("[System]\nPlatform=9x\nVersion=4.0\nBuild=950\n");
    win32test::SetDiskFullAfter('C', left);
    EXPECT_EQ(GetDiskFreeBytes("C:\\"), left);
}

TEST_F(DiskFreeBytes, IsZeroForADriveThatDoesNotExist)
{
    EXPECT_EQ(GetDiskFreeBytes("Q:\\"), 0u);
    root.appendMachineIni("[System]\nPlatform=9x\nBuild=950\n");
    EXPECT_EQ(GetDiskFreeBytes("Q:\\"), 0u);
}

}  // namespace

namespace {

TEST(MakeNewFileName, CountsTheTrailingDigitsUpInTheirWidth)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"C:\\Capture\\Clip0000.avi", "C:\\Capture\\Clip0001.avi"},
        {"Z:\\home\\Take12.avi", "Z:\\home\\Take13.avi"},
        {"Take.avi", "Take1.avi"},
        {"Clip", "Clip1"},
        {"Clip9.avi", "Clip10.avi"},
        {"Clip0099.avi", "Clip0100.avi"},
        {"Clip99999999.avi", "Clip00000000.avi"},
        // Only the last eight digits count: the ninth stays as it is.
        {"Take123456789.avi", "Take123456790.avi"},
        {"C:\\a.b\\Clip", "C:\\a.b\\Clip1"},
        {"C:\\v1\\.avi", "C:\\v1\\1.avi"},
        {"D:7.wav", "D:8.wav"},
        {"clip0001.tar.avi", "clip0001.tar1.avi"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CString path(c.from);
        MakeNewFileName(path);
        EXPECT_STREQ(path, c.to) << c.from;
    }
}

TEST(MakeNewFileName, RepeatedStepsVisitEveryNumberOnce)
{
    CString path("C:\\Clip98.avi");
    MakeNewFileName(path);
    EXPECT_STREQ(path, "C:\\Clip99.avi");
    MakeNewFileName(path);
    EXPECT_STREQ(path, "C:\\Clip100.avi");
    MakeNewFileName(path);
    EXPECT_STREQ(path, "C:\\Clip101.avi");
}

} // namespace
