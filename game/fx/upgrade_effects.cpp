/*
 * Turns "ue-start" and "ue-end" game messages into full-screen visuals. StartEffect picks, for
 * each effect, tiled overlay pictures, one-shot sprites, a fade and a countdown. OnTaskAnimate
 * runs every 50 ms and does three things: it counts down the timed effects, moves alpha along the
 * current fade, and turns the black hole. Draw paints the overlay, then the black hole, then any
 * zap or explosion still playing. The three share fadeState, alpha, fadeRate, timeLeft and
 * overlayEffect.
 */
#include "game/fx/upgrade_effects.h"

#include <algorithm>

#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "game/ui/game_message.h"

using RE50::TAnimatedSprite;
using RE50::TAnimatedTexture;
using RE50::TDrawSpec;
using RE50::TString;

namespace {

const char kStatic[] = "upgrades/effects/static";
const char kSnow[] = "upgrades/effects/snow";
const char kExplosion[] = "upgrades/effects/explosion";
const char kZap[] = "upgrades/effects/zap";
const char kVerticalZap[] = "upgrades/effects/vzap";
const char kBinary[] = "upgrades/effects/binary";
const char kBlackHole[] = "upgrades/effects/blackhole";
const char kStars[] = "upgrades/effects/stars";

// 30 degrees a second.
constexpr float kBlackHoleRadiansPerMs = 0.5235988f / 1000.0f;

}  // namespace

TUpgradeEffects::TUpgradeEffects() = default;
TUpgradeEffects::~TUpgradeEffects() = default;

TUpgradeEffects* CastToUpgradeEffects(RE50::TWindow* window) { return RE50::WindowCast<TUpgradeEffects>(window); }

void TUpgradeEffects::Init(const RE50::TWindowStyle& style) {
  TWindow::Init(style);
  // Starts the window's periodic animation at the 50 ms step; OnTaskAnimate measures the real gap
  // between runs itself.
  StartAnimation(kStepMs, RE50::TAnimTask::kPeriodRestart);
  assets.SetAutoLoad(true);
  overlayRoot = std::make_shared<RE50::TSprite>(0);
  // Zero means no step has run yet, so the first OnTaskAnimate takes its own time as the start and
  // sees a dt of 0.
  lastFrameTime = 0;
  // Loaded ahead, so that the first use does not wait for its picture.
  for (const char* name : {kExplosion, kStatic, kBlackHole, kStars}) {
    std::shared_ptr<TAnimatedTexture> texture = assets.GetAnimatedTexture(name);
    // Only pictures not yet loaded are asked to load; the others are left as they are.
    if (texture && texture->GetLoadState() == RE50::kAssetNotLoaded) {
      texture->RequestLoad(false);
    }
  }
  if (RE50::TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
}

void TUpgradeEffects::PostChildrenInit(const RE50::TWindowStyle& style) {
  // Clears alpha after the children are set up, so nothing shows before the first effect.
  alpha = 0.0f;
  TWindow::PostChildrenInit(style);
}

bool TUpgradeEffects::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) {
    return false;
  }
  if (general->text == "ue-start") {
    StartEffect(*general);
    return true;
  }
  if (general->text == "ue-end") {
    FadeOut(1000);
    return true;
  }
  return false;
}

