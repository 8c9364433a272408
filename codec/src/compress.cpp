// Compression: RGB pictures into the board's DV frames, on the board's encoder or in the software
// codec, with pictures of other sizes scaled to the board's frame first.
#include "codec.h"

#include <kvtx32.h>
#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <cstdlib>
#include <cstring>

namespace kvtxcodc {

namespace {

namespace dv = softcodec::dv;

bool BoardSize(const BITMAPINFOHEADER& h)
{
    return h.biWidth == kWidth && h.biHeight == TheModule().lines;
}

DWORD FrameBytesOfHeight(LONG height)
{
    return height == 576 ? kPalFrameBytes : kNtscFrameBytes;
}

// The mark of a converted frame: each VAUX source control pack gets the display mode that tells a
// player to show the picture as 16:9.
void MarkConverted(uint8_t* frame)
{
    Module& m = TheModule();
    const int sequences = m.pal ? 12 : 10;
    for (int s = 0; s < sequences; ++s) {
        uint8_t* pack = frame + dv::VideoControlPackOffset(s);
        if (pack[0] == dv::kPackVideoControl)
            pack[2] = uint8_t((pack[2] & 0xF8) | (m.pal ? 0x4F : 0x4A));
    }
}

void SetCompressedHeader(BITMAPINFOHEADER* out, DWORD bytes)
{
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biBitCount = 24;
    out->biCompression = kMzdv;
    out->biSizeImage = bytes;
}

// A 5-5-5 picture, unpacked to 24 bits at the start of the scratch, with room behind it for the
// working picture of a converting encode, so that the 24-bit paths can take it.
const uint8_t* Unpacked555(Instance& inst, const BITMAPINFOHEADER& in, const void* picture, BITMAPINFOHEADER& as24)
{
    const int rows = std::abs(in.biHeight);
    const size_t bytes = RowBytes(in.biWidth, 24) * size_t(rows);
    uint8_t* buf = inst.scratch.Get(bytes + size_t(kWidth) * 3 * TheModule().lines);
    if (!buf)
        return nullptr;
    Unpack555(static_cast<const uint8_t*>(picture), buf, in.biWidth, rows);
    as24 = in;
    as24.biBitCount = 24;
    as24.biSizeImage = DWORD(bytes);
    return buf;
}

LRESULT ConvertingEncode(Instance& inst, const BITMAPINFOHEADER& in, const uint8_t* picture, uint8_t* frame,
                         size_t reserve)
{
    Module& m = TheModule();
    BITMAPINFOHEADER work = CodecHeader(in);
    work.biWidth = kWidth;
    work.biHeight = in.biHeight <= 0 ? -m.lines : m.lines;
    const int b = in.biBitCount / 8;
    const size_t rowBytes = size_t(kWidth) * b;
    // reserve: bytes at the start of the scratch that hold the picture itself (already sized).
    uint8_t* scratch = inst.scratch.Get(reserve + rowBytes * m.lines);
    if (!scratch)
        return ICERR_MEMORY;
    scratch += reserve;
    const int rows = std::abs(in.biHeight);
    if (in.biBitCount == 32 || m.stretchMode || rows != m.lines)
        SmoothScale(picture, in.biWidth, rows, scratch, kWidth, m.lines, int(rowBytes), b);
    else
        NearestRows(scratch, kWidth, m.lines, picture, in.biWidth);
    BOOL ok;
    if (m.softwareEncode)
        ok = SoftCodecEncodeDV(&work, scratch, frame);
    else
        ok = KvtCompressFrame(scratch, frame);
    if (!ok)
        return ICERR_ERROR;
    MarkConverted(frame);
    return ICERR_OK;
}

}  // namespace

LRESULT CompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out)
{
    Module& m = TheModule();
    if (!in || in->biCompression != BI_RGB)
        return ICERR_BADFORMAT;
    if (m.compressEngine) {
        if (in->biBitCount != 16 && in->biBitCount != 24 && in->biBitCount != 32)
            return ICERR_BADFORMAT;
    } else if (in->biBitCount != 24) {
        return ICERR_BADFORMAT;
    }
    if (in->biWidth <= 0 || in->biHeight == 0)
        return ICERR_BADFORMAT;
    if (!out)
        return ICERR_OK;
    // The frame's lines are the board's: a 576-line frame from an NTSC board would be a 480-line
    // frame under a 576-line header.
    if (out->biCompression != kMzdv || out->biBitCount != 24 || out->biSize != sizeof(BITMAPINFOHEADER) ||
        out->biWidth != in->biWidth || out->biHeight != in->biHeight || out->biHeight != m.lines)
        return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT CompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out)
{
    if (LRESULT r = CompressQuery(in, nullptr))
        return r;
    if (!out)
        return LRESULT(sizeof(BITMAPINFOHEADER) + 4 * in->biClrUsed);
    std::memcpy(out, in, in->biSize < sizeof *out ? in->biSize : sizeof *out);
    // DV frames are 24-bit "MZDV" whatever the picture's depth, as the query asks of an output.
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biBitCount = 24;
    out->biCompression = kMzdv;
    out->biSizeImage = FrameBytesOfHeight(out->biHeight);
    return ICERR_OK;
}

