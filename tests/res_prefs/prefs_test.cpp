// The preferences store: sections, encodings, the file, damage and failures.
#include <climits>
#include <cstring>

#include "platform/file_replace.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

using Prefs = PrefsFixture;

// Exercises TPrefs: a global section (user -1) and profiles 0 to 1023, stored in the file as
// section indexes 0 to 1024. Values are raw bytes; strings and ints are stored with a closing NUL,
// and ReadBytes follows a size-query protocol. Writes that the file could not hold are refused and
// logged. Saves go to user:prefs.dat, with sections in order and keys in byte order. When a file
// is damaged, the store keeps the good leading records, logs one line naming the offset and cause,
// and moves the original to a numbered .bad file. The Bytes helper shows an absent key as
// "<absent>".
std::string Bytes(const TPrefs& prefs, const std::string& key, int user) {
  // The null-buffer call returns the stored size, or a negative value when the key is absent.
  int size = prefs.ReadBytes(key, nullptr, 0, user);
  if (size < 0) return "<absent>";
  std::string out(static_cast<size_t>(size), '\0');
  // An empty value skips the second call, because there is nothing to copy.
  if (size > 0) EXPECT_EQ(prefs.ReadBytes(key, out.data(), out.size(), user), 0);
  return out;
}

TEST_F(Prefs, ProfilesAreMadeOnWriteAndRemovedByIndex) {
  TPrefs prefs(false);
  EXPECT_EQ(prefs.UserCount(), 0);
  EXPECT_EQ(prefs.ReadString("name", "nobody", 3), "nobody");
  // Writing to profile 3 creates profiles 0 to 3, so the count becomes 4.
  prefs.WriteString("name", "Ida", 3, false);
  EXPECT_EQ(prefs.UserCount(), 4);
  EXPECT_EQ(prefs.ReadString("name", "nobody", 3), "Ida");
  // Profile 2 exists and is empty; profile 5 does not exist.
  EXPECT_EQ(prefs.ReadBytes("name", nullptr, 0, 2), -1);
  EXPECT_EQ(prefs.ReadBytes("name", nullptr, 0, 5), 0);

  prefs.WriteString("name", "Ann", 1, false);
  // Indexes outside 0 to UserCount()-1 are ignored, and the count stays at 4.
  prefs.RemoveUser(-1);
  prefs.RemoveUser(prefs.UserCount());
  EXPECT_EQ(prefs.UserCount(), 4);
  // Removing profile 0 shifts the later profiles down by one: "Ann" moves from 1 to 0 and "Ida"
  // from 3 to 2.
  prefs.RemoveUser(0);
  EXPECT_EQ(prefs.UserCount(), 3);
  EXPECT_EQ(prefs.ReadString("name", "", 0), "Ann");
  EXPECT_EQ(prefs.ReadString("name", "", 2), "Ida");
  // The global section stays.
  prefs.WriteInt("curuser", 0, -1, false);
  // RemoveUser(0) removes a profile, never the global section -1.
  prefs.RemoveUser(0);
  EXPECT_EQ(prefs.ReadInt("curuser", -1, -1), 0);
}

