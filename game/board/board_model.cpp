/*
 * Builds one level's grid of cells and tokens from a level definition and the token and upgrade
 * tables, deals token kinds that start no line, and answers queries by slot and by screen point.
 * The fixed-size m_tokens and m_cells arrays point into m_tokenList and m_cellList, which own the
 * objects; Clear empties the arrays and the lists together. Asset maps and clock come from
 * SetPictures and are read by BuildBoard, so they are set first. HandleMessage reacts to named
 * game messages, and DrawLayers draws cells and glows, then tokens, then the top layer.
 */
#include "game/board/board_model.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/assets/asset_map.h"
#include "core/log/log.h"
#include "core/render/draw_spec.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "game/board/board_speeds.h"
#include "game/data/data_file.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/session/play_mode.h"

using RE50::LogFormat;
using RE50::TAnimatedSprite;
using RE50::TString;

namespace {

// Both selection glows share a layer above the hover glow.
constexpr int32_t kHoverGlowLayer = 15;
constexpr int32_t kSelectGlowLayer = 16;

}  // namespace

// Gathers the game-wide token and upgrade tables and the relaxed-play setting.
TBoardTables TBoardTables::FromGame() {
  TBoardTables tables;
  tables.tokens = GetTokenTable();
  tables.upgrades = GetUpgradeTable();
  tables.relaxed = PlaysRelaxed();
  return tables;
}

TBoardModel::TBoardModel(TBoardTables tables) : m_tables(tables) {
  m_boardLayer = RE50::TSprite::Create(0, nullptr);
  m_topLayer = RE50::TSprite::Create(0, nullptr);
}

TBoardModel::~TBoardModel() { Clear(); }

void TBoardModel::SetPictures(RE50::TAssetMap* tokenAssets, RE50::TAssetMap* cellAssets,
                              std::shared_ptr<RE50::TClock> clock) {
  m_tokenAssets = tokenAssets;
  m_cellAssets = cellAssets;
  m_clock = std::move(clock);
}

// A null argument falls back to m_noEvents, so m_events is never null after this call.
void TBoardModel::SetEvents(TBoardEvents* events) { m_events = events ? events : &m_noEvents; }

// The grid arrays are emptied together with the lists that own what they point to. Layers and
// glows are kept; Reset drops the glows.
void TBoardModel::Clear() {
  m_hovered = {-1, -1};
  m_nextSelectState = kSelectNone;
  m_tokens.fill(nullptr);
  m_cells.fill(nullptr);
  m_tokenList.clear();
  m_cellList.clear();
  m_slotCount = 0;
}

// Gives a fresh board layer and drops the three glows, while m_topLayer stays.
void TBoardModel::Reset() {
  Clear();
  m_boardLayer = RE50::TSprite::Create(0, nullptr);
  m_hoverGlow.reset();
  m_firstGlow.reset();
  m_secondGlow.reset();
}

void TBoardModel::ResetSelection() {
  m_hovered = {-1, -1};
  m_nextSelectState = kSelectNone;
}

bool TBoardModel::IsClawArmed() const { return m_armedUpgrade == TString("claw"); }

// For example, with a block of 40 and a grid origin of (100, 100), slot (2,3) lies at (180, 220).
TSlot TBoardModel::SlotToScreen(int32_t x, int32_t y) const {
  return {x * m_blockSize + m_gridX, y * m_blockSize + m_gridY};
}

TSlot TBoardModel::ScreenToSlot(int32_t px, int32_t py) const {
  // Before a level is built there are no slots to point at.
  if (m_blockSize <= 0) return {-1, -1};
  // A cell spans half a block either side of its slot's position. Rounded
  // down, so that a point left of or above the cells is not taken for column
  // or row 0 (the board's window is larger than its cells: the top bar and
  // the background around them pass their clicks on to it).
  const auto cellOf = [this](int32_t p, int32_t grid) {
    // With a block of 40 and gridX of 100: px 79 gives -1, so no column; px 80 through 119 give
    // column 0; px 120 gives column 1. Using int64 keeps the sum from overflowing, and capping at
    // kSize turns far points into an out-of-range column that CellAt rejects.
    const int64_t from = static_cast<int64_t>(p) + m_blockSize / 2 - grid;
    return from < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(from / m_blockSize, kSize));
  };
  const TSlot slot{cellOf(px, m_gridX), cellOf(py, m_gridY)};
  // Only a slot that has a cell can be pointed at.
  return CellAt(slot.x, slot.y) != nullptr ? slot : TSlot{-1, -1};
}

TGameToken* TBoardModel::TokenAt(int32_t x, int32_t y) {
  if (x < 0 || x >= kSize || y < 0 || y >= kSize) return nullptr;
  return m_tokens[Index(x, y)];
}

