// Scanline rasterizer. Each triangle is set up in floating point (edge
// walking plus attribute gradients), then every covered run of pixels in a
// row is handed to one of a table of span functions specialised on the
// sampler, the colour source and the blend, stepping in fixed point.
#include "platform/raster_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LK_RASTER_AVX2 1
#endif
#include <atomic>

namespace platform {
namespace {

enum Sampler { kSampleNone, kSampleCopy, kSamplePoint, kSamplePointClamp, kSampleBilinear, kSampleBilinearClamp,
               kSamplerCount };
enum ColorSource { kColorWhite, kColorConst, kColorGouraud, kColorCount };
// Blend ops: the five modes, then the two coverage variants.
enum BlendOp { kOpNormal, kOpOpaque, kOpAdd, kOpSub, kOpMul, kOpCoverNormal, kOpCoverAdd, kOpCount };

struct SpanCtx {
  const uint32_t* tex = nullptr;
  int pitch = 0, texW = 0, texH = 0;
  int32_t u = 0, v = 0, du = 0, dv = 0;  // 16.16 texel units
  uint32_t color = 0xFFFFFFFFu;
  int32_t ca = 0, cr = 0, cg = 0, cb = 0, dca = 0, dcr = 0, dcg = 0, dcb = 0;  // 8.16
};

constexpr uint32_t kLane = 0x00FF00FFu;

// x * y / 255 rounded, for 0..255 operands.
inline uint32_t MulDiv255(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Each channel of p multiplied by f/255.
inline uint32_t Scale(uint32_t p, uint32_t f) {
  uint32_t rb = (p & kLane) * f + 0x00800080u;
  rb = ((rb + ((rb >> 8) & kLane)) >> 8) & kLane;
  uint32_t ag = ((p >> 8) & kLane) * f + 0x00800080u;
  ag = (ag + ((ag >> 8) & kLane)) & ~kLane;
  return rb | ag;
}

// s·a + d·(255 − a), per channel, over 255.
inline uint32_t Lerp(uint32_t d, uint32_t s, uint32_t a) {
  uint32_t ia = 255 - a;
  uint32_t rb = (s & kLane) * a + (d & kLane) * ia + 0x00800080u;
  rb = ((rb + ((rb >> 8) & kLane)) >> 8) & kLane;
  uint32_t ag = ((s >> 8) & kLane) * a + ((d >> 8) & kLane) * ia + 0x00800080u;
  ag = (ag + ((ag >> 8) & kLane)) & ~kLane;
  return rb | ag;
}

// Per-channel saturating sum.
inline uint32_t AddSat(uint32_t d, uint32_t s) {
  uint32_t rb = (d & kLane) + (s & kLane);
  uint32_t m = rb & 0x01000100u;
  rb = (rb | (m - (m >> 8))) & kLane;
  uint32_t ag = ((d >> 8) & kLane) + ((s >> 8) & kLane);
  m = ag & 0x01000100u;
  ag = (ag | (m - (m >> 8))) & kLane;
  return rb | (ag << 8);
}

// Per-channel product over 255.
inline uint32_t Modulate(uint32_t p, uint32_t c) {
  return MulDiv255(p >> 24, c >> 24) << 24 | MulDiv255((p >> 16) & 0xFF, (c >> 16) & 0xFF) << 16 |
         MulDiv255((p >> 8) & 0xFF, (c >> 8) & 0xFF) << 8 | MulDiv255(p & 0xFF, c & 0xFF);
}

template <int B>
inline uint32_t Blend(uint32_t d, uint32_t s) {
  uint32_t a = s >> 24;
  if constexpr (B == kOpOpaque) {
    return s | 0xFF000000u;
  } else {
    // The alpha test: fully transparent source pixels leave the target alone.
    if (a == 0) return d;
    if constexpr (B == kOpNormal) {
      return a == 255 ? s : Lerp(d, s, a);
    } else if constexpr (B == kOpAdd) {
      return AddSat(d, Scale(s, a));
    } else if constexpr (B == kOpSub) {
      return Modulate(d, ~s);
    } else if constexpr (B == kOpMul) {
      return Modulate(d, s);
    } else if constexpr (B == kOpCoverNormal) {
      uint32_t cover = std::min<uint32_t>(255, (d >> 24) + a);
      return (Lerp(d, s, a) & 0x00FFFFFFu) | cover << 24;
    } else {  // kOpCoverAdd
      return AddSat(d, s);
    }
  }
}

// --- Additive rows: an untinted straight-alpha image added one texel per
// pixel, dst = sat(dst + src·a/255) per channel (alpha included), the most
// common particle and light effect. The SSE2 and AVX2 forms compute the same
// bits as Blend<kOpAdd>: (t + (t >> 8)) >> 8 with t = c·a + 128 equals (t·257) >> 16,
// which is one high-half multiply in 16-bit lanes.

#if defined(__SSE2__)
// Four pixels: every channel times its pixel's alpha over 255, added with
// saturation to four target pixels.
inline __m128i AddScaled4(__m128i dst, __m128i src) {
  const __m128i lane = _mm_set1_epi32(0x00FF00FF), round = _mm_set1_epi16(128), div = _mm_set1_epi16(257);
  __m128i rb = _mm_and_si128(src, lane);  // blue, red in 16-bit lanes
  __m128i ag = _mm_srli_epi16(src, 8);    // green, alpha
  __m128i aa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ag, 0xF5), 0xF5);
  rb = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(rb, aa), round), div);
  ag = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(ag, aa), round), div);
  return _mm_adds_epu8(dst, _mm_or_si128(rb, _mm_slli_epi16(ag, 8)));
}

// Eight pixels: two independent four-pixel sums and half the loop control
// per pixel.
inline void AddScaled8(uint32_t* d, const uint32_t* s) {
  __m128i* dp = reinterpret_cast<__m128i*>(d);
  const __m128i* sp = reinterpret_cast<const __m128i*>(s);
  __m128i lo = AddScaled4(_mm_loadu_si128(dp), _mm_loadu_si128(sp));
  __m128i hi = AddScaled4(_mm_loadu_si128(dp + 1), _mm_loadu_si128(sp + 1));
  _mm_storeu_si128(dp, lo);
  _mm_storeu_si128(dp + 1, hi);
}

