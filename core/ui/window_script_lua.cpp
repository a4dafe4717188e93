// The Lua functions of the root window script, registered as globals of its
// state. Each reads its arguments first and raises Lua errors only through
// the binding's wrapper, so no C++ object is skipped by a longjmp.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cctype>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/renderer_seam.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "core/ui/window_script_lookup.h"

namespace RE50 {

// --- finding windows ---

TWindow* FindUnderTopModal(const TString& name) {
  // A missing window manager and an empty modal stack both answer null, so a Lua caller needs only
  // one null check before using the result.
  TWindowManager* manager = TWindowManager::Instance();
  TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  return top != nullptr ? top->FindChild(name) : nullptr;
}

// Each level adds at most one window and a level with no match adds nothing, so an index in the
// result is not the level's depth: a miss on the top modal makes its parent's hit come first.
std::vector<TWindow*> FindUpModalChain(const TString& name) {
  std::vector<TWindow*> found;
  TWindowManager* manager = TWindowManager::Instance();
  for (TWindow* w = manager != nullptr ? manager->GetTopModal() : nullptr; w != nullptr; w = w->GetParent()) {
    if (TWindow* hit = w->FindChild(name)) {
      found.push_back(hit);
    }
  }
  return found;
}

namespace {

// The instance may be null, and every caller below checks it before each use.
TWindowManager* Manager() { return TWindowManager::Instance(); }

// --- labels and hot keys ---

int StripKeyFromLabel(lua_State* L) {
  std::string label = LuaToString(L, 1).CStr();
  std::string key;
  // Only the first '&' is removed, and the byte after it becomes the key: "&Save" gives "Save" and
  // "@S". A trailing '&' or a non-ASCII byte after it gives an empty key, as does a label with no
  // '&'.
  const size_t amp = label.find('&');
  if (amp != std::string::npos) {
    label.erase(amp, 1);
    if (amp < label.size() && static_cast<unsigned char>(label[amp]) < 128) {
      key = std::string("@") + label[amp];
    }
  }
  lua_pushlstring(L, label.data(), label.size());
  lua_pushlstring(L, key.data(), key.size());
  return 2;
}

// The byte length of the UTF-8 character that starts with the byte.
size_t CharLength(unsigned char lead) {
  // A stray continuation byte (0x80 to 0xbf) counts as one byte, so a loop stepping by this length
  // always advances, even on malformed UTF-8.
  return lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
}

int TagHotKey(lua_State* L) {
  const std::string key = LuaToString(L, 1).CStr();
  std::string label = LuaToString(L, 2).CStr();
  if (!key.empty()) {
    // The key's last character.
    size_t start = key.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(key[start]) & 0xc0) == 0x80) --start;
    const std::string wanted = key.substr(start);
    const auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (size_t at = 0; at < label.size(); at += CharLength(static_cast<unsigned char>(label[at]))) {
      const size_t length = CharLength(static_cast<unsigned char>(label[at]));
      // Only a character of the same byte length can match. Single bytes compare
      // case-insensitively, while multibyte characters must match byte for byte.
      if (length != wanted.size()) continue;
      const bool same = length == 1 ? fold(label[at]) == fold(wanted[0]) : label.compare(at, length, wanted) == 0;
      if (same) {
        // The closing tag goes in first so that `at` still marks the character when the opening
        // tag is inserted: "Save" with key "@S" becomes "<u>S</u>ave". Only the first match is
        // tagged, and an empty key returns the label unchanged.
        label.insert(at + length, "</u>");
        label.insert(at, "<u>");
        break;
      }
    }
  }
  lua_pushlstring(L, label.data(), label.size());
  return 1;
}

void RegisterHotkey(TString key, TString button) {
  TModalWindow* top = Manager() != nullptr ? Manager()->GetTopModal() : nullptr;
  // An empty key or an empty modal stack is ignored without a message.
  if (key.NotEmpty() && top != nullptr) {
    top->RegisterHotkey(key, button);
  }
}

// --- windows under the top modal ---

