// Bitmaps and device-independent bitmaps: creation, bits in and out (device bitmaps with rows
// padded to 16 bits, DIBs to 32), blits with the raster operations, stretching (HALFTONE averages
// the footprint, COLORONCOLOR picks by pixel centre) and the DrawDib functions.
#include "gdi.h"

#include <win32/drawdib.h>
#include <win32/winerror.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace win32::gdi {
namespace {

// A DIB's layout as its header describes it.
struct DibDesc {
    int width = 0;
    int height = 0;  // rows, positive
    // True when the first row in memory is the lowest row of the picture.
    bool bottomUp = true;
    int bpp = 0;
    DWORD compression = BI_RGB;
    // Has 2^bpp entries for depths up to 8 once ParseDib has succeeded, and stays empty for deeper
    // pictures.
    std::vector<QRgb> colors;
    // Channel masks in the order red, green, blue.
    DWORD masks[3] = {0, 0, 0};
    // Bytes from one row to the next, including the padding to 32 bits.
    int stride = 0;
};

// Position of the lowest set bit: 0x7E0 gives 5. The test of m itself ends the loop for a zero
// mask, which gives 0.
int MaskShift(DWORD m) {
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Length of the run of ones that starts at the lowest set bit: 0xF800 gives 5. Bits after a gap
// are not counted.
int MaskBits(DWORD m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

// Reduces both kinds of header to one DibDesc and refuses what the row functions below can't
// handle. On false, d may be partly filled and must not be used. dc serves only to resolve palette
// indices and may be null.
bool ParseDib(const BITMAPINFO* bmi, UINT usage, DibDesc& d, DC* dc) {
    if (!bmi) return false;
    // The size field comes first in both headers, so it can be read before the kind is known.
    const DWORD size = bmi->bmiHeader.biSize;
    const unsigned char* colorBase;
    int entryBytes;
    if (size == sizeof(BITMAPCOREHEADER)) {
        auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(bmi);
        d.width = core->bcWidth;
        d.height = core->bcHeight;
        d.bottomUp = true;
        d.bpp = core->bcBitCount;
        d.compression = BI_RGB;
        colorBase = reinterpret_cast<const unsigned char*>(bmi) + size;
        // Colours after a core header take three bytes (blue, green, red); those after the longer
        // header have a fourth, unused byte.
        entryBytes = 3;
    } else if (size >= sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER& h = bmi->bmiHeader;
        d.width = h.biWidth;
        // A negative height marks a top-down picture. The sign moves into bottomUp, so the rest of
        // the code can rely on a positive height.
        d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        d.bottomUp = h.biHeight > 0;
        d.bpp = h.biBitCount;
        d.compression = h.biCompression;
        colorBase = reinterpret_cast<const unsigned char*>(bmi) + size;
        entryBytes = 4;
    } else {
        return false;
    }
    // The bounds also keep the bit count of a row, at most 65536 * 32, well inside an int for the
    // stride below.
    if (d.width <= 0 || d.height <= 0 || d.width > 65536 || d.height > 65536) return false;
    if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return false;
    if (d.compression != BI_RGB && !(d.compression == BI_BITFIELDS && (d.bpp == 16 || d.bpp == 32))) return false;
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, so 16 bytes for 15 bytes of pixels.
    d.stride = ((d.width * d.bpp + 31) / 32) * 4;
    if (d.compression == BI_BITFIELDS) {
        std::memcpy(d.masks, colorBase, sizeof d.masks);
        if (!d.masks[0] || !d.masks[1] || !d.masks[2]) return false;
    } else if (d.bpp == 16) {
        // Without masks of its own a 16-bit picture is 5-5-5, with the top bit unused.
        d.masks[0] = 0x7C00, d.masks[1] = 0x3E0, d.masks[2] = 0x1F;
    } else if (d.bpp == 32 || d.bpp == 24) {
        d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
    }
    if (d.bpp <= 8) {
        int n = 1 << d.bpp;
        if (size >= sizeof(BITMAPINFOHEADER) && bmi->bmiHeader.biClrUsed && int(bmi->bmiHeader.biClrUsed) < n)
            n = int(bmi->bmiHeader.biClrUsed);
        // The table gets its full size even if the header names fewer colours, so a pixel value
        // can't index past its end. With 8 bits and biClrUsed 16, 16 entries are read and the
        // other 240 stay black.
        d.colors.resize(size_t(1) << d.bpp, qRgb(0, 0, 0));
        for (int i = 0; i < n; ++i) {
            // With this usage the table holds 16-bit palette indices instead of colours, hence the
            // WORD steps and the lookup through dc.
            if (usage == DIB_PAL_COLORS) {
                WORD idx = reinterpret_cast<const WORD*>(colorBase)[i];
                d.colors[size_t(i)] = DeviceColor(PALETTEINDEX(idx), 32, dc);
            } else {
                const unsigned char* e = colorBase + i * entryBytes;
                d.colors[size_t(i)] = qRgb(e[2], e[1], e[0]);
            }
        }
    }
    return true;
}

// Takes y from the top of the picture and hides the storage order: in a bottom-up picture of 10
// rows, y 0 is row 9 in memory. d.height must be the number of rows that bits really holds, so
// callers with a band of scan lines pass a copy of the description with the band's height.
const unsigned char* DibRow(const DibDesc& d, const void* bits, int y) {
    int row = d.bottomUp ? d.height - 1 - y : y;
    return static_cast<const unsigned char*>(bits) + size_t(row) * size_t(d.stride);
}

// Decodes source columns [x0, x0 + n) of top-down row y into RGB32.
void DecodeRow(const DibDesc& d, const void* bits, int y, int x0, int n, QRgb* out) {
    const unsigned char* p = DibRow(d, bits, y);
    switch (d.bpp) {
    case 32:
        // These masks match the layout of QRgb, so no channel has to be moved. The fourth byte of
        // a DIB pixel has no defined value and is forced to opaque.
        if (d.masks[0] == 0xFF0000 && d.masks[1] == 0xFF00 && d.masks[2] == 0xFF) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(p) + x0;
            for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | s[i];
            return;
        }
        [[fallthrough]];
    case 16: {
        int sh[3], bt[3];
        for (int k = 0; k < 3; ++k) sh[k] = MaskShift(d.masks[k]), bt[k] = MaskBits(d.masks[k]);
        // Brings a channel to 8 bits by shifting alone: a full 5-bit value of 31 becomes 248, not
        // 255, and a 10-bit 1023 becomes 255.
        auto expand = [](uint32_t v, int bits) {
            if (bits >= 8) return int(v >> (bits - 8));
            return int(v << (8 - bits));  // zero low bits
        };
        for (int i = 0; i < n; ++i) {
            uint32_t v = d.bpp == 16 ? reinterpret_cast<const uint16_t*>(p)[x0 + i] : reinterpret_cast<const uint32_t*>(p)[x0 + i];
            out[i] = qRgb(expand((v & d.masks[0]) >> sh[0], bt[0]), expand((v & d.masks[1]) >> sh[1], bt[1]),
                          expand((v & d.masks[2]) >> sh[2], bt[2]));
        }
        return;
    }
    case 24: {
        const unsigned char* s = p + 3 * x0;
        for (int i = 0; i < n; ++i, s += 3) out[i] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
        return;
    }
    default: {
        // The leftmost pixel sits in the high bits of a byte. With 4 bits there are 2 pixels a
        // byte, so x = 3 is in byte 1 with shift 0, the low half.
        const int per = 8 / d.bpp, mask = (1 << d.bpp) - 1;
        for (int i = 0; i < n; ++i) {
            int x = x0 + i;
            int v = (p[x / per] >> ((per - 1 - x % per) * d.bpp)) & mask;
            out[i] = d.colors[size_t(v)];
        }
    }
    }
}

// r must lie inside the picture, as nothing is clipped here; DibSource intersects its rectangle
// with the picture before calling.
QImage DecodeDib(const DibDesc& d, const void* bits, const QRect& r) {
    QImage img(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        DecodeRow(d, bits, r.top() + y, r.left(), r.width(), reinterpret_cast<QRgb*>(img.scanLine(y)));
    return img;
}

// Least squared distance in RGB; on a tie the lower index wins, and an empty table gives 0.
// Against black and white, grey 128 has distances 49152 and 48387, so it becomes white.
int NearestColor(const std::vector<QRgb>& colors, QRgb c) {
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i) {
        int dr = qRed(colors[i]) - qRed(c), dg = qGreen(colors[i]) - qGreen(c), db = qBlue(colors[i]) - qBlue(c);
        int dd = dr * dr + dg * dg + db * db;
        if (dd < bestD) bestD = dd, best = int(i);
    }
    return best;
}

// The counterpart of DecodeRow: stores n pixels from column 0 of top-down row y. The const_cast is
// there because DibRow is shared with the readers; bits itself comes in writable.
void EncodeRow(const DibDesc& d, void* bits, int y, const QRgb* in, int n) {
    unsigned char* p = const_cast<unsigned char*>(DibRow(d, bits, y));
    switch (d.bpp) {
    case 32:
    case 16: {
        int sh[3], bt[3];
        for (int k = 0; k < 3; ++k) sh[k] = MaskShift(d.masks[k]), bt[k] = MaskBits(d.masks[k]);
        for (int i = 0; i < n; ++i) {
            int ch[3] = {qRed(in[i]), qGreen(in[i]), qBlue(in[i])};
            uint32_t v = 0;
            for (int k = 0; k < 3; ++k) {
                // Low bits that the channel has no room for are cut off: green 255 in 5-6-5
                // becomes 63, which shifted by 5 is 0x7E0. Channels wider than 8 bits get zeros
                // below.
                uint32_t c = bt[k] >= 8 ? uint32_t(ch[k]) << (bt[k] - 8) : uint32_t(ch[k]) >> (8 - bt[k]);
                v |= (c << sh[k]) & d.masks[k];
            }
            if (d.bpp == 16) reinterpret_cast<uint16_t*>(p)[i] = uint16_t(v);
            else reinterpret_cast<uint32_t*>(p)[i] = v;
        }
        return;
    }
    case 24:
        for (int i = 0; i < n; ++i) {
            p[3 * i] = uchar(qBlue(in[i]));
            p[3 * i + 1] = uchar(qGreen(in[i]));
            p[3 * i + 2] = uchar(qRed(in[i]));
        }
        return;
    default: {
        const int per = 8 / d.bpp;
        // The indices are ORed into their bytes, so old pixels must be cleared first; this clears
        // the padding as well.
        std::memset(p, 0, size_t(d.stride));
        for (int i = 0; i < n; ++i) {
            int v = NearestColor(d.colors, in[i]);
            p[i / per] |= uchar(v << ((per - 1 - i % per) * d.bpp));
        }
    }
    }
}

// Describes a DIB section for the row functions. The colour table is copied, but the pixels are
// not part of the description and are passed separately as dibBits.
DibDesc DescOf(const Bitmap& bm) {
    DibDesc d;
    d.width = bm.width;
    d.height = bm.height;
    d.bottomUp = bm.bottomUp;
    d.bpp = bm.header.biBitCount;
    d.compression = bm.header.biCompression;
    d.colors = bm.colors;
    std::memcpy(d.masks, bm.masks, sizeof d.masks);
    d.stride = bm.dibStride;
    return d;
}

// The image format that holds a DIB's rows as they are, when there is one.
QImage::Format WrapFormat(const Bitmap& bm) {
    // Palette depths and unusual masks end at Format_Invalid, which sends WrapDib to a decoded
    // copy.
    const int bpp = bm.header.biBitCount;
    if (bpp == 32 && bm.masks[0] == 0xFF0000 && bm.masks[1] == 0xFF00 && bm.masks[2] == 0xFF) return QImage::Format_RGB32;
    if (bpp == 24) return QImage::Format_BGR888;
    if (bpp == 16 && bm.masks[0] == 0x7C00 && bm.masks[1] == 0x3E0 && bm.masks[2] == 0x1F) return QImage::Format_RGB555;
    if (bpp == 16 && bm.masks[0] == 0xF800 && bm.masks[1] == 0x7E0 && bm.masks[2] == 0x1F) return QImage::Format_RGB16;
    return QImage::Format_Invalid;
}

}  // namespace

// Returns pixels of its own, so later drawing into the DIB does not change them.
QImage DibImageCopy(Bitmap& bm) { return DecodeDib(DescOf(bm), bm.dibBits, QRect(0, 0, bm.width, bm.height)); }

// On true, out is a view of the DIB's memory and writing to it changes the DIB at once. On false,
// out is a copy, and the caller has to hand it to StoreDib to keep what it drew, as SetDIBits
// does.
bool WrapDib(Bitmap& bm, QImage& out) {
    QImage::Format f = WrapFormat(bm);
    if (f != QImage::Format_Invalid && !bm.bottomUp) {
        // This image does not own its pixels, so bm must outlive out.
        out = QImage(bm.dibBits, bm.width, bm.height, bm.dibStride, f);
        return true;
    }
    QImage img = DibImageCopy(bm);
    // The copy takes the DIB's own pixel format where there is one, so that raster operations on
    // it work on the same number of bits; other layouts stay RGB32.
    out = f != QImage::Format_Invalid ? img.convertToFormat(f) : img;
    return false;
}

// Writes the whole picture back. img must be at least as large as bm; for palette depths each
// pixel becomes the index of the nearest colour in the table.
void StoreDib(Bitmap& bm, const QImage& img) {
    DibDesc d = DescOf(bm);
    QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < bm.height; ++y) EncodeRow(d, bm.dibBits, y, reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), bm.width);
}

