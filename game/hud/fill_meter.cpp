/*
 * Builds a meter window from a Lua style: Init reads four meter bounds and a "layers" table naming
 * pictures, then makes one sprite per layer at the window's centre. A "set-fill" message or
 * SetFill turns an amount and a maximum into a percentage. RenderFill cuts the fill and
 * fill-background pictures at a row derived from meterY1 and meterY2, draws each part into a fresh
 * render target and swaps that target into the layer. A 100 ms tick invalidates the window
 * manager, and Draw draws the layer sprites from background to foreground.
 */
#include "game/hud/fill_meter.h"

#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/window_manager.h"
#include "game/hud/target_drawing.h"
#include "game/ui/game_message.h"

namespace {

// Period of the invalidation tick started in Init.
constexpr int32_t kTickPeriodMs = 100;

const RE50::TColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const RE50::TColor kRed(1.0f, 0.0f, 0.0f, 1.0f);

// A blank render target the size of the picture; none without a picture.
std::shared_ptr<RE50::TTexture> TargetLike(const std::shared_ptr<RE50::TTexture>& picture) {
  if (picture == nullptr) {
    return nullptr;
  }
  picture->EnsureReady();
  // A picture of zero size also gets no target, so ShowPart later skips its layer.
  if (picture->GetWidth() == 0 || picture->GetHeight() == 0) {
    return nullptr;
  }
  return RE50::TTexture::CreateTarget(picture->GetWidth(), picture->GetHeight(), true, RE50::kTextureRenderTarget);
}

}  // namespace

TWidgetFillMeter::TWidgetFillMeter() : meterRoot(RE50::TSprite::Create(0, nullptr)) {}
TWidgetFillMeter::~TWidgetFillMeter() = default;

void TWidgetFillMeter::Init(const RE50::TWindowStyle& style) {
  RE50::TWindow::Init(style);
  StartAnimation(kTickPeriodMs, 1);
  meterY1 = RE50::ClampToInt(style.GetNumber("meterY1", 0.0));
  meterY2 = RE50::ClampToInt(style.GetNumber("meterY2", 0.0));
  // meterX1 and meterX2 are stored, but the cut computed in RenderFill uses only the Y bounds.
  meterX1 = RE50::ClampToInt(style.GetNumber("meterX1", 0.0));
  meterX2 = RE50::ClampToInt(style.GetNumber("meterX2", 0.0));
  // Runs after the base Init, whose resulting width and height give the layers' centre.
  ReadLayers(style);
}

void TWidgetFillMeter::ReadLayers(const RE50::TWindowStyle& style) {
  // Owned here and freed on return; without the table no layer sprites exist, and Draw draws only
  // the base window.
  std::unique_ptr<RE50::TLuaTable> layers{style.GetTable("layers")};
  if (layers == nullptr) {
    return;
  }
  auto picture = [&layers](const char* key) -> std::shared_ptr<RE50::TTexture> {
    const RE50::TString name = layers->GetString(key, "");
    return name.NotEmpty() ? RE50::TTexture::Get(name) : nullptr;
  };
  layerDrawables[kBackground] = picture("bg");
  fillImage = picture("fill");
  // The fill layers start as blank targets the size of their pictures; the pictures are kept
  // separately for ShowPart to cut from.
  layerDrawables[kFill] = TargetLike(fillImage);
  const RE50::TString animated = layers->GetString("texture", "");
  if (animated.NotEmpty()) {
    layerDrawables[kAnimated] = RE50::TAnimatedTexture::Get(animated, true);
  }
  fillBackImage = picture("fillbg");
  layerDrawables[kFillBackground] = TargetLike(fillBackImage);
  layerDrawables[kForeground] = picture("fg");

  // Integer halves: a 101x50 window puts every layer at (50,25).
  const RE50::TVec2 centre(static_cast<float>(GetWidth() / 2), static_cast<float>(GetHeight() / 2));
  // Every layer gets a sprite even when its drawable is null.
  for (int32_t layer = 0; layer < kLayerCount; ++layer) {
    std::shared_ptr<RE50::TSprite> sprite;
    if (layer == kAnimated) {
      auto animatedSprite = RE50::TAnimatedSprite::Create(layer);
      animatedSprite->SetDrawable(layerDrawables[layer]);
      animatedSprite->PlayAnimationByName("main");
      sprite = animatedSprite;
    } else {
      sprite = RE50::TSprite::Create(layer, layerDrawables[layer]);
    }
    sprite->GetDrawSpec().transform.rows[2] = RE50::TVec3(centre.x, centre.y, 1.0f);
    // meterRoot collects the sprites, but Draw draws them through layerSprites.
    meterRoot->AddChild(sprite, false);
    layerSprites[layer] = sprite;
  }
}

