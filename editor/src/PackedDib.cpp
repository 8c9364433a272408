/*
 * Reads packed bitmaps in place. The first DWORD of the header, its own size, tells the 40-byte
 * form from the 12-byte OS/2 form, and the colour count, table length and row address follow from
 * it. IsReadablePackedDib is the check to make first on a block of unknown content, since the
 * other routines take no size and follow the header's fields as they stand. The palette and paint
 * routines lock the handle, work on the pointer and unlock it again.
 */
#include "PackedDib.h"

#include <cstring>
#include <vector>

namespace {

DWORD HeaderSize(const void* p)
{
    DWORD n = 0;
    // Both header forms begin with this DWORD, so it can be read before the form is known; copying
    // it asks nothing of the block's alignment.
    std::memcpy(&n, p, 4);
    return n;
}

WORD BitCount(const void* p)
{
    // The depth lies at byte 10 of the 12-byte header and at byte 14 of the 40-byte one.
    if (HeaderSize(p) == 12)
        return static_cast<const BITMAPCOREHEADER*>(p)->bcBitCount;
    return static_cast<const BITMAPINFOHEADER*>(p)->biBitCount;
}

// A 40-byte header with an RGBQUAD table, whichever form the block holds (the OS/2 form's
// 3-byte entries widened).
std::vector<BYTE> InfoOf(const void* p)
{
    const int colours = DibColorCount(p);
    // The zero fill also supplies the reserved byte of the widened entries and a biSizeImage of 0,
    // which BI_RGB allows.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(colours) * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    if (HeaderSize(p) == 12) {
        const auto* c = static_cast<const BITMAPCOREHEADER*>(p);
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = c->bcWidth;
        h->biHeight = c->bcHeight;
        h->biPlanes = 1;
        h->biBitCount = c->bcBitCount;
        h->biCompression = BI_RGB;
        const auto* rgb = reinterpret_cast<const RGBTRIPLE*>(static_cast<const BYTE*>(p) + 12);
        for (int i = 0; i < colours; ++i) {
            table[i].rgbBlue = rgb[i].rgbtBlue;
            table[i].rgbGreen = rgb[i].rgbtGreen;
            table[i].rgbRed = rgb[i].rgbtRed;
        }
    } else {
        std::memcpy(h, p, sizeof(BITMAPINFOHEADER));
        // The count is written out even where the block left it 0, so header and table agree: an
        // 8-bit bitmap gets 256.
        h->biClrUsed = static_cast<DWORD>(colours);
        std::memcpy(table, static_cast<const BYTE*>(p) + 40, static_cast<size_t>(colours) * 4);
    }
    return info;
}

}  // namespace

