/*
 * Holds the preferences store in memory as a vector of sections, index 0 for the global section
 * and index u + 1 for profile u, and moves it to and from the file. The constructor keys the
 * inherited cipher before Load, because the record reader deciphers through this object. Load
 * fills the sections and, on damage, leaves the original pending. KeepOriginal must succeed before
 * Flush may write, so a damaged file is not replaced until a copy exists. Writes pass through
 * Store's limit checks, and Flush serialises every section in order.
 */
#include "res/prefs/prefs.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/log.h"
#include "app/settings.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "res/file_system.h"
#include "res/prefs/prefs_file.h"
#include "res/whole_file.h"

namespace {

TPrefs* gGamePrefs = nullptr;

// atoi's reading (leading blanks, optional sign, digits up to the first
// other character) with the result clamped instead of overflowing.
int ParseInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 stops long digit runs from overflowing while still letting
    // "-2147483648" reach INT_MIN; "99999999999" clamps to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

TPrefs* GamePrefs() { return gGamePrefs; }
void SetGamePrefs(TPrefs* prefs) { gGamePrefs = prefs; }

TPrefs::TPrefs(bool writesEnabled) : writesEnabled_(writesEnabled) {
  keyText_ = GetSetting("encryptionkey", "");
  // An empty key text is only logged; SetKey still runs and keys the cipher from the filler alone.
  if (keyText_.empty()) Log("ERROR: No encryption key set before TPrefs construction!");
  SetKey(keyText_);
  Load();
}

TPrefs::~TPrefs() { Flush(); }

void TPrefs::Load() {
  std::string location = Resolve(fileName_, false);
  // An empty location, or one in archive ('@') or memory ('&') form, is not loaded.
  if (location.empty() || location[0] == '@' || location[0] == '&') return;
  if (!platform::FileExists(location) && !platform::IsDirectory(location)) return;  // no file yet

  std::string bytes, cause;
  int64_t offset = 0;
  std::unique_ptr<platform::FileStream> stream;
  // A directory is never opened, so it counts as unreadable and can only be moved aside by rename.
  if (!platform::IsDirectory(location)) stream = platform::FileStream::Open(location, platform::FileStream::Mode::kRead);
  if (!stream) {
    cause = "the file cannot be read";
    originalUnreadable_ = true;
  } else {
    char buf[65536];
    while (size_t n = stream->Read(buf, sizeof buf)) bytes.append(buf, n);
    stream.reset();
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>') {
      cause = "older XML form, not imported";
    } else {
      prefs_file::ReadResult read = prefs_file::ReadRecords(bytes, *this);
      size_t current = 0;
      for (const prefs_file::Record& r : read.records) {
        // Pairs before any section record go to section 0, the global one; a section record sets
        // the index, and growing the vector turns any gap into empty sections.
        if (r.kind == prefs_file::Record::Kind::kSection) {
          current = static_cast<size_t>(r.section);
          if (sections_.size() < current + 1) sections_.resize(current + 1);
        } else {
          if (sections_.size() < current + 1) sections_.resize(current + 1);
          sections_[current][r.key] = r.value;
        }
      }
      if (read.complete) return;
      cause = read.cause;
      offset = read.badOffset;
    }
  }

  // Pairs read before the damage stay in the sections, while the original bytes wait to be kept.
  originalPending_ = true;
  original_ = std::move(bytes);
  std::string keptAs;
  // With writes enabled the original is kept at once; if that fails it stays pending, and every
  // Flush refuses to write.
  std::string fate = !writesEnabled_      ? "the file is left as it is"
                     : KeepOriginal(keptAs) ? "the original is kept as " + keptAs
                                            : "the original could not be kept, so it will not be replaced";
  Log("TPrefs: %s is damaged at offset %lld: %s; %s", fileName_.c_str(), static_cast<long long>(offset),
      cause.c_str(), fate.c_str());
}

bool TPrefs::KeepOriginal(std::string& keptAs) {
  // Tries ".bad", then ".bad.2" up to ".bad.999", skipping names in use; the first free name that
  // cannot be written ends the search with false.
  for (int n = 1; n < 1000; ++n) {
    std::string name = fileName_ + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    std::string location = Resolve(name, false);
    if (location.empty()) return false;
    if (platform::FileExists(location) || platform::IsDirectory(location)) continue;
    std::string reason;
    bool kept = false;
    // An unreadable original has no bytes, so it is renamed; otherwise the read bytes are copied
    // to the new name and the original stays until Flush replaces it.
    if (originalUnreadable_) {
      std::string from = Resolve(fileName_, false);
      kept = !from.empty() && std::rename(from.c_str(), location.c_str()) == 0;
    } else {
      kept = ReplaceWholeFile(name, original_, reason);
    }
    if (!kept) return false;
    keptAs = name;
    originalPending_ = false;
    original_.clear();
    original_.shrink_to_fit();
    return true;
  }
  return false;
}

