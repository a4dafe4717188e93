// The window manager through the engine's own wiring: event routing with
// capture lists and the focus, the modal stack and its drawing, posted
// messages, hot keys, layers and Lua globals bound to windows.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/lua/lua_binding.h"
#include "core/platform/key_codes.h"
#include "core/services/manual_timer.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_script.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {
namespace {

int Find(const std::string& line) {
  return IndexOf(Journal(), line);
}

// Journal lines that start with the prefix, in order.
std::vector<std::string> LinesStarting(const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : Journal()) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::string Id(const TWindow* window) {
  return window->GetIdString().CStr();
}

class ManagerTest : public UiTest {
 protected:
  lua_State* L() { return Manager().GetScript()->GetState(); }
};

// --- routing ---

TEST_F(ManagerTest, ACapturedWindowThatLetsGoOnLeavingGetsNoMove) {
  auto* slider = AddRec(&Screen(), "slider", TRect(100, 100, 200, 120));
  slider->SetMouseCapture(true);
  slider->actions["OnMouseLeave"] = [](TRecWindow& w) { w.SetMouseCapture(false); };
  Journal().clear();
  Send(kEventMouseMove, 150, 110);
  EXPECT_GE(Find("slider OnMouseMove 50,10"), 0);
  Journal().clear();
  Send(kEventMouseMove, 500, 500);
  EXPECT_GE(Find("slider OnMouseLeave"), 0);
  EXPECT_EQ(LinesStarting("slider OnMouseMove"), std::vector<std::string>{});
  EXPECT_FALSE(Manager().GetTopModal()->IsCaptured(slider));

  // A window that keeps its capture gets moves from anywhere, in its own
  // coordinates, before hit testing.
  auto* drag = AddRec(&Screen(), "drag", TRect(0, 0, 10, 10));
  drag->SetMouseCapture(true);
  drag->answers["OnMouseMove"] = true;
  Journal().clear();
  Send(kEventMouseMove, 300, 40);
  EXPECT_EQ(LinesStarting("drag"), (std::vector<std::string>{"drag OnMouseLeave", "drag OnMouseMove 300,40"}));

  // The pointer leaving the program's window: every captured window hears.
  Journal().clear();
  Send(kEventMouseLeave);
  EXPECT_GE(Find("drag OnMouseLeave"), 0);
}

TEST_F(ManagerTest, UnhandledReleasesAndKeysBecomeAnyKeyMessages) {
  Journal().clear();
  Send(kEventLeftDown, 400, 300);
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{});
  Send(kEventLeftUp, 400, 300);
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{"delivered 4:mouse:up to <script>"});

  // Without a focus window keys go to the top modal window and make no
  // "raw:" message.
  Manager().SetFocus(nullptr);
  Journal().clear();
  Key('A');
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{});

  auto* focused = AddRec(&Screen(), "focused", TRect(0, 0, 10, 10));
  Manager().SetFocus(focused);
  Journal().clear();
  Key('A');
  EXPECT_GE(Find("focused OnKeyDown 65 0"), 0);
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{"delivered 4:raw:A to <script>"});
  // The message went to the focus window first.
  EXPECT_LT(Find("focused OnMessage 4:raw:A"), Find("delivered 4:raw:A to <script>"));
}

TEST_F(ManagerTest, OverlaysAreHitNewestFirstAndDrawnUnderTheOlder) {
  auto* older = new TRecWindow("older", TRect(0, 0, 800, 600));
  auto* newer = new TRecWindow("newer", TRect(0, 0, 800, 600));
  EXPECT_TRUE(Manager().AddOverlayWindow(older));
  EXPECT_TRUE(Manager().AddOverlayWindow(newer));
  newer->answers["OnMouseDown"] = true;
  Journal().clear();
  Send(kEventLeftDown, 5, 5);
  EXPECT_GE(Find("newer OnMouseDown 5,5"), 0);
  EXPECT_EQ(Find("older OnMouseDown 5,5"), -1);
  Journal().clear();
  Frame();
  EXPECT_LT(Find("newer Draw"), Find("older Draw"));
  EXPECT_TRUE(Manager().RemoveOverlayWindow(newer));
  EXPECT_FALSE(Manager().RemoveOverlayWindow(newer));
  delete newer;
}

TEST_F(ManagerTest, AWindowDestroyedFromItsOwnHandlerGoesAfterTheEvent) {
  auto* doomed = AddRec(&Screen(), "doomed", TRect(0, 0, 100, 100));
  AddRec(doomed, "child", TRect(0, 0, 50, 50));
  doomed->actions["OnMouseDown"] = [this](TRecWindow& w) {
    Manager().PostMessage(new TMessage(kGeneric, "to-doomed", &w));
    w.GetParent()->RemoveChild(&w);
    Manager().SafeDestroyWindow(&w);
    Manager().SafeDestroyWindow(&w);
  };
  Journal().clear();
  Send(kEventLeftDown, 10, 10);
  // Still alive after its handler; the message aimed at it went to the
  // focus (the screen) instead.
  EXPECT_EQ(Find("doomed deleted"), -1);
  EXPECT_EQ(Find("doomed OnMessage 0:to-doomed"), -1);
  EXPECT_GE(Find("delivered 0:to-doomed to <script>"), 0);
  Send(kEventMouseMove, 10, 10);
  EXPECT_GE(Find("doomed deleted"), 0);
  EXPECT_GE(Find("child deleted"), 0);
  EXPECT_GE(IndexOfPrefix(Log(), "Warning:: Calling SafeDestroyWindow twice on the same window["), 0);

  // A focus window that goes leaves no focus behind.
  auto* focused = AddRec(&Screen(), "focused");
  Manager().SetFocus(focused);
  Screen().RemoveChild(focused);
  Manager().SafeDestroyWindow(focused);
  Frame();
  EXPECT_EQ(Manager().GetFocus(), nullptr);
}

