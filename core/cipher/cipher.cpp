#include "core/cipher/cipher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/cipher/base64.h"
#include "core/cipher/blowfish.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {
// Every build that reads data written by another must use the same three
// values, so they never change.
constexpr char kDefaultKey[] = "RE50wQ7mZpLx";
constexpr char kKeySuffix[] = "k3N";
constexpr int kKeyLength = 12;
constexpr int kSuffixLength = 3;
static_assert(sizeof(kDefaultKey) == kKeyLength + 1 && sizeof(kKeySuffix) == kSuffixLength + 1);

constexpr int kBlock = TBlowfishState::kBlockSize;

int64_t PaddedLength(int length) { return length + kBlock - length % kBlock; }

int64_t Base64Length(int64_t byteCount) { return (byteCount + 2) / 3 * 4; }

// Answers the needed size, or 0 after copying, in the way Encrypt and
// Decrypt report to their callers.
int Deliver(const uint8_t* bytes, int64_t count, void* output, int outputSize, int& lastLength) {
  if (output == nullptr || outputSize < count) return static_cast<int>(count);
  if (count > 0) std::memcpy(output, bytes, static_cast<size_t>(count));
  lastLength = static_cast<int>(count);
  return 0;
}
}  // namespace

TString TCipher::NormalizeKey(const TString& keyText) {
  std::string key = keyText.IsEmpty() || !keyText.IsAscii() ? std::string(kDefaultKey) : std::string(keyText.CStr());
  if (key.size() < static_cast<size_t>(kKeyLength)) {
    key += &kDefaultKey[key.size()];
  }
  key.resize(kKeyLength - kSuffixLength);
  // "=" would end its Base64 group early and shorten the key; "A" decodes to
  // the same zero bits "=" gave there before every group's padding counted,
  // so keys keep their bytes.
  std::replace(key.begin(), key.end(), '=', 'A');
  key += kKeySuffix;
  return TString(key.c_str());
}

TCipher::TCipher(const TString& keyText) : state_(std::make_unique<TBlowfishState>()) {
  const bool unchanged = GetConfig("encryption", "") == TString(kUnchangedKeyValue);
  const TString key = unchanged ? keyText : NormalizeKey(keyText);
  const std::vector<uint8_t> keyBytes = Base64Decode(key.CStr(), static_cast<size_t>(key.ByteLength()));
  state_->SetKey(keyBytes.data(), keyBytes.size());
}

TCipher::~TCipher() = default;

int TCipher::GetLastLength() const { return state_->lastLength; }

int TCipher::Encrypt(const void* data, int length, void* output, int outputSize, bool asText) {
  if (length < 0) length = 0;
  const int64_t padded = PaddedLength(length);
  const int64_t needed = asText ? Base64Length(padded) + 1 : padded;
  if (output == nullptr || outputSize < needed) {
    return needed > std::numeric_limits<int>::max() ? -1 : static_cast<int>(needed);
  }

  const uint8_t pad = static_cast<uint8_t>(padded - length);
  std::vector<uint8_t> buffer(static_cast<size_t>(padded), pad);
  if (length > 0) std::memcpy(buffer.data(), data, static_cast<size_t>(length));
  for (size_t i = 0; i < buffer.size(); i += kBlock) {
    state_->EncipherBlock(&buffer[i]);
  }
  if (!asText) {
    return Deliver(buffer.data(), padded, output, outputSize, state_->lastLength);
  }
  const std::string text = Base64Encode(buffer.data(), buffer.size());
  return Deliver(reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int64_t>(text.size()) + 1, output,
                 outputSize, state_->lastLength);
}

int TCipher::Decrypt(const void* data, int length, void* output, int outputSize, bool asText) {
  std::vector<uint8_t> buffer;
  if (length > 0) {
    if (asText) {
      buffer = Base64Decode(static_cast<const char*>(data), static_cast<size_t>(length));
    } else {
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      buffer.assign(bytes, bytes + length);
    }
  }
  const int64_t count = static_cast<int64_t>(buffer.size());
  int64_t plainLength = 0;
  if (count > 0) {
    buffer.resize((buffer.size() + kBlock - 1) / kBlock * kBlock, 0);
    for (size_t i = 0; i < buffer.size(); i += kBlock) {
      state_->DecipherBlock(&buffer[i]);
    }
    // The pad bytes are not compared: a count that cannot be right gives
    // no plain text, and a wrong key gives meaningless bytes.
    const int64_t padCount = static_cast<int8_t>(buffer[static_cast<size_t>(count - 1)]);
    plainLength = count - padCount;
    if (plainLength < 0 || plainLength > count) plainLength = 0;
  }
  return Deliver(buffer.data(), plainLength, output, outputSize, state_->lastLength);
}

TString TCipher::EncryptString(const TString& text) {
  const int length = text.ByteLength() + 1;  // with the terminating zero
  const int needed = Encrypt(text.CStr(), length, nullptr, 0, true);
  if (needed <= 0) return TString();
  std::vector<char> output(static_cast<size_t>(needed));
  if (Encrypt(text.CStr(), length, output.data(), needed, true) != 0) return TString();
  return TString(output.data());
}

TString TCipher::DecryptString(const TString& text) {
  const int length = text.ByteLength();
  const int needed = Decrypt(text.CStr(), length, nullptr, 0, true);
  if (needed <= 0) return TString();
  std::vector<char> output(static_cast<size_t>(needed));
  if (Decrypt(text.CStr(), length, output.data(), needed, true) != 0) return TString();
  // A plain text without a zero byte ends at the decrypted length.
  const size_t plainLength = static_cast<size_t>(GetLastLength());
  return TString::FromBytes(output.data(), strnlen(output.data(), plainLength));
}

}  // namespace RE50
