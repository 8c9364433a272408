#include "picture.h"

#include <qmcmzdv.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace softcodec {
namespace {

constexpr int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// BT.601 in 16.16 fixed point: full-range RGB to studio-range Y (16..235) and U, V (16..240).
constexpr int kYr = 16829, kYg = 33039, kYb = 6416;
constexpr int kUr = -9714, kUg = -19070, kUb = 28784;
constexpr int kVr = 28784, kVg = -24103, kVb = -4681;
// And back.
constexpr int kRgbY = 76309, kRv = 104597, kGu = -25675, kGv = -53279, kBu = 132201;

// Clamp8 of (value >> 16) for every value the conversion back can give, indexed by that shifted
// value: the pointer is to the entry of 0, so that indices from kClampBelow below 0 to as far
// above 255 read.
constexpr int kClampBelow = 512;
const uint8_t* ClampTable() {
  static const auto table = [] {
    std::array<uint8_t, kClampBelow + 1024> t{};
    for (int i = 0; i < int(t.size()); ++i) t[size_t(i)] = uint8_t(Clamp8(i - kClampBelow));
    return t;
  }();
  return table.data() + kClampBelow;
}

constexpr int BytesPerPixel(PixelFormat f) { return f == PixelFormat::Yuy2 ? 2 : f == PixelFormat::Bgr24 ? 3 : 4; }

#if defined(__x86_64__)
// The RGB conversions 8 pixels at a time where the processor has AVX2, in the same integers as
// the scalar code above (its results bit for bit).

// Pixels of an RGB line to luma, their components added into the sums of the chroma samples
// they stand for (one for 1 << kShift pixels, 2 or 4); answers the pixels it did (a multiple of 8).
template <int kBytes, int kShift>
__attribute__((target("avx2"))) int RgbToLumaAvx2(const uint8_t* in, int width, uint8_t* luma, int* rSum, int* gSum,
                                                 int* bSum) {
  const __m256i yr = _mm256_set1_epi32(kYr), yg = _mm256_set1_epi32(kYg), yb = _mm256_set1_epi32(kYb);
  const __m256i bias = _mm256_set1_epi32((16 << 16) + 32768);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  // Three bytes a pixel: four pixels of each 16-byte half to the four 32-bit lanes of the half.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1,
                                          6, 7, 8, -1, 9, 10, 11, -1);
  int x = 0;
  // A 24-bit line is read 16 bytes from 12 x (4k + 1): the last group must not read past the line.
  const int end = kBytes == 4 ? width : width - 2;
  for (; x + 8 <= end; x += 8) {
    __m256i px;
    if constexpr (kBytes == 4) {
      px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    } else {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x + 12));
      px = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
    }
    const __m256i bv = _mm256_and_si256(px, byte);
    const __m256i gv = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
    const __m256i rv = _mm256_and_si256(_mm256_srli_epi32(px, 16), byte);
    __m256i y = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(rv, yr), _mm256_mullo_epi32(gv, yg)),
                                 _mm256_add_epi32(_mm256_mullo_epi32(bv, yb), bias));
    y = _mm256_srai_epi32(y, 16);
    const __m128i y16 = _mm_packs_epi32(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + x), _mm_packus_epi16(y16, y16));
    // Sums of pixel pairs in order: [r01 r23 r45 r67 | b01 b23 b45 b67], and g the same twice.
    const __m256i rb = _mm256_permute4x64_epi64(_mm256_hadd_epi32(rv, bv), 0xD8);
    const __m256i gg = _mm256_permute4x64_epi64(_mm256_hadd_epi32(gv, gv), 0xD8);
    __m128i r2 = _mm256_castsi256_si128(rb), b2 = _mm256_extracti128_si256(rb, 1), g2 = _mm256_castsi256_si128(gg);
    const int c = x >> kShift;
    if constexpr (kShift == 1) {
      auto add4 = [](int* at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), v));
      };
      add4(rSum + c, r2);
      add4(gSum + c, g2);
      add4(bSum + c, b2);
    } else {
      r2 = _mm_hadd_epi32(r2, r2), g2 = _mm_hadd_epi32(g2, g2), b2 = _mm_hadd_epi32(b2, b2);
      auto add2 = [](int* at, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), v));
      };
      add2(rSum + c, r2);
      add2(gSum + c, g2);
      add2(bSum + c, b2);
    }
  }
  return x;
}

