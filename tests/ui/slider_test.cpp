// The slider through the engine's own start-up: clamping, orientation from
// the style, the silent first value, paging or jumping to a click, dragging
// past the ends and a slider placed away from its parent's corner.
#include <string>
#include <vector>

#include "core/render/texture.h"
#include "core/ui/image.h"
#include "core/ui/slider.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

class SliderTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    const auto plain = [](uint32_t argb) { return [argb](int32_t, int32_t) { return argb; }; };
    WritePng(AssetsFolder() / "rail_top.png", 10, 6, plain(0xff808080u));
    WritePng(AssetsFolder() / "rail_mid.png", 10, 4, plain(0xff606060u));
    WritePng(AssetsFolder() / "rail_bot.png", 10, 6, plain(0xff808080u));
    WritePng(AssetsFolder() / "thumb.png", 20, 20, plain(0xffc04040u));
    WritePng(AssetsFolder() / "thumb_roll.png", 20, 20, plain(0xffff6060u));
  }

  static std::string Pictures() {
    return "railtop='rail_top.png', railmid='rail_mid.png', railbot='rail_bot.png', "
           "sliderimage='thumb.png', sliderrollimage='thumb_roll.png'";
  }
  // A slider named "vol" under a recording parent that journals its messages.
  TSlider* Slider(const std::string& fields) {
    listener_ = AddRec(&Screen(), "listener", TRect(0, 0, 800, 600));
    listener_->answers["OnMessage"] = true;
    return Make<TSlider>("name='vol', " + Pictures() + ", " + fields, listener_);
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> seen;
    for (const std::string& line : Journal()) {
      if (line.rfind("listener OnMessage ", 0) == 0) {
        seen.push_back(line.substr(19));
      }
    }
    return seen;
  }

  TRecWindow* listener_ = nullptr;
};

using Lines = std::vector<std::string>;

// The thumb is 20 pixels wide, so on a 200-pixel rail it travels 180: value 1 puts its left edge
// at 180 and value 0 at 0.
TEST_F(SliderTest, ValuesAreClampedAndPlaceTheThumb) {
  // Width 200 against height 20 makes the slider horizontal, since no hslider field is given.
  TSlider* slider = Slider("w=200, h=20");
  ASSERT_TRUE(slider->IsHorizontal());
  // Clearing here keeps the messages of the slider's creation out of what Messages() reads below.
  Journal().clear();
  slider->SetValue(1.7f, false);
  EXPECT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(slider->GetThumb()->GetRect().left, 200 - 20);
  slider->SetValue(-0.2f, false);
  EXPECT_EQ(slider->GetValue(), 0.0f);
  EXPECT_EQ(slider->GetThumb()->GetRect().left, 0);
  // Each of the two SetValue calls reaches the listener as one "9" message, although both pass
  // false and both values had to be clamped.
  EXPECT_EQ(Messages(), (Lines{"9:vol", "9:vol"}));
}

TEST_F(SliderTest, OrientationComesFromHsliderOrTheShape) {
  struct TCase {
    const char* fields;
    bool horizontal;
    TRect rect;
  };
  // With no hslider field the longer side picks the orientation; hslider overrides the shape, and
  // the slider then keeps the length of its width or height and shrinks across to 20.
  const TCase cases[] = {
      {"w=200, h=20", true, TRect(0, 0, 200, 20)},
      {"w=20, h=200", false, TRect(0, 0, 20, 200)},
      {"w=20, h=200, hslider=true", true, TRect(0, 0, 20, 20)},
      {"w=200, h=20, hslider=false", false, TRect(0, 0, 20, 20)},
  };
  for (const TCase& c : cases) {
    TSlider* slider = Slider(c.fields);
    EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.fields;
    // The length stays; across, the slider takes the thumb's thickness.
    EXPECT_EQ(Describe(slider->GetRect()), Describe(c.rect)) << c.fields;
  }
}

// Value 0.5 puts the thumb at 0.5 * 180 = 90. No message follows, not even after a frame, so the
// style's value does not count as a change.
TEST_F(SliderTest, TheStylesValueIsSetSilently) {
  Journal().clear();
  TSlider* slider = Slider("w=200, h=20, value=0.5");
  EXPECT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(slider->GetThumb()->GetRect().left, 90);
  Frame();
  EXPECT_TRUE(Messages().empty());
}

// With value 0.5 the thumb covers x 90 to 110. A press at 10 lies before it and answers "11", a
// press at 190 lies after it and answers "12". Neither press moves the value or starts a drag.
TEST_F(SliderTest, ARailClickPagesWithoutMoving) {
  TSlider* slider = Slider("w=200, h=20, value=0.5");
  Journal().clear();
  EXPECT_TRUE(slider->OnMouseDown(TPoint(10, 10)));
  EXPECT_TRUE(slider->OnMouseDown(TPoint(190, 10)));
  EXPECT_EQ(Messages(), (Lines{"11:vol", "12:vol"}));
  EXPECT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(slider->GetThumb()->GetRect().left, 90);
  EXPECT_FALSE(slider->IsDragging());
}