void AddRowsSse2(uint32_t* d, ptrdiff_t dPitch, const uint32_t* s, ptrdiff_t sPitch, int n, int rows) {
  if ((n & 7) == 0) {
    // Widths of whole steps (most sprites): rows with no ends to handle.
    for (; rows > 0; --rows, d += dPitch, s += sPitch)
      for (int i = 0; i < n; i += 8) AddScaled8(d + i, s + i);
    return;
  }
  for (int r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
    int i = 0;
    for (; i + 8 <= n; i += 8) AddScaled8(d + i, s + i);
    if (i + 4 <= n) {
      __m128i* dp = reinterpret_cast<__m128i*>(d + i);
      _mm_storeu_si128(dp, AddScaled4(_mm_loadu_si128(dp), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
      i += 4;
    }
    for (; i < n; ++i) d[i] = AddSat(d[i], Scale(s[i], s[i] >> 24));
  }
}
#endif

#if defined(LK_RASTER_AVX2)
// Eight pixels at a time; the alpha byte is spread over both 16-bit lanes
// of its pixel with one byte shuffle.
__attribute__((target("avx2"))) void AddRowsAvx2(uint32_t* d, ptrdiff_t dPitch, const uint32_t* s,
                                                 ptrdiff_t sPitch, int n, int rows) {
  const __m256i lane = _mm256_set1_epi32(0x00FF00FF), round = _mm256_set1_epi16(128),
                div = _mm256_set1_epi16(257);
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                          3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  for (int r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      __m256i aa = _mm256_shuffle_epi8(px, spread);
      __m256i rb = _mm256_and_si256(px, lane);
      __m256i ag = _mm256_srli_epi16(px, 8);
      rb = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(rb, aa), round), div);
      ag = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(ag, aa), round), div);
      __m256i* dp = reinterpret_cast<__m256i*>(d + i);
      _mm256_storeu_si256(dp, _mm256_adds_epu8(_mm256_loadu_si256(dp), _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8))));
    }
    if (i + 4 <= n) {
      __m128i* dp = reinterpret_cast<__m128i*>(d + i);
      _mm_storeu_si128(dp, AddScaled4(_mm_loadu_si128(dp), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
      i += 4;
    }
    for (; i < n; ++i) d[i] = AddSat(d[i], Scale(s[i], s[i] >> 24));
  }
}
#endif

// --- Opaque rows: an image without alpha drawn untinted at one texel per
// pixel. Opaque blending stores each texel with its alpha byte set, as the
// plain loop does; normal blending stores the texels whose alpha byte is 255
// (for an image without alpha, all of them once quantized) and blends any
// other exactly as Blend<kOpNormal>, so the stored alpha byte never matters.

#if defined(__SSE2__)
template <bool kOver>
inline void OpaquePixel(uint32_t& d, uint32_t s) {
  d = kOver ? Blend<kOpNormal>(d, s) : s | 0xFF000000u;
}

template <bool kOver>
void OpaqueRowsSse2(uint32_t* d, ptrdiff_t dPitch, const uint32_t* s, ptrdiff_t sPitch, int n, int rows) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (int r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
    // Up to three pixels one at a time, so that the target's stores are aligned.
    int i = 0, head = std::min(n, int((0u - uint32_t(reinterpret_cast<uintptr_t>(d) >> 2)) & 3u));
    for (; i < head; ++i) OpaquePixel<kOver>(d[i], s[i]);
    for (; i + 16 <= n; i += 16) {
      const __m128i* sp = reinterpret_cast<const __m128i*>(s + i);
      __m128i* dp = reinterpret_cast<__m128i*>(d + i);
      __m128i p0 = _mm_loadu_si128(sp), p1 = _mm_loadu_si128(sp + 1), p2 = _mm_loadu_si128(sp + 2),
              p3 = _mm_loadu_si128(sp + 3);
      if constexpr (kOver) {
        __m128i all = _mm_and_si128(_mm_and_si128(p0, p1), _mm_and_si128(p2, p3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) != 0xFFFF) {
          for (int k = 0; k < 16; ++k) OpaquePixel<kOver>(d[i + k], s[i + k]);
          continue;
        }
      } else {
        p0 = _mm_or_si128(p0, alpha), p1 = _mm_or_si128(p1, alpha);
        p2 = _mm_or_si128(p2, alpha), p3 = _mm_or_si128(p3, alpha);
      }
      _mm_store_si128(dp, p0);
      _mm_store_si128(dp + 1, p1);
      _mm_store_si128(dp + 2, p2);
      _mm_store_si128(dp + 3, p3);
    }
    for (; i + 4 <= n; i += 4) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if constexpr (kOver) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alpha), alpha)) != 0xFFFF) {
          for (int k = 0; k < 4; ++k) OpaquePixel<kOver>(d[i + k], s[i + k]);
          continue;
        }
      } else {
        p = _mm_or_si128(p, alpha);
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i), p);
    }
    for (; i < n; ++i) OpaquePixel<kOver>(d[i], s[i]);
  }
}
#endif

#if defined(LK_RASTER_AVX2)
// The same, 32 pixels per step with 32-byte aligned stores.
template <bool kOver>
__attribute__((target("avx2"))) void OpaqueRowsAvx2(uint32_t* d, ptrdiff_t dPitch, const uint32_t* s,
                                                    ptrdiff_t sPitch, int n, int rows) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  for (int r = 0; r < rows; ++r, d += dPitch, s += sPitch) {
    int i = 0, head = std::min(n, int((0u - uint32_t(reinterpret_cast<uintptr_t>(d) >> 2)) & 7u));
    for (; i < head; ++i) OpaquePixel<kOver>(d[i], s[i]);
    for (; i + 32 <= n; i += 32) {
      const __m256i* sp = reinterpret_cast<const __m256i*>(s + i);
      __m256i* dp = reinterpret_cast<__m256i*>(d + i);
      __m256i p0 = _mm256_loadu_si256(sp), p1 = _mm256_loadu_si256(sp + 1), p2 = _mm256_loadu_si256(sp + 2),
              p3 = _mm256_loadu_si256(sp + 3);
      if constexpr (kOver) {
        __m256i all = _mm256_and_si256(_mm256_and_si256(p0, p1), _mm256_and_si256(p2, p3));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) != -1) {
          for (int k = 0; k < 32; ++k) OpaquePixel<kOver>(d[i + k], s[i + k]);
          continue;
        }
      } else {
        p0 = _mm256_or_si256(p0, alpha), p1 = _mm256_or_si256(p1, alpha);
        p2 = _mm256_or_si256(p2, alpha), p3 = _mm256_or_si256(p3, alpha);
      }
      _mm256_store_si256(dp, p0);
      _mm256_store_si256(dp + 1, p1);
      _mm256_store_si256(dp + 2, p2);
      _mm256_store_si256(dp + 3, p3);
    }
    // The rest, fewer than 32 pixels, as the SSE2 form does it.
    OpaqueRowsSse2<kOver>(d + i, 0, s + i, 0, n - i, 1);
  }
}
#endif

// Whole rows of one texel per pixel: `rows` rows of `n` pixels, the target
// and the image stepping by their own pitches.
using RowsFn = void (*)(uint32_t*, ptrdiff_t, const uint32_t*, ptrdiff_t, int, int);

