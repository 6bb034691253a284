// The store cipher beside OpenSSL's Blowfish on the same 9-byte key and the
// same data: enciphering and deciphering 64 KiB in ECB, and keying.
// Compare the pairs' bytes per second (…_Lanternkit ÷ …_OpenSSL).
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/prefs/cipher.h"

namespace {

// 64 KiB is a whole number of 8-byte Blowfish blocks, which OpenSslBlocks needs because it steps
// by 8 and handles no tail.
constexpr size_t kSize = 64 * 1024;
const unsigned char kKey[9] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78};

std::vector<unsigned char> Data() {
  std::vector<unsigned char> data(kSize);
  // The data is a repeating byte pattern: byte i is the low byte of i × 131 + 7, so i = 2 gives
  // 269, stored as 13.
  for (size_t i = 0; i < kSize; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

void OpenSslBlocks(const BF_KEY& key, std::vector<unsigned char>& data, int direction) {
  // Each 8-byte block is enciphered or deciphered in place in ECB, one call per block.
  for (size_t i = 0; i < data.size(); i += 8) BF_ecb_encrypt(data.data() + i, data.data() + i, &key, direction);
}

// Encrypt pads: 64 KiB in, 64 KiB + 8 out, as the store writes a pair.
void BM_Encrypt_Lanternkit(benchmark::State& state) {
  TCipher cipher;
  cipher.SetRawKey(kKey, sizeof kKey);
  std::vector<unsigned char> data = Data(), out(kSize + 8);
  for (auto _ : state) {
    // The output buffer has room for the extra 8-byte block.
    cipher.Encrypt(data.data(), data.size(), out.data(), out.size(), false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Encrypt_OpenSSL(benchmark::State& state) {
  BF_KEY key;
  BF_set_key(&key, sizeof kKey, kKey);
  std::vector<unsigned char> data = Data(), out(kSize + 8);
  for (auto _ : state) {
    // The loop copies the data and appends a block of eight 8s, the PKCS#7 pad for whole-block
    // input, so OpenSSL enciphers the same kSize + 8 bytes as the store cipher.
    std::memcpy(out.data(), data.data(), kSize);
    std::memset(out.data() + kSize, 8, 8);
    OpenSslBlocks(key, out, BF_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  // Both sides count only kSize bytes per iteration, leaving out the pad.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Decrypt_Lanternkit(benchmark::State& state) {
  TCipher cipher;
  cipher.SetRawKey(kKey, sizeof kKey);
  std::vector<unsigned char> data = Data(), sealed(kSize + 8), out(kSize + 8);
  // The data is enciphered once outside the timing, so each iteration only deciphers.
  cipher.Encrypt(data.data(), data.size(), sealed.data(), sealed.size(), false);
  for (auto _ : state) {
    cipher.Decrypt(sealed.data(), sealed.size(), out.data(), out.size(), false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Decrypt_OpenSSL(benchmark::State& state) {
  BF_KEY key;
  BF_set_key(&key, sizeof kKey, kKey);
  // The OpenSSL side deciphers kSize bytes of the pattern directly, with no pad block.
  std::vector<unsigned char> sealed = Data(), out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), sealed.data(), kSize);
    OpenSslBlocks(key, out, BF_DECRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_SetKey_Lanternkit(benchmark::State& state) {
  TCipher cipher;
  for (auto _ : state) {
    cipher.SetRawKey(kKey, sizeof kKey);
    // This stops the compiler from dropping the key set-up as unused work.
    benchmark::ClobberMemory();
  }
}

void BM_SetKey_OpenSSL(benchmark::State& state) {
  BF_KEY key;
  for (auto _ : state) {
    BF_set_key(&key, sizeof kKey, kKey);
    benchmark::DoNotOptimize(&key);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Encrypt_Lanternkit);
BENCHMARK(BM_Encrypt_OpenSSL);
BENCHMARK(BM_Decrypt_Lanternkit);
BENCHMARK(BM_Decrypt_OpenSSL);
BENCHMARK(BM_SetKey_Lanternkit);
BENCHMARK(BM_SetKey_OpenSSL);

}  // namespace

// The default console output is used, so the pairs are compared by reading their bytes per second.
BENCHMARK_MAIN();