namespace {

// ---- device-dependent bits ----

LONG RowBytes16(int width, int bpp) {
    // 15-bit pixels occupy 16 bits in memory. Rows round up to 16-bit units: 3 pixels of 24 bits
    // are 72 bits, 5 units, so 10 bytes.
    int bits = bpp == 15 ? 16 : bpp;
    return LONG(((width * bits + 15) / 16) * 2);
}

// Writes the first rows of the bitmap, top-down; out must have room for rows times the row size.
void DdbToBytes(const Bitmap& bm, unsigned char* out, int rows) {
    const LONG wb = RowBytes16(bm.width, bm.bpp);
    for (int y = 0; y < rows; ++y) {
        unsigned char* p = out + size_t(y) * size_t(wb);
        // Clears the padding, and gives the 1-bit case zero bytes to OR its pixels into.
        std::memset(p, 0, size_t(wb));
        for (int x = 0; x < bm.width; ++x) {
            COLORREF c = ReadBack(bm.image, bm.bpp, x, y);
            switch (bm.bpp) {
            case 1:
                if (c & 0xFFFFFF) p[x / 8] |= uchar(0x80 >> (x % 8));
                break;
            // The image holds colours, not indices, so the index is found again from the system
            // palette.
            case 8: p[x] = uchar(NearestPaletteIndex(SystemPalette(), c)); break;
            case 15:
            case 16: {
                // Takes the stored 16-bit value itself, low byte first, so that no bits change on
                // the way through a COLORREF.
                uint32_t v = ReadNative(bm.image, x, y);
                p[2 * x] = uchar(v);
                p[2 * x + 1] = uchar(v >> 8);
                break;
            }
            case 24:
                p[3 * x] = GetBValue(c), p[3 * x + 1] = GetGValue(c), p[3 * x + 2] = GetRValue(c);
                break;
            default:
                p[4 * x] = GetBValue(c), p[4 * x + 1] = GetGValue(c), p[4 * x + 2] = GetRValue(c), p[4 * x + 3] = 0;
            }
        }
    }
}

// The counterpart of DdbToBytes, with the same row size; rows of the bitmap past the given count
// keep their pixels.
void BytesToDdb(Bitmap& bm, const unsigned char* in, int rows) {
    const LONG wb = RowBytes16(bm.width, bm.bpp);
    const auto& pal = SystemPalette();
    for (int y = 0; y < rows; ++y) {
        const unsigned char* p = in + size_t(y) * size_t(wb);
        for (int x = 0; x < bm.width; ++x) {
            switch (bm.bpp) {
            case 1:
                WriteNative(bm.image, x, y, (p[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0);
                break;
            case 8: {
                // A byte is an index into the system palette, and what gets stored is the colour
                // it stands for, in the image's own format.
                const PALETTEENTRY& e = pal[p[x]];
                WriteNative(bm.image, x, y, NativeOf(qRgb(e.peRed, e.peGreen, e.peBlue), bm.image.format()));
                break;
            }
            case 15:
            case 16: WriteNative(bm.image, x, y, uint32_t(p[2 * x]) | uint32_t(p[2 * x + 1]) << 8); break;
            case 24: WriteNative(bm.image, x, y, uint32_t(p[3 * x]) | uint32_t(p[3 * x + 1]) << 8 | uint32_t(p[3 * x + 2]) << 16); break;
            default: WriteNative(bm.image, x, y, uint32_t(p[4 * x]) | uint32_t(p[4 * x + 1]) << 8 | uint32_t(p[4 * x + 2]) << 16);
            }
        }
    }
}

// Only the product of planes and bits counts. A request for 4 bits gets an 8-bit bitmap, and 0
// tells the caller that the depth is not supported.
int DdbDepth(UINT planes, UINT bitCount) {
    int bits = int(planes * bitCount);
    switch (bits) {
    case 1: case 8: case 16: case 24: case 32: return bits;
    case 15: return 15;
    case 4: return 8;
    default: return 0;
    }
}

// ---- stretching ----

// Averages the footprint of each destination pixel (HALFTONE) or picks the source pixel under
// its centre (the other modes). Negative sizes mirror.
QImage Stretch(const QImage& src, int dw, int dh, int mode) {
    const int sw = src.width(), sh = src.height();
    // Equal sizes return the source itself, unchanged in every mode.
    if (dw == sw && dh == sh) return src;
    QImage out(dw, dh, QImage::Format_RGB32);
    if (mode == HALFTONE && (dw < sw || dh < sh)) {
        // Edges of the footprints: 5 source columns on 2 destination columns give 0, 2, 5, so the
        // first averages two columns and the second three. The 64-bit product keeps large sizes
        // from overflowing.
        std::vector<int> x0(size_t(dw) + 1), y0(size_t(dh) + 1);
        for (int x = 0; x <= dw; ++x) x0[size_t(x)] = int((long long)x * sw / dw);
        for (int y = 0; y <= dh; ++y) y0[size_t(y)] = int((long long)y * sh / dh);
        const size_t n = static_cast<size_t>(dw);
        std::vector<uint32_t> sr(n), sg(n), sb(n);
        // Maps a source column to the destination column it adds to, so a row can be summed in one
        // pass. It is used only when the width shrinks.
        std::vector<int> colOf(static_cast<size_t>(sw));
        for (int x = 0; x < dw; ++x)
            for (int s = x0[size_t(x)]; s < std::max(x0[size_t(x) + 1], x0[size_t(x)] + 1) && s < sw; ++s) colOf[size_t(s)] = x;
        for (int y = 0; y < dh; ++y) {
            std::fill(sr.begin(), sr.end(), 0u);
            std::fill(sg.begin(), sg.end(), 0u);
            std::fill(sb.begin(), sb.end(), 0u);
            // When the height grows, two edges can coincide; at least one source row is still
            // taken.
            int ya = y0[size_t(y)], yb = std::max(y0[size_t(y) + 1], ya + 1);
            yb = std::min(yb, sh);
            for (int sy = ya; sy < yb; ++sy) {
                const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
                if (dw < sw) {
                    for (int sx = 0; sx < sw; ++sx) {
                        const QRgb c = row[sx];
                        const size_t k = size_t(colOf[size_t(sx)]);
                        sr[k] += (c >> 16) & 255;
                        sg[k] += (c >> 8) & 255;
                        sb[k] += c & 255;
                    }
                } else {
                    for (int x = 0; x < dw; ++x) {
                        // The width does not shrink here, only the height does, so a column takes
                        // the source pixel under its centre and the average runs over rows alone.
                        const QRgb c = row[int((long long)(2 * x + 1) * sw / (2 * dw))];
                        sr[size_t(x)] += (c >> 16) & 255;
                        sg[size_t(x)] += (c >> 8) & 255;
                        sb[size_t(x)] += c & 255;
                    }
                }
            }
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            const int rows = yb - ya;
            for (int x = 0; x < dw; ++x) {
                int cols = dw < sw ? std::min(std::max(x0[size_t(x) + 1], x0[size_t(x)] + 1), sw) - x0[size_t(x)] : 1;
                // The number of pixels summed, from the same edges as colOf. Adding n / 2 before
                // the division rounds to the nearest value.
                uint32_t n = uint32_t(std::max(1, rows * cols));
                o[x] = qRgb(int((sr[size_t(x)] + n / 2) / n), int((sg[size_t(x)] + n / 2) / n), int((sb[size_t(x)] + n / 2) / n));
            }
        }
        return out;
    }
    if ((mode == BLACKONWHITE || mode == WHITEONBLACK) && (dw < sw || dh < sh)) {
        // Shrinking keeps black (AND of the footprint) or white (OR) pixels.
        const bool keepBlack = mode == BLACKONWHITE;
        for (int y = 0; y < dh; ++y) {
            const int ya = int((long long)y * sh / dh), yb = std::max(ya + 1, int((long long)(y + 1) * sh / dh));
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < dw; ++x) {
                const int xa = int((long long)x * sw / dw), xb = std::max(xa + 1, int((long long)(x + 1) * sw / dw));
                // The neutral start for each operation: all ones for AND, black for OR.
                QRgb v = keepBlack ? 0xFFFFFFFFu : 0xFF000000u;
                for (int sy = ya; sy < std::min(yb, sh); ++sy) {
                    const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
                    for (int sx = xa; sx < std::min(xb, sw); ++sx) v = keepBlack ? (v & row[sx]) : (v | row[sx]);
                }
                // Sets the alpha byte again, whatever the AND or OR made of it.
                o[x] = v | 0xFF000000u;
            }
        }
        return out;
    }
    // Also reached by HALFTONE and the black and white modes when neither side shrinks. The column
    // under each centre is worked out once for all rows: 4 columns onto 2 pick 1 and 3.
    std::vector<int> xs(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) xs[size_t(x)] = int((long long)(2 * x + 1) * sw / (2 * dw));
    for (int y = 0; y < dh; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(int((long long)(2 * y + 1) * sh / (2 * dh))));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) o[x] = row[xs[size_t(x)]];
    }
    return out;
}

