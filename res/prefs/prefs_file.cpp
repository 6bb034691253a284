/*
 * Reads and writes the tagged records of the preferences file. ReadRecords walks the byte string
 * header by header and hands each "KVPR" body to ReadPair, which deciphers it and checks its
 * padding, key length and key NUL. Reading stops at the first bad record and keeps the records
 * before it. The writers append to the caller's string: AppendSection writes a plain "USER"
 * record, and AppendPair writes a pair that PairFits has checked and TCipher has enciphered. The
 * integers in headers and pair bodies are little-endian.
 */
#include "res/prefs/prefs_file.h"

#include <cstring>

namespace prefs_file {

namespace {

// Little-endian whatever the host's byte order: the bytes 01 02 00 00 give 0x0201.
uint32_t ReadU32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

unsigned ReadU16(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return unsigned{b[0]} | (unsigned{b[1]} << 8);
}

// Writes the low byte first, the inverse of ReadU32: 0x0201 becomes 01 02 00 00.
void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

void AppendU16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Replaces every byte outside printable ASCII with '?', so an unknown tag can be shown in the
// cause.
std::string Printable(const std::string& tag) {
  std::string out;
  for (char c : tag) out += c >= 0x20 && c < 0x7F ? c : '?';
  return out;
}

// Deciphers one pair body; an empty `cause` means it was good.
void ReadPair(const char* body, uint32_t length, const TCipher& cipher, Record& record, std::string& cause) {
  // Enciphering works on 8-byte blocks, so any other length means damage. ReadRecords has already
  // rejected length 0, so plain.back() below always has a byte.
  if (length % 8 != 0) {
    cause = "pair length " + std::to_string(length) + " is not a whole number of blocks";
    return;
  }
  std::string plain(body, length);
  cipher.DecipherBlocks(reinterpret_cast<uint8_t*>(plain.data()), length / 8);
  // The last deciphered byte is the padding count. For example, a 16-byte body that ends in six
  // bytes of 6 holds a 10-byte plain body.
  unsigned pad = static_cast<uint8_t>(plain.back());
  if (pad < 1 || pad > 8) {
    cause = "bad padding (wrong key or damaged pair)";
    return;
  }
  for (size_t i = length - pad; i < length; ++i) {
    if (static_cast<uint8_t>(plain[i]) != pad) {
      cause = "bad padding (wrong key or damaged pair)";
      return;
    }
  }
  size_t size = length - pad;
  if (size < 2) {
    cause = "pair too short for its key length";
    return;
  }
  // The first two plain bytes hold k. With size 10 and k 3, the key is two bytes plus its NUL, and
  // the value is the remaining 10 - 2 - 3 = 5 bytes.
  size_t k = ReadU16(plain.data());
  if (k == 0 || size < k + 2) {
    cause = "key length does not fit the pair";
    return;
  }
  const char* key = plain.data() + 2;
  // k counts the NUL, so byte k - 1 must be the NUL and the key bytes before it must hold none.
  if (key[k - 1] != '\0' || std::memchr(key, '\0', k - 1) != nullptr) {
    cause = "key is not ended by its NUL";
    return;
  }
  record.kind = Record::Kind::kPair;
  record.key.assign(key, k - 1);
  record.value.assign(plain.data() + 2 + k, size - 2 - k);
}

}  // namespace

ReadResult ReadRecords(const std::string& bytes, const TCipher& cipher) {
  ReadResult result;
  size_t at = 0;
  // Marks the result incomplete at `at`. That offset still points at the start of the bad record,
  // because `at` only advances after a record is kept.
  auto stop = [&](std::string cause) {
    result.complete = false;
    result.badOffset = static_cast<int64_t>(at);
    result.cause = std::move(cause);
  };
  while (at < bytes.size()) {
    // Past this check at least 8 bytes remain, so bytes.size() - at - 8 below cannot wrap.
    if (bytes.size() - at < 8) {
      stop("record header cut off");
      break;
    }
    std::string tag = bytes.substr(at, 4);
    uint32_t length = ReadU32(bytes.data() + at + 4);
    if (length == 0 || length > kMaxBodyLength) {
      stop("record length " + std::to_string(length) + " out of range");
      break;
    }
    if (bytes.size() - at - 8 < length) {
      stop("record body cut off");
      break;
    }
    const char* body = bytes.data() + at + 8;
    Record record;
    record.offset = static_cast<int64_t>(at);
    // A section body is exactly one u16 index, and the index may be at most kMaxSectionIndex.
    if (tag == "USER") {
      if (length != 2) {
        stop("section record of length " + std::to_string(length));
        break;
      }
      unsigned index = ReadU16(body);
      if (index > static_cast<unsigned>(kMaxSectionIndex)) {
        stop("section index " + std::to_string(index) + " out of range");
        break;
      }
      record.kind = Record::Kind::kSection;
      record.section = static_cast<int>(index);
    } else if (tag == "KVPR") {
      std::string cause;
      ReadPair(body, length, cipher, record, cause);
      if (!cause.empty()) {
        stop(cause);
        break;
      }
    } else {
      stop("unknown record tag \"" + Printable(tag) + "\"");
      break;
    }
    // Only a fully checked record is kept. The next header starts right after this body.
    result.records.push_back(std::move(record));
    at += 8 + length;
  }
  return result;
}

// Writes the 8-byte header (tag, then length 2) and the u16 index, with no enciphering.
void AppendSection(std::string& out, int section) {
  out += "USER";
  AppendU32(out, 2);
  AppendU16(out, static_cast<unsigned>(section));
}

bool PairFits(const std::string& key, size_t valueLength, std::string& reason) {
  if (key.size() > kMaxKeyLength) {
    reason = "key of " + std::to_string(key.size()) + " bytes is too long";
    return false;
  }
  if (key.find('\0') != std::string::npos) {
    reason = "key holds a NUL";
    return false;
  }
  // Predicts the stored length the way the cipher pads. A 2-byte key and a 5-byte value give a
  // plain body of 10 and a stored body of 10 - 2 + 8 = 16, which must stay within kMaxBodyLength
  // for ReadRecords to accept it. The valueLength test comes first, so the sum stays far from
  // wrapping.
  size_t plain = 2 + key.size() + 1 + valueLength;
  if (valueLength > kMaxBodyLength || plain - plain % 8 + 8 > kMaxBodyLength) {
    reason = "value of " + std::to_string(valueLength) + " bytes is too long";
    return false;
  }
  return true;
}

bool AppendPair(std::string& out, TCipher& cipher, const std::string& key, const std::string& value,
                std::string& reason) {
  if (!PairFits(key, value.size(), reason)) return false;
  std::string plain;
  plain.reserve(3 + key.size() + value.size());
  // k is the key length plus its NUL, as ReadPair expects.
  AppendU16(plain, static_cast<unsigned>(key.size() + 1));
  plain += key;
  plain += '\0';
  plain += value;
  // The first call passes no output buffer. Its result serves as the stored length written in the
  // header and as the size of the space to fill.
  int sealed = cipher.Encrypt(plain.data(), plain.size(), nullptr, 0, false);
  size_t start = out.size();
  out += "KVPR";
  AppendU32(out, static_cast<uint32_t>(sealed));
  out.resize(out.size() + static_cast<size_t>(sealed));
  // The second call fills the space after the header. A nonzero result shrinks out back to its
  // former size, so on failure nothing is appended.
  if (cipher.Encrypt(plain.data(), plain.size(), out.data() + start + 8, static_cast<size_t>(sealed), false) != 0) {
    out.resize(start);
    reason = "the pair could not be enciphered";
    return false;
  }
  return true;
}

}  // namespace prefs_file