// --- the modal stack ---

TEST_F(ManagerTest, ModalWindowsTakeTheirSizeAndTheFocus) {
  EXPECT_EQ(Describe(Screen().GetRect()), "0,0,800,600");
  TRecModal* dialog = PushDialog("dialog");
  EXPECT_EQ(Describe(dialog->GetRect()), "0,0,800,600");
  EXPECT_EQ(dialog->GetParent(), &Screen());
  EXPECT_EQ(Manager().GetFocus(), dialog);
  EXPECT_EQ(Manager().GetScript()->GetCreationTop(), dialog);
  TRecModal* small = PushDialog("small", TRect(100, 100, 300, 200));
  EXPECT_EQ(Describe(small->GetScreenRect()), "100,100,300,200");

  // A focus child set while the modal window holds the focus takes it.
  auto* edit = AddRec(small, "edit", TRect(0, 0, 10, 10));
  small->SetFocusChild(edit);
  EXPECT_EQ(Manager().GetFocus(), edit);
  Manager().PopModal();
  EXPECT_EQ(Manager().GetFocus(), dialog);
  Frame();
  EXPECT_GE(Find("edit deleted"), 0);
}

TEST_F(ManagerTest, WindowsDeletedOutsideThePopLeaveNothingBehind) {
  // An opaque window deleted with its detached parent uncovers its dialog.
  TRecModal* lower = PushDialog("lower");
  auto* panel = AddRec(lower, "panel", TRect(0, 0, 800, 600));
  AddRec(panel, "cover", TRect(0, 0, 800, 600), kOpaque);
  EXPECT_TRUE(lower->GetFlags() & kOpaque);
  lower->RemoveChild(panel);
  Manager().SafeDestroyWindow(panel);
  Frame();
  EXPECT_GE(Find("cover deleted"), 0);
  EXPECT_FALSE(lower->GetFlags() & kOpaque);

  // A modal window destroyed while on the stack takes those above it along
  // and leaves the stack, the focus and the queue clean.
  TRecModal* upper = PushDialog("upper");
  Manager().PostMessage(new TMessage(kGeneric, "late", upper));
  Screen().RemoveChild(lower);
  Manager().SafeDestroyWindow(lower);
  Frame();
  EXPECT_GE(Find("upper deleted"), 0);
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  EXPECT_EQ(Manager().ModalStack().size(), 1u);
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  Key('A');
  Click(5, 5);
  Frame();
}

TEST_F(ManagerTest, AnOpaqueFullScreenModalWindowHidesThoseBelow) {
  auto* onScreen = AddRec(&Screen(), "onScreen", TRect(0, 0, 10, 10));
  TRecModal* middle = PushDialog("middle");
  auto* backdrop = AddRec(middle, "backdrop", TRect(0, 0, 800, 600), kOpaque);
  EXPECT_TRUE(middle->GetFlags() & kOpaque);
  TRecModal* top = PushDialog("top", TRect(100, 100, 200, 200));
  auto* onTop = AddRec(top, "onTop", TRect(0, 0, 10, 10));

  Frame();
  EXPECT_EQ(onScreen->draws, 0);
  EXPECT_EQ(backdrop->draws, 1);
  EXPECT_EQ(onTop->draws, 1);

  // Moving the backdrop away uncovers the middle window: those below show.
  backdrop->SetPosition(400, 0);
  EXPECT_FALSE(middle->GetFlags() & kOpaque);
  Frame();
  EXPECT_EQ(onScreen->draws, 1);
  backdrop->SetPosition(0, 0);
  EXPECT_TRUE(middle->GetFlags() & kOpaque);

  // A full-screen window that is not opaque hides nothing.
  backdrop->ClearFlags(kOpaque);
  Frame();
  EXPECT_EQ(onScreen->draws, 2);

  // Only the top.
  Manager().SetTopModalOnly(true);
  Frame();
  EXPECT_EQ(onScreen->draws, 2);
  EXPECT_EQ(backdrop->draws, 3);
  EXPECT_EQ(onTop->draws, 4);
  // Scripts switch it with SetTopModalOnly.
  ASSERT_EQ(luaL_dostring(L(), "SetTopModalOnly(false)"), 0);
  EXPECT_FALSE(Manager().IsTopModalOnly());
}

