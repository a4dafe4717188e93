/*
 * Builds the fixture for the game's score screens. BeforeEngine stages the assets, a settings file
 * and a local hiscore test server, and writes the server's URL into the user folder. SetUp adds
 * the game's window types and a session with one user. TearDown fails the case on Lua errors that
 * no case took, then takes things down in a set order. The helpers run Lua on the root script and
 * read its globals, find, click and type into windows of the top modal window, and run frames
 * until a condition holds. TakeLuaErrors and TearDown share one log cursor, so each error line is
 * reported once.
 */
#include "tests/game_screens/screens_fixture.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/cipher/cipher.h"
#include "core/gamestate/game_state.h"
#include "core/lua/lua_binding.h"
#include "core/settings/settings.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_script.h"
#include "game/entry/window_types.h"
#include "platform/host/http/http_library.h"

namespace RE50 {

void ScreensTest::BeforeEngine() {
  // The copy overwrites existing files, so every case starts from the staged assets; any file
  // written after this call replaces the staged one.
  std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // Written after the copy, so it replaces any staged settings.xml.
  WriteFile(AssetsFolder() / "settings.xml",
            "<settings><ztgamehandle>Vx.M</ztgamehandle><version>0.1</version></settings>");
  // Keeps HTTP requests to the local test server from going through a proxy set in the
  // environment.
  setenv("no_proxy", "127.0.0.1", 1);
  std::filesystem::create_directories(ProgramFolder() / "server");
  // The server gets the same normalized key that LoadSettings sets as "encryptionkey", so it
  // shares the game's key; an ASSERT in a void method only returns, and the case fails.
  ASSERT_TRUE(server_.Start((ProgramFolder() / "server").string(), TCipher::NormalizeKey(kKey).CStr()));
  WriteFile(UserFolder() / "hiscoreserver.txt", server_.Url() + "\n");
}

void ScreensTest::LoadSettings() {
  WidgetTest::LoadSettings();
  // Set after the base defaults, so this value wins.
  SetConfig("encryptionkey", kKey);
}

void ScreensTest::SetUp() {
  WidgetTest::SetUp();
  // A fatal failure in the base SetUp only returns from it, so this check stops the setup here.
  if (HasFatalFailure()) {
    return;
  }
  // Must come before any screen script names one of these window types.
  RegisterGameWindowTypes(Manager());
  // The game-state service, as the game has it (its Lua functions with it).
  ASSERT_NE(TGameState::Instance(), nullptr);
  TGameSession* session = CreateGameSession();
  ASSERT_NE(session, nullptr);
  session->CreateNewUser("ann");
}

void ScreensTest::TearDown() {
  // The game's scripts run clean: a Lua error in them fails the case.
  for (const std::string& line : TakeLuaErrors()) ADD_FAILURE() << line;
  // The screens go before the session whose hiscore client they hold.
  Manager().DestroyAll();
  DestroyGameSession();
  // As at the engine's end: the next case's service binds its Lua functions
  // on that case's root script.
  TGameState::DestroyInstance();
  server_.Stop();
  CloseHttpLibrary();
  WidgetTest::TearDown();
}

std::vector<std::string> ScreensTest::TakeLuaErrors() {
  const std::vector<std::string> log = Log();
  std::vector<std::string> errors;
  for (size_t i = logLinesTaken_; i < log.size(); ++i) {
    if (HasLuaError(log[i])) errors.push_back(log[i]);
  }
  logLinesTaken_ = std::max(logLinesTaken_, log.size());
  return errors;
}

void ScreensTest::StartScript(const std::string& body) {
  // Example: the body "x = 1" becomes "return function() x = 1 end".
  Manager().GetScript()->DoLuaString(("return function() " + body + " end").c_str());
}

void ScreensTest::Do(const std::string& text) {
  lua_State* L = Manager().GetScript()->GetMainState();
  // On an error luaL_dostring leaves the message on the stack top, which the failure message
  // reads.
  ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
}

std::string ScreensTest::Global(const char* name) {
  lua_State* L = Manager().GetScript()->GetMainState();
  GetLuaGlobal(L, name);
  // Nil and booleans are tested first; anything else, numbers included, goes through LuaToString.
  const std::string text = lua_isnil(L, -1)       ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                  : LuaToString(L, -1).CStr();
  // Pops the value that GetLuaGlobal pushed, so the stack is left as it was.
  lua_pop(L, 1);
  return text;
}

TWindow* ScreensTest::Find(const char* name) {
  TModalWindow* top = Manager().GetTopModal();
  TWindow* window = top != nullptr ? top->FindChild(name) : nullptr;
  // EXPECT rather than ASSERT: the case goes on and the caller gets nullptr, which ClickOn and
  // TextOf accept.
  EXPECT_NE(window, nullptr) << name;
  return window;
}

std::string ScreensTest::TextOf(const char* name) {
  TText* text = FindAs<TText>(name);
  // A placeholder rather than an empty string, so a comparison against the expected text fails
  // with a readable value.
  return text != nullptr ? std::string(text->GetText().CStr()) : std::string("<no text window>");
}

void ScreensTest::ClickOn(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  const TRect rect = window->GetScreenRect();
  // Integer centre: for left 100 and right 261 the click lands at x 180.
  Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  Frame();
}

void ScreensTest::TypeInto(const char* name, const std::string& text) {
  ClickOn(name);
  // Bytes go through unsigned char so values above 127 are not passed to Char as negative numbers.
  for (unsigned char c : text) {
    Char(c);
  }
  Frame();
}

bool ScreensTest::FrameUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more frame runs even when the condition holds at the first check.
  Frame();
  return true;
}

// Example: {"a", "b"} gives a with score 9990, rank 1 and guid g1, and b with 9980, rank 2 and g2.
std::string ScoresReply(const std::vector<std::string>& names) {
  std::string reply = "<hiscore><scores>";
  int rank = 1;
  for (const std::string& name : names) {
    reply += "<score name=\"" + name + "\" score=\"" + std::to_string(10000 - rank * 10) + "\" rank=\"" +
             std::to_string(rank) + "\" guid=\"g" + std::to_string(rank) + "\"/>";
    ++rank;
  }
  return reply + "</scores></hiscore>";
}

// Example: {("t1", "Weekly")} gives <table table="t1" name="Weekly"/> inside <tables>.
std::string TablesReply(const std::vector<std::pair<std::string, std::string>>& idsAndNames) {
  std::string reply = "<hiscore><tables>";
  for (const auto& [id, name] : idsAndNames) {
    reply += "<table table=\"" + id + "\" name=\"" + name + "\"/>";
  }
  return reply + "</tables></hiscore>";
}

}  // namespace RE50