// The row functions of one vector level; null members (all of them without
// vector instructions) leave the callers to the per-pixel span loops.
struct RowFns {
  RowsFn add = nullptr;         // additive, untinted
  RowsFn opaque = nullptr;      // opaque blending, untinted
  RowsFn opaqueOver = nullptr;  // normal blending of an image without alpha, untinted
};

constexpr RowFns kRowFns[] = {
    {},
#if defined(__SSE2__)
    {&AddRowsSse2, &OpaqueRowsSse2<false>, &OpaqueRowsSse2<true>},
#else
    {},
#endif
#if defined(LK_RASTER_AVX2)
    {&AddRowsAvx2, &OpaqueRowsAvx2<false>, &OpaqueRowsAvx2<true>},
#else
    {},
#endif
};

// The vector level in use, -1 until first chosen from what the processor
// offers; RasterUseSimd changes it.
std::atomic<int> gSimd{-1};

inline RasterSimd SimdInUse() {
  int level = gSimd.load(std::memory_order_relaxed);
  return level < 0 ? RasterUseSimd(RasterSimdSupported()) : RasterSimd(level);
}

inline const RowFns& RowsInUse() { return kRowFns[int(SimdInUse())]; }

inline int32_t ClampI(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

template <int S>
inline uint32_t Fetch(const SpanCtx& c) {
  if constexpr (S == kSamplePoint) {
    return c.tex[(c.v >> 16) * c.pitch + (c.u >> 16)];
  } else if constexpr (S == kSamplePointClamp) {
    return c.tex[ClampI(c.v >> 16, 0, c.texH - 1) * c.pitch + ClampI(c.u >> 16, 0, c.texW - 1)];
  } else {
    int32_t x0 = c.u >> 16, y0 = c.v >> 16;
    uint32_t fx = (c.u >> 8) & 0xFF, fy = (c.v >> 8) & 0xFF;
    const uint32_t *r0, *r1;
    int32_t xa, xb;
    if constexpr (S == kSampleBilinear) {
      r0 = c.tex + y0 * c.pitch;
      r1 = r0 + c.pitch;
      xa = x0;
      xb = x0 + 1;
    } else {
      r0 = c.tex + ClampI(y0, 0, c.texH - 1) * c.pitch;
      r1 = c.tex + ClampI(y0 + 1, 0, c.texH - 1) * c.pitch;
      xa = ClampI(x0, 0, c.texW - 1);
      xb = ClampI(x0 + 1, 0, c.texW - 1);
    }
    uint32_t p00 = r0[xa], p01 = r0[xb], p10 = r1[xa], p11 = r1[xb];
    uint32_t w11 = (fx * fy) >> 8;
    uint32_t w01 = (fx * (256 - fy)) >> 8;
    uint32_t w10 = ((256 - fx) * fy) >> 8;
    uint32_t w00 = 256 - w01 - w10 - w11;
    uint32_t rb = (p00 & kLane) * w00 + (p01 & kLane) * w01 + (p10 & kLane) * w10 + (p11 & kLane) * w11;
    uint32_t ag = ((p00 >> 8) & kLane) * w00 + ((p01 >> 8) & kLane) * w01 + ((p10 >> 8) & kLane) * w10 +
                  ((p11 >> 8) & kLane) * w11;
    return ((rb >> 8) & kLane) | (ag & ~kLane);
  }
}

#if defined(__SSE2__)
// One bilinear sample with both texel pairs in the texture (the
// kSampleBilinear case of Fetch), as four 16-bit channels in the low half.
// The weights sum to 256, so every weighted sum fits a 16-bit lane.
__attribute__((always_inline)) inline __m128i BilinearTexel(const uint32_t* tex, int pitch, int32_t u, int32_t v) {
  const __m128i zero = _mm_setzero_si128();
  const uint32_t* r0 = tex + ptrdiff_t(v >> 16) * pitch + (u >> 16);
  uint32_t fx = (u >> 8) & 0xFF, fy = (v >> 8) & 0xFF;
  uint32_t w11 = (fx * fy) >> 8;
  uint32_t w01 = (fx * (256 - fy)) >> 8;
  uint32_t w10 = ((256 - fx) * fy) >> 8;
  uint32_t w00 = 256 - w01 - w10 - w11;
  __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
  __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pitch)), zero);
  __m128i wt = _mm_cvtsi32_si128(int(w00 | w01 << 16)), wb = _mm_cvtsi32_si128(int(w10 | w11 << 16));
  wt = _mm_unpacklo_epi16(wt, wt);
  wb = _mm_unpacklo_epi16(wb, wb);
  wt = _mm_unpacklo_epi32(wt, wt);  // w00 ×4, w01 ×4
  wb = _mm_unpacklo_epi32(wb, wb);  // w10 ×4, w11 ×4
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wt), _mm_mullo_epi16(bottom, wb));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
}

// Two pixels in 16-bit lanes: the source (tinted by `color` unless white)
// blended over the target by its alpha, as Modulate and Blend<kOpNormal>.
// Alpha 0 and 255 need no special case: the blend then gives d and s exactly.
template <int C>
inline __m128i BlendNormal2(__m128i dst16, __m128i src16, __m128i color16) {
  const __m128i round = _mm_set1_epi16(128), div = _mm_set1_epi16(257), full = _mm_set1_epi16(255);
  if constexpr (C == kColorConst)
    src16 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(src16, color16), round), div);
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src16, 0xFF), 0xFF);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(src16, a), _mm_mullo_epi16(dst16, _mm_sub_epi16(full, a)));
  return _mm_mulhi_epu16(_mm_add_epi16(t, round), div);
}

// The bilinear span blended normally, two pixels per step.
template <int C>
void BilinearNormalSse2(uint32_t* d, int n, SpanCtx& c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i color16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c.color)), zero);
  color16 = _mm_unpacklo_epi64(color16, color16);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128i s0 = BilinearTexel(c.tex, c.pitch, c.u, c.v);
    __m128i s1 = BilinearTexel(c.tex, c.pitch, c.u + c.du, c.v + c.dv);
    c.u += 2 * c.du;
    c.v += 2 * c.dv;
    __m128i* dp = reinterpret_cast<__m128i*>(d + i);
    __m128i out = BlendNormal2<C>(_mm_unpacklo_epi8(_mm_loadl_epi64(dp), zero), _mm_unpacklo_epi64(s0, s1), color16);
    _mm_storel_epi64(dp, _mm_packus_epi16(out, out));
  }
  if (i < n) {
    __m128i s0 = BilinearTexel(c.tex, c.pitch, c.u, c.v);
    c.u += c.du;
    c.v += c.dv;
    __m128i out = BlendNormal2<C>(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d[i])), zero), s0, color16);
    d[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
  }
}
#endif

