#pragma once
// TPrefs: the game's persistent key/value store, "user:prefs.dat".
//
// A global section (user -1) and one section per profile (user 0 .. n - 1),
// each an ordered map from key to a byte string, keys in the engine's string
// order. Texts and integers are stored as text with one NUL ("%d" for
// integers), bytes as given. The whole store lives in memory: it is read
// once at construction and written whole by Flush (record form in
// res/prefs/prefs_file.h, every pair enciphered with the store's TCipher
// keyed from the "encryptionkey" setting).
//
// Saving is all or nothing: Flush replaces the file through a temporary file
// and a rename, so a kill mid-write leaves the old file. A failed Flush logs
// the file and the reason, keeps the old file and the changes in memory, and
// returns false. Writes that could not be read back are refused with a log
// line: keys of 65,535 bytes or more or holding a NUL, pair bodies over
// 4,194,304 bytes, users above 1023 or below -1.
//
// A damaged file (loading stops early), an unreadable one, or one in the
// older XML form (starting with "<>", not imported) gives one log line
// naming the file, the offset and the cause; what was read before the
// damage stays, and the original is kept as "user:prefs.dat.bad"
// (".bad.2", ".bad.3", ... when taken) before anything replaces it.
//
// Main thread only. There is one store in the game, made by GameMain once
// "encryptionkey" is set and reached through GamePrefs().
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "res/prefs/cipher.h"
#include "res/strings/string_compare.h"

class TPrefs : public TCipher {
 public:
  static constexpr int kMaxUser = 1023;

  // Keys the cipher from "encryptionkey" (logging "ERROR: No encryption key
  // set before TPrefs construction!" when it is empty) and loads the file.
  // Without writesEnabled, Flush writes nothing and the file is never
  // touched.
  explicit TPrefs(bool writesEnabled);
  // Flushes once more.
  ~TPrefs() override;
  TPrefs(const TPrefs&) = delete;
  TPrefs& operator=(const TPrefs&) = delete;

  // The value up to its first NUL; `defaultText` when the section or the key
  // does not exist.
  std::string ReadString(const std::string& key, const std::string& defaultText, int user) const;
  // ReadString of the "%d" default, converted like atoi but clamped to the
  // 32-bit range.
  int ReadInt(const std::string& key, int defaultValue, int user) const;
  // 0 when the section does not exist; -1 when the key does not; the value's
  // length when `buffer` is null or `capacity` is smaller (nothing copied);
  // otherwise copies the value and returns 0.
  int ReadBytes(const std::string& key, void* buffer, size_t capacity, int user) const;

  // Grow the section list to at least user + 2 sections, store the value,
  // then Flush when saveNow. False when the write is refused or the Flush
  // fails.
  bool WriteString(const std::string& key, const std::string& text, int user, bool saveNow);
  bool WriteInt(const std::string& key, int value, int user, bool saveNow);
  bool WriteBytes(const std::string& key, const void* data, size_t length, int user, bool saveNow);

  // Sections minus one, or 0 when there are none.
  int UserCount() const;
  // Erases profile `index` (0 <= index < UserCount()); later profiles move
  // down by one. Anything else does nothing.
  void RemoveUser(int index);

  // Writes the whole store when writes are enabled. True when the file now
  // holds the store (or writes are disabled).
  bool Flush();

  const std::string& FileName() const { return fileName_; }

 private:
  using Section = std::map<std::string, std::string, TStringLess>;

  void Load();
  // Keeps the damaged original under a free ".bad" name; false when it could
  // not be kept (then nothing may replace it).
  bool KeepOriginal(std::string& keptAs);
  const Section* FindSection(int user) const;
  bool Store(const std::string& key, std::string value, int user, bool saveNow);

  std::vector<Section> sections_;
  std::string keyText_;
  std::string fileName_ = "user:prefs.dat";
  bool writesEnabled_;
  // A damaged or unreadable original waiting to be kept: its bytes, or
  // unreadable when it can only be moved aside.
  bool originalPending_ = false;
  bool originalUnreadable_ = false;
  std::string original_;
};

// The game's store while one exists (GameMain sets and clears it).
TPrefs* GamePrefs();
void SetGamePrefs(TPrefs* prefs);
