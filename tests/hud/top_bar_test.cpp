// The top bar through the engine's own start-up, on the recording device:
// the time and its gauge, the freeze, lives, the component counters and the
// tooltips with their sound.
#include <memory>
#include <string>

#include "core/ui/image.h"
#include "core/ui/text_widget.h"
#include "game/audio/sound_table.h"
#include "game/hud/perc_image.h"
#include "game/hud/top_bar.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"
#include "tests/sound/sound_test_support.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Writes the fluid and tooltip pictures, the tooltip strings and a short tone with its sound table
// entry before the engine starts.
class TopBarTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    WritePng(AssetsFolder() / "fluid.png", 10, 50, [](int32_t, int32_t) { return 0xff00ff00u; });
    WritePng(AssetsFolder() / "widgets" / "topbar" / "tooltip-l.png", 80, 20, [](int32_t, int32_t) { return 0xffffffffu; });
    WritePng(AssetsFolder() / "widgets" / "topbar" / "tooltip-r.png", 80, 20, [](int32_t, int32_t) { return 0xffffffffu; });
    WriteFile(AssetsFolder() / "strings.xml",
              StringsSheet({{"tooltip-score", "Your score"}, {"tooltip-timer", "Time left"}}));
    ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "sfx" / "tip.ogg", 22050, 1, 2205, 0.3f));
    // Maps the sound id TOOLTIP to the tone, which the bar plays when a tooltip first shows.
    WriteFile(AssetsFolder() / "data" / "sounddata.xml", R"(<sounds><s id="TOOLTIP"><f file="sfx/tip.ogg"/></s></sounds>)");
  }
  void TearDown() override {
    // MakeBar loads a global sound table, which is destroyed here so it doesn't reach the next
    // test.
    DestroySoundTable();
    WidgetTest::TearDown();
  }

  // A bar with the children a level script gives it.
  TWidgetTopBar* MakeBar() {
    // The table is loaded before the bar is built, so tooltip sounds can be found.
    TSoundTable::Load("data/sounddata.xml");
    // The children's names are the ones the bar looks up. PostChildrenInit is called last, so
    // every child must exist by then.
    bar = Make<TWidgetTopBar>("name='topbar', x=0, y=0, w=800, h=80");
    score = MakeText("name='scoretext', x=100, y=10, w=80, h=20, label='#0'", bar);
    time = MakeText("name='timetext', x=200, y=10, w=80, h=20, label='#0'", bar);
    lives = MakeText("name='livestext', x=20, y=10, w=40, h=20, label='#0'", bar);
    chemicals = MakeText("name='chemicaltext', x=300, y=10, w=40, h=20, label='#0'", bar);
    infinite = Make<TImage>("name='infinite-lives', x=20, y=40, w=20, h=20", bar);
    timer = Make<TWindow>("name='timer', x=600, y=0, w=60, h=60", bar);
    fluids = Make<TStateWindow>("name='fluids', w=10, h=50", timer);
    green = Make<TPercImage>("name='green', image='fluid.png'", fluids);
    red = Make<TPercImage>("name='red', image='fluid.png'", fluids);
    // The fluids start in the green state. Green and red are two pictures of which the state
    // window shows one.
    fluids->SetState("green");
    cover = Make<TPercImage>("name='cover', image='fluid.png'", timer);
    bubbleBg = Make<TAnimSprite>("name='timerbubble_bg'", timer);
    bubbles = Make<TAnimSprite>("name='bubbles'", timer);
    ice = Make<TAnimSprite>("name='ice', x=600, y=0", bar);
    Make<TImage>("name='freeze-bonus', x=700, y=0, w=20, h=20", bar);
    tooltip = Make<TImage>("name='tooltip', w=80, h=20", bar);
    tipText = MakeText("name='tiptext', w=80, h=20, label='#'", tooltip);
    TTestStyle style(L(), "");
    bar->PostChildrenInit(*style);
    return bar;
  }
  // Sends a general message to the bar, with value2 defaulting to 0.
  void Deliver(const char* name, int32_t value, int32_t value2 = 0) { SendGeneralMsg(bar, name, value, value2); }
  std::string Text(TText* text) { return text->GetText().CStr(); }
  // A window counts as shown only with both kEnabled and kVisible set.
  static bool Shown(const TWindow* window) {
    return (window->GetFlags() & (kEnabled | kVisible)) == (kEnabled | kVisible);
  }

  TWidgetTopBar* bar = nullptr;
  TText *score = nullptr, *time = nullptr, *lives = nullptr, *chemicals = nullptr, *tipText = nullptr;
  TImage *infinite = nullptr, *tooltip = nullptr;
  TWindow* timer = nullptr;
  TStateWindow* fluids = nullptr;
  TPercImage *green = nullptr, *red = nullptr, *cover = nullptr;
  TAnimSprite *bubbleBg = nullptr, *bubbles = nullptr, *ice = nullptr;
};