LRESULT CompressGetSize(const BITMAPINFOHEADER*, const BITMAPINFOHEADER* out)
{
    return LRESULT(out && out->biHeight == 576 ? kPalFrameBytes : kNtscFrameBytes);
}

LRESULT CompressBegin(Instance& inst, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out)
{
    if (LRESULT r = CompressQuery(in, out))
        return r;
    Module& m = TheModule();
    DWORD state = KvtGetDriverState();
    if (m.compressEngine == 0 && (state == KVT_STATE_IDLE || state == KVT_STATE_COMPRESSING)) {
        if (!KvtCompressBegin())
            return ICERR_ERROR;
        inst.playbackState = 0;
        m.softwareEncode = false;
    } else {
        m.softwareEncode = true;
    }
    inst.compressBegun = true;
    return ICERR_OK;
}

LRESULT Compress(Instance& inst, ICCOMPRESS* ic)
{
    if (!ic)
        return ICERR_BADPARAM;
    if (LRESULT r = CompressQuery(ic->lpbiInput, ic->lpbiOutput))
        return r;
    // The query takes a missing output header as "any output"; a compression has to describe its frame.
    if (!ic->lpInput || !ic->lpOutput || !ic->lpbiOutput)
        return ICERR_BADPARAM;
    bool began = false;
    if (!inst.compressBegun) {
        if (LRESULT r = CompressBegin(inst, ic->lpbiInput, ic->lpbiOutput))
            return r;
        began = true;
    }
    if (inst.status)
        inst.status(inst.statusParam, ICSTATUS_START, 0);

    Module& m = TheModule();
    BITMAPINFOHEADER in = *ic->lpbiInput;
    const uint8_t* picture = static_cast<const uint8_t*>(ic->lpInput);
    auto* frame = static_cast<uint8_t*>(ic->lpOutput);
    LRESULT result = ICERR_OK;
    size_t reserve = 0;
    if (in.biBitCount == 16) {
        // The software codec takes no 16-bit RGB: the picture is unpacked to 24 bits first.
        BITMAPINFOHEADER as24;
        picture = Unpacked555(inst, in, picture, as24);
        if (!picture)
            result = ICERR_MEMORY;
        reserve = as24.biSizeImage;
        in = as24;
    }
    if (result == ICERR_OK) {
        if (in.biBitCount == 24 && BoardSize(in) && m.softwareEncode) {
            BITMAPINFOHEADER h = CodecHeader(in);
            result = SoftCodecEncodeDV(&h, picture, frame) ? ICERR_OK : ICERR_ERROR;
        } else if (in.biBitCount == 24 && BoardSize(in)) {
            result = KvtCompressFrame(picture, frame) ? ICERR_OK : ICERR_ERROR;
        } else if (in.biBitCount == 32 && !m.softwareEncode) {
            result = ICERR_ERROR;  // the board's encoder takes 24-bit pictures only
        } else if (in.biBitCount == 32 && BoardSize(in)) {
            BITMAPINFOHEADER h = CodecHeader(in);
            result = SoftCodecEncodeDV(&h, picture, frame) ? ICERR_OK : ICERR_ERROR;
        } else {
            result = ConvertingEncode(inst, in, picture, frame, reserve);
        }
    }
    if (result == ICERR_OK)
        SetCompressedHeader(ic->lpbiOutput, m.frameBytes);

    if (inst.status)
        inst.status(inst.statusParam, ICSTATUS_END, 0);
    if (ic->lpckid)
        *ic->lpckid = 0x6264;
    if (ic->lpdwFlags)
        *ic->lpdwFlags = AVIIF_KEYFRAME;
    if (began)
        CompressEnd(inst);
    return result;
}

LRESULT CompressEnd(Instance& inst)
{
    if (!TheModule().softwareEncode) {
        if (!inst.compressBegun)
            return ICERR_ERROR;
        KvtCompressEnd();
    }
    inst.compressBegun = false;
    return ICERR_OK;
}

}  // namespace kvtxcodc
