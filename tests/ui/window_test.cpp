// The window base: serials and flags, geometry from styles, the tree and its
// z-order, drawing the tree, hit testing and dispatch of one event.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/ui/window_script.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {
namespace {

int IndexOfLine(const std::string& line) {
  return IndexOf(Journal(), line);
}

class WindowTest : public UiTest {
 protected:
  lua_State* L() { return Manager().GetScript()->GetState(); }

  // A plain parent of the given size on the screen.
  TWindow* Parent(int32_t width, int32_t height) {
    auto* parent = new TWindow("parent");
    Screen().AddChild(parent);
    parent->SetSize(width, height);
    return parent;
  }
};

TEST_F(WindowTest, SerialsFlagsAndIdStrings) {
  auto first = std::make_unique<TWindow>();
  auto second = std::make_unique<TWindow>();
  EXPECT_EQ(second->GetSerial(), first->GetSerial() + 1);
  EXPECT_EQ(first->GetFlags(), 0x300u | (first->GetSerial() << 24));
  char expected[16];
  std::snprintf(expected, sizeof(expected), "%8x", first->GetSerial());
  EXPECT_STREQ(first->GetIdString().CStr(), expected);
  EXPECT_EQ(first->GetIdString().Length(), 8);

  // A window whose serial's low byte is 0 and one whose is not.
  auto otherWindow = std::make_unique<TWindow>("w");
  if ((otherWindow->GetSerial() & 0xff) == 0) {
    otherWindow = std::make_unique<TWindow>("w");
  }
  std::vector<std::unique_ptr<TWindow>> windows;
  do {
    windows.push_back(std::make_unique<TWindow>("z"));
  } while ((windows.back()->GetSerial() & 0xff) != 0);
  TWindow& zero = *windows.back();
  TWindow& other = *otherWindow;

  zero.SetFlags(0);
  EXPECT_EQ(zero.GetFlags(), 0u);
  other.SetFlags(0);
  EXPECT_EQ(other.GetFlags(), other.GetSerial() << 24);
  // The protected bits stay whatever is asked; the changeable ones follow.
  other.SetFlags(kModalRoot | kOpaque | kVisible);
  EXPECT_EQ(other.GetFlags(), (other.GetSerial() << 24) | kOpaque | kVisible);

  const std::vector<std::string> log = Log();
  char warning[160];
  std::snprintf(warning, sizeof(warning),
                "Warning: SetFlags[%p:w] will ignore your attempt to change these unchangeable flags: %08x",
                static_cast<void*>(&other), other.GetSerial() << 24);
  EXPECT_GE(IndexOf(log, warning), 0);
  int zeroWarnings = 0;
  char zeroPrefix[64];
  std::snprintf(zeroPrefix, sizeof(zeroPrefix), "Warning: SetFlags[%p:", static_cast<void*>(&zero));
  for (const std::string& line : log) {
    zeroWarnings += line.rfind(zeroPrefix, 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(zeroWarnings, 0);
}

TEST_F(WindowTest, GeometryFromStyles) {
  struct TCase {
    std::string style;
    TRect parent;  // only its size counts
    TRect expected;
  };
  const std::vector<TCase> cases = {
      {"x=159990, y=0, w=50, h=10", {0, 0, 800, 600}, {790, 0, 840, 10}},
      {"x=159990, y=0, w=50, h=10, align=2", {0, 0, 800, 600}, {740, 0, 790, 10}},
      {"x=80000, w=100, h=10", {0, 0, 800, 600}, {350, 0, 450, 10}},
      {"x=80010, w=100, h=10", {0, 0, 800, 600}, {360, 0, 460, 10}},
      {"x=10, w=160000, h=10", {0, 0, 800, 600}, {10, 0, 800, 10}},
      {"x=10, w=159990, h=10", {0, 0, 800, 600}, {10, 0, 790, 10}},
      {"x=80000, w=159800, h=10", {0, 0, 800, 600}, {100, 0, 700, 10}},
      {"x=80010, w=159800, h=10", {0, 0, 800, 600}, {120, 0, 700, 10}},
      {"x=500, w=-100, h=10", {0, 0, 800, 600}, {400, 0, 500, 10}},
      // Far edge and centre on the vertical axis.
      {"w=10, y=159990, h=-20", {0, 0, 800, 600}, {0, 570, 10, 590}},
      {"w=10, y=80000, h=100", {0, 0, 800, 600}, {0, 250, 10, 350}},
      // "align" 5 centres both ways on the given point; a missing one is 0.
      {"x=400, y=300, w=100, h=50, align=5", {0, 0, 800, 600}, {350, 275, 450, 325}},
      {"x=400, y=300, w=100, h=50", {0, 0, 800, 600}, {400, 300, 500, 350}},
      // Encoded values need a parent extent: none, nothing changes.
      {"x=80000, w=100, h=10", {0, 0, 0, 0}, {0, 0, 0, 10}},
      // A size below -119999 before a near-edge position means nothing.
      {"x=10, w=-130000, y=5, h=10", {0, 0, 800, 600}, {0, 5, 0, 15}},
  };
  for (const TCase& test : cases) {
    TWindow* parent = Parent(test.parent.Width(), test.parent.Height());
    auto* window = new TWindow();
    parent->AddChild(window);
    TTestStyle style(L(), test.style);
    window->Init(*style);
    window->PostChildrenInit(*style);
    EXPECT_EQ(Describe(window->GetRect()), Describe(test.expected)) << test.style;
    Screen().RemoveChild(parent);
    delete parent;
  }
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: TWindow[]: a size of -130000 before a position of 10"), 0);
}

TEST_F(WindowTest, InitKeepsWhatIsSetAndWaitsForASizeInThePostPass) {
  TWindow* parent = Parent(800, 600);
  auto* placed = new TWindow();
  parent->AddChild(placed);
  placed->SetPosition(5, 6);
  placed->SetSize(30, 40);
  TTestStyle style(L(), "name='placed', x=100, y=100, w=10, h=10");
  placed->Init(*style);
  EXPECT_STREQ(placed->GetName().CStr(), "placed");
  EXPECT_EQ(Describe(placed->GetRect()), "5,6,35,46");

  // Centred without a size: nothing in pass 0; "fit" in pass 1 gives it the
  // children's size, and then it is centred.
  auto* fitted = new TWindow();
  parent->AddChild(fitted);
  auto* child = new TWindow();
  fitted->AddChild(child);
  child->SetSize(100, 20);
  TTestStyle centred(L(), "x=80000, fit=true");
  fitted->Init(*centred);
  EXPECT_EQ(fitted->GetRect().left, 0);
  fitted->PostChildrenInit(*centred);
  EXPECT_EQ(Describe(fitted->GetRect()), "350,0,450,20");
  // A second PostChildrenInit is traced.
  fitted->PostChildrenInit(*centred);
  char trace[96];
  std::snprintf(trace, sizeof(trace), "TWindow[%p:TWindow:]::PostChildrenInit()", static_cast<void*>(fitted));
  EXPECT_GE(IndexOf(Log(), trace), 0);

  // Children never shrink a window.
  auto* wide = new TWindow();
  parent->AddChild(wide);
  wide->SetSize(100, 10);
  auto* narrow = new TWindow();
  wide->AddChild(narrow);
  narrow->SetPosition(20, 0);
  narrow->SetSize(40, 5);
  wide->FitToChildren();
  EXPECT_EQ(wide->GetWidth(), 100);
}

// Positions and sizes from outside (a level's board, a script) may lie near
// the ends of 32 bits: the far edge stops there, so the width and the
// rectangle on the screen stay sums that fit.
TEST_F(WindowTest, EdgesPastThirtyTwoBitsStopAtTheirEnd) {
  constexpr int32_t kMax = 2147483647;
  constexpr int32_t kMin = -2147483647 - 1;
  struct TCase {
    TPoint position;
    TPoint size;  // set after the position
    TRect expected;
    TPoint parent;  // the parent's position
    TRect onScreen;
  };
  const std::vector<TCase> cases = {
      {{2147483000, 0}, {800, 600}, {2147483000, 0, kMax, 600}, {0, 0}, {2147483000, 0, kMax, 600}},
      {{-2147483000, 10}, {-800, -600}, {-2147483000, 10, kMin, -590}, {0, 0}, {-2147483000, 10, kMin, -590}},
      {{10, 2147483000}, {800, 700}, {10, 2147483000, 810, kMax}, {100, 100}, {110, 2147483100, 910, kMax}},
      {{-2147483000, 0}, {800, 600}, {-2147483000, 0, -2147482200, 600}, {-1000, 0}, {kMin, 0, -2147483200, 600}},
  };
  for (const TCase& test : cases) {
    TWindow* parent = Parent(800, 600);
    parent->SetPosition(test.parent.x, test.parent.y);
    auto* window = new TWindow();
    parent->AddChild(window);
    window->SetPosition(test.position.x, test.position.y);
    window->SetSize(test.size.x, test.size.y);
    EXPECT_EQ(Describe(window->GetRect()), Describe(test.expected));
    EXPECT_EQ(Describe(window->GetScreenRect()), Describe(test.onScreen));
    // Moved again with the size it has: the same edges.
    window->SetPosition(test.position.x, test.position.y);
    EXPECT_EQ(Describe(window->GetRect()), Describe(test.expected));
    Screen().RemoveChild(parent);
    delete parent;
  }
}

TEST_F(WindowTest, StyleLookupFallsBackToTheDefaultStyleOnly) {
  ASSERT_EQ(luaL_dostring(L(), "gCurrentDefaultStyle = { parent = { deep = 7 }, shallow = 3 }"), 0);
  TTestStyle style(L(), "own = 1, parent = { mine = 2 }");
  EXPECT_EQ((*style).GetNumber("own", 0), 1);
  EXPECT_EQ((*style).GetNumber("shallow", 0), 3);
  EXPECT_EQ((*style).GetNumber("deep", 0), 7);
  EXPECT_EQ((*style).GetNumber("mine", 0), 0);
}

TEST_F(WindowTest, TreeFindAndAddChild) {
  auto* root = new TWindow("root");
  Screen().AddChild(root);
  auto* a = new TWindow("a");
  auto* b = new TWindow("b");
  root->AddChild(a);
  root->AddChild(b);
  auto* deep = new TWindow("deep");
  a->AddChild(deep);
  EXPECT_EQ(WindowsIn(root->GetChildren()), (std::vector<TWindow*>{b, a}));
  // Adding a child again does not move it.
  root->AddChild(a);
  EXPECT_EQ(WindowsIn(root->GetChildren()), (std::vector<TWindow*>{b, a}));

  EXPECT_EQ(root->FindChild("root", 0), root);
  EXPECT_EQ(root->FindChild("a", 0), nullptr);
  EXPECT_EQ(root->FindChild("a", 1), a);
  EXPECT_EQ(root->FindChild("deep", 1), nullptr);
  EXPECT_EQ(root->FindChild("deep", -1), deep);

  // A child that refuses to be attached is queued for destruction.
  auto* refusing = new TRecWindow("refusing");
  refusing->answers["OnAttached"] = false;
  EXPECT_FALSE(root->AddChild(refusing));
  EXPECT_EQ(refusing->GetParent(), nullptr);
  Frame();
  EXPECT_GE(IndexOfLine("refusing deleted"), 0);
}

TEST_F(WindowTest, ZOrderCodes) {
  struct TCase {
    std::string moved;
    int32_t code;
    std::string sibling;
    std::string expected;  // front to back
  };
  const std::vector<TCase> cases = {
      {"a", TWindow::kToBack, "", "bcda"},     {"d", TWindow::kToFront, "", "dabc"},
      {"c", TWindow::kForward, "", "acbd"},    {"a", TWindow::kForward, "", "abcd"},
      {"b", TWindow::kBackward, "", "acbd"},   {"d", TWindow::kBackward, "", "abcd"},
      {"d", TWindow::kAboveSibling, "b", "adbc"}, {"a", TWindow::kAboveSibling, "", "bcda"},
      {"a", TWindow::kAboveSibling, "foreign", "bcda"},
  };
  for (const TCase& test : cases) {
    TWindow parent;
    TWindow other;
    auto* foreign = new TWindow("foreign");
    other.AddChild(foreign, false);
    for (const char* name : {"d", "c", "b", "a"}) {
      parent.AddChild(new TWindow(name), false);
    }
    TWindow* moved = parent.FindChild(test.moved.c_str(), 1);
    TWindow* sibling = test.sibling.empty() ? nullptr : test.sibling == "foreign" ? foreign
                                                                                   : parent.FindChild(test.sibling.c_str(), 1);
    moved->ChangeZOrder(test.code, sibling);
    std::string order;
    for (TWindow* child : WindowsIn(parent.GetChildren())) {
      order += child->GetName().CStr();
    }
    EXPECT_EQ(order, test.expected) << test.moved << " code " << test.code;
  }
}

TEST_F(WindowTest, DrawTreeClipsAndSkipsModalChildrenAndHiddenWindows) {
  auto* panel = AddRec(&Screen(), "panel", TRect(100, 100, 300, 200));
  auto* inner = AddRec(panel, "inner", TRect(150, 20, 250, 70));  // sticks out to the right
  auto* outside = AddRec(&Screen(), "outside", TRect(900, 0, 950, 50));
  auto* hidden = AddRec(&Screen(), "hidden", TRect(0, 0, 50, 50));
  auto* underHidden = AddRec(hidden, "underHidden", TRect(0, 0, 10, 10));
  hidden->SetVisible(false);

  Journal().clear();
  Frame();
  EXPECT_EQ(panel->draws, 1);
  EXPECT_EQ(Describe(panel->drawnViewport), "100,100,300,200");
  EXPECT_EQ(Describe(inner->drawnViewport), "250,120,350,170");
  EXPECT_EQ(Describe(inner->drawnClip), "250,120,300,170");
  EXPECT_EQ(outside->draws, 0);
  EXPECT_EQ(hidden->draws, 0);
  EXPECT_EQ(underHidden->draws, 0);
  // Back to front: the panel before its child.
  EXPECT_LT(IndexOfLine("panel Draw"), IndexOfLine("inner Draw"));

  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  EXPECT_FALSE(TWindow::DrawTree(hidden, 0));
  EXPECT_TRUE(TWindow::DrawTree(outside, 0));
  renderer.EndDraw(true);
  EXPECT_EQ(outside->draws, 0);

  // A modal window is drawn from the stack, not from its parent's tree.
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  auto* onDialog = AddRec(dialog, "onDialog", TRect(10, 10, 20, 20));
  Journal().clear();
  ASSERT_TRUE(renderer.BeginDraw());
  TWindow::DrawTree(&Screen(), 0);
  renderer.EndDraw(true);
  EXPECT_EQ(onDialog->draws, 0);
  Frame();
  EXPECT_EQ(onDialog->draws, 1);
  EXPECT_LT(IndexOfLine("panel Draw"), IndexOfLine("onDialog Draw"));
}

TEST_F(WindowTest, HitTestFindsTheDeepestActiveWindow) {
  auto* back = AddRec(&Screen(), "back", TRect(0, 0, 100, 100));
  auto* front = AddRec(&Screen(), "front", TRect(50, 50, 150, 150));
  auto* leaf = AddRec(front, "leaf", TRect(10, 10, 20, 20));

  EXPECT_EQ(Screen().HitTest(TPoint(60, 60)), leaf);
  EXPECT_EQ(Screen().HitTest(TPoint(55, 55)), front);
  EXPECT_EQ(Screen().HitTest(TPoint(55, 55), 0), nullptr);
  EXPECT_EQ(Screen().HitTest(TPoint(60, 60), 1), front);
  EXPECT_EQ(Screen().HitTest(TPoint(60, 60), 2), leaf);
  EXPECT_EQ(Screen().HitTest(TPoint(500, 500), 1), &Screen());
  front->SetEnabled(false);
  EXPECT_EQ(Screen().HitTest(TPoint(60, 60)), back);
  EXPECT_EQ(Screen().HitTest(TPoint(500, 500)), &Screen());

  // A window made by a script that skipped the base Init is reported.
  auto* uninitialised = new TWindow("raw");
  uninitialised->AddFlags(kNeedsInit | kNeedsPostChildrenInit);
  Screen().AddChild(uninitialised);
  uninitialised->SetPosition(300, 300);
  uninitialised->SetSize(10, 10);
  EXPECT_EQ(Screen().HitTest(TPoint(305, 305)), uninitialised);
  EXPECT_EQ(uninitialised->GetFlags() & (kNeedsInit | kNeedsPostChildrenInit), 0u);
  char line[200];
  std::snprintf(line, sizeof(line),
                "ERROR: TWindow[raw][%p] being used before TWindow::Init() was called in the base class. "
                "Are you forgetting to call the base class?",
                static_cast<void*>(uninitialised));
  EXPECT_GE(IndexOf(Log(), line), 0);
}

TEST_F(WindowTest, DispatchBubblesBeneathThenUpAndStopsAtTheModalRoot) {
  TRecModal* dialog = PushDialog("dialog");
  auto* parent = AddRec(dialog, "parent", TRect(0, 0, 400, 400));
  auto* panel = AddRec(parent, "panel", TRect(10, 10, 200, 200));
  AddRec(parent, "button", TRect(20, 20, 60, 60));
  auto* disabled = AddRec(parent, "disabled", TRect(20, 20, 60, 60));
  disabled->SetEnabled(false);
  AddRec(&Screen(), "onScreen", TRect(0, 0, 800, 600));

  Journal().clear();
  Send(kEventLeftDown, 30, 35);
  // The disabled front window is passed over; the panel beneath the button
  // comes before their parent, each in its own coordinates.
  const std::vector<std::string> expected = {"button OnMouseDown 10,15", "panel OnMouseDown 20,25",
                                             "parent OnMouseDown 30,35"};
  std::vector<std::string> seen;
  for (const std::string& line : Journal()) {
    if (line.find("OnMouseDown") != std::string::npos) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(IndexOfLine("onScreen OnMouseDown 30,35"), -1);

  // The panel takes it: the parent hears nothing.
  panel->answers["OnMouseDown"] = true;
  Journal().clear();
  Send(kEventLeftDown, 30, 35);
  EXPECT_EQ(IndexOfLine("parent OnMouseDown 30,35"), -1);
}

TEST_F(WindowTest, AClickGivesTheFocusToTheNearestActiveAncestorThatTakesIt) {
  auto* edit = AddRec(&Screen(), "edit", TRect(100, 100, 300, 140), kTakesFocus);
  AddRec(edit, "caret", TRect(5, 5, 15, 15));
  Journal().clear();
  Send(kEventLeftDown, 110, 110);
  EXPECT_EQ(Manager().GetFocus(), edit);
  EXPECT_GE(IndexOfLine("edit OnGainFocus _screen_"), 0);
  // Handled: it went no further than the caret.
  EXPECT_EQ(IndexOfLine("edit OnMouseDown 10,10"), -1);
  // A disabled text edit takes no focus.
  Manager().SetFocus(nullptr);
  edit->SetEnabled(false);
  Send(kEventLeftDown, 110, 110);
  EXPECT_EQ(Manager().GetFocus(), nullptr);
}

TEST_F(WindowTest, KeysBubbleStraightToTheParent) {
  auto* parent = AddRec(&Screen(), "parent", TRect(0, 0, 400, 400));
  // A sibling beneath at the parent's (0, 0), where a key's empty point is.
  AddRec(parent, "sibling", TRect(0, 0, 100, 100));
  auto* focused = AddRec(parent, "focused", TRect(200, 200, 300, 300));
  Manager().SetFocus(focused);
  Journal().clear();
  Key('Q');
  Char('q');
  EXPECT_GE(IndexOfLine("focused OnKeyDown 81 0"), 0);
  EXPECT_GE(IndexOfLine("parent OnKeyDown 81 0"), 0);
  EXPECT_GE(IndexOfLine("parent OnChar q"), 0);
  for (const std::string& line : Journal()) {
    EXPECT_EQ(line.rfind("sibling", 0), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace RE50
