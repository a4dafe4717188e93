#pragma once

#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class TBlowfishState;

// Blowfish in ECB mode with a byte-count padding to whole 8-byte blocks and
// an optional Base64 text form.
//
// The key comes from the program and its settings, so this only keeps
// values from being read or edited by hand; it protects nothing. Never log a
// key or a clear value.
class TCipher {
public:
  // The key is a Base64 text, normally the setting "encryptionkey". Unless
  // the setting "encryption" holds kUnchangedKeyValue, it is first brought
  // into the 12-character form that always gives a 9-byte key.
  explicit TCipher(const TString& keyText);
  ~TCipher();
  TCipher(const TCipher&) = delete;
  TCipher& operator=(const TCipher&) = delete;

  // The value of the setting "encryption" that passes key texts unchanged.
  static constexpr const char* kUnchangedKeyValue = "unmodified";

  // With a null or too small output nothing is written and the result is
  // the size the output needs; otherwise the result is 0 and GetLastLength
  // tells how many bytes were written. The text form counts its
  // terminating zero. A negative length is taken as no data.
  int Encrypt(const void* data, int length, void* output, int outputSize, bool asText);
  int Decrypt(const void* data, int length, void* output, int outputSize, bool asText);
  int GetLastLength() const;

  // The Base64 cipher text of the text's bytes and a terminating zero, and
  // back; empty when nothing could be produced.
  TString EncryptString(const TString& text);
  TString DecryptString(const TString& text);

  // The 12-character key text that a key text becomes; exposed for tests.
  static TString NormalizeKey(const TString& keyText);

private:
  std::unique_ptr<TBlowfishState> state_;
};

}  // namespace RE50