// The operations that combine source and destination directly; StretchBlt and StretchDIBits refuse
// others with ERROR_INVALID_PARAMETER.
bool SourceRop(DWORD rop) { return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT; }
// Operations without a source. Callers test this first and go on to PatBlt, before they look at
// source arguments that may be missing.
bool PatternRop(DWORD rop) { return PatternRop2(rop) != 0; }

// The source pixel takes the place of the pen in the two-operand rules, so SRCPAINT, an OR, is
// R2_MERGEPEN. The default covers SRCCOPY.
int RopOf(DWORD rop) {
    switch (rop) {
    case SRCPAINT: return R2_MERGEPEN;
    case SRCAND: return R2_MASKPEN;
    case SRCINVERT: return R2_XORPEN;
    default: return R2_COPYPEN;
    }
}

// Writes an RGB32 image (already in device colours) at `at` of the target, clipped, with the
// operation's raster rule.
void PutImage(Target& t, const QImage& img, QPoint at, DWORD rop) {
    QImage& dst = *t.image;
    // The position is in the target image's coordinates, with the DC's origin already added. The
    // intersection also keeps the reads below inside img.
    QRegion area = t.clip & QRegion(QRect(at, img.size()));
    if (area.isEmpty()) return;
    const QImage::Format f = dst.format();
    const int rop2 = RopOf(rop);
    // The bits that make up a pixel in this format; the result of a raster operation is cut down
    // to them before it is stored.
    const uint32_t mask = f == QImage::Format_RGB16 ? 0xFFFF : f == QImage::Format_RGB555 ? 0x7FFF : 0xFFFFFF;
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y - at.y())) + (r.left() - at.x());
            if (rop2 == R2_COPYPEN && f == QImage::Format_RGB32) {
                std::memcpy(reinterpret_cast<uint32_t*>(dst.scanLine(y)) + r.left(), s, size_t(r.width()) * 4);
                continue;
            }
            for (int x = 0; x < r.width(); ++x) {
                // For these two formats the native value is the plain 0xRRGGBB number; the 16-bit
                // ones have to be converted.
                uint32_t v = f == QImage::Format_RGB32 || f == QImage::Format_BGR888 ? (s[x] & 0xFFFFFF) : NativeOf(s[x], f);
                if (rop2 != R2_COPYPEN) v = Rop2(rop2, v, ReadNative(dst, r.left() + x, y)) & mask;
                WriteNative(dst, r.left() + x, y, v);
            }
        }
        // The changed area is gathered per rectangle; whatever was clipped away does not enter it.
        t.dirty |= r;
    }
}

// Source pixels of a DC's device rectangle as RGB32 in the colours the destination takes:
// colour to mono turns the source background colour white, mono to colour uses the
// destination's text and background colours.
QImage ReadSource(DC& src, const QRect& devRect, DC& dst, int dstBpp) {
    QImage out(devRect.size(), QImage::Format_RGB32);
    // Parts of the rectangle that lie outside the source surface stay black.
    out.fill(0xFF000000u);
    COLORREF srcBk = 0;
    int srcBpp = 32;
    ReadTarget(src, [&](const QImage& img, int bpp, QPoint origin, const QRegion&) {
        srcBpp = bpp;
        // The background colour is passed through the source's own depth, so that it can equal the
        // pixels read from there in the comparison further down.
        srcBk = ToColorRef(DeviceColor(src.s.bkColor, bpp, &src));
        // From here r is in image coordinates; subtracting the origin and the corner of devRect
        // leads back to positions in out.
        QRect r = devRect.translated(origin) & img.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y - origin.y() - devRect.top()));
            int ox = r.left() - origin.x() - devRect.left();
            // An 8-bit device is left out of the direct copy even if its image is RGB32, and is
            // read through ReadBack.
            if (img.format() == QImage::Format_RGB32 && bpp != 8) {
                std::memcpy(o + ox, reinterpret_cast<const uint32_t*>(img.constScanLine(y)) + r.left(), size_t(r.width()) * 4);
                for (int x = 0; x < r.width(); ++x) o[ox + x] |= 0xFF000000u;
            } else {
                for (int x = 0; x < r.width(); ++x) o[ox + x] = ToQRgb(ReadBack(img, bpp, r.left() + x, y));
            }
        }
    });
    const bool dstMono = dstBpp == 1, srcMono = srcBpp == 1;
    if (dstMono && !srcMono) {
        const QRgb bk = ToQRgb(srcBk);
        for (int y = 0; y < out.height(); ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            // Exact equality decides: a pixel one step away from the background colour becomes
            // black.
            for (int x = 0; x < out.width(); ++x) o[x] = (o[x] | 0xFF000000u) == bk ? 0xFFFFFFFFu : 0xFF000000u;
        }
    } else if (srcMono && !dstMono) {
        // White source pixels take the background colour and black ones the text colour, both as
        // the destination's depth can show them.
        const QRgb fg = DeviceColor(dst.s.textColor, dstBpp, &dst), bg = DeviceColor(dst.s.bkColor, dstBpp, &dst);
        for (int y = 0; y < out.height(); ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) o[x] = (o[x] & 0xFFFFFF) ? bg : fg;
        }
    } else if (dstBpp == 8 || dstBpp == 1) {
        for (int y = 0; y < out.height(); ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) o[x] = DeviceColor(ToColorRef(o[x]), dstBpp);
        }
    }
    return out;
}

