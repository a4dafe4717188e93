// The inventory bar made by a screen table as the game registers its type:
// bubbles for the shown slots, containers opening, the slot button turning
// on with the icon dimmed until full, the glow and the sparkle, the charge
// picture, selection and the script's slot numbers.
#include <string>

#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/hud/perc_image.h"
#include "game/level/inventory_bar.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"
#include "tests/level/level_fixture.h"

namespace RE50 {
namespace {

// Notes the game messages that climb up from the bar.
class TClimbRecorder : public TWindow {
 public:
  static TWindow* Create() { return new TClimbRecorder(); }
  bool OnMessage(TMessage* message) override {
    log.Note(message);
    return false;
  }
  static TMessageLog log;
};
TMessageLog TClimbRecorder::log;

// Slot i: a bubble with the container, the glow (left out for slot 3) and
// a button whose "on" state holds icon, sparkle and charge.
constexpr const char* kSlotFunction = R"(
function TestSlot(i)
  local glow = nil
  if i ~= 3 then
    glow = AnimSprite{ name = 'fullglow' .. i, animations = {
      { key = 'idle', texture = 'pic.png', default = '1' }, { key = 'blink', texture = 'pic.png' } } }
  end
  return Window{ name = 'inventory-bubble-' .. i, x = i * 40, w = 40, h = 60,
    AnimSprite{ name = 'container' .. i, animations = {
      { key = 'closed', texture = 'pic.png', default = '1' }, { key = 'opening', texture = 'pic.png' },
      { key = 'open', texture = 'pic.png' }, { key = 'stuck', texture = 'pic.png' } } },
    glow or Window{ name = 'noglow' },
    StateWindow{ name = 'invbutton' .. i, w = 40, h = 40, default = 'empty',
      Window{ name = 'empty', w = 40, h = 40 },
      Window{ name = 'on', w = 40, h = 40,
        PercImage{ name = 'charge', image = 'pic.png' },
        AnimSprite{ name = 'icon' },
        AnimSprite{ name = 'sparkle', animations = {
          { key = 'idle', texture = 'pic.png', default = '1' }, { key = 'sparkle', texture = 'pic.png' } } } } } }
end
)";

class InventoryBarTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Manager().RegisterWindowType("ClimbRecorder", &TClimbRecorder::Create);
    TClimbRecorder::log.Clear();
    Lua(kSlotFunction);
    barModal = new TModalWindow("bar");
    Manager().PushModal(barModal);
    Manager().RunScriptOnWindow(
        barModal,
        "MakeDialog{ ClimbRecorder{ name='holder', w=800, h=600, InventoryBar{ name='bar', w=300, h=70,"
        " Window{ name='bubbles', w=240, h=60, TestSlot(0), TestSlot(1), TestSlot(2), TestSlot(3), TestSlot(4),"
        " TestSlot(5) } } } }");
    bar = WindowCast<TInventoryBar>(barModal->FindChild("INVENTORYBAR"));
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    Manager().DoPopModal(barModal->GetName());
    LevelTest::TearDown();
  }
  void Send(const char* text, int32_t value = 0, int32_t value2 = 0, const char* text2 = "") {
    TWindow::DeliverMessage(bar, CreateGeneralMsg(text, value, value2, text2));
  }
  TAnimSprite* Sprite(const std::string& name) { return CastToAnimSprite(bar->FindChild(name.c_str())); }
  TStateWindow* Button(int32_t slot) {
    return WindowCast<TStateWindow>(bar->FindChild(TString::Format("invbutton%i", slot)));
  }
  TAnimSprite* InState(int32_t slot, const char* name) { return CastToAnimSprite(Button(slot)->FindInState(name)); }
  // Puts the upgrade in the slot and lets its container open (the test
  // plays the end of the "opening" animation).
  void Fill(int32_t slot, const char* id, int32_t charge) {
    Send("set-upgrade", slot, 0, id);
    Send("set-charge", slot, charge);
    Tick(120);
    TAnimSprite* container = Sprite("container" + std::to_string(slot));
    ASSERT_EQ(std::string(container->GetDefaultAnimation().CStr()), "open");
    container->QueueAnimation("open");
    Tick(320);
  }

  TModalWindow* barModal = nullptr;
  TInventoryBar* bar = nullptr;
};

TEST_F(InventoryBarTest, ShownSlotsKeepTheBubblesRightAligned) {
  const std::pair<int32_t, int32_t> cases[] = {{4, 80}, {5, 40}, {6, 0}};
  for (const auto& [shown, x] : cases) {
    Send("set-num-upgrades", shown);
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(bar->FindChild(TString::Format("inventory-bubble-%i", i))->IsActive(), i < shown)
          << shown << " slot " << i;
    }
    EXPECT_EQ(bar->FindChild("bubbles")->GetRect().left, x) << shown;
  }
}

TEST_F(InventoryBarTest, AFullSlotBlinksAndSparklesOnce) {
  Fill(1, "hammer", 1000);
  EXPECT_EQ(std::string(Button(1)->GetState().CStr()), "on");
  TAnimSprite* icon = InState(1, "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(std::string(icon->GetDefaultAnimation().CStr()), "hammer");
  EXPECT_FLOAT_EQ(icon->GetAlpha(), 1.0f);
  EXPECT_EQ(std::string(Sprite("fullglow1")->GetDefaultAnimation().CStr()), "blink");
  EXPECT_TRUE(bar->IsFullShown(1));
  EXPECT_EQ(std::string(InState(1, "sparkle")->GetCurrentAnimation().CStr()), "sparkle");
  // The charge picture shows all of itself.
  auto* charge = WindowCast<TPercImage>(Button(1)->FindInState("charge"));
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->GetSourceRect(), TRect(0, 0, charge->GetImageWidth(), charge->GetImageHeight()));
}

