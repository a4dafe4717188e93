#include "game/board/board_model.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/data/data_file.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"

using RE50::LogFormat;
using RE50::TString;

TBoardTables TBoardTables::FromGame() {
  TBoardTables tables;
  tables.tokens = GetTokenTable();
  tables.upgrades = GetUpgradeTable();
  const TPlayerData* player = GetPlayerData();
  tables.relaxed = player != nullptr && player->IsRelaxed();
  return tables;
}

TSlot TBoardModel::SlotToScreen(int32_t x, int32_t y) const {
  return {x * m_blockSize + m_gridX, y * m_blockSize + m_gridY};
}

TSlot TBoardModel::ScreenToSlot(int32_t px, int32_t py) const {
  // Before a level is built there are no slots to point at.
  if (m_blockSize <= 0) return {-1, -1};
  return {(px + m_blockSize / 2 - m_gridX) / m_blockSize, (py + m_blockSize / 2 - m_gridY) / m_blockSize};
}

TBoardToken* TBoardModel::TokenAt(int32_t x, int32_t y) {
  if (x < 0 || x >= kSize || y < 0 || y >= kSize || !m_exists[Index(x, y)]) return nullptr;
  return &m_tokens[Index(x, y)];
}

const TBoardToken* TBoardModel::TokenAt(int32_t x, int32_t y) const {
  return const_cast<TBoardModel*>(this)->TokenAt(x, y);
}

bool TBoardModel::IsColored(int32_t x, int32_t y) const { return IsSlot(x, y) && m_colored[Index(x, y)]; }

void TBoardModel::SetColored(int32_t x, int32_t y, bool on) {
  if (IsSlot(x, y)) m_colored[Index(x, y)] = on;
}

int32_t TBoardModel::TypeOf(int32_t kind) const {
  const TTokenDefinition* definition = m_tables.tokens ? m_tables.tokens->At(kind) : nullptr;
  return definition ? definition->type : -1;
}

bool TBoardModel::TokensMatch(int32_t a, int32_t b) const {
  const int32_t typeA = TypeOf(a);
  const int32_t typeB = TypeOf(b);
  if (typeA == kTokenBrick || typeB == kTokenBrick) return false;
  return typeA == kTokenWildcard || typeB == kTokenWildcard || a == b;
}

bool TBoardModel::SlotsMatch(TSlot a, TSlot b) const {
  const TBoardToken* first = TokenAt(a.x, a.y);
  const TBoardToken* second = TokenAt(b.x, b.y);
  return first && second && first->IsMatchable() && second->IsMatchable() && TokensMatch(first->kind, second->kind);
}

void TBoardModel::SetTokenKind(TSlot slot, int32_t kind) {
  TBoardToken* token = TokenAt(slot.x, slot.y);
  if (!token) return;
  token->kind = kind;
  token->Set(kTokenGone, false);
}

void TBoardModel::PickTokenKind(TSlot slot, bool avoidLines) {
  if (!TokenAt(slot.x, slot.y)) return;
  const auto matches = [&](int32_t dx, int32_t dy) { return SlotsMatch(slot, {slot.x + dx, slot.y + dy}); };
  for (int draw = 1;; ++draw) {
    const int32_t kind = m_picker.Pick();
    if (kind < 0) {
      // A level without a usable kind: the slot stays empty rather than
      // holding a kind no table knows.
      if (!m_loggedNoKind) LogFormat("ERROR: level %s deals no token kind; its slots stay empty", m_levelName);
      m_loggedNoKind = true;
      return;
    }
    SetTokenKind(slot, kind);
    if (!avoidLines) return;
    const bool line = (matches(1, 0) && (matches(2, 0) || matches(-1, 0))) || (matches(-1, 0) && matches(-2, 0)) ||
                      (matches(0, 1) && (matches(0, 2) || matches(0, -1))) || (matches(0, -1) && matches(0, -2));
    if (!line) return;
    if (draw >= kMaxDrawsPerSlot) {
      if (!m_loggedGiveUp) {
        LogFormat("WARNING: level %s cannot fill slot %d,%d without a line after %d draws; the line stays",
                  m_levelName, slot.x, slot.y, kMaxDrawsPerSlot);
      }
      m_loggedGiveUp = true;
      return;
    }
  }
}

void TBoardModel::FillEmptySlotsNoMatch() {
  m_loggedGiveUp = false;
  m_loggedNoKind = false;
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      const TBoardToken* token = TokenAt(x, y);
      if (token && token->IsGone()) PickTokenKind({x, y}, true);
    }
  }
}

