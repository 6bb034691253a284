#pragma once
// TCipher: the store cipher shared by the preferences store, the hiscore
// store and the cheat-mode check.
//
// Blowfish (16 rounds, tables from the digits of pi, the standard key
// expansion) applied block by block without chaining. Each 8-byte block is
// read as two big-endian 32-bit halves and written back the same way.
//
// Encrypt pads: n = 8 - (length mod 8) bytes of value n are appended, so 1 to
// 8 bytes are always added. Decrypt is lenient: an input that is not a whole
// number of blocks is extended with zeros, and the last deciphered byte, read
// as a signed count, is stripped from the end without checking the other
// padding bytes (a count below 0 or above the length gives an empty result).
// Readers that must detect damage check the padding themselves (the
// preferences file reader does).
//
// Key preparation: the key text is brought to 12 characters (another length
// gets the filler "LanternKitPX" appended and is cut to 12), its last three
// characters become "Brm", and the 12 characters are decoded as Base64 into
// the 9-byte Blowfish key. A character outside the Base64 alphabet counts as
// 0 (logged once per SetKey, without the key).
//
// Sizes are in bytes. One object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

class TCipher {
 public:
  // Keyed from the filler alone, as an empty key text gives.
  TCipher();
  virtual ~TCipher();

  void SetKey(const std::string& keyText);
  // The standard Blowfish key expansion with `length` (1..72) raw key bytes,
  // cycled over the P-array. SetKey ends here.
  void SetRawKey(const uint8_t* key, size_t length);

  // Pads and enciphers `length` bytes. Without asBase64 the result has the
  // padded length; with it, the result is Base64 text (standard alphabet,
  // "=" padding) followed by a NUL: 4 * ceil(padded / 3) + 1 bytes. When
  // `out` is null or `capacity` is too small nothing is written and the
  // needed size is returned; otherwise 0. Inputs of 1 GiB or more give -1.
  int Encrypt(const void* data, size_t length, void* out, size_t capacity, bool asBase64);
  // The reverse. With fromBase64 the input is Base64 text first (blanks and
  // line breaks are skipped; another character outside the alphabet gives
  // -1). When `out` is null or `capacity` is smaller than the plain length,
  // the plain length is returned and nothing is written; otherwise the
  // plain bytes are written and 0 is returned.
  int Decrypt(const void* data, size_t length, void* out, size_t capacity, bool fromBase64);
  // The length of the last result Encrypt or Decrypt wrote (for Base64
  // output: the text without its NUL).
  size_t LastLength() const { return lastLength_; }
  // Decrypt from Base64 into a text: the plain bytes up to their first NUL;
  // "" when the text does not decode or deciphers to nothing.
  std::string DecryptText(const std::string& base64Text);

  // Enciphers / deciphers `blocks` whole 8-byte blocks in place.
  void EncipherBlocks(uint8_t* data, size_t blocks) const;
  void DecipherBlocks(uint8_t* data, size_t blocks) const;

  // The 9 key bytes SetKey derives from a key text.
  static std::string PrepareKey(const std::string& keyText);

  static constexpr const char kKeyFiller[] = "LanternKitPX";
  static constexpr const char kKeyTailFiller[] = "Brm";

 private:
  uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }
  void EncipherHalves(uint32_t& left, uint32_t& right) const;
  void DecipherHalves(uint32_t& left, uint32_t& right) const;

  uint32_t p_[18];
  uint32_t s_[4][256];
  size_t lastLength_ = 0;
};

// Base64 with the standard alphabet and "=" padding.
std::string EncodeBase64(const void* data, size_t length);
// Decodes Base64 text. Blanks and line breaks are skipped; "=" may only end
// the text, and missing "=" padding is accepted. False for any other
// character outside the alphabet or a text of 4n + 1 digits.
bool DecodeBase64(const char* text, size_t length, std::string& out);
