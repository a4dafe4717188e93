/*
 * Computes HMAC-SHA-256 through libcrypto opened at run time with dlopen, and compares codes
 * without an early exit. HmacFunctions loads the two functions once into a function-local static
 * and keeps the library open. CanLoadKeyedHashLibrary runs the same loader on any name with a
 * throwaway table, leaving the shared one alone. HmacSha256Hex answers empty when loading or
 * hashing fails.
 */
#include "core/settings/cheat_code.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/log/log.h"

namespace RE50 {
namespace {

// The name the dynamic linker finds the system's libcrypto by.
constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

// Pointer types come from the OpenSSL declarations, so each call is checked against them.
struct THmacFunctions {
  decltype(&HMAC) hmac = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
};

bool LoadHmacFunctions(const std::string& nameOrPath, THmacFunctions& functions, std::string& reason) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at the
  // first hash; RTLD_LOCAL keeps its symbols out of global lookup.
  void* library = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    reason = error != nullptr ? error : nameOrPath + " could not be loaded";
    return false;
  }
  functions.hmac = reinterpret_cast<decltype(&HMAC)>(dlsym(library, "HMAC"));
  functions.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(library, "EVP_sha256"));
  if (functions.hmac == nullptr || functions.sha256 == nullptr) {
    reason = nameOrPath + " has no function " + (functions.hmac == nullptr ? "HMAC" : "EVP_sha256");
    dlclose(library);
    return false;
  }
  // Never unloaded: OpenSSL keeps exit handlers and thread state in it.
  return true;
}

// Loaded once, at the first check; a library that cannot be loaded is said
// once and no code is accepted for the rest of the run.
const THmacFunctions* HmacFunctions() {
  static THmacFunctions functions;
  // A function-local static is initialised once even with several threads, so the error is logged
  // once.
  static const bool loaded = [] {
    std::string reason;
    if (LoadHmacFunctions(kCryptoLibraryName, functions, reason)) {
      return true;
    }
    LogWrite(TString::Format("ERROR: the library %s could not be loaded (%s); no cheat code is accepted",
                             kCryptoLibraryName, reason.c_str()));
    return false;
  }();
  return loaded ? &functions : nullptr;
}

}  // namespace

bool CanLoadKeyedHashLibrary(const std::string& nameOrPath, std::string& reason) {
  THmacFunctions functions;
  return LoadHmacFunctions(nameOrPath, functions, reason);
}

std::string HmacSha256Hex(const std::string& key, const std::string& message) {
  const THmacFunctions* functions = HmacFunctions();
  if (functions == nullptr) {
    return std::string();
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // Fills digestLength with 32 for SHA-256, giving 64 hexadecimal digits.
  if (functions->hmac(functions->sha256(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
                      &digestLength) == nullptr) {
    return std::string();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < digestLength; ++i) {
    // High nibble first: the byte 0xA7 becomes "a7".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0xf]);
  }
  return text;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  // Only a length mismatch returns early, so the time reveals lengths alone.
  if (a.size() != b.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Every byte pair is visited; the OR keeps any difference without branching.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace RE50