// A refused click on a slot: the slot's button shakes from side to side
// with its charge picture flashing, and ends where it stood, shown.
TEST_F(InventoryBarTest, ARefusedSlotShakesAndItsChargeFlashes) {
  Fill(2, "bomb", 300);
  TStateWindow* button = Button(2);
  TWindow* charge = button->FindInState("charge");
  ASSERT_NE(charge, nullptr);
  const TRect home = button->GetRect();
  Send("invbar-denied", 2);
  EXPECT_EQ(bar->GetDeniedSlot(), 2);
  bool left = false, right = false, flashed = false;
  for (int i = 0; i < 60 && bar->GetDeniedSlot() == 2; ++i) {
    Step(16);
    left = left || button->GetRect().left < home.left;
    right = right || button->GetRect().left > home.left;
    flashed = flashed || (charge->GetFlags() & kVisible) == 0;
  }
  EXPECT_EQ(bar->GetDeniedSlot(), -1);
  EXPECT_TRUE(left && right);
  EXPECT_TRUE(flashed);
  EXPECT_EQ(button->GetRect(), home);
  EXPECT_NE(charge->GetFlags() & kVisible, 0u);
  // A slot outside the bar is logged and changes nothing.
  Send("invbar-denied", 9);
  EXPECT_EQ(bar->GetDeniedSlot(), -1);
}

TEST_F(InventoryBarTest, ACharging999SlotIsDimmedAndIdle) {
  Fill(2, "bomb", 999);
  TAnimSprite* icon = InState(2, "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FLOAT_EQ(icon->GetAlpha(), 0.7f);
  EXPECT_EQ(std::string(Sprite("fullglow2")->GetDefaultAnimation().CStr()), "idle");
  EXPECT_FALSE(bar->IsFullShown(2));
  // Half charged: the lower half of the charge picture.
  Send("set-charge", 2, 500);
  Tick(100);
  auto* charge = WindowCast<TPercImage>(Button(2)->FindInState("charge"));
  EXPECT_EQ(charge->GetSourceRect(),
            TRect(0, charge->GetImageHeight() / 2, charge->GetImageWidth(), charge->GetImageHeight()));
}

TEST_F(InventoryBarTest, ASlotWithoutAGlowStillShowsItsIcon) {
  Fill(3, "hammer", 1000);
  TAnimSprite* icon = InState(3, "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FLOAT_EQ(icon->GetAlpha(), 1.0f);
  EXPECT_TRUE(bar->IsFullShown(3));
}

TEST_F(InventoryBarTest, AnEmptyIdKeepsTheSlotsUpgrade) {
  Send("set-upgrade", 2, 0, "hammer");
  Send("set-upgrade", 2, 0, "");
  EXPECT_EQ(std::string(bar->GetUpgradeName(2).CStr()), "hammer");
}

TEST_F(InventoryBarTest, AContainerOpensOnlyFromClosed) {
  TAnimSprite* container = Sprite("container4");
  container->QueueAnimation("stuck");
  Tick(120);
  ASSERT_EQ(std::string(container->GetCurrentAnimation().CStr()), "stuck");
  Send("set-upgrade", 4, 0, "hammer");
  Tick(300);
  EXPECT_EQ(std::string(container->GetDefaultAnimation().CStr()), "closed");
  EXPECT_NE(std::string(Button(4)->GetState().CStr()), "on");
  // An unknown upgrade counts as an empty slot.
  Send("set-upgrade", 5, 0, "nosuch");
  Tick(300);
  EXPECT_EQ(std::string(Sprite("container5")->GetDefaultAnimation().CStr()), "closed");
}

TEST_F(InventoryBarTest, SelectingASlotAsksForItsUpgrade) {
  Send("invbar-select", 0);  // empty: consumed, nothing asked
  EXPECT_EQ(TClimbRecorder::log.CountNamed("upgrade-do"), 0);
  EXPECT_EQ(TClimbRecorder::log.CountNamed("invbar-select"), 0);
  Send("set-upgrade", 0, 0, "hammer");
  Lua("SendInventoryBarMsg('invbar-select', 0)");
  EXPECT_EQ(TClimbRecorder::log.Count("upgrade-do(0,0;hammer)"), 1);
  // The messages that only set something travel on.
  EXPECT_EQ(TClimbRecorder::log.CountNamed("set-upgrade"), 1);
}

TEST_F(InventoryBarTest, ScriptSlotNumbersOutsideTheBarAreIgnored) {
  for (const char* message : {"set-upgrade", "set-charge", "invbar-select"}) {
    Send(message, 9, 1000, "hammer");
    Send(message, -1, 1000, "hammer");
  }
  Tick(200);
  for (int32_t slot = 0; slot < 6; ++slot) {
    EXPECT_TRUE(bar->GetUpgradeName(slot).IsEmpty()) << slot;
    EXPECT_EQ(bar->GetCharge(slot), 0) << slot;
  }
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("which is not 0 to 5") != std::string::npos; }),
            6);
}

TEST_F(InventoryBarTest, ThePauseButtonFollowsTheScript) {
  Manager().RunScriptOnWindow(bar, "MakeDialog{ Window{ name='pause', w=20, h=20 } }");
  TWindow* pause = bar->FindChild("pause");
  ASSERT_NE(pause, nullptr);
  Send("invbar-showpause", 0);
  EXPECT_FALSE(pause->IsActive());
  Send("invbar-showpause", 1);
  EXPECT_TRUE(pause->IsActive());
}

}  // namespace
}  // namespace RE50