TEST_F(ManagerTest, DoPopModalByNameOrIdPopsEverythingAboveAndSendsModalClosed) {
  TRecModal* first = PushDialog("first");
  TRecModal* second = PushDialog("second");
  TRecModal* third = PushDialog("third");
  AddRec(third, "leaf");
  const std::string secondId = Id(second);
  const std::string thirdId = Id(third);
  Journal().clear();
  Manager().DoPopModal(second->GetIdString());
  EXPECT_EQ(Manager().GetTopModal(), first);
  EXPECT_EQ(Find("leaf OnModalPopped"), 0);
  EXPECT_EQ(Find("first OnModalPopped"), -1);
  // Destroyed at the end of the frame, announced in the next.
  Frame();
  Frame();
  EXPECT_EQ(LinesStarting("delivered 6:"), (std::vector<std::string>{"delivered 6:" + thirdId + " to <script>",
                                                                    "delivered 6:" + secondId + " to <script>"}));
  // A name nobody has pops nothing; a name does what an id does.
  Manager().DoPopModal("nobody");
  EXPECT_EQ(Manager().GetTopModal(), first);
  PushDialog("again");
  Manager().DoPopModal("first");
  EXPECT_EQ(Manager().GetTopModal(), &Screen());

  // A close message names the modal window to pop.
  TRecModal* dialog = PushDialog("dialog");
  auto* button = AddRec(dialog, "button");
  Manager().PostMessage(new TMessage(kCloseWindow, dialog->GetIdString(), button));
  Frame();
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  // Without a name it is not handled.
  Journal().clear();
  Manager().PostMessage(new TMessage(kCloseWindow, "", nullptr));
  Frame();
  EXPECT_GE(Find("delivered 1: to <script>"), 0);
}

TEST_F(ManagerTest, ClocksStandStillBelowTheTopAndItsTasksAloneRun) {
  TManualTimer timer(1000);
  TRecModal* below = PushDialog("below");
  auto* spinner = AddRec(below, "spinner");
  spinner->answers["OnTaskAnimate"] = true;
  spinner->StartAnimation(10, TAnimTask::kPeriodRestart);
  timer.Advance(20);
  Journal().clear();
  Frame();
  EXPECT_EQ(LinesStarting("spinner OnTaskAnimate").size(), 1u);

  const uint32_t before = below->GetClock()->GetTime();
  PushDialog("above");
  timer.Advance(500);
  Journal().clear();
  Frame();
  EXPECT_EQ(below->GetClock()->GetTime(), before);
  EXPECT_EQ(LinesStarting("spinner OnTaskAnimate").size(), 0u);

  Manager().DoPopModal("above");
  timer.Advance(20);
  Frame();
  EXPECT_EQ(below->GetClock()->GetTime(), before + 20);
  EXPECT_EQ(LinesStarting("spinner OnTaskAnimate").size(), 1u);

  // A window that lets go of its task stops animating.
  spinner->DetachAnimTask();
  timer.Advance(20);
  Journal().clear();
  Frame();
  EXPECT_EQ(LinesStarting("spinner OnTaskAnimate").size(), 0u);
  // Outside any modal window there is no task.
  TWindow loose;
  EXPECT_EQ(loose.GetAnimTask(), nullptr);
}

TEST_F(ManagerTest, TheScreenFillsTheFrameWhileItIsTheTopOrAskedTo) {
  Device().Draws().clear();
  Frame();
  EXPECT_EQ(Device().Draws().size(), 1u);
  // Under a dialog it fills only when told to; never with no-fill.
  PushDialog("dialog");
  Screen().fill = false;
  Device().Draws().clear();
  Frame();
  EXPECT_EQ(Device().Draws().size(), 0u);
  Manager().PopModal();
  Screen().noFill = true;
  Device().Draws().clear();
  Frame();
  EXPECT_EQ(Device().Draws().size(), 0u);
}

TEST_F(ManagerTest, AWindowThatStopsBeingActiveReleasesThePointer) {
  auto* panel = AddRec(&Screen(), "panel", TRect(0, 0, 200, 200));
  auto* knob = AddRec(panel, "knob", TRect(0, 0, 20, 20));
  knob->SetMouseCapture(true);
  panel->SetMouseCapture(true);
  Journal().clear();
  panel->SetVisible(false);
  EXPECT_EQ(LinesStarting("knob"), std::vector<std::string>{"knob OnMouseLeave"});
  EXPECT_EQ(LinesStarting("panel"), std::vector<std::string>{"panel OnMouseLeave"});
  // Staying inactive changes nothing more.
  Journal().clear();
  panel->SetEnabled(false);
  EXPECT_EQ(Journal(), std::vector<std::string>{});
}

// A dialog opening over a window that holds the left press (a knob dragged
// off its rail): the window hears the pointer leave and the release where
// the pointer was last seen, in its own coordinates, and the window under
// the pointer hears nothing more. The hand's own release later is nobody's:
// the dialog never saw the press, and no "mouse:up" goes on from it. The
// next press is the dialog's.
TEST_F(ManagerTest, ADialogOverAHeldPressEndsItWhereThePointerWasLastSeen) {
  auto* knob = AddRec(&Screen(), "knob", TRect(100, 100, 200, 120));
  AddRec(&Screen(), "under", TRect(300, 300, 400, 400));
  knob->actions["OnMouseDown"] = [](TRecWindow& w) { w.SetMouseCapture(true); };
  knob->answers["OnMouseDown"] = true;
  knob->answers["OnMouseMove"] = true;
  knob->answers["OnMouseUp"] = true;
  Send(kEventLeftDown, 150, 110);
  Send(kEventMouseMove, 350, 350);
  Journal().clear();
  PushDialog("tip");
  const std::vector<std::string> knobHeard = LinesStarting("knob");
  ASSERT_GE(knobHeard.size(), 2u);
  EXPECT_EQ(knobHeard.front(), "knob OnMouseLeave");
  EXPECT_EQ(knobHeard.back(), "knob OnMouseUp 250,250");
  EXPECT_EQ(LinesStarting("under"), std::vector<std::string>{});

  Journal().clear();
  Send(kEventLeftUp, 360, 360);
  EXPECT_EQ(LinesStarting("knob"), std::vector<std::string>{});
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{});
  Click(360, 360);
  EXPECT_EQ(LinesStarting("delivered"), std::vector<std::string>{"delivered 4:mouse:up to <script>"});
}