const TGameToken* TBoardModel::TokenAt(int32_t x, int32_t y) const {
  // Casts away const only to reuse the bounds-checked lookup; nothing is changed.
  return const_cast<TBoardModel*>(this)->TokenAt(x, y);
}

TGameCell* TBoardModel::CellAt(int32_t x, int32_t y) {
  if (x < 0 || x >= kSize || y < 0 || y >= kSize) return nullptr;
  return m_cells[Index(x, y)];
}

const TGameCell* TBoardModel::CellAt(int32_t x, int32_t y) const {
  return const_cast<TBoardModel*>(this)->CellAt(x, y);
}

bool TBoardModel::IsColored(int32_t x, int32_t y) const {
  const TGameCell* cell = CellAt(x, y);
  return cell && cell->IsColored();
}

// Exchanges grid pointers only; the tokens keep their positions and sprites.
void TBoardModel::SwapSlots(TSlot a, TSlot b) { std::swap(m_tokens[Index(a.x, a.y)], m_tokens[Index(b.x, b.y)]); }

int32_t TBoardModel::TypeOf(int32_t kind) const {
  const TTokenDefinition* definition = m_tables.tokens ? m_tables.tokens->At(kind) : nullptr;
  return definition ? definition->type : -1;
}

// A brick never matches, not even a wildcard. A wildcard matches any other kind, and two other
// kinds match only when equal.
bool TBoardModel::TokensMatch(int32_t a, int32_t b) const {
  const int32_t typeA = TypeOf(a);
  const int32_t typeB = TypeOf(b);
  if (typeA == kTokenBrick || typeB == kTokenBrick) return false;
  return typeA == kTokenWildcard || typeB == kTokenWildcard || a == b;
}

bool TBoardModel::SlotsMatch(TSlot a, TSlot b) const {
  const TGameToken* first = TokenAt(a.x, a.y);
  const TGameToken* second = TokenAt(b.x, b.y);
  return first && second && first->IsMatchable() && second->IsMatchable() &&
         TokensMatch(first->GetKind(), second->GetKind());
}

// The running animation is stopped before the kind changes. The token is marked present and takes
// on the new kind's look.
void TBoardModel::SetTokenKind(TSlot slot, int32_t kind) {
  TGameToken* token = TokenAt(slot.x, slot.y);
  if (!token || !token->GetSprite()) return;
  if (token->AnimatedSprite()) token->AnimatedSprite()->StopAnimation();
  token->SetKindIndex(kind);
  token->SetGone(false);
  token->ApplyKind(m_tables.tokens);
}

// Keeps drawing kinds until the slot is part of no line of three. After kMaxDrawsPerSlot draws,
// the last kind stays; each failure kind is logged once per FillEmptySlotsNoMatch.
void TBoardModel::PickTokenKind(TSlot slot, bool avoidLines) {
  TGameToken* token = TokenAt(slot.x, slot.y);
  if (!token) return;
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
    // Shown only with a kind: an empty picker leaves the slot empty and
    // hidden.
    if (token->GetSprite()) token->GetSprite()->SetVisible(true);
    SetTokenKind(slot, kind);
    if (!avoidLines) return;
    // The patterns are: two matches to the right, one on each side, or two to the left; then the
    // same three down, across and up.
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

// The once-per-fill log flags are reset here. Only slots whose token is gone are dealt.
void TBoardModel::FillEmptySlotsNoMatch() {
  m_loggedGiveUp = false;
  m_loggedNoKind = false;
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      const TGameToken* token = TokenAt(x, y);
      if (token && token->IsGone()) PickTokenKind({x, y}, true);
    }
  }
}

bool TBoardModel::ExcludedWhenRelaxed(int32_t kind) const {
  if (!m_tables.relaxed || TypeOf(kind) != kTokenCharge || !m_tables.upgrades) return false;
  // At() is not checked here: TypeOf only returns a charge type when the tokens table is present
  // and knows the kind.
  const TUpgradeDefinition* upgrade = m_tables.upgrades->Find(m_tables.tokens->At(kind)->chargetype);
  return upgrade && upgrade->nonrelax;
}

void TBoardModel::FillPicker(const TLevelDefinition& level) {
  const auto indexOf = [&](const TString& name) { return m_tables.tokens ? m_tables.tokens->IndexOf(name) : -1; };
  // Names pair with odds up to the shorter list, and unknown names are skipped. An excluded kind
  // is still added, with odds 0.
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
    // Draws with replacement, so the same upgrade token can be added more than once.
    const size_t drawn = candidates[static_cast<size_t>(std::rand()) % candidates.size()];
    m_picker.Add(indexOf(level.upgradeTokens[drawn]), level.upgradeOdds[drawn]);
  }
}

