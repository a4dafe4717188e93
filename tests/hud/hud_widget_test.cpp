// The HUD's widget base, part-shown pictures and fill meters through the
// engine's own start-up, on the recording device.
#include <memory>
#include <string>

#include "core/render/texture.h"
#include "core/sprite/sprite.h"
#include "game/hud/fill_meter.h"
#include "game/hud/perc_image.h"
#include "game/hud/widget.h"
#include "game/session/app_state.h"
#include "game/ui/game_message.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Writes a 12x40 gauge, a 20x50 fill and a 30x60 background before the engine starts, so Make can
// load them by name.
class HudWidgetTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    // The blue value equals the row number, so each row differs from the others.
    WritePng(AssetsFolder() / "gauge.png", 12, 40, [](int32_t, int32_t y) { return 0xff000000u | static_cast<uint32_t>(y); });
    WritePng(AssetsFolder() / "fill.png", 20, 50, [](int32_t, int32_t) { return 0xffffffffu; });
    WritePng(AssetsFolder() / "back.png", 30, 60, [](int32_t, int32_t) { return 0xff202020u; });
  }
  void TearDown() override {
    // gAppActive is global and some tests clear it, so it is set back here before later tests run.
    gAppActive = true;
    WidgetTest::TearDown();
  }

  TPercImage* MakeGauge() { return Make<TPercImage>("image='gauge.png'"); }
};

TEST_F(HudWidgetTest, AWidgetNamesItselfAfterItsTypeAndShowsAndHidesAsOne) {
  TWidget* widget = Make<TWidget>("name='bar', bg='back.png'");
  // The name field 'bar' is not kept, and the widget takes its type's name.
  EXPECT_STREQ(widget->GetName().CStr(), "WIDGET");
  ASSERT_EQ(widget->GetChildren().Size(), 1u);
  // bg adds one child picture with back.png's width of 30. Without bg, as the last line shows,
  // there are no children.
  EXPECT_EQ(WindowsIn(widget->GetChildren()).front()->GetWidth(), 30);
  widget->SetShown(false);
  // SetShown clears or sets kEnabled and kVisible together.
  EXPECT_EQ(widget->GetFlags() & (kEnabled | kVisible), 0u);
  widget->SetShown(true);
  EXPECT_EQ(widget->GetFlags() & (kEnabled | kVisible), kEnabled | kVisible);
  EXPECT_EQ(Make<TWidget>("name='plain'")->GetChildren().Size(), 0u);
}

TEST_F(HudWidgetTest, SetFillVShowsTheLowerPartOfThePictureAtTheTop) {
  struct TCase {
    int32_t amount, maximum;
    TRect rect;
    int32_t offsetY;
  };
  // Example {1, 4}: 40 * 1 / 4 = 10 rows show, so the rect's top is 40 - 10 = 30 and an offset of
  // -30 lifts those rows to the top. Amounts are kept between 0 and the maximum, and a maximum of
  // 0 or less shows nothing.
  const TCase cases[] = {
      {1, 4, TRect(0, 30, 12, 40), -30},
      {4, 4, TRect(0, 0, 12, 40), 0},
      {0, 4, TRect(0, 40, 12, 40), -40},
      {9, 4, TRect(0, 0, 12, 40), 0},     // more than full stays full
      {-3, 4, TRect(0, 40, 12, 40), -40}, // below empty stays empty
      {5, 0, TRect(0, 40, 12, 40), -40},  // no maximum: nothing filled
      {5, -2, TRect(0, 40, 12, 40), -40},
  };
  for (const TCase& c : cases) {
    TPercImage* gauge = MakeGauge();
    // Rebuilding first clears the dirty flag, so the true result afterwards proves that SetFillV
    // set it.
    gauge->Rebuild();
    ASSERT_FALSE(gauge->IsDirty());
    gauge->SetFillV(c.amount, c.maximum);
    EXPECT_TRUE(gauge->GetSourceRect() == c.rect) << c.amount << "/" << c.maximum;
    EXPECT_EQ(gauge->GetOffset().y, c.offsetY) << c.amount << "/" << c.maximum;
    EXPECT_TRUE(gauge->IsDirty());
  }
}

TEST_F(HudWidgetTest, APercImageRebuildsOnlyWhenSomethingChanged) {
  TPercImage* gauge = MakeGauge();
  EXPECT_TRUE(gauge->IsDirty());
  EXPECT_EQ(gauge->GetImageWidth(), 12);
  EXPECT_EQ(gauge->GetImageHeight(), 40);
  EXPECT_TRUE(gauge->GetSourceRect() == TRect(0, 0, 12, 40));
  // The first tick finds the gauge dirty, builds a render target and sizes the widget to the
  // picture.
  gauge->OnTaskAnimate();
  const std::shared_ptr<TTexture> first = gauge->GetTexture();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsRenderTarget());
  EXPECT_EQ(gauge->GetWidth(), 12);
  EXPECT_EQ(gauge->GetHeight(), 40);

  // The same rectangle again: nothing to do.
  gauge->SetSourceRect(TRect(0, 0, 12, 40));
  EXPECT_FALSE(gauge->IsDirty());
  gauge->OnTaskAnimate();
  EXPECT_EQ(gauge->GetTexture(), first);

  gauge->SetSourceRect(TRect(0, 10, 12, 40));
  gauge->OnTaskAnimate();
  const std::shared_ptr<TTexture> second = gauge->GetTexture();
  EXPECT_NE(second, first);

  // An interruption of play (a full-screen switch) rebuilds on the next tick.
  ++gInterruptCount;
  gauge->OnTaskAnimate();
  EXPECT_NE(gauge->GetTexture(), second);
  const std::shared_ptr<TTexture> third = gauge->GetTexture();
  gauge->OnTaskAnimate();
  EXPECT_EQ(gauge->GetTexture(), third);

  // While the game is inactive every tick rebuilds, and the old target goes.
  gAppActive = false;
  std::weak_ptr<TTexture> old = third;
  gauge->OnTaskAnimate();
  EXPECT_NE(gauge->GetTexture(), third);
  // The old target is still alive only because third holds a strong reference to it.
  EXPECT_FALSE(old.expired());  // still held here
}

