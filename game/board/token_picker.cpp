/*
 * Draws token kinds by weight from the parallel kind and odds lists and their running total.
 */
#include "game/board/token_picker.h"

#include <cstddef>

void TTokenPicker::Add(int32_t kind, int32_t odds) {
  if (odds <= 0) return;
  m_kinds.push_back(kind);
  m_odds.push_back(odds);
  m_total += odds;
}

int32_t TTokenPicker::KindForDraw(int64_t a) const {
  int32_t kind = -1;
  for (std::size_t i = 0; i < m_kinds.size(); ++i) {
    kind = m_kinds[i];
    // With odds {2, 3}, draws 0, 1 and 2 give the first kind and draws 3 and 4 the second.
    a -= m_odds[i];
    if (a <= 0) break;
  }
  return kind;
}

int32_t TTokenPicker::Pick() {
  if (m_kinds.empty()) return -1;
  // The same arithmetic as RandomRange, kept in 64 bits for totals past int.
  const auto a = static_cast<int64_t>(m_random.NextDouble() * static_cast<double>(m_total));
  return KindForDraw(a);
}
