// Animated buttons from a pipeline-made sheet, drawn and hit with OpenGL
// under Xvfb through the engine's own start-up: a button is hit where its
// picture is opaque, so its rounded corners let clicks through.
#include <lua5.1/lua.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/platform/event.h"
#include "core/services/engine_services.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/window_types.h"
#include "game/ui/anim_button.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// The green button sheet as the asset build stages it: 160 x 48 frames with
// corners rounded off.
void CopyStagedButton(const fs::path& assets) {
  // copy_file does not create folders, so the widgets folder is made first.
  fs::create_directories(assets / "widgets");
  // The XML file and the PNG sheet are both copied.
  for (const char* name : {"button-green.xml", "button-green.png"}) {
    fs::copy_file(fs::path(RE50_STAGED_ASSETS) / "widgets" / name, assets / "widgets" / name,
                  fs::copy_options::overwrite_existing);
  }
}

// All four looks use the one sheet, each with its own animation name.
constexpr const char* kLooks =
    "animations={ {key='normal', texture='widgets/button-green', animation='normal'},"
    " {key='hover', texture='widgets/button-green', animation='hover'},"
    " {key='down', texture='widgets/button-green', animation='down'},"
    " {key='disabled', texture='widgets/button-green', animation='disabled'} }";

// A nil or other non-string global reads as "", since lua_isstring is also true for numbers.
std::string LuaText(lua_State* L, const char* global) {
  lua_getglobal(L, global);
  std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return text;
}

// The event goes straight to the manager's HandleEvent, with no platform event queue in between.
void Send(TWindowManager* manager, int32_t type, int32_t x, int32_t y) {
  TEvent event;
  event.type = type;
  event.x = x;
  event.y = y;
  manager->HandleEvent(event);
}

// What a step records: the button's default animation, its hover and pressed state, and the Lua
// global "log" after the step.
struct TStep {
  std::string name;
  std::string look;
  bool hover;
  bool pressed;
  std::string log;
};