template <int S, int C, int B>
void Span(uint32_t* d, int n, SpanCtx& c) {
#if defined(__SSE2__)
  if constexpr (S == kSampleBilinear && (C == kColorWhite || C == kColorConst) && B == kOpNormal) {
    if (SimdInUse() >= RasterSimd::kSse2) {
      BilinearNormalSse2<C>(d, n, c);
      return;
    }
  }
#endif
  if constexpr (S == kSampleCopy) {
    const uint32_t* src = c.tex + (c.v >> 16) * c.pitch + (c.u >> 16);
    if constexpr (C == kColorWhite && B == kOpOpaque) {
      if (RowsFn rowsFn = RowsInUse().opaque) {
        rowsFn(d, 0, src, 0, n, 1);
        return;
      }
    }
    if constexpr (C == kColorWhite && B == kOpAdd) {
      if (RowsFn rowsFn = RowsInUse().add) {
        rowsFn(d, 0, src, 0, n, 1);
        return;
      }
    }
    for (int i = 0; i < n; ++i) {
      uint32_t s = src[i];
      if constexpr (C == kColorConst) s = Modulate(s, c.color);
      if constexpr (C == kColorGouraud) {
        uint32_t g = uint32_t(c.ca >> 16) << 24 | uint32_t(c.cr >> 16) << 16 | uint32_t(c.cg >> 16) << 8 |
                     uint32_t(c.cb >> 16);
        s = Modulate(s, g);
        c.ca += c.dca, c.cr += c.dcr, c.cg += c.dcg, c.cb += c.dcb;
      }
      d[i] = Blend<B>(d[i], s);
    }
    return;
  } else {
    for (int i = 0; i < n; ++i) {
      uint32_t s;
      uint32_t g = c.color;
      if constexpr (C == kColorGouraud) {
        g = uint32_t(c.ca >> 16) << 24 | uint32_t(c.cr >> 16) << 16 | uint32_t(c.cg >> 16) << 8 |
            uint32_t(c.cb >> 16);
        c.ca += c.dca, c.cr += c.dcr, c.cg += c.dcg, c.cb += c.dcb;
      }
      if constexpr (S == kSampleNone) {
        s = g;
      } else {
        s = Fetch<S>(c);
        c.u += c.du;
        c.v += c.dv;
        if constexpr (C != kColorWhite) s = Modulate(s, g);
      }
      d[i] = Blend<B>(d[i], s);
    }
  }
}

using SpanFn = void (*)(uint32_t*, int, SpanCtx&);

template <int S, int C, int B>
constexpr SpanFn Entry() {
  return &Span<S, C, B>;
}

struct SpanTable {
  SpanFn fn[kSamplerCount][kColorCount][kOpCount];
  template <int S, int C, int... Bs>
  constexpr void FillB(std::integer_sequence<int, Bs...>) {
    ((fn[S][C][Bs] = Entry<S, C, Bs>()), ...);
  }
  template <int S, int... Cs>
  constexpr void FillC(std::integer_sequence<int, Cs...>) {
    (FillB<S, Cs>(std::make_integer_sequence<int, kOpCount>{}), ...);
  }
  template <int... Ss>
  constexpr void FillS(std::integer_sequence<int, Ss...>) {
    (FillC<Ss>(std::make_integer_sequence<int, kColorCount>{}), ...);
  }
  constexpr SpanTable() : fn{} { FillS(std::make_integer_sequence<int, kSamplerCount>{}); }
};
constexpr SpanTable kSpans;

int BlendOpOf(const RasterState& st) {
  int b = (st.blend >= 0 && st.blend <= 4) ? st.blend : kRasterBlendNormal;
  if (st.coverage) {
    if (b == kRasterBlendNormal) return kOpCoverNormal;
    if (b == kRasterBlendSubtractive && st.newSubtractive) return kOpCoverAdd;
  }
  return b;
}

inline bool Finite(float v) { return std::isfinite(v); }

struct Attr {
  float u, v, a, r, g, b;
};

uint32_t ChannelOf(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Narrows [first, last) to the steps i whose fixed-point coordinate
// x + dx·i has its integer part within [lo, hi].
void StepsWithin(int32_t x, int32_t dx, int lo, int hi, int& first, int& last) {
  int64_t low = int64_t(lo) * 65536 - x, high = int64_t(hi) * 65536 + 65535 - x;  // bounds on dx·i
  if (dx == 0) {
    if (low > 0 || high < 0) last = first;
    return;
  }
  if (dx < 0) {
    std::swap(low, high);
    low = -low, high = -high, dx = -dx;
  }
  // low <= dx·i <= high
  int64_t from = -FloorDiv(-low, dx), to = FloorDiv(high, dx) + 1;
  first = int(std::clamp<int64_t>(std::max<int64_t>(first, from), 0, last));
  last = int(std::clamp<int64_t>(std::min<int64_t>(last, to), first, last));
}

// Largest magnitude of a 16.16 texel coordinate the fixed-point spans use.
constexpr float kFixedLimit = 16384.0f;

// Floor and ceiling of values known to lie within ±2^30. On the SSE2
// baseline std::floor and std::ceil are library calls, and a small quad's
// set-up needs several of them.
inline double FloorSmall(double x) {
  double t = double(int32_t(x));
  return t > x ? t - 1.0 : t;
}
inline double CeilSmall(double x) {
  double t = double(int32_t(x));
  return t < x ? t + 1.0 : t;
}

// The state's clip rectangle within the target (Intersect, inlined for the
// per-quad path).
inline RasterRect ClipOf(const RasterState& st, const Surface& target) {
  RasterRect r{std::max(st.clip.left, 0), std::max(st.clip.top, 0), std::min(st.clip.right, target.Width()),
               std::min(st.clip.bottom, target.Height())};
  return r.Empty() ? RasterRect{} : r;
}

}  // namespace

RasterSimd RasterSimdSupported() {
#if defined(LK_RASTER_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return RasterSimd::kAvx2;
#endif
#if defined(__SSE2__)
  return RasterSimd::kSse2;
#else
  return RasterSimd::kNone;
#endif
}

RasterSimd RasterUseSimd(RasterSimd level) {
  level = std::clamp(level, RasterSimd::kNone, RasterSimdSupported());
  gSimd.store(int(level), std::memory_order_relaxed);
  return level;
}

