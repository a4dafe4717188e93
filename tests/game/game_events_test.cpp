#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/game_callbacks.h"
#include "game/entry/window_types.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "tests/game/game_fixture.h"

using RE50::TString;

namespace {

// A dialog that notes the keys the window manager hands it.
class TKeyDialog : public RE50::TModalWindow {
 public:
  explicit TKeyDialog(const char* name, std::vector<int32_t>& keys) : TModalWindow(name), keys_(keys) {}
  bool OnKeyDown(int32_t key, int32_t) override {
    keys_.push_back(key);
    return true;
  }

 private:
  std::vector<int32_t>& keys_;
};

// The game's event callback inside a running engine, windowed, with the
// usage metrics declared and, until the screen library exists, a DoModal of
// the test's own that notes what it was asked to open.
class GameEventsTest : public GameTest {
 protected:
  void RunPlaying(const std::function<void(TGameSession&)>& body) {
    RunInGame([&](TGameSession& session) {
      SetupSessionMetrics();
      session.GetPrefs()->SetInt("fullscreen", 0, RE50::TPrefsDB::kInstallGlobals, true);
      session.ApplyDisplaySettings();
      Run("opened = '' function DoModal(file) opened = opened .. file .. ';' end");
      body(session);
    });
  }

  static void Send(int32_t type, int32_t code) {
    RE50::TEvent event;
    event.type = type;
    event.code = code;
    EXPECT_TRUE(OnSystemEvent(&event));
  }
  static TString State(const char* key) { return RE50::TGameState::Instance()->GetState(key); }
  static void SetState(const char* key, const char* value) { RE50::TGameState::Instance()->SetState(key, value); }
};

TEST_F(GameEventsTest, TheMetricsAreDeclaredAndFullScreenKeysAreFree) {
  RunPlaying([](TGameSession&) {
    EXPECT_EQ(State("blockfullscreen"), TString("0"));
    EXPECT_EQ(State("PlayTime"), TString("1"));
    EXPECT_EQ(State("SessionTime"), TString("1"));
  });
}

TEST_F(GameEventsTest, GlobalKeysAndWhatReachesTheWindows) {
  RunPlaying([](TGameSession& session) {
    std::vector<int32_t> keys;
    Manager()->PushModal(new TKeyDialog("keys", keys));

    // 'L' in a window is used up and changes nothing.
    const bool letterbox = session.IsLetterbox();
    Send(RE50::kEventKeyDown, 'L');
    EXPECT_EQ(session.IsLetterbox(), letterbox);
    EXPECT_TRUE(keys.empty());

    // 'F' switches while full screen is not blocked, and counts as an interruption.
    const int32_t interrupts = gInterruptCount;
    const bool before = session.IsFullScreen();
    Send(RE50::kEventKeyDown, 'F');
    EXPECT_EQ(gInterruptCount, interrupts + 1);
    EXPECT_TRUE(keys.empty()) << "used up";
    if (session.IsFullScreen() != before) {
      // Escape leaves full screen, and is used up either way.
      Send(RE50::kEventKeyDown, RE50::kKeyEscape);
      EXPECT_FALSE(session.IsFullScreen());
    }
    Send(RE50::kEventKeyDown, RE50::kKeyEscape);
    EXPECT_FALSE(session.IsFullScreen());
    EXPECT_TRUE(keys.empty()) << "Escape never reaches the windows";

    // Blocked: 'F' and 'L' go on to the windows, nothing switches.
    SetState("blockfullscreen", "1");
    const int32_t blocked = gInterruptCount;
    Send(RE50::kEventKeyDown, 'F');
    Send(RE50::kEventKeyDown, 'L');
    Send(RE50::kEventKeyDown, 'Q');
    EXPECT_EQ(gInterruptCount, blocked);
    EXPECT_FALSE(session.IsFullScreen());
    EXPECT_EQ(keys, (std::vector<int32_t>{'F', 'L', 'Q'}));
  });
}

// Escape does one thing: the dialog on top closes through its cancel button
// (the key goes on to the windows, and the character presses the button),
// else the display leaves full screen, else the title asks the quit
// question; on any other screen it does nothing. The character that
// follows a used-up Escape presses nothing.
TEST_F(GameEventsTest, EscapeClosesTheDialogOnTopElseLeavesFullScreenElseAsksOnTheTitle) {
  WriteFile(AssetsFolder() / "scripts" / "ask.lua", "function AskToQuit() asked = asked + 1 return false end\n");
  // Each screen has a button that closes it, which Escape would press if
  // the character reached it.
  const std::string cancel = "Button{ name = 'cancel', x = 0, y = 0, w = 50, h = 50, close = true, cancel = %s }";
  const auto screen = [&](const char* file, const char* cancels, const char* extra) {
    char button[300];
    std::snprintf(button, sizeof(button), cancel.c_str(), cancels);
    WriteFile(AssetsFolder() / "scripts" / file, std::string("MakeDialog{ ") + button + extra + " }\n");
  };
  screen("title.lua", "false", ", Window{ name = 'mainmenu', x = 0, y = 0, w = 10, h = 10 }");
  screen("map.lua", "false", "");
  screen("dialog.lua", "true", "");
  RunPlaying([](TGameSession& session) {
    Run("asked = 0");
    const auto open = [](const char* file) {
      Run(std::string("PushModal('scripts/") + file + "') ReadFile('scripts/" + file + "')");
      Manager()->DeliverPendingMessages();
    };
    const auto escape = [] {
      Send(RE50::kEventKeyDown, RE50::kKeyEscape);
      Send(RE50::kEventChar, RE50::kKeyEscape);
      Send(RE50::kEventKeyUp, RE50::kKeyEscape);
      Manager()->DeliverPendingMessages();
    };
    open("title.lua");
    RE50::TModalWindow* title = Manager()->GetTopModal();
    ASSERT_NE(title->FindChild("mainmenu"), nullptr);
    escape();
    EXPECT_EQ(Lua("asked"), "1") << "the title asks";
    EXPECT_EQ(Manager()->GetTopModal(), title) << "and stays";

    // A dialog over it: its cancel button closes it, and no question.
    open("dialog.lua");
    escape();
    EXPECT_EQ(Manager()->GetTopModal(), title);
    EXPECT_EQ(Lua("asked"), "1");
    EXPECT_FALSE(session.IsFullScreen());

    // Another screen in a window: nothing.
    open("map.lua");
    RE50::TModalWindow* map = Manager()->GetTopModal();
    escape();
    EXPECT_EQ(Lua("asked"), "1");
    EXPECT_EQ(Manager()->GetTopModal(), map);
    Manager()->PopModal();

    // In full screen (where the display takes it) the title only leaves it.
    Send(RE50::kEventKeyDown, 'F');
    if (session.IsFullScreen()) {
      escape();
      EXPECT_FALSE(session.IsFullScreen());
      EXPECT_EQ(Lua("asked"), "1") << "no question while leaving full screen";
      EXPECT_EQ(Manager()->GetTopModal(), title);
      // The dialog keeps full screen while Escape closes it.
      Send(RE50::kEventKeyDown, 'F');
      ASSERT_TRUE(session.IsFullScreen());
      open("dialog.lua");
      escape();
      EXPECT_EQ(Manager()->GetTopModal(), title);
      EXPECT_TRUE(session.IsFullScreen());
      Send(RE50::kEventKeyDown, 'F');
    }
  });
}

TEST_F(GameEventsTest, LosingTheWindowPausesAndComingBackClosesOnlyTheSmallPause) {
  RunPlaying([](TGameSession&) {
    // Outside play: the small pause.
    Send(RE50::kEventActivate, 0);
    EXPECT_FALSE(gAppActive);
    EXPECT_EQ(Lua("opened"), "scripts/smallpause.lua;");
    // What smallpause.lua does first; the test opens its window by hand.
    SetState("smallpause", "1");
    RE50::TModalWindow* screen = Manager()->GetTopModal();
    Manager()->PushModal(new RE50::TModalWindow("scripts/smallpause.lua"));
    Send(RE50::kEventActivate, 1);
    EXPECT_TRUE(gAppActive);
    EXPECT_EQ(Manager()->GetTopModal(), screen) << "the small pause closes";
    EXPECT_EQ(State("smallpause"), TString(""));
    EXPECT_EQ(State("pause"), TString(""));

    // In play: the full pause, which stays when the window comes back.
    Run("opened = ''");
    SetState("gamemode", "ingame");
    SetState("pause", "0");
    const int32_t interrupts = gInterruptCount;
    Send(RE50::kEventActivate, 0);
    EXPECT_EQ(gInterruptCount, interrupts + 1);
    EXPECT_EQ(Lua("opened"), "scripts/pause.lua;");
    SetState("pause", "1");
    RE50::TModalWindow* pause = new RE50::TModalWindow("scripts/pause.lua");
    Manager()->PushModal(pause);
    Send(RE50::kEventActivate, 1);
    EXPECT_EQ(Manager()->GetTopModal(), pause);

    // Paused already: losing the window opens nothing more.
    Send(RE50::kEventActivate, 0);
    EXPECT_EQ(Lua("opened"), "scripts/pause.lua;");
  });
}

TEST_F(GameEventsTest, TheCloseRequestRunsQuitVerify) {
  WriteFile(AssetsFolder() / "scripts" / "quitverify.lua", "quitAsked = (quitAsked or 0) + 1\n");
  RunPlaying([](TGameSession&) {
    Send(RE50::kEventClose, 0);
    EXPECT_EQ(Lua("quitAsked"), "1");
  });
}

TEST_F(GameEventsTest, TheGamesWindowTypesAreRegisteredByName) {
  RunInGame([](TGameSession&) {
    RE50::TWindowScript* script = Manager()->GetScript();
    const RE50::TWindowFactory engineTextEdit = script->FindWindowType("TextEdit");
    RegisterGameWindowTypes(*Manager());
    const std::vector<TString> names = GameWindowTypeNames();
    EXPECT_EQ(names.size(), 28u);
    for (const TString& name : names) {
      const RE50::TWindowFactory factory = script->FindWindowType(name);
      ASSERT_NE(factory, nullptr) << name.CStr();
      EXPECT_EQ(Lua("type(" + std::string(name.CStr()) + ")"), "function") << name.CStr();
      for (int twice = 0; twice < 2; ++twice) {
        RE50::TWindow* window = factory();
        ASSERT_NE(window, nullptr) << name.CStr();
        delete window;
      }
    }
    EXPECT_NE(script->FindWindowType("TextEdit"), engineTextEdit) << "the game's field replaces the engine's";
    std::unique_ptr<RE50::TWindow> field(script->FindWindowType("TextEdit")());
    EXPECT_STREQ(field->GetClassName(), "TCustomTextEdit");
    // The types the game has make their own classes.
    for (const char* name : {"Shade", "PopBitmap", "SortWindow", "StateWindow", "RolloverWindow", "AnimSprite", "AnimButton",
                             "MapMenu", "PlanMenu", "PlanMetaMenu", "MovieScreen", "VxmCharacter", "UpgradeEffects",
                             "Gamescreen", "InventoryBar"}) {
      RE50::TWindow* window = script->FindWindowType(name)();
      EXPECT_EQ(std::string(window->GetClassName()), std::string("T") + name);
      delete window;
    }
    // No type is left to a plain window.
    for (const TString& name : names) {
      std::unique_ptr<RE50::TWindow> window(script->FindWindowType(name)());
      EXPECT_STRNE(window->GetClassName(), "TWindow") << name.CStr();
    }
  });
}

}  // namespace
