/*
 * A cheat-mode Lua console. An overlay window draws a half-dark box with a rich-text log and
 * carries an input line built by running a dialog script on it. The console object rebinds Lua's
 * print and p so that they write into that log. Window and console point at each other, and
 * whichever is destroyed first detaches the other. The script's alive flag is checked before the
 * script is used after setup. OpenLuaConsoleWindow must run first; HandleEvent then toggles the
 * console on F4 and runs typed lines on Enter.
 */
#include "core/ui/lua_console.h"

#include <lua5.1/lua.h>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/platform/key_codes.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/vertex_set.h"
#include "core/settings/settings.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_edit.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

// The input line: a UTF-8 text edit of 128 characters along the foot.
const char kInputLineScript[] =
    "MakeDialog{\tTextEdit{\t\tx=0;y=kMax-20;w=kMax;h=kMax;\t\tutf8=true;\t\tlength=128;\t\tname='editfield';"
    "\t\tfont={ '__DEFAULT', 18, Color(255,255,255,255) };\t};};";

// DebugOut, _ALERT and LuaErrorMessage also print into the console.
const char kEchoScript[] =
    "local oldDebugOut = DebugOut; function DebugOut( out ) p(out); oldDebugOut(out); end;"
    "local oldALERT = _ALERT; function _ALERT( out ) p(out); oldALERT(out); end;"
    "local oldLEM= LuaErrorMessage; function LuaErrorMessage( out ) p(out); if oldLEM then oldLEM(out); end; end;";

// The renderer's primitive type of a fan of triangles.
constexpr int32_t kPrimitiveTriangleFan = 6;

// What print and p become once the console is gone.
int PrintNowhere(lua_State*) { return 0; }

// A depth-first search of the window tree. Toggle uses it so that a focus saved at opening is
// restored only if that window still hangs under the screen.
bool IsInTree(TWindow* root, const TWindow* window) {
  if (root == nullptr) return false;
  if (root == window) return true;
  for (TWindow* child : WindowsIn(root->GetChildren())) {
    if (IsInTree(child, window)) return true;
  }
  return false;
}

}  // namespace

// --- the window ---

TLuaConsoleWindow::TLuaConsoleWindow(int32_t width, int32_t height)
    : text(std::make_unique<TRichText>("Lua Console", width, height, 0, TString(), 18, TColor(1, 1, 1, 1))),
      width(width),
      height(height) {}

TLuaConsoleWindow::~TLuaConsoleWindow() {
  if (owner != nullptr) {
    // The console then drops its window, edit field and saved-focus pointers, so it never uses
    // them after the window is deleted.
    owner->OnWindowGone();
  }
}

void TLuaConsoleWindow::Draw() {
  TRenderer& renderer = TRenderer::Instance();
  T2dDrawScope scope;
  // A blended quad, so that the game stays visible under the half-dark box
  // (a fill would overwrite it).
  if (std::shared_ptr<T2dEffect> effect = renderer.GetDefaultEffect()) {
    // The effect's texture is cleared so the quad draws as flat colour. It is restored afterwards
    // so later 2D drawing keeps its texture.
    const std::shared_ptr<TTexture> savedTexture = effect->texture;
    effect->SetTexture(nullptr);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    TVec2 corners[4] = {TVec2(0.0f, 0.0f), TVec2(w, 0.0f), TVec2(w, h), TVec2(0.0f, h)};
    const TVec2 textureCorners[2] = {TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f)};
    TColorVertex quad[4];
    MakeQuadTransformed(TVec2(0.0f, 0.0f), quad, corners, textureCorners, TMat3(), 0.5f, TColor(0, 0, 0, 1));
    renderer.DrawVertices(kPrimitiveTriangleFan, TVertexSet::MakeKind2(quad, 4));
    effect->SetTexture(savedTexture);
  }
  text->Draw(TVec2(0.0f, 0.0f), static_cast<float>(height), 1.0f, 1.0f, false);
}

// --- the console ---

TLuaConsole::TLuaConsole() = default;

TLuaConsole::~TLuaConsole() {
  if (window != nullptr) {
    window->SetOwner(nullptr);
  }
  // Left in place, print and p would call into this destroyed object, so they are replaced with
  // functions that print nothing. This is done only while the alive flag says the script still
  // exists.
  if (script != nullptr && scriptAlive && *scriptAlive) {
    lua_State* L = script->GetMainState();
    lua_pushcfunction(L, PrintNowhere);
    SetLuaGlobal(L, "print");
    lua_pushcfunction(L, PrintNowhere);
    SetLuaGlobal(L, "p");
  }
}

void TLuaConsole::OnWindowGone() {
  window = nullptr;
  editField = nullptr;
  visible = false;
  savedFocus = nullptr;
}

