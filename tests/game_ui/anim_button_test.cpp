// Animated buttons made by screen tables: style, labels and the attention
// blink. (Mouse handling hits by pixel alpha: anim_button_gl_test draws.)
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <string>

#include "core/engine/engine.h"
#include "core/services/manual_timer.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "game/entry/window_types.h"
#include "game/ui/anim_button.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Looks of a 40 x 20 button whose top-left 10 x 10 corner is transparent.
constexpr const char* kLooks =
    "animations={ {key='normal', texture='normal.png'}, {key='hover', texture='hover.png'},"
    " {key='down', texture='down.png'}, {key='disabled', texture='normal.png'} }";

// Every case builds its button with Lua on the screen, and the hand-moved timer drives it frame by
// frame.
class AnimButtonTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    for (const char* name : {"normal.png", "hover.png", "down.png"}) {
      // Opaque white everywhere except the transparent top-left 10 x 10; the disabled look reuses
      // normal.png, so only three files are written.
      WritePng(AssetsFolder() / name, 40, 20,
               [](int32_t x, int32_t y) { return x < 10 && y < 10 ? 0x00000000u : 0xffffffffu; });
    }
  }
  void SetUp() override {
    WidgetTest::SetUp();
    // AnimButton is a game window type, so it must be registered before a script names it.
    RegisterGameWindowTypes(Manager());
  }
  TAnimButton* Build(const std::string& fields) {
    Manager().RunScriptOnWindow(&Screen(), ("MakeDialog{ AnimButton{ name='btn', x=100, y=100, " +
                                            std::string(kLooks) + ", " + fields + " } }")
                                               .c_str());
    // The button is looked for under the screen itself.
    auto* button = WindowCast<TAnimButton>(Screen().FindChild("btn"));
    EXPECT_NE(button, nullptr);
    // One tick, so that the button shows a look before the caller checks it.
    Tick();
    return button;
  }
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // 10 timer units a tick: 100 ticks make 1000 units, the blink test's "one second".
      timer_.Advance(10);
      Frame();
    }
  }
  std::string Look(TAnimButton* button) { return button->GetCurrentAnimation().CStr(); }


  // The timer starts at 1000 units.
  TManualTimer timer_{1000};
};

TEST_F(AnimButtonTest, StyleRotationIsWholeDegrees) {
  TAnimButton* button = Build("rotation=45.7");
  ASSERT_NE(button, nullptr);
  // 45.7 is cut down to 45 degrees before the conversion to radians.
  EXPECT_FLOAT_EQ(button->GetRotationRadians(), 45.0f * 3.1415927f / 180.0f);
}

TEST_F(AnimButtonTest, TheBlinkAlternatesOnceASecondAndEndsNormal) {
  TAnimButton* button = Build("");
  ASSERT_NE(button, nullptr);
  button->SetAttentionTimer(3000);
  std::string looks;
  for (int i = 0; i < 340; ++i) {
    Tick();
    // Samples at ticks 25, 75, ..., 325: seven looks, half a second apart, each kept as its first
    // letter.
    if (i % 50 == 25) {
      looks += Look(button)[0];
    }
  }
  // Twice a second: hover for the first second, normal, hover, then normal.
  EXPECT_EQ(looks, "hhnnhhn");
  // After 340 ticks (3400 units) the blink timer of 3000 has run out.
  EXPECT_EQ(Look(button), "normal");
  EXPECT_EQ(button->GetDefaultAnimation(), TString("normal"));
}

TEST_F(AnimButtonTest, LabelsResolveOnceAndKeepTheirText) {
  const std::string sheet = StringsSheet({{"PLAY", "Play now"}});
  GetStringTable()->AddRows(sheet.data(), sheet.size());
  struct Case {
    const char* label;
    const char* shown;
  } cases[] = {{"PLAY", "Play now"}, {"#Literal", "Literal"}, {"Plain words", "Plain words"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Manager().RunScriptOnWindow(&Screen(), (std::string("MakeDialog{ AnimButton{ name='l', label='") + c.label +
                                            "', font={'', 12, {1, 1, 1, 1}}, " + kLooks + " } }")
                                               .c_str());
    auto* button = WindowCast<TAnimButton>(Screen().FindChild("l"));
    ASSERT_NE(button, nullptr);
    // Checked at once and again after three ticks, so the text set at creation is not later
    // replaced.
    EXPECT_STREQ(button->GetLabelWindow()->GetRichText()->GetText().CStr(), c.shown);
    Tick(3);
    EXPECT_STREQ(button->GetLabelWindow()->GetRichText()->GetText().CStr(), c.shown);
    // Renamed so that the next case's FindChild("l") finds the new button and not this one.
    button->SetName("done");
  }
  const auto log = Log();
  // A label that failed to resolve would log "#####"; none of the three cases may.
  EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                           [](const std::string& line) { return line.find("#####") != std::string::npos; }));
}

}  // namespace
}  // namespace RE50
