/*
 * Sprites form a tree: each holds a drawable texture and a draw spec that is combined with its
 * parent's spec on every pass, and its children are kept sorted by layer. Children with negative
 * layers draw before the sprite and the rest draw after it. Bounds are unions of transformed
 * texture quads over the tree. Hit tests check those bounds first; when an alpha threshold is
 * given, they also render the tree into a small shared target and read back one pixel's alpha.
 * Animated sprites advance their animation instance on each draw, then draw as plain sprites.
 */
#include "core/sprite/sprite.h"

#include <algorithm>
#include <cmath>

#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/key_frame_animation.h"

namespace RE50 {

namespace {

// Sprites are made and drawn on the main thread only.
int32_t g_liveSprites = 0;
// Held through a heap pointer so it can be deleted once the last sprite is destroyed; HitTarget
// makes it again when next needed.
std::shared_ptr<TTexture>* g_hitTarget = nullptr;

void PublishLiveCount() {
  SetConfig("current_sprite_count", TString::Format("%d", g_liveSprites));
}

std::shared_ptr<TTexture> HitTarget() {
  if (g_hitTarget == nullptr) {
    // Made on first use, and made again if an earlier attempt left it empty.
    g_hitTarget = new std::shared_ptr<TTexture>(
        TTexture::CreateTarget(4, 4, true, kTextureRenderTarget));
  } else if (!*g_hitTarget) {
    *g_hitTarget = TTexture::CreateTarget(4, 4, true, kTextureRenderTarget);
  }
  return *g_hitTarget;
}

void ReleaseHitTarget() {
  delete g_hitTarget;
  g_hitTarget = nullptr;
}

void Unite(TRect& into, const TRect& other) { into = TRect::Union(into, other); }

}  // namespace

void TSpriteList::SortByLayer() {
  items_.sort([](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
    return a->GetLayer() < b->GetLayer();
  });
}

// The own transform is applied before the parent's. Flips toggle instead of adding, so a flipped
// sprite inside a flipped parent draws unflipped. A blend mode of -1 takes the parent's mode.
TDrawSpec ComposeDrawState(const TDrawSpec& own, const TDrawSpec& parent) {
  TDrawSpec composed = own;
  composed.transform = TMat3::Multiply(own.transform, parent.transform);
  composed.alpha = own.alpha * parent.alpha;
  composed.flags = own.flags ^ (parent.flags & (kDrawFlipHorizontal | kDrawFlipVertical));
  composed.blendMode = own.blendMode == -1 ? parent.blendMode : own.blendMode;
  return composed;
}

// ----------------------------------------------------------------- sprite

TSprite::TSprite(int32_t layer) : m_layer(layer), m_children(std::make_unique<TSpriteList>()) {
  ++g_liveSprites;
  PublishLiveCount();
}

TSprite::~TSprite() {
  // Children are detached first so none keeps a pointer to this parent.
  RemoveAllChildren();
  --g_liveSprites;
  PublishLiveCount();
  if (g_liveSprites == 0) {
    ReleaseHitTarget();
  }
}

int32_t TSprite::LiveCount() { return g_liveSprites; }

std::shared_ptr<TSprite> TSprite::Create(int32_t layer, const std::shared_ptr<TTexture>& drawable) {
  auto sprite = std::make_shared<TSprite>(layer);
  if (drawable) {
    sprite->SetDrawable(drawable);
  }
  return sprite;
}

void TSprite::SetLayer(int32_t layer, bool noResort) {
  if (layer == m_layer) {
    return;
  }
  m_layer = layer;
  // With noResort set, the parent's list keeps its old order until something sorts it again.
  if (m_parent != nullptr && !noResort) {
    m_parent->SortChildren();
  }
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& child, bool noSort) {
  // Adding a sprite to itself or to its current parent does nothing. A sprite held by another
  // parent is first removed there, so it is never in two lists.
  if (!child || child.get() == this || child->m_parent == this) {
    return;
  }
  if (child->m_parent != nullptr) {
    child->m_parent->RemoveChild(child);
  }
  m_children->PushBack(child);
  if (!noSort) {
    SortChildren();
  }
  child->m_parent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child) {
  auto& items = m_children->Items();
  auto found = std::find(items.begin(), items.end(), child);
  if (found == items.end()) {
    return false;
  }
  child->m_parent = nullptr;
  items.erase(found);
  return true;
}

void TSprite::RemoveAllChildren() {
  for (const std::shared_ptr<TSprite>& child : m_children->Items()) {
    child->m_parent = nullptr;
  }
  m_children->Clear();
}

void TSprite::SortChildren() { m_children->SortByLayer(); }

void TSprite::SetDrawable(const std::shared_ptr<TTexture>& texture) { m_drawable = texture; }

void TSprite::DrawSelf(const TDrawSpec& spec) {
  if (m_drawable) {
    m_drawable->Draw(spec);
  }
}

// Depth 0 draws only the sprite itself and each level down uses one less, so a negative depth
// never reaches 0 and draws the whole tree; GetBounds and HitTest use depth the same way.
void TSprite::Draw(const TDrawSpec& parentSpec, int32_t depth) {
  if (!m_visible) {
    return;
  }
  const TDrawSpec composed = ComposeDrawState(m_drawSpec, parentSpec);
  auto& items = m_children->Items();
  auto it = items.begin();
  if (depth != 0) {
    // Step past each child before drawing it, so a child that leaves its
    // parent while it draws does not take the walk with it.
    while (it != items.end() && (*it)->m_layer < 0) {
      std::shared_ptr<TSprite> child = *it;
      ++it;
      child->Draw(composed, depth - 1);
    }
  }
  DrawSelf(composed);
  if (depth != 0) {
    while (it != items.end()) {
      std::shared_ptr<TSprite> child = *it;
      ++it;
      child->Draw(composed, depth - 1);
    }
  }
}

// The axis-aligned box around the four transformed corners, cut to integers. Example: corners
// spanning x 1.5 to 9.7 and y 2 to 8.2 give (1,2)-(9,8).
TRect TSprite::QuadBounds(TTexture& texture, const TDrawSpec& spec) {
  TVec2 corners[4];
  texture.GetQuad(spec, corners, nullptr);
  float minX = corners[0].x;
  float minY = corners[0].y;
  float maxX = corners[0].x;
  float maxY = corners[0].y;
  for (const TVec2& c : corners) {
    minX = std::min(minX, c.x);
    minY = std::min(minY, c.y);
    maxX = std::max(maxX, c.x);
    maxY = std::max(maxY, c.y);
  }
  return TRect(static_cast<int32_t>(minX), static_cast<int32_t>(minY), static_cast<int32_t>(maxX),
               static_cast<int32_t>(maxY));
}

TRect TSprite::OwnBounds(const TDrawSpec& composed) {
  return m_drawable ? QuadBounds(*m_drawable, composed) : EmptyBounds();
}

TRect TSprite::GetBounds(const TDrawSpec& parentSpec, int32_t depth) {
  const TDrawSpec composed = ComposeDrawState(m_drawSpec, parentSpec);
  TRect bounds = OwnBounds(composed);
  if (depth != 0) {
    for (const std::shared_ptr<TSprite>& child : m_children->Items()) {
      Unite(bounds, child->GetBounds(composed, depth - 1));
    }
  }
  return bounds;
}

bool TSprite::HitTest(const TPoint& point, const TDrawSpec& parentSpec, int32_t alphaThreshold,
                      int32_t depth) {
  if (!m_visible) {
    return false;
  }
  const TRect bounds = GetBounds(parentSpec, depth);
  // The bounds test is half-open, so a point on the right or bottom edge misses.
  if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top ||
      point.y >= bounds.bottom) {
    return false;
  }
  // A negative threshold skips the pixel test and accepts anything inside the bounds.
  if (alphaThreshold < 0) {
    return true;
  }
  std::shared_ptr<TTexture> target = HitTarget();
  if (!target) {
    return false;
  }
  TRenderer& renderer = TRenderer::Instance();
  if (!renderer.BeginRenderTarget(target)) {
    return false;
  }
  // Clears the one pixel that is read back, so only what this draw puts there counts.
  renderer.FillRect(TRect(1, 1, 2, 2), TColor(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
  const bool began2d = renderer.Begin2d();
  TDrawSpec spec = parentSpec;
  // Moves the translation row so the tested point lands on pixel (1,1). Example: point (50,30)
  // shifts the tree by (-49,-29).
  spec.transform.rows[2].x -= static_cast<float>(point.x - 1);
  spec.transform.rows[2].y -= static_cast<float>(point.y - 1);
  Draw(spec, depth);
  if (began2d) {
    renderer.End2d();
  }
  renderer.EndRenderTarget();

  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!target->Lock(pixels, pitch, 1)) {
    return false;
  }
  if (renderer.GetOption("16bitmode").ToInt() != 0 && alphaThreshold > 240) {
    // In 16-bit mode, a threshold above 240 is rounded down to a multiple of 16; 250 becomes 240.
    alphaThreshold &= ~15;
  }
  // Pitch counts whole pixels here, so this reads row 1, column 1, and takes its top byte as
  // alpha.
  const uint32_t alpha = pixels[static_cast<size_t>(pitch) + 1] >> 24;
  target->Unlock();
  return alpha >= static_cast<uint32_t>(alphaThreshold);
}

// -------------------------------------------------------- animated sprite

TAnimatedSprite::TAnimatedSprite(int32_t layer) : TSprite(layer) {}

TAnimatedSprite::~TAnimatedSprite() {
  if (m_instance) {
    // Stopping makes the instance let go of its animation, even if other holders keep the
    // instance.
    m_instance->Stop();
  }
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int32_t layer) {
  return std::make_shared<TAnimatedSprite>(layer);
}

std::shared_ptr<TAnimatedSprite> AsAnimatedSprite(const std::shared_ptr<TSprite>& sprite) {
  if (!sprite || !sprite->IsKindOf(&TAnimatedSprite::ClassId)) {
    return nullptr;
  }
  return std::static_pointer_cast<TAnimatedSprite>(sprite);
}

void TAnimatedSprite::SetDrawable(const std::shared_ptr<TTexture>& texture) {
  TSprite::SetDrawable(texture);
  if (texture) {
    m_texture = AsAnimatedTexture(texture);
    SetFrame(0);
  } else {
    m_texture.reset();
  }
}

void TAnimatedSprite::SetFrame(int32_t frame) {
  // -1 is kept as a frame. A frame at or past the texture's count is stored but not selected.
  if (frame < -1) {
    return;
  }
  m_frame = frame;
  if (m_texture && frame < m_texture->FrameCount()) {
    m_texture->SetCurrentFrame(frame);
  }
}

// A sprite without an animated texture counts as one frame.
int32_t TAnimatedSprite::FrameCount() const { return m_texture ? m_texture->FrameCount() : 1; }

void TAnimatedSprite::SelectFrame() {
  if (m_texture) {
    m_texture->SetCurrentFrame(m_frame);
  }
}

void TAnimatedSprite::SetClock(const std::shared_ptr<TClock>& clock) {
  m_clock = clock;
  if (m_instance) {
    m_instance->SetClock(clock);
  }
}

void TAnimatedSprite::PlayAnimation(const std::shared_ptr<TAnimation>& animation) {
  if (!animation) {
    StopAnimation();
    return;
  }
  m_instance = TAnimation::CreateInstance(animation, m_clock);
}

void TAnimatedSprite::PlayAnimationByName(const TString& name) {
  if (m_texture) {
    PlayAnimation(m_texture->GetAnimation(name));
  }
}

void TAnimatedSprite::StopAnimation() {
  if (m_instance) {
    // The member is emptied before Stop runs, so anything Stop sets off finds the sprite with no
    // instance.
    std::shared_ptr<TAnimationInstance> instance = std::move(m_instance);
    m_instance.reset();
    instance->Stop();
  }
}

bool TAnimatedSprite::IsAnimating(int32_t depth) const {
  // Only 2D instances report playing. Depth limits how far down children are asked, as in Draw.
  if (std::shared_ptr<T2dAnimationInstance> instance = AsT2dInstance(m_instance)) {
    if (instance->IsPlaying()) {
      return true;
    }
  }
  if (depth == 0) {
    return false;
  }
  for (const std::shared_ptr<TSprite>& child : Children().Items()) {
    std::shared_ptr<TAnimatedSprite> animated = AsAnimatedSprite(child);
    if (animated && animated->IsAnimating(depth - 1)) {
      return true;
    }
  }
  return false;
}

void TAnimatedSprite::Draw(const TDrawSpec& parentSpec, int32_t depth) {
  // A local copy keeps the instance alive through Update even if a key frame command replaces or
  // stops the sprite's own instance.
  if (std::shared_ptr<TAnimationInstance> instance = m_instance) {
    instance->Update();
    if (std::shared_ptr<T2dAnimationInstance> instance2d = AsT2dInstance(instance)) {
      if (std::shared_ptr<TTexture> texture = instance2d->TakeTexture()) {
        // The new drawable resets the frame to 0, and then the instance's frame is applied over
        // it.
        SetDrawable(texture);
      }
      SetFrame(instance2d->CurrentFrame());
    }
  }
  // Selects the stored frame again just before drawing, because the texture's current frame may
  // have changed since SetFrame.
  SelectFrame();
  TSprite::Draw(parentSpec, depth);
}

TRect TAnimatedSprite::OwnBounds(const TDrawSpec& composed) {
  if (!m_texture) {
    return TSprite::OwnBounds(composed);
  }
  SelectFrame();
  const TAnimFrame* frame = m_texture->GetFrame(m_frame);
  if (frame == nullptr || m_texture->GetCurrentFrame() != m_frame) {
    // No frame shows, so nothing of the sprite's own can be hit.
    return EmptyBounds();
  }
  // The same spec the texture draws with: the registration point at the
  // origin unless an offset is given, the frame transform applied first.
  TDrawSpec spec = composed;
  // The offset is added only when the caller gave none.
  if ((spec.flags & kDrawOffset) == 0) {
    spec.flags |= kDrawOffset;
    spec.offset = TVec2(static_cast<float>(frame->regX), static_cast<float>(frame->regY));
  }
  if (frame->HasTransform()) {
    spec.transform = TMat3::Multiply(frame->TransformMatrix(), spec.transform);
  }
  return QuadBounds(*m_texture, spec);
}

TRect TAnimatedSprite::GetBounds(const TDrawSpec& parentSpec, int32_t depth) {
  return TSprite::GetBounds(parentSpec, depth);
}

bool TAnimatedSprite::HitTest(const TPoint& point, const TDrawSpec& parentSpec,
                              int32_t alphaThreshold, int32_t depth) {
  // Selects the sprite's frame before the bounds and the drawn pixel read it.
  SelectFrame();
  return TSprite::HitTest(point, parentSpec, alphaThreshold, depth);
}

}  // namespace RE50
