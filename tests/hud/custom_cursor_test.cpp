// The game's own pointer as an overlay window of the engine's window
// manager, on the recording device: tilt and wobble by the mouse's speed,
// the "do" animation, missing pictures and the mouse leaving the window.
#include <memory>
#include <string>

#include "core/platform/event.h"
#include "core/sprite/sprite.h"
#include "core/ui/window_manager.h"
#include "game/hud/custom_cursor.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// A pointer animation with the named timelines, one frame each.
std::string PointerAnimation(const std::string& image, const std::vector<std::string>& timelines) {
  std::string xml = "<anim><img name='" + image + "' w='16' h='16'/><framelist><frame x='0' y='0' w='16' h='16'/>"
                    "</framelist>";
  for (const std::string& name : timelines) {
    xml += "<timeline name='" + name + "' frametime='40' totaltime='400'><keyframe frame='1'/></timeline>";
  }
  return xml + "</anim>";
}

class CustomCursorTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    WritePng(AssetsFolder() / "cursor" / "pointer.png", 16, 16, [](int32_t, int32_t) { return 0xffffffffu; });
    WritePng(AssetsFolder() / "cursor" / "blank.png", 4, 4, [](int32_t, int32_t) { return 0u; });
    WritePng(AssetsFolder() / "cursor" / "hammer.png", 8, 8, [](int32_t, int32_t) { return 0xff808080u; });
    WriteFile(AssetsFolder() / "cursor" / "animatedcustomcursor.xml",
              PointerAnimation("cursor/pointer.png", {"main", "do", "wobble", "left", "right"}));
    WriteFile(AssetsFolder() / "cursor" / "claw.xml", PointerAnimation("cursor/pointer.png", {"main"}));
  }
  void TearDown() override {
    if (cursor_ != nullptr) {
      Manager().RemoveOverlayWindow(cursor_);
      delete cursor_;
    }
    WidgetTest::TearDown();
  }

  TCustomCursor& Cursor() {
    if (cursor_ == nullptr) {
      cursor_ = new TCustomCursor();
      SetCustomCursor(cursor_);
      Manager().AddOverlayWindow(cursor_);
      cursor_->SetCursorImage("", TPoint(0, 0));
    }
    return *cursor_;
  }
  // A move to the point, then a frame.
  void MoveTo(int32_t x, int32_t y) {
    Send(kEventMouseMove, x, y);
    Frame();
  }

  TCustomCursor* cursor_ = nullptr;
};

TEST_F(CustomCursorTest, TheDefaultPointerCoversTheScreenAndBlanksTheSystemPointer) {
  TCustomCursor& cursor = Cursor();
  EXPECT_EQ(GetCustomCursor(), &cursor);
  EXPECT_EQ(cursor.GetWidth(), kScreenWidth);
  EXPECT_EQ(cursor.GetHeight(), kScreenHeight);
  EXPECT_TRUE(cursor.IsAnimated());
  EXPECT_TRUE(cursor.HasPointerImage());
  EXPECT_TRUE(cursor.IsSystemPointerBlank());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "main");
}

TEST_F(CustomCursorTest, FastSidewaysMovesTiltAndSlowOnesWobbleOnce) {
  TCustomCursor& cursor = Cursor();
  MoveTo(100, 100);  // the first move comes from (0, 0): a tilt and its wobble
  MoveTo(100, 100);
  ASSERT_FALSE(cursor.IsMoving());
  cursor.SetCursorImage("", TPoint(0, 0));
  MoveTo(100, 120);  // 20 px down: s = 400
  EXPECT_FALSE(cursor.IsMoving());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "main");
  MoveTo(140, 120);  // 40 px right: s = 1600
  EXPECT_TRUE(cursor.IsMoving());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "right");
  MoveTo(100, 120);
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "left");
  MoveTo(103, 120);  // 3 px: the pointer rights itself
  EXPECT_FALSE(cursor.IsMoving());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "wobble");
  cursor.SetCursorImage("", TPoint(0, 0));  // "main" again, to see whether anything more plays
  MoveTo(103, 120);
  MoveTo(104, 120);
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "main") << "still frames play nothing more";
}