void RasterTriangle(Surface& target, const RasterState& st, const RasterVertex& A, const RasterVertex& B,
                    const RasterVertex& C) {
  const RasterVertex* vs[3] = {&A, &B, &C};
  float px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = vs[i]->x + st.offsetX;
    py[i] = vs[i]->y + st.offsetY;
    if (!Finite(px[i]) || !Finite(py[i]) || std::fabs(px[i]) > 1e7f || std::fabs(py[i]) > 1e7f) return;
  }
  double area = double(px[1] - px[0]) * (py[2] - py[0]) - double(px[2] - px[0]) * (py[1] - py[0]);
  if (area == 0.0 || !std::isfinite(area)) return;
  if (st.cull == RasterCull::kClockwise && area > 0) return;
  if (st.cull == RasterCull::kCounterClockwise && area < 0) return;

  RasterRect clip = Intersect(st.clip, target.Bounds());
  if (clip.Empty()) return;

  const Surface* tex = st.texture;
  if (tex && (tex->Width() <= 0 || tex->Height() <= 0)) return;
  float tw = tex ? float(tex->Width()) : 0.0f, th = tex ? float(tex->Height()) : 0.0f;

  Attr at[3];
  for (int i = 0; i < 3; ++i) {
    uint32_t d = vs[i]->diffuse;
    at[i] = {vs[i]->u * tw, vs[i]->v * th, float(ChannelOf(d, 24)), float(ChannelOf(d, 16)),
             float(ChannelOf(d, 8)), float(ChannelOf(d, 0))};
    if (tex && (!Finite(at[i].u) || !Finite(at[i].v))) return;
  }
  // Gradients of an attribute over x and y.
  auto grad = [&](float Attr::*m, double& ddx, double& ddy) {
    double a0 = at[0].*m, a1 = at[1].*m, a2 = at[2].*m;
    ddx = ((a1 - a0) * (py[2] - py[0]) - (a2 - a0) * (py[1] - py[0])) / area;
    ddy = ((a2 - a0) * (px[1] - px[0]) - (a1 - a0) * (px[2] - px[0])) / area;
  };
  double dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  if (tex) {
    grad(&Attr::u, dudx, dudy);
    grad(&Attr::v, dvdx, dvdy);
  }
  bool sameColor = A.diffuse == B.diffuse && A.diffuse == C.diffuse;
  int colorSource = sameColor ? (A.diffuse == 0xFFFFFFFFu ? kColorWhite : kColorConst) : kColorGouraud;
  if (!tex && colorSource == kColorWhite) colorSource = kColorConst;
  double dcx[4] = {}, dcy[4] = {};
  if (colorSource == kColorGouraud) {
    grad(&Attr::a, dcx[0], dcy[0]);
    grad(&Attr::r, dcx[1], dcy[1]);
    grad(&Attr::g, dcx[2], dcy[2]);
    grad(&Attr::b, dcx[3], dcy[3]);
  }
  const int op = BlendOpOf(st);
  const bool oneToOne = tex && std::fabs(dudx - 1.0) < 1e-5 && std::fabs(dvdy - 1.0) < 1e-5 &&
                        std::fabs(dudy) < 1e-5 && std::fabs(dvdx) < 1e-5;

  // Sort by y.
  int o[3] = {0, 1, 2};
  std::sort(o, o + 3, [&](int a, int b) { return py[a] < py[b]; });
  float x0 = px[o[0]], y0 = py[o[0]], x1 = px[o[1]], y1 = py[o[1]], x2 = px[o[2]], y2 = py[o[2]];
  int yStart = int(std::max<float>(std::ceil(y0), float(clip.top)));
  int yEnd = int(std::min<float>(std::ceil(y2), float(clip.bottom)));
  if (yStart >= yEnd) return;
  double longSlope = (x2 - x0) / double(y2 - y0);

  SpanCtx ctx;
  if (tex) {
    ctx.tex = tex->Pixels();
    ctx.pitch = tex->Pitch();
    ctx.texW = tex->Width();
    ctx.texH = tex->Height();
  }
  ctx.color = A.diffuse;
  const double refX = px[0], refY = py[0];

  for (int y = yStart; y < yEnd; ++y) {
    double xl = x0 + (y - y0) * longSlope, xr;
    if (y < y1) {
      xr = x0 + (y - y0) * ((x1 - x0) / double(y1 - y0));
    } else {
      if (y2 == y1) continue;
      xr = x1 + (y - y1) * ((x2 - x1) / double(y2 - y1));
    }
    if (xl > xr) std::swap(xl, xr);
    double fl = std::max<double>(std::ceil(xl), clip.left);
    double fr = std::min<double>(std::ceil(xr), clip.right);
    if (!(fl < fr)) continue;
    int xs = int(fl), xe = int(fr), n = xe - xs;
    uint32_t* dst = target.Row(y) + xs;

    double ox = xs - refX, oy = y - refY;
    int sampler = kSampleNone;
    int safeFirst = n, safeLast = n;  // pixels sampled without clamping in a clamped row
    if (tex) {
      double U = at[0].u + dudx * ox + dudy * oy;
      double V = at[0].v + dvdx * ox + dvdy * oy;
      double Uend = U + dudx * (n - 1), Vend = V + dvdx * (n - 1);
      bool fits = std::fabs(U) < kFixedLimit && std::fabs(V) < kFixedLimit && std::fabs(Uend) < kFixedLimit &&
                  std::fabs(Vend) < kFixedLimit;
      if (!fits) {
        // Coordinates far outside the texture: one pixel at a time, each
        // clamped to the texture before fixed-point conversion.
        for (int i = 0; i < n; ++i) {
          double ui = std::clamp(U + dudx * i, -2.0, double(tw) + 2.0);
          double vi = std::clamp(V + dvdx * i, -2.0, double(th) + 2.0);
          if (st.bilinear) ui -= 0.5, vi -= 0.5;
          SpanCtx one = ctx;
          one.u = int32_t(std::floor(ui * 65536.0));
          one.v = int32_t(std::floor(vi * 65536.0));
          if (colorSource == kColorGouraud) {
            double cx = ox + i;
            auto chan = [&](int k, float Attr::*m) {
              return uint32_t(std::clamp(at[0].*m + dcx[k] * cx + dcy[k] * oy, 0.0, 255.0) + 0.5);
            };
            one.color = chan(0, &Attr::a) << 24 | chan(1, &Attr::r) << 16 | chan(2, &Attr::g) << 8 |
                        chan(3, &Attr::b);
          }
          int src = colorSource == kColorGouraud ? kColorConst : colorSource;
          kSpans.fn[st.bilinear ? kSampleBilinearClamp : kSamplePointClamp][src][op](dst + i, 1, one);
        }
        continue;
      }
      double fu = U - std::floor(U), fv = V - std::floor(V);
      if (oneToOne && std::fabs(fu - 0.5) < 1.0 / 512 && std::fabs(fv - 0.5) < 1.0 / 512 && U >= 0 && V >= 0 &&
          std::floor(Uend) < tw && std::floor(V) < th) {
        sampler = kSampleCopy;
        ctx.u = int32_t(std::floor(U)) << 16;
        ctx.v = int32_t(std::floor(V)) << 16;
      } else {
        if (st.bilinear) U -= 0.5, V -= 0.5, Uend -= 0.5, Vend -= 0.5;
        ctx.u = int32_t(std::floor(U * 65536.0));
        ctx.v = int32_t(std::floor(V * 65536.0));
        ctx.du = int32_t(std::floor(dudx * 65536.0 + 0.5));
        ctx.dv = int32_t(std::floor(dvdx * 65536.0 + 0.5));
        int32_t ue = ctx.u + ctx.du * (n - 1), ve = ctx.v + ctx.dv * (n - 1);
        int32_t umin = std::min(ctx.u, ue) >> 16, umax = std::max(ctx.u, ue) >> 16;
        int32_t vmin = std::min(ctx.v, ve) >> 16, vmax = std::max(ctx.v, ve) >> 16;
        int lastX = ctx.texW - (st.bilinear ? 2 : 1), lastY = ctx.texH - (st.bilinear ? 2 : 1);
        bool safe = umin >= 0 && vmin >= 0 && umax <= lastX && vmax <= lastY;
        sampler = st.bilinear ? (safe ? kSampleBilinear : kSampleBilinearClamp)
                              : (safe ? kSamplePoint : kSamplePointClamp);
        if (!safe && st.bilinear && SimdInUse() >= RasterSimd::kSse2) {
          // Rows of a rotated or scaled image touch its edges only at their
          // ends: the pixels between sample without clamping, which the
          // vector span does.
          safeFirst = 0;
          StepsWithin(ctx.u, ctx.du, 0, lastX, safeFirst, safeLast);
          StepsWithin(ctx.v, ctx.dv, 0, lastY, safeFirst, safeLast);
          if (safeLast - safeFirst < 4) safeFirst = safeLast = n;
        }
      }
    }
    if (colorSource == kColorGouraud) {
      // Channel values at both ends, clamped, stepped linearly between.
      auto setup = [&](int k, float Attr::*m, int32_t& start, int32_t& step) {
        double c0 = std::clamp(at[0].*m + dcx[k] * ox + dcy[k] * oy, 0.0, 255.0);
        double c1 = std::clamp(at[0].*m + dcx[k] * (ox + n - 1) + dcy[k] * oy, 0.0, 255.0);
        start = int32_t(c0 * 65536.0);
        step = n > 1 ? int32_t((c1 - c0) * 65536.0 / (n - 1)) : 0;
      };
      setup(0, &Attr::a, ctx.ca, ctx.dca);
      setup(1, &Attr::r, ctx.cr, ctx.dcr);
      setup(2, &Attr::g, ctx.cg, ctx.dcg);
      setup(3, &Attr::b, ctx.cb, ctx.dcb);
    }
    const SpanFn fn = kSpans.fn[sampler][colorSource][op];
    if (safeFirst < safeLast) {
      // Each span leaves ctx stepped past its pixels for the next one.
      fn(dst, safeFirst, ctx);
      kSpans.fn[kSampleBilinear][colorSource][op](dst + safeFirst, safeLast - safeFirst, ctx);
      fn(dst + safeLast, n - safeLast, ctx);
    } else {
      fn(dst, n, ctx);
    }
  }
}