TEST_F(Prefs, ValuesKeepTheirEncodings) {
  TPrefs prefs(false);
  prefs.WriteInt("musiclevel", 750, 0, false);
  // Ints are stored as decimal text with a closing NUL, so 750 takes 4 bytes.
  EXPECT_EQ(Bytes(prefs, "musiclevel", 0), std::string("750\0", 4));
  prefs.WriteInt("offset", -42, 0, false);
  EXPECT_EQ(Bytes(prefs, "offset", 0), std::string("-42\0", 4));
  prefs.WriteString("name", "Ida", 0, false);
  EXPECT_EQ(Bytes(prefs, "name", 0), std::string("Ida\0", 4));
  prefs.WriteBytes("color", "\1\0\2", 3, 0, false);
  EXPECT_EQ(Bytes(prefs, "color", 0), std::string("\1\0\2", 3));
  // ReadString stops at the first NUL, so "\1\0\2" reads as "\1".
  EXPECT_EQ(prefs.ReadString("color", "x", 0), "\1");
  prefs.WriteBytes("empty", nullptr, 0, 0, false);
  EXPECT_EQ(prefs.ReadString("empty", "x", 0), "");
  // Too small a buffer reports the length and copies nothing.
  char small[2] = {'#', '#'};
  // The stored size is 4 because it includes the NUL. Two bytes is too small, so the call reports
  // 4 and leaves the buffer untouched.
  EXPECT_EQ(prefs.ReadBytes("name", small, sizeof small, 0), 4);
  EXPECT_EQ(small[0], '#');
}

TEST_F(Prefs, ReadIntReadsLikeAtoiButClamps) {
  TPrefs prefs(false);
  // Leading spaces and a sign are accepted and text after the digits is ignored, as with atoi.
  // Values past the int range clamp to INT_MAX or INT_MIN, and text with no digits reads as 0.
  const std::pair<const char*, int> cases[] = {
      {"12abc", 12},           {"abc", 0},        {"  -7", -7},           {"+5", 5},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN}, {"", 0}};
  for (const auto& [text, value] : cases) {
    prefs.WriteString("v", text, -1, false);
    EXPECT_EQ(prefs.ReadInt("v", 99, -1), value) << text;
  }
  EXPECT_EQ(prefs.ReadInt("absent", 99, -1), 99);
  // A missing key returns the default, and so does a profile that does not exist.
  EXPECT_EQ(prefs.ReadInt("absent", -3, 7), -3);
}

TEST_F(Prefs, WritesThatCouldNotLoadBackAreRefused) {
  TPrefs prefs(false);
  struct Case {
    std::string key;
    size_t valueLength;
    int user;
    const char* logged;
  } cases[] = {
      {std::string(65535, 'k'), 1, 0, "key of 65535 bytes is too long"},
      {std::string("a\0b", 3), 1, 0, "key holds a NUL"},
      {"big", 4194304, 0, "too long"},
      {"user", 1, 1024, "user 1024 is out of range"},
      {"user", 1, -2, "user -2 is out of range"},
  };
  // Each refused write must log exactly one line and must not create any profile.
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_FALSE(prefs.WriteBytes(c.key, std::string(c.valueLength, 'v').data(), c.valueLength, c.user, false));
    EXPECT_EQ(LogLines(c.logged).size(), 1u) << c.logged;
    EXPECT_EQ(prefs.UserCount(), 0) << c.logged;
  }
  // The largest of each still fits and reads back.
  EXPECT_TRUE(prefs.WriteString(std::string(65534, 'k'), "long key", 1023, false));
  // With the 1-byte key "k", the plain body is 1 + value + 3 = 4,194,296 bytes. That is already a
  // multiple of 8, so padding adds a whole block and the stored length is exactly 4,194,304.
  size_t largest = 4194304 - 8 - 2 - 2;  // padded to exactly 4,194,304 bytes
  std::string big(largest, 'v');
  EXPECT_TRUE(prefs.WriteBytes("k", big.data(), big.size(), 0, false));
}