void SetPosition(TString name, int32_t x, int32_t y) {
  TWindow* window = FindUnderTopModal(name);
  if (window == nullptr) return;
  TWindow* parent = window->GetParent();
  int32_t width = window->GetWidth();
  int32_t height = window->GetHeight();
  // Both axes are resolved against the parent's size, or against 0 when the window has no parent.
  // The window moves only when both resolve, and a name not found under the top modal is ignored.
  const bool resolved =
      window->ResolveCoordinate(x, width, parent != nullptr ? parent->GetWidth() : 0, false, false) &&
      window->ResolveCoordinate(y, height, parent != nullptr ? parent->GetHeight() : 0, false, false);
  if (resolved) {
    window->SetPosition(x, y);
  }
}

int FillRect(lua_State* L) {
  // Raw access to anything but a table is undefined in a Lua built without
  // API checks, so the types are settled before any entry is read.
  if (!lua_istable(L, 1)) return PushLuaArgError(L, 1, "table expected");
  if (!lua_istable(L, 2)) return PushLuaArgError(L, 2, "table expected");
  int32_t edges[4] = {0, 0, 0, 0};
  float colour[4] = {0, 0, 0, 0};
  // Each pass pushes one entry from each table and pops both together, so the stack ends as it
  // began with the two argument tables.
  for (int i = 0; i < 4; ++i) {
    lua_rawgeti(L, 1, i + 1);
    edges[i] = LuaToInt(L, -1);
    lua_rawgeti(L, 2, i + 1);
    colour[i] = static_cast<float>(LuaToNumber(L, -1));
    lua_pop(L, 2);
  }
  TWindowManager* manager = Manager();
  // The tables are read first, so an argument error is still raised when there is no screen or the
  // renderer is not ready; the call then draws nothing.
  if (manager == nullptr || manager->GetScreen() == nullptr || !IsRendererReady()) {
    return 0;
  }
  TRect rect(edges[0], edges[1], edges[2], edges[3]);
  // The rectangle is cut to the screen and also pushed as the clip rectangle, so the fill cannot
  // reach past the screen.
  rect = TRect::Intersect(rect, manager->GetScreen()->GetScreenRect());
  TRenderer& renderer = TRenderer::Instance();
  renderer.PushClipRect(rect);
  renderer.FillRect(rect, TColor(colour[0], colour[1], colour[2], colour[3]), nullptr);
  renderer.PopClipRect();
  return 0;
}

void UpdateWindow() {
  // Without a manager nothing is invalidated.
  if (Manager() != nullptr) Manager()->Invalidate();
}

// --- modal windows ---

TString PushModal(TString name) {
  // The new modal's id string is what Lua keeps to name it. Without a manager nothing is created
  // and an empty string comes back.
  if (Manager() == nullptr) return TString();
  auto* modal = new TModalWindow(name);
  Manager()->PushModal(modal);
  return modal->GetIdString();
}

void DoPopModal(TString name) {
  if (Manager() != nullptr) Manager()->DoPopModal(name);
}

void ClearModalChildren() {
  TModalWindow* top = Manager() != nullptr ? Manager()->GetTopModal() : nullptr;
  if (top == nullptr) return;
  // The top modal's tasks are cleared before its children go. Its size and position are reset to
  // zero, so the next screen built under it starts from nothing.
  top->ClearTasks();
  top->DeleteChildren();
  top->SetSize(0, 0);
  top->SetPosition(0, 0);
}

int32_t GetWindowDepth() {
  // Counts the top modal and each ancestor above it: a top modal whose parent is the root gives 2,
  // and an empty modal stack gives 0.
  int32_t depth = 0;
  for (TWindow* w = Manager() != nullptr ? Manager()->GetTopModal() : nullptr; w != nullptr; w = w->GetParent()) {
    ++depth;
  }
  return depth;
}

// --- messages ---

int CreateNamedMessage(lua_State* L) {
  const int32_t type = LuaToInt(L, 1);
  size_t length = 0;
  // The name is read with its length, so bytes after an embedded zero are kept. A value with no
  // string form gives an empty name.
  const char* name = lua_tolstring(L, 2, &length);
  PushMessage(L, new TMessage(type, name != nullptr ? TString::FromBytes(name, length) : TString(), nullptr));
  return 1;
}

