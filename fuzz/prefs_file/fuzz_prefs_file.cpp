// Run: mkdir -p /tmp/prefs-corpus && build-fuzz/bin/fuzz_prefs_file -max_total_time=600 /tmp/prefs-corpus fuzz/prefs_file/seeds
//
// The preferences file loader over arbitrary bytes. The first byte picks the
// form of the rest:
//   even  the rest is a file as it is (mostly refused at its first pair,
//         since random bytes rarely decipher to good padding);
//   odd   the rest is plain records (tag, u32 length, plain body) whose
//         "KVPR" bodies the harness enciphers itself, so the pair reader's
//         checks of padding, key length and NUL are reached; the low bit of
//         the length's top byte chooses whether the body is padded properly
//         or enciphered as it stands.
// Then: the record reader must either read the whole file or name an offset
// inside it; a file read whole must come back byte for byte when its records
// are written again; the store itself loads the file from a data folder
// and answers reads of every key it holds; and the game state loads a saved
// game from it for the global section and profile 0, saves that game back
// and loads the same game again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "game/front/gamestate.h"
#include "res/file_system.h"
#include "res/prefs/prefs.h"
#include "res/prefs/prefs_file.h"

namespace {

constexpr char kKey[] = "Hq7vLr2mXc9P";

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

std::string EncipherRecords(const uint8_t* data, size_t size, TCipher& cipher) {
  std::string out;
  size_t at = 0;
  while (size - at >= 8) {
    std::string tag(reinterpret_cast<const char*>(data + at), 4);
    uint32_t length = U32(data + at + 4) & 0xFFFF;
    bool pad = (data[at + 7] & 1) == 0;
    at += 8;
    size_t n = std::min<size_t>(length, size - at);
    std::string body(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (tag == "KVPR") {
      if (pad) {
        std::string sealed(static_cast<size_t>(cipher.Encrypt(body.data(), body.size(), nullptr, 0, false)), '\0');
        cipher.Encrypt(body.data(), body.size(), sealed.data(), sealed.size(), false);
        body = sealed;
      } else {
        body.resize((body.size() + 7) / 8 * 8, '\0');
        cipher.EncipherBlocks(reinterpret_cast<uint8_t*>(body.data()), body.size() / 8);
      }
    }
    out += tag;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(body.size() >> (8 * i));
    out += body;
  }
  out.append(reinterpret_cast<const char*>(data + at), size - at);
  return out;
}

const std::string& Folder() {
  static const std::string folder = [] {
    std::string path = (std::filesystem::temp_directory_path() / ("fuzz_prefs_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TCipher* cipher = [] {
    SetSetting("encryptionkey", kKey);
    RegisterFileRoots(Folder(), Folder(), Folder());
    auto* c = new TCipher;
    c->SetKey(kKey);
    return c;
  }();
  if (size == 0) return 0;
  std::string file = (data[0] & 1) ? EncipherRecords(data + 1, size - 1, *cipher)
                                   : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  prefs_file::ReadResult read = prefs_file::ReadRecords(file, *cipher);
  if (!read.complete && (read.badOffset < 0 || static_cast<size_t>(read.badOffset) >= file.size())) std::abort();
  if (read.complete) {
    std::string again, reason;
    for (const prefs_file::Record& r : read.records) {
      if (r.kind == prefs_file::Record::Kind::kSection)
        prefs_file::AppendSection(again, r.section);
      else if (!prefs_file::AppendPair(again, *cipher, r.key, r.value, reason))
        std::abort();
    }
    if (again != file) std::abort();
  }

  std::ofstream(Folder() + "/prefs.dat", std::ios::binary | std::ios::trunc) << file;
  TPrefs prefs(false);
  for (const prefs_file::Record& r : read.records) {
    if (r.kind != prefs_file::Record::Kind::kPair) continue;
    for (int user = -1; user < std::min(prefs.UserCount(), 4); ++user) {
      prefs.ReadString(r.key, "", user);
      prefs.ReadInt(r.key, 0, user);
      prefs.ReadBytes(r.key, nullptr, 0, user);
    }
  }

  for (int user : {-1, 0}) {
    tGamestate game;
    game.LoadGame(prefs, 0, user);
    if (!game.SaveGame(prefs, 0, user)) std::abort();
    tGamestate again;
    again.LoadGame(prefs, 0, user);
    if (again.Values() != game.Values() || again.Strings() != game.Strings() || again.Scene() != game.Scene() ||
        again.LastScene() != game.LastScene() || again.UsageItem() != game.UsageItem() ||
        again.Bag().Count() != game.Bag().Count())
      std::abort();
    for (int k = 0; k < game.Bag().Count(); ++k)
      if (again.Bag().NameAt(k) != game.Bag().NameAt(k)) std::abort();
  }
  return 0;
}
