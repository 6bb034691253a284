// The store cipher: published Blowfish vectors, Base64, padding and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/log.h"
#include "res/prefs/cipher.h"

namespace {

// Checks TCipher against fixed Blowfish block vectors, the Base64 codec, padding sizes, the
// Encrypt and Decrypt buffer protocol, lenient decryption, DecryptText and the way key texts
// become key bytes. Encrypt and Decrypt follow a size-query protocol: a null buffer or one too
// small returns the size needed and writes nothing; a large enough buffer is filled and the call
// returns 0, with LastLength reporting the bytes produced (the Base64 text without its NUL). A bad
// Base64 input makes Decrypt return -1. FromHex and ToHex turn the vector strings into raw bytes
// and back, so each result can be compared as text.
std::string FromHex(const std::string& hex) {
  std::string out;
  // Each pair of hex digits becomes one byte. An odd last digit is dropped, and std::stoi throws
  // on a pair that is not hex.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Uses upper-case digits so that the output compares directly with the upper-case vector strings.
std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Each field is a hex string: the key (1 to 24 bytes), one 8-byte plain block and the expected
// enciphered block.
struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published Blowfish test vectors: the fixed-key set (8-byte keys) and
// the variable-key set (keys of 1 to 24 bytes on one block).
const Vector kVectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
      {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
      {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
      {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
      {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
      {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
      {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
      {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
      {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
      {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
      {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
      {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
      {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
      {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
      {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011", "FEDCBA9876543210", "A4299E27469FF67B"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344", "FEDCBA9876543210", "E6F51ED79B9DB21F"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122334455", "FEDCBA9876543210", "64A6E14AFD36B46F"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210", "80C7D7D45A5479AD"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(Cipher, MatchesThePublishedBlowfishVectors) {
  // One cipher is rekeyed for every vector, and each expected result depends only on that vector's
  // key. So each vector also checks that SetRawKey replaces all the state left by the previous
  // key.
  TCipher cipher;
  for (const Vector& v : kVectors) {
    std::string key = FromHex(v.key);
    // Raw keys skip PrepareKey, so the vector key bytes are used exactly as they are. Their
    // lengths run from 1 to 24 bytes.
    cipher.SetRawKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    std::string block = FromHex(v.plain);
    cipher.EncipherBlocks(reinterpret_cast<uint8_t*>(block.data()), 1);
    EXPECT_EQ(ToHex(block), v.cipher) << "key " << v.key << " plain " << v.plain;
    // Deciphering the same buffer in place must give the plain block back. This checks that
    // DecipherBlocks inverts EncipherBlocks under every key.
    cipher.DecipherBlocks(reinterpret_cast<uint8_t*>(block.data()), 1);
    EXPECT_EQ(ToHex(block), v.plain) << "key " << v.key;
  }
}

TEST(Cipher, Base64MatchesTheRfcVectorsBothWays) {
  // Plain lengths 0 to 6 cover every tail: one leftover byte gives "==", two give "=", and a
  // multiple of three gives no padding.
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(EncodeBase64(plain, std::string(plain).size()), text);
    std::string back;
    // DecodeBase64 takes an explicit length and returns whether the text was valid; the decoded
    // bytes go into `back`.
    ASSERT_TRUE(DecodeBase64(text, std::string(text).size(), back)) << text;
    EXPECT_EQ(back, plain);
  }
  std::string all;
  // All 256 byte values give 85 full groups plus one leftover byte. So every Base64 digit appears,
  // and the text ends with a "==" tail.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string text = EncodeBase64(all.data(), all.size()), back;
  ASSERT_TRUE(DecodeBase64(text.data(), text.size(), back));
  EXPECT_EQ(back, all);
}

TEST(Cipher, Base64DecodingSkipsLineBreaksAndRefusesStrayCharacters) {
  std::string out;
  // The length 10 counts the CR and LF, which the decoder skips, so the eight digits still decode
  // to six bytes.
  EXPECT_TRUE(DecodeBase64("Zm9v\r\nYmFy", 10, out));
  EXPECT_EQ(out, "foobar");
  EXPECT_TRUE(DecodeBase64("Zm8", 3, out));  // "=" padding left out
  EXPECT_EQ(out, "fo");
  EXPECT_FALSE(DecodeBase64("Zm9*", 4, out));
  EXPECT_FALSE(DecodeBase64("Zg==Zg==", 8, out));  // data after the padding
  // Five digits leave a single digit over, which holds only 6 bits and cannot make a byte.
  EXPECT_FALSE(DecodeBase64("Zm9vY", 5, out));     // 4n + 1 digits
}

TEST(Cipher, PaddingAlwaysAddsOneToEightBytes) {
  TCipher cipher;
  // Padding always brings the length to the next multiple of 8 above it: 0 becomes 8, 14 becomes
  // 16, and exactly 16 gains a whole block to become 24.
  const std::pair<size_t, int> sizes[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {14, 16}, {15, 16}, {16, 24}, {17, 24}};
  std::string data(32, 'x');
  for (const auto& [length, padded] : sizes) {
    // A null output with zero capacity is the size query. In raw mode it returns the padded
    // length, for example 8 for 7 input bytes.
    EXPECT_EQ(cipher.Encrypt(data.data(), length, nullptr, 0, false), padded) << length;
    // Base64 text of the padded bytes plus its NUL.
    EXPECT_EQ(cipher.Encrypt(data.data(), length, nullptr, 0, true), (padded + 2) / 3 * 4 + 1) << length;
  }
}

TEST(Cipher, RoundTripsEveryLengthPlainAndAsBase64) {
  TCipher cipher;
  // SetKey runs the text through PrepareKey, unlike SetRawKey in the vector test.
  cipher.SetKey("Hq7vLr2mXc9P");
  for (bool base64 : {false, true}) {
    for (size_t length = 0; length <= 40; ++length) {
      std::string plain;
      // The byte values depend on the length as well as the position, so each length gets
      // different content. Values above 255 wrap when cast to char.
      for (size_t i = 0; i < length; ++i) plain += static_cast<char>(i * 37 + length);
      // The first call is the size query. The '#' filling below lets the test see whether the
      // short call wrote anything.
      int size = cipher.Encrypt(plain.data(), plain.size(), nullptr, 0, base64);
      ASSERT_GT(size, 0);
      std::string sealed(static_cast<size_t>(size), '#');
      // One byte short writes nothing.
      EXPECT_EQ(cipher.Encrypt(plain.data(), plain.size(), sealed.data(), sealed.size() - 1, base64), size);
      EXPECT_EQ(sealed, std::string(static_cast<size_t>(size), '#'));
      // A buffer of exactly the queried size succeeds, and success is reported as 0, not as a
      // length.
      ASSERT_EQ(cipher.Encrypt(plain.data(), plain.size(), sealed.data(), sealed.size(), base64), 0);
      if (base64) {
        EXPECT_EQ(sealed.back(), '\0');
        // In Base64 mode LastLength leaves out the trailing NUL. That NUL is popped before
        // decrypting, so only the text is decoded.
        EXPECT_EQ(cipher.LastLength(), sealed.size() - 1);
        sealed.pop_back();
      } else {
        EXPECT_EQ(cipher.LastLength(), sealed.size());
        // The enciphered bytes must differ from the plain bytes, so a cipher that left data
        // unchanged would fail here.
        if (length) EXPECT_NE(sealed.substr(0, length), plain);
      }
      // Decrypt's size query returns the plain length after the padding is stripped, and the
      // exact-size call below returns 0.
      EXPECT_EQ(cipher.Decrypt(sealed.data(), sealed.size(), nullptr, 0, base64), static_cast<int>(length));
      std::string back(length, '\0');
      ASSERT_EQ(cipher.Decrypt(sealed.data(), sealed.size(), back.data(), back.size(), base64), 0);
      EXPECT_EQ(back, plain) << "length " << length << (base64 ? " base64" : "");
      EXPECT_EQ(cipher.LastLength(), length);
    }
  }
}

TEST(Cipher, DecryptIsLenientAboutDamage) {
  TCipher cipher;
  // The helper makes one block whose deciphered last byte, the padding count, is `last`. No key is
  // set anywhere in this test, so enciphering and decrypting both use the cipher's unkeyed state.
  auto blockEndingIn = [&](uint8_t last) {
    std::string block(8, 'a');
    block[7] = static_cast<char>(last);
    cipher.EncipherBlocks(reinterpret_cast<uint8_t*>(block.data()), 1);
    return block;
  };
  // A count above the length or below zero gives nothing; zero strips nothing.
  EXPECT_EQ(cipher.Decrypt(blockEndingIn(9).data(), 8, nullptr, 0, false), 0);
  // As a signed char, 0x80 is negative, so this is the "below zero" case. Like a count of 9, it
  // yields no bytes.
  EXPECT_EQ(cipher.Decrypt(blockEndingIn(0x80).data(), 8, nullptr, 0, false), 0);
  EXPECT_EQ(cipher.Decrypt(blockEndingIn(0).data(), 8, nullptr, 0, false), 8);
  // Other padding bytes are not looked at.
  EXPECT_EQ(cipher.Decrypt(blockEndingIn(3).data(), 8, nullptr, 0, false), 5);
  // A partial block is completed with zeros before deciphering.
  std::string partial = blockEndingIn(2) + std::string(3, '\0');
  // The 11-byte partial input against 16 bytes holding the same prefix plus zeros: both must
  // decrypt to the same length.
  std::string zeroFilled = partial + std::string(5, '\0');
  EXPECT_EQ(cipher.Decrypt(partial.data(), partial.size(), nullptr, 0, false),
            cipher.Decrypt(zeroFilled.data(), zeroFilled.size(), nullptr, 0, false));
  // Empty input gives 0 bytes, not the -1 used for invalid Base64.
  EXPECT_EQ(cipher.Decrypt("", 0, nullptr, 0, false), 0);
  // '*' lies outside the Base64 alphabet, so decoding fails before any deciphering, and Decrypt
  // returns -1.
  EXPECT_EQ(cipher.Decrypt("not*base64", 10, nullptr, 0, true), -1);
}

TEST(Cipher, DecryptTextReadsTheTextUpToItsNul) {
  TCipher cipher;
  cipher.SetKey("SomeOtherKey");
  // The 14 bytes include a NUL in the middle, so a reader that stopped at the NUL could not give
  // back "tail".
  std::string plain("score=120\0tail", 14);
  std::string sealed(static_cast<size_t>(cipher.Encrypt(plain.data(), plain.size(), nullptr, 0, true)), '\0');
  ASSERT_EQ(cipher.Encrypt(plain.data(), plain.size(), sealed.data(), sealed.size(), true), 0);
  // DecryptText returns the text only up to its first NUL, so the "tail" bytes after it are
  // dropped.
  EXPECT_EQ(cipher.DecryptText(sealed.c_str()), "score=120");
  EXPECT_EQ(cipher.DecryptText(""), "");
  // Text that cannot be decoded gives an empty result, the same as empty input.
  EXPECT_EQ(cipher.DecryptText("%%%%"), "");
  // The same text under another key deciphers to garbage or nothing, never
  // to the original.
  TCipher other;
  other.SetKey("Hq7vLr2mXc9P");
  // The same key text is used in the round-trip test, so this also checks that key texts lead to
  // different keys.
  EXPECT_NE(other.DecryptText(sealed.c_str()), "score=120");
}

TEST(Cipher, KeyTextsAreBroughtToTwelveCharactersWithTheFillers) {
  // The 9 key bytes are the Base64 value of the first nine characters and
  // the tail filler.
  auto decoded = [](const std::string& twelve) {
    std::string out;
    EXPECT_TRUE(DecodeBase64(twelve.data(), twelve.size(), out));
    return out;
  };
  // Worked case: the first nine characters "Hq7vLr2mX" are followed by the three-character tail
  // filler. The twelve Base64 digits decode to the 9 key bytes, so "c9P" plays no part.
  EXPECT_EQ(TCipher::PrepareKey("Hq7vLr2mXc9P"), decoded("Hq7vLr2mXBrm"));
  // An empty text is completed to nine characters entirely from the head filler.
  EXPECT_EQ(TCipher::PrepareKey(""), decoded("LanternKiBrm"));
  // A short text takes only as many head-filler characters as it needs: three of its own plus six
  // of the filler.
  EXPECT_EQ(TCipher::PrepareKey("abc"), decoded("abcLanterBrm"));
  // Texts longer than nine characters are cut to their first nine.
  EXPECT_EQ(TCipher::PrepareKey("ABCDEFGHIJKLMNOP"), decoded("ABCDEFGHIBrm"));
  // The last three characters of a 12-character text do not matter.
  EXPECT_EQ(TCipher::PrepareKey("Hq7vLr2mX000"), TCipher::PrepareKey("Hq7vLr2mXzzz"));

  std::vector<std::string> log;
  // The listener copies every log line into `log` until it is removed, so lines from PrepareKey
  // can be counted.
  int id = AddLogListener([&](const std::string& line) { log.push_back(line); });
  // A character outside the Base64 alphabet gives the same key bytes as 'A', and it is reported
  // once in the log.
  EXPECT_EQ(TCipher::PrepareKey("Hq7v!r2mXc9P"), TCipher::PrepareKey("Hq7vAr2mXc9P"));
  RemoveLogListener(id);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("outside Base64"), std::string::npos);
  // The log line must name the problem but must not contain any part of the key text.
  EXPECT_EQ(log[0].find("Hq7v"), std::string::npos) << "the key text must not be logged";

  // SetKey keys the cipher with exactly those bytes.
  TCipher byText, byBytes;
  byText.SetKey("Hq7vLr2mXc9P");
  std::string key = TCipher::PrepareKey("Hq7vLr2mXc9P");
  byBytes.SetRawKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  std::string a(16, 'q'), b(16, 'q');
  byText.EncipherBlocks(reinterpret_cast<uint8_t*>(a.data()), 2);
  byBytes.EncipherBlocks(reinterpret_cast<uint8_t*>(b.data()), 2);
  // Two enciphered blocks match, so SetKey(text) and SetRawKey(PrepareKey(text)) produce the same
  // key schedule.
  EXPECT_EQ(a, b);
}

}  // namespace