// Colours of decoded DIB pixels as the destination stores them.
void ToDeviceColours(QImage& img, int bpp) {
    // Deeper destinations need nothing here; PutImage cuts the channels down when it converts to
    // the target's format.
    if (bpp != 8 && bpp != 1) return;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) o[x] = DeviceColor(ToColorRef(o[x]), bpp);
    }
}

// Places a source image (in destination colours) into the destination's logical rectangle.
void StretchInto(DC& dst, Target& t, QImage src, int x, int y, int w, int h, DWORD rop) {
    QPoint a = ToDevice(dst.s, x, y), b = ToDevice(dst.s, x + w, y + h);
    // Both corners are converted first, so a negative size and an axis that runs backwards are
    // handled alike. Corners at x 100 and 60 give a rectangle from 60, 40 wide, with the picture
    // mirrored.
    bool mirrorX = b.x() < a.x(), mirrorY = b.y() < a.y();
    QRect r(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
    // An empty rectangle has to stop here, because Stretch divides by the destination size.
    if (r.isEmpty() || src.isNull()) return;
    if (mirrorX || mirrorY) src = src.mirrored(mirrorX, mirrorY);
    QImage scaled = Stretch(src, r.width(), r.height(), dst.s.stretchMode);
    PutImage(t, scaled, r.topLeft() + t.origin, rop);
}

// Stretches a source rectangle of a DIB (top-down coordinates, positive sizes) straight from
// its rows to dw x dh RGB32 pixels, reading only what the mode needs. Pixels outside the
// picture are black.
// The result image of StretchDib, kept a thread between calls of one size (the caller copies
// the pixels out before the next call).
QImage& StretchBuffer(int dw, int dh) {
    thread_local QImage buffer;
    // An image still shared with a holder of an earlier result is not detached; a new one is made
    // then, so that holder's pixels are not overwritten.
    if (buffer.width() != dw || buffer.height() != dh || !buffer.isDetached()) buffer = QImage(dw, dh, QImage::Format_RGB32);
    return buffer;
}

// HALFTONE of a whole number of source pixels a destination pixel, from 24-bit rows.
// Rows y0..y1 of the destination.
void HalftoneBlocks24Rows(const DibDesc& d, const void* bits, const QRect& src, int fx, int fy, uchar* outBits,
                          qsizetype outStride, int dw, int y0, int y1) {
    const uint32_t n = uint32_t(fx * fy), half = n / 2;
    std::vector<const unsigned char*> rows(static_cast<size_t>(fy));
    for (int y = y0; y < y1; ++y) {
        // One pointer for each source row of the block, found through DibRow, so bottom-up
        // pictures need no special care below.
        for (int j = 0; j < fy; ++j) rows[size_t(j)] = DibRow(d, bits, src.top() + y * fy + j) + 3 * src.left();
        QRgb* o = reinterpret_cast<QRgb*>(outBits + y * outStride);
        // Halving both sides is done without inner loops or division. The + 2 rounds: values 10,
        // 11, 11, 11 sum to 43, and 45 >> 2 gives 11.
        if (fx == 2 && fy == 2) {
            const unsigned char* a = rows[0];
            const unsigned char* b = rows[1];
            for (int x = 0; x < dw; ++x, a += 6, b += 6) {
                const uint32_t bl = a[0] + a[3] + b[0] + b[3] + 2, gr = a[1] + a[4] + b[1] + b[4] + 2,
                               rd = a[2] + a[5] + b[2] + b[5] + 2;
                o[x] = 0xFF000000u | (rd >> 2) << 16 | (gr >> 2) << 8 | (bl >> 2);
            }
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            uint32_t bl = 0, gr = 0, rd = 0;
            for (int j = 0; j < fy; ++j) {
                const unsigned char* p = rows[size_t(j)] + 3 * x * fx;
                for (int i = 0; i < fx; ++i, p += 3) bl += p[0], gr += p[1], rd += p[2];
            }
            o[x] = 0xFF000000u | ((rd + half) / n) << 16 | ((gr + half) / n) << 8 | ((bl + half) / n);
        }
    }
}

// A large picture is split in bands of rows over Qt's thread pool, as Qt's own smooth scaling
// does; each band writes its own rows, so the result does not depend on the split.
void HalftoneBlocks24(const DibDesc& d, const void* bits, const QRect& src, int fx, int fy, QImage& out) {
    const int dw = out.width(), dh = out.height();
    // Fetched once before any task starts, since bits() may detach the image; the bands then write
    // through this plain pointer.
    uchar* outBits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // At most four bands, and one for each full 32768 pixels: 256 x 256 gives two. The inner max
    // keeps the upper limit of the clamp from falling below the lower one.
    const int bands = std::clamp(std::min(QThread::idealThreadCount(), 4), 1, std::max(1, dw * dh / 32768));
    if (bands == 1) {
        HalftoneBlocks24Rows(d, bits, src, fx, fy, outBits, stride, dw, 0, dh);
        return;
    }
    QSemaphore finished;
    for (int b = 1; b < bands; ++b) {
        // Neighbouring bands compute their common edge with the same formula, so no row is missed
        // or done twice: 10 rows in 3 bands are 0-3, 3-6 and 6-10.
        const int y0 = dh * b / bands, y1 = dh * (b + 1) / bands;
        // The row limits are copied because they change with the loop; everything else is captured
        // by reference and must stay alive until the band has finished.
        QThreadPool::globalInstance()->start([&, y0, y1] {
            HalftoneBlocks24Rows(d, bits, src, fx, fy, outBits, stride, dw, y0, y1);
            finished.release();
        });
    }
    // The calling thread does the first band itself, which ends where band 1 begins.
    HalftoneBlocks24Rows(d, bits, src, fx, fy, outBits, stride, dw, 0, dh / bands);
    // Waits for the other bands. Returning earlier would end the life of the locals they refer to
    // and hand out an unfinished picture.
    finished.acquire(bands - 1);
}

QImage StretchDib(const DibDesc& d, const void* bits, const QRect& src, int dw, int dh, int mode) {
    QImage& out = StretchBuffer(dw, dh);
    const int sw = src.width(), sh = src.height();
    // Whether the whole source rectangle lies in the picture. The block path reads without bounds
    // checks and depends on it.
    const bool inside = src.left() >= 0 && src.left() + sw <= d.width && src.top() >= 0 && src.top() + sh <= d.height;
    // With whole factors each destination pixel covers a block of equal size. 100 x 60 to 50 x 30
    // qualifies with factors 2 and 2, while 100 to 30 goes the general way.
    if (mode == HALFTONE && d.bpp == 24 && inside && sw % dw == 0 && sh % dh == 0 && (sw > dw || sh > dh)) {
        HalftoneBlocks24(d, bits, src, sw / dw, sh / dh, out);
        return out;
    }
    // Kept between calls so that pictures drawn in quick succession don't allocate afresh.
    thread_local std::vector<QRgb> row;
    row.resize(size_t(sw));
    // One source row, decoded where it lies inside the picture.
    auto decode = [&](int sy) {
        if (sy < 0 || sy >= d.height) {
            std::fill(row.begin(), row.end(), 0xFF000000u);
            return;
        }
        int x0 = std::max(0, src.left()), x1 = std::min(d.width, src.left() + sw);
        std::fill(row.begin(), row.end(), 0xFF000000u);
        // With src.left() at -3, decoding starts at column 0 and lands at row[3]; the three
        // entries before it stay black.
        if (x1 > x0) DecodeRow(d, bits, sy, x0, x1 - x0, row.data() + (x0 - src.left()));
    };
    if (mode == HALFTONE && (dw < sw || dh < sh)) {
        thread_local std::vector<uint32_t> sr, sg, sb;
        thread_local std::vector<int> colOf, colCount;
        sr.assign(size_t(dw), 0), sg.assign(size_t(dw), 0), sb.assign(size_t(dw), 0);
        colOf.assign(size_t(sw), 0), colCount.assign(size_t(dw), 0);
        const bool shrinkX = dw < sw;
        if (shrinkX)
            for (int sx = 0; sx < sw; ++sx) {
                // Spreads the source columns over the destination: 5 onto 2 give 0, 0, 0, 1, 1.
                // The counts, here 3 and 2, are kept as divisors for the averages.
                int k = int((long long)sx * dw / sw);
                colOf[size_t(sx)] = k;
                ++colCount[size_t(k)];
            }
        else
            for (int x = 0; x < dw; ++x) colOf[size_t(std::min(sw - 1, int((long long)(2 * x + 1) * sw / (2 * dw))))] = x;
        // 24-bit rows can be summed straight from memory when no column lies outside the picture.
        // Rows are tested one by one, so a rectangle that sticks out at the top or bottom can
        // still use this.
        const bool direct24 = d.bpp == 24 && shrinkX && src.left() >= 0 && src.left() + sw <= d.width;
        for (int y = 0; y < dh; ++y) {
            int ya = int((long long)y * sh / dh), yb = int((long long)(y + 1) * sh / dh);
            // When only the width shrinks, a destination row may cover less than one source row;
            // it still takes one.
            if (yb <= ya) yb = ya + 1;
            std::fill(sr.begin(), sr.end(), 0u);
            std::fill(sg.begin(), sg.end(), 0u);
            std::fill(sb.begin(), sb.end(), 0u);
            for (int sy = src.top() + ya; sy < src.top() + yb; ++sy) {
                if (direct24 && sy >= 0 && sy < d.height) {
                    const unsigned char* p = DibRow(d, bits, sy) + 3 * src.left();
                    const int* col = colOf.data();
                    for (int sx = 0; sx < sw; ++sx, p += 3) {
                        const size_t k = size_t(col[sx]);
                        sb[k] += p[0];
                        sg[k] += p[1];
                        sr[k] += p[2];
                    }
                    continue;
                }
                // Rows outside the picture come back black and count in the average, so edges that
                // stick out darken.
                decode(sy);
                if (shrinkX) {
                    for (int sx = 0; sx < sw; ++sx) {
                        const QRgb c = row[size_t(sx)];
                        const size_t k = size_t(colOf[size_t(sx)]);
                        sr[k] += (c >> 16) & 255, sg[k] += (c >> 8) & 255, sb[k] += c & 255;
                    }
                } else {
                    for (int x = 0; x < dw; ++x) {
                        const QRgb c = row[size_t(std::min(sw - 1, int((long long)(2 * x + 1) * sw / (2 * dw))))];
                        sr[size_t(x)] += (c >> 16) & 255, sg[size_t(x)] += (c >> 8) & 255, sb[size_t(x)] += c & 255;
                    }
                }
            }
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            const uint32_t rows = uint32_t(yb - ya);
            for (int x = 0; x < dw; ++x) {
                // The number of samples in each sum: the columns counted above times the rows, or
                // one sample a row when the width does not shrink.
                const uint32_t n = rows * uint32_t(shrinkX ? std::max(1, colCount[size_t(x)]) : 1);
                o[x] = 0xFF000000u | ((sr[size_t(x)] + n / 2) / n) << 16 | ((sg[size_t(x)] + n / 2) / n) << 8 |
                       ((sb[size_t(x)] + n / 2) / n);
            }
        }
        return out;
    }
    thread_local std::vector<int> xsBuffer;
    xsBuffer.resize(size_t(dw));
    int* xs = xsBuffer.data();
    // Source columns in picture coordinates, so they may be negative or past the right edge.
    // insideX rules that out for the 24-bit path, and the other path tests them one at a time.
    for (int x = 0; x < dw; ++x) xs[x] = src.left() + int((long long)(2 * x + 1) * sw / (2 * dw));
    const bool insideX = src.left() >= 0 && src.left() + sw <= d.width;
    for (int y = 0; y < dh; ++y) {
        const int sy = src.top() + int((long long)(2 * y + 1) * sh / (2 * dh));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (sy < 0 || sy >= d.height) {
            std::fill(o, o + dw, 0xFF000000u);
            continue;
        }
        if (d.bpp == 24 && insideX) {
            const unsigned char* p = DibRow(d, bits, sy);
            // Four bytes a load where a fourth byte follows in the row.
            int x = 0;
            // The load takes one byte more than the pixel has and must not leave the row. With 5
            // pixels and a stride of 16, the last one ends at 12 + 4 = 16 and passes; with 4
            // pixels and a stride of 12, it would end at 13 and is left to the next loop. The
            // columns never decrease, so the rest can follow there.
            for (; x < dw && 3 * xs[x] + 4 <= d.stride; ++x) {
                uint32_t v;
                std::memcpy(&v, p + 3 * xs[x], 4);
                o[x] = 0xFF000000u | (v & 0xFFFFFFu);
            }
            for (; x < dw; ++x) {
                const unsigned char* q = p + 3 * xs[x];
                o[x] = 0xFF000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            }
        } else {
            for (int x = 0; x < dw; ++x) {
                // Other depths are decoded pixel by pixel, which reads just the columns the
                // destination needs.
                const int sx = xs[x];
                if (sx < 0 || sx >= d.width) o[x] = 0xFF000000u;
                else DecodeRow(d, bits, sy, sx, 1, o + x);
            }
        }
    }
    return out;
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

WIN32_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    int depth = DdbDepth(nPlanes, nBitCount);
    if (nWidth < 0 || nHeight < 0 || !depth || nWidth > 65536 || nHeight > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero size is no error: the caller gets the stock bitmap, and lpBits is not read.
    if (nWidth == 0 || nHeight == 0) return static_cast<HBITMAP>(StockBitmap());
    // A 16-bit request on a 15-bit display is the display's format.
    if (depth == 16 && DisplayModel().bpp == 15) depth = 15;
    auto b = MakeBitmap(nWidth, nHeight, depth);
    if (lpBits) BytesToDdb(*b, static_cast<const unsigned char*>(lpBits), nHeight);
    return static_cast<HBITMAP>(AddObject(b));
}

WIN32_API HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
    // A null argument returns null without setting the last error. bmWidthBytes is not consulted,
    // so the rows at bmBits must have the 16-bit padding that CreateBitmap expects.
    if (!pbm) return nullptr;
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

WIN32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    auto dc = FindDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (cx < 0 || cy < 0 || cx > 65536 || cy > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int bpp;
    {
        // The lock is needed only while the DC's depth and selected bitmap are read, and ends
        // before the new bitmap is made.
        DCLock lock(dc);
        bpp = DeviceBpp(*dc);
        // A DIB section selected in a memory DC gives a bitmap of its depth.
        if (dc->type == DC::Memory && dc->bitmap && dc->bitmap->dib) bpp = dc->bitmap->bpp;
    }
    if (cx == 0 || cy == 0) return static_cast<HBITMAP>(StockBitmap());
    auto b = MakeBitmap(cx, cy, bpp);
    return static_cast<HBITMAP>(AddObject(b));
}

WIN32_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                         DWORD offset) {
    auto dc = hdc ? FindDC(hdc) : nullptr;
    DibDesc d;
    // Cleared first, so a caller that gets a null handle also finds a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    // A section handle is refused, as the pixels are kept in memory that the bitmap owns.
    if (!ParseDib(pbmi, usage, d, dc.get()) || hSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    b->dib = true;
    b->width = d.width;
    b->height = d.height;
    b->bottomUp = d.bottomUp;
    b->dibStride = d.stride;
    b->colors = d.colors;
    std::memcpy(b->masks, d.masks, sizeof d.masks);
    // The header is written anew from the parsed values, so a core header ends up in the long form
    // too. The sign of the height keeps the row order.
    b->header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), d.width, d.bottomUp ? d.height : -d.height, 1, WORD(d.bpp),
                                 d.compression, DWORD(d.stride * d.height), 0, 0, 0, 0};
    // The depth for drawing differs from the stored one in two cases: 16 bits with a 5-5-5 green
    // mask counts as 15, and 4 bits count as 8. The header keeps the stored depth.
    b->bpp = d.bpp == 16 && d.masks[1] == 0x3E0 ? 15 : d.bpp <= 8 ? (d.bpp == 1 ? 1 : 8) : d.bpp;
    b->dibStorage.assign(size_t(d.stride) * size_t(d.height), 0);
    // Points into the bitmap's own storage and is handed to the caller as well, so dibStorage must
    // not be resized while the bitmap lives.
    b->dibBits = b->dibStorage.data();
    if (ppvBits) *ppvBits = b->dibBits;
    return static_cast<HBITMAP>(AddObject(b));
}

