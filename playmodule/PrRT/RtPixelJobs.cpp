/*
 * Blends layers over the output and converts pictures between YUY2 and 32-bit RGB in integer
 * arithmetic, one field per call. RtConvertField picks the conversion routine from the job's mode
 * and sizes, while the two blends are called directly. RtRunFieldJob hands a job's two fields to
 * the field threads, or calls the target for field 0 and then field 1 on the caller's thread. The
 * loops step two lines at a time from nField, so the two calls for a picture write separate lines
 * and need no shared state.
 */
#include "RtPixelJobs.h"

#include <algorithm>
#include <cstring>

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The high word of a signed 16-bit product, as the vector multiply gives it.
inline int MulHigh(int16_t a, int16_t b) { return (int32_t(a) * int32_t(b)) >> 16; }

// R, G, B of one luma with the pair's chroma; `red` is the red coefficient (the colour limit uses
// its own).
inline void YuvToRgb(int y, int u, int v, int red, int& r, int& g, int& b)
{
    // Coefficients are in 1/16384 steps and luma is taken unscaled. The results are left
    // unclamped: y 255 with v 255 gives r = 255 + 178 = 433. PutRgb clamps them afterwards, and
    // ColourLimit needs the excess to detect a colour outside RGB.
    u -= 128;
    v -= 128;
    r = y + ((red * v) >> 14);
    g = y + ((-5638 * u - 11700 * v) >> 14);
    b = y + ((29032 * u) >> 14);
}

// The luma weights add up to 32769, so white still gives 255 after the shift. The weights of each
// difference below add up to zero, so a grey gives exactly 0; callers add the 128 offset.
inline int LumaOf(int r, int g, int b) { return (9798 * r + 19235 * g + 3736 * b) >> 15; }
inline int BlueDiffOf(int r, int g, int b) { return (16384 * b - 10855 * g - 5529 * r) >> 15; }
inline int RedDiffOf(int r, int g, int b) { return (16384 * r - 13720 * g - 2664 * b) >> 15; }

inline void PutRgb(BYTE* p, int y, int u, int v)
{
    int r, g, b;
    YuvToRgb(y, u, v, 22970, r, g, b);
    p[0] = BYTE(Clamp255(b));
    p[1] = BYTE(Clamp255(g));
    p[2] = BYTE(Clamp255(r));
    p[3] = 255;
}

// Same-size conversions: destination line 2i + f of a bottom-up picture holds source line
// height - 1 - f - 2i, so the picture keeps its orientation.
void YuyToRgbSameSize(const RtConversion& job, int nField)
{
    // An odd last column is not converted because chroma belongs to a pair, but the line offsets
    // still use the full width.
    const int w = job.sourceWidth & ~1, h = job.sourceHeight;
    for (int d = nField; d < h; d += 2) {
        const BYTE* src = job.source + size_t(h - 1 - d) * size_t(job.sourceWidth) * 2;
        BYTE* out = job.destination + size_t(d) * size_t(job.destinationWidth) * 4;
        for (int x = 0; x < w; x += 2) {
            const BYTE* s = src + 2 * x;
            PutRgb(out + 4 * x, s[0], s[1], s[3]);
            PutRgb(out + 4 * x + 4, s[2], s[1], s[3]);
        }
    }
}

void RgbToYuySameSize(const RtConversion& job, int nField)
{
    const int w = job.sourceWidth & ~1, h = job.sourceHeight;
    for (int s = nField; s < h; s += 2) {
        const BYTE* src = job.source + size_t(s) * size_t(job.sourceWidth) * 4;
        BYTE* out = job.destination + size_t(h - 1 - s) * size_t(job.destinationWidth) * 2;
        for (int x = 0; x < w; x += 2) {
            const BYTE* p = src + 4 * x;
            const int r0 = p[2], g0 = p[1], b0 = p[0], r1 = p[6], g1 = p[5], b1 = p[4];
            out[2 * x] = BYTE(Clamp255(LumaOf(r0, g0, b0)));
            out[2 * x + 2] = BYTE(Clamp255(LumaOf(r1, g1, b1)));
            out[2 * x + 1] = BYTE(Clamp255(((BlueDiffOf(r0, g0, b0) + BlueDiffOf(r1, g1, b1)) >> 1) + 128));
            out[2 * x + 3] = BYTE(Clamp255(((RedDiffOf(r0, g0, b0) + RedDiffOf(r1, g1, b1)) >> 1) + 128));
        }
    }
}