bool TWidgetFillMeter::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr || general->text != "set-fill") {
    return false;
  }
  SetFill(general->value, general->value2);
  return true;
}

void TWidgetFillMeter::SetFill(int32_t amount, int32_t maximum) {
  if (maximum > 0) {
    // The 64-bit product keeps amount*100 from overflowing. For example, 30000 of 60000 gives 50,
    // a negative amount gives 0, and an amount above the maximum gives 100.
    const int64_t percent = static_cast<int64_t>(amount) * 100 / maximum;
    RenderFill(static_cast<int32_t>(percent < 0 ? 0 : (percent > 100 ? 100 : percent)), amount);
  } else {
    // An amount of 0 also tints the fill red.
    RenderFill(0, 0);
  }
}

void TWidgetFillMeter::RenderFill(int32_t percent, int32_t amount) {
  // Truncated toward zero. For example, meterY1 10, meterY2 110 and 50 percent give 50 filled rows
  // and a cut at row 60: the fill keeps rows 60 to its height, and its background keeps rows 0 to
  // 60.
  const int32_t filled =
      static_cast<int32_t>(static_cast<float>(percent) / 100.0f * static_cast<float>(meterY2 - meterY1));
  const int32_t cut = meterY2 - filled;
  // The fill shows only below the cut, its background only above it; each
  // part spans its picture's whole width, whatever the window's own.
  ShowPart(kFill, fillImage, false, cut);
  if (layerSprites[kFill] != nullptr) {
    // The tint compares the raw amount, not the percentage, and stays on the sprite's draw spec
    // across drawable swaps.
    layerSprites[kFill]->GetDrawSpec().colour = amount >= kGreenFrom ? kGreen : kRed;
  }
  ShowPart(kFillBackground, fillBackImage, true, cut);
}

void TWidgetFillMeter::ShowPart(int32_t layer, const std::shared_ptr<RE50::TTexture>& picture, bool aboveCut,
                                int32_t cut) {
  // Skipped for a missing picture or for a layer that never got a starting target.
  if (picture == nullptr || layerDrawables[static_cast<size_t>(layer)] == nullptr) {
    return;
  }
  const int32_t width = static_cast<int32_t>(picture->GetWidth());
  const int32_t height = static_cast<int32_t>(picture->GetHeight());
  const RE50::TRect visible = aboveCut ? RE50::TRect(0, 0, width, cut) : RE50::TRect(0, cut, width, height);
  // A shift of (0,0) centres the picture in a target of its own size, so picture rows map to the
  // same target rows.
  std::shared_ptr<RE50::TTexture> target = DrawPartIntoNewTarget(picture, width, height, RE50::TPoint(0, 0), visible);
  if (target == nullptr) {
    // While a frame is being drawn no target is made; the previous one stays until the next
    // SetFill.
    return;
  }
  layerDrawables[static_cast<size_t>(layer)] = target;
  if (layerSprites[static_cast<size_t>(layer)] != nullptr) {
    layerSprites[static_cast<size_t>(layer)]->SetDrawable(target);
  }
}

void TWidgetFillMeter::Draw() {
  RE50::TWindow::Draw();
  // An inactive meter draws only the base window.
  if (!IsActive()) {
    return;
  }
  RE50::T2dDrawScope scope;
  // The window manager draws a window in its own coordinates, clipped to it:
  // the layers are placed from the window's corner, not the screen's.
  for (const std::shared_ptr<RE50::TSprite>& sprite : layerSprites) {
    if (sprite != nullptr) {
      sprite->Draw(RE50::TDrawSpec(), 0);
    }
  }
}

bool TWidgetFillMeter::OnTaskAnimate() {
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
    // The periodic invalidation keeps the animated layer moving on screen.
    manager->Invalidate();
  }
  return true;
}
