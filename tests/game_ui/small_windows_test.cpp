// The small game windows made by screen tables through the game's window
// type registration: state, sort, shade, pop bitmap and rollover windows.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string>
#include <vector>

#include "core/services/manual_timer.h"
#include "core/ui/text_widget.h"
#include "game/entry/window_types.h"
#include "game/ui/pop_bitmap.h"
#include "game/ui/rollover_window.h"
#include "game/ui/sort_window.h"
#include "game/ui/state_window.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

class SmallWindowsTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    RegisterGameWindowTypes(Manager());
  }
  // Builds the table's windows on the screen.
  void Build(const std::string& table) { Manager().RunScriptOnWindow(&Screen(), ("MakeDialog{ " + table + " }").c_str()); }
  template <class T>
  T* Find(const char* name) {
    T* window = WindowCast<T>(Screen().FindChild(name));
    EXPECT_NE(window, nullptr) << name;
    return window;
  }
  static bool Shown(TWindow* window) { return (window->GetFlags() & kVisible) != 0; }
  static bool Enabled(TWindow* window) { return (window->GetFlags() & kEnabled) != 0; }
};

TEST_F(SmallWindowsTest, AStateWindowShowsOnlyTheChildOfItsState) {
  Build("StateWindow{ name='states', default='b', w=100, h=100,"
        "  Window{ name='a', w=10, h=10 }, Window{ name='b', w=10, h=10, Window{ name='icon', w=5, h=5 } },"
        "  Window{ name='c', w=10, h=10 } }");
  auto* states = Find<TStateWindow>("states");
  ASSERT_NE(states, nullptr);
  TWindow* a = states->FindChild("a");
  TWindow* b = states->FindChild("b");
  TWindow* c = states->FindChild("c");
  EXPECT_EQ(states->GetState(), TString("b"));
  EXPECT_TRUE(Shown(b) && Enabled(b));
  EXPECT_FALSE(Shown(a) || Enabled(a) || Shown(c) || Enabled(c));
  EXPECT_EQ(states->FindInState("b"), b);
  EXPECT_EQ(states->FindInState("icon"), b->FindChild("icon"));
  EXPECT_EQ(states->FindInState("a"), nullptr);

  // An unknown state hides everything and keeps the last state child.
  states->SetState("nothing");
  EXPECT_EQ(states->GetState(), TString("nothing"));
  for (TWindow* child : {a, b, c}) {
    EXPECT_FALSE(Shown(child) || Enabled(child)) << child->GetName().CStr();
  }
  EXPECT_EQ(states->GetCurrent(), b);

  // A state child taken out is forgotten, not left dangling.
  states->RemoveChild(b);
  delete b;
  EXPECT_EQ(states->FindInState("icon"), nullptr);
}

