#pragma once
#include <array>
#include <cstdint>

#include "core/base/engine_string.h"
#include "game/board/token_picker.h"
#include "game/data/level_table.h"

class TTokenTable;
class TUpgradeTable;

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

// What the board's rules know of the token in a slot; the picture around it
// is the game token's.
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

// The tables a board is built from; by default the game's singletons.
struct TBoardTables {
  const TTokenTable* tokens = nullptr;
  const TUpgradeTable* upgrades = nullptr;
  bool relaxed = false;

  static TBoardTables FromGame();
};

// The slots of a board, their tokens and coloured cells, and the rules that
// fill them: geometry, the token picker, matching of kinds and slots, and the
// construction of a level.
class TBoardModel {
 public:
  static constexpr int32_t kSize = kLevelGridSize;
  // A fill gives up redrawing a slot after this many draws and keeps the
  // last: a level of one kind, or of wildcards alone, can never avoid a line.
  static constexpr int kMaxDrawsPerSlot = 100;

  explicit TBoardModel(TBoardTables tables = TBoardTables::FromGame()) : m_tables(tables) {}

  void SeedPicker(uint32_t seed) { m_picker.Seed(seed); }
  TTokenPicker& Picker() { return m_picker; }

  // Builds the level; false (logged, nothing changed) when its block size
  // cannot place slots.
  bool BuildBoard(const TLevelDefinition& level);

  // Geometry in the board window's coordinates.
  TSlot SlotToScreen(int32_t x, int32_t y) const;
  // The nearest slot; divisions truncate toward zero, so points up to one and
  // a half blocks left of or above slot 0 still give 0.
  TSlot ScreenToSlot(int32_t px, int32_t py) const;

  // Null outside the grid or for a hole.
  TBoardToken* TokenAt(int32_t x, int32_t y);
  const TBoardToken* TokenAt(int32_t x, int32_t y) const;
  bool IsSlot(int32_t x, int32_t y) const { return TokenAt(x, y) != nullptr; }
  bool IsColored(int32_t x, int32_t y) const;
  void SetColored(int32_t x, int32_t y, bool on);

  bool TokensMatch(int32_t a, int32_t b) const;
  bool SlotsMatch(TSlot a, TSlot b) const;
  void SetTokenKind(TSlot slot, int32_t kind);
  void PickTokenKind(TSlot slot, bool avoidLines);
  void FillEmptySlotsNoMatch();

  int32_t SlotCount() const { return m_slotCount; }
  int32_t CountColoredCells() const;
  bool HasFrozenTokens() const;
  // 1: a token is not settled; 2: a slot with a token has a coloured cell.
  int32_t GetStatus() const;

  int32_t GridX() const { return m_gridX; }
  int32_t GridY() const { return m_gridY; }
  int32_t BlockSize() const { return m_blockSize; }
  const TBoardTables& Tables() const { return m_tables; }

  // The grid as text: a header line naming the letter of each kind, then one
  // line a row; per slot its letter (lower case frozen), "." when empty, "#"
  // for a hole, then "*" for a coloured cell, "+" for a bonus, else " ".
  RE50::TString Dump() const;

 private:
  static int32_t Index(int32_t x, int32_t y) { return x * kSize + y; }
  int32_t TypeOf(int32_t kind) const;
  // Charge kinds whose upgrade is not for relaxed play never come up then.
  bool ExcludedWhenRelaxed(int32_t kind) const;
  void FillPicker(const TLevelDefinition& level);

  TBoardTables m_tables;
  TTokenPicker m_picker;
  std::array<TBoardToken, kSize * kSize> m_tokens{};
  std::array<bool, kSize * kSize> m_exists{};
  std::array<bool, kSize * kSize> m_colored{};
  int32_t m_slotCount = 0;
  int32_t m_gridX = 0;
  int32_t m_gridY = 0;
  int32_t m_blockSize = 0;
  // Each fill logs a give-up or an empty picker once.
  bool m_loggedGiveUp = false;
  bool m_loggedNoKind = false;
  RE50::TString m_levelName;
};
