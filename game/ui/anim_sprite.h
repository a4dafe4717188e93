#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_map.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"
#include "game/ui/value_curve.h"

namespace RE50 {
class TAnimatedSprite;
class TAnimatedTexture;
class TAsset;
class TClock;
class TSprite;
}  // namespace RE50

// One named animation of an animated sprite window.
struct TAnimEntry {
  RE50::TString texture;
  RE50::TString animation;
  int32_t x = 0;
  int32_t y = 0;
  RE50::TString sound;
  RE50::TString next;
};

// A window showing one of several named animations (animated or still
// textures), with a default it falls back to, a queue of names to switch to
// and follow-ups; textures load in the background while the old animation
// plays. The window is refitted to the sprite every tick.
class TAnimSprite : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TAnimSprite, TWindow)

  TAnimSprite();
  ~TAnimSprite() override;
  bool OnAttached() override;
  void Init(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;

  void AddAnimation(const RE50::TString& key, const RE50::TString& texture, const RE50::TString& animation, int32_t x,
                    int32_t y, const RE50::TString& next, const RE50::TString& sound);
  const TAnimEntry* FindAnimation(const RE50::TString& name) const;
  void QueueAnimation(const RE50::TString& name) { queue.push_back(name); }
  bool IsPlayingDefault() const { return playingDefault; }
  RE50::TString GetCurrentAnimation() const { return currentAnimation; }
  RE50::TString GetDefaultAnimation() const { return defaultAnimation; }
  // Immediate shows the change at the next tick when the old default is on
  // screen; otherwise after the animation that plays now.
  void SetDefaultAnimation(const RE50::TString& name, bool immediate);
  void SetAnimation(const RE50::TString& textureName, const RE50::TString& animationName);
  void SetClock(const std::shared_ptr<RE50::TClock>& newClock) { clock = newClock; }
  void PlayAnimation(const RE50::TString& name);
  void StopAnimation();
  bool IsAnimating() const;
  void DropSprite();
  void SetShown(bool s);
  bool IsShown() const { return shown; }
  void SetStyleOffset(int32_t x, int32_t y) { styleOffset = RE50::TPoint(x, y); }
  void SetPosition(int32_t x, int32_t y);
  // Moves the sprite and makes the place every animation starts at, so that
  // a restart or a follow-up does not take it back to its entry's place.
  void SetRestingPosition(int32_t x, int32_t y);
  // Moves the style offset so that the middle of the shown picture stands at
  // the point of the parent, whatever the picture's origin.
  void CentreOn(int32_t x, int32_t y);
  bool HitTestSprite(const RE50::TPoint& point, int32_t alphaThreshold, int32_t depth);
  void PreloadTextures();
  void PreloadAnimation(const RE50::TString& name);
  void PlayFrameSound();
  void SetAlpha(float a) { alpha = a; }
  void SetScale(float s) { scale = s; }
  void SetRotation(float radians) { rotation = radians; }
  void StartMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t ms);
  void StartFade(float from, float to, uint32_t ms);
  void StartZoom(float from, float to, uint32_t ms);
  void CheckPendingLoad();
  void ReportFailedTexture(const RE50::TString& textureName);
  void UpdateBounds();

  bool IsPending() const { return pending; }
  const std::shared_ptr<RE50::TSprite>& GetShownSprite() const { return shownSprite; }
  RE50::TPoint GetSpritePosition() const { return position; }
  float GetAlpha() const { return alpha; }
  float GetScale() const { return scale; }

 private:
  void StartCurrent();
  void ShowAgain();
  void Show(const std::shared_ptr<RE50::TSprite>& sprite, const RE50::TRect& bounds);
  void RequestTextureLoad(const TAnimEntry& entry);

  std::shared_ptr<RE50::TClock> clock;
  TValueCurve xCurve, yCurve, opacityCurve, scaleCurve;
  bool playingDefault = false;
  uint32_t lastTick = 0;
  std::vector<RE50::TString> queue;
  std::map<RE50::TString, TAnimEntry> animations;
  RE50::TPoint spriteOffset;
  RE50::TPoint position;
  RE50::TPoint styleOffset;
  RE50::TPoint size;
  bool shown = true;
  float alpha = 1.0f;
  float rotation = 0.0f;
  float scale = 1.0f;
  RE50::TString defaultAnimation;
  RE50::TString currentAnimation;
  std::shared_ptr<RE50::TSprite> root;
  std::shared_ptr<RE50::TSprite> shownSprite;
  bool animated = false;
  RE50::TString pendingTexture;
  RE50::TString pendingAnimation;
  // Textures whose failed load this sprite has told the log of, once each:
  // the loader thread may fail a preloaded texture before it is asked for.
  std::set<std::string> reportedFailures;
  std::shared_ptr<RE50::TAnimatedTexture> pendingAsset;
  bool pending = false;
  RE50::TAssetMap assets;
};

// The window as an animated sprite, or null.
TAnimSprite* CastToAnimSprite(RE50::TWindow* window);
