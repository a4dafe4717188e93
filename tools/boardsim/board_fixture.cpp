/*
 * Fills a TBoardModel from a board drawn as text, and rebuilds a built board as a second, still
 * model. LoadBoardFixture reads the header's letter map and the grid into a local [row][column]
 * array. It turns that array into a TLevelDefinition, whose cells are indexed [x][y], and builds
 * the board. Afterwards it sets each token's kind, bonus and state and ends the opening. CopyBoard
 * takes geometry, picker and cells from the board's getters and then copies per-token state the
 * same way. In both, BuildBoard must come first, because the tokens that receive kinds exist only
 * after building.
 */
#include "tools/boardsim/board_fixture.h"

#include <array>
#include <cctype>
#include <sstream>

#include "game/data/token_table.h"

namespace {

struct TFixtureCell {
  // A cell never written stays a hole, so short rows and missing rows end in holes.
  char letter = '#';
  bool colored = false;
  bool bonus = false;
};

}  // namespace

bool LoadBoardFixture(const std::string& text, TBoardModel& board, std::string& error) {
  const TTokenTable* tokens = board.Tables().tokens;
  if (!tokens) {
    error = "no token table";
    return false;
  }
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  // Indexed by letter - 'A'; -1 marks a letter the header does not name, and a letter named twice
  // keeps its last kind.
  std::array<int32_t, 26> kindOfLetter;
  kindOfLetter.fill(-1);
  std::istringstream names(header);
  for (std::string entry; names >> entry;) {
    // An entry needs an upper-case letter, "=" and a name of at least one character; an empty
    // header names no kinds, so every letter cell is then unknown.
    if (entry.size() < 3 || !std::isupper(static_cast<unsigned char>(entry[0])) || entry[1] != '=') {
      error = "header entry '" + entry + "' is not LETTER=name";
      return false;
    }
    const int32_t kind = tokens->IndexOf(entry.substr(2).c_str());
    if (kind < 0) {
      error = "no token kind '" + entry.substr(2) + "'";
      return false;
    }
    kindOfLetter[entry[0] - 'A'] = kind;
  }

  TLevelDefinition level;
  level.name = "fixture";
  level.blocksize = 50;
  std::array<std::array<TFixtureCell, TBoardModel::kSize>, TBoardModel::kSize> cells{};  // [row][column]
  int32_t row = 0;
  for (std::string line; std::getline(lines, line);) {
    if (row >= TBoardModel::kSize) {
      error = "more than " + std::to_string(TBoardModel::kSize) + " rows";
      return false;
    }
    // Column -1 until the first cell, so a "*" or "+" at the start of a row is refused.
    int32_t column = -1;
    for (const char c : line) {
      if (c == ' ' || c == '\t' || c == '\r') continue;
      if (c == '*' || c == '+') {
        // A mark may follow "." or a letter, but not a "#" hole.
        if (column < 0 || cells[row][column].letter == '#') {
          error = "'" + std::string(1, c) + "' without a slot before it in row " + std::to_string(row);
          return false;
        }
        (c == '*' ? cells[row][column].colored : cells[row][column].bonus) = true;
        continue;
      }
      // A lower-case letter counts when its upper-case form is named in the header.
      const bool known = c == '.' || c == '#' ||
                         (std::isalpha(static_cast<unsigned char>(c)) &&
                          kindOfLetter[std::toupper(static_cast<unsigned char>(c)) - 'A'] >= 0);
      if (!known) {
        error = "unknown cell '" + std::string(1, c) + "' in row " + std::to_string(row);
        return false;
      }
      if (++column >= TBoardModel::kSize) {
        error = "more than " + std::to_string(TBoardModel::kSize) + " columns in row " + std::to_string(row);
        return false;
      }
      cells[row][column].letter = c;
    }
    ++row;
  }
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      const TFixtureCell& cell = cells[y][x];
      if (cell.letter == '#') continue;
      // The fixture is [row][column] and the level [x][y], so x is the column. Letter cells are
      // not marked empty, and lower case adds the frozen flag.
      level.cells[x][y] = kCellExists | (cell.colored ? kCellColoured : 0) | (cell.letter == '.' ? kCellEmpty : 0) |
                          (std::islower(static_cast<unsigned char>(cell.letter)) ? kCellFrozen : 0);
    }
  }
  // New tokens come from the kinds the header names, at even odds; the
  // drawn kinds replace the first fill below.
  for (const int32_t kind : kindOfLetter) {
    // The kinds are listed in letter order A to Z, and a kind named by two letters is listed
    // twice, which doubles its odds.
    if (kind < 0) continue;
    level.tokenNames.push_back(tokens->At(kind)->name);
    level.tokenOdds.push_back(1);
  }
  if (!board.BuildBoard(level)) {
    error = "the board could not be built";
    return false;
  }
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      const TFixtureCell& cell = cells[y][x];
      TGameToken* token = board.TokenAt(x, y);
      // Holes have no token, and "." cells keep whatever building left in them.
      if (!token || cell.letter == '.') continue;
      board.SetTokenKind({x, y}, kindOfLetter[std::toupper(static_cast<unsigned char>(cell.letter)) - 'A']);
      if (cell.bonus) token->SetBonus(true);
      // A drawn board stands still from the start: showing a kind asks the
      // token to settle at its next update, which it already is.
      token->SetNextState(-1);
    }
  }
  // A drawn position is one in play: what lands on it matches.
  board.EndOpening();
  return true;
}

