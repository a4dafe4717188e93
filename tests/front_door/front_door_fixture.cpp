/*
 * Drives the game's own init, update, draw and shutdown callbacks by hand over the window harness,
 * so a test steps frames on engine time it moves itself and acts as a player would. StartGame and
 * EndGame pair through inited_: shutdown runs only after a matching init, and a second init
 * without EndGame fails the test. Frames moves timer_ before each update and draw, and
 * FramesUntil, ClickOn, AnswerPopup and OpenTitle are built on it. Find, Run and Lua reach the top
 * modal window and the window manager's script.
 */
#include "tests/front_door/front_door_fixture.h"

#include <filesystem>

#include "core/gamestate/game_state.h"
#include "core/sound/sound_manager.h"
#include "platform/host/audio/sound_device.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/entry/game_callbacks.h"
#include "game/popup/popup_manager.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"

namespace RE50 {

void FrontDoorTest::BeforeEngine() {
  // Copies recursively into the harness's assets folder, replacing any file already there with the
  // staged one.
  std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

void FrontDoorTest::SetUp() {
  WidgetTest::SetUp();
  SetDefaultSettings();
  // Silent: no device, and the test runs the sound manager's updates.
  new TSoundManager(std::unique_ptr<TSoundDevice>(), false);
}

void FrontDoorTest::TearDown() {
  // Ends a game the case left running, so shutdown happens before the game state is destroyed.
  EndGame();
  // As at the engine's end: the next case's service binds its Lua
  // functions on that case's root script.
  TGameState::DestroyInstance();
  WidgetTest::TearDown();
}

void FrontDoorTest::StartGame() {
  // Starting twice without EndGame fails here rather than initing over a running game.
  ASSERT_FALSE(inited_);
  // A run after EndGame starts on a fresh root screen, as a new process
  // would.
  if (Manager().GetScreen() == nullptr) {
    ASSERT_TRUE(Manager().SetScreen(new TScreen()));
  }
  ASSERT_TRUE(OnGameInit(""));
  inited_ = true;
}

void FrontDoorTest::EndGame() {
  if (inited_) {
    // Clearing inited_ makes a second EndGame, such as TearDown's after a case's own, do nothing.
    Manager().DestroyAll();
    OnGameShutdown();
    inited_ = false;
  }
}

void FrontDoorTest::OpenTitle() {
  StartGame();
  CloseTitleTip();
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; })) << LogText();
}

void FrontDoorTest::CloseTitleTip() {
  AnswerPopup("TIP_MAINSCREEN", 1);
}

void FrontDoorTest::AnswerPopup(const std::string& msg, int button) {
  TPopupManager* popups = GetPopupManager();
  ASSERT_NE(popups, nullptr);
  ASSERT_TRUE(FramesUntil([popups] { return popups->GetState() == TPopupManager::kShown && popups->GetPopupWindow() != nullptr; }))
      << "no popup for " << msg << "\n" << LogText();
  ASSERT_EQ(std::string(popups->Front()->msg.CStr()), msg);
  TWindow* pressed = popups->GetPopupWindow()->FindChild(("button-" + std::to_string(button)).c_str());
  ASSERT_NE(pressed, nullptr);
  ASSERT_TRUE(pressed->IsActive()) << "button " << button << " of " << msg;
  const TRect rect = pressed->GetScreenRect();
  // The queue size once the answered popup has left: with two queued, one waits, and the wait
  // below ends when one is left and none is showing.
  const size_t waiting = popups->QueueSize() - 1;
  Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  ASSERT_TRUE(FramesUntil([popups, waiting] { return !popups->IsShowing() && popups->QueueSize() == waiting; }))
      << LogText();
}

void FrontDoorTest::Frames(int count, uint32_t stepMs) {
  for (int i = 0; i < count; ++i) {
    timer_.Advance(stepMs);
    // The update's delta follows the step: the default 20 ms gives 0.02 s.
    OnGameUpdate(static_cast<float>(stepMs) / 1000.0f);
    OnGameDraw();
  }
}

bool FrontDoorTest::FramesUntil(const std::function<bool()>& condition, int count) {
  // The condition is checked before each frame and once after the last, so a count of 100 runs up
  // to 100 frames and 101 checks.
  for (int i = 0; i < count; ++i) {
    if (condition()) {
      return true;
    }
    Frames(1);
  }
  return condition();
}

TGameSession& FrontDoorTest::Session() {
  return *GetGameSession();
}

TWindow* FrontDoorTest::Find(const std::string& name) {
  TModalWindow* top = Manager().GetTopModal();
  return top != nullptr ? top->FindChild(name.c_str()) : nullptr;
}

void FrontDoorTest::Run(const std::string& text) {
  Manager().GetScript()->DoLuaString(text.c_str());
}

std::string FrontDoorTest::Lua(const std::string& expression) {
  // Wrapping in tostring makes every value text, nil included as "nil", which is then read from
  // the global.
  Manager().GetScript()->DoMainLuaString(("gTestValue = tostring(" + expression + ")").c_str());
  return LuaGlobalText("gTestValue");
}

void FrontDoorTest::ClickOn(const std::string& name) {
  TWindow* window = Find(name);
  ASSERT_NE(window, nullptr) << name;
  const TRect rect = window->GetScreenRect();
  // Integer centre: left 10 and right 21 give 15.
  Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  Frames(2);
}

void FrontDoorTest::Type(const std::string& text) {
  for (char c : text) {
    // The cast keeps UTF-8 bytes above 127, as in "Zoë", at 128 to 255 instead of negative.
    Char(static_cast<unsigned char>(c));
  }
}

std::string FrontDoorTest::Music() {
  TMusicTable* music = GetMusicTable();
  return music != nullptr ? music->GetCurrentId().CStr() : "";
}

size_t FrontDoorTest::TestSoundsStarted() {
  TSoundTable* sounds = GetSoundTable();
  return sounds != nullptr ? sounds->InstanceCount("TEST") : 0;
}

}  // namespace RE50

namespace RE50 {

std::string FrontDoorTest::LogText() const {
  std::string text;
  for (const std::string& line : LogMessages()) {
    text += line + "\n";
  }
  return text;
}

}  // namespace RE50