TEST_F(SmallWindowsTest, ASortWindowKeepsKeyOrderAndDrawsLargerKeysAbove) {
  Build("SortWindow{ name='parts', w=200, h=200 }");
  auto* parts = Find<TSortWindow>("parts");
  ASSERT_NE(parts, nullptr);
  const int32_t keys[] = {5, 1, 5, 3};
  const char* names[] = {"five", "one", "five-again", "three"};
  for (int i = 0; i < 4; ++i) {
    parts->AddChildSorted(new TWindow(names[i]), keys[i]);
  }
  std::vector<std::string> entryNames;
  for (const auto& entry : parts->Entries()) entryNames.push_back(entry.first->GetName().CStr());
  EXPECT_EQ(entryNames, (std::vector<std::string>{"one", "three", "five", "five-again"}));
  // The child list runs from the topmost; drawing goes from the back.
  std::vector<std::string> bottomToTop;
  for (TWindow* child : WindowsIn(parts->GetChildren())) bottomToTop.insert(bottomToTop.begin(), child->GetName().CStr());
  EXPECT_EQ(bottomToTop, entryNames);

  // The named window goes back to the caller; another of its name is
  // destroyed by the sort window (ASan sees a leak otherwise).
  TWindow* again = parts->Entries().back().first;
  again->SetName("five");
  TWindow probe("five");
  parts->RemoveChildNamed(&probe);
  Frame();
  entryNames.clear();
  for (const auto& entry : parts->Entries()) entryNames.push_back(entry.first->GetName().CStr());
  EXPECT_EQ(entryNames, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(parts->GetChildren().Size(), 2u);
  TWindow* three = parts->Entries().back().first;
  parts->RemoveChildNamed(three);
  delete three;
  EXPECT_EQ(parts->Entries().size(), 1u);
}

TEST_F(SmallWindowsTest, ShadeAndPopBitmapHideUnderADialogAndComeBack) {
  TManualTimer timer(1000);
  Build("Shade{ name='shade', w=800, h=600, Bitmap{ name='shade1', w=800, h=300 },"
        "  Bitmap{ name='shade2', y=300, w=800, h=300 } },"
        "PopBitmap{ name='pop', w=50, h=50 }");
  TWindow* shade1 = Screen().FindChild("shade1");
  TWindow* shade2 = Screen().FindChild("shade2");
  auto* pop = Find<TPopBitmap>("pop");
  ASSERT_TRUE(shade1 != nullptr && shade2 != nullptr && pop != nullptr);
  Frame();
  EXPECT_TRUE(Shown(shade1) && Shown(shade2) && Shown(pop));

  PushDialog("dialog", TRect(100, 100, 300, 300));
  Frame();
  EXPECT_FALSE(Shown(shade1) || Shown(shade2) || Shown(pop));
  Manager().DoPopModal("dialog");
  Frame();
  EXPECT_TRUE(Shown(shade1) && Shown(shade2));
  // The hidden pop bitmap is not drawn: its 100 ms step brings it back.
  timer.Advance(150);
  Frame();
  EXPECT_TRUE(Shown(pop));
}

TEST_F(SmallWindowsTest, ARolloverShowsItsTargetWithItsTextWhileTheMouseIsOver) {
  Build("RolloverWindow{ name='hot', x=10, y=10, w=50, h=50, activate='tip', text='#Buy me' },"
        "RolloverWindow{ name='lonely', x=200, y=10, w=50, h=50, activate='nobody' },"
        "Text{ name='tip', x=300, y=300, w=100, h=20, label='#old' }");
  TWindow* tip = Screen().FindChild("tip");
  auto* hot = Find<TRolloverWindow>("hot");
  auto* lonely = Find<TRolloverWindow>("lonely");
  ASSERT_TRUE(tip != nullptr && hot != nullptr && lonely != nullptr);
  tip->SetVisible(false);
  TModalWindow* modal = hot->GetModalParent();
  ASSERT_NE(modal, nullptr);

  Send(kEventMouseMove, 20, 20);
  EXPECT_TRUE(hot->IsHovering());
  EXPECT_TRUE(Shown(tip));
  EXPECT_TRUE(modal->IsCaptured(hot));
  Send(kEventMouseMove, 100, 100);
  EXPECT_FALSE(hot->IsHovering());
  EXPECT_FALSE(Shown(tip));
  EXPECT_FALSE(modal->IsCaptured(hot));

  // Leaving the game window hides it as well.
  Send(kEventMouseMove, 20, 20);
  EXPECT_TRUE(Shown(tip));
  Send(kEventMouseLeave);
  EXPECT_FALSE(Shown(tip));

  // Without a target it still captures and lets go.
  Send(kEventMouseMove, 210, 20);
  EXPECT_TRUE(lonely->IsHovering());
  EXPECT_TRUE(modal->IsCaptured(lonely));
  Send(kEventMouseMove, 400, 20);
  EXPECT_FALSE(lonely->IsHovering());
  EXPECT_FALSE(modal->IsCaptured(lonely));
  EXPECT_FALSE(Shown(tip));
}

}  // namespace
}  // namespace RE50
