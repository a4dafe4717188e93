#pragma once
#include <lua5.1/lua.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "core/lua/lua_binding.h"
#include "core/ui/window.h"

namespace RE50 {

// Lua globals bound to a member function of a window. Registering a name
// again rebinds it to the newest window. When a window goes, every global
// that still holds one of its bindings is set to nil, and a copy of such a
// closure that a script kept logs one line when called and returns nothing.

namespace WindowBindingDetail {

// The part of every window binding record the window reaches when it goes.
struct TWindowBindingHeader {
  TWindow* window;
  char globalName[48];
};

template <class C, class F>
struct TWindowMemberRecord {
  TWindowBindingHeader header;
  F member;
};

// Logs the call of a binding whose window is gone.
void ReportDeadBinding(const TWindowBindingHeader& header);

template <class C, class F, class R, class... A>
int WindowMemberBody(lua_State* L) {
  using namespace LuaBindingDetail;
  auto* record = UpvalueRecord<TWindowMemberRecord<C, F>>(L);
  if (record->header.window == nullptr) {
    ReportDeadBinding(record->header);
    return 0;
  }
  C* object = static_cast<C*>(record->header.window);
  auto args = GetArgs<A...>(L, std::index_sequence_for<A...>{});
  return CallAndPush<R>(L, [&]() -> R {
    return std::apply([&](auto&&... a) -> R { return (object->*record->member)(std::move(a)...); },
                      std::move(args));
  });
}

template <class C, class F, class R, class... A>
int WindowMemberTrampoline(lua_State* L) {
  return LuaBindingDetail::Guarded(L, WindowMemberBody<C, F, R, A...>);
}

// Binds the closure on top of the stack under the name and lets the window
// keep an anchor of it.
void BindForWindow(lua_State* L, const char* name, TWindow* window);

}  // namespace WindowBindingDetail

// Binds the global name to the member of the window (arguments and result
// converted as for every engine binding).
template <class W, class C, class R, class... A>
void BindWindowMember(lua_State* L, const char* name, W* window, R (C::*member)(A...)) {
  static_assert(std::is_base_of_v<TWindow, C> && std::is_base_of_v<C, W>);
  using F = R (C::*)(A...);
  using namespace WindowBindingDetail;
  TWindowMemberRecord<C, F> record{};
  record.header.window = static_cast<C*>(window);
  std::strncpy(record.header.globalName, name, sizeof(record.header.globalName) - 1);
  record.member = member;
  LuaBindingDetail::PushClosure(L, record, WindowMemberTrampoline<C, F, R, A...>);
  BindForWindow(L, name, static_cast<C*>(window));
}

}  // namespace RE50