TEST_F(TopBarTest, TheBarNamesItselfAndShowsItsValues) {
  MakeBar();
  EXPECT_STREQ(bar->GetName().CStr(), "TOPBARWIDGET");
  Deliver("set-score", 1234);
  Deliver("set-lives", 3);
  Deliver("set-component", 0, 17);
  // Kinds outside 0 to kComponentKinds - 1, like 7 and -1, are dropped without touching any
  // counter.
  Deliver("set-component", 7, 99);   // no such kind: dropped
  Deliver("set-component", -1, 99);
  bar->OnTaskAnimate();
  EXPECT_EQ(Text(score), "1234");
  EXPECT_EQ(Text(lives), "3");
  EXPECT_EQ(Text(chemicals), "17");
  for (int32_t kind = 1; kind < TWidgetTopBar::kComponentKinds; ++kind) {
    EXPECT_EQ(bar->GetComponent(kind), 0);
  }
  EXPECT_FALSE(infinite->GetFlags() & kVisible);

  // show-lives 0 empties and hides the lives text and shows the infinite-lives image in its place.
  Deliver("show-lives", 0);
  bar->OnTaskAnimate();
  EXPECT_EQ(Text(lives), "");
  EXPECT_FALSE(lives->GetFlags() & kVisible);
  EXPECT_TRUE(infinite->GetFlags() & kVisible);
}

// A screen's first values show before any tick: a tip over the screen
// stops the bar's clock, and the bar is not to show another screen's values
// until it closes.
TEST_F(TopBarTest, ValuesShowAsTheyComeWithoutWaitingForATick) {
  MakeBar();
  // 61000 ms shows as "1:01" at once, with no tick needed.
  Deliver("set-time", 61000, 90000);
  Deliver("show-lives", 0);
  EXPECT_EQ(Text(time), "1:01");
  EXPECT_TRUE(Shown(infinite));
  // The plan screen's bar: no clock, lives counted, its own score.
  Deliver("show-time", 0);
  Deliver("show-lives", 1);
  Deliver("set-lives", 2);
  Deliver("set-score", 480);
  Deliver("set-component", 0, 12);
  EXPECT_FALSE(Shown(timer));
  EXPECT_FALSE(Shown(ice));
  EXPECT_FALSE(Shown(infinite));
  EXPECT_EQ(Text(lives), "2");
  EXPECT_EQ(Text(score), "480");
  EXPECT_EQ(Text(chemicals), "12");
}