TEST_F(EngineTest, AnimatedButtonsAnswerTheMouseWhereTheirPictureIsOpaque) {
  CopyStagedButton(AssetsFolder());
  std::vector<TStep> steps;
  std::vector<std::string> delivered;
  std::string notReady;
  TWindowManager* manager = nullptr;
  TAnimButton* button = nullptr;
  std::string dialogId;
  GameRecord().quitAfterUpdates = 0;
  GameRecord().onUpdate = [&] {
    const int update = GameRecord().updates;
    // The first update builds the dialog; later updates wait for the sheet and then run every step
    // within a single update.
    if (update == 1) {
      manager = GetWindowManager(GetEngine());
      ASSERT_NE(manager, nullptr);
      // Makes a screen if the engine has none yet, so the script has a window to run on.
      if (manager->GetScreen() == nullptr) manager->SetScreen(new TScreen());
      RegisterGameWindowTypes(*manager);
      // Each delivered message is recorded as "type:name", which the closing check below looks
      // for.
      manager->deliveryObserver = [&](const TMessage& message, const TWindow*) {
        delivered.push_back(std::to_string(message.type) + ":" + message.name.CStr());
      };
      // Two buttons: 'btn' appends "click;" to log; 'off' has close=true and appends the value of
      // gReturnValue.
      manager->RunScriptOnWindow(
          manager->GetScreen(),
          ("log = '' MakeDialog{ name='dialog', "
           "AnimButton{ name='btn', x=100, y=100, " + std::string(kLooks) +
           ", command=function() log = log .. 'click;' end },"
           "AnimButton{ name='off', x=100, y=200, close=true, " + std::string(kLooks) +
           ", command=function() log = log .. 'close:' .. tostring(gReturnValue) .. ';' end } }")
              .c_str());
      button = WindowCast<TAnimButton>(manager->GetScreen()->FindChild("btn"));
      // The button is looked for under the screen first and then under the top modal window.
      if (button == nullptr && manager->GetTopModal() != nullptr) {
        button = WindowCast<TAnimButton>(manager->GetTopModal()->FindChild("btn"));
      }
      ASSERT_NE(button, nullptr);
      // Kept to match the close message, whose name is the dialog's id string.
      dialogId = button->GetModalParent()->GetIdString().CStr();
      return;
    }
    // Setup failed on the first update (its ASSERT only returned), so the run ends with 1.
    if (button == nullptr) {
      PostQuit(1);
      return;
    }
    // The test game drives the windows as the game's update callback does.
    manager->Update(0.016f);
    // The sheet loads in the background: wait until the button shows it.
    if (steps.empty() && (button->IsPending() || !button->GetShownSprite())) {
      // If the sheet never shows within 300 updates, the run ends with 1 and RunEngine's check
      // prints notReady.
      if (update > 300) {
        notReady = "the sheet never showed";
        PostQuit(1);
      }
      return;
    }
    // The steps run only once; any later update does nothing.
    if (!steps.empty()) return;
    lua_State* L = manager->GetScript()->GetState();
    // One update runs before each snapshot so that the button's state reflects the events just
    // sent.
    auto record = [&](const std::string& name) {
      manager->Update(0.016f);
      steps.push_back({name, button->GetDefaultAnimation().CStr(), button->IsHover(), button->IsPressed(),
                       LuaText(L, "log")});
    };
    const TPoint corner(101, 101);  // inside the window, outside the rounded picture
    // The middle of a 160 x 48 frame at (100, 100): 100 + 80 and 100 + 24.
    const TPoint middle(180, 124);
    record("start");
    Send(manager, kEventMouseMove, corner.x, corner.y);
    record("move to the corner");
    Send(manager, kEventLeftDown, corner.x, corner.y);
    Send(manager, kEventLeftUp, corner.x, corner.y);
    record("click the corner");
    Send(manager, kEventMouseMove, middle.x, middle.y);
    record("move to the middle");
    Send(manager, kEventLeftDown, middle.x, middle.y);
    record("press");
    // A point outside both buttons: while it is dragged off, the button goes back to normal and
    // stops being pressed.
    Send(manager, kEventMouseMove, 400, 400);
    record("drag off");
    Send(manager, kEventMouseMove, middle.x, middle.y);
    record("drag back");
    // Because the press was dragged off and back, this release gives no click: the expected log
    // stays empty.
    Send(manager, kEventLeftUp, middle.x, middle.y);
    record("release");
    Send(manager, kEventLeftDown, middle.x, middle.y);
    Send(manager, kEventLeftUp, middle.x, middle.y);
    record("click the middle");
    button->SetDisabled(true);
    Send(manager, kEventLeftDown, middle.x, middle.y);
    Send(manager, kEventLeftUp, middle.x, middle.y);
    record("click while disabled");
    button->SetDisabled(false);
    // The middle of 'off', which stands 100 below 'btn'.
    Send(manager, kEventMouseMove, 180, 224);
    Send(manager, kEventLeftDown, 180, 224);
    Send(manager, kEventLeftUp, 180, 224);
    // The dialog closes with the next pass, its buttons with it.
    manager->Update(0.016f);
    steps.push_back({"click the closing button", "", false, false, LuaText(L, "log")});
    // The observer captures locals by reference, so it is cleared before this test body ends.
    manager->deliveryObserver = nullptr;
    PostQuit(0);
  };
  LoadSettings();
  // RunEngine returns the code given to PostQuit: 0 only when every step ran.
  ASSERT_EQ(RunEngine(""), 0) << notReady;

  // A click in the transparent corner changes nothing; only the click in the middle logs "click;";
  // the disabled button logs nothing new; 'off' adds "close:off;".
  const std::vector<TStep> expected = {
      {"start", "normal", false, false, ""},
      {"move to the corner", "normal", false, false, ""},
      {"click the corner", "normal", false, false, ""},
      {"move to the middle", "hover", true, false, ""},
      {"press", "down", true, true, ""},
      {"drag off", "normal", false, false, ""},
      {"drag back", "hover", true, false, ""},
      {"release", "hover", true, false, ""},
      {"click the middle", "hover", true, false, "click;"},
      {"click while disabled", "disabled", true, false, "click;"},
      {"click the closing button", "", false, false, "click;close:off;"},
  };
  // Asserted first so that the loop below never indexes past the end of either vector.
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const TStep& got = steps[i];
    const TStep& want = expected[i];
    EXPECT_EQ(got.look, want.look) << want.name;
    EXPECT_EQ(got.hover, want.hover) << want.name;
    EXPECT_EQ(got.pressed, want.pressed) << want.name;
    EXPECT_EQ(got.log, want.log) << want.name;
  }
  // The closing button asked for its dialog to close.
  EXPECT_NE(std::find(delivered.begin(), delivered.end(), std::to_string(kCloseWindow) + ":" + dialogId), delivered.end())
      << ::testing::PrintToString(delivered);
}

}  // namespace
}  // namespace RE50
