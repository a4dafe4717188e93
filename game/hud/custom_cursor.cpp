/*
 * Holds one process-wide cursor pointer, which SetCustomCursor sets and the destructor clears only
 * while it still refers to the object being destroyed. The window sizes itself to the screen when
 * attached. Mouse moves update the position and the inside/outside state, adding the window as a
 * capture on the top modal window while the mouse is inside and removing it on leave.
 * SetCursorImage builds the pointer picture as a child of a root sprite, and each change of
 * picture ends by blanking or restoring the system pointer. Draw turns each frame's step into tilt
 * animations and then draws the root at the mouse, and UpdateCursor must run each frame for a
 * finished "do" to return to the default pointer.
 */
#include "game/hud/custom_cursor.h"

#include "core/engine/engine.h"
#include "core/render/draw_spec.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"

namespace {

// Non-owning; replacing it through SetCustomCursor does not delete the previous cursor.
TCustomCursor* gCustomCursor = nullptr;

// Squared distance per frame above which a sideways move tilts the pointer
// (about 31.6 pixels), and below which a tilted pointer rights itself.
constexpr float kFastMoveSquared = 1000.0f;
constexpr float kSlowMoveSquared = 25.0f;
constexpr float kSidewaysX = 10.0f;

// Null when there is no window manager or no modal window open.
RE50::TModalWindow* TopModal() {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  return manager != nullptr ? manager->GetTopModal() : nullptr;
}

}  // namespace

TCustomCursor* GetCustomCursor() {
  return gCustomCursor;
}

void SetCustomCursor(TCustomCursor* cursor) {
  gCustomCursor = cursor;
}

// The root starts without a texture; the pictures are added as its children, so HasPointerImage
// stays false until a picture is set.
TCustomCursor::TCustomCursor() : sprite(RE50::TSprite::Create(0, nullptr)) {
  // Made by code, not by a script: nobody else turns it on.
  flags |= RE50::kEnabled | RE50::kVisible;
  assets.SetAutoLoad(true);
}

TCustomCursor::~TCustomCursor() {
  if (gCustomCursor == this) {
    gCustomCursor = nullptr;
  }
}

// Without a manager or a screen the window keeps its current size and the attach still reports
// success.
bool TCustomCursor::OnAttached() {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (manager != nullptr && manager->GetScreen() != nullptr) {
    const RE50::TRect screen = manager->GetScreen()->GetRect();
    SetPosition(0, 0);
    SetSize(screen.Width(), screen.Height());
  }
  return true;
}

bool TCustomCursor::OnMouseMove(const RE50::TPoint& point) {
  // The position is stored before the bounds test, so Draw keeps measuring steps while the mouse
  // is outside.
  position = RE50::TVec2(static_cast<float>(point.x), static_cast<float>(point.y));
  // The overlays hear of moves beyond their rectangle too.
  if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) {
    // This runs on every outside move, not only the first, so the capture is removed and a redraw
    // is requested each time.
    OnMouseLeave();
    return false;
  }
  // Back from outside: ours shows again in the system pointer's place.
  if (outside && HasPointerImage()) {
    SetSystemPointerBlank(true);
  }
  outside = false;
  if (RE50::TModalWindow* top = TopModal()) {
    top->AddCapture(this);
  }
  // False lets other windows receive the move too.
  return false;
}

bool TCustomCursor::OnMouseLeave() {
  if (RE50::TModalWindow* top = TopModal()) {
    top->RemoveCapture(this);
  }
  // Off the picture (over the black bars of a wide display) the system
  // pointer shows, so the player never loses his pointer.
  if (systemBlank) {
    SetSystemPointerBlank(false);
  }
  // Draw skips drawing while outside, and the invalidation makes the last drawn pointer disappear
  // from the screen.
  outside = true;
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
    manager->Invalidate();
  }
  return false;
}

// Without an animated sprite (a still picture) nothing plays and the recorded name is left as it
// was.
void TCustomCursor::Play(const RE50::TString& animation) {
  if (animSprite != nullptr) {
    animSprite->PlayAnimationByName(animation);
    playing = animation;
  }
}

bool TCustomCursor::HasPointerImage() const {
  // Only children count: a sprite given to SetCursorSprite that has a texture but no children
  // reports no picture.
  return sprite != nullptr && sprite->Children().Size() != 0;
}

// The flag records the request first. It falls back to false when the blank image is missing, and
// the system pointer is then restored with a null image. Without an engine the flag keeps the
// requested value, but the screen does not change.
void TCustomCursor::SetSystemPointerBlank(bool blank) {
  systemBlank = blank;
  RE50::TEngine* engine = RE50::GetEngine();
  if (engine == nullptr) {
    return;
  }
  std::shared_ptr<RE50::TTexture> image = blank ? assets.GetTexture(kBlankImage) : nullptr;
  if (blank && image == nullptr) {
    systemBlank = false;
  }
  engine->SetCursorImage(image, 1, 1);
}

