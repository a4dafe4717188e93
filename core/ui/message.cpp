/*
 * Binds engine messages to Lua as full userdata that holds a TMessage pointer under one registry
 * metatable. That metatable's "__gc" deletes the message and its "__index" reads the type and
 * name. PushMessage hands a message to Lua, and ToMessage and PeekMessage read it back, the first
 * raising on a wrong value and the second not. TLuaMessageWrapper lets a Lua-held message travel
 * through C++ delivery by anchoring the Lua value. DeliverMessage offers a message up the parent
 * chain to the modal root, then to that root's focus child, then to the window manager. It deletes
 * the message itself on every path except the hand-over to the manager's OnScriptMessage.
 */
#include "core/ui/message.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string_view>

#include "core/lua/lua_binding.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"

namespace RE50 {

namespace {

// The userdata holds the full pointer.
struct TMessageBox {
  TMessage* message;
};

// Also reachable by a script calling the finalizer by hand, so the argument
// is checked to be a message userdata before its pointer is trusted.
int FreeMessage(lua_State* L) {
  auto* box = static_cast<TMessageBox*>(luaL_checkudata(L, 1, kMessageMetatable));
  // Clearing the box after the delete turns a second call, whether by hand or by the collector,
  // into a delete of null, and PeekMessage then yields null for this userdata.
  delete box->message;
  box->message = nullptr;
  return 0;
}

int IndexMessage(lua_State* L) {
  // PeekMessage is used rather than ToMessage, so a wrong self value gives nil instead of a Lua
  // error.
  TMessage* message = PeekMessage(L, 1);
  const char* key = lua_tostring(L, 2);
  if (message == nullptr || key == nullptr) {
    lua_pushnil(L);
  } else if (std::string_view(key) == "type") {
    lua_pushnumber(L, message->type);
  } else if (std::string_view(key) == "name") {
    lua_pushstring(L, message->name.CStr());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace

void RegisterMessageMetatable(lua_State* L) {
  luaL_newmetatable(L, kMessageMetatable);
  lua_pushcfunction(L, FreeMessage);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, IndexMessage);
  lua_setfield(L, -2, "__index");
  // Scripts see this text in place of the metatable and cannot change it.
  lua_pushliteral(L, "message");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

void PushMessage(lua_State* L, TMessage* message) {
  // The userdata is a box around one pointer, not the message itself, so FreeMessage can null the
  // pointer while the userdata lives on.
  auto* box = static_cast<TMessageBox*>(lua_newuserdata(L, sizeof(TMessageBox)));
  box->message = message;
  luaL_getmetatable(L, kMessageMetatable);
  lua_setmetatable(L, -2);
}

TMessage* ToMessage(lua_State* L, int index) {
  // A nil value gives null; luaL_checkudata raises a Lua error for any other non-message value,
  // and that error does not return here.
  if (lua_isnil(L, index)) {
    return nullptr;
  }
  return static_cast<TMessageBox*>(luaL_checkudata(L, index, kMessageMetatable))->message;
}

TMessage* PeekMessage(lua_State* L, int index) {
  auto* box = static_cast<TMessageBox*>(lua_touserdata(L, index));
  // lua_getmetatable pushes nothing when it returns zero, so the early return leaves the stack as
  // it was found; otherwise two values are pushed, and both are popped below.
  if (box == nullptr || !lua_getmetatable(L, index)) {
    return nullptr;
  }
  luaL_getmetatable(L, kMessageMetatable);
  // This compares the identity of the two tables with no metamethods, so only userdata made by
  // PushMessage passes.
  const bool isMessage = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return isMessage ? box->message : nullptr;
}

// --- TLuaMessageWrapper ---

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(kGeneric, TString(), nullptr) {
  // A non-message value is still popped, so the constructor always consumes the top of the stack.
  if (PeekMessage(L, -1) == nullptr) {
    lua_pop(L, 1);
    return;
  }
  anchor = std::make_unique<TLuaObjectWrapper>(L);
  // The copied fields let delivery code that reads the wrapper, such as the type test in
  // OnMessage, see the Lua message's values.
  if (const TMessage* held = GetLuaMessage()) {
    type = held->type;
    name = held->name;
    target = held->target;
  }
}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

bool TLuaMessageWrapper::PushLuaValue() const {
  return anchor != nullptr && anchor->Push();
}

TMessage* TLuaMessageWrapper::GetLuaMessage() const {
  if (!PushLuaValue()) {
    return nullptr;
  }
  lua_State* L = anchor->GetState();
  // PeekMessage leaves the stack balanced, so only the value pushed by PushLuaValue needs popping.
  TMessage* message = PeekMessage(L, -1);
  lua_pop(L, 1);
  return message;
}

// --- delivery ---

void TWindow::DeliverMessage(TWindow* window, TMessage* message) {
  if (message == nullptr) {
    return;
  }
  if (window == nullptr) {
    delete message;
    return;
  }
  TWindowManager* manager = TWindowManager::Instance();
  // The delivery is reported while the message is still alive, and the message is deleted after
  // the report.
  const auto taken = [&](const TWindow* taker) {
    if (manager != nullptr) {
      manager->ReportDelivery(*message, taker);
    }
    delete message;
  };
  TWindow* root = window;
  for (;;) {
    // The window itself is asked first, then each ancestor in turn, up to and including the first
    // modal root.
    if (root->OnMessage(message)) {
      taken(root);
      return;
    }
    if (root->IsModalRoot()) {
      break;
    }
    if (root->parent == nullptr) {
      // A window outside any modal window: nobody else is to hear of it.
      delete message;
      return;
    }
    root = root->parent;
  }
  if (TModalWindow* modal = WindowCast<TModalWindow>(root)) {
    if (TWindow* focusChild = modal->GetFocusChild()) {
      TMessage* offered = message;
      // The focus child gets the Lua-held message inside a wrapper, not the wrapper. The wrapper
      // is still the object deleted by taken, and the inner message lives as long as Lua holds it.
      if (message->IsKindOf(&TLuaMessageWrapper::ClassId)) {
        offered = static_cast<TLuaMessageWrapper*>(message)->GetLuaMessage();
      }
      if (offered != nullptr && focusChild->OnMessage(offered)) {
        taken(focusChild);
        return;
      }
    }
  }
  if (manager != nullptr) {
    // The manager receives the message with a null second argument; this is the one path where
    // this function does not delete the message.
    manager->OnScriptMessage(message, nullptr);
  } else {
    delete message;
  }
}

}  // namespace RE50
