// Decompression: the board's DV frames, or the frames that reference records name, into RGB
// pictures in the software codec, scaled when the picture is not of the board's size.
#include "codec.h"

#include <kvtx32.h>
#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <cstdlib>
#include <cstring>

namespace kvtxcodc {

namespace {

namespace dv = softcodec::dv;

// Turns one DV frame at a time into an RGB picture. DecompressQuery holds the format rules, and
// both DecompressBegin and Decompress run it before anything else happens. Decompress then takes
// the frame from the caller's data or through ReadReferenceFrame, checks its standard against the
// board's, and decodes it straight into the caller's picture or, for another size or 16 bits,
// through ConvertingDecode. The calls share the instance's scratch and begun flag, and the
// module's line count and frame size; a Decompress without a begin makes its own and ends it.
bool IsCompressed(const BITMAPINFOHEADER* in)
{
    return in && in->biBitCount == 24 && in->biCompression == kMzdv;
}

// Decodes at the board's size into the scratch, then scales into the caller's picture. A 16-bit
// picture is scaled as 24 bits into a second area of the scratch and packed last.
LRESULT ConvertingDecode(Instance& inst, const uint8_t* frame, const BITMAPINFOHEADER& out, uint8_t* picture)
{
    Module& m = TheModule();
    const bool sixteen = out.biBitCount == 16;
    const int b = sixteen ? 3 : out.biBitCount / 8;  // 16-bit pictures go through a 24-bit one
    BITMAPINFOHEADER work = CodecHeader(out);
    work.biBitCount = WORD(b * 8);
    work.biWidth = kWidth;
    // The sign of the caller's height is kept, so the working picture has the same row order as
    // the result and no flip is needed.
    work.biHeight = out.biHeight <= 0 ? -m.lines : m.lines;
    const size_t scratchRow = (size_t(kWidth) * b + 3) & ~size_t(3);
    const int rows = std::abs(out.biHeight);
    const size_t converted = sixteen ? RowBytes(out.biWidth, 24) * size_t(rows) : 0;
    // Both areas come from one request: a second, larger Get would replace the block and leave the
    // first pointer dangling.
    uint8_t* scratch = inst.scratch.Get(scratchRow * m.lines + converted);
    if (!scratch)
        return ICERR_MEMORY;
    if (!SoftCodecDecodeDV(frame, &work, scratch))
        return ICERR_ERROR;
    uint8_t* target = sixteen ? scratch + scratchRow * m.lines : picture;
    // With stretchMode 0 on a 480-line board, a 24-bit 360x480 picture goes to NearestRows, while
    // 360x240 needs new rows and goes to SmoothScale.
    if (out.biBitCount == 32 || m.stretchMode || rows != m.lines)
        SmoothScale(scratch, kWidth, m.lines, target, out.biWidth, rows, int(RowBytes(out.biWidth, b * 8)), b);
    else
        NearestRows(target, out.biWidth, rows, scratch, kWidth);
    if (sixteen)
        Pack555(target, picture, out.biWidth, rows);
    return ICERR_OK;
}

}  // namespace

LRESULT DecompressQuery(const BITMAPINFOHEADER* in, Rect src, const BITMAPINFOHEADER* out, Rect dst)
{
    if (!IsCompressed(in))
        return ICERR_BADFORMAT;
    // An extent of -1 stands for the header's own. Only the whole source is accepted, never a part
    // of it.
    const int srcWidth = src.dx == -1 ? in->biWidth : src.dx;
    const int srcHeight = src.dy == -1 ? in->biHeight : src.dy;
    if (src.x != 0 || src.y != 0 || srcWidth != in->biWidth || srcHeight != in->biHeight)
        return ICERR_BADPARAM;
    if (!out)
        return ICERR_OK;
    const int dstWidth = dst.dx == -1 ? out->biWidth : dst.dx;
    const int dstHeight = dst.dy == -1 ? std::abs(out->biHeight) : dst.dy;
    // The two extents must agree, so there is no zoom between them: scaling comes in when both
    // headers share a size that is not the board's. The absolute height above lets a top-down
    // output of -480 match a source of 480.
    if (out->biCompression != BI_RGB || out->biSize != sizeof(BITMAPINFOHEADER) || dstWidth != srcWidth ||
        dstHeight != srcHeight)
        return ICERR_BADFORMAT;
    if (out->biWidth <= 0 || out->biHeight == 0)
        return ICERR_BADFORMAT;
    if (TheModule().decompressEngine) {
        if (out->biBitCount != 16 && out->biBitCount != 24 && out->biBitCount != 32)
            return ICERR_BADFORMAT;
    } else if (out->biBitCount != in->biBitCount) {
        return ICERR_BADFORMAT;
    }
    return ICERR_OK;
}

LRESULT DecompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out)
{
    if (!IsCompressed(in))
        return ICERR_BADFORMAT;
    if (!out)
        return LRESULT(sizeof(BITMAPINFOHEADER) + 4 * in->biClrUsed);
    std::memcpy(out, in, sizeof *out);
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biCompression = BI_RGB;
    out->biClrUsed = in->biClrUsed;
    out->biBitCount = in->biBitCount;
    // The width is rounded up to four pixels before it is multiplied: 5 pixels at 24 bits count as
    // 8, or 24 bytes a row.
    out->biSizeImage = DWORD(((in->biBitCount + 7) / 8) * ((in->biWidth + 3) & ~3) * std::abs(in->biHeight));
    if (in->biClrUsed)
        std::memcpy(out + 1, in + 1, 4 * size_t(in->biClrUsed));
    return ICERR_OK;
}