// Eight 32-bit lanes of 0..255 to their bytes, in the low half.
__attribute__((target("avx2"))) inline __m128i NarrowToBytesAvx2(__m256i w) {
  const __m128i w16 = _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
  return _mm_packus_epi16(w16, w16);
}

// The U and V samples of a line from the summed components of the pixels each stands for (four),
// 8 at a time; answers the samples it did.
__attribute__((target("avx2"))) int SumsToChromaAvx2(const int* rSum, const int* gSum, const int* bSum, int samples,
                                                    uint8_t* u, uint8_t* v) {
  const __m256i ur = _mm256_set1_epi32(kUr), ug = _mm256_set1_epi32(kUg), ub = _mm256_set1_epi32(kUb);
  const __m256i vr = _mm256_set1_epi32(kVr), vg = _mm256_set1_epi32(kVg), vb = _mm256_set1_epi32(kVb);
  const __m256i bias = _mm256_set1_epi32((128 << 18) + (1 << 17));
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  int c = 0;
  for (; c + 8 <= samples; c += 8) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rSum + c));
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gSum + c));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bSum + c));
    __m256i us = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, ur), _mm256_mullo_epi32(g, ug)),
                                  _mm256_mullo_epi32(b, ub));
    __m256i vs = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, vr), _mm256_mullo_epi32(g, vg)),
                                  _mm256_mullo_epi32(b, vb));
    us = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(us, bias), 18), zero), top);
    vs = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(vs, bias), 18), zero), top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + c), NarrowToBytesAvx2(us));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + c), NarrowToBytesAvx2(vs));
  }
  return c;
}

// One colour of 8 pixels: (l + term) >> 16, clamped to 0..255.
__attribute__((target("avx2"))) inline __m256i ClampedChannelAvx2(__m256i l, __m256i term, __m256i zero, __m256i top) {
  const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(l, term), 16);
  return _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
}

// The chroma terms of the samples of 8 pixels, in the low lanes.
template <int kShift>
__attribute__((target("avx2"))) inline __m256i TermsAvx2(const int* t) {
  if constexpr (kShift == 2)
    return _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)));
  else
    return _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// Pixels of an RGB line from its luma bytes and the chroma terms of each chroma sample (one for
// 1 << kShift pixels, 2 or 4); answers the pixels it did.
template <int kBytes, int kShift>
__attribute__((target("avx2"))) int LumaToRgbAvx2(const uint8_t* luma, const int* bu, const int* guv, const int* rv,
                                                 int width, uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  const __m256i scale = _mm256_set1_epi32(kRgbY), offset = _mm256_set1_epi32(32768 - 16 * kRgbY);
  const __m256i join = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  // Which of the (8 >> kShift) samples of the 8 pixels each pixel takes.
  const __m256i spread = kShift == 2 ? _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1) : _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i y = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x)));
    const __m256i l = _mm256_add_epi32(_mm256_mullo_epi32(y, scale), offset);
    const int c = x >> kShift;
    const __m256i b = ClampedChannelAvx2(l, _mm256_permutevar8x32_epi32(TermsAvx2<kShift>(bu + c), spread), zero, top);
    const __m256i g = ClampedChannelAvx2(l, _mm256_permutevar8x32_epi32(TermsAvx2<kShift>(guv + c), spread), zero, top);
    const __m256i r = ClampedChannelAvx2(l, _mm256_permutevar8x32_epi32(TermsAvx2<kShift>(rv + c), spread), zero, top);
    const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
    if constexpr (kBytes == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), px);
    } else {
      const __m256i packed = _mm256_shuffle_epi8(px, join);
      uint8_t bytes[32];
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), packed);
      std::memcpy(out + 3 * x, bytes, 12);
      std::memcpy(out + 3 * x + 12, bytes + 16, 12);
    }
  }
  return x;
}

