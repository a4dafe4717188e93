// The cross-sell panel over a file the tests write: games fill and hide the
// numbered children, links open through the browser hook, and centring
// leaves the windows in place when the panel is set up again.
#include <lua5.1/lauxlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/text_widget.h"
#include "core/ui/window_script.h"
#include "core/ui/xsell_window.h"
#include "tests/ui/recording_service_host.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Builds one gameinfo line for game N with description "Game N", a web link ending in gameN, and
// `extra` placed inside the tag before its closing slash; GameInfo(2, "") gives an entry with only
// those two attributes.
std::string GameInfo(int number, const std::string& extra) {
  return "  <gameinfo description=\"Game " + std::to_string(number) + "\" link=\"https://example.com/game" +
         std::to_string(number) + "\"" + extra + "/>\n";
}

class XSellTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    // Runs before the engine, so both configs exist when a test builds a panel. xsell.xml has two
    // games, only the first with link text and an invalid colour, plus a site link and both centre
    // texts. nine.xml has nine games and neither a site link nor centre texts.
    WriteFile(AssetsFolder() / "xsell" / "xsell.xml",
              "<?xml version=\"1.0\"?>\n<xsell>\n" + GameInfo(1, " linktext=\"Play now\" color=\"red\"") +
                  GameInfo(2, "") +
                  "  <sitelink link=\"https://example.com/\"/>\n"
                  "  <centertext text1=\"More games\" text2=\"from us\"/>\n</xsell>\n");
    std::string nine = "<xsell>\n";
    for (int number = 1; number <= 9; ++number) {
      // The third game's link is no web address.
      nine += number == 3 ? "  <gameinfo description=\"Game 3\" link=\"file:///etc/passwd\"/>\n"
                          : GameInfo(number, " linktext=\"Go\" color=\"00ff00\"");
    }
    WriteFile(AssetsFolder() / "xsell" / "nine.xml", nine + "</xsell>\n");
  }
  void SetUp() override {
    WidgetTest::SetUp();
    // Tests read host_->opened for the addresses the browser hook received; the host is released
    // before the base teardown runs.
    host_ = std::make_unique<TRecordingServiceHost>();
  }
  void TearDown() override {
    host_.reset();
    WidgetTest::TearDown();
  }

  // The panel with every child a script would give it, laid out in a grid.
  TXSellWindow* Panel(const std::string& config) {
    // Children are numbered 1 to kGameSlots with rows 60 pixels apart, so slot 3 sits at y = 180;
    // the three logos share one rect and the centre texts sit in the bottom row.
    auto* panel = Make<TXSellWindow>("config='" + config + "', x=50, y=20, w=700, h=560");
    for (int number = 1; number <= TXSellWindow::kGameSlots; ++number) {
      const std::string y = std::to_string(number * 60);
      MakeText("name='descrip" + std::to_string(number) + "', x=100, y=" + y + ", w=400, h=40", panel);
      Make<TWindow>("name='xsellbutton" + std::to_string(number) + "', x=20, y=" + y + ", w=40, h=30", panel);
    }
    for (const char* name : {"gamesite", "sitelogo", "zanthiclogo"}) {
      Make<TWindow>(std::string("name='") + name + "', x=600, y=10, w=60, h=21", panel);
    }
    MakeText("name='centertext1', x=10, y=520, w=300, h=20", panel);
    MakeText("name='centertext2', x=320, y=520, w=300, h=20", panel);
    return panel;
  }
  static bool Visible(TWindow* panel, const std::string& name) {
    // A missing child counts as hidden, so this cannot tell absence from hiding.
    TWindow* child = panel->FindChild(name.c_str());
    return child != nullptr && (child->GetFlags() & kVisible) != 0;
  }
  static std::string TextOf(TWindow* panel, const std::string& name) {
    TText* text = WindowCast<TText>(panel->FindChild(name.c_str()));
    return text != nullptr ? text->GetText().CStr() : "<none>";
  }
  void RunLua(const std::string& chunk) {
    // On failure the message shown is the Lua error left on top of the stack.
    ASSERT_EQ(luaL_dostring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
  }

  std::unique_ptr<TRecordingServiceHost> host_;
};

TEST_F(XSellTest, TheEngineRegistersThePanelType) {
  EXPECT_EQ(Manager().GetScript()->FindWindowType("XSellWindow"), &TXSellWindow::Create);
}

TEST_F(XSellTest, TwoGamesHideThreeToEightAndFillTheirTexts) {
  TXSellWindow* panel = Panel("xsell/xsell.xml");
  RunLua("SetupXSell()");
  for (int number = 1; number <= TXSellWindow::kGameSlots; ++number) {
    const bool shown = number <= 2;
    EXPECT_EQ(Visible(panel, "descrip" + std::to_string(number)), shown) << number;
    EXPECT_EQ(Visible(panel, "xsellbutton" + std::to_string(number)), shown) << number;
  }
  // "red" is not six hex digits, so the link falls back to 003cff; the link text becomes an anchor
  // whose id names the slot's button.
  EXPECT_EQ(TextOf(panel, "descrip1"),
            "Game 1 <u><font color=\"003cff\"><a id='xsellbutton1'>Play now</a></font></u>");
  EXPECT_EQ(TextOf(panel, "descrip2"), "Game 2") << "no link text, no link";
  EXPECT_EQ(TextOf(panel, "centertext1"), "More games");
  EXPECT_EQ(TextOf(panel, "centertext2"), "from us");
  EXPECT_TRUE(Visible(panel, "gamesite"));
}