WIN32_API LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    auto b = Find<Bitmap>(hbit, Kind::Bitmap);
    if (!b) return 0;
    std::lock_guard<std::recursive_mutex> g(b->lock);
    const LONG wb = b->dib ? b->dibStride : RowBytes16(b->width, b->bpp);
    const LONG total = wb * b->height;
    // A null buffer asks for the size needed.
    if (!lpvBits) return total;
    // Whole rows only: with 10 bytes a row and room for 25, two rows are written and 20 is
    // returned.
    int rows = int(std::min<LONG>(cb, total) / wb);
    if (b->dib) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<unsigned char*>(lpvBits) + size_t(y) * size_t(wb), DibRow(DescOf(*b), b->dibBits, y), size_t(wb));
    } else {
        DdbToBytes(*b, static_cast<unsigned char*>(lpvBits), rows);
    }
    return rows * wb;
}

WIN32_API LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
    auto b = Find<Bitmap>(hbm, Kind::Bitmap);
    if (!b || !pvBits) return 0;
    std::lock_guard<std::recursive_mutex> g(b->lock);
    // DIB sections are refused; the code below writes to the image of a device bitmap.
    if (b->dib) return 0;
    const LONG wb = RowBytes16(b->width, b->bpp);
    // As in GetBitmapBits, a partial row at the end is left out, and the result counts the bytes
    // really used.
    int rows = int(std::min<LONG>(LONG(cb), wb * b->height) / wb);
    BytesToDdb(*b, static_cast<const unsigned char*>(pvBits), rows);
    return rows * wb;
}

