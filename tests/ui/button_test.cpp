// Buttons through the engine's own start-up: layers per visual state, radio
// groups, click masks, activation with its messages, Lua actions, roll-over
// sounds, links in texts, and Enter, Escape and hot keys of modal windows.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/key_codes.h"
#include "core/render/texture.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "core/ui/button.h"
#include "core/ui/text_widget.h"
#include "tests/sound/sound_test_support.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kBlack = 0xff000000;

class ButtonTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    // 40 x 20: the left half white (a hit), the right half dark (a hole
    // at red, green and blue 19).
    WritePng(AssetsFolder() / "mask_small.png", 40, 20,
             [](int32_t x, int32_t) { return x < 20 ? kWhite : 0xff131313; });
    // 200 x 100 for a 50 x 25 button: black only in its bottom-right
    // quarter.
    WritePng(AssetsFolder() / "mask_large.png", 200, 100,
             [](int32_t x, int32_t y) { return x >= 100 && y >= 50 ? kBlack : kWhite; });
    ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "hover.ogg", 44100, 1, 5 * 44100));
  }

  // A button of the type at (x, y), 100 x 40, under the parent.
  TButton* MakeButton(const std::string& name, int32_t type, int32_t x = 100, int32_t y = 100,
                      const std::string& extra = "", TWindow* parent = nullptr) {
    return Make<TButton>("name='" + name + "', type=" + std::to_string(type) + ", x=" + std::to_string(x) +
                             ", y=" + std::to_string(y) + ", w=100, h=40" + (extra.empty() ? "" : ", " + extra),
                         parent);
  }

  void Move(const TButton* button, int32_t x, int32_t y) {
    const TPoint at = button->LocalToScreen(TPoint(x, y));
    Send(kEventMouseMove, at.x, at.y);
  }
  void Down(const TButton* button, int32_t x, int32_t y) {
    const TPoint at = button->LocalToScreen(TPoint(x, y));
    Send(kEventLeftDown, at.x, at.y);
  }
  void Up(const TButton* button, int32_t x, int32_t y) {
    const TPoint at = button->LocalToScreen(TPoint(x, y));
    Send(kEventLeftUp, at.x, at.y);
  }

  // Messages posted while a captured window handled the event wait for the
  // next event or frame.
  void Settle() { Manager().DeliverPendingMessages(); }

  std::vector<std::string> Delivered() const {
    std::vector<std::string> lines;
    for (const std::string& line : Journal()) {
      if (line.rfind("delivered ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
};

// --- layers ---

TEST_F(ButtonTest, EachVisualStateShowsItsLayer) {
  struct TCase {
    int32_t type;
    // Layers while hovered, pressed, hovered after the click, and after
    // the pointer left.
    int32_t hovered, pressed, afterClick, left;
    bool onAfterClick;
  };
  const TCase cases[] = {
      {TButton::kPush, 2, 1, 2, 0, false},
      {TButton::kToggle, 2, 1, 3, 1, true},
      {TButton::kRadio, 2, 1, 3, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    TButton* button = MakeButton("b" + std::to_string(c.type), c.type);
    EXPECT_EQ(button->GetLayer(), 0);
    Move(button, 10, 10);
    EXPECT_EQ(button->GetLayer(), c.hovered);
    Down(button, 10, 10);
    EXPECT_EQ(button->GetLayer(), c.pressed);
    Up(button, 10, 10);
    EXPECT_EQ(button->GetLayer(), c.afterClick);
    EXPECT_EQ(button->GetToggleState(), c.onAfterClick);
    Send(kEventMouseMove, 5, 5);
    EXPECT_EQ(button->GetLayer(), c.left);
    EXPECT_EQ(button->GetVisualState(), TButton::kNormal);
    EXPECT_FALSE(Screen().IsCaptured(button));
    Screen().RemoveChild(button);
    delete button;
  }
}

TEST_F(ButtonTest, AChildOfTheButtonIsShownOnlyWithItsLayer) {
  TButton* button = MakeButton("layered", TButton::kPush);
  button->SelectLayer(2);
  auto* hoverImage = AddRec(button, "hover-image", TRect(0, 0, 100, 40));
  button->SetState(TButton::kNormal);
  EXPECT_EQ(hoverImage->GetFlags() & kVisible, 0u);
  Move(button, 10, 10);
  EXPECT_NE(hoverImage->GetFlags() & kVisible, 0u);
}

// --- radio groups ---

TEST_F(ButtonTest, ARadioButtonSwitchesOffTheRestOfItsGroupOnly) {
  TButton* a = MakeButton("A", TButton::kRadio, 0, 0, "beginGroup=true, on=true");
  TButton* b = MakeButton("B", TButton::kRadio, 0, 50);
  TButton* c = MakeButton("C", TButton::kRadio, 0, 100);
  // D starts a group of its own: being made "on" leaves the first group be.
  TButton* d = MakeButton("D", TButton::kRadio, 0, 150, "beginGroup=true, on=true");
  EXPECT_TRUE(a->GetToggleState());
  EXPECT_TRUE(d->GetToggleState());
  b->SetToggleState(true);
  EXPECT_FALSE(a->GetToggleState());
  c->SetToggleState(true);
  EXPECT_FALSE(a->GetToggleState());
  EXPECT_FALSE(b->GetToggleState());
  EXPECT_TRUE(c->GetToggleState());
  EXPECT_TRUE(d->GetToggleState());
  EXPECT_EQ(a->GetLayer(), 0);
  EXPECT_EQ(c->GetLayer(), 1);
  d->SetToggleState(false);
  d->SetToggleState(true);
  EXPECT_TRUE(c->GetToggleState());

  // A click on B switches C off; switching off touches nobody.
  Click(50, 60);
  EXPECT_TRUE(b->GetToggleState());
  EXPECT_FALSE(c->GetToggleState());
  b->SetToggleState(false);
  EXPECT_TRUE(d->GetToggleState());

  // Without a beginGroup before it, a radio button switches nobody off.
  auto* box = new TWindow("box");
  Screen().AddChild(box);
  box->SetSize(400, 400);
  TButton* first = MakeButton("first", TButton::kRadio, 0, 0, "on=true", box);
  TButton* second = MakeButton("second", TButton::kRadio, 0, 50, "", box);
  second->SetToggleState(true);
  EXPECT_TRUE(first->GetToggleState());
}

// --- masks ---

TEST_F(ButtonTest, DarkMaskPixelsAreHoles) {
  TButton* button = MakeButton("masked", TButton::kPush, 100, 100, "mask='mask_small.png'");
  EXPECT_EQ(button->GetMaskWidth(), 40);
  EXPECT_EQ(button->GetMaskHeight(), 20);
  struct TCase {
    int32_t x, y;
    bool ignored;
  };
  // 100 x 40 over a 40 x 20 mask: x 0..49 maps to the white half.
  const TCase cases[] = {{5, 5, false}, {49, 39, false}, {50, 5, true}, {99, 39, true}, {-1, 5, true}, {5, 40, true}};
  for (const TCase& c : cases) {
    EXPECT_EQ(button->HitsMask(TPoint(c.x, c.y)), c.ignored) << c.x << "," << c.y;
  }
  // A press on a hole leaves at once and activates nothing.
  Journal().clear();
  Down(button, 80, 10);
  EXPECT_EQ(button->GetVisualState(), TButton::kNormal);
  Up(button, 80, 10);
  EXPECT_EQ(IndexOf(Delivered(), "delivered 3:masked to <script>"), -1);
  // A press on the white half clicks.
  Click(button->LocalToScreen(TPoint(10, 10)).x, button->LocalToScreen(TPoint(10, 10)).y);
  Settle();
  EXPECT_GE(IndexOf(Delivered(), "delivered 3:masked to <script>"), 0);
}

TEST_F(ButtonTest, AMaskLargerThanItsButtonIsScaledDown) {
  auto* button = Make<TButton>("name='big', x=0, y=0, w=50, h=25, mask='mask_large.png'");
  EXPECT_EQ(button->GetMaskWidth(), 200);
  EXPECT_FALSE(button->HitsMask(TPoint(10, 10)));
  EXPECT_FALSE(button->HitsMask(TPoint(24, 20)));
  EXPECT_TRUE(button->HitsMask(TPoint(25, 13)));
  EXPECT_TRUE(button->HitsMask(TPoint(49, 24)));
  // A mask that does not load leaves the button without one.
  auto* missing = Make<TButton>("name='nomask', x=0, y=50, w=50, h=25, mask='no_such_mask.png'");
  EXPECT_EQ(missing->GetMaskWidth(), 0);
  EXPECT_FALSE(missing->HitsMask(TPoint(10, 10)));
}

// --- activation ---

TEST_F(ButtonTest, ACloseButtonClosesItsDialogBeforeItsPressAndLeavesItsName) {
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  const std::string id = dialog->GetIdString().CStr();
  TButton* ok = MakeButton("ok", TButton::kPush, 10, 10, "close=true", dialog);
  Journal().clear();
  Click(20, 20);
  Settle();
  const std::vector<std::string> delivered = Delivered();
  const int close = IndexOf(delivered, "delivered 1:" + id + " to dialog");
  const int press = IndexOfPrefix(delivered, "delivered 3:ok");
  ASSERT_GE(close, 0);
  ASSERT_GE(press, 0);
  EXPECT_LT(close, press);
  EXPECT_EQ(LuaGlobalText("gReturnValue"), "ok");
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
}

TEST_F(ButtonTest, SendToParentAddressesTheModalWindowUnderTheTop) {
  PushDialog("lower", TRect(0, 0, 800, 600));
  TRecModal* upper = PushDialog("upper", TRect(0, 0, 400, 300));
  TButton* up = MakeButton("up", TButton::kPush, 10, 10, "sendToParent=true", upper);
  TButton* here = MakeButton("here", TButton::kPush, 10, 100, "", upper);
  Journal().clear();
  TButton::Activate(up);
  TButton::Activate(here);
  Settle();
  EXPECT_GE(IndexOf(Journal(), "lower OnMessage 3:up"), 0);
  EXPECT_EQ(IndexOf(Journal(), "upper OnMessage 3:up"), -1);
  EXPECT_GE(IndexOf(Journal(), "upper OnMessage 3:here"), 0);
}

class TRecordingAction : public TButton::Action {
 public:
  explicit TRecordingAction(std::vector<std::string>& runs, bool popDialog) : runs(runs), popDialog(popDialog) {}
  void Run(TButton* button) override {
    runs.push_back(button->GetName().CStr());
    if (popDialog) {
      TWindowManager::Instance()->PopModal();
    }
  }

 private:
  std::vector<std::string>& runs;
  bool popDialog;
};

TEST_F(ButtonTest, AnActionThatTakesTheDialogAwayDropsThePress) {
  std::vector<std::string> runs;
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  TButton* stay = MakeButton("stay", TButton::kPush, 10, 10, "", dialog);
  TButton* go = MakeButton("go", TButton::kPush, 10, 100, "", dialog);
  stay->SetAction(new TRecordingAction(runs, false));
  go->SetAction(new TRecordingAction(runs, true));
  Journal().clear();
  EXPECT_FALSE(TButton::Activate(stay));
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Journal(), "dialog OnMessage 3:stay"), 0);
  Journal().clear();
  EXPECT_TRUE(TButton::Activate(go));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(IndexOfPrefix(Delivered(), "delivered 3:go"), -1);
  EXPECT_EQ(runs, (std::vector<std::string>{"stay", "go"}));
}

TEST_F(ButtonTest, ALuaCommandRunsWithItsMessageAndAsksForTheButtonsName) {
  // The root script, not waiting, queues the message and the command.
  auto* button = Make<TButton>("name='fire', x=0, y=0, w=80, h=30, command=function() end");
  ASSERT_NE(button->GetAction(), nullptr);
  Journal().clear();
  Click(10, 10);
  Settle();
  EXPECT_GE(IndexOfPrefix(Delivered(), "delivered 8:LuaAction:fire to <script>"), 0);
  ASSERT_EQ(luaL_dostring(L(), "gQueued = gMessageQueue[1].name .. ',' .. type(gCommandQueue[1])"), 0);
  EXPECT_EQ(LuaGlobalText("gQueued"), "LuaAction:fire,function");
  EXPECT_GE(IndexOf(Delivered(), "delivered 3:fire to <script>"), 0);
  ASSERT_EQ(luaL_dostring(L(), "gAsked = GetButtonName()"), 0);
  EXPECT_EQ(LuaGlobalText("gAsked"), "fire");

  // A name is never Lua source, whatever it holds.
  auto* tricky = Make<TButton>("name='x]] gInjected = 1 --[[', x=0, y=100, w=80, h=30, command=function() end");
  TButton::Activate(tricky);
  EXPECT_EQ(LuaGlobalText("gInjected"), "nil");
  ASSERT_EQ(luaL_dostring(L(), "gAsked = GetButtonName()"), 0);
  EXPECT_EQ(LuaGlobalText("gAsked"), "x]] gInjected = 1 --[[");
  // A "command" that is no function is no action.
  auto* plain = Make<TButton>("name='plain', x=0, y=200, w=80, h=30, command='text'");
  EXPECT_EQ(plain->GetAction(), nullptr);
}

// --- sounds ---

TEST_F(ButtonTest, TheRollOverSoundPlaysOnlyWhileTheButtonIsActive) {
  auto sounds = std::make_unique<TSoundManager>();
  TButton* button = MakeButton("loud", TButton::kPush, 100, 100, "rolloversound='hover', sound='hover'");
  ASSERT_NE(button->GetSound(TButton::kRollOver), nullptr);
  EXPECT_TRUE(button->GetSound(TButton::kRollOver)->IsInMemory());
  const size_t before = sounds->GetPlayingCount();
  Move(button, 10, 10);
  EXPECT_EQ(sounds->GetPlayingCount(), before + 1);
  Send(kEventMouseMove, 5, 5);
  EXPECT_EQ(sounds->GetPlayingCount(), before + 1) << "leaving plays the empty normal slot";

  button->SetEnabled(false);
  button->SetState(TButton::kRollOver);
  EXPECT_EQ(sounds->GetPlayingCount(), before + 1);
  button->SetState(TButton::kNormal);
  button->SetEnabled(true);
  auto* cover = new TWindow("cover");
  Screen().AddChild(cover);
  cover->SetSize(800, 600);
  button->SetVisible(false);
  button->SetState(TButton::kRollOver);
  EXPECT_EQ(sounds->GetPlayingCount(), before + 1);
  button->SetState(TButton::kNormal);
  button->SetVisible(true);
  // The press sound plays on the click that completes the press.
  Screen().RemoveChild(cover);
  delete cover;
  Move(button, 10, 10);
  Down(button, 10, 10);
  Up(button, 10, 10);
  // The press sound, and the roll-over sound again as the pressed button
  // goes back to roll-over.
  EXPECT_EQ(sounds->GetPlayingCount(), before + 4);
  sounds.reset();
}

// --- labels and links ---

TEST_F(ButtonTest, TheLabelIsTheTextOfTheChildNamedLabel) {
  TButton* button = MakeButton("labelled", TButton::kPush);
  EXPECT_STREQ(button->GetLabel().CStr(), "");
  button->SetLabel("ignored");
  MakeText("name='label', label='Start', w=100, h=40", button);
  EXPECT_STREQ(button->GetLabel().CStr(), "Start");
  button->SetLabel("Stop");
  EXPECT_STREQ(button->GetLabel().CStr(), "Stop");
}

TEST_F(ButtonTest, ALinkActivatesTheButtonItNames) {
  MakeButton("target", TButton::kPush, 500, 500);
  TText* text = MakeText("label='#Press <a id=\"target\">here</a>', x=0, y=0, w=300, h=40");
  const TPoint link = LinkPoint(*text, "target");
  Journal().clear();
  Click(link.x, link.y);
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Delivered(), "delivered 3:target to <script>"), 0);
  EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Command window"), -1);
}

