#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/base/engine_string.h"
#include "core/lua/script.h"
#include "core/ui/window.h"

struct lua_State;

namespace RE50 {

class TLuaFunction;
class TMessage;

// The root window script: the Lua state shared by the screens and the game.
// It keeps the creation stack, whose top is the parent of the next window a
// script creates and whose bottom is the top modal window, and the map of
// window types that scripts create by name. It also carries the
// string-table-ready flag, which the window manager reaches through
// SetScriptFlag.
class TWindowScript : public TScript {
 public:
  // With null, opens a new Lua state of its own.
  explicit TWindowScript(lua_State* existing = nullptr);
  ~TWindowScript() override;

  // Stops the script's movie when one plays, keeping the Lua stack as it
  // was. No movie host exists yet, so there is never one playing.
  void StopMovieKeepStack();

  uint8_t GetStringTableFlag() const { return stringTableFlag; }
  // Answers the previous value.
  uint8_t SetStringTableFlag(uint8_t value);

  // Defines the Lua type function of the name (a table constructor that
  // makes a window of the type) and maps the name to the factory; a second
  // registration replaces both. Names must be Lua identifiers.
  bool RegisterWindowType(const TString& typeName, TWindowFactory factory);
  // The factory registered under the name, or null.
  TWindowFactory FindWindowType(const TString& typeName) const;

  // The creation stack: reset to the top modal window at every push and
  // pop; PopWindow never removes the last entry.
  void ResetCreationStack(TWindow* window);
  void PushCreationWindow(TWindow* window);
  void PopWindow();
  TWindow* GetCreationTop() const { return creationStack.empty() ? nullptr : creationStack.back(); }
  size_t CreationDepth() const { return creationStack.size(); }

  // Takes over a message no window took, with an optional command. Until
  // the scripting host hands them to a waiting script, they are logged and
  // freed.
  bool OnScriptMessage(TMessage* message, TLuaFunction* command);

 private:
  uint8_t stringTableFlag = 0;
  std::vector<TWindow*> creationStack;
  std::map<TString, TWindowFactory> windowTypes;
};

}  // namespace RE50