void RasterLine(Surface& target, const RasterState& st, const RasterVertex& a, const RasterVertex& b) {
  float ax = a.x + st.offsetX, ay = a.y + st.offsetY, bx = b.x + st.offsetX, by = b.y + st.offsetY;
  if (!Finite(ax) || !Finite(ay) || !Finite(bx) || !Finite(by)) return;
  RasterRect clip = Intersect(st.clip, target.Bounds());
  if (clip.Empty()) return;
  float dx = bx - ax, dy = by - ay;
  float len = std::max(std::fabs(dx), std::fabs(dy));
  // Lines are short glyph spans; anything longer than the target is cut.
  int steps = int(std::min(std::ceil(len), 8192.0f));
  const Surface* tex = st.texture;
  int op = BlendOpOf(st);
  for (int i = 0; i < steps; ++i) {
    float t = steps ? (i + 0.5f) / steps : 0.0f;
    // Last pixel excluded, as for the device's lines.
    float fx = ax + dx * (i / len), fy = ay + dy * (i / len);
    int x = int(std::floor(fx + 0.5f)), y = int(std::floor(fy + 0.5f));
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
    SpanCtx c;
    c.color = t < 0.5f ? a.diffuse : b.diffuse;
    int sampler = kSampleNone, src = kColorConst;
    if (tex && tex->Width() > 0 && tex->Height() > 0) {
      double U = std::clamp(double(a.u + (b.u - a.u) * t) * tex->Width(), -2.0, tex->Width() + 2.0);
      double V = std::clamp(double(a.v + (b.v - a.v) * t) * tex->Height(), -2.0, tex->Height() + 2.0);
      c.tex = tex->Pixels();
      c.pitch = tex->Pitch();
      c.texW = tex->Width();
      c.texH = tex->Height();
      c.u = int32_t(std::floor(U * 65536.0));
      c.v = int32_t(std::floor(V * 65536.0));
      sampler = kSamplePointClamp;
    }
    kSpans.fn[sampler][src][op](target.Row(y) + x, 1, c);
  }
}