TEST_F(Prefs, RoundTripsEverySectionKeyAndValueByteForByte) {
  std::string binary;
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 7);
  {
    TPrefs prefs(true);
    prefs.WriteInt("curuser", 2, -1, false);
    prefs.WriteString("name", "Ida", 0, false);
    prefs.WriteBytes("nul", "a\0b\0", 4, 0, false);
    prefs.WriteBytes("empty", nullptr, 0, 0, false);
    prefs.WriteBytes("blob", binary.data(), binary.size(), 2, false);  // profile 1 stays empty
    prefs.WriteString("", "empty key", 2, false);
    prefs.WriteString("\xC3\xA9t\xC3\xA9", "\xE2\x98\x83", 2, false);
    ASSERT_TRUE(prefs.Flush());
  }
  std::string first = Slurp("prefs.dat");
  TPrefs again(true);
  // Loading its own file logs nothing.
  EXPECT_TRUE(log_.empty()) << log_[0];
  // The count is 3 even though profile 1 holds no pairs, because writing to profile 2 created it.
  EXPECT_EQ(again.UserCount(), 3);
  EXPECT_EQ(again.ReadInt("curuser", -1, -1), 2);
  EXPECT_EQ(Bytes(again, "name", 0), std::string("Ida\0", 4));
  EXPECT_EQ(Bytes(again, "nul", 0), std::string("a\0b\0", 4));
  EXPECT_EQ(Bytes(again, "empty", 0), "");
  EXPECT_EQ(again.ReadBytes("name", nullptr, 0, 1), -1);
  EXPECT_EQ(Bytes(again, "blob", 2), binary);
  EXPECT_EQ(again.ReadString("", "", 2), "empty key");
  EXPECT_EQ(again.ReadString("\xC3\xA9t\xC3\xA9", "", 2), "\xE2\x98\x83");
  ASSERT_TRUE(again.Flush());
  // Saving again without changes gives identical bytes, so saving depends only on the contents.
  EXPECT_EQ(Slurp("prefs.dat"), first);
}

TEST_F(Prefs, TheFileHoldsSectionsInOrderAndKeysInStringOrder) {
  {
    TPrefs prefs(true);
    prefs.WriteString("b", "", 0, false);
    prefs.WriteString("B", "", 0, false);
    prefs.WriteString("\xC3\xA9", "", 0, false);
    prefs.WriteString("a", "", 0, false);
    // A 5-character key with 6 bytes: plain body 14 -> 16; 7 characters with
    // 6 bytes: plain body 16 -> 24.
    prefs.WriteBytes("fivek", "123456", 6, 1, false);
    prefs.WriteBytes("sevenkk", "123456", 6, 1, false);
  }
  std::string file = Slurp("prefs.dat");
  TCipher cipher;
  cipher.SetKey(kTestKey);
  prefs_file::ReadResult read = prefs_file::ReadRecords(file, cipher);
  ASSERT_TRUE(read.complete) << read.cause;
  std::vector<std::string> seen;
  for (const auto& r : read.records)
    seen.push_back(r.kind == prefs_file::Record::Kind::kSection ? "USER " + std::to_string(r.section) : r.key);
  // Section 0 is written even though it is empty. Keys compare as bytes, so "B" (0x42) comes
  // before "a", and the UTF-8 "é" (0xC3...) comes last.
  EXPECT_EQ(seen, (std::vector<std::string>{"USER 0", "USER 1", "B", "a", "b", "\xC3\xA9", "USER 2", "fivek",
                                            "sevenkk"}));
  // The stored lengths of the two profile-1 pairs.
  auto lengthAt = [&](size_t i) {
    // The record length follows the 4-byte tag and is read as a little-endian 32-bit value.
    const auto* b = reinterpret_cast<const uint8_t*>(file.data() + read.records[i].offset + 4);
    return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
  };
  EXPECT_EQ(file.substr(static_cast<size_t>(read.records[7].offset), 4), "KVPR");
  // The stored length is the padded body length, not the plain one.
  EXPECT_EQ(lengthAt(7), 16);
  EXPECT_EQ(lengthAt(8), 24);
}

