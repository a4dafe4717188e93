/*
 * Tests the game's string cipher from the block level up. It checks the Blowfish state against
 * fixed vectors, then TCipher's raw and Base64 text forms, size queries, padding, pad-count checks
 * and key normalization, and finally the Base64 codec on its own. EncryptRaw and DecryptRaw wrap
 * the two-call pattern the cipher expects: a call with no output buffer returns the needed size,
 * and a second call writes the bytes, returns 0 and leaves the written length in GetLastLength.
 * CipherTest resets the process-wide "encryption" setting after each test, so the unchanged-key
 * mode cannot leak into later tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/cipher/base64.h"
#include "core/cipher/blowfish.h"
#include "core/cipher/cipher.h"
#include "core/settings/settings.h"

namespace RE50 {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads two hex digits per byte. A lone trailing digit is dropped because the loop needs i + 1 <
// size, so "0A1" gives just {0x0A}.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Lets tests build text-form inputs and expected outputs straight from byte vectors.
std::string ToBase64(const Bytes& bytes) { return Base64Encode(bytes.data(), bytes.size()); }

// The first call passes a null output to learn the size, which is always a multiple of 8 because
// of padding. The second call must then write exactly that many bytes, return 0 and report the
// same count through GetLastLength. The false argument selects the raw form, without Base64.
Bytes EncryptRaw(TCipher& cipher, const Bytes& plain) {
  const int needed = cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), nullptr, 0, false);
  Bytes out(static_cast<size_t>(needed));
  EXPECT_EQ(cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), out.data(), needed, false), 0);
  EXPECT_EQ(cipher.GetLastLength(), needed);
  return out;
}

// The buffer is one byte longer than the cipher bytes. It is then cut to GetLastLength, the plain
// count the call reports, so the padding is not returned.
Bytes DecryptRaw(TCipher& cipher, const Bytes& data) {
  Bytes out(data.size() + 1);
  EXPECT_EQ(cipher.Decrypt(data.data(), static_cast<int>(data.size()), out.data(), static_cast<int>(out.size()), false),
            0);
  out.resize(static_cast<size_t>(cipher.GetLastLength()));
  return out;
}

// Settings are process-wide: every test leaves "encryption" as it found it.
class CipherTest : public ::testing::Test {
 protected:
  // Clearing the setting ends any unchanged-key mode that UseKeysUnchanged switched on, whether
  // the test passed or failed.
  void TearDown() override { SetConfig("encryption", ""); }
  static void UseKeysUnchanged() { SetConfig("encryption", TCipher::kUnchangedKeyValue); }
};

// Each field is the hex text of one 8-byte block.
struct TVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published Blowfish test vectors (key, plain block, cipher block).
const TVector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

// Drives the block state directly: SetKey, then encipher in place and compare, then decipher in
// place and expect the plain block back.
TEST_F(CipherTest, BlowfishBlocksMatchPublishedVectors) {
  for (const TVector& v : kVectors) {
    SCOPED_TRACE(v.key);
    const Bytes key = FromHex(v.key);
    TBlowfishState state;
    state.SetKey(key.data(), key.size());
    Bytes block = FromHex(v.plain);
    state.EncipherBlock(block.data());
    EXPECT_EQ(block, FromHex(v.cipher));
    state.DecipherBlock(block.data());
    EXPECT_EQ(block, FromHex(v.plain));
  }
}

// With "encryption" set to its special value the key text is decoded as it
// is, so an 8-byte Base64 key reaches the published vectors through TCipher:
// the first block of the raw output is the plain block's encipherment.
TEST_F(CipherTest, UnchangedKeysReachPublishedVectorsThroughTheCipher) {
  UseKeysUnchanged();
  for (const TVector& v : kVectors) {
    SCOPED_TRACE(v.key);
    TCipher cipher(TString(ToBase64(FromHex(v.key)).c_str()));
    const Bytes out = EncryptRaw(cipher, FromHex(v.plain));
    // Eight plain bytes give 16 raw bytes because a whole block of padding is added when the
    // length is already a multiple of 8.
    ASSERT_EQ(out.size(), 16u);
    // Only the first block is compared, because the second block holds only padding.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), FromHex(v.cipher));
    EXPECT_EQ(DecryptRaw(cipher, out), FromHex(v.plain));
  }
}

// The raw size is (length / 8 + 1) * 8, so padding always adds 1 to 8 bytes. The text size is the
// Base64 length of that plus a terminating zero. For length 9: raw is 16, Base64 needs ceil(16 /
// 3) * 4 = 24 characters, plus 1 makes 25.
TEST_F(CipherTest, NeededSizesFollowThePadding) {
  struct {
    int length;
    int raw;
    int text;
  } const cases[] = {
      {0, 8, 13}, {1, 8, 13}, {7, 8, 13}, {8, 16, 25}, {9, 16, 25}, {15, 16, 25}, {16, 24, 33}, {100, 104, 141},
  };
  // Even an empty key works, because it is normalized to the default key.
  TCipher cipher("");
  const Bytes data(100, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(cipher.Encrypt(data.data(), c.length, nullptr, 0, false), c.raw);
    EXPECT_EQ(cipher.Encrypt(data.data(), c.length, nullptr, 0, true), c.text);
    // An output one byte short writes nothing and answers the same size.
    Bytes small(static_cast<size_t>(c.text - 1), 0xAA);
    // The capacity passed is one short of the needed size, so the call must answer the size again,
    // and the check on the next lines proves that nothing was written.
    EXPECT_EQ(cipher.Encrypt(data.data(), c.length, small.data(), c.raw - 1, false), c.raw);
    EXPECT_EQ(cipher.Encrypt(data.data(), c.length, small.data(), c.text - 1, true), c.text);
    EXPECT_EQ(small, Bytes(small.size(), 0xAA));
  }
}

TEST_F(CipherTest, SizeQueriesLeaveTheLastLengthAlone) {
  TCipher cipher("");
  const char data[] = "hello";
  char out[64];
  ASSERT_EQ(cipher.Encrypt(data, 5, out, sizeof(out), false), 0);
  // Five bytes pad up to one block of 8.
  EXPECT_EQ(cipher.GetLastLength(), 8);
  EXPECT_EQ(cipher.Encrypt(data, 20, nullptr, 0, true), 33);
  // A decrypt size query answers the exact plain length 5, read from the pad count, rather than
  // the cipher length. It still leaves the last length at 8.
  EXPECT_EQ(cipher.Decrypt(out, 8, nullptr, 0, false), 5);
  EXPECT_EQ(cipher.GetLastLength(), 8);
  ASSERT_EQ(cipher.Encrypt(data, 5, out, sizeof(out), true), 0);
  // The text form counts its terminating zero, 12 Base64 characters plus 1, which strlen confirms.
  EXPECT_EQ(cipher.GetLastLength(), 13);
  EXPECT_EQ(std::strlen(out), 12u);
}

// The lengths cover empty input, values on both sides of one and two block boundaries, and a long
// input.
TEST_F(CipherTest, RoundTripsRawAndTextForms) {
  TCipher cipher("SomeGameKey1");
  for (int length : {0, 1, 3, 7, 8, 9, 15, 16, 17, 255}) {
    SCOPED_TRACE(length);
    Bytes plain(static_cast<size_t>(length));
    // Bytes of i * 37 + 5, cut to 8 bits, make neighbouring positions differ, so a shifted or
    // dropped byte shows up.
    for (int i = 0; i < length; ++i) plain[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 5);

    const Bytes raw = EncryptRaw(cipher, plain);
    EXPECT_EQ(raw.size() % 8, 0u);
    EXPECT_EQ(DecryptRaw(cipher, raw), plain);

    const int needed = cipher.Encrypt(plain.data(), length, nullptr, 0, true);
    std::vector<char> text(static_cast<size_t>(needed));
    ASSERT_EQ(cipher.Encrypt(plain.data(), length, text.data(), needed, true), 0);
    // The needed size is the text length plus its terminating zero, so the text holds no embedded
    // zero.
    ASSERT_EQ(std::strlen(text.data()) + 1, static_cast<size_t>(needed));
    // The text form must be exactly the Base64 of the raw form.
    EXPECT_EQ(std::string(text.data()), ToBase64(raw));
    Bytes back(static_cast<size_t>(length) + 8);
    // The length passed leaves out the zero, and the output has 8 bytes of spare room beyond the
    // plain length.
    ASSERT_EQ(cipher.Decrypt(text.data(), needed - 1, back.data(), static_cast<int>(back.size()), true), 0);
    back.resize(static_cast<size_t>(cipher.GetLastLength()));
    EXPECT_EQ(back, plain);
  }
}

TEST_F(CipherTest, EncryptStringOfAbcIsOneBlockOfTwelveCharacters) {
  TCipher cipher("SomeGameKey1");
  const TString text = cipher.EncryptString("abc");
  EXPECT_EQ(text.ByteLength(), 12);
  // abc, its zero byte and four bytes of value 4: one block.
  const Bytes raw = Base64Decode(text.CStr(), 12);
  ASSERT_EQ(raw.size(), 8u);
  const Bytes plain = DecryptRaw(cipher, raw);
  // The raw decryption keeps the terminating zero that EncryptString encrypted, while
  // DecryptString gives back the text without it.
  EXPECT_EQ(plain, Bytes({'a', 'b', 'c', 0}));
  EXPECT_EQ(cipher.DecryptString(text), TString("abc"));
  // The same text and key always give the same cipher text (ECB, no IV).
  EXPECT_EQ(cipher.EncryptString("abc"), text);
}

// Even the empty string must give non-empty cipher text, because its terminating zero and the
// padding fill one block.
TEST_F(CipherTest, StringsRoundTripWithNonAsciiText) {
  TCipher cipher("SomeGameKey1");
  for (const char* text : {"", "x", "Große Straße", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF",
                           "quote \" and ' and \\"}) {
    SCOPED_TRACE(text);
    const TString cipherText = cipher.EncryptString(text);
    EXPECT_FALSE(cipherText.IsEmpty());
    EXPECT_EQ(cipher.DecryptString(cipherText), TString(text));
  }
}

TEST_F(CipherTest, DecryptStringStopsAtTheDecryptedLengthWithoutAZeroByte) {
  TCipher cipher("SomeGameKey1");
  char text[64];
  // The text form of "hello" is encrypted without a terminating zero.
  ASSERT_EQ(cipher.Encrypt("hello", 5, text, sizeof(text), true), 0);
  EXPECT_EQ(cipher.DecryptString(text), TString("hello"));
}

// The pad count is the last deciphered byte: 0 keeps all bytes, a count above
// the length or a negative one (as a signed byte) gives nothing. The first
// raw output block is the encipherment of exactly the 8 given bytes.
TEST_F(CipherTest, PadCountOutOfRangeGivesAnEmptyPlainText) {
  TCipher cipher("SomeGameKey1");
  struct {
    uint8_t last;
    int expected;
  } const cases[] = {{0, 8}, {1, 7}, {8, 0}, {9, 0}, {0x7F, 0}, {0x80, 0}, {0xFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.last));
    const Bytes plain = {'a', 'b', 'c', 'd', 'e', 'f', 'g', c.last};
    // EncryptRaw appends a whole padding block. Keeping only the first block makes c.last the
    // final deciphered byte, so it is read as the pad count.
    const Bytes raw = EncryptRaw(cipher, plain);
    const Bytes block(raw.begin(), raw.begin() + 8);
    // The size query and the full decrypt must agree on the same count.
    EXPECT_EQ(cipher.Decrypt(block.data(), 8, nullptr, 0, false), c.expected);
    EXPECT_EQ(DecryptRaw(cipher, block), Bytes(plain.begin(), plain.begin() + c.expected));
    // The same through the text form.
    EXPECT_EQ(cipher.Decrypt(ToBase64(block).c_str(), 12, nullptr, 0, true), c.expected);
  }
}

TEST_F(CipherTest, NoBytesDecryptToNothing) {
  TCipher cipher("SomeGameKey1");
  char out[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(cipher.Decrypt("", 0, out, sizeof(out), false), 0);
  EXPECT_EQ(cipher.GetLastLength(), 0);
  EXPECT_EQ(cipher.Decrypt("", 0, out, sizeof(out), true), 0);
  // A null pointer with a negative length also gives 0 and not an error code.
  EXPECT_EQ(cipher.Decrypt(nullptr, -5, out, sizeof(out), false), 0);
  EXPECT_EQ(cipher.DecryptString(""), TString());
}

// Damaged or foreign cipher text gives meaningless bytes or nothing, never a
// read outside a buffer (the sanitizer build checks that).
TEST_F(CipherTest, ForeignCipherTextDecodesWithoutFault) {
  // The inputs include odd lengths, stray "=" signs, high bytes, zero bytes and a long run of one
  // byte.
  TCipher cipher("SomeGameKey1");
  const std::string foreign[] = {
      "A",
      "====",
      "a=b=c=d=",
      "\x80\xFF\xC3\xA9\x01\x7F*&",
      std::string("\0\0\0\0\0", 5),
      "not base64 at all! \xE2\x82\xAC",
      std::string(1001, '\xFE'),
  };
  for (const std::string& text : foreign) {
    const int length = static_cast<int>(text.size());
    const int needed = cipher.Decrypt(text.data(), length, nullptr, 0, true);
    EXPECT_GE(needed, 0);
    // Base64 text of n characters decodes to at most (n + 3) / 4 * 3 bytes. For the 1001-character
    // input that is 251 * 3 = 753.
    EXPECT_LE(needed, (length + 3) / 4 * 3);
    Bytes out(static_cast<size_t>(needed) + 1);
    EXPECT_EQ(cipher.Decrypt(text.data(), length, out.data(), static_cast<int>(out.size()), true), 0);
    // Only requires that the call returns. The result is not checked.
    cipher.DecryptString(TString::FromBytes(text.data(), text.size()));
    // Raw input whose length is not a multiple of 8 must still answer a count that is not
    // negative.
    EXPECT_GE(cipher.Decrypt(text.data(), length, nullptr, 0, false), 0);
  }
}

// Every normalized key is 12 characters that decode to 9 bytes. Characters from the tenth onward
// always come from the default key, which is the normalized empty key.
TEST_F(CipherTest, KeysNormalizeToTwelveCharactersAndNineKeyBytes) {
  const TString defaultKey = TCipher::NormalizeKey("");
  const std::string suffix = std::string(defaultKey.CStr()).substr(9);
  const char* keys[] = {"",          "a",           "abc",           "ABCDEFGHIJKL", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                        "====",      "==========", "a b\tc\n",       "Grüße",        "\xE2\x82\xAC\xE2\x82\xAC",
                        "!!!!!!!!!", "ABCDEFGHI="};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const TString normal = TCipher::NormalizeKey(key);
    ASSERT_EQ(normal.ByteLength(), 12);
    EXPECT_EQ(std::string(normal.CStr()).substr(9), suffix);
    EXPECT_EQ(Base64Decode(normal.CStr(), 12).size(), 9u);
  }
  // The default key completes a short key and replaces a non-ASCII one.
  EXPECT_EQ(std::string(TCipher::NormalizeKey("ab").CStr()).substr(0, 2), "ab");
  EXPECT_EQ(std::string(TCipher::NormalizeKey("ab").CStr()).substr(2), std::string(defaultKey.CStr()).substr(2));
  EXPECT_EQ(TCipher::NormalizeKey("Grüße"), defaultKey);
  // Two keys that share their first nine characters normalize to the same text, so the rest of a
  // long key is ignored.
  EXPECT_EQ(TCipher::NormalizeKey("ABCDEFGHIJKLMNOP"), TCipher::NormalizeKey("ABCDEFGHIxyz"));
}

TEST_F(CipherTest, OnlyTheKeptPartOfAKeyMatters) {
  const Bytes plain = {'v', 'a', 'l', 'u', 'e'};
  TCipher a("ABCDEFGHIJKLMNOP");
  TCipher b("ABCDEFGHIxyz");
  TCipher other("ZBCDEFGHIJKL");
  // a and b differ only after the ninth character, so they encrypt alike. other differs in its
  // first character, so it does not.
  EXPECT_EQ(EncryptRaw(a, plain), EncryptRaw(b, plain));
  EXPECT_NE(EncryptRaw(a, plain), EncryptRaw(other, plain));

  // With the special value the whole key text counts.
  UseKeysUnchanged();
  TCipher c("ABCDEFGHIJKLMNOP");
  TCipher d("ABCDEFGHIxyz");
  EXPECT_NE(EncryptRaw(c, plain), EncryptRaw(d, plain));
}

// Only requires inequality. A wrong key may give meaningless text or nothing at all.
TEST_F(CipherTest, AWrongKeyDoesNotGiveTheValueBack) {
  TCipher right("SomeGameKey1");
  TCipher wrong("OtherGameKey");
  const TString text = right.EncryptString("secret value");
  EXPECT_NE(wrong.DecryptString(text), TString("secret value"));
}

TEST(Base64Test, EncodesAndDecodesStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    SCOPED_TRACE(plain);
    const Bytes bytes(plain, plain + std::strlen(plain));
    EXPECT_EQ(Base64Encode(bytes.data(), bytes.size()), text);
    EXPECT_EQ(Base64Decode(text, std::strlen(text)), bytes);
  }
}

// Text without "=" decodes as if the missing padding were present.
TEST(Base64Test, DecodesUnpaddedTextAsIfPadded) {
  const std::pair<const char*, const char*> cases[] = {{"Zg", "f"}, {"Zm8", "fo"}, {"Zm9vYg", "foob"}};
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64Decode(text, std::strlen(text)), Bytes(plain, plain + std::strlen(plain)));
  }
}

// A trailing "=" shortens its own 4-character group even in the middle of the text. For example,
// "Zg==Zm8=" gives 1 + 2 bytes.
TEST(Base64Test, PaddingCountsInEveryGroup) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zg==Zm8=", "ffo"}, {"Zm8=Zm9v", "fofoo"}, {"Zg==Zg==Zg", "fff"}, {"Zm9vZg==", "foof"},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64Decode(text.data(), text.size()), Bytes(plain.begin(), plain.end()));
  }
}

// Characters outside the alphabet decode as value zero. Four characters ending in one "=" give 2
// bytes, while the same "=" placed mid-group is only a zero.
TEST(Base64Test, ForeignCharactersCountAsZero) {
  const std::string foreign = "\xFF\x80*=";  // "=" last shortens the group
  EXPECT_EQ(Base64Decode(foreign.data(), foreign.size()), Bytes({0, 0}));
  const std::string middle = "A=AA";  // "=" not at the end is just foreign
  EXPECT_EQ(Base64Decode(middle.data(), middle.size()), Bytes({0, 0, 0}));
  const std::string upper = "\xFF\xFF\xFF\xFF";
  EXPECT_EQ(Base64Decode(upper.data(), upper.size()).size(), 3u);
}

}  // namespace
}  // namespace RE50