TEST_F(XSellTest, LinkColoursAreSixHexDigitsOrTheDefault) {
  const std::pair<const char*, const char*> cases[] = {
      {"ff0000", "ff0000"}, {"A0b1C2", "A0b1C2"}, {"red", "003cff"},
      {"f00", "003cff"},    {"", "003cff"},      {"\"><b>x", "003cff"},
  };
  for (const auto& [given, used] : cases) {
    EXPECT_STREQ(TXSellWindow::LinkColor(given).CStr(), used) << given;
  }
}

TEST_F(XSellTest, LinksOpenThroughTheBrowserOnlyForKnownGames) {
  Panel("xsell/xsell.xml");
  // Index 0 opens the site link and N opens game N; 8 and -1 are refused with a logged error, and
  // 3 names an empty slot.
  RunLua("SetupXSell(); LaunchGameLink(0); LaunchGameLink(2); LaunchGameLink(3); LaunchGameLink(8); "
         "LaunchGameLink(-1)");
  // Game 3 has no link: LaunchBrowser refuses the empty address.
  EXPECT_EQ(host_->opened, (std::vector<std::string>{"https://example.com/", "https://example.com/game2"}));
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: LaunchGameLink(8): no such game"), 0);
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: LaunchGameLink(-1): no such game"), 0);
}

TEST_F(XSellTest, AnEighthGameKeepsItsDescriptionButGetsNoLink) {
  TXSellWindow* panel = Panel("xsell/nine.xml");
  // Link 7 opens and 8 does not, though descrip8 is filled; game 3's file address is stored as
  // written, yet it never reaches the host.
  RunLua("SetupXSell(); LaunchGameLink(3); LaunchGameLink(7); LaunchGameLink(8)");
  EXPECT_STREQ(panel->GetGameLink(3).CStr(), "file:///etc/passwd");
  EXPECT_TRUE(Visible(panel, "descrip8"));
  EXPECT_EQ(TextOf(panel, "descrip8").rfind("Game 8 <u>", 0), 0u);
  EXPECT_EQ(host_->opened, (std::vector<std::string>{"https://example.com/game7"}));
  // A readable file without a sitelink hides the site button, whereas in the missing-file test
  // below the button stays shown.
  EXPECT_FALSE(Visible(panel, "gamesite")) << "no sitelink in the file";
}

TEST_F(XSellTest, AMissingFileHidesEveryGameAndLeavesTheSiteButton) {
  TXSellWindow* panel = Panel("xsell/missing.xml");
  panel->SetupXSell();
  for (int number = 1; number <= TXSellWindow::kGameSlots; ++number) {
    EXPECT_FALSE(Visible(panel, "descrip" + std::to_string(number))) << number;
  }
  EXPECT_TRUE(Visible(panel, "gamesite"));
  // With no file nothing opens, not even the site link at index 0.
  panel->LaunchGameLink(0);
  EXPECT_TRUE(host_->opened.empty());
}

TEST_F(XSellTest, CentringStartsFromTheLayoutEveryTime) {
  // Each pass builds a fresh panel and runs setup twice; the second run must leave the rects where
  // the first put them, so centring is measured from the layout rather than applied again.
  for (const bool autoExpand : {false, true}) {
    TXSellWindow* panel = Panel("xsell/xsell.xml");
    panel->SetAutoExpand(autoExpand);
    panel->SetupXSell();
    TWindow* button = panel->FindChild("xsellbutton1");
    TWindow* logo = panel->FindChild("sitelogo");
    const TRect buttonOnce = button->GetRect();
    const TRect logoOnce = logo->GetRect();
    // The rect is centred on the layout corner with whole-number halves: the button at (20, 60),
    // sized 40 x 30, gets left 20 - 20 = 0 and top 60 - 15 = 45; the logo at (600, 10), sized 60 x
    // 21, gets 600 - 30 = 570 and 10 - 10 = 0.
    if (autoExpand) {
      // Centred on the point where the layout put its corner.
      EXPECT_EQ(Describe(buttonOnce), Describe(TRect(0, 45, 40, 75)));
      EXPECT_EQ(Describe(logoOnce), Describe(TRect(570, 0, 630, 21)));
    }
    panel->SetupXSell();
    EXPECT_EQ(Describe(button->GetRect()), Describe(buttonOnce)) << autoExpand;
    EXPECT_EQ(Describe(logo->GetRect()), Describe(logoOnce)) << autoExpand;
  }
}

}  // namespace
}  // namespace RE50