TGameToken* TBoardModel::CreateToken() {
  auto token = std::make_unique<TGameToken>(m_tokenAssets);
  // A token without a sprite is dropped here and the caller gets null.
  if (!token->GetSprite()) return nullptr;
  token->SetClock(m_clock);
  m_tokenList.push_back(std::move(token));
  return m_tokenList.back().get();
}

TGameCell* TBoardModel::CreateCell() {
  auto cell = std::make_unique<TGameCell>(m_cellAssets);
  if (!cell->GetSprite()) return nullptr;
  // Cells join the board layer; tokens are drawn by DrawLayers on their own.
  m_boardLayer->AddChild(cell->GetSprite(), false);
  cell->SetClock(m_clock);
  m_cellList.push_back(std::move(cell));
  return m_cellList.back().get();
}

void TBoardModel::PreloadPictures() {
  // Loaded now, so that every animation starts on a texture that has its
  // timelines: an overlay whose picture had not arrived would read as done
  // at its first update and be dropped.
  const auto load = [](RE50::TAssetMap* map, const TString& name) {
    if (!map || name.IsEmpty()) return;
    if (auto texture = RE50::TAnimatedTexture::Get(name, true)) map->AddAsset(name, texture, true);
  };
  for (int32_t kind = 0; m_tables.tokens && kind < m_tables.tokens->Size(); ++kind) {
    load(m_tokenAssets, m_tables.tokens->At(kind)->sprite);
  }
  for (const char* name : {"tokens/ice/ice", "tokens/hint/hintsparkle", "tokens/bonus/bonus"}) load(m_tokenAssets, name);
  for (const char* name : {"tokens/scoresquare/scoretile", "tokens/timebomb/explosion", "tokens/life/explosion"}) {
    load(m_cellAssets, name);
  }
}

// All three glows start hidden; they use one picture and differ only in layer.
void TBoardModel::CreateGlows() {
  const auto glow = [&](int32_t layer) -> std::shared_ptr<TAnimatedSprite> {
    // Without pictures (a headless board) the glows exist but show nothing,
    // as they do when their file is missing.
    std::shared_ptr<RE50::TAnimatedTexture> texture;
    if (m_tokenAssets) texture = RE50::TAnimatedTexture::Get("tokens/glow/hilight", true);
    auto sprite = TAnimatedSprite::Create(layer);
    sprite->SetDrawable(texture);
    sprite->PlayAnimationByName("main");
    sprite->GetDrawSpec() = RE50::TDrawSpec();
    sprite->SetClock(m_clock);
    sprite->SetVisible(false);
    m_boardLayer->AddChild(sprite, false);
    return sprite;
  };
  m_hoverGlow = glow(kHoverGlowLayer);
  m_firstGlow = glow(kSelectGlowLayer);
  m_secondGlow = glow(kSelectGlowLayer);
}

bool TBoardModel::BuildBoard(const TLevelDefinition& level) {
  if (level.blocksize <= 0) {
    LogFormat("ERROR: level %s has block size %d; the board is not built", level.name, level.blocksize);
    return false;
  }
  // A second build starts from nothing: no token, cell or glow of the first
  // stays.
  Clear();
  m_boardLayer = RE50::TSprite::Create(0, nullptr);
  m_levelName = level.name;
  m_home = RE50::TPoint(level.x, level.y);
  m_gridX = level.gridx;
  m_gridY = level.gridy;
  m_blockSize = level.blocksize;
  m_opening = true;
  PreloadPictures();
  CreateGlows();
  m_picker.Clear();
  FillPicker(level);

  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      // Only slots whose code has kCellExists get a cell and a token.
      if ((level.cells[x][y] & kCellExists) == 0) continue;
      TGameCell* cell = CreateCell();
      TGameToken* token = CreateToken();
      // If either fails to create, the one that was made stays in its list but never enters the
      // grid.
      if (!cell || !token) continue;
      ++m_slotCount;
      const TSlot position = SlotToScreen(x, y);
      cell->SetPosition(static_cast<float>(position.x), static_cast<float>(position.y));
      token->SetPosition(static_cast<float>(position.x), static_cast<float>(position.y));
      m_cells[Index(x, y)] = cell;
      m_tokens[Index(x, y)] = token;
      // Marked gone so that FillEmptySlotsNoMatch deals every new slot.
      token->SetGone(true);
    }
  }
  FillEmptySlotsNoMatch();
  for (int32_t x = 0; x < kSize; ++x) {
    for (int32_t y = 0; y < kSize; ++y) {
      TGameToken* token = TokenAt(x, y);
      TGameCell* cell = CellAt(x, y);
      if (!token || !cell) continue;
      const int32_t code = level.cells[x][y];
      // Codes are applied after dealing, so a slot coded empty still holds a kind but starts gone.
      token->SetFrozen((code & kCellFrozen) != 0);
      cell->SetColored((code & kCellColoured) != 0);
      // A slot no kind could be dealt to stays empty.
      token->SetGone((code & kCellEmpty) != 0 || token->GetKind() < 0);
    }
  }
  return true;
}