// The pixels of a bitmap as RGB32, top-down.
static QImage BitmapPixels(Bitmap& b) {
    // Both ways give an image of its own, which the caller may read whatever the bitmap's depth.
    if (b.dib) return DibImageCopy(b);
    QImage out(b.width, b.height, QImage::Format_RGB32);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) out.setPixel(x, y, ToQRgb(ReadBack(b.image, b.bpp, x, y)));
    return out;
}

WIN32_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
    auto dc = FindDC(hdc);
    auto b = Find<Bitmap>(hbm, Kind::Bitmap);
    if (!dc || !b || !lpbmi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(b->lock);
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) && h.biSize != sizeof(BITMAPCOREHEADER)) return 0;
    // A zero bit count or a null buffer makes this a question about the bitmap. With a zero bit
    // count and a buffer, the header is filled in first and the pixels follow in that same format.
    if (h.biBitCount == 0 || !lpvBits) {
        // Fills in the header (and colour masks or table) of the bitmap's own format.
        if (h.biSize == sizeof(BITMAPCOREHEADER)) {
            auto* core = reinterpret_cast<BITMAPCOREHEADER*>(lpbmi);
            core->bcWidth = WORD(b->width);
            core->bcHeight = WORD(b->height);
            core->bcPlanes = 1;
            core->bcBitCount = WORD(b->bpp == 15 ? 16 : b->bpp);
            return b->height;
        }
        if (h.biBitCount == 0) {
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = WORD(b->bpp == 15 ? 16 : b->bpp);
            // A 15-bit bitmap is the plain 16-bit layout and needs no masks, while 5-6-5 has to
            // name its own in the space after the header.
            h.biCompression = b->bpp == 16 ? BI_BITFIELDS : BI_RGB;
            h.biSizeImage = DWORD(((b->width * h.biBitCount + 31) / 32) * 4 * b->height);
            h.biClrUsed = 0;
            if (b->bpp == 16) {
                DWORD* m = reinterpret_cast<DWORD*>(lpbmi->bmiColors);
                m[0] = 0xF800, m[1] = 0x7E0, m[2] = 0x1F;
            }
        }
        if (!lpvBits) return b->height;
    }
    DibDesc d;
    std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    std::memcpy(info.data(), lpbmi, h.biSize == sizeof(BITMAPCOREHEADER) ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER));
    // Colour tables are written, not read: build them for the depth first.
    int bpp = h.biSize == sizeof(BITMAPCOREHEADER) ? reinterpret_cast<BITMAPCOREHEADER*>(lpbmi)->bcBitCount : h.biBitCount;
    std::vector<QRgb> table;
    if (bpp <= 8) {
        if (bpp == 1) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        else if (bpp == 8) for (const auto& e : SystemPalette()) table.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
        else {
            static const int vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                           {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},
                                           {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
            for (auto& v : vga) table.push_back(qRgb(v[0], v[1], v[2]));
        }
        // The table goes into the caller's structure right behind the header. ParseDib then reads
        // it back from there, so EncodeRow picks its indices from the very colours the caller
        // receives.
        unsigned char* colors = reinterpret_cast<unsigned char*>(lpbmi) + h.biSize;
        for (size_t i = 0; i < table.size(); ++i) {
            if (h.biSize == sizeof(BITMAPCOREHEADER)) {
                colors[3 * i] = uchar(qBlue(table[i])), colors[3 * i + 1] = uchar(qGreen(table[i])), colors[3 * i + 2] = uchar(qRed(table[i]));
            } else {
                colors[4 * i] = uchar(qBlue(table[i])), colors[4 * i + 1] = uchar(qGreen(table[i])),
                colors[4 * i + 2] = uchar(qRed(table[i])), colors[4 * i + 3] = 0;
            }
        }
        // Zero means a full table, so a smaller count left by the caller can't shorten what
        // ParseDib reads.
        if (h.biSize >= sizeof(BITMAPINFOHEADER)) h.biClrUsed = 0;
    }
    if (!ParseDib(lpbmi, DIB_RGB_COLORS, d, dc.get())) return 0;
    // The widths must agree, since rows are written whole from the bitmap's pixels; the height may
    // differ.
    if (d.width != b->width) return 0;
    QImage pixels = BitmapPixels(*b);
    // The buffer holds cLines rows, not the whole picture. With that height in the description,
    // DibRow turns bottom-up rows within the buffer.
    DibDesc part = d;
    part.height = int(cLines);
    int done = 0;
    for (UINT i = 0; i < cLines; ++i) {
        // Scan line `start + i` counts from the bottom of a bottom-up DIB, from the top otherwise.
        int dibLine = int(start + i);
        if (dibLine >= d.height || dibLine >= b->height) break;
        int y = d.bottomUp ? b->height - 1 - dibLine : dibLine;
        // For a bottom-up bitmap 100 high with start 10, the first line is y = 89. It goes to
        // top-down row cLines - 1, which DibRow maps to the first row of the buffer.
        EncodeRow(part, lpvBits, d.bottomUp ? int(cLines) - 1 - int(i) : int(i),
                  reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), d.width);
        ++done;
    }
    return done;
}

WIN32_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                               UINT ColorUse) {
    auto dc = hdc ? FindDC(hdc) : nullptr;
    auto b = Find<Bitmap>(hbm, Kind::Bitmap);
    DibDesc d;
    if (!b || !lpBits || !ParseDib(lpbmi, ColorUse, d, dc.get())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(b->lock);
    // The bits hold cLines scan lines from `start` (counted from the bottom for bottom-up DIBs).
    DibDesc part = d;
    part.height = int(cLines);
    std::vector<QRgb> row(size_t(std::max(d.width, 1)));
    QImage target;
    // Stays true for a device bitmap, whose image is written directly and needs no storing
    // afterwards.
    bool wrapped = true;
    QImage* img = &b->image;
    if (b->dib) {
        wrapped = WrapDib(*b, target);
        img = &target;
    }
    int done = 0;
    for (UINT i = 0; i < cLines; ++i) {
        int dibLine = int(start + i);
        if (dibLine >= d.height) break;
        // Bottom-up lines are placed from the bitmap's lower edge, so a DIB of another height
        // lines up with the bottom, not the top.
        int y = d.bottomUp ? b->height - 1 - dibLine : dibLine;
        // Lines that miss the bitmap are skipped and not counted in the result.
        if (y < 0 || y >= b->height) continue;
        int srcRow = d.bottomUp ? int(cLines) - 1 - int(i) : int(i);
        DecodeRow(part, lpBits, srcRow, 0, std::min(d.width, b->width), row.data());
        for (int x = 0; x < std::min(d.width, b->width); ++x)
            WriteNative(*img, x, y, NativeOf(DeviceColor(ToColorRef(row[size_t(x)]), b->bpp), img->format()));
        ++done;
    }
    // For a DIB that could not be wrapped, the writes went to a copy and would be lost without
    // this.
    if (b->dib && !wrapped) StoreDib(*b, target);
    return done;
}

WIN32_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                       const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih) return nullptr;
    int w, h;
    if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
        auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(pbmih);
        w = core->bcWidth, h = core->bcHeight;
    } else {
        w = pbmih->biWidth, h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    }
    // Without a DC there is no display format to match, so the bitmap is monochrome.
    HBITMAP bm = hdc ? CreateCompatibleBitmap(hdc, w, h) : CreateBitmap(w, h, 1, 1, nullptr);
    if (bm && (flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, bm, 0, UINT(h), pjBits, pbmi, iUsage);
    return bm;
}

