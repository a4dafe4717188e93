/*
 * Shows one sprite under a root sprite and picks what it plays from named entries. Each entry
 * holds a texture, an animation, a resting position, a follow-up and a sound. Every tick,
 * OnTaskAnimate advances the scale, opacity and move curves and checks for a texture still
 * loading. It then picks the next animation: a queued name first; otherwise, once the shown one
 * has ended, the entry's follow-up or the default. StartCurrent hands the chosen entry to
 * SetAnimation. If that texture is not loaded yet while a sprite is showing, the load waits in the
 * pending fields until CheckPendingLoad swaps it in. UpdateBounds sizes the window around the
 * transformed sprite. SetPosition then places it so that position refers to the sprite's origin.
 */
#include "game/ui/anim_sprite.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/assets/asset.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/draw_spec.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/key_frame_animation.h"
#include "core/sprite/sprite.h"
#include "core/tasks/task.h"
#include "core/ui/window_manager.h"
#include "game/audio/sound_table.h"

using namespace RE50;

namespace {

// The tick period passed to StartAnimation.
constexpr int32_t kTickPeriod = 10;
// The layer number given to each sprite created under the root.
constexpr int32_t kSpriteLayer = 2;

}  // namespace

TAnimSprite* CastToAnimSprite(TWindow* window) { return WindowCast<TAnimSprite>(window); }

// Auto-load lets the asset set fetch textures by name on demand.
TAnimSprite::TAnimSprite() : root(std::make_shared<TSprite>(0)) { assets.SetAutoLoad(true); }

TAnimSprite::~TAnimSprite() = default;

// Restarts ticking whenever the window is attached.
bool TAnimSprite::OnAttached() {
  StartAnimation(kTickPeriod, TAnimTask::kPeriodRestart);
  return true;
}

void TAnimSprite::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  StartAnimation(kTickPeriod, TAnimTask::kPeriodRestart);
  animated = false;
  alpha = 1.0f;
  scale = 1.0f;
  rotation = 0.0f;
  // The style's x and y become a fixed offset added to every position, separate from the animated
  // position.
  styleOffset = TPoint(static_cast<int32_t>(style.GetNumber("x", 0)), static_cast<int32_t>(style.GetNumber("y", 0)));
  if (TAnimTask* task = GetAnimTask()) {
    clock = task->GetClock();
  }
  std::unique_ptr<TLuaTable> list(style.GetTable("animations"));
  if (list) {
    const int32_t count = list->GetLength();
    for (int32_t i = 1; i <= count; ++i) {
      std::unique_ptr<TLuaTable> item(list->GetTableAt(i));
      if (!item) {
        continue;
      }
      const TString key = item->GetString("key", "");
      // Every entry's resting point is the position this sprite has at the time of Init.
      AddAnimation(key, item->GetString("texture", ""), item->GetString("animation", ""), position.x, position.y,
                   item->GetString("next", ""), item->GetString("sound", ""));
      // The first element is the default unless one is marked; of several
      // marked ones the last wins.
      if (!item->GetString("default", "").IsEmpty() || defaultAnimation.IsEmpty()) {
        defaultAnimation = key;
      }
    }
  }
  if (style.GetBool("preload", false)) {
    PreloadTextures();
  }
}

void TAnimSprite::AddAnimation(const TString& key, const TString& texture, const TString& animation, int32_t x,
                               int32_t y, const TString& next, const TString& sound) {
  // Adding a key that already exists replaces the earlier entry.
  animations[key] = TAnimEntry{texture, animation, x, y, sound, next};
}

const TAnimEntry* TAnimSprite::FindAnimation(const TString& name) const {
  auto found = animations.find(name);
  return found == animations.end() ? nullptr : &found->second;
}

void TAnimSprite::SetDefaultAnimation(const TString& name, bool immediate) {
  // Queued only while the default is what plays now, so a one-off such as a follow-up runs to its
  // end and the new default starts after it. For example, while "normal" plays as the default,
  // SetDefaultAnimation("hover", true) queues "hover" for the next tick.
  if (immediate && defaultAnimation == currentAnimation && name != currentAnimation) {
    QueueAnimation(name);
  }
  defaultAnimation = name;
}

