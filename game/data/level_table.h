#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"

// The board's slots: 15 columns of 15 rows at the most.
inline constexpr int32_t kLevelGridSize = 15;

// The longest time limit a level may give, in seconds: the level screen
// counts it down in milliseconds of 32 bits.
inline constexpr int32_t kMaxLevelSeconds = INT32_MAX / 1000;

// Every slot of a level lies in the game's window: a slot's position (its
// centre, "gridx" + column x "blocksize" across) is inside it, and so is the
// grid's origin, and so is the board itself ("x", "y", "w", "h"). A block
// larger than the window's height is refused as well, which keeps every
// position the board works out far from overflowing.
inline constexpr int32_t kLevelWindowWidth = 800;
inline constexpr int32_t kLevelWindowHeight = 600;

// Bits of a level's cell codes, added together; 0 is a slot outside the
// board (a hole).
enum TCellBits : int32_t {
  kCellExists = 1,
  kCellColoured = 2,
  kCellFrozen = 4,
  kCellEmpty = 8,
};

// One level of "data/leveldata.xml".
struct TLevelDefinition {
  RE50::TString name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  RE50::TString music;
  RE50::TString bg;
  RE50::TString image;
  int32_t gridw = 0;
  int32_t gridh = 0;
  int32_t gridx = 0;
  int32_t gridy = 0;
  int32_t blocksize = 0;
  RE50::TString mask;
  int32_t cells[kLevelGridSize][kLevelGridSize] = {};  // [column][row]
  int32_t time = 0;                                    // seconds
  int32_t activeUpgrades = 0;
  // Parallel lists: index i describes one "upgrade" element.
  std::vector<RE50::TString> upgradeNames;
  std::vector<RE50::TString> upgradeTokens;
  std::vector<int32_t> upgradeOdds;
  // Parallel lists: index i describes one "token" element.
  std::vector<RE50::TString> tokenNames;
  std::vector<int32_t> tokenOdds;
};

// Knows the level file and reads a level from it when one is asked for. One
// table exists while the game runs, made by Create.
class TLevelTable {
 public:
  // Makes the table the first time and keeps the file name; reads nothing.
  static TLevelTable* Create(const RE50::TString& fileName);

  explicit TLevelTable(RE50::TString fileName) : m_fileName(std::move(fileName)) {}

  // A copy of the cached level of that name, else the level read from the
  // file; null when there is none. The caller owns the answer.
  std::unique_ptr<TLevelDefinition> GetLevel(const RE50::TString& name, RE50::TString* refusal = nullptr) const;
  // Reads the whole file and builds the first level of that name; null when
  // the file cannot be read or has no such level, and null (logged, the
  // reason in refusal when given) for a level that cannot play as written:
  // a grid wider or higher than the board, a time past kMaxLevelSeconds,
  // more "active" upgrade draws than upgrade entries, a slot, origin or
  // block size outside the window, or a board (x, y, w, h) that does not lie
  // inside it.
  std::unique_ptr<TLevelDefinition> Load(const RE50::TString& name, RE50::TString* refusal = nullptr) const;
  // The names of the file's levels in file order (for the data check).
  std::vector<RE50::TString> LevelNames() const;

  const RE50::TString& FileName() const { return m_fileName; }

 private:
  RE50::TString m_fileName;
  // Consulted before the file; nothing in the game fills it.
  std::map<RE50::TString, TLevelDefinition> m_levels;
};

// Fills the cells from the mask text: row by row, gridw values a row,
// restarting at the text's beginning when it runs out; cells outside the
// grid are 0.
void ReadLevelMask(TLevelDefinition& level);

// The table made by TLevelTable::Create, or null.
TLevelTable* GetLevelTable();
void DestroyLevelTable();