// The chroma terms of a line's samples, 8 at a time; answers the samples it did.
__attribute__((target("avx2"))) int ChromaTermsAvx2(const uint8_t* u, const uint8_t* v, int samples, int* bu, int* guv,
                                                   int* rv) {
  const __m256i half = _mm256_set1_epi32(128);
  const __m256i kbu = _mm256_set1_epi32(kBu), kgu = _mm256_set1_epi32(kGu), kgv = _mm256_set1_epi32(kGv),
                krv = _mm256_set1_epi32(kRv);
  int c = 0;
  for (; c + 8 <= samples; c += 8) {
    const __m256i cu = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + c))), half);
    const __m256i cv = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + c))), half);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bu + c), _mm256_mullo_epi32(cu, kbu));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(guv + c),
                        _mm256_add_epi32(_mm256_mullo_epi32(cu, kgu), _mm256_mullo_epi32(cv, kgv)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rv + c), _mm256_mullo_epi32(cv, krv));
  }
  return c;
}

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

// One line (4:1:1) or line pair (4:2:0) of the planar picture is gathered at a time: each chroma
// sample sums the four values it stands for (two pixel pairs of YUY2 chroma, or four pixels of
// RGB) before it is written. The RGB chroma is linear in the pixels, so it is taken once from the
// summed components of its pixels: the same integers as summing it pixel by pixel.
template <PixelFormat F, bool Is420>
void ToPlanar(const Rows& src, int width, int height, AVFrame* dst) {
  constexpr int kShift = Is420 ? 1 : 2;
  int uSum[dv::kWidth / 2];
  int vSum[dv::kWidth / 2];
  int rSum[dv::kWidth / 2], gSum[dv::kWidth / 2], bSum[dv::kWidth / 2];
  const int chromaWidth = width >> kShift;
  for (int y = 0; y < height; ++y) {
    if (!Is420 || y % 2 == 0) {
      if constexpr (F == PixelFormat::Yuy2) {
        std::memset(uSum, 0, sizeof(int) * size_t(chromaWidth));
        std::memset(vSum, 0, sizeof(int) * size_t(chromaWidth));
      } else {
        std::memset(rSum, 0, sizeof(int) * size_t(chromaWidth));
        std::memset(gSum, 0, sizeof(int) * size_t(chromaWidth));
        std::memset(bSum, 0, sizeof(int) * size_t(chromaWidth));
      }
    }
    const uint8_t* in = src.Row(y);
    uint8_t* luma = dst->data[0] + ptrdiff_t(dst->linesize[0]) * y;
    if constexpr (F == PixelFormat::Yuy2) {
      for (int i = 0; i < width / 2; ++i) {
        luma[2 * i] = in[4 * i];
        luma[2 * i + 1] = in[4 * i + 2];
        uSum[(2 * i) >> kShift] += in[4 * i + 1];
        vSum[(2 * i) >> kShift] += in[4 * i + 3];
      }
    } else {
      constexpr int kBytes = BytesPerPixel(F);
      int x = 0;
#if defined(__x86_64__)
      if (HasAvx2()) x = RgbToLumaAvx2<kBytes, kShift>(in, width, luma, rSum, gSum, bSum);
#endif
      for (; x < width; ++x) {
        const uint8_t* p = in + kBytes * x;
        const int b = p[0], g = p[1], r = p[2];
        luma[x] = uint8_t((kYr * r + kYg * g + kYb * b + (16 << 16) + 32768) >> 16);
        rSum[x >> kShift] += r;
        gSum[x >> kShift] += g;
        bSum[x >> kShift] += b;
      }
    }
    if (Is420 && y % 2 == 0) continue;
    const int cy = Is420 ? y / 2 : y;
    uint8_t* u = dst->data[1] + ptrdiff_t(dst->linesize[1]) * cy;
    uint8_t* v = dst->data[2] + ptrdiff_t(dst->linesize[2]) * cy;
    int i = 0;
#if defined(__x86_64__)
    if constexpr (F != PixelFormat::Yuy2)
      if (HasAvx2()) i = SumsToChromaAvx2(rSum, gSum, bSum, chromaWidth, u, v);
#endif
    for (; i < chromaWidth; ++i) {
      if constexpr (F == PixelFormat::Yuy2) {
        u[i] = uint8_t((uSum[i] + 1) >> 1);
        v[i] = uint8_t((vSum[i] + 1) >> 1);
      } else {
        const int us = kUr * rSum[i] + kUg * gSum[i] + kUb * bSum[i];
        const int vs = kVr * rSum[i] + kVg * gSum[i] + kVb * bSum[i];
        u[i] = uint8_t(Clamp8((us + (128 << 18) + (1 << 17)) >> 18));
        v[i] = uint8_t(Clamp8((vs + (128 << 18) + (1 << 17)) >> 18));
      }
    }
  }
}

