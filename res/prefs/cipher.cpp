/*
 * Implements the store cipher: Base64 coding, key preparation and expansion, and padded block
 * enciphering. SetKey turns the key text into 9 bytes through PrepareKey, and SetRawKey rebuilds
 * the P-array and S-boxes from them; every Encrypt and Decrypt depends on those tables, so the
 * constructor sets a key first. Encrypt pads, enciphers each 8-byte block and can Base64-encode
 * the result; Decrypt reverses this and strips the padding, and DecryptText wraps it in a size
 * call followed by a copy call.
 */
#include "res/prefs/cipher.h"

#include <cstring>
#include <vector>

#include "app/log.h"
#include "res/prefs/blowfish_tables.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Refusing inputs of this size or more keeps every size these functions return within the int
// result.
constexpr size_t kMaxInput = size_t{1} << 30;

// The value of a Base64 digit, -1 for anything else.
int DigitValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void StoreBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

std::string EncodeBase64(const void* data, size_t length) {
  const auto* in = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A one-byte tail gives two digits and "==", a two-byte tail gives three digits and "="; the
  // bytes 0x4D 0x61 encode as "TWE=".
  if (size_t rest = length - i) {
    uint32_t v = uint32_t{in[i]} << 16;
    if (rest == 2) v |= uint32_t{in[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool DecodeBase64(const char* text, size_t length, std::string& out) {
  out.clear();
  out.reserve(length / 4 * 3 + 3);
  uint32_t bits = 0;
  int digits = 0;
  bool padding = false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (IsBlank(c)) continue;
    // A "=" only marks the end: any digit after it fails the decode, while more blanks or "=" are
    // still accepted.
    if (c == '=') {
      padding = true;
      continue;
    }
    int v = DigitValue(static_cast<unsigned char>(c));
    if (v < 0 || padding) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++digits == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits);
      bits = 0;
      digits = 0;
    }
  }
  // Leftover digits form an unpadded tail: one digit holds only 6 bits, too few for a byte; two
  // digits hold 12 bits whose top 8 give one byte; three hold 18 bits giving two bytes.
  if (digits == 1) return false;
  if (digits == 2) out += static_cast<char>(bits >> 4);
  if (digits == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>(bits >> 2);
  }
  return true;
}

TCipher::TCipher() { SetKey(std::string()); }
TCipher::~TCipher() = default;

std::string TCipher::PrepareKey(const std::string& keyText) {
  std::string text = keyText;
  // A 12-character text is used as it is; a shorter or longer one is extended with the filler and
  // cut, so "abc" is followed by the filler's first nine characters.
  if (text.size() != 12) text = (text + kKeyFiller).substr(0, 12);
  // Characters 9 to 11 are always replaced, so only the first nine characters of a key text affect
  // the key.
  text.replace(9, 3, kKeyTailFiller);
  std::string key;
  bool outside = false;
  // Each group of four Base64 characters gives 24 bits, written as three bytes; three groups give
  // the 9 key bytes.
  for (size_t i = 0; i < 12; i += 4) {
    uint32_t v = 0;
    for (size_t j = 0; j < 4; ++j) {
      int d = DigitValue(static_cast<unsigned char>(text[i + j]));
      if (d < 0) {
        outside = true;
        d = 0;
      }
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    key += static_cast<char>(v >> 16);
    key += static_cast<char>(v >> 8);
    key += static_cast<char>(v);
  }
  if (outside) Log("TCipher::SetKey: the key text holds characters outside Base64; they count as 0");
  return key;
}

void TCipher::SetKey(const std::string& keyText) {
  std::string key = PrepareKey(keyText);
  SetRawKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

void TCipher::SetRawKey(const uint8_t* key, size_t length) {
  std::memcpy(p_, res::blowfish_tables::kInitialP, sizeof p_);
  std::memcpy(s_, res::blowfish_tables::kInitialS, sizeof s_);
  // With no key bytes the XOR step is skipped entirely, which also keeps the modulo below from
  // dividing by zero.
  if (length > 0) {
    size_t at = 0;
    for (uint32_t& word : p_) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        v = (v << 8) | key[at];
        at = (at + 1) % length;
      }
      word ^= v;
    }
  }
  // An all-zero block is enciphered again and again, each result replacing the next two table
  // entries; each step uses the tables as already updated, so this order must stay.
  uint32_t left = 0, right = 0;
  for (size_t i = 0; i < 18; i += 2) {
    EncipherHalves(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (size_t i = 0; i < 256; i += 2) {
      EncipherHalves(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void TCipher::EncipherHalves(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  // Two rounds per pass over P entries 0 to 15; entries 16 and 17 then whiten the halves, which
  // are swapped on output.
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  left = r;
  right = l;
}

void TCipher::DecipherHalves(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  left = r;
  right = l;
}

void TCipher::EncipherBlocks(uint8_t* data, size_t blocks) const {
  for (size_t b = 0; b < blocks; ++b, data += 8) {
    uint32_t l = LoadBigEndian(data), r = LoadBigEndian(data + 4);
    EncipherHalves(l, r);
    StoreBigEndian(data, l);
    StoreBigEndian(data + 4, r);
  }
}

void TCipher::DecipherBlocks(uint8_t* data, size_t blocks) const {
  for (size_t b = 0; b < blocks; ++b, data += 8) {
    uint32_t l = LoadBigEndian(data), r = LoadBigEndian(data + 4);
    DecipherHalves(l, r);
    StoreBigEndian(data, l);
    StoreBigEndian(data + 4, r);
  }
}

int TCipher::Encrypt(const void* data, size_t length, void* out, size_t capacity, bool asBase64) {
  if (length >= kMaxInput) return -1;
  // Always adds 1 to 8 bytes: 13 bytes pad to 16 with three bytes of value 3, and 16 bytes pad to
  // 24 with eight bytes of value 8.
  size_t padded = length - length % 8 + 8;
  size_t needed = asBase64 ? (padded + 2) / 3 * 4 + 1 : padded;
  if (!out || capacity < needed) return static_cast<int>(needed);

  uint8_t pad = static_cast<uint8_t>(padded - length);
  if (!asBase64) {
    auto* dest = static_cast<uint8_t*>(out);
    // memmove lets `out` be the same buffer as `data`, so the input can be enciphered in place.
    if (length) std::memmove(dest, data, length);
    std::memset(dest + length, pad, pad);
    EncipherBlocks(dest, padded / 8);
    lastLength_ = padded;
    return 0;
  }
  std::vector<uint8_t> block(padded);
  if (length) std::memcpy(block.data(), data, length);
  std::memset(block.data() + length, pad, pad);
  EncipherBlocks(block.data(), padded / 8);
  std::string text = EncodeBase64(block.data(), padded);
  std::memcpy(out, text.c_str(), text.size() + 1);
  lastLength_ = text.size();
  return 0;
}

int TCipher::Decrypt(const void* data, size_t length, void* out, size_t capacity, bool fromBase64) {
  if (length >= kMaxInput) return -1;
  std::string decoded;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (fromBase64) {
    if (!DecodeBase64(static_cast<const char*>(data), length, decoded)) return -1;
    in = reinterpret_cast<const uint8_t*>(decoded.data());
    length = decoded.size();
  }
  size_t blocks = (length + 7) / 8;
  std::vector<uint8_t> plain(blocks * 8, 0);
  if (length) std::memcpy(plain.data(), in, length);
  DecipherBlocks(plain.data(), blocks);
  size_t plainLength = 0;
  if (!plain.empty()) {
    // The last byte is read as signed, so a value of 0x80 or more yields an empty result; 16
    // deciphered bytes ending in 3 give 13.
    int strip = static_cast<int8_t>(plain.back());
    if (strip >= 0 && static_cast<size_t>(strip) <= plain.size()) plainLength = plain.size() - static_cast<size_t>(strip);
  }
  if (!out || capacity < plainLength) return static_cast<int>(plainLength);
  if (plainLength) std::memcpy(out, plain.data(), plainLength);
  lastLength_ = plainLength;
  return 0;
}

std::string TCipher::DecryptText(const std::string& base64Text) {
  int size = Decrypt(base64Text.data(), base64Text.size(), nullptr, 0, true);
  // A first call that returns 0 (nothing deciphered) or -1 (bad text or too long input) ends here
  // with "".
  if (size <= 0) return std::string();
  std::string plain(static_cast<size_t>(size), '\0');
  if (Decrypt(base64Text.data(), base64Text.size(), plain.data(), plain.size(), true) != 0) return std::string();
  // Stops at the first NUL, dropping the stored terminator and anything after it.
  return std::string(plain.c_str());
}
