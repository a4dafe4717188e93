// The credits window made by screen tables through the game's window types,
// on engine time moved by hand.
#include <string>

#include "core/services/manual_timer.h"
#include "core/ui/rich_text.h"
#include "game/entry/window_types.h"
#include "game/screens/credits_window.h"
#include "tests/game_screens/screens_fixture.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

class CreditsTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    RegisterGameWindowTypes(Manager());
  }
  // A credits window of the size over a credits file of the text.
  TCredits* Make(const std::string& fileText, const std::string& fields, int32_t height = 400) {
    WriteFile(UserFolder() / "credits.txt", fileText);
    Manager().RunScriptOnWindow(&Screen(), ("MakeDialog{ CreditsWindow{ name='credits', w=600, h=" +
                                            std::to_string(height) + ", file='user:credits.txt', " + fields + " } }")
                                               .c_str());
    return WindowCast<TCredits>(Screen().FindChild("credits"));
  }
  static std::string Text(const TCredits& credits, int32_t column) {
    return credits.Column(column)->GetText().CStr();
  }
  static std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  }
};

TEST_F(CreditsTest, PartsAreTrimmedAndBracketsBecomeHeaderColour) {
  struct TCase {
    const char* part;
    const char* column;
  };
  const TCase cases[] = {
      {"Design", "Design\n"},
      {" \t[Art] \t ", "<font color='ff7f00ff'>Art</font>\n"},
      {"Lead [Art]ist", "Lead <font color='ff7f00ff'>Art</font>ist\n"},
      {"<b>bold</b>", "<b>bold</b>\n"},
      {"", "\n"},
      {"   ", "\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_STREQ(TCredits::BuildColumnText(c.part, "ff7f00ff").CStr(), c.column) << c.part;
  }
  EXPECT_STREQ(TCredits::ColorText(TColor(1, 0.5f, 0, 1)).CStr(), "ff7f00ff");
  EXPECT_STREQ(TCredits::ColorText(TColor(0, 0, 0, 0)).CStr(), "00000000");
}

// Two-part lines fill the side columns, others the centre; a last line
// without a break keeps all of its text; a window 400 high at size 16 pads
// 25 empty lines before the repeat.
TEST_F(CreditsTest, TheFileFillsThreeColumnsPaddedAndRepeated) {
  TCredits* credits = Make("Design|Level team\r\n  [Art]\t\nLast line",
                           "fontsize=16, headercolor={1, 0.5, 0, 1}, time=10000, columnwidth=200, columngap=20");
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->GetHeaderColor(), TString("ff7f00ff"));
  const std::string pad = Repeat("\n", 25);
  EXPECT_EQ(Text(*credits, TCredits::kLeft), Repeat("Design\n\n\n" + pad, 2));
  EXPECT_EQ(Text(*credits, TCredits::kRight), Repeat("Level team\n\n\n" + pad, 2));
  EXPECT_EQ(Text(*credits, TCredits::kCentre),
            Repeat("\n<font color='ff7f00ff'>Art</font>\nLast line\n" + pad, 2));
  EXPECT_GT(credits->GetLoopLength(), 0);
}

TEST_F(CreditsTest, LongLinesAreReadWhole) {
  const std::string line(3000, 'x');
  TCredits* credits = Make(line + "\nnext\n", "fontsize=16, time=1000");
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(Text(*credits, TCredits::kCentre).substr(0, 3006), line + "\nnext\n");
}

TEST_F(CreditsTest, ScrollingWaitsForTheIntroAndLoopsSeamlessly) {
  TManualTimer timer(5000);
  TCredits* credits = Make(Repeat("Someone|Something\n", 40), "fontsize=16, time=8000, intropause=2000");
  ASSERT_NE(credits, nullptr);
  const int32_t loop = credits->GetLoopLength();
  ASSERT_GT(loop, 0);
  Frame();
  const float start = credits->Column(TCredits::kLeft)->GetFirstVisibleLine();
  EXPECT_EQ(start, 0.0f);
  timer.Advance(2000);
  Frame();
  EXPECT_EQ(credits->Column(TCredits::kLeft)->GetFirstVisibleLine(), 0.0f);
  timer.Advance(4000);
  Frame();
  // Half a pass: half the loop length, in lines of 16 pixels, in all columns.
  const float half = static_cast<float>(loop) / 2.0f / 16.0f;
  for (int32_t column : {TCredits::kLeft, TCredits::kRight, TCredits::kCentre}) {
    EXPECT_FLOAT_EQ(credits->Column(column)->GetFirstVisibleLine(), half) << column;
  }
  // One whole loop after the intro: the picture of the start.
  timer.Advance(4000);
  Frame();
  EXPECT_EQ(credits->Column(TCredits::kLeft)->GetFirstVisibleLine(), start);
  EXPECT_EQ(credits->ScrollAt(timer.Now()), 0.0f);
  EXPECT_GT(credits->ScrollAt(timer.Now() + 1000), 0.0f);
}

// Settings that would divide by zero: no time does not scroll, no font size
// takes the default.
TEST_F(CreditsTest, ZeroTimeAndZeroSizeAreHarmless) {
  TManualTimer timer(0);
  TCredits* still = Make("A|B\nC\n", "time=0, fontsize=0", 160);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->GetFontSize(), TCredits::kDefaultFontSize);
  // 160 / 16 padding lines.
  EXPECT_EQ(Text(*still, TCredits::kLeft), Repeat("A\n\n" + Repeat("\n", 10), 2));
  for (uint32_t t : {0u, 1000u, 60000u}) {
    timer.Set(t);
    Frame();
    EXPECT_EQ(still->Column(TCredits::kCentre)->GetFirstVisibleLine(), 0.0f) << t;
  }
}

TEST_F(CreditsTest, AMissingFileShowsNothing) {
  Manager().RunScriptOnWindow(&Screen(), "MakeDialog{ CreditsWindow{ name='credits', w=300, h=100, "
                                          "file='user:nothing.txt', time=1000 } }");
  auto* credits = WindowCast<TCredits>(Screen().FindChild("credits"));
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(Text(*credits, TCredits::kCentre), Repeat("\n", 12));
  Frame();
}

// The game's own credits screen: its script and text, closed by a click.
using CreditsScreenTest = ScreensTest;

TEST_F(CreditsScreenTest, TheGamesCreditsScrollUntilAClick) {
  StartScript("gCredits = DoModal('scripts/credits.lua')");
  Frame();
  TCredits* credits = FindAs<TCredits>("credits");
  ASSERT_NE(credits, nullptr);
  const std::string centre = credits->Column(TCredits::kCentre)->GetText().CStr();
  const std::string left = credits->Column(TCredits::kLeft)->GetText().CStr();
  EXPECT_NE(centre.find("Thank you for playing!"), std::string::npos);
  EXPECT_NE(left.find("Game design"), std::string::npos);
  EXPECT_GT(credits->GetLoopLength(), 520);
  ClickOn("close");
  EXPECT_TRUE(FrameUntil([&] { return Global("gCredits") == "close"; }));
}

}  // namespace
}  // namespace RE50