void TUpgradeEffects::StartEffect(const TGeneralMsg& message) {
  // Every new effect drops the black hole sprite, even a bomb. overlayEffect and timeLeft,
  // however, carry on.
  blackHole.reset();
  effectName = message.text2;
  const TString& name = effectName;
  // Only these names replace overlayEffect, and that field decides which timed end EndTimedEffect
  // runs.
  if (name == "jumble" || name == "freezeray" || name == "freezeray2" || name == "goggles" || name == "goggles2" ||
      name == "blackhole") {
    overlayEffect = name;
  }
  if (name == "jumble") {
    StartOverlay(kStatic);
    FadeIn(100);
    timeLeft = 1000;
  } else if (name == "freezeray" || name == "freezeray2") {
    // Ends when the level screen says so.
    StartOverlay(kSnow);
    FadeIn(1000);
  } else if (name == "bomb") {
    // value and value2 give the struck point in screen coordinates.
    effectPoint = RE50::TPoint(message.value, message.value2);
    explosion = MakeEffectSprite(kExplosion, effectPoint);
  } else if (name == "laser") {
    effectPoint = RE50::TPoint(message.value, message.value2);
    // The horizontal zap is centred on the screen's middle column at the hit row, and the vertical
    // one on the middle row at the hit column; PlayAt reuses existing sprites.
    PlayAt(zapH, kZap, RE50::TPoint(kScreenWidth / 2, effectPoint.y));
    PlayAt(zapV, kVerticalZap, RE50::TPoint(effectPoint.x, kScreenHeight / 2));
  } else if (name == "goggles" || name == "goggles2") {
    Report("gs-stop", 1);
    StartOverlay(kBinary);
    FadeIn(500);
    timeLeft = 2000;
  } else if (name == "blackhole") {
    blackHole = MakeEffectSprite(kBlackHole, RE50::TPoint(kScreenWidth / 2, kScreenHeight / 2));
    Report("gs-stop", 1);
    StartOverlay(kStars);
    FadeIn(500);
    timeLeft = 4000;
  } else {
    // An unknown name clears the tiles but leaves the fade and countdown as they were.
    StartOverlay(TString());
  }
}

void TUpgradeEffects::EndTimedEffect() {
  const TString& name = overlayEffect;
  if (name == "goggles" || name == "goggles2" || name == "blackhole") {
    // The fade first: the level screen may start the next effect while it
    // handles the message.
    FadeOut(500);
    Report("gs-stop", 0);
  } else if (name == "jumble") {
    FadeOut(200);
  }
}

void TUpgradeEffects::Report(const char* text, int32_t value, const TString& text2) {
  SendGeneralMsg(this, text, value, 0, text2);
}

std::shared_ptr<TAnimatedSprite> TUpgradeEffects::MakeEffectSprite(const TString& pictureName, RE50::TPoint at) {
  std::shared_ptr<TAnimatedTexture> texture = assets.GetAnimatedTexture(pictureName);
  if (!texture) {
    return nullptr;
  }
  std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
  if (RE50::TModalWindow* modal = GetModalParent()) {
    // Effects pause with the screen they belong to.
    sprite->SetClock(modal->GetClock());
  }
  sprite->SetDrawable(texture);
  sprite->GetDrawSpec() = TDrawSpec(RE50::TVec2(static_cast<float>(at.x), static_cast<float>(at.y)));
  sprite->PlayAnimationByName("main");
  return sprite;
}

void TUpgradeEffects::PlayAt(std::shared_ptr<TAnimatedSprite>& sprite, const TString& pictureName, RE50::TPoint at) {
  if (!sprite) {
    sprite = MakeEffectSprite(pictureName, at);
    return;
  }
  // An existing sprite is moved and its "main" played again rather than rebuilt, so repeated
  // lasers keep two sprites.
  sprite->GetDrawSpec() = TDrawSpec(RE50::TVec2(static_cast<float>(at.x), static_cast<float>(at.y)));
  sprite->PlayAnimationByName("main");
}

void TUpgradeEffects::StartOverlay(const TString& pictureName) {
  if (!overlayRoot) {
    return;
  }
  overlayRoot->RemoveAllChildren();
  if (pictureName.IsEmpty()) {
    return;
  }
  std::shared_ptr<RE50::TTexture> texture;
  bool animated = false;
  // A sheet counts as animated only if it has a "main" animation; otherwise the plain texture of
  // that name is used.
  if (std::shared_ptr<TAnimatedTexture> sheet = assets.GetAnimatedTexture(pictureName);
      sheet && sheet->GetAnimation("main")) {
    texture = sheet;
    animated = true;
  } else {
    texture = assets.GetTexture(pictureName);
  }
  if (!texture) {
    return;
  }
  const int32_t w = static_cast<int32_t>(texture->GetWidth());
  const int32_t h = static_cast<int32_t>(texture->GetHeight());
  if (w <= 0 || h <= 0) {
    return;
  }
  // The "<=" makes the tiles cover the right and bottom edges. With 256 × 256 tiles, x runs 0,
  // 256, 512, 768 and y runs 0, 256, 512, giving 12 tiles.
  for (int32_t y = 0; y <= kScreenHeight; y += h) {
    for (int32_t x = 0; x <= kScreenWidth; x += w) {
      std::shared_ptr<TAnimatedSprite> tile = TAnimatedSprite::Create(0);
      tile->SetDrawable(texture);
      if (animated) {
        if (RE50::TModalWindow* modal = GetModalParent()) {
          tile->SetClock(modal->GetClock());
        }
        tile->PlayAnimationByName("main");
      }
      tile->GetDrawSpec() = TDrawSpec(RE50::TVec2(static_cast<float>(x), static_cast<float>(y)), 1.0f);
      overlayRoot->AddChild(tile, false);
    }
  }
}

