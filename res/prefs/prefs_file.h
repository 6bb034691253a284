#pragma once
// The record form of the preferences file, shared by the store, the lkprefs
// tool and the fuzz target.
//
// The file is a sequence of records without a header; integers are
// little-endian:
//   tag     4 ASCII letters
//   length  u32, 1 .. 4,194,304
//   body    `length` bytes
// "USER" (length 2): a u16 section index (0 global, u + 1 profile u, at most
// 1024) that starts a section. "KVPR": one key/value pair of the current
// section, enciphered; its plain body is u16 k = key length + 1, the key and
// its NUL, then the value's bytes. Enciphering pads with 1 to 8 bytes, so the
// stored length is p - p mod 8 + 8 for a plain body of p bytes.
//
// The reader is strict so that a damaged file, or one written under another
// key, is noticed at its first bad record: a pair must be whole blocks, every
// padding byte must hold the padding count, and the key must end in its only
// NUL. Records before the bad one are kept.
#include <cstdint>
#include <string>
#include <vector>

#include "res/prefs/cipher.h"

namespace prefs_file {

constexpr uint32_t kMaxBodyLength = 4194304;
constexpr int kMaxSectionIndex = 1024;
constexpr size_t kMaxKeyLength = 65534;

struct Record {
  enum class Kind { kSection, kPair };
  Kind kind = Kind::kPair;
  int section = 0;     // kSection: the section index
  std::string key;     // kPair: the key without its NUL
  std::string value;   // kPair: the value's bytes
  int64_t offset = 0;  // where the record starts in the file
};

struct ReadResult {
  std::vector<Record> records;
  bool complete = true;  // false when reading stopped at a bad record
  int64_t badOffset = 0;
  std::string cause;     // why reading stopped
};

// Reads every record of `bytes`, stopping at the first bad one.
ReadResult ReadRecords(const std::string& bytes, const TCipher& cipher);

// Appends a "USER" record.
void AppendSection(std::string& out, int section);
// Appends an enciphered "KVPR" record; false (nothing appended, `reason`
// set) when the pair could not be read back: a key with a NUL or longer than
// kMaxKeyLength bytes, or a body over kMaxBodyLength bytes.
bool AppendPair(std::string& out, TCipher& cipher, const std::string& key, const std::string& value,
                std::string& reason);
// The same limits without building anything.
bool PairFits(const std::string& key, size_t valueLength, std::string& reason);

}  // namespace prefs_file
