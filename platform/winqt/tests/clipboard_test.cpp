// The clipboard over the desktop's: what the program puts there other programs see, and what
// they put there the program reads.
#include "guitest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <ole2.h>

#include <cstring>
#include <vector>

using namespace guitest;

namespace {

class Clipboard : public GuiTest {};

TEST_F(Clipboard, TextAndPicturesGoToTheDesktopAndComeBack)
{
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    const char text[] = "クリップ 0001";
    ASSERT_TRUE(SetClipboardData(CF_TEXT, GlobalCopy(text, sizeof text)));
    // A 2 x 2 picture, 24 bits, bottom-up: the top row red, green; the bottom row blue, white.
    struct {
        BITMAPINFOHEADER h;
        uint8_t rows[2][8];
    } dib{};
    dib.h.biSize = sizeof dib.h;
    dib.h.biWidth = 2;
    dib.h.biHeight = 2;
    dib.h.biPlanes = 1;
    dib.h.biBitCount = 24;
    const uint8_t bottom[8] = {255, 0, 0, 255, 255, 255, 0, 0};
    const uint8_t top[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    std::memcpy(dib.rows[0], bottom, 8);
    std::memcpy(dib.rows[1], top, 8);
    ASSERT_TRUE(SetClipboardData(CF_DIB, GlobalCopy(&dib, sizeof dib)));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(text));
    QImage img = QGuiApplication::clipboard()->image();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0x0000FFu);

    // Another program copies a picture: the program reads it as a DIB.
    QImage other(3, 1, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(other);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    HANDLE h = GetClipboardData(CF_DIB);
    ASSERT_TRUE(h);
    auto* head = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h));
    EXPECT_EQ(head->biWidth, 3);
    EXPECT_EQ(head->biHeight, 1);
    EXPECT_EQ(head->biBitCount, 24);
    auto* px = reinterpret_cast<const uint8_t*>(head + 1);
    EXPECT_EQ(px[0], 3);  // blue, green, red
    EXPECT_EQ(px[2], 1);
    GlobalUnlock(h);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, DataObjectsPictureGoesToTheDesktop)
{
    // A picture offered as a data object, the way a program copies a frame.
    BlockDataObject p(CF_DIB, {});
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 32;
    p.bytes.resize(sizeof h + 4);
    std::memcpy(p.bytes.data(), &h, sizeof h);
    const uint8_t pixel[4] = {0x30, 0x20, 0x10, 0};  // blue, green, red
    std::memcpy(p.bytes.data() + sizeof h, pixel, 4);
    ASSERT_EQ(OleSetClipboard(&p), S_OK);
    EXPECT_EQ(p.gets, 1);
    QImage img = QGuiApplication::clipboard()->image();
    ASSERT_EQ(img.size(), QSize(1, 1));
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    // A picture that says it has more rows than it holds is not read past its end.
    h.biHeight = 1000;
    std::memcpy(p.bytes.data(), &h, sizeof h);
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(OleSetClipboard(&p), S_OK);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

}  // namespace
