#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace RE50 {

// The Blowfish block cipher: 64-bit blocks, 16 rounds, keys of up to 56
// bytes. Blocks are two 32-bit halves read most significant byte first, the
// byte order of the published test vectors.
class TBlowfishState {
public:
  static constexpr int kBlockSize = 8;

  // Starts from the initial tables (the digits of pi); SetKey schedules a key.
  TBlowfishState();

  // The published key schedule. Key bytes are used cyclically; an empty key
  // leaves the P-array as it is before the schedule runs.
  void SetKey(const uint8_t* key, size_t length);

  void EncipherBlock(uint8_t* block) const;
  void DecipherBlock(uint8_t* block) const;

  // Bytes written into a caller's buffer by the last successful operation.
  int lastLength = 0;

private:
  static constexpr int kRounds = 16;
  static constexpr int kSBoxWords = 256;

  uint32_t Round(uint32_t x) const;
  void Encipher(uint32_t& left, uint32_t& right) const;

  std::unique_ptr<uint32_t[]> sBoxes_;  // four boxes of 256 words, one after another
  uint32_t p_[kRounds + 2];
};

}  // namespace RE50