// The wide-screen stretch of one line: luma between the two nearest source pixels in 1/256
// steps, chroma between the two nearest pairs in 1/512 steps.
void StretchLine(const BYTE* src, int sw, BYTE* out, int dw)
{
    const int pairs = sw / 2;
    for (int x = 0; x < dw; ++x) {
        // Position in 1/256 source pixel. From 720 to 856 pixels, x = 5 gives 1076: pixel 4 with
        // weight 52 for pixel 5. At x = 855 the left pixel is 719, and the limit on i1 repeats it
        // instead of reading past the line.
        const int64_t pos = int64_t(x) * sw * 256 / dw;
        const int i = int(pos >> 8), wl = int(pos & 255);
        const int i1 = std::min(i + 1, sw - 1);
        const int y = (src[2 * i] * (256 - wl) + src[2 * i1] * wl) >> 8;
        // The value equals pos, because 1/256 of a pixel is 1/512 of a pair; only the split
        // differs. For 1076 it gives pair 2 and weight 52.
        const int64_t cpos = int64_t(x) * sw * 256 / dw;  // pairs in 1/512 steps
        const int c = int(cpos >> 9), wc = int(cpos & 511);
        const int c1 = std::min(c + 1, pairs - 1);
        const int u = (src[4 * c + 1] * (512 - wc) + src[4 * c1 + 1] * wc) >> 9;
        const int v = (src[4 * c + 3] * (512 - wc) + src[4 * c1 + 3] * wc) >> 9;
        PutRgb(out + 4 * x, y, u, v);
    }
}

void YuyToRgbWide(const RtConversion& job, int nField)
{
    const int h = job.sourceHeight;
    for (int d = nField; d < h; d += 2)
        StretchLine(job.source + size_t(h - 1 - d) * size_t(job.sourceWidth) * 2, job.sourceWidth,
                    job.destination + size_t(d) * size_t(job.destinationWidth) * 4, job.destinationWidth);
}

// Any other sizes: each destination pixel sums the source samples it covers, weighted by their
// coverage in 1/256 pixel; the two nearest source lines of the same field are mixed in 1/512
// steps.
void YuyToRgbResampled(const RtConversion& job, int nField)
{
    const int sw = job.sourceWidth & ~1, sh = job.sourceHeight, dw = job.destinationWidth, dh = job.destinationHeight;
    if (sw < 2 || sh < 1 || dw < 1 || dh < 1)
        return;
    const int sourceFieldLines = std::max(1, sh / 2), destinationFieldLines = std::max(1, dh / 2);
    // One plane sample at x (0 Y, 1 U, 2 V) of a source line; chroma by its pair.
    auto sample = [&](const BYTE* line, int x, int plane) {
        return plane == 0 ? line[2 * x] : line[4 * (x / 2) + (plane == 1 ? 1 : 3)];
    };
    // The area-weighted value of destination pixel x on one source line.
    auto covered = [&](const BYTE* line, int x, int plane) {
        // The pixel covers a to b in 1/256 source pixel. From 720 to 360 pixels, x = 10 covers
        // 5120 to 5632, so source pixels 20 and 21 count 256 each. At very large enlargements a
        // and b can coincide; the single sample then avoids a division by zero.
        const int64_t a = int64_t(x) * sw * 256 / dw, b = int64_t(x + 1) * sw * 256 / dw;
        if (b <= a)
            return int(sample(line, int(a >> 8), plane));
        int64_t sum = 0;
        for (int64_t i = a >> 8; i * 256 < b && i < sw; ++i) {
            const int64_t from = std::max(a, i * 256), to = std::min(b, (i + 1) * 256);
            sum += int64_t(sample(line, int(i), plane)) * (to - from);
        }
        return int(sum / (b - a));
    };
    for (int d = nField; d < dh; d += 2) {
        const int row = dh - 1 - d;  // the picture's row (top-down) this line shows
        const int field = row & 1, j = row >> 1;
        const int64_t pos = int64_t(j) * sourceFieldLines * 512 / destinationFieldLines;
        const int i0 = std::min(int(pos >> 9), sourceFieldLines - 1), wv = int(pos & 511);
        const int i1 = std::min(i0 + 1, sourceFieldLines - 1);
        const int s0 = std::min(2 * i0 + field, sh - 1), s1 = std::min(2 * i1 + field, sh - 1);
        const BYTE* l0 = job.source + size_t(s0) * size_t(job.sourceWidth) * 2;
        const BYTE* l1 = job.source + size_t(s1) * size_t(job.sourceWidth) * 2;
        BYTE* out = job.destination + size_t(d) * size_t(dw) * 4;
        for (int x = 0; x < dw; ++x) {
            int v[3];
            for (int plane = 0; plane < 3; ++plane)
                v[plane] = (covered(l0, x, plane) * (512 - wv) + covered(l1, x, plane) * wv) >> 9;
            PutRgb(out + 4 * x, v[0], v[1], v[2]);
        }
    }
}