// The hot spot becomes the new sprite's own draw offset, and its draw flags are replaced by
// kDrawOffset alone. Any non-null sprite blanks the system pointer, even one without children.
void TCustomCursor::SetCursorSprite(const std::shared_ptr<RE50::TSprite>& newSprite, const RE50::TPoint& hotSpot) {
  if (newSprite != nullptr) {
    RE50::TDrawSpec& spec = newSprite->GetDrawSpec();
    spec.offset = RE50::TVec2(static_cast<float>(hotSpot.x), static_cast<float>(hotSpot.y));
    spec.flags = RE50::kDrawOffset;
  }
  sprite = newSprite;
  SetSystemPointerBlank(newSprite != nullptr);
}

// All traces of the previous pointer go first: its children, the animated sprite, every state flag
// and the playing name. An animated texture is preferred over a still one, and when neither is
// found the root stays empty and the system pointer returns.
void TCustomCursor::SetCursorImage(const RE50::TString& imageName, const RE50::TPoint& hotSpot) {
  if (sprite == nullptr) {
    sprite = RE50::TSprite::Create(0, nullptr);
  }
  sprite->RemoveAllChildren();
  animSprite.reset();
  animated = hasDo = hasWobble = moving = playingDo = false;
  playing = RE50::TString();

  const bool isDefault = imageName.IsEmpty();
  const RE50::TString name = isDefault ? RE50::TString(kDefaultImage) : imageName;
  RE50::TVec2 hot(static_cast<float>(hotSpot.x), static_cast<float>(hotSpot.y));
  if (std::shared_ptr<RE50::TAnimatedTexture> texture = assets.GetAnimatedTexture(name)) {
    animSprite = RE50::TAnimatedSprite::Create(0);
    animSprite->SetDrawable(texture);
    Play("main");
    // The default pointer's hot spot moves to its centre, using integer halves. For example, a
    // 64x48 animation with hot spot (0,0) gets an offset of (32,24).
    if (isDefault) {
      const RE50::TRect bounds = texture->GetTotalBounds();
      hot.x += static_cast<float>(bounds.Width() / 2);
      hot.y += static_cast<float>(bounds.Height() / 2);
    }
    // The whole draw spec is replaced, not just its offset.
    animSprite->GetDrawSpec() = RE50::TDrawSpec(hot);
    sprite->AddChild(animSprite, false);
    animated = true;
    // These two flags decide whether PlayUse plays "do" and whether Draw plays the tilt and wobble
    // animations.
    hasDo = texture->GetAnimation("do") != nullptr;
    hasWobble = texture->GetAnimation("wobble") != nullptr;
  } else if (std::shared_ptr<RE50::TTexture> still = assets.GetTexture(name)) {
    std::shared_ptr<RE50::TSprite> child = RE50::TSprite::Create(0, still);
    child->GetDrawSpec().offset = hot;
    child->GetDrawSpec().flags = RE50::kDrawOffset;
    sprite->AddChild(child, false);
  }
  // Blank the system pointer only when ours is there to be seen.
  SetSystemPointerBlank(HasPointerImage());
}

void TCustomCursor::ResetToDefault() {
  animated = hasDo = hasWobble = moving = playingDo = false;
  // An empty name selects kDefaultImage with hot spot (0,0).
  SetCursorImage(RE50::TString(), RE50::TPoint(0, 0));
}

void TCustomCursor::PlayUse() {
  if (animated && hasDo) {
    Play("do");
    playingDo = true;
    return;
  }
  // A pointer without "do" ends its use at once by returning to the default.
  ResetToDefault();
}

void TCustomCursor::UpdateCursor() {
  // The use also ends when the animated sprite is gone.
  if (playingDo && (animSprite == nullptr || !animSprite->IsAnimating(0))) {
    ResetToDefault();
  }
}

void TCustomCursor::Draw() {
  // The step is measured between Draw calls, not between mouse events. For example, a 40-pixel
  // move right within one frame gives 1600 > 1000 and 40 > 10, so "right" plays. A later frame
  // with a 3-pixel step gives 9 < 25 and plays "wobble". Steps from 25 to 1000 leave the state
  // unchanged, and a fast move with a sideways part of 10 pixels or less never tilts.
  const RE50::TVec2 step(position.x - lastPosition.x, position.y - lastPosition.y);
  lastPosition = position;
  const float squared = step.x * step.x + step.y * step.y;
  if (squared > kFastMoveSquared && (step.x > kSidewaysX || step.x < -kSidewaysX)) {
    moving = true;
    if (hasWobble) {
      Play(step.x > kSidewaysX ? "right" : "left");
    }
  } else if (squared < kSlowMoveSquared && moving) {
    moving = false;
    if (hasWobble) {
      Play("wobble");
    }
  }
  // The step is tracked before this test, so it stays continuous while the pointer is hidden.
  if (!shown || outside || sprite == nullptr) {
    return;
  }
  // Only the translation row of the root's transform is set; each child's offset then places the
  // picture relative to the mouse.
  sprite->GetDrawSpec().transform.rows[2] = RE50::TVec3(position.x, position.y, 1.0f);
  RE50::T2dDrawScope scope;
  // The root holds no picture of its own: the pointer is its child.
  sprite->Draw(RE50::TDrawSpec(), -1);
}
