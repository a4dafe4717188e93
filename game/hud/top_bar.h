#pragma once
#include <array>
#include <cstdint>

#include "core/base/math_types.h"
#include "game/hud/widget.h"

namespace RE50 {
class TImage;
class TText;
}  // namespace RE50
class TAnimSprite;

// The HUD bar at the top of the level and plan screens (window type
// "WidgetTopBar", named "TOPBARWIDGET"): time as text and as a draining
// gauge that turns red below 45 s, lives or the infinite sign, score, tiles
// left, the four component counters, the freeze of the clock and tooltips.
// Screens feed it with "set-" and "show-" game messages; it sends none.
// Every child is optional: a missing one is simply not updated.
class TWidgetTopBar : public TWidget {
 public:
  RE50_WINDOW_CLASS(TWidgetTopBar, TWidget)

  // The time below which the gauge shows red, in ms.
  static constexpr int32_t kAlertBelowMs = 45000;
  static constexpr int32_t kComponentKinds = 4;

  RE50::TString GetWidgetType() const override { return "TOPBARWIDGET"; }

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // A value or what is shown changes, and shows at once: a screen's first
  // values are on the bar before anything covers it and stops its clock.
  bool OnMessage(RE50::TMessage* message) override;
  // Every 16 ms: the shown values again (the gauge follows the time).
  bool OnTaskAnimate() override;
  // Tooltips for the counters under the mouse; the move goes on.
  bool OnMouseMove(const RE50::TPoint& point) override;

  // "m:ss" of a time in ms; a negative time shows 0:00.
  static RE50::TString FormatTime(int32_t timeLeftMs);
  // The used part of the time, within 0 to 1; all of it without a limit.
  static float UsedFraction(int32_t timeLeftMs, int32_t timeLimitMs);

  bool IsFrozen() const { return frozen; }
  bool IsTooltipShown() const { return tooltipShown; }
  int32_t GetComponent(int32_t kind) const { return components[static_cast<size_t>(kind)]; }

 private:
  void SetFreeze(bool on);
  // Puts the last values into the texts and what is shown, and with
  // withGauge the time into the gauge.
  void ShowValues(bool withGauge);
  void UpdateGauge();
  void ShowTooltip(RE50::TPoint anchor, const RE50::TString& text, bool leftSide);
  void HideTooltip();
  RE50::TText* FindText(const char* childName);

  std::array<int32_t, kComponentKinds> components{};
  bool tooltipShown = false;
  int32_t lives = 0;
  int32_t timeLeft = 0;
  int32_t timeLimit = 0;
  bool showTime = true;
  bool showLives = true;
  bool showTiles = true;
  bool frozen = false;
  int32_t score = 0;
  int32_t tiles = 0;
  RE50::TImage* tooltip = nullptr;
  RE50::TText* tipText = nullptr;
  RE50::TText* livesText = nullptr;
  RE50::TImage* infiniteLives = nullptr;
  RE50::TWindow* timer = nullptr;
  TAnimSprite* ice = nullptr;
  TAnimSprite* bubbles = nullptr;
  TAnimSprite* timerBubbleBg = nullptr;
  RE50::TImage* tilesCounter = nullptr;
  RE50::TImage* freezeBonus = nullptr;
};