namespace {

// A fan of four vertices that is an axis-aligned rectangle with the texture
// mapped along its axes (the shape of every untransformed or scaled sprite)
// is filled row by row with no per-row edge work. Covers exactly the pixels
// the two triangles would. False when the quad is not of that shape.
// Draws `rows` rows of `n` target pixels from (ix, iy) one texel per pixel,
// reading the image from texel (u, v) on, all within the image.
void CopyRows(Surface& target, const Surface& tex, int colorSource, int op, uint32_t color, int ix, int n, int iy,
              int rows, int u, int v) {
  const uint32_t* src = tex.Pixels() + ptrdiff_t(v) * tex.Pitch() + u;
  if (colorSource == kColorWhite) {
    const RowFns& fns = RowsInUse();
    RowsFn rowsFn = nullptr;
    if (op == kOpAdd) rowsFn = fns.add;
    if (op == kOpOpaque) rowsFn = fns.opaque;
    // An image without alpha drawn untinted replaces the pixels.
    if (op == kOpNormal && !tex.HasAlpha()) rowsFn = fns.opaqueOver;
    if (rowsFn) {
      rowsFn(target.Row(iy) + ix, target.Pitch(), src, tex.Pitch(), n, rows);
      return;
    }
  }
  SpanCtx ctx;
  ctx.tex = tex.Pixels();
  ctx.pitch = tex.Pitch();
  ctx.texW = tex.Width();
  ctx.texH = tex.Height();
  ctx.color = color;
  const SpanFn fn = kSpans.fn[kSampleCopy][colorSource][op];
  for (int r = 0; r < rows; ++r) {
    ctx.u = u << 16;
    ctx.v = (v + r) << 16;
    fn(target.Row(iy + r) + ix, n, ctx);
  }
}

// The sprite case of a fan of four vertices, told apart with a few packed
// exact checks: an axis-aligned rectangle (as RasterAxisQuad demands) of one
// colour, edges at k − 0.5 for integers k (pixel centres sit at integers, so
// it covers whole pixels), texture corners on whole texels, one texel per
// pixel and the clipped rectangle within the image. For such a quad the
// general quad set-up finds du/dx = dv/dy = 1 exactly and texture
// coordinates i + 0.5 at the first pixel, and takes its one-texel-per-pixel
// branch with the start and size computed here. False, having drawn
// nothing, for any other quad.
bool ExactCopyQuad(Surface& target, const RasterState& st, const RasterVertex* q) {
#if defined(__SSE2__)
  const Surface* tex = st.texture;
  if (!tex || st.cull != RasterCull::kNone) return false;
  const int texW = tex->Width(), texH = tex->Height();
  if (texW <= 0 || texH <= 0) return false;
  const RasterVertex &a = q[0], &b = q[1], &c = q[2], &d = q[3];
  if (!(a.diffuse == b.diffuse && a.diffuse == c.diffuse && a.diffuse == d.diffuse)) return false;
  // Shape: (a.x, c.x, a.y, c.y) against (d.x, b.x, b.y, d.y), and the same
  // pattern for (u, v). Float comparisons, as RasterAxisQuad's.
  __m128 pa = _mm_loadu_ps(&a.x), pb = _mm_loadu_ps(&b.x), pc = _mm_loadu_ps(&c.x), pd = _mm_loadu_ps(&d.x);
  __m128 ta = _mm_loadl_pi(pa, reinterpret_cast<const __m64*>(&a.u));
  __m128 tb = _mm_loadl_pi(pb, reinterpret_cast<const __m64*>(&b.u));
  __m128 tc = _mm_loadl_pi(pc, reinterpret_cast<const __m64*>(&c.u));
  __m128 td = _mm_loadl_pi(pd, reinterpret_cast<const __m64*>(&d.u));
  __m128 same = _mm_and_ps(
      _mm_cmpeq_ps(_mm_unpacklo_ps(pa, pc), _mm_shuffle_ps(_mm_unpacklo_ps(pd, pb), _mm_unpacklo_ps(pd, pb), 0xB4)),
      _mm_cmpeq_ps(_mm_unpacklo_ps(ta, tc), _mm_shuffle_ps(_mm_unpacklo_ps(td, tb), _mm_unpacklo_ps(td, tb), 0xB4)));
  // Edges (x0, x1, y0, y1) after the offset, each exactly k − 0.5 with
  // |k| < 2^21: k + 0.5 truncated is k or a neighbour, and k − 0.5 is exact.
  static_assert(offsetof(RasterState, offsetY) == offsetof(RasterState, offsetX) + sizeof(float));
  __m128 off = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&st.offsetX));
  __m128 edges = _mm_add_ps(_mm_shuffle_ps(_mm_unpacklo_ps(pa, pb), _mm_unpacklo_ps(pa, pd), 0xE4),
                            _mm_unpacklo_ps(off, off));
  const __m128 half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
  __m128i k = _mm_cvttps_epi32(_mm_add_ps(edges, half));
  same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_sub_ps(_mm_cvtepi32_ps(k), half), edges));
  same = _mm_and_ps(same, _mm_cmplt_ps(_mm_andnot_ps(sign, edges), _mm_set1_ps(2097152.0f)));
  // Texture corners (u0, u1) and (v0, v1) in texels, exact as products of
  // two floats in double, each an integer of magnitude below 2^30.
  __m128 corners = _mm_shuffle_ps(_mm_unpacklo_ps(ta, tb), _mm_unpacklo_ps(ta, td), 0xE4);
  __m128d cu = _mm_mul_pd(_mm_cvtps_pd(corners), _mm_set1_pd(texW));
  __m128d cv = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(corners, corners)), _mm_set1_pd(texH));
  __m128i ku = _mm_cvttpd_epi32(cu), kv = _mm_cvttpd_epi32(cv);
  const __m128d limit = _mm_set1_pd(1073741824.0), dsign = _mm_set1_pd(-0.0);
  __m128d whole = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(_mm_cvtepi32_pd(ku), cu), _mm_cmpeq_pd(_mm_cvtepi32_pd(kv), cv)),
                             _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(dsign, cu), limit),
                                        _mm_cmplt_pd(_mm_andnot_pd(dsign, cv), limit)));
  if (_mm_movemask_ps(same) != 0xF || _mm_movemask_pd(whole) != 0x3) return false;
  alignas(16) int32_t e[4], t[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(e), k);
  _mm_store_si128(reinterpret_cast<__m128i*>(t), _mm_unpacklo_epi64(ku, kv));
  const int kx0 = e[0], kx1 = e[1], ky0 = e[2], ky1 = e[3];
  // Left to right, top to bottom, one texel per pixel.
  if (!(kx0 < kx1) || !(ky0 < ky1) || t[1] - t[0] != kx1 - kx0 || t[3] - t[2] != ky1 - ky0) return false;
  RasterRect clip = ClipOf(st, target);
  int ix = std::clamp(kx0, clip.left, clip.right), xe = std::clamp(kx1, clip.left, clip.right);
  int iy = std::clamp(ky0, clip.top, clip.bottom), ye = std::clamp(ky1, clip.top, clip.bottom);
  if (!(ix < xe) || !(iy < ye)) return false;
  // Clipped-off columns and rows: at most 2^22 keeps the general set-up's
  // float differences exact.
  int skipX = ix - kx0, skipY = iy - ky0;
  if (skipX >= (1 << 22) || skipY >= (1 << 22)) return false;
  int u = t[0] + skipX, v = t[2] + skipY, n = xe - ix, rows = ye - iy;
  // Within the image, and within the fixed-point range the general set-up
  // demands before it takes this branch.
  if (u < 0 || v < 0 || u + n > std::min(texW, int(kFixedLimit)) || v + rows > std::min(texH, int(kFixedLimit)))
    return false;
  int colorSource = a.diffuse == 0xFFFFFFFFu ? kColorWhite : kColorConst;
  CopyRows(target, *tex, colorSource, BlendOpOf(st), a.diffuse, ix, n, iy, rows, u, v);
  return true;
#else
  // Without SSE2 the general quad set-up handles these quads too.
  (void)target, (void)st, (void)q;
  return false;
#endif
}

