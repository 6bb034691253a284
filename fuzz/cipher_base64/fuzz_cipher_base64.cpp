// Run: mkdir -p /tmp/cipher-corpus && build-fuzz/bin/fuzz_cipher_base64 -max_total_time=600 /tmp/cipher-corpus fuzz/cipher_base64/seeds
//
// Deciphers arbitrary text as Base64 (Decrypt asked for its size first, then
// into a buffer of exactly that size, and DecryptText), and checks that what
// Encrypt makes of the result deciphers back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "res/prefs/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TCipher* cipher = [] {
    auto* c = new TCipher;
    c->SetKey("Hq7vLr2mXc9P");
    return c;
  }();
  std::vector<char> text(data, data + size);
  int length = cipher->Decrypt(text.data(), text.size(), nullptr, 0, true);
  if (length < 0) return 0;
  // One spare byte, so that an empty result still has a buffer to go to.
  std::vector<char> plain(static_cast<size_t>(length) + 1);
  if (cipher->Decrypt(text.data(), text.size(), plain.data(), plain.size(), true) != 0) std::abort();
  if (cipher->LastLength() != static_cast<size_t>(length)) std::abort();
  plain.pop_back();
  cipher->DecryptText(std::string(text.begin(), text.end()));

  int sealedSize = cipher->Encrypt(plain.data(), plain.size(), nullptr, 0, true);
  std::vector<char> sealed(static_cast<size_t>(sealedSize));
  if (cipher->Encrypt(plain.data(), plain.size(), sealed.data(), sealed.size(), true) != 0) std::abort();
  std::vector<char> back(plain.size() + 1);
  if (cipher->Decrypt(sealed.data(), sealed.size() - 1, back.data(), back.size(), true) != 0) std::abort();
  back.resize(cipher->LastLength());
  if (back != plain) std::abort();
  return 0;
}