TEST_F(CustomCursorTest, UseAnimationAndTheWayBackToTheDefault) {
  TCustomCursor& cursor = Cursor();
  cursor.PlayUse();
  EXPECT_TRUE(cursor.IsPlayingDo());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "do");
  cursor.UpdateCursor();  // "do" still playing: nothing happens
  EXPECT_TRUE(cursor.IsPlayingDo());

  // A pointer without "do" gives way to the default at once.
  cursor.SetCursorImage("cursor/claw", TPoint(2, 2));
  EXPECT_TRUE(cursor.IsAnimated());
  cursor.PlayUse();
  EXPECT_FALSE(cursor.IsPlayingDo());
  EXPECT_STREQ(cursor.GetPlayingAnimation().CStr(), "main");
  EXPECT_TRUE(cursor.IsAnimated());

  // A plain picture as the pointer, with its hot spot as the offset.
  cursor.SetCursorImage("cursor/hammer", TPoint(3, 4));
  EXPECT_FALSE(cursor.IsAnimated());
  ASSERT_TRUE(cursor.HasPointerImage());
  const TDrawSpec& spec = cursor.GetSprite()->Children().Items().front()->GetDrawSpec();
  EXPECT_EQ(spec.offset.x, 3.0f);
  EXPECT_EQ(spec.offset.y, 4.0f);
  EXPECT_TRUE(cursor.IsSystemPointerBlank());
}

TEST_F(CustomCursorTest, AMissingPictureKeepsTheSystemArrow) {
  TCustomCursor& cursor = Cursor();
  cursor.SetCursorImage("cursor/no_such_pointer", TPoint(0, 0));
  EXPECT_FALSE(cursor.HasPointerImage());
  EXPECT_FALSE(cursor.IsSystemPointerBlank());
  cursor.SetCursorImage("", TPoint(0, 0));
  EXPECT_TRUE(cursor.IsSystemPointerBlank());
  cursor.SetCursorSprite(nullptr, TPoint(1, 1));
  EXPECT_FALSE(cursor.IsSystemPointerBlank());
}

TEST_F(CustomCursorTest, LeavingTheWindowHidesThePointerUntilTheNextMove) {
  TCustomCursor& cursor = Cursor();
  EXPECT_TRUE(cursor.IsOutside()) << "nothing drawn before the mouse has come";
  MoveTo(200, 150);
  EXPECT_FALSE(cursor.IsOutside());
  Send(kEventMouseLeave, 0, 0);
  EXPECT_TRUE(cursor.IsOutside());
  Frame();
  MoveTo(210, 150);
  EXPECT_FALSE(cursor.IsOutside());
}

// Off the picture (over the black bars beside it on a wide display) ours
// cannot be drawn: the system pointer shows there, and ours again when the
// mouse comes back.
TEST_F(CustomCursorTest, OverTheBarsBesideThePictureTheSystemPointerShows) {
  TCustomCursor& cursor = Cursor();
  MoveTo(200, 150);
  ASSERT_TRUE(cursor.IsSystemPointerBlank());
  for (const TPoint bar : {TPoint(-30, 150), TPoint(200, 640), TPoint(830, 10)}) {
    SCOPED_TRACE(bar.x);
    MoveTo(bar.x, bar.y);
    EXPECT_TRUE(cursor.IsOutside());
    EXPECT_FALSE(cursor.IsSystemPointerBlank());
    MoveTo(790, 590);
    EXPECT_FALSE(cursor.IsOutside());
    EXPECT_TRUE(cursor.IsSystemPointerBlank());
  }
}

}  // namespace
}  // namespace RE50