TEST_F(ManagerTest, TheModalWindowHandsTheFocusToItsFocusChild) {
  TRecModal* dialog = PushDialog("dialog");
  auto* edit = AddRec(dialog, "edit", TRect(0, 0, 50, 20));
  dialog->SetFocusChild(edit);
  EXPECT_EQ(Manager().GetFocus(), edit);
  // A click elsewhere in the dialog brings the focus back to it.
  Manager().SetFocus(dialog);
  EXPECT_EQ(Manager().GetFocus(), edit);
  Manager().SetFocus(nullptr);
  Send(kEventLeftDown, 400, 400);
  EXPECT_EQ(Manager().GetFocus(), edit);

  // With the stack emptied, events are dropped.
  Manager().DestroyAll();
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  Click(10, 10);
  Key('A');
  EXPECT_EQ(Manager().Draw(), false);
}

// A modal window off the stack (an overlay, or one filled before it is
// pushed) forgets a focus child that is destroyed, also one taken out of it
// first: a later click must not hand the focus to the freed window.
TEST_F(ManagerTest, ModalWindowsOffTheStackForgetADestroyedFocusChild) {
  auto* overlay = new TRecModal("overlay", TRect(0, 0, 200, 200));
  ASSERT_TRUE(Manager().AddOverlayWindow(overlay));
  auto* unpushed = new TRecModal("unpushed", TRect(0, 0, 200, 200));
  for (TModalWindow* modal : {static_cast<TModalWindow*>(overlay), static_cast<TModalWindow*>(unpushed)}) {
    auto* edit = AddRec(modal, "edit", TRect(0, 0, 50, 20));
    modal->SetFocusChild(edit);
    modal->RemoveChild(edit);
    Manager().SafeDestroyWindow(edit);
  }
  Manager().DestroyPendingWindows();
  EXPECT_EQ(overlay->GetFocusChild(), nullptr);
  EXPECT_EQ(unpushed->GetFocusChild(), nullptr);
  Click(10, 10);
  Manager().PushModal(unpushed);
  Manager().SetFocus(unpushed);
  EXPECT_EQ(Manager().GetFocus(), unpushed);
  Click(10, 10);
}

// --- the focus under a modal window that comes and goes ---