// Output line y comes from frame line y, or from line 2y + field of a halved picture; its chroma
// from the chroma line that stands for that frame line.
template <PixelFormat F, bool Is420, bool Halved>
void FromPlanar(const AVFrame* src, int field, const Rows& dst, int width, int height) {
  constexpr int kShift = (Is420 ? 1 : 2) - (Halved ? 1 : 0);
  // The chroma terms of the last chroma line, kept for the second line of a 4:2:0 pair.
  int bu[dv::kWidth / 2 + 8], guv[dv::kWidth / 2 + 8], rv[dv::kWidth / 2 + 8];
  int termsLine = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = Halved ? 2 * y + field : y;
    const int cy = Is420 ? sy / 2 : sy;
    const uint8_t* luma = src->data[0] + ptrdiff_t(src->linesize[0]) * sy;
    const uint8_t* u = src->data[1] + ptrdiff_t(src->linesize[1]) * cy;
    const uint8_t* v = src->data[2] + ptrdiff_t(src->linesize[2]) * cy;
    auto lumaAt = [luma](int x) -> int { return Halved ? (luma[2 * x] + luma[2 * x + 1] + 1) >> 1 : luma[x]; };
    uint8_t* out = dst.Row(y);
    if constexpr (F == PixelFormat::Yuy2) {
      for (int p = 0; p < width / 2; ++p) {
        out[4 * p] = uint8_t(lumaAt(2 * p));
        out[4 * p + 2] = uint8_t(lumaAt(2 * p + 1));
        if constexpr (kShift == 0) {
          out[4 * p + 1] = uint8_t((u[2 * p] + u[2 * p + 1] + 1) >> 1);
          out[4 * p + 3] = uint8_t((v[2 * p] + v[2 * p + 1] + 1) >> 1);
        } else {
          out[4 * p + 1] = u[(2 * p) >> kShift];
          out[4 * p + 3] = v[(2 * p) >> kShift];
        }
      }
    } else {
      // The chroma terms once for the pixels a sample stands for, then a table for the clamp.
      // The chroma terms once per sample; a halved field's luma is the mean of its pixel pairs.
      constexpr int kBytes = BytesPerPixel(F);
      const int samples = width >> kShift;
      if (cy != termsLine) {
        int c = 0;
#if defined(__x86_64__)
        if (HasAvx2()) c = ChromaTermsAvx2(u, v, samples, bu, guv, rv);
#endif
        for (; c < samples; ++c) {
          const int cu = u[c] - 128, cv = v[c] - 128;
          bu[c] = kBu * cu, guv[c] = kGu * cu + kGv * cv, rv[c] = kRv * cv;
        }
        termsLine = cy;
      }
      uint8_t halvedLuma[dv::kWidth / 2];
      const uint8_t* lumaLine = luma;
      if constexpr (Halved) {
        for (int x = 0; x < width; ++x) halvedLuma[x] = uint8_t(lumaAt(x));
        lumaLine = halvedLuma;
      }
      int x = 0;
#if defined(__x86_64__)
      if constexpr (kShift >= 1)
        if (HasAvx2()) x = LumaToRgbAvx2<kBytes, kShift>(lumaLine, bu, guv, rv, width, out);
#endif
      const uint8_t* clamp = ClampTable();
      for (; x < width; ++x) {
        const int l = (lumaLine[x] - 16) * kRgbY + 32768, c = x >> kShift;
        uint8_t* o = out + kBytes * x;
        o[0] = clamp[(l + bu[c]) >> 16];
        o[1] = clamp[(l + guv[c]) >> 16];
        o[2] = clamp[(l + rv[c]) >> 16];
        if constexpr (kBytes == 4) o[3] = 0;
      }
    }
  }
}

