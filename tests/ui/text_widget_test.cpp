// The text widget through the engine's own start-up: labels and the string
// table, the style's font, windows without a size, links and scrolling.
#include <string>
#include <vector>

#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_script.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

class TextWidgetTest : public WidgetTest {};

// --- labels ---

class TextLabelTest : public WidgetTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Runs before the engine starts, so a string table exists only in the true instance; the false
  // instance starts with no strings.xml at all.
  void BeforeEngine() override {
    if (GetParam()) {
      WriteFile(AssetsFolder() / "strings.xml", StringsSheet({{"TITLE", "Villainy"}, {"Hello", "from the table"}}));
    }
  }
};

TEST_P(TextLabelTest, LabelsAreLiteralNumbersOrStringTableLabels) {
  const bool withStrings = GetParam();
  struct TCase {
    const char* label;
    const char* withTable;
    const char* without;
  };
  // Each row gives a label and the text expected with and without the table. A leading '#' is
  // stripped only when the table exists: "#Hello" reads "Hello" with it and stays "#Hello"
  // without. The number 12.5 passes through unchanged either way. The bare name TITLE is looked up
  // and becomes "Villainy". MISSING becomes "#####" when a table exists but not that entry, and
  // stays as written when there is no table.
  const TCase cases[] = {
      {"#Hello", "Hello", "#Hello"},
      {"12.5", "12.5", "12.5"},
      {"TITLE", "Villainy", "TITLE"},
      {"MISSING", "#####", "MISSING"},
  };
  for (const TCase& c : cases) {
    TText* text = MakeText("label='" + std::string(c.label) + "', w=200, h=40");
    ASSERT_NE(text->GetRichText(), nullptr);
    // Streaming the label names the failing row, since all rows share one assertion.
    EXPECT_STREQ(text->GetText().CStr(), withStrings ? c.withTable : c.without) << c.label;
  }
}

