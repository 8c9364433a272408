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

HGLOBAL Block(const void* data, size_t n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), data, n);
    GlobalUnlock(h);
    return h;
}

TEST_F(Clipboard, TextAndPicturesGoToTheDesktopAndComeBack)
{
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    const char text[] = "クリップ 0001";
    ASSERT_TRUE(SetClipboardData(CF_TEXT, Block(text, sizeof text)));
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
    ASSERT_TRUE(SetClipboardData(CF_DIB, Block(&dib, sizeof dib)));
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

// A picture offered as a data object, the way a program copies a frame.
struct Picture : IDataObject {
    std::vector<uint8_t> dib;
    int gets = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetData(FORMATETC* fe, STGMEDIUM* sm) override
    {
        if (fe->cfFormat != CF_DIB)
            return DV_E_FORMATETC;
        ++gets;
        sm->tymed = TYMED_HGLOBAL;
        sm->hGlobal = Block(dib.data(), dib.size());
        sm->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* fe) override { return fe->cfFormat == CF_DIB ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

TEST_F(Clipboard, DataObjectsPictureGoesToTheDesktop)
{
    Picture p;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 32;
    p.dib.resize(sizeof h + 4);
    std::memcpy(p.dib.data(), &h, sizeof h);
    const uint8_t pixel[4] = {0x30, 0x20, 0x10, 0};  // blue, green, red
    std::memcpy(p.dib.data() + sizeof h, pixel, 4);
    ASSERT_EQ(OleSetClipboard(&p), S_OK);
    EXPECT_EQ(p.gets, 1);
    QImage img = QGuiApplication::clipboard()->image();
    ASSERT_EQ(img.size(), QSize(1, 1));
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    // A picture that says it has more rows than it holds is not read past its end.
    h.biHeight = 1000;
    std::memcpy(p.dib.data(), &h, sizeof h);
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(OleSetClipboard(&p), S_OK);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

}  // namespace