// Reads from board and writes only to copy.
bool CopyBoard(const TBoardModel& board, TBoardModel& copy) {
  // A board not built yet has nothing to copy (and building its empty
  // geometry would only log a refusal).
  if (board.BlockSize() <= 0) return false;
  const TTokenTable* tokens = board.Tables().tokens;
  TLevelDefinition level;
  level.name = "copy";
  level.x = board.Home().x;
  level.y = board.Home().y;
  level.gridx = board.GridX();
  level.gridy = board.GridY();
  level.blocksize = board.BlockSize();
  // The first fill draws from the board's kinds; the picker itself is
  // copied afterwards.
  const TTokenPicker& picker = board.Picker();
  // Without a token table no names are listed; kinds the table no longer knows are skipped, which
  // keeps names and odds aligned.
  for (size_t i = 0; tokens && i < picker.Kinds().size(); ++i) {
    const TTokenDefinition* kind = tokens->At(picker.Kinds()[i]);
    if (!kind) continue;
    level.tokenNames.push_back(kind->name);
    level.tokenOdds.push_back(picker.Odds()[i]);
  }
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      const TGameToken* token = board.TokenAt(x, y);
      if (!token) continue;
      // Only slots holding a token become cells, with their coloured flag; frozen state and kinds
      // are set per token after building.
      level.cells[x][y] = kCellExists | (board.IsColored(x, y) ? kCellColoured : 0);
    }
  }
  if (!copy.BuildBoard(level)) return false;
  // Assigned after BuildBoard, so later refills draw from the same picker state as the board's.
  copy.Picker() = picker;
  copy.SetFlag(kBoardFrozen, board.IsFrozen());
  for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
    for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
      const TGameToken* from = board.TokenAt(x, y);
      TGameToken* to = copy.TokenAt(x, y);
      if (!from || !to) continue;
      // A token that is gone or has no kind makes its copy gone, and it gets no kind.
      if (from->IsGone() || from->GetKind() < 0) {
        to->SetGone(true);
        continue;
      }
      copy.SetTokenKind({x, y}, from->GetKind());
      to->SetFrozen(from->IsFrozen());
      to->SetBonus(from->IsBonus());
      // Armed is only ever switched on here, never off.
      if (from->IsArmed()) to->SetArmed(true);
      // Settled at once, as the board it copies.
      to->SetNextState(-1);
    }
  }
  // The copy stays in its opening unless the board has left its own.
  if (!board.IsOpening()) copy.EndOpening();
  return true;
}