#if defined(__SSE2__)
// The whole-frame YUY2 conversions are the codec's hot path: 16 pixels at a time.

void Yuy2ToPlanarSse2(const Rows& src, int width, int height, AVFrame* dst) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  const bool is420 = dst->format == AV_PIX_FMT_YUV420P;
  for (int y = 0; y < height; y += is420 ? 2 : 1) {
    const uint8_t* a = src.Row(y);
    const uint8_t* b = is420 ? src.Row(y + 1) : a;
    uint8_t* lumaA = dst->data[0] + ptrdiff_t(dst->linesize[0]) * y;
    uint8_t* lumaB = lumaA + dst->linesize[0];
    const int cy = is420 ? y / 2 : y;
    uint8_t* u = dst->data[1] + ptrdiff_t(dst->linesize[1]) * cy;
    uint8_t* v = dst->data[2] + ptrdiff_t(dst->linesize[2]) * cy;
    for (int x = 0; x < width; x += 16) {
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaA + x),
                       _mm_packus_epi16(_mm_and_si128(a0, low), _mm_and_si128(a1, low)));
      // U0 V0 U1 V1 ... of the eight pixel pairs
      __m128i chroma = _mm_packus_epi16(_mm_srli_epi16(a0, 8), _mm_srli_epi16(a1, 8));
      if (is420) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaB + x),
                         _mm_packus_epi16(_mm_and_si128(b0, low), _mm_and_si128(b1, low)));
        chroma = _mm_avg_epu8(chroma, _mm_packus_epi16(_mm_srli_epi16(b0, 8), _mm_srli_epi16(b1, 8)));
      }
      __m128i us = _mm_and_si128(chroma, low);   // eight U as 16-bit
      __m128i vs = _mm_srli_epi16(chroma, 8);    // eight V
      if (is420) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), _mm_packus_epi16(us, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_packus_epi16(vs, zero));
        continue;
      }
      // 4:1:1: the average of each two neighbouring pairs.
      us = _mm_avg_epu16(_mm_and_si128(us, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(us, 16));
      vs = _mm_avg_epu16(_mm_and_si128(vs, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(vs, 16));
      const uint32_t u4 = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(us, zero), zero)));
      const uint32_t v4 = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(vs, zero), zero)));
      std::memcpy(u + x / 4, &u4, 4);
      std::memcpy(v + x / 4, &v4, 4);
    }
  }
}

