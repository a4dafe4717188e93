#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

#include "core/services/engine_services.h"

namespace RE50 {

namespace {

void FillRandomBytes(uint8_t* bytes, size_t count) {
  size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes + filled, count - filled, 0);
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  // A kernel without getrandom: the standard library's own source.
  if (filled < count) {
    std::random_device device;
    for (; filled < count; ++filled) {
      bytes[filled] = static_cast<uint8_t>(device());
    }
  }
}

}  // namespace

void NewGuid128(uint32_t words[4]) {
  uint8_t bytes[16];
  FillRandomBytes(bytes, sizeof bytes);
  // The GUID layout keeps Data3 little-endian in bytes 6 and 7: the version
  // is the top nibble of byte 7; the variant (binary 10) the top bits of
  // Data4's first byte.
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  for (int i = 0; i < 4; ++i) {
    words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
               static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  }
}

void MakeGuid(uint32_t words[4]) {
  NewGuid128(words);
}

TString GuidString() {
  uint32_t words[4];
  NewGuid128(words);
  return TString::Format("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

}  // namespace RE50