void ColourLimit(const RtConversion& job, int nField)
{
    // Without a destination the source buffer itself is changed. Either way the size comes from
    // the destination fields, so they must describe the buffer in use.
    BYTE* picture = job.destination ? job.destination : const_cast<BYTE*>(job.source);
    const int w = job.destinationWidth & ~1, h = job.destinationHeight;
    for (int line = nField; line < h; line += 2) {
        BYTE* p = picture + size_t(line) * size_t(job.destinationWidth) * 2;
        for (int x = 0; x < w; x += 2, p += 4) {
            const int y = (p[0] + p[2] + 1) >> 1;
            int r, g, b;
            YuvToRgb(y, p[1], p[3], 22980, r, g, b);
            // A pair whose colour fits keeps its bytes exactly. Otherwise only the chroma is
            // rewritten: luma 235, U 128, V 200 gives r 335, g 183, b 235; with r clamped to 255
            // the pair gets U 141 and V 159.
            if (r == Clamp255(r) && g == Clamp255(g) && b == Clamp255(b))
                continue;
            r = Clamp255(r), g = Clamp255(g), b = Clamp255(b);
            const int u = BlueDiffOf(r, g, b), v = RedDiffOf(r, g, b);
            // Both pixels of the pair have the clamped colour: the pair's mean is its own.
            p[1] = BYTE(Clamp255(u + 128));
            p[3] = BYTE(Clamp255(v + 128));
        }
    }
}

}  // namespace

void RtBlendField(BYTE* pOut, const BYTE* pUpper, int nLines, int nField, int nOpacity)
{
    if (nOpacity <= 0)
        return;
    for (int line = nField; line < nLines; line += 2) {
        BYTE* out = pOut + size_t(line) * kRtLineBytes;
        const BYTE* upper = pUpper + size_t(line) * kRtLineBytes;
        if (nOpacity >= 4096) {
            std::memcpy(out, upper, kRtLineBytes);
            continue;
        }
        // Opacity is below 4096 here, so the weight is at most 16380 and fits 16 bits. At opacity
        // 2048, upper 200 over 100 gives (400 * 8192) >> 16 = 50, hence 150.
        const int16_t weight = int16_t(nOpacity * 4);
        for (int i = 0; i < kRtLineBytes; ++i)
            out[i] = BYTE(Clamp255(out[i] + MulHigh(int16_t((upper[i] - out[i]) * 4), weight)));
    }
}

