#pragma once
#include <cstdint>
#include <memory>

#include "core/assets/asset_map.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {
class TAnimatedSprite;
class TSprite;
}  // namespace RE50
class TGeneralMsg;

// The full-screen layer above the board that shows what an upgrade does
// (window type "UpgradeEffects", named "upgradeeffects" by the level
// script): static while the board is jumbled, snow while time is frozen, an
// explosion where a bomb struck, zaps across the board for the laser, a
// binary rain for the goggles and a turning black hole with stars. The level
// screen starts effects with "ue-start" (the effect name in text2) and ends
// the untimed ones with "ue-end"; the overlay answers "gs-stop" and
// "gs-ue-visible" up the window tree. It decides nothing about the rules:
// a missing picture leaves its effect unseen, but the messages and timing
// stay.
class TUpgradeEffects : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TUpgradeEffects, TWindow)

  enum TFadeState : int32_t { kHidden = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3 };
  // The screen the overlay tiles.
  static constexpr int32_t kScreenWidth = 800;
  static constexpr int32_t kScreenHeight = 600;
  static constexpr int32_t kStepMs = 50;

  TUpgradeEffects();
  ~TUpgradeEffects() override;

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }

  // An effect shows (or fades).
  bool IsOverlayShown() const { return fadeState != kHidden; }
  // The black hole is on: the level's clock waits for it.
  bool IsBusy() const { return fadeState != kHidden && overlayEffect == "blackhole"; }

  // Tiles the screen with the picture of that name (an empty name, or one
  // that finds no picture, leaves the overlay empty).
  void StartOverlay(const RE50::TString& pictureName);
  void FadeIn(uint32_t ms);
  void FadeOut(uint32_t ms);

  float GetAlpha() const { return alpha; }
  int32_t GetFadeState() const { return fadeState; }
  const RE50::TString& GetEffectName() const { return effectName; }
  uint32_t GetTimeLeft() const { return timeLeft; }
  const std::shared_ptr<RE50::TSprite>& GetOverlayRoot() const { return overlayRoot; }
  const std::shared_ptr<RE50::TAnimatedSprite>& GetBlackHole() const { return blackHole; }
  const std::shared_ptr<RE50::TAnimatedSprite>& GetExplosion() const { return explosion; }
  const std::shared_ptr<RE50::TAnimatedSprite>& GetHorizontalZap() const { return zapH; }
  const std::shared_ptr<RE50::TAnimatedSprite>& GetVerticalZap() const { return zapV; }
  RE50::TPoint GetEffectPoint() const { return effectPoint; }

 protected:
  // The time of a step in milliseconds: the window's animation clock (0
  // without one). Tools that run the overlay outside a screen give theirs.
  virtual uint32_t StepTime();

 private:
  void StartEffect(const TGeneralMsg& message);
  void EndTimedEffect();
  // Sends the game message up from this window at once.
  void Report(const char* text, int32_t value, const RE50::TString& text2 = RE50::TString());
  // An animated sprite of the picture at the point, playing "main"; null
  // without the picture.
  std::shared_ptr<RE50::TAnimatedSprite> MakeEffectSprite(const RE50::TString& pictureName, RE50::TPoint at);
  void PlayAt(std::shared_ptr<RE50::TAnimatedSprite>& sprite, const RE50::TString& pictureName, RE50::TPoint at);

  uint32_t lastFrameTime = 0;
  uint32_t timeLeft = 0;
  RE50::TString effectName;
  // The effect the overlay shows: a bomb or a laser in between does not
  // take over its timed end.
  RE50::TString overlayEffect;
  std::shared_ptr<RE50::TSprite> overlayRoot;
  float alpha = 0.0f;
  int32_t fadeState = kHidden;
  float fadeRate = 0.0f;
  RE50::TAssetMap assets;
  std::shared_ptr<RE50::TAnimatedSprite> blackHole;
  std::shared_ptr<RE50::TAnimatedSprite> explosion;
  RE50::TPoint effectPoint;
  std::shared_ptr<RE50::TAnimatedSprite> zapH;
  std::shared_ptr<RE50::TAnimatedSprite> zapV;
};

// The window as the overlay, or null.
TUpgradeEffects* CastToUpgradeEffects(RE50::TWindow* window);
