#pragma once
#include <cstdint>
#include <vector>

#include "core/base/random.h"

// The weighted list of token kinds new tokens are drawn from, with its own
// generator so that a seed gives the same board on every machine.
class TTokenPicker {
 public:
  void Seed(uint32_t seed) { m_random.InitGenrand(seed); }
  // Forgets the kinds; the generator goes on where it was.
  void Clear() {
    m_kinds.clear();
    m_odds.clear();
    m_total = 0;
  }
  // Ignores odds of 0 or less: such a kind never comes up.
  void Add(int32_t kind, int32_t odds);
  // A kind by the odds; -1 when nothing was added. The first kind wins one
  // draw more than its odds and the last one fewer, as the game always did.
  int32_t Pick();

  bool IsEmpty() const { return m_kinds.empty(); }
  int64_t Total() const { return m_total; }
  const std::vector<int32_t>& Kinds() const { return m_kinds; }
  const std::vector<int32_t>& Odds() const { return m_odds; }
  // The kind Pick gives for a draw a in 0..Total()-1; -1 when empty.
  int32_t KindForDraw(int64_t a) const;

 private:
  std::vector<int32_t> m_kinds;
  std::vector<int32_t> m_odds;
  // Summed in 64 bits: a level file's odds are not bounded.
  int64_t m_total = 0;
  RE50::TRandom m_random;
};