LRESULT DecompressBegin(Instance& inst, const BITMAPINFOHEADER* in, Rect src, BITMAPINFOHEADER* out, Rect dst)
{
    if (LRESULT r = DecompressQuery(in, src, out, dst))
        return r;
    // Fills in a size the caller left at 0, with rows rounded up to four bytes: 5 pixels at 24
    // bits give 151 / 8 = 18, cut to 16.
    if (out && out->biSizeImage == 0)
        out->biSizeImage = DWORD(std::abs(out->biHeight) * (((out->biBitCount * out->biWidth + 31) / 8) & ~3));
    inst.decompressBegun = true;
    // Makes DecompressEnd leave the board alone, as the decoding is done in software.
    TheModule().softwareDecode = true;
    return ICERR_OK;
}

LRESULT Decompress(Instance& inst, DWORD flags, const BITMAPINFOHEADER* in, const void* data, Rect src,
                   BITMAPINFOHEADER* out, void* picture, Rect dst)
{
    if (!in || !out || !data || !picture)
        return ICERR_BADPARAM;
    bool began = false;
    if (!inst.decompressBegun) {
        if (LRESULT r = DecompressBegin(inst, in, src, out, dst))
            return r;
        began = true;
    } else if (LRESULT r = DecompressQuery(in, src, out, dst)) {
        // A begun instance is checked again at each frame, since the headers may differ from those
        // of the begin.
        return r;
    }
    if (flags & ICDECOMPRESS_HURRYUP)
        return ICERR_OK;

    Module& m = TheModule();
    auto* frame = static_cast<const uint8_t*>(data);
    LRESULT result = ICERR_OK;
    // A caller that gives the data's size gets nothing read past it, not even the record's tag.
    if (in->biSizeImage != 0 && in->biSizeImage < kReferenceTagBytes) {
        result = ICERR_ERROR;
    } else if (IsReferenceRecord(data)) {
        frame = ReadReferenceFrame(inst, frame, in->biSizeImage);
        if (!frame)
            result = ICERR_ERROR;
    } else if (in->biSizeImage != 0 && in->biSizeImage < m.frameBytes) {
        result = ICERR_ERROR;  // less data than a frame: nothing is read past it
    }
    if (result == ICERR_OK) {
        // A frame of the other standard would be read past its end, or not fill the picture.
        std::optional<dv::Standard> standard = dv::FrameStandard(frame);
        if (!standard || (*standard == dv::Standard::Pal) != m.pal)
            result = ICERR_ERROR;
    }
    if (result == ICERR_OK) {
        // Only here can the codec write directly into the caller's memory. A top-down picture
        // qualifies too, but 16 bits never do, as they need the packing step.
        const bool boardSize = in->biWidth == kWidth && in->biHeight == m.lines && out->biWidth == kWidth &&
                               std::abs(out->biHeight) == m.lines && out->biBitCount != 16;
        if (boardSize) {
            BITMAPINFOHEADER h = CodecHeader(*out);
            result = SoftCodecDecodeDV(frame, &h, picture) ? ICERR_OK : ICERR_ERROR;
        } else {
            result = ConvertingDecode(inst, frame, *out, static_cast<uint8_t*>(picture));
        }
    }
    if (began)
        DecompressEnd(inst);
    return result;
}

LRESULT DecompressEnd(Instance& inst)
{
    if (!TheModule().softwareDecode) {
        if (!inst.decompressBegun)
            return ICERR_ERROR;
        KvtDecompressEnd();
    }
    inst.decompressBegun = false;
    return ICERR_OK;
}

}  // namespace kvtxcodc
