/*
 * Gives each font test a fresh scratch folder as its current directory, seeded with the
 * repository's default and serif fonts. SetUp resets settings and the file index and captures log
 * lines, and TearDown undoes all of it. Free helpers build MVC4 font images by hand and write and
 * read 8-bit RGBA PNGs with libpng. They also compare a drawn surface with a golden PNG channel by
 * channel. Files added with Write are found through the index only after Reindex.
 */
#include "tests/font/font_fixture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "res/file_system.h"

namespace {

// An unset or empty LK_TEST_TMP falls back to /tmp, and the folder is created so callers can write
// into it at once.
std::filesystem::path TempBase() {
  const char* tmp = std::getenv("LK_TEST_TMP");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  std::filesystem::create_directories(base);
  return base;
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
// Writes the low 16 bits in little-endian order, so a negative metric such as -128 comes out as
// 0x80, 0xFF.
void PutU16(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 255));
  out.push_back(static_cast<char>(v >> 8 & 255));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 255));
}
}  // namespace

std::string BuildFontImage(const std::vector<TestGlyph>& glyphs) {
  std::string out = "MVC4";
  PutU16(out, static_cast<int>(glyphs.size()));
  out.append(6, '\0');
  // Outline bytes start after the 12-byte header and one 18-byte record per glyph (4 for the code,
  // five 2-byte metrics, 4 for the offset). With two glyphs, the first outline sits at 48 and the
  // second at 48 plus the length of the first glyph's commands.
  uint32_t offset = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TestGlyph& g : glyphs) {
    PutU32(out, g.code);
    PutU16(out, g.xMin);
    PutU16(out, g.xMax);
    PutU16(out, g.yMin);
    PutU16(out, g.yMax);
    PutU16(out, g.advance);
    PutU32(out, offset);
    offset += static_cast<uint32_t>(g.commands.size());
  }
  for (const TestGlyph& g : glyphs) out += g.commands;
  return out;
}

std::string RectCommands(int x0, int y0, int x1, int y1) {
  std::string c = {1, 3, 1, 4};
  PutU16(c, x0);
  PutU16(c, y0);
  // Each corner is one byte plus two 16-bit values, so the closed rectangle takes 4 + 4 + 4 × 5 +
  // 1 = 29 bytes.
  int pts[4][2] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (auto& p : pts) {
    c.push_back(5);
    PutU16(c, p[0]);
    PutU16(c, p[1]);
  }
  c.push_back(8);
  return c;
}

TestGlyph RectGlyph(uint32_t code, int x0, int y0, int x1, int y1, int advance) {
  return {code,
          static_cast<int16_t>(x0),
          static_cast<int16_t>(x1),
          static_cast<int16_t>(y0),
          static_cast<int16_t>(y1),
          static_cast<int16_t>(advance),
          RectCommands(x0, y0, x1, y1)};
}

bool WriteArgbPng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports write errors by jumping back here, so everything created so far is released and
  // the call returns false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      // Splits 0xAARRGGBB into R, G, B, A bytes, so 0x80FF0000 becomes FF 00 00 80.
      row[x * 4 + 0] = p >> 16 & 255;
      row[x * 4 + 1] = p >> 8 & 255;
      row[x * 4 + 2] = p & 255;
      row[x * 4 + 3] = p >> 24;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

bool ReadArgbPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A = little-endian 0xAARRGGBB
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

void ExpectMatchesGolden(const TArgbSurface& surface, const std::string& name, int tolerance) {
  const std::string golden = std::string(LK_TEST_DATA) + "/font/" + name + ".png";
  const char* update = std::getenv("LK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(WriteArgbPng(golden, surface.Width(), surface.Height(), surface.Pixels())) << golden;
    return;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  const std::string actual = (TempBase() / ("font_" + name + "_actual.png")).string();
  if (!ReadArgbPng(golden, w, h, expected)) {
    WriteArgbPng(actual, surface.Width(), surface.Height(), surface.Pixels());
    // FAIL returns from this function, so the empty expected image is never compared.
    FAIL() << "no golden image " << golden << " (drawn image: " << actual << ")";
  }
  ASSERT_EQ(w, surface.Width());
  ASSERT_EQ(h, surface.Height());
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = expected[static_cast<size_t>(y) * w + x], b = surface.Pixel(x, y);
      // All four channels, alpha included, are checked, and only the first pixel with the largest
      // difference is reported. For example, expected 0xFF000000 against drawn 0xFF1A0000 differs
      // by 26 in red and fails the default tolerance of 24.
      for (int shift = 0; shift < 32; shift += 8) {
        int d = std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255));
        if (d > worst) {
          worst = d;
          worstX = x;
          worstY = y;
        }
      }
    }
  if (worst > tolerance) {
    WriteArgbPng(actual, surface.Width(), surface.Height(), surface.Pixels());
    ADD_FAILURE() << name << ": channel off by " << worst << " at (" << worstX << ", " << worstY
                  << "), tolerance " << tolerance << "; drawn image: " << actual;
  }
}

void FontFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The random number, suite name and test name keep concurrent runs and earlier leftovers apart,
  // and remove_all clears any folder that still has the same name.
  root_ = TempBase() / ("font_" + std::to_string(std::random_device{}() % 1000000) + "_" + info->test_suite_name() +
                        "_" + info->name());
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "assets");
  // The old directory is saved before switching so that TearDown can return to it. From here on,
  // relative asset paths resolve inside the scratch folder.
  oldDir_ = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  ClearSettings();
  SetSetting("utf8mode", "1");
  Write("assets/fonts/default.mvec", RepoFont("default.mvec"));
  Write("assets/fonts/serif.mvec", RepoFont("serif.mvec"));
  Reindex();
  listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
}

void FontFixture::TearDown() {
  RemoveLogListener(listener_);
  ResetFontCache();
  GlyphCache().Clear();
  ResetFileSystem();
  ClearSettings();
  ResetLegacyLineWrapForTests();
  // The directory is restored before the scratch folder is deleted, so the process is not left
  // inside a removed directory.
  std::filesystem::current_path(oldDir_);
  std::filesystem::remove_all(root_);
}

void FontFixture::Write(const std::string& relative, const std::string& bytes) {
  std::filesystem::path p = root_ / relative;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are on disk before any
  // later Reindex.
  std::ofstream(p, std::ios::binary) << bytes;
}

void FontFixture::Reindex() {
  ResetFontCache();
  ResetFileSystem();
  BuildFileIndex();
}

bool FontFixture::Logged(const std::string& text) const {
  for (const auto& line : log_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string FontFixture::RepoFont(const std::string& file) {
  return ReadFileBytes(std::filesystem::path(LK_SOURCE_DIR) / "assets" / "fonts" / file);
}
