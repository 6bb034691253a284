// Rasterizer throughput in megapixels per second ("Mpix/s"), each case side
// by side with pixman doing the same composite:
//   Copy:    a 512 × 512 opaque (X8R8G8B8) image copied untransformed (pixman SRC);
//   Rotated: a 256 × 256 alpha image scaled 1.7× and rotated 20°, bilinear,
//            blended over (pixman OVER with a bilinear transform);
//   SmallAdd: 1000 additive 16 × 16 quads (pixman ADD of the premultiplied
//            image).
// The "_Sse2" case runs ours limited to SSE2, as on a processor without AVX2.
// Run: build/bin/bench_raster
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <vector>

#include "platform/raster_pipeline.h"
#include "platform/raster_surface.h"

namespace {

// Every case draws into an 800 × 600 destination.
constexpr int kW = 800, kH = 600;

void FillImage(platform::Surface& s, bool alpha) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      // When alpha is asked for, it varies with position (x = 1, y = 2 gives 13); otherwise it is
      // 255, while red, green and blue are the low bytes of x, y and x XOR y.
      uint32_t a = alpha ? uint32_t((x * 7 + y * 3) & 0xFF) : 255;
      s.Row(y)[x] = a << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    }
}

// The same pixels premultiplied, as pixman wants them.
std::vector<uint32_t> Premultiplied(const platform::Surface& s) {
  std::vector<uint32_t> out(size_t(s.Width()) * s.Height());
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t p = s.Row(y)[x], a = p >> 24;
      // Each channel is multiplied by alpha and divided by 255, rounded to nearest: 200 at alpha
      // 128 gives (25600 + 127) / 255 = 100.
      auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[size_t(y) * s.Width() + x] = a << 24 | m((p >> 16) & 0xFF) << 16 | m((p >> 8) & 0xFF) << 8 | m(p & 0xFF);
    }
  return out;
}

// The corners run top-left, top-right, bottom-right, bottom-left around the centre, turned by
// angle, with texture corners to match, so a four-vertex fan makes two triangles that cover the
// rectangle.
void Quad(platform::RasterVertex v[4], float cx, float cy, float w, float h, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float px[4] = {-w / 2, w / 2, w / 2, -w / 2}, py[4] = {-h / 2, -h / 2, h / 2, h / 2};
  float u[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = cx + px[i] * c - py[i] * s;
    v[i].y = cy + px[i] * s + py[i] * c;
    v[i].u = u[i];
    v[i].v = t[i];
  }
}

void Rate(benchmark::State& state, double pixelsPerIteration) {
  // kIsRate divides the counter by the run's time, so pixels per iteration × iterations ÷ 1e6
  // becomes megapixels per second.
  state.counters["Mpix/s"] =
      benchmark::Counter(pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// --- opaque copy ---
void BM_Copy_Lanternkit(benchmark::State& state) {
  // An image without alpha is held as X8R8G8B8, as textures of opaque files are.
  platform::Surface dst(kW, kH, platform::PixelFormat::kARGB8888), src(512, 512, platform::PixelFormat::kXRGB8888);
  FillImage(src, false);
  platform::RasterState st;
  st.texture = &src;
  st.blend = platform::kRasterBlendOpaque;
  st.clip = dst.Bounds();
  // Every Lanternkit case uses this same half-pixel vertex offset.
  st.offsetX = st.offsetY = -0.5f;
  platform::RasterVertex v[4];
  // A centre of (356, 306) with size 512 covers x 100 to 612 and y 50 to 562, the same area pixman
  // writes from (100, 50).
  Quad(v, 100 + 256, 50 + 256, 512, 512, 0);
  for (auto _ : state) {
    platform::RasterPrimitives(dst, st, platform::kRasterTriangleFan, v, 4);
    benchmark::ClobberMemory();
  }
  Rate(state, 512.0 * 512);
}

void BM_Copy_Pixman(benchmark::State& state) {
  std::vector<uint32_t> dstPx(kW * kH), srcPx(512 * 512, 0xFF336699u);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dstPx.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, 512, 512, srcPx.data(), 512 * 4);
  for (auto _ : state) {
    // The source and mask origins are (0, 0), the destination origin is (100, 50), and 512 × 512
    // pixels are written.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 100, 50, 512, 512);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, 512.0 * 512);
}

// --- bilinear, scaled, rotated, blended ---
constexpr float kScale = 1.7f, kAngle = 20.0f * 3.14159265f / 180.0f;

void BM_Rotated_Lanternkit(benchmark::State& state) {
  platform::Surface dst(kW, kH, platform::PixelFormat::kARGB8888), src(256, 256, platform::PixelFormat::kARGB8888);
  FillImage(src, true);
  platform::RasterState st;
  st.texture = &src;
  st.bilinear = true;
  st.blend = platform::kRasterBlendNormal;
  st.clip = dst.Bounds();
  st.offsetX = st.offsetY = -0.5f;
  platform::RasterVertex v[4];
  Quad(v, 400, 300, 256 * kScale, 256 * kScale, kAngle);
  for (auto _ : state) {
    platform::RasterPrimitives(dst, st, platform::kRasterTriangleFan, v, 4);
    benchmark::ClobberMemory();
  }
  // Both rotated cases count the scaled image's area, 435.2² ≈ 189,400 pixels, rather than the box
  // pixman walks.
  Rate(state, 256.0 * kScale * 256.0 * kScale);
}

void BM_Rotated_Pixman(benchmark::State& state) {
  platform::Surface img(256, 256, platform::PixelFormat::kARGB8888);
  FillImage(img, true);
  std::vector<uint32_t> srcPx = Premultiplied(img), dstPx(kW * kH, 0xFF000000u);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dstPx.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, srcPx.data(), 256 * 4);
  // Destination → source: undo the placement, the rotation and the scale.
  double half = 256.0 * kScale / 2;
  // This is half the side of the rotated square's bounding box: 217.6 × (0.940 + 0.342) ≈ 278.9,
  // which gives x0 = 121, y0 = 21 and size = 558.
  double ext = half * (std::fabs(std::cos(kAngle)) + std::fabs(std::sin(kAngle)));
  int x0 = int(400 - ext), y0 = int(300 - ext), size = int(2 * ext) + 1;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  // The steps apply to a destination pixel in call order: the pixel at (400, 300) sits 279 past
  // x0, and 279 + 121 − 400 = 0, which rotation and scale leave at 0 before the last step moves it
  // to texel (128, 128), the image centre.
  pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(x0 - 400.0), pixman_double_to_fixed(y0 - 300.0));
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(-kAngle)), pixman_double_to_fixed(std::sin(-kAngle)));
  pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(1.0 / kScale), pixman_double_to_fixed(1.0 / kScale));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(128), pixman_int_to_fixed(128));
  pixman_image_set_transform(src, &t);
  // Bilinear sampling here matches st.bilinear on the Lanternkit side.
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    // The premultiplied source is composited OVER opaque black.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x0, y0, size, size);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, 256.0 * kScale * 256.0 * kScale);
}

