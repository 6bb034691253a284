/*
 * Gives each test a fresh scratch folder (under LK_TEST_TMP, or /tmp when that is unset or empty)
 * and makes it the current directory. SetUp resets the file roots, settings and faults, and
 * captures log lines; TearDown undoes this in roughly reverse order. Tests open a headless
 * display, write assets (each write reindexes the file system), search the captured log, and
 * compare the back buffer with reference PNGs. Free functions encode ARGB pixel arrays as PNG,
 * JPEG or JP2 bytes for fixtures.
 */
#include "gfx_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include <jpeglib.h>
#include <openjpeg.h>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/image_codec.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/file.h"
#include "res/file_system.h"

void GfxFixture::SetUp() {
  const char* tmp = std::getenv("LK_TEST_TMP");
  std::filesystem::path base = std::filesystem::absolute(tmp && *tmp ? tmp : "/tmp");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A random number plus the suite and test names gives each run its own folder. remove_all clears
  // any leftover with the same name.
  root_ = base / ("gfx_" + std::to_string(std::random_device{}() % 1000000) + "_" + info->test_suite_name() + "_" +
                  info->name());
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "assets");
  std::filesystem::create_directories(root_ / "user");
  std::filesystem::create_directories(root_ / "common");
  oldDir_ = std::filesystem::current_path();
  // Relative paths now resolve inside the scratch folder until TearDown restores oldDir_.
  std::filesystem::current_path(root_);
  ResetFileSystem();
  ClearSettings();
  platform::ResetFaults();
  RegisterFileRoots((root_ / "user").string(), (root_ / "common").string(), (root_ / "user").string());
  SetAssetManager(&assets_);
  // Every log line is appended to log_ for Logged and CountLogged, until TearDown removes the
  // listener.
  listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  data_.headless = true;
  data_.mainWindow = platform::CreateHeadlessWindow("test", 128, 96);
}

void GfxFixture::TearDown() {
  // The listener is removed only after the renderer and display are destroyed, so lines logged
  // while they shut down still reach log_.
  TRenderer::Destroy();
  display_.reset();
  RemoveLogListener(listener_);
  SetAssetManager(nullptr);
  platform::ResetFaults();
  ResetFileSystem();
  ClearSettings();
  // The old directory is restored before the scratch folder is deleted, so the folder being
  // removed is no longer the working directory.
  std::filesystem::current_path(oldDir_);
  std::filesystem::remove_all(root_);
}

void GfxFixture::OpenDisplay(int width, int height) {
  display_ = std::make_unique<TDisplay>(data_);
  display_->exitProcess = [this](int code) { exits_.push_back(code); };
  display_->SetDisplay(width, height, false, true);
  // A failed ASSERT inside this helper returns only from the helper, not from the test that called
  // it.
  ASSERT_TRUE(display_->Device() != nullptr);
  ASSERT_TRUE(display_->ready);
}

// Names with subfolders get their folders created. Rewriting an existing name replaces its bytes,
// and the reindex makes the new file visible.
void GfxFixture::WriteAsset(const std::string& name, const std::string& bytes) {
  std::filesystem::path p = root_ / "assets" / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  Reindex();
}

// The file system is rebuilt from scratch, and the assets folder is mounted at "", so assets are
// found by bare names such as "pic.png".
void GfxFixture::Reindex() {
  ResetFileSystem();
  RegisterFileRoots((root_ / "user").string(), (root_ / "common").string(), (root_ / "user").string());
  AddDirectory("assets", "");
}

bool GfxFixture::Logged(const std::string& text) const { return CountLogged(text) > 0; }