// --- Enter, Escape and hot keys ---

TEST_F(ButtonTest, EnterAndEscapeActivateTheDefaultAndCancelButtons) {
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  auto* row = AddRec(dialog, "row", TRect(0, 0, 400, 300));
  // Added in this order, the list is front to back: cancel, second, first.
  MakeButton("first", TButton::kPush, 0, 0, "default=true", row);
  MakeButton("second", TButton::kPush, 0, 50, "default=true", row);
  Journal().clear();
  Char(kKeyEnter);
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Journal(), "row OnMessage 3:first"), 0) << "the one nearer the back wins";
  EXPECT_GE(IndexOfPrefix(Delivered(), "delivered 2:"), 0) << "and the focus hears of it";

  // A cancel button in front of both stops the walk at the first default.
  MakeButton("cancel", TButton::kPush, 0, 100, "cancel=true", row);
  Journal().clear();
  Char(kKeyEnter);
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Journal(), "row OnMessage 3:second"), 0);
  Journal().clear();
  Char(kKeyEscape);
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Journal(), "row OnMessage 3:cancel"), 0);

  // Disabled or hidden default buttons are ignored.
  static_cast<TButton*>(row->FindChild("second"))->SetEnabled(false);
  static_cast<TButton*>(row->FindChild("first"))->SetVisible(false);
  Journal().clear();
  Char(kKeyEnter);
  Manager().DeliverPendingMessages();
  EXPECT_EQ(IndexOfPrefix(Delivered(), "delivered 3:"), -1);
  EXPECT_GE(IndexOfPrefix(Delivered(), "delivered 2:"), 0);
}

TEST_F(ButtonTest, ACloseButtonOnEscapeClosesItsDialog) {
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  MakeButton("cancel", TButton::kPush, 0, 0, "cancel=true, close=true", dialog);
  Char(kKeyEscape);
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  EXPECT_EQ(LuaGlobalText("gReturnValue"), "cancel");
}

TEST_F(ButtonTest, AHotKeyPressesItsButton) {
  TRecModal* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
  TButton* save = MakeButton("save", TButton::kToggle, 0, 0, "", dialog);
  dialog->RegisterHotkey("ctrl-s", "save");
  dialog->RegisterHotkey("@x", "nothing");
  Journal().clear();
  Key('S', kModCtrl);
  Manager().DeliverPendingMessages();
  EXPECT_GE(IndexOf(Journal(), "dialog OnMessage 3:save"), 0);
  EXPECT_TRUE(save->GetToggleState());
  EXPECT_EQ(IndexOfPrefix(Log(), "ERROR: Hot key button not found"), -1);
  Key('X');
  EXPECT_GE(IndexOf(Log(), "ERROR: Hot key button not found. Button:'nothing'"), 0);
}

}  // namespace
}  // namespace RE50