// Posts the message userdata at index 1, aimed at the target when one is
// given.
int PostMessageValue(lua_State* L, bool toParent) {
  // A value that is not a message userdata is logged and ignored, with no Lua error raised.
  if (PeekMessage(L, 1) == nullptr) {
    LogWrite("ERROR: PostMessage needs a message made by CreateNamedMessage or CreateCloseMessage");
    return 0;
  }
  TWindowManager* manager = Manager();
  if (manager == nullptr) return 0;
  // Trims any extra arguments so that only the message is left on the stack for the wrapper.
  lua_settop(L, 1);
  auto* wrapper = new TLuaMessageWrapper(L);
  if (toParent) {
    TModalWindow* top = manager->GetTopModal();
    // The message is aimed at the top modal's parent. With no top modal the target is null, the
    // same as a plain PostMessage.
    wrapper->target = top != nullptr ? top->GetParent() : nullptr;
  }
  manager->PostMessage(wrapper);
  return 0;
}

int PostMessage(lua_State* L) { return PostMessageValue(L, false); }
int PostMessageToParent(lua_State* L) { return PostMessageValue(L, true); }

// --- strings, settings, time ---

int GetString(lua_State* L) {
  TString args[6];
  for (int i = 0; i < 6; ++i) args[i] = LuaToString(L, i + 1);
  TString text;
  // A key starting with '#' is literal text and skips the string table: "#Hi" gives "Hi". Without
  // a string table the key itself is returned.
  if (args[0].CStr()[0] == '#') {
    text = TString(args[0].CStr() + 1);
  } else if (TStringTable* table = RE50::GetStringTable()) {
    text = table->Format(args[0], args[1], args[2], args[3], args[4], args[5]);
  } else {
    text = args[0];
  }
  LuaPush(L, text);
  return 1;
}

int LuaGetTimer(lua_State* L) {
  lua_pushnumber(L, GetTimer());
  return 1;
}

TString LuaGetConfig(TString key, TString fallback) { return GetConfig(key, fallback); }
bool LuaIsEnabled(TString key) { return IsEnabled(key); }
bool LuaStringToClipboard(TString text) { return StringToClipboard(text); }

}  // namespace

// --- the host's own functions ---

int TWindowScript::LuaGenericCreate(lua_State* L) {
  if (!lua_istable(L, 1)) {
    LogWrite("ERROR: GenericCreate needs a window table");
    return 0;
  }
  lua_settop(L, 1);
  TLuaTable table(L);
  TWindowStyle style(&table);
  // The typename field is the one that the type functions made by RegisterWindowType write into
  // each table before DoWindow runs.
  const TString typeName = style.GetString("typename", "");
  TWindow* window = CreateFromClassId(FindWindowType(typeName));
  if (window == nullptr) {
    // A stand-in keeps the creation stack, and so the later windows'
    // parents, as the script wrote them.
    LogWrite(TString::Format("ERROR: GenericCreate: no window type '%s'; a plain window stands in",
                             typeName.CStr()));
    window = new TWindow();
  }
  // These flags are set before the window is attached. AddCreatedWindow clears them on a window
  // its parent refuses and puts them on the placeholder instead.
  window->AddFlags(kNeedsInit | kNeedsPostChildrenInit);
  // Each path that returns from AddCreatedWindow pushes one creation-stack entry (the window, a
  // placeholder or null), so the script's matching PopWindow always has an entry to remove.
  AddCreatedWindow(window, table);
  return 0;
}

int TWindowScript::LuaPostCreate(lua_State* L) {
  TWindow* top = GetCreationTop();
  // Applies the table's post-children settings to the window now on top, so it belongs after that
  // window's children are created.
  if (top == nullptr || !lua_istable(L, 1)) {
    return 0;
  }
  lua_settop(L, 1);
  TLuaTable table(L);
  top->PostChildrenInit(TWindowStyle(&table));
  return 0;
}

int TWindowScript::LuaCreateCloseMessage(lua_State* L) {
  TWindow* top = GetCreationTop();
  // Aimed at the creation top's id. With no top, the id is an empty string.
  PushMessage(L, new TMessage(kCloseWindow, top != nullptr ? top->GetIdString() : TString(), nullptr));
  return 1;
}