bool RasterAxisQuad(Surface& target, const RasterState& st, const RasterVertex* q) {
  const RasterVertex &a = q[0], &b = q[1], &c = q[2], &d = q[3];
  if (!(a.y == b.y && c.y == d.y && a.x == d.x && b.x == c.x)) return false;
  if (!(a.diffuse == b.diffuse && a.diffuse == c.diffuse && a.diffuse == d.diffuse)) return false;
  if (!(a.u == d.u && b.u == c.u && a.v == b.v && c.v == d.v)) return false;
  if (st.cull != RasterCull::kNone) return false;
  float x0 = a.x + st.offsetX, x1 = b.x + st.offsetX, y0 = a.y + st.offsetY, y1 = d.y + st.offsetY;
  if (!Finite(x0) || !Finite(x1) || !Finite(y0) || !Finite(y1) || x0 == x1 || y0 == y1) return x0 == x1 || y0 == y1;
  const Surface* tex = st.texture;
  if (tex && (tex->Width() <= 0 || tex->Height() <= 0)) return true;
  float tw = tex ? float(tex->Width()) : 0.0f, th = tex ? float(tex->Height()) : 0.0f;
  double u0 = double(a.u) * tw, u1 = double(b.u) * tw, v0 = double(a.v) * th, v1 = double(d.v) * th;
  if (tex && (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1))) return true;
  // One texel per pixel, the common case, needs no division: x / x is 1.
  double du = u1 - u0, dv = v1 - v0, dx = double(x1) - x0, dy = double(y1) - y0;
  double dudx = du == dx ? 1.0 : du / dx, dvdy = dv == dy ? 1.0 : dv / dy;
  double left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
  RasterRect clip = ClipOf(st, target);
  // ceil(max(p, c)) = max(ceil(p), c) for an integer c; clamping first keeps
  // the values small. An edge beyond the far side of the clip clamps to it,
  // which leaves the range empty just as the unclamped edge would.
  double xs = CeilSmall(std::clamp<double>(left, clip.left, clip.right));
  double xe = CeilSmall(std::clamp<double>(right, clip.left, clip.right));
  double ys = CeilSmall(std::clamp<double>(top, clip.top, clip.bottom));
  double ye = CeilSmall(std::clamp<double>(bottom, clip.top, clip.bottom));
  if (!(xs < xe) || !(ys < ye)) return true;
  int ix = int(xs), n = int(xe) - ix, iy = int(ys), rows = int(ye) - iy;
  int colorSource = a.diffuse == 0xFFFFFFFFu ? kColorWhite : kColorConst;
  if (!tex) colorSource = kColorConst;
  const int op = BlendOpOf(st);
  SpanCtx ctx;
  ctx.color = a.diffuse;
  int sampler = kSampleNone;
  double U = 0, Vtop = 0;
  bool copy = false;
  if (tex) {
    ctx.tex = tex->Pixels();
    ctx.pitch = tex->Pitch();
    ctx.texW = tex->Width();
    ctx.texH = tex->Height();
    U = u0 + (ix - x0) * dudx;
    Vtop = v0 + (iy - y0) * dvdy;
    double Uend = U + dudx * (n - 1), Vend = Vtop + dvdy * (rows - 1);
    if (std::fabs(U) >= kFixedLimit || std::fabs(Uend) >= kFixedLimit || std::fabs(Vtop) >= kFixedLimit ||
        std::fabs(Vend) >= kFixedLimit)
      return false;  // far outside the texture: the general path clamps per pixel
    double fu = U - FloorSmall(U), fv = Vtop - FloorSmall(Vtop);
    copy = std::fabs(dudx - 1.0) < 1e-5 && std::fabs(dvdy - 1.0) < 1e-5 && std::fabs(fu - 0.5) < 1.0 / 512 &&
           std::fabs(fv - 0.5) < 1.0 / 512 && U >= 0 && Vtop >= 0 && FloorSmall(Uend) < tw && FloorSmall(Vend) < th;
    if (copy) {
      sampler = kSampleCopy;
    } else {
      double b = st.bilinear ? 0.5 : 0.0;
      int32_t us = int32_t(std::floor((U - b) * 65536.0)), du = int32_t(std::floor(dudx * 65536.0 + 0.5));
      int32_t ue = us + du * (n - 1);
      int32_t vs = int32_t(std::floor((Vtop - b) * 65536.0)), ve = int32_t(std::floor((Vend - b) * 65536.0));
      int lastX = ctx.texW - (st.bilinear ? 2 : 1), lastY = ctx.texH - (st.bilinear ? 2 : 1);
      bool safe = (std::min(us, ue) >> 16) >= 0 && (std::max(us, ue) >> 16) <= lastX && (std::min(vs, ve) >> 16) >= 0 &&
                  (std::max(vs, ve) >> 16) <= lastY;
      sampler = st.bilinear ? (safe ? kSampleBilinear : kSampleBilinearClamp) : (safe ? kSamplePoint : kSamplePointClamp);
      ctx.u = us;
      ctx.du = du;
      ctx.dv = 0;
    }
  }
  if (copy) {
    // One texel per pixel: rows of the texture follow rows of the target.
    CopyRows(target, *tex, colorSource, op, a.diffuse, ix, n, iy, rows, int(FloorSmall(U)), int(FloorSmall(Vtop)));
    return true;
  }
  SpanFn fn = kSpans.fn[sampler][colorSource][op];
  for (int r = 0; r < rows; ++r) {
    if (tex) {
      double V = Vtop + dvdy * r;
      ctx.u = int32_t(std::floor((U - (st.bilinear ? 0.5 : 0.0)) * 65536.0));
      ctx.v = int32_t(std::floor((V - (st.bilinear ? 0.5 : 0.0)) * 65536.0));
    }
    fn(target.Row(iy + r) + ix, n, ctx);
  }
  return true;
}

}  // namespace

void RasterPrimitives(Surface& target, const RasterState& st, int primitive, const RasterVertex* v, int count,
                      const uint16_t* indices, int indexCount) {
  if (!v || count <= 0) return;
  int n = indices ? indexCount : count;
  auto at = [&](int i) -> const RasterVertex* {
    int k = indices ? indices[i] : i;
    return k < count ? &v[k] : nullptr;
  };
  auto tri = [&](int i, int j, int k) {
    const RasterVertex *p = at(i), *q = at(j), *r = at(k);
    if (p && q && r) RasterTriangle(target, st, *p, *q, *r);
  };
  switch (primitive) {
    case kRasterTriangleList:
      for (int i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
      break;
    case kRasterTriangleStrip:
      for (int i = 0; i + 2 < n; ++i) {
        if (i & 1)
          tri(i + 1, i, i + 2);
        else
          tri(i, i + 1, i + 2);
      }
      break;
    case kRasterTriangleFan:
      if (n == 4 && !indices && (ExactCopyQuad(target, st, v) || RasterAxisQuad(target, st, v))) break;
      for (int i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
      break;
    case kRasterLineList:
      for (int i = 0; i + 1 < n; i += 2) {
        const RasterVertex *p = at(i), *q = at(i + 1);
        if (p && q) RasterLine(target, st, *p, *q);
      }
      break;
    default:
      break;
  }
}

}  // namespace platform
