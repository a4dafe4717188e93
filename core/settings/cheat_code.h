#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace RE50 {

// The keyed hash behind the cheat code: HMAC with SHA-256 (RFC 2104), as 64
// lower-case hexadecimal digits. Kept apart from the store so it can be checked
// against published test vectors.
// libcrypto, which computes it, is loaded at the first call: a run without a
// cheat code never needs the library (1.4 MB held with the program). Empty
// when the library cannot be loaded (said once in the log).
std::string HmacSha256Hex(const std::string& key, const std::string& message);
// The loader on its own, for tests: false and the reason when the library
// cannot be loaded or lacks a function the hash needs.
bool CanLoadKeyedHashLibrary(const std::string& nameOrPath, std::string& reason);

// Compares two texts in time that depends only on their lengths, so a wrong
// code tells nothing about how much of it was right.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace RE50