bool TAnimSprite::OnTaskAnimate() {
  const uint32_t now = GetTimer();
  if (lastTick == 0) {
    lastTick = now;
  }
  const uint32_t elapsed = now - lastTick;
  lastTick = now;

  if (scaleCurve.IsActive()) {
    scaleCurve.AdvanceTime(elapsed);
    scale = scaleCurve.GetValue();
    scaleCurve.SetActive(!scaleCurve.IsDone());
  }
  if (opacityCurve.IsActive()) {
    opacityCurve.AdvanceTime(elapsed);
    alpha = opacityCurve.GetValue();
    opacityCurve.SetActive(!opacityCurve.IsDone());
  }
  // Both curves advance together even when only one is active, and the position is rewritten from
  // both values.
  if (xCurve.IsActive() || yCurve.IsActive()) {
    xCurve.AdvanceTime(elapsed);
    yCurve.AdvanceTime(elapsed);
    SetPosition(static_cast<int32_t>(xCurve.GetValue()), static_cast<int32_t>(yCurve.GetValue()));
    for (TValueCurve* curve : {&xCurve, &yCurve}) {
      if (curve->IsDone()) {
        curve->SetActive(false);
      }
    }
  }
  // An animated sprite invalidates the window manager on every tick so that its frames get
  // redrawn.
  if (animated) {
    if (TWindowManager* manager = TWindowManager::Instance()) {
      manager->Invalidate();
    }
  }
  if (pending) {
    CheckPendingLoad();
  }
  // Run on every tick so that curve changes to scale and alpha reach the draw spec.
  if (shownSprite) {
    UpdateBounds();
  }
  // A hidden sprite keeps its curves moving but plays and picks nothing.
  if (!shown) {
    return true;
  }
  if (animated && shownSprite) {
    // The instance otherwise moves on only when drawn: a sprite under
    // another window still reaches its follow-up.
    if (const auto& instance = static_cast<TAnimatedSprite*>(shownSprite.get())->GetInstance()) {
      instance->Update();
    }
  }
  if (!queue.empty()) {
    // One queued name per tick, whether or not the animation on screen has
    // finished.
    currentAnimation = queue.front();
    queue.erase(queue.begin());
    playingDefault = false;
    StartCurrent();
  } else if (pending) {
    playingDefault = false;
  } else if (!shownSprite || !IsAnimating()) {
    const TAnimEntry* entry = FindAnimation(currentAnimation);
    if (entry != nullptr && !entry->next.IsEmpty()) {
      currentAnimation = entry->next;
      playingDefault = false;
    } else {
      currentAnimation = defaultAnimation;
      playingDefault = true;
    }
    StartCurrent();
  }
  return true;
}

void TAnimSprite::StartCurrent() {
  const TAnimEntry* entry = FindAnimation(currentAnimation);
  // An entry without a texture leaves the picture currently shown in place.
  if (entry == nullptr || entry->texture.IsEmpty()) {
    return;
  }
  // Copied: SetAnimation may run script-free code only, but the map stays
  // ours to change while we work with the entry.
  const TAnimEntry start = *entry;
  StopAnimation();
  SetPosition(start.x, start.y);
  // Loads the follow-ups while this one plays; the walk ends at the first
  // name seen before, so "idle" -> "idle" does not go round for ever.
  std::set<TString> visited;
  // Example of the walk: for a -> b -> a it preloads b and a, then stops at the repeated b.
  for (TString next = start.next; !next.IsEmpty() && visited.insert(next).second;) {
    PreloadAnimation(next);
    const TAnimEntry* follow = FindAnimation(next);
    if (follow == nullptr) {
      break;
    }
    next = follow->next;
  }
  SetAnimation(start.texture, start.animation);
}

void TAnimSprite::Show(const std::shared_ptr<TSprite>& sprite, const TRect& bounds) {
  // Example: bounds (-40, -30, 40, 30) give an 80 by 60 window and an offset of (40, 30), so the
  // sprite's origin is drawn 40 right and 30 down inside the window.
  size = TPoint(bounds.Width(), bounds.Height());
  spriteOffset = TPoint(-bounds.left, -bounds.top);
  TWindow::SetSize(size.x, size.y);
  TDrawSpec placed(TVec2(static_cast<float>(spriteOffset.x), static_cast<float>(spriteOffset.y)));
  // Of the sprite's own draw flags, only kDrawOffset is kept.
  placed.flags = sprite->GetDrawSpec().flags & kDrawOffset;
  sprite->GetDrawSpec() = placed;
  shownSprite = sprite;
  root->AddChild(sprite, false);
}