void TUpgradeEffects::FadeIn(uint32_t ms) {
  fadeState = kFadingIn;
  alpha = 0.0f;
  // Clamping ms to at least 1 avoids a division by zero. FadeIn(500) gives 0.002 per ms, so 10
  // steps of 50 ms reach full alpha.
  fadeRate = 1.0f / static_cast<float>(std::max<uint32_t>(ms, 1));
}

void TUpgradeEffects::FadeOut(uint32_t ms) {
  fadeState = kFadingOut;
  alpha = 1.0f;
  fadeRate = -1.0f / static_cast<float>(std::max<uint32_t>(ms, 1));
}

uint32_t TUpgradeEffects::StepTime() {
  RE50::TAnimTask* task = GetAnimTask();
  return task != nullptr ? task->GetTime() : 0;
}

bool TUpgradeEffects::OnTaskAnimate() {
  const uint32_t now = StepTime();
  if (lastFrameTime == 0) {
    lastFrameTime = now;
  }
  // The unsigned subtraction still gives the right gap when the clock wraps.
  const uint32_t dt = now - lastFrameTime;
  lastFrameTime = now;

  if (timeLeft != 0) {
    // With 1000 ms left and 50 ms steps, 19 steps subtract; the 20th has a dt equal to what
    // remains and ends the effect.
    if (dt < timeLeft) {
      timeLeft -= dt;
    } else {
      timeLeft = 0;
      EndTimedEffect();
    }
  }

  if (fadeState == kFadingIn || fadeState == kFadingOut) {
    alpha += static_cast<float>(dt) * fadeRate;
    // Alpha may overshoot within a step and is clamped only once it crosses its bound.
    if (fadeState == kFadingOut && alpha < 0.0f) {
      alpha = 0.0f;
      fadeRate = 0.0f;
      fadeState = kHidden;
    } else if (fadeState == kFadingIn && alpha > 1.0f) {
      alpha = 1.0f;
      fadeRate = 0.0f;
      // Shown before the report: the answer ("ue-end") may come at once.
      fadeState = kShown;
      Report("gs-ue-visible", 0, effectName);
    }
    if (overlayRoot) {
      overlayRoot->GetDrawSpec().alpha = alpha;
    }
  }

  // Outside a fade, alpha stays where the last fade left it, so the hole keeps its visibility.
  // Each 50 ms step turns it by about 0.026 radians.
  if (blackHole) {
    blackHole->GetDrawSpec().alpha = alpha;
    blackHole->GetDrawSpec().transform.Rotate(static_cast<float>(dt) * kBlackHoleRadiansPerMs);
  }
  return true;
}

void TUpgradeEffects::Draw() {
  RE50::T2dDrawScope scope;
  const TDrawSpec neutral;
  // A faded-out overlay keeps its tiles until the next effect, unseen.
  if (overlayRoot && fadeState != kHidden) {
    overlayRoot->Draw(neutral, -1);
  }
  if (blackHole) {
    blackHole->Draw(neutral, -1);
  }
  for (const std::shared_ptr<TAnimatedSprite>& sprite : {zapH, zapV, explosion}) {
    // Finished one-shot sprites are kept for reuse but are not drawn.
    if (sprite && sprite->IsAnimating(-1)) {
      sprite->Draw(neutral, -1);
    }
  }
}
