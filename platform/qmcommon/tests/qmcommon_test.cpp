/*
 * Checks the bitmap allocator, first by direct calls and then through entries looked up by name in
 * the loaded module. One test walks a table of requests and compares row sizes or refusals.
 * Another dirties, frees and reallocates frame-sized bitmaps, so that a block handed out again
 * with old contents would show.
 */
#include <qmcommon.h>
#include <win32/libloaderapi.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct Shape
{
    LONG width, height, bits;
    DWORD code;
    LONG bytesPerRow;  // 0: refused
};

TEST(MyBmpAlloc, GivesClearedPaddedRowsForTheTwoCodesAndRefusesTheRest) {
    // Rows round up to 4 bytes: 3 pixels of 16 bits take 6 bytes and give 8. The last three sizes
    // are too large: the first two need a row longer than a LONG can hold, the third 2^34 bytes in
    // all.
    const Shape shapes[] = {
        {720, 576, 32, MYBMP_RGBQ, 2880}, {3, 2, 32, MYBMP_RGBQ, 12},  {720, 576, 16, MYBMP_PWRW, 1440},
        {3, 5, 16, MYBMP_PWRW, 8},        {1, 1, 16, MYBMP_PWRW, 4},   {4, 4, 16, MYBMP_RGBQ, 0},
        {4, 4, 32, MYBMP_PWRW, 0},        {4, 4, 24, 0, 0},            {4, 4, 32, 0x52474251u, 0},
        {0, 4, 32, MYBMP_RGBQ, 0},        {4, 0, 16, MYBMP_PWRW, 0},   {-1, 4, 32, MYBMP_RGBQ, 0},
        {0x7FFFFFFF, 2, 32, MYBMP_RGBQ, 0}, {0x40000000, 0x40000000, 16, MYBMP_PWRW, 0},
        {65536, 65536, 32, MYBMP_RGBQ, 0},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " x " << s.bits << " code " << std::hex << s.code);
        MYBMP* bmp = MyBmpAlloc(s.width, s.height, s.bits, s.code, 0);
        if (s.bytesPerRow == 0) {
            EXPECT_EQ(bmp, nullptr);
            continue;
        }
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->width, s.width);
        EXPECT_EQ(bmp->height, s.height);
        EXPECT_EQ(bmp->bytesPerRow, s.bytesPerRow);
        ASSERT_NE(bmp->pixels, nullptr);
        bool clear = true;
        for (LONG i = 0; i < s.bytesPerRow * s.height; ++i)
            clear = clear && bmp->pixels[i] == 0;
        EXPECT_TRUE(clear);
        bmp->pixels[s.bytesPerRow * s.height - 1] = 0xFF;  // the last byte is the block's own
        MyBmpFree(bmp);
    }
    // Only the reserved argument is wrong here; the same request with 0 is valid.
    EXPECT_EQ(MyBmpAlloc(4, 4, 32, MYBMP_RGBQ, 1), nullptr);
    MyBmpFree(nullptr);
}

// Freed blocks are given out again: a bitmap made after one of its size was scribbled on and
// freed still starts cleared, and bitmaps in use never share pixels.
TEST(MyBmpAlloc, ABlockGivenOutAgainStartsCleared) {
    // The first round may get fresh memory; later rounds can get the blocks dirtied before them.
    // At 1,658,880 bytes of pixels, these bitmaps are large enough to be kept after their free.
    for (int round = 0; round < 3; ++round) {
        MYBMP* first = MyBmpAlloc(720, 576, 32, MYBMP_RGBQ, 0);
        MYBMP* second = MyBmpAlloc(720, 576, 32, MYBMP_RGBQ, 0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const size_t bytes = size_t(first->bytesPerRow) * first->height;
        // Either block may lie lower in memory, so both orders are accepted.
        EXPECT_TRUE(second->pixels >= first->pixels + bytes || first->pixels >= second->pixels + bytes);
        for (MYBMP* bmp : {first, second}) {
            bool clear = true;
            for (size_t i = 0; i < bytes; ++i)
                clear = clear && bmp->pixels[i] == 0;
            EXPECT_TRUE(clear) << "round " << round;
            // The non-zero pattern makes any byte left uncleared visible at the next allocation.
            std::memset(bmp->pixels, 0xA5, bytes);
        }
        MyBmpFree(first);
        MyBmpFree(second);
        // A smaller one may take a freed block too.
        MYBMP* smaller = MyBmpAlloc(700, 576, 32, MYBMP_RGBQ, 0);
        ASSERT_NE(smaller, nullptr);
        EXPECT_EQ(smaller->width, 700);
        // The row follows the new width, even when the block once held 2880-byte rows.
        EXPECT_EQ(smaller->bytesPerRow, 2800);
        bool clear = true;
        for (LONG i = 0; i < smaller->bytesPerRow * smaller->height; ++i)
            clear = clear && smaller->pixels[i] == 0;
        EXPECT_TRUE(clear);
        std::memset(smaller->pixels, 0x5A, size_t(smaller->bytesPerRow) * smaller->height);
        MyBmpFree(smaller);
    }
}

class QmcommonModule : public win32test::MachineRootTest {};

TEST_F(QmcommonModule, LoadsUnderItsWindowsNameWithBothEntries) {
    HMODULE module = LoadLibraryA("qmcommon.dll");
    ASSERT_NE(module, nullptr);
    auto alloc = reinterpret_cast<MYBMPALLOCPROC>(GetProcAddress(module, "MyBmpAlloc"));
    auto release = reinterpret_cast<MYBMPFREEPROC>(GetProcAddress(module, "MyBmpFree"));
    ASSERT_NE(alloc, nullptr);
    ASSERT_NE(release, nullptr);
    MYBMP* bmp = alloc(2, 2, 32, MYBMP_RGBQ, 0);
    ASSERT_NE(bmp, nullptr);
    // Released before the module is let go, since the freeing code belongs to the module.
    release(bmp);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