void TAnimSprite::SetAnimation(const TString& textureName, const TString& animationName) {
  if (!clock) {
    if (TAnimTask* task = GetAnimTask()) {
      clock = task->GetClock();
    }
  }
  // The newest request wins: a texture an earlier animation still waits for
  // must not replace this one when it arrives (on a slow machine it would
  // show the old animation under the new name, and its end would start the
  // new one's follow-up).
  pending = false;
  pendingAsset.reset();
  // An animated texture is tried first; only if there is none is a still texture looked up.
  std::shared_ptr<TAnimatedTexture> texture = assets.GetAnimatedTexture(textureName);
  if (texture) {
    const int32_t state = texture->GetLoadState();
    if (state == kAssetFailed && shownSprite) {
      // The old animation stays.
      ReportFailedTexture(textureName);
      UpdateBounds();
      return;
    }
    // With nothing shown yet there is no old picture to keep, so the texture is shown straight
    // away.
    if (state != kAssetLoaded && shownSprite) {
      texture->RequestLoad(false);
      pending = true;
      pendingAsset = texture;
      pendingTexture = textureName;
      pendingAnimation = animationName;
      UpdateBounds();
      return;
    }
    // The root holds only the sprite being shown.
    root->RemoveAllChildren();
    animated = true;
    ShowAgain();
    auto sprite = TAnimatedSprite::Create(kSpriteLayer);
    sprite->SetClock(clock);
    sprite->SetDrawable(texture);
    Show(sprite, texture->GetTotalBounds());
    PlayAnimation(animationName);
    PlayFrameSound();
  } else {
    animated = false;
    std::shared_ptr<TTexture> still = assets.GetTexture(textureName);
    if (still) {
      root->RemoveAllChildren();
      ShowAgain();
      auto sprite = TSprite::Create(kSpriteLayer, still);
      // A still picture has no registration point of its own: its origin is
      // its top-left corner, so the screens place it by its corner as they
      // place a bitmap (centred, every picture stood half its size up-left).
      sprite->GetDrawSpec().flags = kDrawOffset;
      Show(sprite, sprite->GetBounds(TDrawSpec(), 0));
      PlayFrameSound();
    } else {
      // With neither kind of texture the sprite hides itself; a later successful SetAnimation
      // shows it again through ShowAgain.
      SetShown(false);
    }
  }
  UpdateBounds();
}

void TAnimSprite::ShowAgain() {
  // Only a sprite that hid itself (a texture that was missing) shows itself
  // again: one its parent hid, as a state window hides every child but one,
  // stays hidden.
  if (!shown) {
    SetShown(true);
  }
}

void TAnimSprite::CheckPendingLoad() {
  if (!pendingAsset) {
    pending = false;
    return;
  }
  const int32_t state = pendingAsset->GetLoadState();
  if (state == kAssetLoaded) {
    pending = false;
    // pending is cleared and the asset registered before SetAnimation runs, so that call finds the
    // texture loaded and shows it.
    assets.AddAsset(pendingTexture, pendingAsset, true);
    pendingAsset.reset();
    SetAnimation(pendingTexture, pendingAnimation);
  } else if (state == kAssetFailed) {
    // Without this the sprite would wait for it for good: the old sprite
    // stays and the next or default animation takes over as usual.
    ReportFailedTexture(pendingTexture);
    pending = false;
    pendingAsset.reset();
  }
}

void TAnimSprite::ReportFailedTexture(const TString& textureName) {
  // Each texture name is logged once per sprite, however often it fails.
  if (reportedFailures.insert(textureName.CStr()).second) {
    LogWrite(TString::Format("ERROR: animated sprite %s: texture %s failed to load", GetName().CStr(),
                             textureName.CStr()));
  }
}

void TAnimSprite::PlayAnimation(const TString& name) {
  if (animated && shownSprite) {
    // An empty animation name plays "main".
    static_cast<TAnimatedSprite*>(shownSprite.get())->PlayAnimationByName(name.IsEmpty() ? TString("main") : name);
  }
}

void TAnimSprite::StopAnimation() {
  if (animated && shownSprite) {
    static_cast<TAnimatedSprite*>(shownSprite.get())->StopAnimation();
  }
}

bool TAnimSprite::IsAnimating() const {
  if (!shownSprite) {
    return false;
  }
  if (!animated) {
    return true;  // a still texture never ends by itself
  }
  return static_cast<TAnimatedSprite*>(shownSprite.get())->IsAnimating(-1);
}

void TAnimSprite::DropSprite() {
  if (shownSprite) {
    root->RemoveAllChildren();
    shownSprite.reset();
  }
}

// Hiding also disables the window, so a hidden sprite takes no input.
void TAnimSprite::SetShown(bool s) {
  shown = s;
  SetEnabled(s);
  SetVisible(s);
  if (shownSprite) {
    shownSprite->SetVisible(s);
  }
}

void TAnimSprite::SetPosition(int32_t x, int32_t y) {
  position = TPoint(x, y);
  // Example: position (100, 50), style offset (10, 0) and sprite offset (40, 30) put the window at
  // (70, 20).
  TWindow::SetPosition(x + styleOffset.x - spriteOffset.x, y + styleOffset.y - spriteOffset.y);
}

void TAnimSprite::SetRestingPosition(int32_t x, int32_t y) {
  // Every entry is changed, so whichever animation starts next also rests there.
  for (auto& [key, entry] : animations) {
    entry.x = x;
    entry.y = y;
  }
  SetPosition(x, y);
}