TEST_F(TopBarTest, TheTimeAndItsGaugeTurnRedBelow45Seconds) {
  MakeBar();
  struct TCase {
    int32_t left, limit;
    const char* text;
    const char* state;
    const char* bubbleDefault;
    int32_t coverRows;  // the cover's height grows with the used part
  };
  // 45 s is the boundary: exactly 45000 stays green and anything below turns red. The bubble
  // default is empty until the first switch, then "redalert" on red and "allclear" on the way
  // back. coverRows is 0 at the full time and 48 when no time is left.
  const TCase cases[] = {
      {45000, 90000, "0:45", "green", "", 23},
      {44999, 90000, "0:44", "red", "redalert", 23},
      {30000, 90000, "0:30", "red", "redalert", 31},
      {45000, 90000, "0:45", "green", "allclear", 23},
      {61999, 90000, "1:01", "green", "allclear", 13},
      {0, 90000, "0:00", "red", "redalert", 48},
      {5000, 0, "0:05", "red", "redalert", 48},     // no limit: all used
      {-2000, 90000, "0:00", "red", "redalert", 48}, // signed: below 45 s
      {90000, 90000, "1:30", "green", "allclear", 0},
      {120000, 90000, "2:00", "green", "allclear", 0},  // kept within 0 to 1
  };
  for (const TCase& c : cases) {
    Deliver("set-time", c.left, c.limit);
    bar->OnTaskAnimate();
    const std::string at = std::to_string(c.left) + "/" + std::to_string(c.limit);
    EXPECT_EQ(Text(time), c.text) << at;
    EXPECT_STREQ(fluids->GetState().CStr(), c.state) << at;
    EXPECT_STREQ(bubbleBg->GetDefaultAnimation().CStr(), c.bubbleDefault) << at;
    // One row count splits the picture: the cover's source bottom and the visible fluid's source
    // top are the same row.
    EXPECT_EQ(cover->GetSourceRect().bottom, c.coverRows) << at;
    TPercImage* fluid = fluids->GetState() == "green" ? green : red;
    EXPECT_EQ(fluid->GetSourceRect().top, c.coverRows) << at;
    EXPECT_FALSE(cover->IsDirty()) << "rebuilt on the tick";
  }
}

TEST_F(TopBarTest, TheFreezeShowsOnlyWhileTheTimeDoes) {
  MakeBar();
  Deliver("show-time", 0);
  Deliver("time-freeze", 1);
  bar->OnTaskAnimate();
  // A freeze sent while the time is hidden is ignored.
  EXPECT_FALSE(bar->IsFrozen());
  EXPECT_FALSE(Shown(timer));
  EXPECT_FALSE(Shown(ice));

  Deliver("show-time", 1);
  Deliver("time-freeze", 1);
  // The freeze takes effect as soon as it is delivered: the ice plays "frozen" and the bubbles
  // hide until the freeze ends.
  EXPECT_TRUE(bar->IsFrozen());
  EXPECT_STREQ(ice->GetDefaultAnimation().CStr(), "frozen");
  EXPECT_FALSE(Shown(bubbles));
  Deliver("time-freeze", 0);
  EXPECT_FALSE(bar->IsFrozen());
  EXPECT_STREQ(ice->GetDefaultAnimation().CStr(), "idle");
  EXPECT_TRUE(Shown(bubbles));
}

TEST_F(TopBarTest, TooltipsShowInsideTheirWindowAndSoundOncePerText) {
  MakeBar();
  bar->OnTaskAnimate();
  TSoundTable* sounds = GetSoundTable();
  ASSERT_NE(sounds, nullptr);
  // On the score's border: nothing.
  bar->OnMouseMove(TPoint(100, 15));
  EXPECT_FALSE(bar->IsTooltipShown());
  EXPECT_EQ(sounds->InstanceCount("TOOLTIP"), 0u);

  bar->OnMouseMove(TPoint(120, 15));
  ASSERT_TRUE(bar->IsTooltipShown());
  EXPECT_EQ(Text(tipText), "Your score");
  EXPECT_TRUE(Shown(tooltip));
  // Left side: the tooltip starts at the score's right edge.
  EXPECT_EQ(tooltip->GetRect().left, 180);
  EXPECT_EQ(tooltip->GetRect().top, 20 - 10);
  EXPECT_EQ(sounds->InstanceCount("TOOLTIP"), 1u);
  // Moving within the same window doesn't play the sound again.
  bar->OnMouseMove(TPoint(150, 18));
  EXPECT_EQ(sounds->InstanceCount("TOOLTIP"), 1u) << "the same window: no replay";

  // The timer, right of 400: the tooltip ends at its left edge.
  bar->OnMouseMove(TPoint(630, 30));
  EXPECT_EQ(Text(tipText), "Time left");
  EXPECT_EQ(tooltip->GetRect().right, 600);
  EXPECT_EQ(sounds->InstanceCount("TOOLTIP"), 2u);

  // A window whose label the table lacks shows nothing; leaving hides.
  bar->OnMouseMove(TPoint(320, 15));
  EXPECT_FALSE(bar->IsTooltipShown());
  EXPECT_FALSE(Shown(tooltip));
}

}  // namespace
}  // namespace RE50