TEST_F(Prefs, AMissingKeyIsReportedAndTheFillerKeyIsUsed) {
  // An empty key setting is reported, and the store falls back to the filler key that PrepareKey
  // uses for empty text.
  SetSetting("encryptionkey", "");
  {
    TPrefs prefs(true);
    EXPECT_EQ(LogLines("ERROR: No encryption key set before TPrefs construction!").size(), 1u);
    // Passing true saves at once, so the file exists for the readers below.
    prefs.WriteString("name", "Ida", 0, true);
  }
  TPrefs again(false);
  EXPECT_EQ(again.ReadString("name", "", 0), "Ida");
  // The filler key is not the game's key.
  SetSetting("encryptionkey", kTestKey);
  log_.clear();
  // The game's key cannot read a file written with the filler key, so the value is not found.
  TPrefs other(false);
  EXPECT_EQ(other.ReadString("name", "", 0), "");
  // Two section records come before the first pair.
  EXPECT_EQ(LogLines("is damaged at offset 20: bad padding").size(), 1u);
}

// What a damaged file loads as, what is logged, and what is kept.
TEST_F(Prefs, DamagedFilesKeepTheGoodPrefixLogOnceAndKeepTheOriginal) {
  // `good` holds section 0 (the global section) with "a", then section 1 with "b", all under the
  // test key.
  std::string good = Section(0) + Pair("a", "1") + Section(1) + Pair("b", "2");
  size_t secondPair = good.size() - Pair("b", "2").size();
  std::string flipped = good;
  // The flipped bit lies in the last enciphered block, so the padding count read back from it is
  // wrong.
  flipped[flipped.size() - 3] ^= 0x10;  // inside the last block of pair "b"
  std::string badTag = good;
  badTag.replace(secondPair, 4, "KVPX");
  std::string zeroLength = good;
  zeroLength.replace(secondPair + 4, 4, std::string("\0\0\0\0", 4));
  std::string hugeLength = good;
  // Little-endian 0x00400001 is 4,194,305, one more than the largest stored length seen in the
  // refusal test.
  hugeLength.replace(secondPair + 4, 4, std::string("\x01\x00\x40\x00", 4));
  std::string random;
  std::mt19937 rng(7);
  // A fixed seed makes the random bytes the same on every run.
  for (int i = 0; i < 200; ++i) random += static_cast<char>(rng());

  struct Case {
    const char* kind;
    std::string bytes;
    std::vector<std::string> kept;  // "key=value" of what loads
    const char* cause;
    long long offset;
  } cases[] = {
      {"truncated body", good.substr(0, good.size() - 5), {"a=1"}, "record body cut off", (long long)secondPair},
      {"truncated header", good.substr(0, secondPair + 6), {"a=1"}, "record header cut off", (long long)secondPair},
      {"bit flip", flipped, {"a=1"}, "bad padding", (long long)secondPair},
      {"foreign key", Section(0) + Pair("a", "1", "AnotherKey12"), {}, "bad padding", 10},
      {"zero length", zeroLength, {"a=1"}, "record length 0 out of range", (long long)secondPair},
      {"oversized", hugeLength, {"a=1"}, "record length 4194305 out of range", (long long)secondPair},
      {"unknown tag", badTag, {"a=1"}, "unknown record tag \"KVPX\"", (long long)secondPair},
      {"index 1025", Section(0) + Pair("a", "1") + Section(1025) + Pair("b", "2"), {"a=1"},
       "section index 1025 out of range", (long long)(10 + Pair("a", "1").size())},
      {"xml form", "<>" + good, {}, "older XML form, not imported", 0},
      {"random", random, {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A fresh folder for each case means no earlier .bad file changes the numbering.
    std::filesystem::remove_all(root_ / "user");
    std::filesystem::create_directories(root_ / "user");
    Put("prefs.dat", c.bytes);
    log_.clear();
    {
      TPrefs prefs(true);
      std::vector<std::string> kept;
      // Reads keys "a" and "b" from the global section and from every profile the store loaded.
      for (int user = -1; user < prefs.UserCount(); ++user)
        for (const char* key : {"a", "b"})
          if (std::string v = prefs.ReadString(key, "<absent>", user); v != "<absent>")
            kept.push_back(std::string(key) + "=" + v);
      EXPECT_EQ(kept, c.kept);
      std::vector<std::string> lines = LogLines("TPrefs: user:prefs.dat is damaged at offset ");
      // Exactly one damage line is expected, however much of the file is bad.
      ASSERT_EQ(lines.size(), 1u);
      // Random bytes have no single predictable cause, so only the offset-free parts of the line
      // are checked.
      if (*c.cause) {
        EXPECT_NE(lines[0].find("offset " + std::to_string(c.offset) + ": " + c.cause), std::string::npos) << lines[0];
      }
      EXPECT_NE(lines[0].find("the original is kept as user:prefs.dat.bad"), std::string::npos) << lines[0];
      // The .bad file holds the original bytes exactly.
      EXPECT_EQ(Slurp("prefs.dat.bad"), c.bytes);
    }
    // The store's own save then loads cleanly.
    log_.clear();
    TPrefs again(false);
    EXPECT_TRUE(log_.empty());
  }
}

TEST_F(Prefs, KeptOriginalsAreNumberedAndReadOnlyStoresLeaveTheFileAlone) {
  // An existing .bad file forces the next kept original to be named .bad.2.
  Put("prefs.dat.bad", "earlier");
  Put("prefs.dat", "JUNKJUNKJUNK");
  {
    TPrefs readOnly(false);
    // A read-only store reports the damage but neither moves nor rewrites the file.
    EXPECT_EQ(LogLines("the file is left as it is").size(), 1u);
  }
  EXPECT_FALSE(Exists("prefs.dat.bad.2"));
  EXPECT_EQ(Slurp("prefs.dat"), "JUNKJUNKJUNK");
  { TPrefs prefs(true); }
  EXPECT_EQ(Slurp("prefs.dat.bad"), "earlier");
  EXPECT_EQ(Slurp("prefs.dat.bad.2"), "JUNKJUNKJUNK");
  // Slurp also returns "" for a missing file, so this checks only that the junk no longer sits at
  // prefs.dat.
  EXPECT_EQ(Slurp("prefs.dat"), "");
}

TEST_F(Prefs, AnUnreadableFileIsMovedAsideBeforeItIsReplaced) {
  // A folder where the file should be cannot be read even by root.
  std::filesystem::create_directories(root_ / "user" / "prefs.dat");
  Put("prefs.dat/inside", "x");
  {
    TPrefs prefs(true);
    // The whole unreadable entry is moved aside, which here is a folder together with its
    // contents.
    EXPECT_EQ(LogLines("offset 0: the file cannot be read; the original is kept as user:prefs.dat.bad").size(), 1u);
    EXPECT_TRUE(prefs.WriteString("name", "Ida", 0, true));
  }
  EXPECT_EQ(Slurp("prefs.dat.bad/inside"), "x");
  TPrefs again(false);
  EXPECT_EQ(again.ReadString("name", "", 0), "Ida");
}

TEST_F(Prefs, AFailedFlushKeepsTheOldFileAndTheChangeInMemory) {
  TPrefs prefs(true);
  prefs.WriteString("name", "Ida", 0, true);
  std::string before = Slurp("prefs.dat");
  // The next file replacement fails at its rename step.
  platform::InjectReplaceFault(platform::ReplaceFault::kRename);
  EXPECT_FALSE(prefs.WriteString("name", "Ann", 0, true));
  ASSERT_EQ(LogLines("TPrefs: could not save user:prefs.dat: cannot rename").size(), 1u);
  // The file on disk still holds "Ida".
  EXPECT_EQ(Slurp("prefs.dat"), before);
  EXPECT_EQ(prefs.ReadString("name", "", 0), "Ann");
  // The next Flush succeeds and saves the "Ann" still held in memory, as the new store below
  // confirms.
  EXPECT_TRUE(prefs.Flush());
  TPrefs again(false);
  EXPECT_EQ(again.ReadString("name", "", 0), "Ann");
}

}  // namespace
