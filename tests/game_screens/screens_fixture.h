#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/window.h"
#include "game/session/game_session.h"
#include "tests/support/hiscore_test_server.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {

// The game's score screens as the player meets them: the staged game assets
// (scripts, strings, pictures), the game's window types, a session with one
// player "ann", and the hiscore test server named by the player's
// "hiscoreserver.txt". Screens are opened by their real scripts on the root
// script's coroutine; the engine runs frame by frame on the recording
// device.
class ScreensTest : public WidgetTest {
 protected:
  static constexpr const char* kKey = "c2VjcmV0a2V5MTI=";

  void BeforeEngine() override;
  // The game's defaults: its cipher key.
  void LoadSettings() override;
  void SetUp() override;
  void TearDown() override;

  TGameSession& Session() { return *GetGameSession(); }
  THiscoreTestServer& Server() { return server_; }

  // Runs the Lua text as the body of the root script's coroutine, up to its
  // first wait (a DoModal waits for its dialog).
  void StartScript(const std::string& body);
  // Runs Lua text on the root script's main state; the test fails on an
  // error.
  void Do(const std::string& text);
  // A global of the root script: "nil", "true"/"false" or its text.
  std::string Global(const char* name);

  // The window of the name in the top modal window (fails the test without
  // one).
  TWindow* Find(const char* name);
  template <class T>
  T* FindAs(const char* name) {
    return WindowCast<T>(Find(name));
  }
  static bool Shown(const TWindow* window) { return window != nullptr && (window->GetFlags() & kVisible) != 0; }
  bool Shown(const char* name) { return Shown(Find(name)); }
  // The text of a text window of the top modal window.
  std::string TextOf(const char* name);
  // A click in the middle of the window.
  void ClickOn(TWindow* window);
  void ClickOn(const char* name) { ClickOn(Find(name)); }
  // Types the text into the window (a click gives it the focus first).
  void TypeInto(const char* name, const std::string& text);
  // Runs frames, with a short real sleep between them (the server answers
  // on its own threads), until the condition holds; false after 20 s.
  bool FrameUntil(const std::function<bool()>& condition);
  // The log lines of Lua errors since the last call, in either form the
  // engine logs them; a case that provokes one takes it, and TearDown fails
  // on any left.
  std::vector<std::string> TakeLuaErrors();

 private:
  THiscoreTestServer server_;
  size_t logLinesTaken_ = 0;
};

// The test server's replies: a scores table of the names ranked 1, 2, 3 ...,
// and a tables list of (id, display name).
std::string ScoresReply(const std::vector<std::string>& names);
std::string TablesReply(const std::vector<std::pair<std::string, std::string>>& idsAndNames);

}  // namespace RE50