const TPrefs::Section* TPrefs::FindSection(int user) const {
  if (user < -1) return nullptr;
  size_t index = static_cast<size_t>(user + 1);
  return index < sections_.size() ? &sections_[index] : nullptr;
}

std::string TPrefs::ReadString(const std::string& key, const std::string& defaultText, int user) const {
  const Section* section = FindSection(user);
  if (!section) return defaultText;
  auto it = section->find(key);
  if (it == section->end()) return defaultText;
  return std::string(it->second.c_str());
}

int TPrefs::ReadInt(const std::string& key, int defaultValue, int user) const {
  // The default goes through the same text conversion, so a missing key gives it back unchanged.
  return ParseInt(ReadString(key, std::to_string(defaultValue), user));
}

int TPrefs::ReadBytes(const std::string& key, void* buffer, size_t capacity, int user) const {
  const Section* section = FindSection(user);
  if (!section) return 0;
  auto it = section->find(key);
  if (it == section->end()) return -1;
  const std::string& value = it->second;
  if (!buffer || capacity < value.size()) return static_cast<int>(value.size());
  if (!value.empty()) std::memcpy(buffer, value.data(), value.size());
  return 0;
}

bool TPrefs::Store(const std::string& key, std::string value, int user, bool saveNow) {
  std::string reason;
  // Both checks run before anything changes, so a refused write leaves the store as it was.
  if (user < -1 || user > kMaxUser) {
    Log("TPrefs: user %d is out of range; \"%s\" is not stored", user, key.c_str());
    return false;
  }
  if (!prefs_file::PairFits(key, value.size(), reason)) {
    Log("TPrefs: %s; not stored", reason.c_str());
    return false;
  }
  // Growing to user + 2 makes index user + 1 exist; user 3 needs five sections and writes to index
  // 4.
  size_t wanted = static_cast<size_t>(user + 2);
  if (sections_.size() < wanted) sections_.resize(wanted);
  sections_[static_cast<size_t>(user + 1)][key] = std::move(value);
  return saveNow ? Flush() : true;
}

bool TPrefs::WriteString(const std::string& key, const std::string& text, int user, bool saveNow) {
  // Stores the text plus one NUL; characters after an embedded NUL are stored, but ReadString
  // never returns them.
  return Store(key, std::string(text.c_str(), text.size() + 1), user, saveNow);
}

bool TPrefs::WriteInt(const std::string& key, int value, int user, bool saveNow) {
  return WriteString(key, std::to_string(value), user, saveNow);
}

bool TPrefs::WriteBytes(const std::string& key, const void* data, size_t length, int user, bool saveNow) {
  std::string value;
  if (length) value.assign(static_cast<const char*>(data), length);
  return Store(key, std::move(value), user, saveNow);
}

int TPrefs::UserCount() const { return sections_.empty() ? 0 : static_cast<int>(sections_.size()) - 1; }

void TPrefs::RemoveUser(int index) {
  if (index < 0 || index >= UserCount()) return;
  // The offset of one skips the global section; later profiles shift down, so their user numbers
  // change.
  sections_.erase(sections_.begin() + index + 1);
}

bool TPrefs::Flush() {
  if (!writesEnabled_) return true;
  std::string keptAs;
  // keptAs is set only when the pending original is kept during this call.
  if (originalPending_ && !KeepOriginal(keptAs)) {
    Log("TPrefs: could not save %s: its damaged original could not be kept", fileName_.c_str());
    return false;
  }
  if (!keptAs.empty()) Log("TPrefs: the damaged original of %s is kept as %s", fileName_.c_str(), keptAs.c_str());

  std::string bytes, reason;
  // Every section is written, empty ones too, so profile numbers survive a save and reload.
  for (size_t i = 0; i < sections_.size(); ++i) {
    prefs_file::AppendSection(bytes, static_cast<int>(i));
    for (const auto& [key, value] : sections_[i]) {
      // Every stored pair passed the same limits when it was written.
      if (!prefs_file::AppendPair(bytes, *this, key, value, reason)) {
        Log("TPrefs: could not save %s: %s", fileName_.c_str(), reason.c_str());
        return false;
      }
    }
  }
  // On failure the sections stay in memory as they are, so a later Flush can try again.
  if (!ReplaceWholeFile(fileName_, bytes, reason)) {
    Log("TPrefs: could not save %s: %s", fileName_.c_str(), reason.c_str());
    return false;
  }
  return true;
}
