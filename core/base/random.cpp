#include "core/base/random.h"

#include <algorithm>

namespace RE50 {
namespace {

constexpr int kN = TRandom::kStateWords;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// The fixed key of a default-made generator.
constexpr uint32_t kDefaultKey[4] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};

}  // namespace

TRandom::TRandom() { InitByArray(kDefaultKey, 4); }

void TRandom::InitGenrand(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kN; ++i) {
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  index_ = kN;
}

void TRandom::InitByArray(const uint32_t* words, int count) {
  // The reference algorithm reads at least one key word; an empty key would
  // read past the caller's array, so it stands for a single zero word.
  static constexpr uint32_t kEmptyKey[1] = {0};
  if (words == nullptr || count <= 0) {
    words = kEmptyKey;
    count = 1;
  }
  InitGenrand(19650218u);
  int i = 1;
  int j = 0;
  for (int k = std::max(kN, count); k > 0; --k) {
    state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + words[j] +
                static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kN) {
      state_[0] = state_[kN - 1];
      i = 1;
    }
    if (j >= count) j = 0;
  }
  for (int k = kN - 1; k > 0; --k) {
    state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) -
                static_cast<uint32_t>(i);
    ++i;
    if (i >= kN) {
      state_[0] = state_[kN - 1];
      i = 1;
    }
  }
  state_[0] = 0x80000000u;  // a non-zero state is guaranteed
}

void TRandom::Regenerate() {
  auto twist = [this](int k, int next, int far) {
    const uint32_t y = (state_[k] & kUpperMask) | (state_[next] & kLowerMask);
    state_[k] = state_[far] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  };
  int k = 0;
  for (; k < kN - kM; ++k) twist(k, k + 1, k + kM);
  for (; k < kN - 1; ++k) twist(k, k + 1, k + kM - kN);
  twist(kN - 1, 0, kM - 1);
  index_ = 0;
}

uint32_t TRandom::Next() {
  if (index_ >= kN) Regenerate();
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double TRandom::NextDouble() {
  // Two draws in this order: 27 high bits, then 26 low bits.
  const uint32_t a = Next() >> 5;
  const uint32_t b = Next() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int RandomRange(TRandom& generator, int low, int high) {
  // In 64 bits so that a range as wide as int itself does not overflow.
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  const auto offset = static_cast<int64_t>(generator.NextDouble() * span);  // truncates toward 0
  return static_cast<int>(low + offset);
}

}  // namespace RE50