void TAnimSprite::CentreOn(int32_t x, int32_t y) {
  // Solves for the style offset that puts the window's centre at (x, y). For example, an 80 by 60
  // sprite centred on (200, 100) gets its window at (160, 70).
  styleOffset = TPoint(x - size.x / 2 + spriteOffset.x - position.x, y - size.y / 2 + spriteOffset.y - position.y);
  SetPosition(position.x, position.y);
}

void TAnimSprite::UpdateBounds() {
  if (!shownSprite) {
    return;
  }
  TDrawSpec& spec = shownSprite->GetDrawSpec();
  spec.transform = TMat3();
  // Scale is applied before rotation. The window is then sized around the result.
  spec.transform.Scale(scale);
  spec.transform.Rotate(rotation);
  spec.alpha = alpha;
  TRect bounds;
  if (!animated) {
    TDrawSpec still = spec;
    bounds = shownSprite->GetBounds(still, -1);
  } else {
    // The four corners of the texture's total bounds are rotated and scaled. Example: bounds (-40,
    // -30, 40, 30) at scale 2 and no rotation give (-80, -60, 80, 60), a 160 by 120 window and an
    // offset of (80, 60).
    const TRect total = static_cast<TAnimatedSprite*>(shownSprite.get())->GetTexture()->GetTotalBounds();
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const TPoint corner : {TPoint(total.left, total.top), TPoint(total.right, total.top),
                                TPoint(total.left, total.bottom), TPoint(total.right, total.bottom)}) {
      const float x = (corner.x * c - corner.y * s) * scale;
      const float y = (corner.x * s + corner.y * c) * scale;
      minX = first ? x : std::min(minX, x);
      maxX = first ? x : std::max(maxX, x);
      minY = first ? y : std::min(minY, y);
      maxY = first ? y : std::max(maxY, y);
      first = false;
    }
    bounds = TRect(static_cast<int32_t>(minX), static_cast<int32_t>(minY), static_cast<int32_t>(maxX),
                   static_cast<int32_t>(maxY));
  }
  size = TPoint(bounds.Width(), bounds.Height());
  spriteOffset = TPoint(-bounds.left, -bounds.top);
  // The translation row moves the sprite's origin to the offset inside the window.
  spec.transform.rows[2] = TVec3(static_cast<float>(spriteOffset.x), static_cast<float>(spriteOffset.y), 1.0f);
  SetPosition(position.x, position.y);
  TWindow::SetSize(size.x, size.y);
}

void TAnimSprite::Draw() {
  T2dDrawScope scope;
  if (shownSprite) {
    // Drawn with an empty spec, because the sprite's own draw spec already holds the transform and
    // alpha.
    shownSprite->Draw(TDrawSpec(), -1);
  }
}

bool TAnimSprite::HitTestSprite(const TPoint& point, int32_t alphaThreshold, int32_t depth) {
  return shownSprite && shownSprite->HitTest(point, TDrawSpec(), alphaThreshold, depth);
}

void TAnimSprite::RequestTextureLoad(const TAnimEntry& entry) {
  if (entry.texture.IsEmpty()) {
    return;
  }
  std::shared_ptr<TAnimatedTexture> texture = assets.GetAnimatedTexture(entry.texture);
  // Only textures that are not yet loaded are requested.
  if (texture && texture->GetLoadState() != kAssetLoaded) {
    texture->RequestLoad(false);
  }
}

void TAnimSprite::PreloadTextures() {
  for (const auto& [key, entry] : animations) {
    RequestTextureLoad(entry);
  }
}

void TAnimSprite::PreloadAnimation(const TString& name) {
  if (const TAnimEntry* entry = FindAnimation(name)) {
    RequestTextureLoad(*entry);
  }
}

// Plays the current entry's sound once, each time its texture is shown.
void TAnimSprite::PlayFrameSound() {
  const TAnimEntry* entry = FindAnimation(currentAnimation);
  if (entry == nullptr || entry->sound.IsEmpty()) {
    return;
  }
  if (TSoundTable* table = GetSoundTable()) {
    table->PlaySound(entry->sound);
  }
}

void TAnimSprite::StartMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t ms) {
  // The curves are read in OnTaskAnimate and go through SetPosition, so the style offset is added
  // to them.
  xCurve.Start(static_cast<float>(x0), static_cast<float>(x1), ms);
  yCurve.Start(static_cast<float>(y0), static_cast<float>(y1), ms);
}

void TAnimSprite::StartFade(float from, float to, uint32_t ms) { opacityCurve.Start(from, to, ms); }

void TAnimSprite::StartZoom(float from, float to, uint32_t ms) { scaleCurve.Start(from, to, ms); }