void RtBlendFieldAlpha(BYTE* pOut, const BYTE* pUpper, const uint16_t* pAlpha, const RECT& rect, int nLines, int nField,
                       int nOpacity)
{
    if (nOpacity <= 0)
        return;
    const int left = std::clamp<int>(rect.left, 0, 720) & ~1, right = std::clamp<int>(rect.right, 0, 720);
    const int top = std::clamp<int>(rect.top, 0, nLines), bottom = std::clamp<int>(rect.bottom, 0, nLines);
    const int first = top + ((top & 1) != nField);
    for (int line = first; line < bottom; line += 2) {
        BYTE* out = pOut + size_t(line) * kRtLineBytes;
        const BYTE* upper = pUpper + size_t(line) * kRtLineBytes;
        const uint16_t* alpha = pAlpha + size_t(line) * kRtAlphaPitch;
        for (int x = left; x < right && x + 1 < 720; x += 2) {
            int t[2];
            for (int k = 0; k < 2; ++k)
                t[k] = nOpacity >= 4096 ? alpha[x + k] : (alpha[x + k] * nOpacity) >> 12;
            // U and V serve both pixels, so they take the mean weight. Weights 2048 and 0 give the
            // chroma 1024, a quarter of the upper picture.
            const int tc = (t[0] + t[1]) >> 1;
            const int weights[4] = {t[0], tc, t[1], tc};
            BYTE* o = out + 2 * x;
            const BYTE* u = upper + 2 * x;
            for (int k = 0; k < 4; ++k)
                o[k] = BYTE(Clamp255((u[k] * weights[k] + o[k] * std::max(0, 4096 - weights[k])) >> 12));
        }
    }
}

void RtConvertField(const RtConversion& job, int nField)
{
    // One pointer is enough to pass, because the colour limit works on a single buffer; the two
    // conversions check for both themselves.
    if (!job.source && !job.destination)
        return;
    const BOOL same = job.sourceWidth == job.destinationWidth && job.sourceHeight == job.destinationHeight;
    switch (job.mode) {
    case RtConversion::yuy2ToRgb:
        if (!job.source || !job.destination)
            return;
        if (same)
            YuyToRgbSameSize(job, nField);
        else if (job.sourceWidth == 720 && job.sourceHeight == job.destinationHeight &&
                 ((job.sourceHeight == 480 && job.destinationWidth == 856) ||
                  (job.sourceHeight == 576 && job.destinationWidth == 1024)))
            YuyToRgbWide(job, nField);
        else
            YuyToRgbResampled(job, nField);
        break;
    case RtConversion::rgbToYuy2:
        // Only at the same size: other sizes leave the destination as it is.
        if (job.source && job.destination && same)
            RgbToYuySameSize(job, nField);
        break;
    case RtConversion::colourLimit:
        ColourLimit(job, nField);
        break;
    default:
        break;
    }
}

void RtRunFieldJob(int nJob, FieldJobTarget* pTarget)
{
    if (FieldRenderThread::UseCount() > 0) {
        switch (nJob) {
        case FieldRenderThread::jobBlend: FieldRenderThread::PostBlend(pTarget); return;
        case FieldRenderThread::jobFollowerCopy: FieldRenderThread::PostFollowerCopy(pTarget); return;
        case FieldRenderThread::jobTitleRaster: FieldRenderThread::PostTitleRaster(pTarget); return;
        case FieldRenderThread::jobPixelConversion: FieldRenderThread::PostPixelConversion(pTarget); return;
        default: return;
        }
    }
    for (int field = 0; field < 2; ++field) {
        switch (nJob) {
        case FieldRenderThread::jobBlend: pTarget->BlendField(field); break;
        case FieldRenderThread::jobFollowerCopy: pTarget->FollowerCopyField(field); break;
        case FieldRenderThread::jobTitleRaster: pTarget->TitleRasterField(field); break;
        case FieldRenderThread::jobPixelConversion: pTarget->PixelConversionField(field); break;
        default: break;
        }
    }
}
