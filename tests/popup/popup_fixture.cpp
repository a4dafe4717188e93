/*
 * Gives the popup and level-end tests the game's popup system running in full. BeforeEngine writes
 * the assets the engine will read: a small popup dialog script, the popup definitions the case put
 * in `definitions`, two pictures, one long tone behind every sound id, and a strings sheet. SetUp
 * then starts a manual timer after the engine and builds the player data, session, sound table and
 * popup manager in that order, and TearDown destroys them in reverse. Step and Run drive frames
 * through the game's update and draw callbacks, and the remaining helpers read or close whatever
 * popup is on screen.
 */
#include "tests/popup/popup_fixture.h"

#include <lua5.1/lauxlib.h>

#include "core/ui/button.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_script.h"
#include "game/audio/sound_table.h"
#include "game/data/player_data.h"
#include "game/entry/game_callbacks.h"
#include "game/entry/window_types.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {

namespace {

// Two sizes of popup, 300 x 200 and 200 x 100, each with a title, a body,
// a picture and three 60 x 20 buttons in a wrapper as wide as the popup; a
// shade and an arrow.
constexpr const char* kDialogScript = R"(
local function Popup(name, w, h)
  local function Btn(n)
    return Button{ name = 'button-' .. n, w = 60, h = 20, command = function() ClosePopup(n) end,
      Text{ name = 'label', w = 60, h = 20, label = '#' } }
  end
  return Bitmap{ name = name, w = w, h = h,
    Window{ name = 'popupwrapper', x = 10, y = 10, w = w - 20, h = h - 50 },
    Text{ name = 'popuptitle', x = 10, y = 10, w = w - 20, h = 20, label = '#' },
    Text{ name = 'popupbody', x = 12, y = 14, w = w - 20, h = h - 50, label = '#' },
    AnimSprite{ name = 'popupimage' },
    Window{ name = 'buttonwrapper', x = 0, y = h - 40, w = w, h = 40, Btn(1), Btn(2), Btn(3) } }
end
MakeDialog{ name = gDialogTable.name,
  Window{ name = 'shade', w = 800, h = 600 },
  StateWindow{ name = 'popup-choice', w = 800, h = 600, default = 'popup',
    Popup('popup', 300, 200), Popup('popup-small', 200, 100) },
  AnimSprite{ name = 'arrow', animations = { { key = 'DoAnimLeft', texture = 'arrow.png' },
    { key = 'DoAnimUp', texture = 'arrow.png' } } } }
)";

}  // namespace

void PopupTest::BeforeEngine() {
  // The script builds the dialog named by gDialogTable.name, with a 'popup-choice' state window
  // whose states are the two popup sizes. A definition's size attribute picks one of these states.
  WriteFile(AssetsFolder() / "scripts" / "popup.lua", kDialogScript);
  // Derived fixtures fill `definitions` in their constructors, which run before BeforeEngine, so
  // each case's definitions are in the file before the manager loads it.
  WriteFile(AssetsFolder() / "data" / "popupdata.xml", "<popups>" + definitions + "</popups>");
  // The pixel functions ignore their coordinates, so each picture is one solid colour. Only their
  // sizes matter: 16 x 16 for the arrow and 40 x 30 for the picture.
  WritePng(AssetsFolder() / "arrow.png", 16, 16, [](int32_t, int32_t) { return 0xffff0000u; });
  WritePng(AssetsFolder() / "pic.png", 40, 30, [](int32_t, int32_t) { return 0xff00ff00u; });
  // Ten seconds: no tone ends within a case, so every play stays counted.
  ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "tone.ogg", 8000, 1, 80000, 0.1f));
  std::string sounds = "<sounds>";
  // Every id the tests count is mapped to the same tone, so Played counts instances per id, not
  // per file.
  for (const char* id : {"POPUP-IN", "POPUP-OUT", "LEVEL-END-POSITIVE", "LEVEL-END-NEGATIVE"}) {
    sounds += std::string("<s id='") + id + "'><f file='tone.ogg'/></s>";
  }
  WriteFile(AssetsFolder() / "data" / "sounddata.xml", sounds + "</sounds>");
  // The texts the cases compare against ("Won", "Relax?", "You failed", "Tip a" and the button
  // labels) come from this sheet.
  WriteFile(AssetsFolder() / "strings.xml",
            StringsSheet({{"ok", "OK"}, {"cancel", "Cancel"}, {"nextbutton", "Next"}, {"donebutton", "Done"},
                          {"backbutton", "Back"}, {"yes", "Yes"}, {"no", "No"}, {"offerrelax", "Relax?"},
                          {"levelend", "Won"}, {"levellost", "Lost"}, {"quitlevel", "Quit"},
                          {"gameover", "Over"}, {"levelend-quit", "You quit"}, {"levelend-failed", "You failed"},
                          {"levelend-failed-gameover", "No lives left"},
                          {"levelend-failed-relax", "Failed, relaxed"},
                          {"levelend-failed-gameover-relax", "No lives left, relaxed"}, {"TIP_A", "Tip a"}}));
}

