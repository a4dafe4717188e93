#pragma once
#include <cstdint>

namespace RE50 {

// The 32-bit Mersenne Twister (MT19937), bit for bit the reference
// generator, so that a seed reproduces the same game on every machine.
class TRandom {
 public:
  static constexpr int kStateWords = 624;

  // Seeded with a fixed key: every default-made generator yields the same
  // sequence until it is reseeded.
  TRandom();

  void InitGenrand(uint32_t seed);
  // Mixes count key words into the state. An empty key acts as one zero word.
  void InitByArray(const uint32_t* words, int count);

  uint32_t Next();
  // Uniform in [0, 1) with 53 random bits.
  double NextDouble();

 private:
  void Regenerate();

  uint32_t state_[kStateWords];
  int32_t index_ = kStateWords;
};

// low + a uniform pick among the (high - low + 1) integers from low; the
// range function the particle scripts call.
int RandomRange(TRandom& generator, int low, int high);

}  // namespace RE50
