#pragma once
#include <lua5.1/lua.h>

#include "core/base/engine_string.h"

namespace RE50 {
class TWindow;
class TZtHiscores;
}  // namespace RE50

// What the hiscore, submission and credits windows share: the root script
// they talk to, the session's hiscore client, and text for rich-text cells.

// The root window script's Lua state; null before the engine has one.
lua_State* ScreenLuaState();
// Runs Lua text on the root window script (errors are logged there).
void RunScreenLua(const RE50::TString& text);
// The game session's hiscore client; null without a session.
RE50::TZtHiscores* SessionHiscores();
// Text shown as it is in a rich text: markup openers and the escape
// character are escaped.
RE50::TString PlainRichText(const RE50::TString& text);
// What to show, ready for a rich text, for a failed server request with the
// client's message: without a server named at all, where to name one (a
// retry would fail the same way).
RE50::TString ServerFailureText(const RE50::TZtHiscores* client, const RE50::TString& message);
// Shows or hides a window that may be missing.
void ShowWindow(RE50::TWindow* window, bool on);
// Asks the window manager for a new frame.
void RedrawScreen();