// A jumping slider: a click on the rail takes the thumb there, as a drag
// would, and a drag from there goes on.
TEST_F(SliderTest, AJumpingSliderTakesTheThumbToTheClick) {
  // The slider's left edge is at screen x 200, so the press at 240 lands 40 pixels in. The move to
  // 360 is 160 pixels in. The values 0.2 and 0.8 are 40 and 160 of the slider's 200 pixels.
  TSlider* slider = Slider("x=200, y=100, w=200, h=20, value=0.5, jump=true");
  Journal().clear();
  Send(kEventLeftDown, 200 + 40, 110);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.2f);
  EXPECT_TRUE(slider->IsDragging());
  Send(kEventMouseMove, 200 + 160, 110);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.8f);
  Send(kEventLeftUp, 200 + 160, 110);
  // The jump and the move each report "9", and the release reports "10".
  EXPECT_EQ(Messages(), (Lines{"9:vol", "9:vol", "10:vol"}));
}

// A press at (5, 5) falls on the thumb at value 0, so it starts a drag.
TEST_F(SliderTest, DraggingPastTheEndsKeepsReporting) {
  TSlider* slider = Slider("w=200, h=20");
  Journal().clear();
  ASSERT_TRUE(slider->OnMouseDown(TPoint(5, 5)));
  // Pointer positions past either end clamp the value to 0 or 1 rather than being refused.
  EXPECT_TRUE(slider->OnMouseMove(TPoint(-50, 5)));
  EXPECT_EQ(slider->GetValue(), 0.0f);
  EXPECT_TRUE(slider->OnMouseMove(TPoint(500, 5)));
  EXPECT_EQ(slider->GetValue(), 1.0f);
  // This move leaves the value at 1, yet it is still answered true and still journals a "9".
  EXPECT_TRUE(slider->OnMouseMove(TPoint(900, 5)));
  EXPECT_TRUE(slider->OnMouseUp(TPoint(900, 5)));
  EXPECT_EQ(Messages(), (Lines{"9:vol", "9:vol", "9:vol", "10:vol"}));
  EXPECT_FALSE(slider->OnMouseMove(TPoint(50, 5))) << "no drag after the release";
}

// Moving the slider away from the parent's corner tests that the drag converts screen positions to
// the slider's own coordinates before it computes a value.
TEST_F(SliderTest, ASliderAwayFromTheCornerDragsToTheRightValue) {
  TSlider* slider = Slider("x=200, y=100, w=200, h=20");
  // (10, 10) is the middle of the 20x20 thumb at value 0, given in slider coordinates.
  const TPoint thumb = slider->LocalToScreen(TPoint(10, 10));
  Journal().clear();
  Send(kEventLeftDown, thumb.x, thumb.y);
  ASSERT_TRUE(slider->IsDragging());
  // Screen x 300 is slider x 100. Grabbed at its middle, the thumb then has its left edge at 90,
  // and 90 / 180 = 0.5.
  Send(kEventMouseMove, 200 + 100, thumb.y);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  // During the drag the thumb shows the roll picture instead of thumb.png.
  EXPECT_EQ(slider->GetThumb()->GetTexture()->GetName().CStr(), std::string("thumb_roll.png"));
  Send(kEventLeftUp, 200 + 100, thumb.y);
  EXPECT_EQ(Messages(), (Lines{"9:vol", "10:vol"}));
}

// DragValue(along, length, current): with length 200, 50 gives 50 / 200 = 0.25. With length 0 it
// returns the current 0.75 whatever along is, even a negative one, so there is never a division by
// zero.
TEST_F(SliderTest, ASliderOfNoLengthKeepsItsValue) {
  const struct {
    int32_t along;
    int32_t length;
    float value;
  } cases[] = {{50, 200, 0.25f}, {50, 0, 0.75f}, {-5, 0, 0.75f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(TSlider::DragValue(c.along, c.length, 0.75f), c.value) << c.length;
  }
}

// The three rail pictures and the thumb account for four textured draws.
TEST_F(SliderTest, TheRailDrawsThreePiecesAndTheThumb) {
  Slider("w=200, h=20");
  // The recorded calls are cleared first, so only the draws of the next frame are counted.
  Device().ClearCalls();
  Frame();
  size_t textured = 0;
  for (const TRecordedDraw& draw : Device().Draws()) {
    textured += draw.texture != nullptr ? 1 : 0;
  }
  EXPECT_EQ(textured, 4u);
}

}  // namespace
}  // namespace RE50
