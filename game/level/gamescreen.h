#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"
#include "game/data/data_file.h"
#include "game/data/level_table.h"
#include "game/level/level_tips.h"
#include "game/level/upgrade_charges.h"

namespace RE50 {
class TSprite;
}
class TAnimSprite;
class TGameboard;
class TGameSparkle;
class TGeneralMsg;
class TInventoryBar;
class TUpgradeEffects;
class TWidgetTopBar;
struct TUpgradeDefinition;

// The window one level is played in (window type "Gamescreen"): it loads the
// current level, fills the upgrade slots, keeps the clock, the score, the
// component tallies and the charges, watches the board until it is still and
// then wins, jumbles or hints, flies sparkles from the board to the HUD,
// plays the host character's reactions and tells the level's script how the
// level ended. Its neighbours (board, top bar, inventory bar, effects
// overlay, host sprite) are found by name once the script has made them.
class TGamescreen : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TGamescreen, TWindow)

  static constexpr int32_t kSlots = TUpgradeCharges::kSlots;
  static constexpr int32_t kSparkleKinds = 6;
  static constexpr int32_t kTickMs = 16;
  // The warning and its sounds start at this much time left or less.
  static constexpr int32_t kAlarmMs = 45000;
  // A still board shows the hint after more than this.
  static constexpr int32_t kHintMs = 10000;
  // The host plays an idle animation after standing this long.
  static constexpr uint32_t kIdleMs = 8000;
  static constexpr int32_t kFullCharge = TUpgradeCharges::kFullCharge;
  // A free pool keeps a finished sparkle while it holds this many or fewer.
  static constexpr size_t kPoolKeep = 20;
  // Sparkles made ahead of the first matches, into the pool: a few each
  // step from the level's start on, which leaves them out of its first
  // frame (a match takes longer to come).
  static constexpr int32_t kWarmUpPerKind = 5;
  static constexpr int32_t kWarmUpPerStep = 2;

  TGamescreen();
  ~TGamescreen() override;

  bool OnAttached() override { return true; }
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override {}
  void PostDraw() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool OnMouseDown(const RE50::TPoint&) override { return false; }
  bool OnMouseUp(const RE50::TPoint&) override { return false; }
  bool OnMouseMove(const RE50::TPoint&) override { return false; }
  // Right clicks stop here.
  bool OnMouseButton(const RE50::TPoint&, int32_t code) override { return code == 1; }
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // Forgets its pointers to a neighbour taken out.
  void RemoveChild(RE50::TWindow* child) override;

  // The level's end.
  void EndLevelWon();
  void EndLevelFailed(bool manual);
  // No move left: the overlay's jumble, then the board's shuffle.
  void Jumble();
  void ResetIdle();
  void OnScorePart(int32_t tokenIndex, int32_t points);
  void OnComponentExploded(int32_t tokenIndex, int32_t amount);
  // The sparkle kind and target window of a scored token; false when it
  // has none.
  bool SparkleTarget(int32_t tokenIndex, int32_t& kind, RE50::TString& target) const;
  void SparkleToWindow(RE50::TPoint from, int32_t kind, const RE50::TString& name);
  void LaunchSparkle(RE50::TPoint from, RE50::TPoint to, int32_t kind);
  // The first slot holding the upgrade of that id, or -1.
  int32_t UpgradeSlotOf(const RE50::TString& name) const;
  // The tips the level opens with, once the board has slid in: the board's
  // tip, then those of the special tokens and ice on the board, as far as
  // they fit before the first move.
  void ShowTutorialTips();

  // The score and the component counts on the top bar: the plan's with
  // this level's points while it is played; once it is lost, what the plan
  // keeps (as it was before the level, or as a game over starts it over).
  void SetScoreDisplay();
  void SetComponentDisplay();
  void UpdateInventory(bool full);
  void SetTilesLeft(int32_t count);
  void SetTilesDisplay(int32_t count);
  void ResetCursor();

  // The Lua functions bound to the newest screen.
  void LuaProcessLevelExit();
  void LuaResetCursor() { ResetCursor(); }
  void LuaStopSounds() { StopSounds(); }
  void LuaSendGameMsg(RE50::TString name, RE50::TString text);
  // The screen the level's script goes to after the level-end dialog: the
  // plan screen; the map after the relax game (a level outside the plans)
  // or when the plan screen's script is missing.
  RE50::TString LuaLevelExitScreen();

  // The state, for the HUD and tests.
  bool HasLevel() const { return level != nullptr; }
  bool HasEnded() const { return ended; }
  int32_t GetTimeLeft() const { return timeLeft; }
  int32_t GetTimeLimit() const { return timeLimit; }
  int32_t GetFreezeLeft() const { return freezeLeft; }
  int32_t GetStillTime() const { return stillTime; }
  int32_t GetBoardCheck() const { return boardCheck; }
  bool AreTilesCleared() const { return tilesCleared; }
  bool IsAlarmShown() const { return alarmShown; }
  bool IsAlarmSounding() const { return alarmSounding; }
  bool IsRelaxed() const { return relaxed; }
  int32_t GetScore() const { return score; }
  int32_t GetCharge(int32_t slot) const { return charges.Charge(slot); }
  const TUpgradeDefinition* GetSlot(int32_t slot) const { return charges.Upgrade(slot); }
  // The slots and their charges, as the inventory bar shows them.
  const TUpgradeCharges& GetUpgradeCharges() const { return charges; }
  const TLevelTips& GetTips() const { return tips; }
  int32_t GetLevelTally(int32_t kind) const { return levelTally[static_cast<size_t>(kind)]; }
  size_t FlyingSparkles(int32_t kind) const { return activeSparkles[static_cast<size_t>(kind)].size(); }
  size_t FreeSparkles(int32_t kind) const { return freeSparkles[static_cast<size_t>(kind)].size(); }
  TGameboard* GetBoard() const { return board; }
  TWidgetTopBar* GetTopBar() const { return topBar; }
  TInventoryBar* GetInventoryBar() const { return inventoryBar; }
  TAnimSprite* GetHost() const { return host; }
  TUpgradeEffects* GetUpgradeEffects() const { return upgradeEffects; }
  const std::shared_ptr<RE50::TSprite>& GetSparkleRoot() const { return sparkleRoot; }

 private:
  using TSparkleList = std::vector<TGameSparkle*>;

  void RegisterLuaFunctions();
  void ResetLevelState();
  void DeleteSparkles();
  void FillSlots();
  void PlayLevelMusic();
  void FindNeighbours();
  void RefreshHud();
  // The clock and the lives on the top bar, shown in play against the
  // clock and hidden in relaxed play.
  void ShowPlayMode();
  TGameSparkle* GetSparkle(int32_t kind);
  void UpdateSparkles(uint32_t elapsed);
  void WarmUpSparkles();
  void StepClock(uint32_t elapsed);
  void StepBoard(uint32_t elapsed);
  void StepAlarm();
  void StopSounds();
  // The host's reaction, only while it stands in its default animation.
  void React(const char* animation);
  void Tell(const char* scriptText);
  void ArmUpgrade(const RE50::TString& id);
  void AddCharge(int32_t points, const RE50::TString& chargeType);
  void ReapBonus(RE50::TPoint at);
  void UpgradeTriggered(const TGeneralMsg& message);
  // Sends to the window when it exists.
  void Send(RE50::TWindow* window, const char* text, int32_t value = 0, int32_t value2 = 0,
            const RE50::TString& text2 = RE50::TString());
  uint32_t ClockNow();
  // What the plan holds now: after a lost level, what the player keeps; 0
  // without a plan (the relax game keeps nothing).
  static int32_t KeptScore();
  static int32_t KeptComponent(int32_t kind);

  int32_t boardCheck = 0;
  TWidgetTopBar* topBar = nullptr;
  TGameboard* board = nullptr;
  TInventoryBar* inventoryBar = nullptr;
  TAnimSprite* host = nullptr;
  std::shared_ptr<RE50::TSprite> sparkleRoot;
  std::array<TSparkleList, kSparkleKinds> activeSparkles;
  std::array<TSparkleList, kSparkleKinds> freeSparkles;
  int32_t warmUpLeft = 0;
  std::unique_ptr<TLevelDefinition> level;
  int32_t timeLeft = 0;
  int32_t timeLimit = 0;
  int32_t freezeLeft = 0;
  uint32_t lastClock = 0;
  bool clockStarted = false;
  int32_t stillTime = 0;
  bool tilesCleared = false;
  bool alarmShown = false;
  bool alarmSounding = false;
  bool relaxed = false;
  uint32_t idleTime = 0;
  TUpgradeEffects* upgradeEffects = nullptr;
  int32_t score = 0;
  TUpgradeCharges charges;
  std::array<int32_t, kComponentCount> levelTally{};
  std::array<int32_t, kComponentCount> planComponents{};
  // Set by the first end: a level ends once.
  bool ended = false;
  // The level ended lost: its points and components are not kept.
  bool lost = false;
  TLevelTips tips;
};

// The window as a level screen, or null.
TGamescreen* CastToGamescreen(RE50::TWindow* window);