// One output line from its luma line and chroma lines, pixels [x, width) in steps of 16.
void PackYuy2Sse2(const uint8_t* luma, const uint8_t* u, const uint8_t* v, bool is420, int x, int width,
                  uint8_t* out) {
  for (; x < width; x += 16) {
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
    __m128i uv;
    if (is420) {
      uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
    } else {
      uint32_t u4, v4;
      std::memcpy(&u4, u + x / 4, 4);
      std::memcpy(&v4, v + x / 4, 4);
      uv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(u4)), _mm_cvtsi32_si128(int(v4)));
      uv = _mm_unpacklo_epi16(uv, uv);  // each sample for two pairs
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(ys, uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(ys, uv));
  }
}

// The same, 32 pixels at a time where the processor has AVX2; answers the pixels it did.
__attribute__((target("avx2"))) int PackYuy2Avx2(const uint8_t* luma, const uint8_t* u, const uint8_t* v,
                                                 bool is420, int width, uint8_t* out) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + x));
    __m128i lo, hi;  // chroma pairs of pixels 0-15 and 16-31
    if (is420) {
      const __m128i us = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2));
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2));
      lo = _mm_unpacklo_epi8(us, vs);
      hi = _mm_unpackhi_epi8(us, vs);
    } else {
      const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 4)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 4)));
      lo = _mm_unpacklo_epi16(uv, uv);
      hi = _mm_unpackhi_epi16(uv, uv);
    }
    const __m256i uv = _mm256_set_m128i(hi, lo);
    // Unpacking works in 128-bit halves: a holds pixels 0-7 and 16-23, b 8-15 and 24-31.
    const __m256i a = _mm256_unpacklo_epi8(ys, uv);
    const __m256i b = _mm256_unpackhi_epi8(ys, uv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x + 32), _mm256_permute2x128_si256(a, b, 0x31));
  }
  return x;
}

void PlanarToYuy2Sse2(const AVFrame* src, const Rows& dst, int width, int height) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const bool is420 = src->format == AV_PIX_FMT_YUV420P;
  for (int y = 0; y < height; ++y) {
    const int cy = is420 ? y / 2 : y;
    const uint8_t* luma = src->data[0] + ptrdiff_t(src->linesize[0]) * y;
    const uint8_t* u = src->data[1] + ptrdiff_t(src->linesize[1]) * cy;
    const uint8_t* v = src->data[2] + ptrdiff_t(src->linesize[2]) * cy;
    uint8_t* out = dst.Row(y);
    const int done = avx2 ? PackYuy2Avx2(luma, u, v, is420, width, out) : 0;
    PackYuy2Sse2(luma, u, v, is420, done, width, out);
  }
}
#endif

template <PixelFormat F>
void FromPlanarAs(const AVFrame* src, int field, const Rows& dst, int width, int height) {
  const bool is420 = src->format == AV_PIX_FMT_YUV420P;
#if defined(__SSE2__)
  if (F == PixelFormat::Yuy2 && field < 0 && width % 16 == 0) return PlanarToYuy2Sse2(src, dst, width, height);
#endif
  if (field < 0)
    (is420 ? FromPlanar<F, true, false> : FromPlanar<F, false, false>)(src, 0, dst, width, height);
  else
    (is420 ? FromPlanar<F, true, true> : FromPlanar<F, false, true>)(src, field, dst, width, height);
}

template <PixelFormat F>
void ToPlanarAs(const Rows& src, int width, int height, AVFrame* dst) {
#if defined(__SSE2__)
  if (F == PixelFormat::Yuy2 && width % 16 == 0) return Yuy2ToPlanarSse2(src, width, height, dst);
#endif
  (dst->format == AV_PIX_FMT_YUV420P ? ToPlanar<F, true> : ToPlanar<F, false>)(src, width, height, dst);
}

}  // namespace

size_t RowBytes(PixelFormat format, int width) {
  return (size_t(width) * size_t(BytesPerPixel(format)) + 3) & ~size_t(3);
}

