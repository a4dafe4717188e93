#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/lua/script.h"
#include "core/ui/window.h"

struct lua_State;

namespace RE50 {

class TAssetLoader;
class TFlashHost;
class TLuaFunction;
class TLuaTable;
class TMessage;

// The root window script: the Lua state shared by the screens and the game.
// It registers the Lua functions that build, find and change windows, push
// and pop modal windows, post and wait for messages and start asset lists,
// then runs the built-in screen library ("gScreenInit") on its state.
//
// It keeps the creation stack, whose top is the parent of the next window a
// script creates and whose bottom is the top modal window, and the map of
// window types that scripts create by name. A screen runs in the script's
// coroutine: waiting for a message parks it (waitState 3) until a message,
// a command or the timeout resumes it; whatever arrives while it runs is
// queued in Lua (gMessageQueue, gCommandQueue) for its next wait.
class TWindowScript : public TScript {
 public:
  // The wait states of the script's coroutine.
  enum TWaitState : int32_t { kEnded = 0, kCreated = 1, kRunning = 2, kWaiting = 3 };

  // With null, opens a new Lua state of its own.
  explicit TWindowScript(lua_State* existing = nullptr);
  ~TWindowScript() override;

  // A call on the suspended script: run inside the coroutine when it waits
  // for a message, else queued as a command for its next wait.
  bool InjectFunction(std::unique_ptr<TLuaFunction>& closure) override;
  // Resumes the coroutine, then runs the command a script left in
  // gDeferredCommand outside the coroutine and resumes it with the result.
  int Resume(int nargs) override;

  // Stops the script's movie when one plays, keeping the Lua stack as it
  // was.
  void StopMovieKeepStack();

  uint8_t GetStringTableFlag() const { return stringTableFlag; }
  // Answers the previous value.
  uint8_t SetStringTableFlag(uint8_t value);

  // Defines the Lua type function of the name (a table constructor that
  // makes a window of the type) and maps the name to the factory; a second
  // registration replaces both.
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
  // A window being destroyed leaves the creation stack.
  void ForgetWindow(TWindow* window);
  // The dialog's answer to its caller (Lua's ModalReturn): kept with the
  // dialog's id, for the wait for that dialog's close alone to take.
  void SetModalReturn(const TWindow& dialog, const TString& value);
  // Runs the Lua text on the main state (never inside the coroutine, so it
  // cannot wait) with the window as the creation top for its length.
  void RunOnWindow(TWindow* window, const TString& luaText);

  // Attaches a window made from a script table under the creation top and
  // initialises it from the table; a window the parent refuses is replaced
  // by a plain placeholder, so that the stack stays balanced (false then).
  bool AddCreatedWindow(TWindow* window, const TLuaTable& table);

  // Takes over a message no window took, with an optional command: resumes
  // the waiting script with them, or queues them in Lua.
  bool OnScriptMessage(TMessage* message, TLuaFunction* command);

  int32_t GetWaitState() const { return waitState; }

  // --- the Lua functions (see window_script_lua.cpp) ---
  int LuaGenericCreate(lua_State* L);
  int LuaPostCreate(lua_State* L);
  int LuaHandleGetMessage(lua_State* L);
  int LuaFillRect(lua_State* L);
  void LoaderReset();
  void Load(const TString& file, const TString& table);
  void Unload(const TString& file, const TString& table);
  void SetWindowName(const TString& name);
  void RealSetFocus(const TString& name);
  void DoSelectLayer(int32_t layer);
  void DoFitToChildren();
  void DestroyWindow(const TString& name);
  int LuaCreateCloseMessage(lua_State* L);

  // The movie functions: one Flash movie at a time.
  bool StartMovie(const TString& file, bool translate, bool allowInput);
  bool IsMoviePlaying();
  bool IsMovieReady();
  void StopMovie();
  TString GetMovieVariable(const TString& name, const TString& fallback);
  bool SetMovieVariable(const TString& name, const TString& value);

  // The asset-list loaders still known by key, for diagnostics.
  size_t LoaderCount() const { return loadersByKey.size(); }

 private:
  void RegisterLuaFunctions();
  // The engine's widget types and the functions that reach into widgets
  // (window_script_widgets.cpp).
  void RegisterWidgetTypes();
  void RegisterWidgetFunctions();
  // The movie functions (window_script_movie.cpp).
  void RegisterMovieFunctions();
  // Pushes the message's Lua value on the main state (a wrapper's own
  // value, else a new message userdata that owns the message).
  void PushMessageValue(TMessage* message);
  // Appends the value on top of the main state to the global queue table.
  void AppendToQueue(const char* queueName);
  void SetDialogSize(int32_t width, int32_t height);

  uint8_t stringTableFlag = 0;
  std::vector<TWindow*> creationStack;
  std::vector<TAssetLoader*> startedLoaders;
  std::map<TString, std::unique_ptr<TAssetLoader>> loadersByKey;
  std::map<TString, TWindowFactory> windowTypes;
  int32_t waitState = kCreated;
  int32_t waitTop = -1;
  // The coroutine that waits in HandleGetMessage; only it may be resumed
  // with a message.
  lua_State* waitingState = nullptr;
  std::unique_ptr<TFlashHost> movie;
};

}  // namespace RE50
