#pragma once
#include <cstdint>
#include <memory>

#include "core/assets/asset_map.h"
#include "core/ui/window.h"
#include "game/board/board_events.h"
#include "game/board/board_model.h"

namespace RE50 {
class TTexture;
}

// The level's match-three board as a window: it builds the level into its
// board, draws it, steps it every 16 ms on its modal window's clock and
// hands its events on as game messages, which reach the board itself first
// and then the level screen.
class TGameboard : public RE50::TWindow, private TBoardEvents {
 public:
  RE50_WINDOW_CLASS(TGameboard, TWindow)

  TGameboard();
  // Writes the game state: "HighestGameboardLevel" (never lowered) and
  // "gameover" 0.
  ~TGameboard() override;
  bool OnAttached() override;
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override;
  void PostDraw() override {}
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  // The board holds the pointer from a press to its release, wherever the
  // hand goes meanwhile (out of the game's window too), and while a token
  // glows under it.
  bool OnMouseDown(const RE50::TPoint& point) override;
  bool OnMouseUp(const RE50::TPoint& point) override;
  bool OnMouseMove(const RE50::TPoint& point) override;
  // The pointer left the board: the glow goes; the pointer stays held while
  // a press is.
  bool OnMouseLeave() override;
  bool OnMouseButton(const RE50::TPoint& point, int32_t code) override { return (void)point, (void)code, true; }
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t key, int32_t modifiers) override { return (void)key, (void)modifiers, false; }

  // Builds the level (its picture, place and slots); false, logged, when
  // the level cannot be built.
  bool BuildBoard(const TLevelDefinition& level);
  TBoardModel& Board() { return *m_board; }
  // The armed upgrade's id, empty when none.
  RE50::TString GetArmedUpgrade() const { return m_board->ArmedUpgrade(); }
  bool IsUntargetedUpgradeArmed() const { return m_board->IsUntargetedUpgradeArmed(); }

 private:
  void Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
            RE50::TPoint point) override;
  void PlaySound(const RE50::TString& alias) override;
  bool HasSound(const RE50::TString& alias) override;
  void ShowTip(const RE50::TString& id) override;
  void SetTipSeen(const RE50::TString& id) override;
  RE50::TPoint ScreenOrigin() override;
  RE50::TPoint BoardPosition() override { return RE50::TPoint(GetRect().left, GetRect().top); }
  void MoveBoard(int32_t x, int32_t y) override { SetPosition(x, y); }
  uint32_t ClockNow();
  // Holds the pointer while a press is held or a token glows; lets it go
  // otherwise.
  void HoldPointerAsNeeded();

  RE50::TAssetMap m_cellAssets;
  RE50::TAssetMap m_tokenAssets;
  std::unique_ptr<TBoardModel> m_board;
  std::shared_ptr<RE50::TTexture> m_background;
  // Always 1: the game state keeps the highest value any board wrote.
  int32_t m_highestLevel = 1;
};