std::optional<PictureLayout> ReadPictureHeader(const BITMAPINFOHEADER* header, bool allowHalved) {
  if (!header) return std::nullopt;
  PictureLayout layout{};
  if (header->biSize & SOFTCODEC_FLAGS)
    layout.flags411 = (header->biSize & SOFTCODEC_FLAG_411) != 0;
  else if (header->biSize < sizeof(BITMAPINFOHEADER))
    return std::nullopt;

  if (header->biBitCount == 16 && header->biCompression == MAKEFOURCC('Y', 'U', 'Y', '2'))
    layout.format = PixelFormat::Yuy2;
  else if (header->biBitCount == 24 && header->biCompression == BI_RGB)
    layout.format = PixelFormat::Bgr24;
  else if (header->biBitCount == 32 && header->biCompression == BI_RGB)
    layout.format = PixelFormat::Bgr32;
  else
    return std::nullopt;

  const int64_t lines = header->biHeight < 0 ? -int64_t(header->biHeight) : int64_t(header->biHeight);
  const int width = header->biWidth;
  const auto isLines = [lines](int divisor) {
    return lines == dv::Lines(dv::Standard::Pal) / divisor || lines == dv::Lines(dv::Standard::Ntsc) / divisor;
  };
  if (width == dv::kWidth && isLines(1))
    layout.halved = false;
  else if (allowHalved && width == dv::kWidth / 2 && isLines(2))
    layout.halved = true;
  else
    return std::nullopt;
  layout.width = width;
  layout.height = int(lines);
  const int frameLines = layout.halved ? layout.height * 2 : layout.height;
  layout.standard = frameLines == dv::Lines(dv::Standard::Pal) ? dv::Standard::Pal : dv::Standard::Ntsc;
  // YUV pictures are top-down whatever the sign of the height; only RGB DIBs turn over.
  layout.bottomUp = layout.format != PixelFormat::Yuy2 && header->biHeight > 0;

  const size_t natural = RowBytes(layout.format, layout.width);
  if (header->biSizeImage == 0) {
    layout.pitch = ptrdiff_t(natural);
  } else {
    // A stated image size gives the row pitch; one that is no whole number of rows, or too small
    // for the picture, would make us write past the caller's buffer.
    if (header->biSizeImage % uint32_t(layout.height) != 0) return std::nullopt;
    const size_t pitch = header->biSizeImage / uint32_t(layout.height);
    if (pitch < natural) return std::nullopt;
    layout.pitch = ptrdiff_t(pitch);
  }
  return layout;
}

void PictureToPlanar(PixelFormat format, const Rows& src, int width, int height, AVFrame* dst) {
  switch (format) {
    case PixelFormat::Yuy2: return ToPlanarAs<PixelFormat::Yuy2>(src, width, height, dst);
    case PixelFormat::Bgr24: return ToPlanarAs<PixelFormat::Bgr24>(src, width, height, dst);
    case PixelFormat::Bgr32: return ToPlanarAs<PixelFormat::Bgr32>(src, width, height, dst);
  }
}

void PlanarToPicture(const AVFrame* src, int field, PixelFormat format, const Rows& dst, int width, int height) {
  switch (format) {
    case PixelFormat::Yuy2: return FromPlanarAs<PixelFormat::Yuy2>(src, field, dst, width, height);
    case PixelFormat::Bgr24: return FromPlanarAs<PixelFormat::Bgr24>(src, field, dst, width, height);
    case PixelFormat::Bgr32: return FromPlanarAs<PixelFormat::Bgr32>(src, field, dst, width, height);
  }
}

void DoubleField(const Rows& rows, int height, size_t rowBytes, bool firstField) {
  for (int y = 0; y + 1 < height; y += 2) {
    if (firstField)
      std::memcpy(rows.Row(y + 1), rows.Row(y), rowBytes);
    else
      std::memcpy(rows.Row(y), rows.Row(y + 1), rowBytes);
  }
}

}  // namespace softcodec