// The name generator turns the bool into readable suffixes, so failures show which start-up ran.
INSTANTIATE_TEST_SUITE_P(StringsFile, TextLabelTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithStrings" : "WithoutStrings"; });

// --- the style ---

TEST_F(TextWidgetTest, AStyleWithoutFontUsesTheBuiltInFontInGreenAtSixteen) {
  TText* text = MakeText("label='#plain', w=100, h=30");
  TRichText* rich = text->GetRichText();
  ASSERT_NE(rich, nullptr);
  // Without a font entry the rich text falls back to the built-in font name, size 16 and opaque
  // green.
  EXPECT_STREQ(rich->GetFontName().CStr(), "__DEFAULT");
  EXPECT_EQ(rich->GetFontSize(), 16);
  EXPECT_TRUE(rich->GetColor().Equals(TColor(0, 1, 0, 1)));

  // An explicit size of 0 does not stay 0: the rich text reports 12, while the given colour,
  // including its 0.5 alpha, carries through unchanged.
  TText* sized = MakeText("label='#zero', w=100, h=30, font={'__DEFAULT', 0, {1, 0, 0, 0.5}}, padding=3");
  ASSERT_NE(sized->GetRichText(), nullptr);
  EXPECT_EQ(sized->GetRichText()->GetFontSize(), 12);
  EXPECT_TRUE(sized->GetRichText()->GetColor().Equals(TColor(1, 0, 0, 0.5f)));

  // Setting the colour on the widget must reach the rich text it already built, not just later
  // ones.
  sized->SetColor(TColor(0, 0, 1, 1));
  EXPECT_TRUE(sized->GetRichText()->GetColor().Equals(TColor(0, 0, 1, 1)));
}

TEST_F(TextWidgetTest, AWindowWithoutASizeLogsItsNameAndLabelAndDrawsNothing) {
  // A zero width alone is enough for no rich text to be built, even though the height is 20.
  TText* text = MakeText("name='empty', label='#Nothing', w=0, h=20");
  EXPECT_EQ(text->GetRichText(), nullptr);
  EXPECT_GE(IndexOf(Log(), "ERROR: Attempting to create text window of size(0,0): named 'empty', label '#Nothing'"), 0);
  // With no rich text, a frame, mouse input and GetText must all behave as empty rather than touch
  // it; each handler reports the event as not taken.
  Frame();
  EXPECT_FALSE(text->OnMouseDown(TPoint(1, 1)));
  EXPECT_FALSE(text->OnMouseMove(TPoint(1, 1)));
  EXPECT_STREQ(text->GetText().CStr(), "");
  // Initialising again with a zero width fails the same way.
  EXPECT_FALSE(text->InitText(0, 10, 0, "x", "", 16, TColor(1, 1, 1, 1)));
}

TEST_F(TextWidgetTest, DrawingGoesThroughTheWindowTree) {
  TText* text = MakeText("label='#Drawn text', w=200, h=40");
  // Calls are cleared so the count covers only this one frame.
  Device().ClearCalls();
  Frame();
  const size_t withText = Device().Draws().size();
  text->SetVisible(false);
  Device().ClearCalls();
  Frame();
  // Hiding the text must lower the draw count, so the difference is what the text itself drew.
  EXPECT_GT(withText, Device().Draws().size()) << "the text drew no glyphs";
}

// --- links ---

TEST_F(TextWidgetTest, APressOnOneLinkAndAReleaseOnAnotherActivatesNothing) {
  TText* text = MakeText("label='#<a id=\"first\">First</a> and <a id=\"second\">Second</a>', w=400, h=40");
  const TPoint first = LinkPoint(*text, "first");
  const TPoint second = LinkPoint(*text, "second");
  // LinkPoint gives coordinates local to the text, while Send takes screen coordinates, so each
  // point is offset by the text's screen corner.
  const TPoint onScreen = text->LocalToScreen(TPoint(0, 0));
  Send(kEventLeftDown, onScreen.x + first.x, onScreen.y + first.y);
  EXPECT_STREQ(text->GetPressedLink().CStr(), "first");
  // The journal is cleared so only what the release delivers is checked.
  Journal().clear();
  Send(kEventLeftUp, onScreen.x + second.x, onScreen.y + second.y);
  EXPECT_STREQ(text->GetPressedLink().CStr(), "");
  EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Command window"), -1);
  EXPECT_EQ(IndexOfPrefix(Journal(), "delivered 3:"), -1);
  // A press beside the links is not the text's.
  EXPECT_FALSE(text->OnMouseDown(TPoint(399, 39)));
}

// The pointer carried off the text, whichever way it came onto its link:
// the link goes dark, and a press made on it and let go elsewhere no longer
// clicks, not when a later press made elsewhere is let go on that link.
TEST_F(TextWidgetTest, ALinkLeftByThePointerGoesDarkAndItsPressEnds) {
  struct TCase {
    const char* what;
    int movesOnTheLink;  // before the press
    bool press;
  } const cases[] = {
      {"pressed with no move onto it first", 0, true},
      {"pressed after a move onto it", 1, true},
      {"pressed after two moves on it", 2, true},
      {"lit by two moves, not pressed", 2, false},
  };
  // Rows start at 20 and step by 110; each text is 40 high, so the point 70 below a row's top lies
  // in the gap. For example, the first text spans 20 to 60, its point is at 90 and the next text
  // starts at 130.
  int32_t top = 20;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case's text a row of its own, the point below it between rows.
    TText* text =
        MakeText("label='#<a id=\"first\">First link</a>', w=400, h=40, x=100, y=" + std::to_string(top));
    top += 110;
    const TPoint first = LinkPoint(*text, "first");
    const TPoint onScreen = text->LocalToScreen(TPoint(0, 0));
    const TPoint link(onScreen.x + first.x, onScreen.y + first.y);
    const TPoint below(link.x, onScreen.y + 70);
    for (int i = 0; i < c.movesOnTheLink; ++i) {
      // Adding i keeps successive moves at different spots, so each registers as a move.
      Send(kEventMouseMove, link.x + i, link.y);
    }
    if (c.press) {
      Send(kEventLeftDown, link.x, link.y);
      ASSERT_STREQ(text->GetPressedLink().CStr(), "first");
    }
    Send(kEventMouseMove, below.x, below.y);
    EXPECT_STREQ(text->GetRichText()->HighlightedLink().CStr(), "") << "dark once the pointer left";
    if (c.press) {
      Send(kEventLeftUp, below.x, below.y);
      EXPECT_STREQ(text->GetPressedLink().CStr(), "") << "the press ended as it left the text";
      // This is the reverse order, a press made off the text and released over the link; the link
      // must not fire either.
      Send(kEventLeftDown, below.x, below.y);
      Send(kEventMouseMove, link.x, link.y);
      Send(kEventLeftUp, link.x, link.y);
      EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Command window"), -1) << "nothing was clicked";
    }
  }
}

