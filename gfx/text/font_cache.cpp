/*
 * Maps font names to parsed fonts in a function-local map. A miss tries the named file, then the
 * default file, then the built-in image. The result, fallback included, is cached under the name,
 * so later lookups skip the files.
 */
#include "gfx/text/font_cache.h"

#include <map>

#include "app/log.h"
#include "gfx/text/builtin_font.h"
#include "res/file.h"
#include "res/file_system.h"

namespace {

std::map<std::string, std::shared_ptr<const TVectorFont>>& Cache() {
  static std::map<std::string, std::shared_ptr<const TVectorFont>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<const TVectorFont> BuiltinFont() {
  static const std::shared_ptr<const TVectorFont> font = TVectorFont::Parse(
      std::string(reinterpret_cast<const char*>(BuiltinFontImage()), BuiltinFontImageSize()));
  return font;
}

std::shared_ptr<const TVectorFont> GetFont(const std::string& name) {
  // Virtual names are case-insensitive, so one file is one cache entry.
  const std::string key = name == kBuiltinFontName ? name : NormalizeVirtualName(name);
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  std::shared_ptr<const TVectorFont> font;
  if (key == kBuiltinFontName) {
    font = BuiltinFont();
  } else {
    std::string image;
    // Only the first file that reads is parsed. If that parse fails, the built-in font is used
    // rather than the default file.
    if (ReadWholeFile(name, image) || ReadWholeFile(kDefaultFontFile, image)) {
      font = TVectorFont::Parse(std::move(image));
      if (!font) Log("Font not found: %s", name.c_str());
    }
    if (!font) font = BuiltinFont();
  }
  cache[key] = font;
  return font;
}

void ResetFontCache() { Cache().clear(); }
