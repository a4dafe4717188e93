#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/platform/event.h"
#include "core/ui/modal_window.h"

struct lua_State;

namespace RE50 {

class TLuaConsole;
class TRichText;
class TScript;
class TTextEdit;

// The console's overlay: the echoed output as rich text over a half-dark
// box, with the input line (a text edit) at its foot.
class TLuaConsoleWindow : public TModalWindow {
 public:
  RE50_CLASS_IDENTITY(TLuaConsoleWindow, TModalWindow)

  TLuaConsoleWindow(int32_t width, int32_t height);
  ~TLuaConsoleWindow() override;
  void Draw() override;

  TRichText& Text() { return *text; }
  // The console told when the window goes.
  void SetOwner(TLuaConsole* console) { owner = console; }

 private:
  std::unique_ptr<TRichText> text;
  int32_t width;
  int32_t height;
  TLuaConsole* owner = nullptr;
};

// A developer's Lua prompt over the game, only while the setting
// "cheatmode" is on: F4 shows and hides it; a typed line runs in the root
// script's state, and print, DebugOut, _ALERT and LuaErrorMessage echo into
// it. The game offers it every platform event first.
class TLuaConsole {
 public:
  TLuaConsole();
  virtual ~TLuaConsole();
  TLuaConsole(const TLuaConsole&) = delete;
  TLuaConsole& operator=(const TLuaConsole&) = delete;

  // Makes the (hidden) console window with its input line and installs
  // the echo in the window manager's root script. Nothing without cheat
  // mode.
  void OpenLuaConsoleWindow(int32_t width, int32_t height);
  // Makes print and p of the script's state write into the console, and
  // DebugOut, _ALERT and LuaErrorMessage echo there too.
  void InstallEcho(TScript* script, const TString& name);
  // True when the console took the event.
  bool HandleEvent(const TEvent& event);
  // The Lua functions print and p.
  int Print(lua_State* L);

  bool IsVisible() const { return visible; }
  TLuaConsoleWindow* GetWindow() const { return window; }
  TTextEdit* GetEditField() const { return editField; }

  // From the console window's destructor.
  void OnWindowGone();

 private:
  void Toggle();
  void RunInputLine();
  void Append(const TString& text);

  TLuaConsoleWindow* window = nullptr;
  bool visible = false;
  TScript* script = nullptr;
  std::shared_ptr<const bool> scriptAlive;
  TWindow* savedFocus = nullptr;
  TString threadName;
  TTextEdit* editField = nullptr;
};

}  // namespace RE50