int32_t TBoardModel::CountColoredCells() const {
  int32_t count = 0;
  for (const auto& cell : m_cellList) count += cell->IsColored() ? 1 : 0;
  return count;
}

bool TBoardModel::HasFrozenTokens() const {
  for (const auto& token : m_tokenList) {
    if (token->IsFrozen()) return true;
  }
  return false;
}

bool TBoardModel::HoldsKind(int32_t kind) const {
  for (const auto& token : m_tokenList) {
    if (!token->IsGone() && token->GetKind() == kind) return true;
  }
  return false;
}

// Bit 1 means some token has a state other than 0; bit 2 means a coloured cell, counted only where
// a token exists.
int32_t TBoardModel::GetStatus() const {
  int32_t status = 0;
  for (int32_t i = 0; i < kSize * kSize; ++i) {
    if (!m_tokens[i]) continue;
    if (m_tokens[i]->GetState() != 0) status |= 1;
    if (m_cells[i] && m_cells[i]->IsColored()) status |= 2;
  }
  return status;
}

void TBoardModel::RemoveAllTokens() {
  for (int32_t x = kSize - 1; x >= 0; --x) {
    for (int32_t y = kSize - 1; y >= 0; --y) {
      if (TGameToken* token = TokenAt(x, y)) token->SetGone(true);
    }
  }
}

// Returns true for most handled names. It returns false for freeze-on, gb-game-over,
// gb-entry-animation and any unknown name.
bool TBoardModel::HandleMessage(const TString& text, int32_t value, const TString& text2) {
  const std::string name = text.CStr();
  if (name == "upgrade-on") {
    // Arming an upgrade drops the hover and any pending choice.
    m_armedUpgrade = text2;
    ResetSelection();
    return true;
  }
  if (name == "upgrade-off") {
    ClearArmedUpgrade();
    return true;
  }
  if (name == "freeze-on") {
    SetFlag(kBoardFrozen, true);
    return false;
  }
  if (name == "freeze-off") {
    SetFlag(kBoardFrozen, false);
    return true;
  }
  if (name == "gb-stop") {
    SetFlag(kBoardStopped, value != 0);
    return true;
  }
  if (name == "shuffle") {
    Shuffle();
    return true;
  }
  if (name == "gb-do-blackhole") {
    RemoveAllTokens();
    return true;
  }
  if (name == "set-hint") {
    if (value == 0) {
      ClearHint();
      m_hintSlot = {0, 0};
    } else {
      // A value of 1 marks the lowest-scoring move, and any other non-zero value marks the best
      // one.
      m_hintSlot = value == 1 ? ShowHint() : ShowBestHint();
    }
    return true;
  }
  if (name == "gb-game-over") {
    m_gameOver = value != 0;
    if (m_gameOver) HideHoverGlow();
    return false;
  }
  if (name == "gb-entry-animation") {
    m_entryTimeLeft = BoardSpeeds().entryTime;
    m_entering = true;
    return false;
  }
  return false;
}

// Tokens are drawn over the board layer's cells and glows, and under the top layer.
void TBoardModel::DrawLayers() {
  const RE50::TDrawSpec neutral;
  m_boardLayer->Draw(neutral, -1);
  for (const auto& token : m_tokenList) token->Draw(m_shake);
  m_topLayer->Draw(neutral, -1);
}

// The first line lists letter=name for up to 26 kinds. Each row holds two characters per slot: '#'
// for no token, '.' for gone, the kind letter ('?' outside A–Z, lower case when frozen), then '*'
// if coloured or '+' if a bonus. For example, "Ab* #". Trailing spaces are cut.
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
      const TGameToken* token = TokenAt(x, y);
      if (!token) {
        row += "# ";
        continue;
      }
      char letter = '.';
      const int32_t kind = token->GetKind();
      if (!token->IsGone()) letter = kind >= 0 && kind < 26 ? static_cast<char>('A' + kind) : '?';
      if (token->IsFrozen() && letter != '.') letter = static_cast<char>(letter - 'A' + 'a');
      row += letter;
      row += IsColored(x, y) ? '*' : token->IsBonus() ? '+' : ' ';
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    text += row + "\n";
  }
  return TString(text.c_str());
}