// --- many small additive quads ---
constexpr int kQuads = 1000;

// These place quad corners across the destination while keeping 16 pixels of room; i = 10 gives x
// = 970 mod 784 = 186 and y = 530.
int QuadX(int i) { return (i * 97) % (kW - 16); }
int QuadY(int i) { return (i * 53) % (kH - 16); }

void BM_SmallAdd_Lanternkit(benchmark::State& state) {
  platform::Surface dst(kW, kH, platform::PixelFormat::kARGB8888), src(16, 16, platform::PixelFormat::kARGB8888);
  FillImage(src, true);
  platform::RasterState st;
  st.texture = &src;
  st.blend = platform::kRasterBlendAdditive;
  st.clip = dst.Bounds();
  st.offsetX = st.offsetY = -0.5f;
  std::vector<platform::RasterVertex> quads(kQuads * 4);
  // Each centre sits 8 pixels in, so each 16 × 16 quad covers the same square pixman writes at
  // (QuadX, QuadY).
  for (int i = 0; i < kQuads; ++i) Quad(&quads[i * 4], QuadX(i) + 8.0f, QuadY(i) + 8.0f, 16, 16, 0);
  for (auto _ : state) {
    for (int i = 0; i < kQuads; ++i)
      platform::RasterPrimitives(dst, st, platform::kRasterTriangleFan, &quads[i * 4], 4);
    benchmark::ClobberMemory();
  }
  Rate(state, 16.0 * 16 * kQuads);
}

void BM_SmallAdd_Lanternkit_Sse2(benchmark::State& state) {
  // RasterUseSimd returns the level in effect, and any level other than SSE2 skips the case.
  if (platform::RasterUseSimd(platform::RasterSimd::kSse2) != platform::RasterSimd::kSse2) {
    state.SkipWithError("no SSE2");
  } else {
    BM_SmallAdd_Lanternkit(state);
  }
  // The full supported level is restored even after a skip, so later cases are not held to SSE2.
  platform::RasterUseSimd(platform::RasterSimdSupported());
}

void BM_SmallAdd_Pixman(benchmark::State& state) {
  platform::Surface img(16, 16, platform::PixelFormat::kARGB8888);
  FillImage(img, true);
  std::vector<uint32_t> srcPx = Premultiplied(img), dstPx(kW * kH, 0xFF000000u);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dstPx.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 16, srcPx.data(), 16 * 4);
  for (auto _ : state) {
    for (int i = 0; i < kQuads; ++i)
      pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, QuadX(i), QuadY(i), 16, 16);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, 16.0 * 16 * kQuads);
}

BENCHMARK(BM_Copy_Lanternkit);
BENCHMARK(BM_Copy_Pixman);
BENCHMARK(BM_Rotated_Lanternkit);
BENCHMARK(BM_Rotated_Pixman);
BENCHMARK(BM_SmallAdd_Lanternkit);
BENCHMARK(BM_SmallAdd_Lanternkit_Sse2);
BENCHMARK(BM_SmallAdd_Pixman);

}  // namespace

BENCHMARK_MAIN();