// 32-bit pixels in the DIB layout (blue, green, red, unused) that a one-to-one SRCCOPY copies row
// by row into an RGB32 target: the pictures drawn every frame take this way. `row(y)` is the
// first pixel of row y (top-down) of the w x h source; false when the target is of another
// format (the caller takes the general way).
bool CopyRows32(Target& t, QPoint at, int w, int h, const std::function<const uint32_t*(int)>& row) {
    if (t.image->format() != QImage::Format_RGB32 || t.bpp != 32) return false;
    // Besides the clip region, the target's bounds limit the copy. row() is asked only for rows
    // within 0 to h - 1.
    QRegion area = t.clip & QRegion(QRect(at, QSize(w, h))) & QRegion(t.image->rect());
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint32_t* src = row(y - at.y()) + (r.left() - at.x());
            uint32_t* dst = reinterpret_cast<uint32_t*>(t.image->scanLine(y)) + r.left();
            // The fourth byte of the source has no defined value and is made opaque.
            for (int x = 0, n = r.width(); x < n; ++x) dst[x] = src[x] | 0xFF000000u;
        }
        t.dirty |= r;
    }
    return true;
}

// masks is looked at only for BI_BITFIELDS; with BI_RGB the 32-bit layout is fixed.
bool PlainRgb32(int bpp, DWORD compression, const DWORD* masks) {
    return bpp == 32 && (compression == BI_RGB ||
                         (compression == BI_BITFIELDS && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF));
}

WIN32_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                                 int wSrc, int hSrc, DWORD rop) {
    auto dst = FindDC(hdcDest);
    if (!dst) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Decided before the source DC is looked up, because a pattern operation may come with a null
    // hdcSrc.
    if (PatternRop(rop)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    if (!SourceRop(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto src = FindDC(hdcSrc);
    if (!src) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DCLock lock(dst, src);
    // Sizes are compared in device units further down, so two DCs with different mappings can
    // still count as one to one.
    QPoint sa = ToDevice(src->s, xSrc, ySrc), sb = ToDevice(src->s, xSrc + wSrc, ySrc + hSrc);
    QRect srcRect(QPoint(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y())), QSize(std::abs(sb.x() - sa.x()), std::abs(sb.y() - sa.y())));
    bool srcMirrorX = sb.x() < sa.x(), srcMirrorY = sb.y() < sa.y();
    const int dstBpp = DeviceBpp(*dst);
    QPoint da = ToDevice(dst->s, xDest, yDest), db = ToDevice(dst->s, xDest + wDest, yDest + hDest);
    // Fast path: one-to-one copy between two different bitmaps of the same format.
    if (rop == SRCCOPY && src->type == DC::Memory && dst->type != DC::Screen && src->bitmap && !src->bitmap->dib &&
        (dst->type != DC::Memory || (dst->bitmap && dst->bitmap != src->bitmap)) && db - da == sb - sa &&
        !srcMirrorX && !srcMirrorY && src->bitmap->bpp == dstBpp && dstBpp != 1 && dstBpp != 8) {
        // Here the rows can be copied as bytes. Depths 1 and 8 are kept out because their colours
        // depend on the DCs, and a bitmap copied onto itself because the areas could overlap.
        auto sbm = src->bitmap;
        std::unique_lock<std::recursive_mutex> g1(sbm->lock, std::defer_lock);
        if (dst->type == DC::Memory) {
            std::unique_lock<std::recursive_mutex> g2(dst->bitmap->lock, std::defer_lock);
            // std::lock takes both mutexes without a fixed order, so two threads that copy between
            // the same bitmaps in opposite directions can't block each other here.
            std::lock(g1, g2);
        } else {
            g1.lock();
        }
        const QImage& simg = sbm->image;
        WithTarget(*dst, [&](Target& t) {
            // Equal depth does not mean equal image format; in that case the pixels go through
            // RGB32.
            if (t.image->format() != simg.format()) {
                PutImage(t, simg.copy(srcRect).convertToFormat(QImage::Format_RGB32), da + t.origin, rop);
                return;
            }
            const int bytes = simg.depth() / 8;
            // Leads from source to target coordinates: a source corner at (10, 0) drawn at (50,
            // 20) gives (40, 20), and target row 25 reads source row 5.
            const QPoint off = da + t.origin - srcRect.topLeft();
            // Destination pixels for which the source bitmap has nothing are left as they are.
            QRegion area = t.clip & QRegion(srcRect.translated(off)) & QRegion(simg.rect().translated(off));
            for (const QRect& r : area) {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(t.image->scanLine(y) + size_t(r.left()) * bytes,
                                simg.constScanLine(y - off.y()) + size_t(r.left() - off.x()) * bytes, size_t(r.width()) * bytes);
                t.dirty |= r;
            }
        });
        return TRUE;
    }
    // A 32-bit DIB section one to one: its rows straight from the caller's memory.
    if (rop == SRCCOPY && src->type == DC::Memory && dst->type != DC::Screen && src->bitmap && src->bitmap->dib &&
        src->bitmap->dibBits && (dst->type != DC::Memory || (dst->bitmap && dst->bitmap != src->bitmap)) &&
        db - da == sb - sa && !srcMirrorX && !srcMirrorY && dstBpp == 32 &&
        PlainRgb32(src->bitmap->header.biBitCount, src->bitmap->header.biCompression, src->bitmap->masks) &&
        QRect(0, 0, src->bitmap->width, src->bitmap->height).contains(srcRect)) {
        auto sbm = src->bitmap;
        std::unique_lock<std::recursive_mutex> g1(sbm->lock, std::defer_lock);
        if (dst->type == DC::Memory) {
            std::unique_lock<std::recursive_mutex> g2(dst->bitmap->lock, std::defer_lock);
            std::lock(g1, g2);
        } else {
            g1.lock();
        }
        // Stays false when CopyRows32 refuses the target's format, and the general way below then
        // does the work.
        bool copied = false;
        WithTarget(*dst, [&](Target& t) {
            copied = CopyRows32(t, da + t.origin, srcRect.width(), srcRect.height(), [&](int y) {
                // No bounds are tested here: the condition above requires srcRect to lie within
                // the bitmap.
                int line = srcRect.top() + y;
                if (sbm->bottomUp) line = sbm->height - 1 - line;
                return reinterpret_cast<const uint32_t*>(sbm->dibBits + size_t(line) * size_t(sbm->dibStride)) +
                       srcRect.left();
            });
        });
        if (copied) return TRUE;
    }
    // The pixels are read into an image of their own before the target is touched, so a blit
    // within one DC may overlap itself.
    QImage pixels = ReadSource(*src, srcRect, *dst, dstBpp);
    // Only the source's mirroring is undone here; StretchInto deals with the destination's, and
    // two of them cancel out.
    if (srcMirrorX || srcMirrorY) pixels = pixels.mirrored(srcMirrorX, srcMirrorY);
    WithTarget(*dst, [&](Target& t) { StretchInto(*dst, t, pixels, xDest, yDest, wDest, hDest, rop); });
    return TRUE;
}

WIN32_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    if (PatternRop(rop)) return PatBlt(hdc, x, y, cx, cy, rop);
    auto dst = FindDC(hdc);
    auto src = FindDC(hdcSrc);
    if (!dst || !src) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The source extent is the destination's in device units.
    int sw = cx, sh = cy;
    {
        DCLock lock(dst, src);
        // Chooses the source extent so that both sides cover the same number of device pixels,
        // which lets StretchBlt copy one to one. With a destination scale of 2 and a source scale
        // of 1, cx = 100 asks for 200 source units.
        double fx = ScaleX(dst->s) / ScaleX(src->s), fy = ScaleY(dst->s) / ScaleY(src->s);
        sw = int(std::lround(cx * fx));
        sh = int(std::lround(cy * fy));
    }
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, sw, sh, rop);
}

// Decodes the source rectangle of a DIB (top-down coordinates of the picture) in the colours the
// destination takes.
static bool DibSource(const BITMAPINFO* bmi, UINT usage, const void* bits, DC& dc, int xs, int ys, int ws, int hs,
                      bool yFromBottom, QImage& out) {
    DibDesc d;
    if (!bits || !ParseDib(bmi, usage, d, &dc)) return false;
    bool mx = ws < 0, my = hs < 0;
    // A negative width is turned into a positive one from the other end: xs 50 and ws -20 become
    // 30 and 20. The mirroring is remembered and done at the end.
    if (mx) xs += ws, ws = -ws;
    if (my) ys += hs, hs = -hs;
    // Turns a distance from the bottom into one from the top: height 100, ys 10 and hs 20 give row
    // 70.
    int top = yFromBottom ? d.height - ys - hs : ys;
    QRect want(xs, top, ws, hs);
    // Only the part inside the picture is decoded, as DecodeDib does not clip; the rest of the
    // wanted rectangle stays black.
    QRect have = want & QRect(0, 0, d.width, d.height);
    out = QImage(want.size(), QImage::Format_RGB32);
    out.fill(0xFF000000u);
    if (!have.isEmpty()) {
        QImage part = DecodeDib(d, bits, have);
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(out.scanLine(have.top() - want.top() + y)) + (have.left() - want.left()),
                        part.constScanLine(y), size_t(part.width()) * 4);
    }
    ToDeviceColours(out, DeviceBpp(dc));
    if (mx || my) out = out.mirrored(mx, my);
    return true;
}