bool TBoardModel::ExcludedWhenRelaxed(int32_t kind) const {
  if (!m_tables.relaxed || TypeOf(kind) != kTokenCharge || !m_tables.upgrades) return false;
  const TUpgradeDefinition* upgrade = m_tables.upgrades->Find(m_tables.tokens->At(kind)->chargetype);
  return upgrade && upgrade->nonrelax;
}

void TBoardModel::FillPicker(const TLevelDefinition& level) {
  const auto indexOf = [&](const TString& name) { return m_tables.tokens ? m_tables.tokens->IndexOf(name) : -1; };
  for (size_t i = 0; i < level.tokenNames.size() && i < level.tokenOdds.size(); ++i) {
    const int32_t kind = indexOf(level.tokenNames[i]);
    if (kind < 0) continue;
    m_picker.Add(kind, ExcludedWhenRelaxed(kind) ? 0 : level.tokenOdds[i]);
  }
  std::vector<size_t> candidates;
  for (size_t i = 0; i < level.upgradeTokens.size() && i < level.upgradeOdds.size(); ++i) {
    const int32_t kind = indexOf(level.upgradeTokens[i]);
    if (kind >= 0 && !ExcludedWhenRelaxed(kind)) candidates.push_back(i);
  }
  for (int32_t n = 0; n < level.activeUpgrades && !candidates.empty(); ++n) {
    const size_t drawn = candidates[static_cast<size_t>(std::rand()) % candidates.size()];
    m_picker.Add(indexOf(level.upgradeTokens[drawn]), level.upgradeOdds[drawn]);
  }
}

bool TBoardModel::BuildBoard(const TLevelDefinition& level) {
  if (level.blocksize <= 0) {
    LogFormat("ERROR: level %s has block size %d; the board is not built", level.name, level.blocksize);
    return false;
  }
  // A second build starts from nothing: no slot or kind of the first stays.
  m_levelName = level.name;
  m_gridX = level.gridx;
  m_gridY = level.gridy;
  m_blockSize = level.blocksize;
  m_picker.Clear();
  FillPicker(level);

  m_tokens.fill({});
  m_exists.fill(false);
  m_colored.fill(false);
  m_slotCount = 0;
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      if ((level.cells[x][y] & kCellExists) == 0) continue;
      ++m_slotCount;
      m_exists[Index(x, y)] = true;
      m_tokens[Index(x, y)].Set(kTokenGone, true);
    }
  }
  FillEmptySlotsNoMatch();
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      TBoardToken* token = TokenAt(x, y);
      if (!token) continue;
      const int32_t code = level.cells[x][y];
      token->Set(kTokenFrozen, (code & kCellFrozen) != 0);
      m_colored[Index(x, y)] = (code & kCellColoured) != 0;
      if ((code & kCellEmpty) != 0) {
        // Emptying a token also thaws it and drops its timers' flags.
        token->flags = kTokenGone;
      }
    }
  }
  return true;
}

int32_t TBoardModel::CountColoredCells() const {
  int32_t count = 0;
  for (int32_t i = 0; i < kSize * kSize; ++i) count += (m_exists[i] && m_colored[i]) ? 1 : 0;
  return count;
}

bool TBoardModel::HasFrozenTokens() const {
  for (int32_t i = 0; i < kSize * kSize; ++i) {
    if (m_exists[i] && m_tokens[i].IsFrozen()) return true;
  }
  return false;
}

int32_t TBoardModel::GetStatus() const {
  int32_t status = 0;
  for (int32_t i = 0; i < kSize * kSize; ++i) {
    if (!m_exists[i]) continue;
    if (m_tokens[i].GetState() != 0) status |= 1;
    if (m_colored[i]) status |= 2;
  }
  return status;
}

TString TBoardModel::Dump() const {
  std::string text;
  const int32_t kinds = m_tables.tokens ? m_tables.tokens->Size() : 0;
  for (int32_t kind = 0; kind < kinds && kind < 26; ++kind) {
    text += std::string(1, static_cast<char>('A' + kind)) + "=" + m_tables.tokens->At(kind)->name.CStr();
    text += kind + 1 < kinds && kind < 25 ? " " : "";
  }
  text += "\n";
  for (int32_t y = 0; y < kSize; ++y) {
    std::string row;
    for (int32_t x = 0; x < kSize; ++x) {
      const TBoardToken* token = TokenAt(x, y);
      if (!token) {
        row += "# ";
        continue;
      }
      char letter = '.';
      if (!token->IsGone()) letter = token->kind >= 0 && token->kind < 26 ? static_cast<char>('A' + token->kind) : '?';
      if (token->IsFrozen() && letter != '.') letter = static_cast<char>(letter - 'A' + 'a');
      row += letter;
      row += IsColored(x, y) ? '*' : token->IsBonus() ? '+' : ' ';
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    text += row + "\n";
  }
  return TString(text.c_str());
}