TEST_F(TextWidgetTest, ALinkNamingNoWindowIsLogged) {
  TText* text = MakeText("label='#<a id=\"nowhere\">Go</a>', w=200, h=40");
  const TPoint link = LinkPoint(*text, "nowhere");
  ASSERT_TRUE(text->OnMouseDown(link));
  EXPECT_TRUE(text->OnMouseUp(link));
  EXPECT_GE(IndexOf(Log(), "ERROR: Command window nowhere not found"), 0);

  // The window exists and is found by name, but it is a plain TWindow, so the link reaches the
  // second error.
  auto* plain = new TWindow("plainwindow");
  Screen().AddChild(plain);
  TText* other = MakeText("label='#<a id=\"plainwindow\">Go</a>', w=200, h=40");
  const TPoint point = LinkPoint(*other, "plainwindow");
  ASSERT_TRUE(other->OnMouseDown(point));
  EXPECT_TRUE(other->OnMouseUp(point));
  EXPECT_GE(IndexOf(Log(), "ERROR: Command window plainwindow not a derived class of TButton"), 0);
}

TEST_F(TextWidgetTest, LinksAreHitAtTheDrawScale) {
  TText* text = MakeText("label='#<a id=\"big\">Big link</a>', w=400, h=80");
  const TPoint unscaled = LinkPoint(*text, "big");
  text->SetDrawScale(2.0f);
  // The same spot of the drawn text now lies twice as far from the corner.
  const TPoint scaled(unscaled.x * 2 + 1, unscaled.y * 2 + 1);
  EXPECT_TRUE(text->OnMouseDown(scaled));
  EXPECT_STREQ(text->GetPressedLink().CStr(), "big");
  EXPECT_TRUE(text->OnMouseMove(scaled));
  EXPECT_STREQ(text->GetRichText()->HighlightedLink().CStr(), "big");
  EXPECT_TRUE(text->OnMouseLeave());
  EXPECT_STREQ(text->GetRichText()->HighlightedLink().CStr(), "");
  // The spot a caller is given for a link is at the draw scale too.
  TPoint spot;
  // An id with no link returns false, as the last check shows.
  ASSERT_TRUE(text->FindLinkPoint("big", spot));
  EXPECT_TRUE(text->OnMouseDown(spot));
  EXPECT_FALSE(text->FindLinkPoint("small", spot));
}

// --- scrolling ---

TEST_F(TextWidgetTest, SetScaleScrollsFromTheFirstLineToTheEnd) {
  // Twelve lines in a 60-high window overflow it, so there is something to scroll.
  std::string lines;
  for (int i = 0; i < 12; ++i) {
    lines += "Line " + std::to_string(i) + "<br>";
  }
  TText* text = MakeText("label='#" + lines + "', w=300, h=60");
  TRichText* rich = text->GetRichText();
  ASSERT_NE(rich, nullptr);
  const int32_t fit = rich->LinesThatFit(1.0f);
  ASSERT_GT(fit, 0);
  text->SetScale(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(rich->GetFirstVisibleLine(), 0.0f);
  text->SetScale(1.0f, 0.0f);
  // Full scale leaves the first visible line half a line past the count that fits at scale 1; if 3
  // lines fit, it is 3.5.
  EXPECT_FLOAT_EQ(rich->GetFirstVisibleLine(), static_cast<float>(fit) + 0.5f);
}

}  // namespace
}  // namespace RE50
