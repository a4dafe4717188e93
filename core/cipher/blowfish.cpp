/*
 * Runs Blowfish over a P-array and four S-boxes copied from built-in tables, which SetKey mixes
 * with key bytes and then overwrites by chained encryptions. Blocks are handled in place as two
 * big-endian 32-bit halves, and deciphering repeats the rounds with the P-array in reverse order.
 */
#include "core/cipher/blowfish.h"

#include <cstring>
#include <utility>

namespace RE50 {

namespace {
// kInitialP and kInitialS, written at build time by tools/blowfish_tables.
#include "blowfish_initial_tables.inc"

uint32_t LoadBigEndian(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void StoreBigEndian(uint32_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}
}  // namespace

// The four S-boxes share one heap array of 1024 words, so box n starts at n * kSBoxWords.
TBlowfishState::TBlowfishState() : sBoxes_(new uint32_t[4 * kSBoxWords]) {
  static_assert(sizeof(kInitialP) == sizeof(p_));
  static_assert(sizeof(kInitialS) == 4 * kSBoxWords * sizeof(uint32_t));
  std::memcpy(p_, kInitialP, sizeof(p_));
  std::memcpy(sBoxes_.get(), kInitialS, sizeof(kInitialS));
}

uint32_t TBlowfishState::Round(uint32_t x) const {
  const uint32_t* s = sBoxes_.get();
  // Each byte of x, high byte first, indexes its own box.
  uint32_t a = s[x >> 24];
  uint32_t b = s[kSBoxWords + ((x >> 16) & 0xFF)];
  uint32_t c = s[2 * kSBoxWords + ((x >> 8) & 0xFF)];
  uint32_t d = s[3 * kSBoxWords + (x & 0xFF)];
  return ((a + b) ^ c) + d;
}

void TBlowfishState::Encipher(uint32_t& left, uint32_t& right) const {
  for (int i = 0; i < kRounds; ++i) {
    left ^= p_[i];
    right ^= Round(left);
    std::swap(left, right);
  }
  // Undoes the last round's swap, so the halves come out unswapped before the whitening with P[16]
  // and P[17].
  std::swap(left, right);
  right ^= p_[kRounds];
  left ^= p_[kRounds + 1];
}

void TBlowfishState::SetKey(const uint8_t* key, size_t length) {
  if (length > 0) {
    size_t next = 0;
    for (uint32_t& word : p_) {
      uint32_t keyWord = 0;
      for (int i = 0; i < 4; ++i) {
        // Key bytes wrap around, so a 9-byte key supplies the 72 bytes for the 18 words by
        // repeating itself eight times.
        keyWord = (keyWord << 8) | key[next];
        next = (next + 1) % length;
      }
      word ^= keyWord;
    }
  }
  uint32_t left = 0;
  uint32_t right = 0;
  // Chained from a zero block, each encryption fills two entries with the running halves.
  for (int i = 0; i < kRounds + 2; i += 2) {
    Encipher(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  uint32_t* s = sBoxes_.get();
  for (int i = 0; i < 4 * kSBoxWords; i += 2) {
    Encipher(left, right);
    s[i] = left;
    s[i + 1] = right;
  }
}

void TBlowfishState::EncipherBlock(uint8_t* block) const {
  uint32_t left = LoadBigEndian(block);
  uint32_t right = LoadBigEndian(block + 4);
  Encipher(left, right);
  StoreBigEndian(left, block);
  StoreBigEndian(right, block + 4);
}

void TBlowfishState::DecipherBlock(uint8_t* block) const {
  uint32_t left = LoadBigEndian(block);
  uint32_t right = LoadBigEndian(block + 4);
  // Walks P[17] down to P[2], the encryption order reversed.
  for (int i = kRounds + 1; i > 1; --i) {
    left ^= p_[i];
    right ^= Round(left);
    std::swap(left, right);
  }
  std::swap(left, right);
  right ^= p_[1];
  left ^= p_[0];
  StoreBigEndian(left, block);
  StoreBigEndian(right, block + 4);
}

}  // namespace RE50