void TWindowScript::SetWindowName(const TString& name) {
  // The creation top is null when ForgetWindow has blanked the entry, and then the name is
  // dropped.
  if (TWindow* top = GetCreationTop()) {
    top->SetName(name);
  }
}

void TWindowScript::RealSetFocus(const TString& name) {
  TWindow* top = GetCreationTop();
  if (Manager() != nullptr) {
    Manager()->SetFocus(top != nullptr ? top->FindChild(name) : nullptr);
  }
}

void TWindowScript::DoSelectLayer(int32_t layer) {
  // WindowCast gives null for a window that is not layered, so the call then does nothing.
  if (auto* layered = WindowCast<TLayeredWindow>(GetCreationTop())) {
    layered->SelectLayer(layer);
  }
}

void TWindowScript::DoFitToChildren() {
  if (TWindow* top = GetCreationTop()) {
    top->FitToChildren();
  }
}

void TWindowScript::DestroyWindow(const TString& name) {
  TWindow* top = GetCreationTop();
  // The search covers only the creation top's tree, not the top modal's. The window is detached
  // from its parent before being handed to the manager.
  TWindow* window = top != nullptr ? top->FindChild(name) : nullptr;
  if (window == nullptr || window->GetParent() == nullptr || Manager() == nullptr) {
    return;
  }
  window->GetParent()->RemoveChild(window);
  Manager()->SafeDestroyWindow(window);
}

// Runs from the constructor before the screen library is loaded, so the library can call these
// globals while it loads. Member bindings are passed this, so they act on this script's creation
// stack and wait state.
void TWindowScript::RegisterLuaFunctions() {
  lua_State* L = state;
  // Asset lists.
  BindLuaMember(L, "LoaderReset", this, &TWindowScript::LoaderReset);
  BindLuaMember(L, "_Load", this, &TWindowScript::Load);
  BindLuaMember(L, "_Unload", this, &TWindowScript::Unload);
  // Building windows on the creation stack.
  BindLuaMember(L, "GenericCreate", this, &TWindowScript::LuaGenericCreate);
  BindLuaMember(L, "PostCreate", this, &TWindowScript::LuaPostCreate);
  BindLuaMember(L, "PopWindow", this, &TWindowScript::PopWindow);
  BindLuaMember(L, "SetWindowName", this, &TWindowScript::SetWindowName);
  BindLuaMember(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
  BindLuaMember(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
  BindLuaMember(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
  BindLuaMember(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
  // Windows under the top modal window (the widget ones: RegisterWidgetFunctions).
  BindLuaFunction(L, "SetPosition", &SetPosition);
  BindLuaFunction(L, "_RegisterHotkey", &RegisterHotkey);
  BindLuaFunction(L, "StripKeyFromLabel", &StripKeyFromLabel);
  BindLuaFunction(L, "TagHotKey", &TagHotKey);
  BindLuaFunction(L, "FillRect", &FillRect);
  BindLuaFunction(L, "UpdateWindow", &UpdateWindow);
  // Modal windows.
  BindLuaFunction(L, "PushModal", &PushModal);
  BindLuaFunction(L, "DoPopModal", &DoPopModal);
  BindLuaFunction(L, "ClearModalChildren", &ClearModalChildren);
  BindLuaFunction(L, "GetWindowDepth", &GetWindowDepth);
  // Messages.
  BindLuaMember(L, "HandleGetMessage", this, &TWindowScript::LuaHandleGetMessage);
  BindLuaFunction(L, "CreateNamedMessage", &CreateNamedMessage);
  BindLuaMember(L, "CreateCloseMessage", this, &TWindowScript::LuaCreateCloseMessage);
  BindLuaFunction(L, "PostMessage", &PostMessage);
  BindLuaFunction(L, "PostMessageToParent", &PostMessageToParent);
  // Strings, settings, time.
  BindLuaFunction(L, "_GetString", &GetString);
  BindLuaFunction(L, "GetTimer", &LuaGetTimer);
  BindLuaFunction(L, "GetConfig", &LuaGetConfig);
  BindLuaFunction(L, "IsEnabled", &LuaIsEnabled);
  BindLuaFunction(L, "StringToClipboard", &LuaStringToClipboard);
  RegisterWidgetFunctions();
  RegisterMovieFunctions();
}

}  // namespace RE50
