#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "core/base/class_id.h"
#include "core/base/engine_string.h"
#include "core/base/engine_lists.h"
#include "core/base/math_types.h"
#include "core/render/draw_spec.h"

namespace RE50 {

class TAnimatedTexture;
class TAnimation;
class TAnimationInstance;
class TClock;
class TSprite;
class TTexture;

// A sprite's children, kept in ascending layer order.
class TSpriteList : public TZtLinkList<std::shared_ptr<TSprite>> {
 public:
  // Stable: children of one layer keep the order they were added in.
  void SortByLayer();
  std::list<std::shared_ptr<TSprite>>& Items() { return items_; }
  const std::list<std::shared_ptr<TSprite>>& Items() const { return items_; }
};

// The draw state of a child: its own spec composed with its parent's.
TDrawSpec ComposeDrawState(const TDrawSpec& own, const TDrawSpec& parent);

// A node of the engine's 2D scene graph: it may show one texture and owns
// its children, drawn by layer (negative layers before its own image).
// Always owned by shared pointers.
class TSprite : public std::enable_shared_from_this<TSprite> {
 public:
  static const char* ClassId() { return "TSprite"; }

  explicit TSprite(int32_t layer);
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  static std::shared_ptr<TSprite> Create(int32_t layer, const std::shared_ptr<TTexture>& drawable);

  virtual const char* GetClassName() const { return "TSprite"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TSprite::ClassId; }

  // Draws the subtree; depth 0 draws the sprite alone, -1 the whole tree.
  virtual void Draw(const TDrawSpec& parentSpec, int32_t depth);
  virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
  // The bounds in the parent's output space (screen pixels under an identity
  // root spec); (10000000, 10000000, -10000000, -10000000) when empty.
  virtual TRect GetBounds(const TDrawSpec& parentSpec, int32_t depth);
  // Inside the bounds and, with a threshold of 0 or more, over a pixel whose
  // alpha reaches it (read back from a small render target; outside a draw
  // block only).
  virtual bool HitTest(const TPoint& point, const TDrawSpec& parentSpec, int32_t alphaThreshold,
                       int32_t depth);
  virtual void SetDrawable(const std::shared_ptr<TTexture>& texture);
  virtual void SortChildren();
  virtual void DrawSelf(const TDrawSpec& spec);

  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }
  TDrawSpec& GetDrawSpec() { return m_drawSpec; }
  int32_t GetLayer() const { return m_layer; }
  void SetLayer(int32_t layer, bool noResort);
  void AddChild(const std::shared_ptr<TSprite>& child, bool noSort);
  void RemoveAllChildren();
  TSprite* GetParent() const { return m_parent; }
  const TSpriteList& Children() const { return *m_children; }
  const std::shared_ptr<TTexture>& GetDrawable() const { return m_drawable; }

  // Sprites alive now (also published as "current_sprite_count").
  static int32_t LiveCount();
  static TRect EmptyBounds() { return TRect(10000000, 10000000, -10000000, -10000000); }

 protected:
  // The bounds of the sprite's own image under its composed spec.
  virtual TRect OwnBounds(const TDrawSpec& composed);
  static TRect QuadBounds(TTexture& texture, const TDrawSpec& spec);

 private:
  TSprite* m_parent = nullptr;
  bool m_visible = true;
  int32_t m_layer;
  std::shared_ptr<TTexture> m_drawable;
  TDrawSpec m_drawSpec;
  std::unique_ptr<TSpriteList> m_children;
};

// A sprite that shows one frame of an animated texture and plays its named
// timelines, advancing them whenever it is drawn.
class TAnimatedSprite : public TSprite {
 public:
  RE50_CLASS_IDENTITY(TAnimatedSprite, TSprite)

  explicit TAnimatedSprite(int32_t layer);
  ~TAnimatedSprite() override;

  static std::shared_ptr<TAnimatedSprite> Create(int32_t layer);

  void Draw(const TDrawSpec& parentSpec, int32_t depth) override;
  TRect GetBounds(const TDrawSpec& parentSpec, int32_t depth) override;
  bool HitTest(const TPoint& point, const TDrawSpec& parentSpec, int32_t alphaThreshold,
               int32_t depth) override;
  void SetDrawable(const std::shared_ptr<TTexture>& texture) override;

  // Ignored below -1; a frame past the texture's count is kept but not shown.
  virtual void SetFrame(int32_t frame);
  virtual int32_t GetFrame() const { return m_frame; }
  virtual int32_t FrameCount() const;

  const std::shared_ptr<TAnimatedTexture>& GetTexture() const { return m_texture; }
  void SetClock(const std::shared_ptr<TClock>& clock);
  const std::shared_ptr<TClock>& GetClock() const { return m_clock; }
  void PlayAnimation(const std::shared_ptr<TAnimation>& animation);
  // An unknown name stops the animation.
  void PlayAnimationByName(const TString& name);
  void StopAnimation();
  // This sprite's animation plays, or (depth permitting) a child's does.
  bool IsAnimating(int32_t depth) const;
  const std::shared_ptr<TAnimationInstance>& GetInstance() const { return m_instance; }

 protected:
  TRect OwnBounds(const TDrawSpec& composed) override;

 private:
  void SelectFrame();

  int32_t m_frame = 0;
  std::shared_ptr<TAnimatedTexture> m_texture;
  std::shared_ptr<TAnimationInstance> m_instance;
  std::shared_ptr<TClock> m_clock;
};

std::shared_ptr<TAnimatedSprite> AsAnimatedSprite(const std::shared_ptr<TSprite>& sprite);

}  // namespace RE50