WIN32_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                   int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                                   DWORD rop) {
    auto dc = FindDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The pattern way needs neither bits nor a header. Success is reported as the number of source
    // lines, failure as 0.
    if (PatternRop(rop)) return PatBlt(hdc, xDest, yDest, DestWidth, DestHeight, rop) ? std::abs(SrcHeight) : 0;
    if (!SourceRop(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DCLock lock(dc);
    // Source coordinates count from the picture's lower left for bottom-up DIBs.
    DibDesc d;
    if (!ParseDib(lpbmi, iUsage, d, dc.get())) return 0;
    if (!lpBits) return 0;
    QPoint a = ToDevice(dc->s, xDest, yDest), b = ToDevice(dc->s, xDest + DestWidth, yDest + DestHeight);
    // Asks for equal size in device pixels, no mirroring, and a source rectangle wholly inside the
    // picture, so the rows can be read without further checks.
    if (rop == SRCCOPY && SrcWidth > 0 && SrcHeight > 0 && b.x() - a.x() == SrcWidth && b.y() - a.y() == SrcHeight &&
        PlainRgb32(d.bpp, d.compression, d.masks) && DeviceBpp(*dc) == 32 &&
        QRect(0, 0, d.width, d.height).contains(QRect(xSrc, ySrc, SrcWidth, SrcHeight))) {
        // A 32-bit picture one to one: its rows as they are.
        const int top = d.bottomUp ? d.height - ySrc - SrcHeight : ySrc;
        const auto* base = static_cast<const unsigned char*>(lpBits);
        bool copied = false;
        WithTarget(*dc, [&](Target& t) {
            copied = CopyRows32(t, a + t.origin, SrcWidth, SrcHeight, [&](int y) {
                int line = top + y;
                // With height 100, ySrc 10 and SrcHeight 20, top is 70 and the first line becomes
                // memory row 29, the highest of the rows 10 to 29 that were asked for.
                if (d.bottomUp) line = d.height - 1 - line;
                return reinterpret_cast<const uint32_t*>(base + size_t(line) * size_t(d.stride)) + xSrc;
            });
        });
        if (copied) return SrcHeight;
    }
    // StretchDib averages or picks by centre and knows no AND or OR of a footprint. The other
    // modes may use it only when neither side shrinks, where they pick by centre too.
    const bool directMode = dc->s.stretchMode == HALFTONE || dc->s.stretchMode == COLORONCOLOR;
    if (SrcWidth > 0 && SrcHeight > 0 && b.x() > a.x() && b.y() > a.y() &&
        (directMode || (b.x() - a.x() >= SrcWidth && b.y() - a.y() >= SrcHeight))) {
        // Straight from the DIB's rows to the destination size.
        const int top = d.bottomUp ? d.height - ySrc - SrcHeight : ySrc;
        QImage scaled = StretchDib(d, lpBits, QRect(xSrc, top, SrcWidth, SrcHeight), b.x() - a.x(), b.y() - a.y(),
                                   dc->s.stretchMode);
        // scaled may share its pixels with the thread's buffer; writing through scanLine detaches
        // it first, so the buffer itself stays as it was.
        ToDeviceColours(scaled, DeviceBpp(*dc));
        WithTarget(*dc, [&](Target& t) { PutImage(t, scaled, a + t.origin, rop); });
        return SrcHeight;
    }
    QImage pixels;
    // What remains is mirrored extents and the AND and OR modes when shrinking; these need the
    // decoded rectangle as an image.
    if (!DibSource(lpbmi, iUsage, lpBits, *dc, xSrc, ySrc, SrcWidth, SrcHeight, d.bottomUp, pixels)) return 0;
    WithTarget(*dc, [&](Target& t) { StretchInto(*dc, t, pixels, xDest, yDest, DestWidth, DestHeight, rop); });
    return std::abs(SrcHeight);
}

WIN32_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                                       UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto dc = FindDC(hdc);
    DibDesc d;
    if (!dc || !lpvBits || !ParseDib(lpbmi, ColorUse, d, dc.get())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DCLock lock(dc);
    // The bits hold scan lines StartScan .. StartScan + cLines - 1 of the picture; for a bottom-up
    // DIB ySrc counts from the lower left of the picture.
    DibDesc part = d;
    // Rows of the band that is read; this height also governs how DibRow turns a bottom-up band.
    part.height = int(std::min<UINT>(cLines, UINT(d.height)));
    if (part.height <= 0) return 0;
    QImage whole(d.width, d.height, QImage::Format_RGB32);
    // Scan lines that the caller did not supply stay black in the picture.
    whole.fill(0xFF000000u);
    std::vector<QRgb> row(size_t(d.width));
    for (int i = 0; i < part.height; ++i) {
        int line = int(StartScan) + i;  // from the bottom (bottom-up) or the top (top-down)
        if (line >= d.height) break;
        int y = d.bottomUp ? d.height - 1 - line : line;
        // Row 0 of a bottom-up band in memory is line StartScan. Counted from the top of the band
        // that is its last row, hence the turn.
        int srcRow = d.bottomUp ? part.height - 1 - i : i;
        DecodeRow(part, lpvBits, srcRow, 0, d.width, reinterpret_cast<QRgb*>(whole.scanLine(y)));
    }
    int top = d.bottomUp ? d.height - ySrc - int(h) : ySrc;
    // Cuts out the wanted part in the picture's coordinates; the band has already been put in its
    // place in whole.
    QImage pixels = whole.copy(xSrc, top, int(w), int(h));
    ToDeviceColours(pixels, DeviceBpp(*dc));
    WithTarget(*dc, [&](Target& t) {
        // Only the position goes through the DC's mapping. The size stays w x h device pixels, as
        // this call never stretches.
        QPoint p = ToDevice(dc->s, xDest, yDest) + t.origin;
        PutImage(t, pixels, p, SRCCOPY);
    });
    return part.height;
}

// ---- DrawDib ----

WIN32_API HDRAWDIB WINAPI DrawDibOpen(void) {
    static std::mutex lock;
    static uintptr_t next = 0x7D000;
    std::lock_guard<std::mutex> g(lock);
    // The handle is just a number that no object stands behind, counted up under the lock so that
    // two opens don't get the same one. The first is 0x7D004.
    next += 4;
    return reinterpret_cast<HDRAWDIB>(next);
}

// An open allocates nothing, so there is nothing to release.
WIN32_API BOOL WINAPI DrawDibClose(HDRAWDIB hdd) { return hdd != nullptr; }

WIN32_API BOOL WINAPI DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi,
                                  LPVOID lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags) {
    if (!hdd || !lpbi) return FALSE;
    // Reports success before any drawing, and without looking at the DC or the bits.
    if (wFlags & DDF_DONTDRAW) return TRUE;
    const int w = lpbi->biWidth, h = lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight;
    // A negative size means the natural one. The source must be settled first, because the
    // destination falls back on it.
    if (dxSrc < 0) dxSrc = w;
    if (dySrc < 0) dySrc = h;
    if (dxDst < 0) dxDst = dxSrc;
    if (dyDst < 0) dyDst = dySrc;
    // A lpBits of null takes the bits right after the header and its colour table.
    if (!lpBits) {
        // Table entries take 4 bytes, and a zero biClrUsed means a full table: with 8 bits and a
        // 40-byte header the pixels start at 40 + 1024.
        size_t colors = lpbi->biBitCount <= 8 ? (lpbi->biClrUsed ? lpbi->biClrUsed : (1u << lpbi->biBitCount)) : 0;
        // With BI_BITFIELDS, three masks of 4 bytes lie between header and pixels.
        if (lpbi->biCompression == BI_BITFIELDS) colors = 3;
        lpBits = reinterpret_cast<unsigned char*>(lpbi) + lpbi->biSize + colors * 4;
    }
    // The mode belongs to the caller's DC, so the old one is kept and put back after drawing.
    int old = SetStretchBltMode(hdc, (wFlags & DDF_HALFTONE) ? HALFTONE : COLORONCOLOR);
    // DrawDib's source y counts from the top of the picture.
    int ys = lpbi->biHeight > 0 ? h - ySrc - dySrc : ySrc;
    // StretchDIBits counts a bottom-up source from the lower edge, so ys was turned round: the top
    // 30 rows of a picture 100 high start at 70.
    int n = StretchDIBits(hdc, xDst, yDst, dxDst, dyDst, xSrc, ys, dxSrc, dySrc, lpBits,
                          reinterpret_cast<const BITMAPINFO*>(lpbi), DIB_RGB_COLORS, SRCCOPY);
    // Zero means that the mode could not be set, so there is nothing to restore.
    if (old) SetStretchBltMode(hdc, old);
    return n > 0;
}