TEST_F(HudWidgetTest, EachRebuildReleasesTheTargetItReplaces) {
  TPercImage* gauge = MakeGauge();
  // No strong reference is kept here, so each rebuild frees the target it replaces, as the expired
  // weak pointer shows.
  gAppActive = false;
  gauge->OnTaskAnimate();
  std::weak_ptr<TTexture> old = gauge->GetTexture();
  for (int i = 0; i < 5; ++i) {
    gauge->OnTaskAnimate();
  }
  EXPECT_TRUE(old.expired());
}

TEST_F(HudWidgetTest, APercImageWithoutAPictureBuildsNothing) {
  // With no picture the gauge is never dirty and builds no texture. SetFillV leaves an all-zero
  // rectangle.
  TPercImage* empty = Make<TPercImage>("w=10, h=10");
  empty->OnTaskAnimate();
  EXPECT_FALSE(empty->IsDirty());
  EXPECT_EQ(empty->GetTexture(), nullptr);
  empty->SetFillV(1, 2);
  EXPECT_TRUE(empty->GetSourceRect() == TRect(0, 0, 0, 0));
}

TEST_F(HudWidgetTest, AFillMeterReadsItsLayersAndTintsByTheAmount) {
  TWidgetFillMeter* meter = Make<TWidgetFillMeter>(
      "w=40, h=60, meterY1=0, meterY2=50.7, layers={bg='back.png', fill='fill.png', fillbg='fill.png'}");
  // meterY2 of 50.7 is truncated to 50.
  EXPECT_EQ(meter->GetMeterY2(), 50);
  EXPECT_NE(meter->GetLayerDrawable(TWidgetFillMeter::kBackground), nullptr);
  const std::shared_ptr<TTexture>& target = meter->GetLayerDrawable(TWidgetFillMeter::kFill);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsRenderTarget());
  // The fill target takes fill.png's size, 20x50.
  EXPECT_EQ(target->GetWidth(), 20u);
  EXPECT_EQ(target->GetHeight(), 50u);
  EXPECT_NE(meter->GetLayerDrawable(TWidgetFillMeter::kFillBackground), nullptr);
  EXPECT_EQ(meter->GetLayerDrawable(TWidgetFillMeter::kForeground), nullptr);
  // Row 2 of the transform holds the sprite's placement inside the meter.
  const TVec3 place = meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().transform.rows[2];
  EXPECT_EQ(place.x, 20.0f);
  EXPECT_EQ(place.y, 30.0f);

  struct TCase {
    int32_t amount, maximum;
    float red, green;
  };
  // At or above half the tint is green and below half it is red. A zero maximum is red even when
  // the amount is 90000.
  const TCase cases[] = {{90000, 90000, 0, 1}, {45000, 90000, 0, 1}, {44999, 90000, 1, 0}, {5, 0, 1, 0}, {90000, 0, 1, 0}};
  for (const TCase& c : cases) {
    meter->SetFill(c.amount, c.maximum);
    const TColor colour = meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour;
    EXPECT_EQ(colour.r, c.red) << c.amount << "/" << c.maximum;
    EXPECT_EQ(colour.g, c.green) << c.amount << "/" << c.maximum;
  }
  // Draws a frame with all layers in place.
  Frame();
}

TEST_F(HudWidgetTest, AFillMeterWithoutLayersDrawsNothing) {
  TWidgetFillMeter* meter = Make<TWidgetFillMeter>("w=40, h=60");
  // Each layer sprite is null when no layers are given. SetFill and the frame after it must still
  // go through.
  for (int32_t layer = 0; layer < TWidgetFillMeter::kLayerCount; ++layer) {
    EXPECT_EQ(meter->GetLayerSprite(layer), nullptr);
  }
  meter->SetFill(10, 20);
  Frame();
}

TEST_F(HudWidgetTest, FillMessagesReachTheWidgetsThroughDelivery) {
  TWidgetFillMeter* meter =
      Make<TWidgetFillMeter>("w=40, h=60, meterY2=50, layers={fill='fill.png'}");
  TWindow* inner = Make<TWindow>("w=5, h=5", meter);
  // The message goes to a child window and bubbles up to the meter.
  SendGeneralMsg(inner, "set-fill", 90000, 90000);  // to a descendant: bubbles up to the meter
  EXPECT_EQ(meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour.g, 1.0f);
  SendGeneralMsg(meter, "set-fill", 44999, 90000);
  EXPECT_EQ(meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour.r, 1.0f);

  TPercImage* gauge = MakeGauge();
  SendGeneralMsg(gauge, "set-fill-v", 1, 4);
  EXPECT_TRUE(gauge->GetSourceRect() == TRect(0, 30, 12, 40));
  // Reported as not taken: the same message goes on to the gauge's parents.
  TGeneralMsg message;
  message.text = "set-fill-v";
  EXPECT_FALSE(gauge->OnMessage(&message));
  message.text = "set-fill";
  EXPECT_TRUE(meter->OnMessage(&message));
  message.text = "set-score";
  EXPECT_FALSE(meter->OnMessage(&message));
}

}  // namespace
}  // namespace RE50