void TLuaConsole::OpenLuaConsoleWindow(int32_t width, int32_t height) {
  TWindowManager* manager = TWindowManager::Instance();
  // The window is made only once, only in cheat mode and only with a window manager present.
  if (!IsEnabled("cheatmode") || manager == nullptr || window != nullptr) {
    return;
  }
  window = new TLuaConsoleWindow(width, height);
  window->SetOwner(this);
  manager->AddOverlayWindow(window);
  window->Text().SetText("test");
  // The window starts hidden; only Toggle shows it.
  window->SetVisible(false);
  window->SetSize(width, height);
  manager->RunScriptOnWindow(window, kInputLineScript);
  // If no "editfield" is found, editField is null and RunInputLine does nothing.
  editField = WindowCast<TTextEdit>(window->FindChild("editfield"));
  window->SetFocusChild(editField);
  InstallEcho(manager->GetScript(), "GUI Thread");
}

void TLuaConsole::InstallEcho(TScript* newScript, const TString& name) {
  threadName = name;
  script = newScript;
  if (script == nullptr || script->GetMainState() == nullptr) {
    return;
  }
  scriptAlive = script->GetAliveFlag();
  lua_State* L = script->GetMainState();
  // print and p are bound before the echo script runs, because the wrappers that script installs
  // call p.
  BindLuaMember(L, "print", this, &TLuaConsole::Print);
  BindLuaMember(L, "p", this, &TLuaConsole::Print);
  script->DoMainLuaString(kEchoScript);
}

int TLuaConsole::Print(lua_State* L) {
  const int count = lua_gettop(L);
  TString line("\n");
  // Each call starts a new line. Strings and numbers are joined by spaces, tables go to the Lua
  // DumpTable function, and other types are skipped. For example, print("a", 1, true) appends "\na
  // 1 ", keeping the space that was meant to precede true.
  for (int i = 1; i <= count; ++i) {
    const int type = lua_type(L, i);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      line += LuaToString(L, i);
      if (i != count) {
        line += TString(" ");
      }
    } else if (type == LUA_TTABLE) {
      GetLuaGlobal(L, "DumpTable");
      lua_pushvalue(L, i);
      if (lua_pcall(L, 1, 0, 0) != 0) {
        LogFormat("Lua error: %s", LuaToString(L, -1));
        // The error message is popped so the Lua stack stays balanced across the loop.
        lua_pop(L, 1);
      }
    }
  }
  Append(EscapeRichText(line));
  return 0;
}

void TLuaConsole::Append(const TString& text) {
  if (window == nullptr) {
    return;
  }
  TRichText& block = window->Text();
  block.SetText(block.GetText() + text);
  // The newest output stays in view.
  block.SetFirstVisibleLine(static_cast<float>(block.LinesThatFit(1.0f)));
}

bool TLuaConsole::HandleEvent(const TEvent& event) {
  if (!IsEnabled("cheatmode")) {
    return false;
  }
  // The key code's low byte is compared as a signed 8-bit value.
  const bool f4 = event.type == kEventKeyDown &&
                  static_cast<int8_t>(event.code & 0xff) == FunctionKeyCode(4);
  // Alt+F4 is not consumed here. It falls through and, even when the console is shown, ends in the
  // default case, so it is passed on.
  if (f4 && (event.modifiers & kModAlt) == 0) {
    Toggle();
    return true;
  }
  if (!visible) {
    return false;
  }
  switch (event.type) {
    case kEventLeftDown:
    case kEventLeftUp:
    case kEventMouseMove:
      // While the console is shown, mouse events are consumed so the windows under it get none.
      return true;
    case kEventChar:
      if (event.code == 13) {
        RunInputLine();
        return true;
      }
      // Other characters are not consumed, so they reach the focused edit field.
      return false;
    default:
      return false;
  }
}

void TLuaConsole::Toggle() {
  TWindowManager* manager = TWindowManager::Instance();
  // Without a window, the console stays hidden whatever its previous state.
  visible = !visible && window != nullptr;
  if (manager != nullptr) {
    if (visible) {
      savedFocus = manager->GetFocus();
      manager->SetFocus(editField);
    } else {
      // The window that had the focus may have gone meanwhile.
      manager->SetFocus(IsInTree(manager->GetScreen(), savedFocus) ? savedFocus : nullptr);
      savedFocus = nullptr;
    }
  }
  if (window != nullptr) {
    window->SetVisible(visible);
  }
}

void TLuaConsole::RunInputLine() {
  if (editField == nullptr) {
    return;
  }
  TString line = editField->GetText();
  // The typed line is echoed before it runs, so its output appears after it.
  Append(EscapeRichText("\n" + line));
  editField->SetText(TString());
  if (line.CStr()[0] == '=') {
    // For example, "=1+2" becomes "p(1+2)", which prints 3. An empty line has its terminator at
    // index 0, so it is left as it is.
    line = "p(" + TString(line.CStr() + 1) + ")";
  }
  if (script != nullptr && scriptAlive && *scriptAlive) {
    script->DoMainLuaString(line);
  }
}

}  // namespace RE50
