/*
 * Checks sprite trees without a GPU, using a texture that logs each draw with the spec it was
 * given. A sprite's Draw walks its children and hands each texture a spec composed with its
 * parent's. The logged names show the draw order, and the logged specs show what a child inherits.
 * Other cases cover parent links when children are added, moved or orphaned, bounds and hit tests
 * against the 10x6 default image, and the live sprite count kept in settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/sprite/sprite.h"
#include "core/render/texture.h"

namespace RE50 {
namespace {

// A texture that records every draw it is asked for.
class TRecordingTexture : public TTexture {
 public:
  // The log is held by reference, so it must outlive the texture; the default 10x6 size is what
  // the bounds test measures.
  TRecordingTexture(std::string name, std::vector<std::pair<std::string, TDrawSpec>>& log,
                    uint32_t width = 10, uint32_t height = 6)
      : name_(std::move(name)), log_(log), width_(width), height_(height) {}

  uint32_t GetWidth() override { return width_; }
  uint32_t GetHeight() override { return height_; }
  TString GetName() const override { return name_.c_str(); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() const override { return false; }
  bool GetTexCoordRect(TTexCoordRect&, bool&) override { return false; }
  TGfxTexture* GetDeviceTexture() override { return nullptr; }
  // Refuses pixel access, so the hit tests here pass threshold -1, which tests the box only.
  bool Lock(uint32_t*&, int32_t&, int32_t) override { return false; }
  void Unlock() override {}
  // Records the fully composed spec, which is how the tests see both the draw order and what a
  // child inherited.
  void Draw(const TDrawSpec& spec) override { log_.emplace_back(name_, spec); }

 private:
  std::string name_;
  std::vector<std::pair<std::string, TDrawSpec>>& log_;
  uint32_t width_;
  uint32_t height_;
};

class SpriteTest : public ::testing::Test {
 protected:
  // Every texture made here appends to the fixture's shared log.
  std::shared_ptr<TSprite> Make(const std::string& name, int32_t layer) {
    return TSprite::Create(layer, std::make_shared<TRecordingTexture>(name, drawn));
  }
  // Keeps only the names, in the order the draws happened.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const auto& [name, spec] : drawn) names.push_back(name);
    return names;
  }

  std::vector<std::pair<std::string, TDrawSpec>> drawn;
};

// Negative layers draw before their parent and the rest after, in ascending order; equal layers
// keep insertion order, so "0" comes before "0 second". Depth 0 draws the root alone, 1 adds its
// children and -1 has no limit.
TEST_F(SpriteTest, ChildrenDrawByLayerAroundTheParentAndDepthLimitsTheWalk) {
  std::shared_ptr<TSprite> root = Make("root", 0);
  std::shared_ptr<TSprite> a = Make("3", 3);
  root->AddChild(a, false);
  root->AddChild(Make("-1", -1), false);
  root->AddChild(Make("0", 0), false);
  root->AddChild(Make("-2", -2), false);
  root->AddChild(Make("0 second", 0), false);
  std::shared_ptr<TSprite> grandchild = Make("grandchild", 0);
  a->AddChild(grandchild, false);

  struct TCase {
    int32_t depth;
    std::vector<std::string> order;
  };
  const std::vector<TCase> cases = {
      {0, {"root"}},
      {1, {"-2", "-1", "root", "0", "0 second", "3"}},
      {-1, {"-2", "-1", "root", "0", "0 second", "3", "grandchild"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.depth);
    drawn.clear();
    root->Draw(TDrawSpec(), c.depth);
    EXPECT_EQ(Order(), c.order);
  }

  // A layer change re-sorts, unless told not to.
  a->SetLayer(-5, false);
  drawn.clear();
  root->Draw(TDrawSpec(), 1);
  // At layer -5, "3" now sorts ahead of "-2".
  EXPECT_EQ(Order(), (std::vector<std::string>{"3", "-2", "-1", "root", "0", "0 second"}));
  // Left unsorted, the walk stops at the first child of layer 0 or more.
  a->SetLayer(10, true);
  drawn.clear();
  root->Draw(TDrawSpec(), 1);
  // The list still reads [3, -2, -1, 0, 0 second]; "3" now has layer 10, so the root is drawn
  // before it and the rest follow in stored order.
  EXPECT_EQ(Order(), (std::vector<std::string>{"root", "3", "-2", "-1", "0", "0 second"}));
  // Restores the sorted order so that "3" is last again for the visibility check.
  root->SortChildren();

  // An invisible sprite hides its subtree.
  a->SetVisible(false);
  drawn.clear();
  root->Draw(TDrawSpec(), -1);
  // Both "3" and its grandchild are gone.
  EXPECT_EQ(Order(), (std::vector<std::string>{"-2", "-1", "root", "0", "0 second"}));
}

TEST_F(SpriteTest, ChildrenComposeTransformAlphaFlagsAndBlendModeWithTheParent) {
  struct TCase {
    const char* label;
    int32_t parentFlags, childFlags, expectedFlags;
    int32_t parentBlend, childBlend, expectedBlend;
  };
  // Bit 1 toggles (1 with 1 gives 0), bit 2 is passed down from the parent, bit 4 is dropped, and
  // a child's own bit 8 survives (1 with 8 gives 9). A blend mode of -1 takes the parent's.
  const std::vector<TCase> cases = {
      {"mirror bits toggle", 1, 1, 0, -1, -1, -1},
      {"vertical passes on", 2, 0, 2, -1, -1, -1},
      {"source rectangle stays the parent's", 4, 0, 0, -1, -1, -1},
      {"child keeps its own other bits", 1, 8, 9, -1, -1, -1},
      {"unset blend inherits", 0, 0, 0, 2, -1, 2},
      {"set blend stays", 0, 0, 0, 2, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::shared_ptr<TSprite> parent = Make("parent", 0);
    std::shared_ptr<TSprite> child = Make("child", 1);
    parent->AddChild(child, false);
    parent->GetDrawSpec().flags = c.parentFlags;
    parent->GetDrawSpec().blendMode = c.parentBlend;
    parent->GetDrawSpec().alpha = 0.5f;
    parent->GetDrawSpec().transform.rows[2] = TVec3(100, 50, 1);
    parent->GetDrawSpec().colour = TColor(1, 0, 0, 1);
    child->GetDrawSpec().flags = c.childFlags;
    child->GetDrawSpec().blendMode = c.childBlend;
    child->GetDrawSpec().alpha = 0.5f;
    child->GetDrawSpec().transform.Scale(2.0f);
    child->GetDrawSpec().transform.rows[2] = TVec3(10, 0, 1);
    drawn.clear();
    parent->Draw(TDrawSpec(), -1);
    ASSERT_EQ(drawn.size(), 2u);
    const TDrawSpec& spec = drawn[1].second;
    EXPECT_EQ(spec.flags, c.expectedFlags);
    EXPECT_EQ(spec.blendMode, c.expectedBlend);
    // Alpha multiplies: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(spec.alpha, 0.25f);
    // The child's transform first, then the parent's.
    const TVec2 at = TMat3::TransformPoint(TVec2(1, 1), spec.transform);
    // (1, 1) scales by 2 to (2, 2), the child's offset gives (12, 2), and the parent's gives (112,
    // 52).
    EXPECT_FLOAT_EQ(at.x, 112.0f);
    EXPECT_FLOAT_EQ(at.y, 52.0f);
    // Colour is not inherited.
    EXPECT_FLOAT_EQ(spec.colour.g, 1.0f);
  }
}

TEST_F(SpriteTest, AddingRemovingAndReparentingKeepParentsRight) {
  std::shared_ptr<TSprite> first = Make("first", 0);
  std::shared_ptr<TSprite> second = Make("second", 0);
  std::shared_ptr<TSprite> child = Make("child", 0);
  first->AddChild(child, false);
  // Adding the same child twice leaves one entry.
  first->AddChild(child, false);
  EXPECT_EQ(first->Children().Size(), 1u);
  // Adding to another parent takes the child out of the first.
  second->AddChild(child, false);
  EXPECT_EQ(first->Children().Size(), 0u);
  EXPECT_EQ(child->GetParent(), second.get());
  // Fails because child is no longer first's.
  EXPECT_FALSE(first->RemoveChild(child));
  second.reset();
  // The dead parent leaves no dangling pointer behind.
  EXPECT_EQ(child->GetParent(), nullptr);
}

TEST_F(SpriteTest, BoundsUniteChildrenAndHitTestsStopAtTheEdges) {
  std::shared_ptr<TSprite> empty = TSprite::Create(0, nullptr);
  const TRect none = empty->GetBounds(TDrawSpec(), -1);
  // With no image, the bounds are an inverted rectangle that any real box would widen.
  EXPECT_EQ(none, TRect(10000000, 10000000, -10000000, -10000000));
  EXPECT_FALSE(empty->HitTest(TPoint(0, 0), TDrawSpec(), -1, -1));

  // A 10x6 image centred on (20, 30); an invisible child still widens it.
  std::shared_ptr<TSprite> root = Make("root", 0);
  root->GetDrawSpec().transform.rows[2] = TVec3(20, 30, 1);
  std::shared_ptr<TSprite> child = Make("child", 0);
  child->GetDrawSpec().transform.rows[2] = TVec3(100, 0, 1);
  child->SetVisible(false);
  root->AddChild(child, false);
  // Half of 10x6 around (20, 30) gives 15..25 by 27..33; depth 0 leaves out the child, while -1
  // reaches its right edge at 100 + 20 + 5 = 125.
  EXPECT_EQ(root->GetBounds(TDrawSpec(), 0), TRect(15, 27, 25, 33));
  EXPECT_EQ(root->GetBounds(TDrawSpec(), -1), TRect(15, 27, 125, 33));

  struct TCase {
    TPoint point;
    bool hit;
  };
  // The left and top edges are inside and the right and bottom edges outside, so (25, 30) and (20,
  // 33) miss.
  for (const TCase& c : std::vector<TCase>{{{15, 27}, true}, {{24, 32}, true}, {{25, 30}, false},
                                           {{20, 33}, false}, {{14, 30}, false}}) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(root->HitTest(c.point, TDrawSpec(), -1, 0), c.hit);
  }
  root->SetVisible(false);
  EXPECT_FALSE(root->HitTest(TPoint(20, 30), TDrawSpec(), -1, 0));
}

TEST_F(SpriteTest, TheLiveCountIsPublishedAsASetting) {
  const int32_t before = TSprite::LiveCount();
  {
    std::shared_ptr<TSprite> a = Make("a", 0);
    std::shared_ptr<TSprite> b = Make("b", 0);
    a->AddChild(b, false);
    // b is still held as a's child, so both still count.
    b.reset();
    EXPECT_EQ(GetConfig("current_sprite_count", "").ToInt(), before + 2);
  }
  // Leaving the scope frees a, and with it b.
  EXPECT_EQ(GetConfig("current_sprite_count", "").ToInt(), before);
}

}  // namespace
}  // namespace RE50
