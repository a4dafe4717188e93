#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/random.h"
#include "game/board/board_events.h"
#include "game/board/board_token.h"
#include "game/board/game_cell.h"
#include "game/board/game_token.h"
#include "game/board/token_picker.h"
#include "game/data/level_table.h"

namespace RE50 {
class TAnimatedSprite;
class TAssetMap;
class TClock;
class TSprite;
}  // namespace RE50
class TTokenTable;
class TUpgradeTable;

// The tables a board is built from; by default the game's singletons.
struct TBoardTables {
  const TTokenTable* tokens = nullptr;
  const TUpgradeTable* upgrades = nullptr;
  bool relaxed = false;

  static TBoardTables FromGame();
};

enum TBoardFlag : int32_t {
  kBoardFrozen = 1,   // time freeze: no refill, points doubled
  kBoardStopped = 2,  // the board neither steps nor takes input
};

enum TSelectState : int32_t {
  kSelectNone = 0,
  kSelectFirst = 1,
  kSelectSwap = 2,
};

// A run: slots in one row (ascending x) or one column (ascending y).
using TRun = std::vector<TSlot>;
using TRunList = std::vector<TRun>;

// The board: its slots with their cells and tokens (one grid, which both the
// rules and the pictures use), the construction of a level, the matching,
// scoring and the step that plays it. The game's board window owns one and
// hands it its events; tools and tests drive it directly.
class TBoardModel {
 public:
  static constexpr int32_t kSize = kLevelGridSize;
  // A fill gives up redrawing a slot after this many draws and keeps the
  // last: a level of one kind, or of wildcards alone, can never avoid a line.
  static constexpr int kMaxDrawsPerSlot = 100;

  explicit TBoardModel(TBoardTables tables = TBoardTables::FromGame());
  ~TBoardModel();
  TBoardModel(const TBoardModel&) = delete;
  TBoardModel& operator=(const TBoardModel&) = delete;

  // Asset maps the pictures come from and the clock they animate on; all may
  // be null (the board then keeps its rules without pictures). Takes effect
  // for the tokens and cells of the next build.
  void SetPictures(RE50::TAssetMap* tokenAssets, RE50::TAssetMap* cellAssets, std::shared_ptr<RE50::TClock> clock);
  // Null restores a sink that drops everything.
  void SetEvents(TBoardEvents* events);

  void SeedPicker(uint32_t seed) { m_picker.Seed(seed); }
  TTokenPicker& Picker() { return m_picker; }
  const TTokenPicker& Picker() const { return m_picker; }

  // Builds the level; false (logged, nothing changed) when its block size
  // cannot place slots. A second build first deletes the first's tokens and
  // cells; after a build none is added or removed.
  bool BuildBoard(const TLevelDefinition& level);

  // Drops every token, cell and glow: a board without a level (and without
  // pictures to keep).
  void Reset();

  // Geometry in the board window's coordinates.
  TSlot SlotToScreen(int32_t x, int32_t y) const;
  TSlot SlotToScreen(TSlot slot) const { return SlotToScreen(slot.x, slot.y); }
  // The slot's corner on the screen.
  RE50::TPoint ScreenPosition(TSlot slot);
  // The slot whose cell holds the point; (-1, -1) for a point outside every
  // cell (beside the board, over a hole, before a level is built).
  TSlot ScreenToSlot(int32_t px, int32_t py) const;

  // Null outside the grid or for a hole.
  TGameToken* TokenAt(int32_t x, int32_t y);
  const TGameToken* TokenAt(int32_t x, int32_t y) const;
  TGameToken* TokenAt(TSlot slot) { return TokenAt(slot.x, slot.y); }
  TGameCell* CellAt(int32_t x, int32_t y);
  const TGameCell* CellAt(int32_t x, int32_t y) const;
  bool IsSlot(int32_t x, int32_t y) const { return TokenAt(x, y) != nullptr; }
  bool IsColored(int32_t x, int32_t y) const;
  // Both slots lie inside the grid.
  void SwapSlots(TSlot a, TSlot b);

  bool TokensMatch(int32_t a, int32_t b) const;
  bool SlotsMatch(TSlot a, TSlot b) const;
  void SetTokenKind(TSlot slot, int32_t kind);
  void PickTokenKind(TSlot slot, bool avoidLines);
  void FillEmptySlotsNoMatch();

  int32_t SlotCount() const { return m_slotCount; }
  // The board was built and the player has not moved yet.
  bool IsOpening() const { return m_opening; }
  void EndOpening() { m_opening = false; }
  int32_t CountColoredCells() const;
  bool HasFrozenTokens() const;
  // A token of the kind is on the board.
  bool HoldsKind(int32_t kind) const;
  // 1: a token is not settled; 2: a slot with a token has a coloured cell.
  int32_t GetStatus() const;