void PopupTest::SetUp() {
  WidgetTest::SetUp();
  // Made once the engine runs, which counts its time from its start: engine
  // time is then the timer's, well past 0 so that the first popup need not
  // wait out the gap after the "last close" at time 0.
  timer = std::make_unique<TManualTimer>(1000);
  gAppActive = true;
  // Registers the game's window types before any script builds a LevelEndDialog or popup dialog,
  // since scripts can only make registered types.
  RegisterGameWindowTypes(Manager());
  CreatePlayerData();
  CreateGameSession();
  TSoundTable::Load("data/sounddata.xml");
  // Reads the definitions written in BeforeEngine. The assert below stops the case if no manager
  // was made.
  TPopupManager::Load("data/popupdata.xml");
  ASSERT_NE(GetPopupManager(), nullptr);
  // The coroutine waits for messages, as the title screen's DoModal does.
  Manager().GetScript()->DoLuaString("return function() while true do WaitForMessage() end end");
  // One frame here uses up the manager's first update, which opens nothing. A popup enqueued by a
  // case then opens on the case's first Step.
  Step(10);
}

void PopupTest::TearDown() {
  // Tears down in the reverse order of SetUp and restores gAppActive for cases that cleared it.
  // The timer goes last, after the engine.
  DestroyPopupManager();
  DestroySoundTable();
  DestroyGameSession();
  DestroyPlayerData();
  gAppActive = true;
  WidgetTest::TearDown();
  timer.reset();
}

void PopupTest::Step(uint32_t ms) {
  // Time moves before the frame so the update sees the new engine time. The callback takes its
  // delta in seconds, for example 150 ms becomes 0.15.
  timer->Advance(ms);
  OnGameUpdate(ms / 1000.0f);
  OnGameDraw();
}

void PopupTest::Run(uint32_t ms) {
  // Always runs whole 50 ms steps, rounding up: Run(120) runs three steps, 150 ms in all, and
  // Run(0) runs none.
  for (uint32_t passed = 0; passed < ms; passed += 50) {
    Step(50);
  }
}

void PopupTest::ShowNext() {
  // At most 40 steps of 50 ms, that is 2 s, before the assert fails the case.
  for (int i = 0; i < 40 && Popups().GetState() != TPopupManager::kShown; ++i) {
    Step(50);
  }
  ASSERT_EQ(Popups().GetState(), TPopupManager::kShown);
}

void PopupTest::CloseWith(int32_t button) {
  Lua("ClosePopup(" + std::to_string(button) + ")");
  // 300 ms is the length of the fade-out, so the popup is closed and its answer written when this
  // returns.
  Run(300);
}

TButton* PopupTest::Button(int32_t number) {
  TWindow* popup = Popups().GetPopupWindow();
  // The buttons are named `button-1` to `button-3` by the fixture's popup script.
  return popup != nullptr ? WindowCast<TButton>(popup->FindChild(TString::Format("button-%d", number))) : nullptr;
}

TText* PopupTest::Body() {
  TWindow* popup = Popups().GetPopupWindow();
  return popup != nullptr ? WindowCast<TText>(popup->FindChild("popupbody")) : nullptr;
}

std::string PopupTest::ShownMsg() {
  // The front of the queue is the popup on screen while one is showing. With nothing showing this
  // returns "" even if requests wait.
  return Popups().IsShowing() && Popups().Front() != nullptr ? Popups().Front()->msg.CStr() : "";
}

size_t PopupTest::Played(const char* id) {
  return GetSoundTable()->InstanceCount(id);
}

void PopupTest::Lua(const std::string& text) {
  lua_State* L = Manager().GetScript()->GetMainState();
  // On failure, the Lua error message left on top of the stack is printed with the assert.
  ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
}

}  // namespace RE50