// A dialog that comes and goes over another (the pause over a half-typed
// name) gives the keyboard back to the window that had it, however that
// window got it; the covered window's focus child does not take it over.
TEST_F(ManagerTest, APoppedModalWindowGivesTheFocusBackWhereItWas) {
  struct TCase {
    const char* how;
    std::function<void(TModalWindow& dialog, TWindow& field, TWindow& other)> focus;
  };
  const std::vector<TCase> cases = {
      {"a script's SetFocus",
       [this](TModalWindow& dialog, TWindow&, TWindow& other) {
         dialog.SetFocusChild(&other);
         ASSERT_EQ(luaL_dostring(L(), "RealSetFocus('field')"), 0);
       }},
      {"a click",
       [this](TModalWindow& dialog, TWindow&, TWindow& other) {
         dialog.SetFocusChild(&other);
         Click(20, 20);
       }},
      {"the focus child", [](TModalWindow& dialog, TWindow& field, TWindow&) { dialog.SetFocusChild(&field); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    TRecModal* dialog = PushDialog("dialog");
    auto* field = AddRec(dialog, "field", TRect(10, 10, 110, 30), kTakesFocus);
    field->answers["OnChar"] = true;
    auto* other = AddRec(dialog, "other", TRect(200, 10, 300, 30));
    c.focus(*dialog, *field, *other);
    ASSERT_EQ(Manager().GetFocus(), field);
    PushDialog("pause");
    Char('x');
    Manager().DoPopModal("pause");
    EXPECT_EQ(Manager().GetFocus(), field);
    Frame();
    Manager().DeliverPendingMessages();  // the pause's kModalClosed
    Journal().clear();
    Char('e');
    EXPECT_EQ(Journal(), std::vector<std::string>{"field OnChar e"});
    // A click on an empty spot of the dialog still hands the focus to its
    // focus child.
    Click(400, 400);
    EXPECT_EQ(Manager().GetFocus(), dialog->GetFocusChild());
    Manager().DoPopModal("dialog");
    Frame();
  }
}

// What the remembered window went through while covered: only a window that
// is still in the uncovered dialog and takes input gets the focus back; one
// destroyed meanwhile is forgotten (never touched again), and otherwise the
// dialog takes the focus and hands it to its focus child.
TEST_F(ManagerTest, AWindowThatCannotTakeTheFocusBackLeavesItToTheFocusChild) {
  struct TCase {
    const char* meanwhile;
    std::function<void(TModalWindow& dialog, TWindow& field)> change;
    const char* focusAfter;
  };
  const std::vector<TCase> cases = {
      {"nothing", [](TModalWindow&, TWindow&) {}, "field"},
      {"destroyed",
       [this](TModalWindow& dialog, TWindow& field) {
         dialog.RemoveChild(&field);
         Manager().SafeDestroyWindow(&field);
         Frame();
       },
       "other"},
      {"hidden", [](TModalWindow&, TWindow& field) { field.SetVisible(false); }, "other"},
      {"disabled", [](TModalWindow&, TWindow& field) { field.SetEnabled(false); }, "other"},
      {"moved out of the dialog",
       [this](TModalWindow& dialog, TWindow& field) {
         dialog.RemoveChild(&field);
         Screen().AddChild(&field);
       },
       "other"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    TRecModal* dialog = PushDialog("dialog");
    auto* field = AddRec(dialog, "field", TRect(10, 10, 110, 30), kTakesFocus);
    auto* other = AddRec(dialog, "other", TRect(200, 10, 300, 30));
    dialog->SetFocusChild(other);
    Manager().SetFocus(field);
    PushDialog("pause");
    c.change(*dialog, *field);
    Manager().DoPopModal("pause");
    ASSERT_NE(Manager().GetFocus(), nullptr);
    EXPECT_EQ(Manager().GetFocus()->GetName().CStr(), std::string(c.focusAfter));
    Manager().DoPopModal("dialog");
    Frame();
  }
}

// Each covered dialog of a stack keeps its own: popping several at once
// hands the focus down the stack to the one that was in the dialog left on
// top. A covered dialog destroyed with its remembered window leaves nothing
// behind.
TEST_F(ManagerTest, NestedModalWindowsEachGetTheirOwnFocusBack) {
  TRecModal* lower = PushDialog("lower");
  auto* lowerField = AddRec(lower, "lowerfield", TRect(10, 10, 110, 30), kTakesFocus);
  Manager().SetFocus(lowerField);
  TRecModal* upper = PushDialog("upper", TRect(100, 100, 500, 400));
  auto* upperField = AddRec(upper, "upperfield", TRect(10, 10, 110, 30), kTakesFocus);
  Click(120, 120);
  ASSERT_EQ(Manager().GetFocus(), upperField);

  PushDialog("pause");
  Manager().DoPopModal("pause");
  EXPECT_EQ(Manager().GetFocus(), upperField);
  // Both over the lower dialog go at once.
  PushDialog("pause");
  Manager().DoPopModal("upper");
  EXPECT_EQ(Manager().GetTopModal(), lower);
  EXPECT_EQ(Manager().GetFocus(), lowerField);
  Frame();

  // The lower dialog and its field destroyed while a dialog covers them.
  PushDialog("pause");
  Screen().RemoveChild(lower);
  Manager().SafeDestroyWindow(lower);
  Frame();
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  EXPECT_EQ(Manager().GetFocus(), nullptr);
  PushDialog("again");
  Manager().DoPopModal("again");
  EXPECT_EQ(Manager().GetFocus(), &Screen());
  Char('e');
  Frame();
}

// --- the focus in a window that stops taking input ---

// A field hidden or disabled, itself or with the panel it stands on (a form
// that gives way to "Sending…"), takes no keys: its dialog has the keyboard
// meanwhile, and the field has it back when it takes input again. A field
// given the focus while hidden takes no keys either.
TEST_F(ManagerTest, AWindowThatTakesNoInputTakesNoKeysAndHasThemBackWhenItDoes) {
  struct TCase {
    const char* what;
    bool withThePanel;
    uint32_t flag;
    bool focusedFirst;
  };
  const std::vector<TCase> cases = {
      {"hidden", false, kVisible, true},
      {"hidden with its panel", true, kVisible, true},
      {"disabled", false, kEnabled, true},
      {"disabled with its panel", true, kEnabled, true},
      {"given the focus while hidden", true, kVisible, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRecModal* dialog = PushDialog("dialog");
    auto* panel = AddRec(dialog, "panel", TRect(0, 0, 400, 200));
    auto* field = AddRec(panel, "field", TRect(10, 10, 110, 30), kTakesFocus);
    field->answers["OnChar"] = true;
    field->answers["OnKeyDown"] = true;
    TWindow* changed = c.withThePanel ? static_cast<TWindow*>(panel) : field;
    if (c.focusedFirst) {
      Manager().SetFocus(field);
      changed->SetFlagBits(c.flag, false);
      EXPECT_EQ(Manager().GetFocus(), dialog);
    } else {
      changed->SetFlagBits(c.flag, false);
      Manager().SetFocus(field);
    }
    Manager().DeliverPendingMessages();  // the last dialog's kModalClosed
    Journal().clear();
    Key('Z');
    Char('z');
    Char(kKeyBackspace);
    EXPECT_EQ(LinesStarting("field"), std::vector<std::string>{});
    EXPECT_GE(Find("dialog OnChar z"), 0);

    changed->SetFlagBits(c.flag, true);
    EXPECT_EQ(Manager().GetFocus(), field);
    Journal().clear();
    Char('e');
    EXPECT_EQ(LinesStarting("field"), std::vector<std::string>{"field OnChar e"});
    Manager().DoPopModal("dialog");
    Frame();
  }
}

// The hidden field's claim to the keyboard: it has the keyboard back when
// shown again under a dialog that covers its own (as that dialog closes) or
// after that dialog closed. The claim ends when another window of its dialog
// takes the keyboard (a click, the dialog's focus child): given back to the
// dialog later, the keyboard stays there. A field destroyed while hidden is
// forgotten.
TEST_F(ManagerTest, AHiddenFieldsClaimToTheKeyboardLastsUntilAnotherWindowTakesIt) {
  struct TCase {
    const char* what;
    std::function<void(TModalWindow& dialog, TWindow& panel, TWindow& field, TWindow& other)> meanwhile;
    const char* focusAfter;
  };
  const std::vector<TCase> cases = {
      {"shown again under a pause",
       [this](TModalWindow&, TWindow& panel, TWindow&, TWindow&) {
         PushDialog("pause");
         panel.SetVisible(true);
         EXPECT_EQ(Manager().GetFocus(), Manager().GetTopModal());
         Manager().DoPopModal("pause");
       },
       "field"},
      {"shown again after a pause",
       [this](TModalWindow& dialog, TWindow&, TWindow&, TWindow&) {
         PushDialog("pause");
         Manager().DoPopModal("pause");
         EXPECT_EQ(Manager().GetFocus(), &dialog);
       },
       "field"},
      {"another window clicked",
       [this](TModalWindow& dialog, TWindow&, TWindow&, TWindow& other) {
         Click(250, 250);
         EXPECT_EQ(Manager().GetFocus(), &other);
         Manager().SetFocus(&dialog);
       },
       "dialog"},
      {"the dialog's focus child",
       [this](TModalWindow& dialog, TWindow&, TWindow&, TWindow& other) {
         dialog.SetFocusChild(&other);
         EXPECT_EQ(Manager().GetFocus(), &other);
         dialog.SetFocusChild(nullptr);
         Manager().SetFocus(&dialog);
       },
       "dialog"},
      {"the field destroyed",
       [this](TModalWindow&, TWindow& panel, TWindow& field, TWindow&) {
         panel.RemoveChild(&field);
         Manager().SafeDestroyWindow(&field);
         Frame();
       },
       "dialog"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRecModal* dialog = PushDialog("dialog");
    auto* panel = AddRec(dialog, "panel", TRect(0, 0, 150, 150));
    auto* field = AddRec(panel, "field", TRect(10, 10, 110, 30), kTakesFocus);
    auto* other = AddRec(dialog, "other", TRect(200, 200, 300, 300), kTakesFocus);
    Manager().SetFocus(field);
    panel->SetVisible(false);
    EXPECT_EQ(Manager().GetFocus(), dialog);
    c.meanwhile(*dialog, *panel, *field, *other);
    panel->SetVisible(true);
    ASSERT_NE(Manager().GetFocus(), nullptr);
    EXPECT_EQ(Manager().GetFocus()->GetName().CStr(), std::string(c.focusAfter));
    Manager().DoPopModal("dialog");
    Frame();
  }
}

// --- messages ---

TEST_F(ManagerTest, MessagesArriveInOrderWithThoseTheyCause) {
  auto* a = AddRec(&Screen(), "a");
  a->actions["OnMessage"] = [this](TRecWindow& w) {
    static bool posted = false;
    if (!posted) {
      posted = true;
      Manager().PostMessage(new TMessage(kGeneric, "third", &w));
    }
  };
  Manager().PostMessage(new TMessage(kGeneric, "first", a));
  Manager().PostMessage(new TMessage(kGeneric, "second", a));
  Journal().clear();
  Manager().DeliverPendingMessages();
  EXPECT_EQ(LinesStarting("a OnMessage"),
            (std::vector<std::string>{"a OnMessage 0:first", "a OnMessage 0:second", "a OnMessage 0:third"}));
  EXPECT_EQ(Manager().QueuedMessageCount(), 0u);
}

TEST_F(ManagerTest, DeliveryWalksUpThenToTheFocusChildThenToTheScript) {
  TRecModal* dialog = PushDialog("dialog");
  auto* panel = AddRec(dialog, "panel");
  auto* button = AddRec(panel, "button");
  auto* edit = AddRec(dialog, "edit");
  dialog->SetFocusChild(edit);

  Journal().clear();
  Manager().PostMessage(new TMessage(kButtonPress, "ok", button));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"button OnMessage 3:ok", "panel OnMessage 3:ok",
                                                 "dialog OnMessage 3:ok", "edit OnMessage 3:ok",
                                                 "delivered 3:ok to <script>"}));
  // The script is not waiting: the message waits in its Lua queue.
  ASSERT_EQ(luaL_dostring(L(), "gQueued = gMessageQueue[#gMessageQueue].name"), 0);
  EXPECT_EQ(LuaGlobalText("gQueued"), "ok");

  // Aimed at the focus child itself: offered twice.
  Journal().clear();
  Manager().PostMessage(new TMessage(kGeneric, "twice", edit));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(LinesStarting("edit OnMessage").size(), 2u);

  // The focus child takes it.
  edit->answers["OnMessage"] = true;
  Journal().clear();
  Manager().PostMessage(new TMessage(kGeneric, "taken", button));
  Manager().DeliverPendingMessages();
  EXPECT_GE(Find("delivered 0:taken to edit"), 0);

  // Quit is never offered to a window.
  Journal().clear();
  Manager().PostMessage(new TMessage(kQuitNow, "", edit));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Journal(), std::vector<std::string>{});
}

TEST_F(ManagerTest, LuaMessagesTravelWrappedAndTheFocusChildSeesTheLuaMessage) {
  TRecModal* dialog = PushDialog("dialog");
  auto* edit = AddRec(dialog, "edit");
  dialog->SetFocusChild(edit);
  auto* held = new TMessage(kButtonPress, "lua-made", nullptr);
  PushMessage(L(), held);
  lua_pushvalue(L(), -1);
  SetLuaGlobal(L(), "gHeld");
  auto* wrapper = new TLuaMessageWrapper(L());
  EXPECT_EQ(wrapper->type, kButtonPress);
  EXPECT_STREQ(wrapper->name.CStr(), "lua-made");
  EXPECT_EQ(wrapper->GetLuaMessage(), held);
  Journal().clear();
  Manager().PostMessage(wrapper);
  Manager().DeliverPendingMessages();
  EXPECT_GE(Find("edit OnMessage 3:lua-made"), 0);
  // Lua reads it through the metatable and frees it when collected.
  ASSERT_EQ(luaL_dostring(L(), "gType, gName, gOther = gHeld.type, gHeld.name, gHeld.other; gHeld = nil"), 0);
  EXPECT_EQ(LuaGlobalText("gType"), "3");
  EXPECT_EQ(LuaGlobalText("gName"), "lua-made");
  EXPECT_EQ(LuaGlobalText("gOther"), "nil");
  lua_gc(L(), LUA_GCCOLLECT, 0);
}

int CheckMessageType(lua_State* L) {
  // Nothing with a destructor lives in this frame: the check may raise.
  TMessage* message = ToMessage(L, 1);
  lua_pushnumber(L, message != nullptr ? message->type : -1);
  return 1;
}

TEST_F(ManagerTest, ToMessageRefusesValuesThatAreNoMessages) {
  lua_register(L(), "CheckMessageType", CheckMessageType);
  PushMessage(L(), new TMessage(kSliderPageUp, "page", nullptr));
  SetLuaGlobal(L(), "gMessage");
  ASSERT_EQ(luaL_dostring(L(), "gA = CheckMessageType(gMessage); gB = CheckMessageType(nil); "
                               "local ok; ok, gError = pcall(CheckMessageType, 12); gOk = tostring(ok); "
                               "gOk2 = tostring(pcall(CheckMessageType, newproxy()))"),
            0);
  EXPECT_EQ(LuaGlobalText("gA"), "11");
  EXPECT_EQ(LuaGlobalText("gB"), "-1");
  EXPECT_EQ(LuaGlobalText("gOk"), "false");
  EXPECT_NE(LuaGlobalText("gError").find("bad argument #1"), std::string::npos);
  EXPECT_EQ(LuaGlobalText("gOk2"), "false");
}

TEST_F(ManagerTest, WithoutAScriptAnUnhandledMessageIsLoggedAndFreed) {
  // The engine's task list still owns the script.
  Manager().AttachScript(nullptr);
  auto* message = new TMessage(kGeneric, "lost", nullptr);
  Manager().PostMessage(message);
  Manager().DeliverPendingMessages();
  char line[160];
  std::snprintf(line, sizeof(line),
                "TWindowManager::OnScriptMessage dumps message[%p] command[(nil)] without processing [no script]",
                static_cast<void*>(message));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
}

// --- hot keys ---

TEST(HotKeys, Normalisation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ctrl-s", "ctrl-S"},       {"alt-shift-F4", "shift-alt-f4"}, {"@x", "@X"},
      {"control-x", "ctrl-X"},    {"@F1", "@f1"},                   {"x", "X"},
      {"shift-ctrl-alt-Enter", "shift-ctrl-alt-enter"}, {"@", "@"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_STREQ(NormalizeHotKey(text.c_str()).CStr(), expected.c_str()) << text;
  }
}

TEST_F(ManagerTest, HotKeysFireAndSwallowOnlyTheirOwnCharacter) {
  TRecModal* dialog = PushDialog("dialog");
  auto* edit = AddRec(dialog, "edit");
  Manager().SetFocus(edit);
  dialog->RegisterHotkey("ctrl-s", "save");
  dialog->RegisterHotkey("@F1", "help");
  dialog->RegisterHotkey("@q", "quit");
  dialog->RegisterHotkey("@q", "");

  // Ctrl+S presses; S alone does not.
  Key('S', kModCtrl);
  EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Hot key button not found. Button:'save'"), IndexOfPrefix(Log(), "ERROR: Hot key"));
  Char(19);
  Journal().clear();
  Key('S');
  Char('s');
  EXPECT_GE(Find("edit OnChar s"), 0);

  // "@F1" fires for F1, whose handlers see -100; it typed no character, so
  // the next key's character is not swallowed.
  Journal().clear();
  Key(kKeyF1);
  EXPECT_GE(Find("edit OnKeyDown -100 0"), 0);
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: Hot key button not found. Button:'help'"), 0);
  Key('A');
  Char('a');
  EXPECT_GE(Find("edit OnChar a"), 0);

  // A removed key does nothing.
  Journal().clear();
  Key('Q');
  EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Hot key button not found. Button:'quit'"), -1);
  EXPECT_GE(Find("delivered 4:raw:Q to <script>"), 0);
}

TEST_F(ManagerTest, EnterWithoutButtonsIsADefaultActionForTheFocus) {
  TRecModal* dialog = PushDialog("dialog");
  auto* edit = AddRec(dialog, "edit");
  Manager().SetFocus(edit);
  Journal().clear();
  Char(kKeyEnter);
  EXPECT_GE(Find("edit OnMessage 2:"), 0);
  Journal().clear();
  Char('x');
  EXPECT_EQ(Find("edit OnMessage 2:"), -1);
  // A web address in a message name is handled, an empty one opens nothing.
  Manager().PostMessage(new TMessage(kButtonPress, "http=", dialog));
  Journal().clear();
  Manager().DeliverPendingMessages();
  EXPECT_GE(Find("delivered 3:http= to dialog"), 0);
}

// --- layers ---

TEST_F(ManagerTest, LayersShowOneLayerAtATime) {
  auto* layered = new TLayeredWindow(4);
  Screen().AddChild(layered);
  auto* first = new TWindow("first");
  layered->AddChild(first);
  layered->SelectLayer(2);
  EXPECT_FALSE(first->GetFlags() & kVisible);
  auto* second = new TWindow("second");
  layered->AddChild(second);
  EXPECT_TRUE(second->GetFlags() & kVisible);
  layered->SelectLayer(0);
  EXPECT_TRUE(first->GetFlags() & kVisible);
  EXPECT_FALSE(second->GetFlags() & kVisible);
  // The same layer again changes nothing, whatever happened meanwhile.
  first->SetVisible(false);
  layered->SelectLayer(0);
  EXPECT_FALSE(first->GetFlags() & kVisible);
  // All layers: a window added now is in every one.
  layered->SelectLayer(TLayeredWindow::kAllLayers);
  EXPECT_TRUE(first->GetFlags() & kVisible);
  auto* everywhere = new TWindow("everywhere");
  layered->AddChild(everywhere);
  for (int32_t layer : {1, 2, 3}) {
    layered->SelectLayer(layer);
    EXPECT_TRUE(everywhere->GetFlags() & kVisible) << layer;
  }
  layered->RemoveChild(second);
  EXPECT_EQ(layered->LayerWindows(2), std::vector<TWindow*>{everywhere});
  delete second;
}

// --- Lua globals bound to windows ---

class TBindable : public TRecWindow {
 public:
  TBindable(const char* name, int32_t offset) : TRecWindow(name), offset(offset) {}
  int32_t Answer(int32_t value) { return value + offset; }

 private:
  int32_t offset;
};

TEST_F(ManagerTest, ADyingWindowUnbindsItsGlobalsAndKeptCopiesGoQuiet) {
  auto* older = new TBindable("older", 1);
  Screen().AddChild(older);
  BindWindowMember(L(), "GetAnswer", older, &TBindable::Answer);
  ASSERT_EQ(luaL_dostring(L(), "gKept = GetAnswer; gFirst = GetAnswer(20)"), 0);
  EXPECT_EQ(LuaGlobalText("gFirst"), "21");

  // A newer window of the class takes the name over; the older one going
  // leaves it bound.
  auto* newer = new TBindable("newer", 100);
  Screen().AddChild(newer);
  BindWindowMember(L(), "GetAnswer", newer, &TBindable::Answer);
  Screen().RemoveChild(older);
  Manager().SafeDestroyWindow(older);
  Frame();
  ASSERT_EQ(luaL_dostring(L(), "gSecond = GetAnswer(20)"), 0);
  EXPECT_EQ(LuaGlobalText("gSecond"), "120");

  // The kept copy of the older binding logs and returns nothing.
  ASSERT_EQ(luaL_dostring(L(), "gStale = gKept(20)"), 0);
  EXPECT_EQ(LuaGlobalText("gStale"), "nil");
  const std::vector<std::string> log = Log();
  EXPECT_GE(IndexOf(log, "ERROR: Lua function GetAnswer called after its window was destroyed"), 0);

  Screen().RemoveChild(newer);
  Manager().SafeDestroyWindow(newer);
  Frame();
  EXPECT_EQ(LuaGlobalText("GetAnswer"), "nil");
}

// --- the dialog helper ---

TEST_F(ManagerTest, DisplayDialogHandsItsTextsOverAsStrings) {
  ASSERT_EQ(luaL_dostring(L(), "function DisplayDialog(t) gArgs = t end"), 0);
  const char* body = "]=====] gInjected = true --[=====[";
  Manager().DisplayDialog("scripts/popup.lua", body, "quittitle", "popupdlg");
  ASSERT_EQ(luaL_dostring(L(), "gFile, gBody, gTitle, gName = gArgs[1], gArgs.body, gArgs.title, gArgs.name"), 0);
  EXPECT_EQ(LuaGlobalText("gFile"), "scripts/popup.lua");
  EXPECT_EQ(LuaGlobalText("gBody"), body);
  EXPECT_EQ(LuaGlobalText("gTitle"), "quittitle");
  EXPECT_EQ(LuaGlobalText("gName"), "popupdlg");
  EXPECT_EQ(LuaGlobalText("gInjected"), "nil");
}

TEST_F(ManagerTest, RunScriptOnWindowMakesTheWindowTheCreationTop) {
  auto* host = new TWindow("host");
  Screen().AddChild(host);
  TWindowScript* script = Manager().GetScript();
  const size_t depth = script->CreationDepth();
  lua_register(L(), "CreationTopName", [](lua_State* L) -> int {
    TWindow* top = TWindowManager::Instance()->GetScript()->GetCreationTop();
    lua_pushstring(L, top != nullptr ? top->GetName().CStr() : "");
    return 1;
  });
  Manager().RunScriptOnWindow(host, "gTop = CreationTopName()");
  EXPECT_EQ(LuaGlobalText("gTop"), "host");
  EXPECT_EQ(script->CreationDepth(), depth);
  // The pop never takes the last entry.
  script->ResetCreationStack(&Screen());
  script->PopWindow();
  EXPECT_EQ(script->CreationDepth(), 1u);
  // Window types are made by name through their factory.
  TWindow* made = CreateFromClassId(script->FindWindowType("Window"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&TWindow::ClassId));
  EXPECT_EQ(WindowCast<TModalWindow>(made), nullptr);
  delete made;
  EXPECT_EQ(CreateFromClassId(script->FindWindowType("NoSuchType")), nullptr);
  EXPECT_FALSE(script->RegisterWindowType("", &TWindow::Create));
  EXPECT_FALSE(script->RegisterWindowType("Window", nullptr));
}

}  // namespace
}  // namespace RE50
