#pragma once
#include <cstdint>

struct TSlot {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TSlot&) const = default;
};

// Token flags.
enum TTokenFlag : int32_t {
  kTokenGone = 1,
  kTokenFrozen = 2,
  kTokenHinted = 4,
  kTokenBonus = 8,
  kTokenArmed = 16,
  kTokenDue = 32,
};

// What the board's rules know of a token: its kind, flags and state.
struct TBoardToken {
  int32_t kind = -1;
  int32_t flags = 0;
  int32_t state = 0;
  int32_t nextState = -1;

  // A pending change reads -1, so that no scan treats the token as settled.
  int32_t GetState() const { return nextState != -1 ? -1 : state; }
  bool Has(int32_t bits) const { return (flags & bits) != 0; }
  void Set(int32_t bits, bool on) { flags = on ? (flags | bits) : (flags & ~bits); }
  bool IsGone() const { return Has(kTokenGone); }
  bool IsFrozen() const { return Has(kTokenFrozen); }
  bool IsBonus() const { return Has(kTokenBonus); }
  bool IsMatchable() const { return !IsGone() && !IsBonus(); }
  bool IsSwappable() const { return !IsFrozen() && !IsBonus(); }
};