int DibColorCount(const void* pHeader)
{
    if (HeaderSize(pHeader) == 40) {
        const DWORD used = static_cast<const BITMAPINFOHEADER*>(pHeader)->biClrUsed;
        if (used != 0)
            return static_cast<int>(used);
    }
    switch (BitCount(pHeader)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

WORD DibColorTableBytes(const void* pHeader)
{
    // With at most 256 entries the table takes 1024 bytes, or 768 in the 3-byte form, which fits a
    // WORD.
    return static_cast<WORD>(DibColorCount(pHeader) * (HeaderSize(pHeader) == 40 ? 4 : 3));
}

const BYTE* DibBitsPointer(const void* pHeader)
{
    // The rows follow the table directly: at 40 + 1024 = 1064 for a full 8-bit table, at 12 + 768
    // = 780 in the OS/2 form.
    return static_cast<const BYTE*>(pHeader) + HeaderSize(pHeader) + DibColorTableBytes(pHeader);
}

LONG DibPixelWidth(const void* pHeader)
{
    if (HeaderSize(pHeader) == 40)
        return static_cast<const BITMAPINFOHEADER*>(pHeader)->biWidth;
    return static_cast<const BITMAPCOREHEADER*>(pHeader)->bcWidth;
}

LONG DibPixelHeight(const void* pHeader)
{
    if (HeaderSize(pHeader) == 40)
        return static_cast<const BITMAPINFOHEADER*>(pHeader)->biHeight;
    return static_cast<const BITMAPCOREHEADER*>(pHeader)->bcHeight;
}

BOOL IsReadablePackedDib(const void* pBlock, size_t nSize)
{
    if (pBlock == NULL || nSize < 12)
        return FALSE;
    const DWORD header = HeaderSize(pBlock);
    if ((header != 12 && header != 40) || nSize < header)
        return FALSE;
    const WORD bits = BitCount(pBlock);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return FALSE;
    if (header == 40) {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(pBlock);
        // The row size worked out below holds for uncompressed rows only, and above 8 bits a
        // colour table is refused.
        if (h->biCompression != BI_RGB || h->biClrUsed > (bits <= 8 ? (1u << bits) : 0u))
            return FALSE;
    }
    const long long w = DibPixelWidth(pBlock), hgt = DibPixelHeight(pBlock);
    if (w <= 0 || hgt == 0)
        return FALSE;
    const unsigned long long rows = static_cast<unsigned long long>(hgt < 0 ? -hgt : hgt);
    // Rows are padded to whole DWORDs: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4
    // DWORDs or 16 bytes. The 64-bit types keep the negated height and the product from
    // overflowing.
    const unsigned long long stride = ((static_cast<unsigned long long>(w) * bits + 31) / 32) * 4;
    const unsigned long long need = header + DibColorTableBytes(pBlock) + stride * rows;
    return need <= nSize;
}

BOOL DibToPalette(HGLOBAL hDib, CPalette* pPalette)
{
    if (hDib == NULL)
        return FALSE;
    const void* p = ::GlobalLock(hDib);
    if (p == NULL)
        return FALSE;
    const int colours = DibColorCount(p);
    BOOL result = FALSE;
    if (colours > 0) {
        std::vector<BYTE> block(sizeof(LOGPALETTE) + static_cast<size_t>(colours) * sizeof(PALETTEENTRY));
        auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
        pal->palVersion = 0x300;
        pal->palNumEntries = static_cast<WORD>(colours);
        const BYTE* table = static_cast<const BYTE*>(p) + HeaderSize(p);
        const int step = HeaderSize(p) == 40 ? 4 : 3;
        for (int i = 0; i < colours; ++i) {
            pal->palPalEntry[i].peBlue = table[i * step];
            pal->palPalEntry[i].peGreen = table[i * step + 1];
            pal->palPalEntry[i].peRed = table[i * step + 2];
            pal->palPalEntry[i].peFlags = 0;
        }
        // CreatePalette attaches the new handle to the object, so the caller passes one that holds
        // no palette yet.
        result = pPalette->CreatePalette(pal);
    }
    ::GlobalUnlock(hDib);
    return result;
}

int PaintDibStretched(HDC hdc, const RECT& dest, HGLOBAL hDib, const RECT& source, CPalette* pPalette)
{
    if (hDib == NULL)
        return 0;
    const void* p = ::GlobalLock(hDib);
    if (p == NULL)
        return 0;
    HPALETTE old = NULL;
    if (pPalette != NULL && pPalette->m_hObject != NULL)
        old = ::SelectPalette(hdc, static_cast<HPALETTE>(pPalette->m_hObject), TRUE);
    const int mode = ::SetStretchBltMode(hdc, COLORONCOLOR);
    // The rebuilt header serves the colours only; the row address still comes from the original
    // block, whose table may have 3-byte entries.
    const std::vector<BYTE> info = InfoOf(p);
    const int result = ::StretchDIBits(hdc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                                       source.left, source.top, source.right - source.left,
                                       source.bottom - source.top, DibBitsPointer(p),
                                       reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(hdc, mode);
    if (old != NULL)
        ::SelectPalette(hdc, old, TRUE);
    ::GlobalUnlock(hDib);
    return result;
}