// Counts lines containing the text; a line counts once even if the text occurs in it twice.
int GfxFixture::CountLogged(const std::string& text) const {
  int n = 0;
  for (const auto& l : log_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// Only the exact value "1" in LK_UPDATE_GOLDEN switches to writing the reference, without
// comparing. Otherwise sizes must match, then each pixel's red, green and blue are compared and
// alpha is ignored. For example, 0xFF102030 against 0xFF10201C differs by 4 in blue, which fails
// the default tolerance of 3.
void GfxFixture::ExpectGoldenAt(const std::string& name, int tolerance) {
  platform::Surface& s = Back();
  std::string path = std::string(LK_TEST_DATA) + "/" + name + ".png";
  const char* update = std::getenv("LK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::string png;
    ASSERT_TRUE(EncodePng(s.Pixels(), s.Width(), s.Height(), s.Pitch(), false, png));
    std::ofstream(path, std::ios::binary) << png;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing reference " << path;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TDecodedImage ref;
  ASSERT_TRUE(DecodePng(bytes, ref));
  ASSERT_EQ(int(ref.width), s.Width());
  ASSERT_EQ(int(ref.height), s.Height());
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      // The reference is indexed with ref.side as its row stride, not ref.width.
      uint32_t a = s.Row(y)[x], b = ref.canvas[size_t(y) * ref.side + x];
      for (int sh = 0; sh < 24; sh += 8) {
        int d = std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF));
        // A strict > keeps the first pixel that reached the largest difference as the one
        // reported.
        if (d > worst) worst = d, wx = x, wy = y;
      }
    }
  EXPECT_LE(worst, tolerance) << name << ": largest channel difference at (" << wx << ", " << wy << ")";
}

std::string MakePng(const std::vector<uint32_t>& argb, int w, int h, bool alpha) {
  std::string out;
  // The pitch passed is w, so argb must hold exactly w × h packed pixels.
  EncodePng(argb.data(), w, h, w, alpha, out);
  return out;
}

// Alpha is dropped and each row is passed as 8-bit RGB. Even at quality 100 the output is lossy.
std::string MakeJpeg(const std::vector<uint32_t>& argb, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[size_t(y) * w + x];
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // The bytes are copied out before the compressor is destroyed and the buffer from jpeg_mem_dest
  // is freed.
  std::string out(reinterpret_cast<char*>(mem), size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

namespace {
// A growable in-memory output with its own write position.
struct Sink {
  std::string data;
  size_t pos = 0;
};
OPJ_SIZE_T WriteToString(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // The string grows only when the write runs past its end. After a seek back, earlier bytes are
  // overwritten in place.
  if (s->data.size() < s->pos + n) s->data.resize(s->pos + n);
  std::memcpy(&s->data[s->pos], buffer, n);
  s->pos += n;
  return n;
}
OPJ_OFF_T SkipString(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // A skip past the end pads with zero bytes, so pos never points beyond data.
  s->pos += size_t(n);
  if (s->data.size() < s->pos) s->data.resize(s->pos);
  return n;
}
// Seeks are absolute; a seek past the end pads the same way as a skip.
OPJ_BOOL SeekString(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<Sink*>(user);
  s->pos = size_t(to);
  if (s->data.size() < s->pos) s->data.resize(s->pos);
  return OPJ_TRUE;
}
}  // namespace

// Builds a lossless JP2 file with 1, 3 or 4 components. Gray takes the red byte; 3 or 4 components
// take red, green and blue; a fourth takes the top byte as alpha and is flagged as alpha. If any
// compression step fails, the result is an empty string.
std::string MakeJp2(const std::vector<uint32_t>& argb, int w, int h, int components) {
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof parms);
  for (int i = 0; i < components; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = w;
    parms[i].h = h;
    parms[i].prec = 8;
    parms[i].sgnd = 0;
  }
  opj_image_t* image = opj_image_create(components, parms, components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  image->x0 = image->y0 = 0;
  image->x1 = w;
  image->y1 = h;
  for (int i = 0; i < w * h; ++i) {
    uint32_t p = argb[i];
    if (components == 1) {
      image->comps[0].data[i] = (p >> 16) & 0xFF;
    } else {
      image->comps[0].data[i] = (p >> 16) & 0xFF;
      image->comps[1].data[i] = (p >> 8) & 0xFF;
      image->comps[2].data[i] = p & 0xFF;
      if (components == 4) image->comps[3].data[i] = p >> 24;
    }
  }
  if (components == 4) image->comps[3].alpha = 1;
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  params.irreversible = 0;
  params.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &params, image);
  Sink out;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, WriteToString);
  opj_stream_set_skip_function(stream, SkipString);
  opj_stream_set_seek_function(stream, SeekString);
  // The && chain stops at the first failing step, and the stream, codec and image are freed either
  // way.
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out.data : std::string();
}