  // Board flags, selection and the armed upgrade.
  void SetFlag(int32_t bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  bool IsFrozen() const { return (m_flags & kBoardFrozen) != 0; }
  bool IsStopped() const { return (m_flags & kBoardStopped) != 0; }
  void SetNextSelectionState(int32_t state) { m_nextSelectState = state; }
  int32_t GetSelectionState() const { return m_selectState; }
  // -1 when no change waits for the next step.
  int32_t NextSelectionState() const { return m_nextSelectState; }
  void SetSelectedSlots(TSlot first, TSlot second) {
    m_firstSelected = first;
    m_secondSelected = second;
  }
  void ResetSelection();
  void ArmUpgrade(const RE50::TString& id) { m_armedUpgrade = id; }
  void ClearArmedUpgrade() { m_armedUpgrade = RE50::TString(); }
  const RE50::TString& ArmedUpgrade() const { return m_armedUpgrade; }
  bool IsClawArmed() const;
  bool IsGameOver() const { return m_gameOver; }
  TSlot HoveredSlot() const { return m_hovered; }
  TSlot HintSlot() const { return m_hintSlot; }
  int32_t EntryTimeLeft() const { return m_entryTimeLeft; }
  // From the board's build until it has slid in.
  bool IsEntering() const { return m_entering; }

  // Matching and scoring.
  // Appends the runs through (x, y).
  void FindMatchesAt(TRunList& runs, int32_t x, int32_t y);
  void ScoreToken(const TGameToken* token, int32_t length);
  void ScoreRuns(const TRunList& runs);
  bool IsEntrySlot(int32_t x, int32_t y) const;
  // Per direction (left, up, right, down) the points of the runs a swap of
  // (x, y) with that neighbour would give the token; true when any.
  bool ScoreSwapsAt(int32_t x, int32_t y, std::array<int32_t, 4>& scores);
  // The cheapest (best false) or richest swap; slot (-1, -1) when none.
  void FindMove(bool best, int32_t& score, int32_t& direction, TSlot& slot);
  TSlot ShowHint();
  TSlot ShowBestHint();
  void ClearHint();
  bool HasPossibleMove();

  // The step, every 16 ms at clock time now: the swap, the slide-in, tokens
  // and cells, timebombs, runs, refill and gravity. Nothing while stopped;
  // the first step after a stop counts the whole pause.
  void Step(uint32_t now);
  void SetLastFrameTime(uint32_t now) { m_lastFrameTime = now; }
  void UnidleBoard();
  // Before the player's first move the board fills the slots that start
  // empty on its own: a token landing in a line is dealt again.
  void DealAgainInLine(TSlot slot);
  void ExplodeTimebombs();
  void ScanLandedTokens(TRunList& runs);
  void RemoveRuns(const TRunList& runs);
  void RemoveTokenAt(TSlot slot);
  void Refill();
  void ApplyGravity();
  void Shuffle();
  // "UPGRADEDO-<id>" when the sounds have it, else "UPGRADEDO".
  void PlayUpgradeSound(const RE50::TString& id);
  void PlayUpgradeSound() { PlayUpgradeSound(m_armedUpgrade); }

  // Mouse input in the board window's coordinates; true when consumed.
  // Input only asks for a selection state; the next step makes it current.
  // A still pointer's move (what lies under it changed, the hand did not
  // move) hovers without the rollover sound.
  bool OnMouseMove(RE50::TPoint point, bool stillPointer = false);
  // The pointer is no longer over the board: no token glows under it.
  void OnPointerLeft();
  bool OnMouseDown(RE50::TPoint point);
  bool OnMouseUp(RE50::TPoint point);
  // Strikes column x and row y, reports the armed upgrade as used and
  // disarms it.
  void FireLaser(int32_t x, int32_t y);
  bool IsSelectionAdjacent() const;
  // An upgrade that strikes no slot (goggles, clock, black hole, freeze ray):
  // nothing is hovered while it is armed.
  bool IsUntargetedUpgradeArmed() const;
  bool IsMouseHeld() const { return m_mouseHeld; }
  TSlot FirstSelected() const { return m_firstSelected; }
  TSlot SecondSelected() const { return m_secondSelected; }

  // A game message to the board: true when it stops here.
  bool HandleMessage(const RE50::TString& text, int32_t value, const RE50::TString& text2);
  // Every token of the grid becomes empty.
  void RemoveAllTokens();

  // Draws the board layer (cells and glows), every token and the top layer.
  void DrawLayers();

  int32_t GridX() const { return m_gridX; }
  int32_t GridY() const { return m_gridY; }
  int32_t BlockSize() const { return m_blockSize; }
  RE50::TPoint Home() const { return m_home; }
  const TBoardTables& Tables() const { return m_tables; }
  const std::vector<std::unique_ptr<TGameToken>>& Tokens() const { return m_tokenList; }
  const std::vector<std::unique_ptr<TGameCell>>& Cells() const { return m_cellList; }
  const std::shared_ptr<RE50::TSprite>& BoardLayer() const { return m_boardLayer; }
  const std::shared_ptr<RE50::TAnimatedSprite>& HoverGlow() const { return m_hoverGlow; }
  const std::shared_ptr<RE50::TAnimatedSprite>& FirstGlow() const { return m_firstGlow; }
  const std::shared_ptr<RE50::TAnimatedSprite>& SecondGlow() const { return m_secondGlow; }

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
  void Clear();
  void PreloadPictures();
  void CreateGlows();
  TGameToken* CreateToken();
  TSlot MarkMove(bool best);
  void StepSelection();
  void Swap();
  void UpdateEntryAnimation(uint32_t elapsed);
  // The armed upgrade's action on a press at slot (point in window
  // coordinates); the upgrade stays armed when it found nothing to strike.
  void UseArmedUpgrade(TSlot slot, RE50::TPoint point);
  // Scores and empties the token of a slot that has one.
  void StrikeToken(int32_t x, int32_t y);
  void Blast(TSlot centre, float radius);
  float UpgradeVar1(const RE50::TString& id) const;
  // "var1" in seconds as milliseconds, clamped to an hour.
  int32_t UpgradeMs(const RE50::TString& id) const;
  // The slot's position in the board window's parent.
  RE50::TPoint TriggerPoint(TSlot slot);
  void HideHoverGlow();
  // The token that stops glowing goes back to its still look.
  void EndHoverOf(TSlot slot);
  // Whether gravity moved the token at s one slot down to (tx, ty).
  bool FallInto(TSlot s, int32_t tx, int32_t ty);
  TGameCell* CreateCell();

  TBoardTables m_tables;
  TBoardEvents m_noEvents;
  TBoardEvents* m_events = &m_noEvents;
  RE50::TAssetMap* m_tokenAssets = nullptr;
  RE50::TAssetMap* m_cellAssets = nullptr;
  std::shared_ptr<RE50::TClock> m_clock;

  std::vector<std::unique_ptr<TGameToken>> m_tokenList;
  std::vector<std::unique_ptr<TGameCell>> m_cellList;
  std::array<TGameToken*, kSize * kSize> m_tokens{};
  std::array<TGameCell*, kSize * kSize> m_cells{};
  std::shared_ptr<RE50::TSprite> m_boardLayer;
  std::shared_ptr<RE50::TSprite> m_topLayer;
  std::shared_ptr<RE50::TAnimatedSprite> m_hoverGlow;
  std::shared_ptr<RE50::TAnimatedSprite> m_firstGlow;
  std::shared_ptr<RE50::TAnimatedSprite> m_secondGlow;

  TTokenPicker m_picker;
  // Armed timebombs shake from this generator, so that drawing never moves
  // the picker's or rand()'s sequence.
  RE50::TRandom m_shake;
  int32_t m_slotCount = 0;
  int32_t m_gridX = 0;
  int32_t m_gridY = 0;
  int32_t m_blockSize = 0;
  RE50::TPoint m_home;

  int32_t m_flags = 0;
  int32_t m_selectState = kSelectNone;
  int32_t m_nextSelectState = kSelectNone;
  int32_t m_timeInSelectState = 0;
  TSlot m_firstSelected{-1, -1};
  TSlot m_secondSelected{-1, -1};
  TSlot m_hovered{-1, -1};
  TSlot m_hintSlot{0, 0};
  RE50::TString m_armedUpgrade;
  bool m_gameOver = false;
  bool m_mouseHeld = false;
  RE50::TVec2 m_lastMouse;
  int32_t m_entryTimeLeft = 0;
  // Set by "gb-entry-animation" until the slide-in has ended.
  bool m_entering = false;
  // From a build until the player's first swap, strike or reaped bonus.
  bool m_opening = false;
  uint32_t m_lastFrameTime = 0;

  // Each fill logs a give-up or an empty picker once.
  bool m_loggedGiveUp = false;
  bool m_loggedNoKind = false;
  RE50::TString m_levelName;
};
