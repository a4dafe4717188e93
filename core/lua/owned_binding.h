#pragma once
#include <lua5.1/lua.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/lua/lua_binding.h"

namespace RE50 {

// Lua globals bound to member functions of one object that may go before
// the Lua state does (a game table, the game's session). The object keeps a
// TLuaBindingSet; when the set goes, every closure it made goes dead: the
// global, and any copy a script kept, logs one line when called and returns
// nothing, instead of calling into a deleted object.

namespace OwnedBindingDetail {

// The part of every record the set reaches when it goes.
struct THeader {
  bool alive;
  char globalName[48];
};

template <class C, class F>
struct TRecord {
  THeader header;
  LuaBindingDetail::TMemberRecord<C, F> call;
};

// Logs the call of a closure whose object is gone.
void ReportDeadCall(const THeader& header);

template <class C, class F, class R, class... A>
int Body(lua_State* L) {
  auto* record = LuaBindingDetail::UpvalueRecord<TRecord<C, F>>(L);
  if (!record->header.alive) {
    ReportDeadCall(record->header);
    return 0;
  }
  return LuaBindingDetail::CallMember<C, F, R, A...>(L, record->call);
}

template <class C, class F, class R, class... A>
int Trampoline(lua_State* L) {
  return LuaBindingDetail::Guarded(L, Body<C, F, R, A...>);
}

}  // namespace OwnedBindingDetail

class TLuaBindingSet {
 public:
  TLuaBindingSet() = default;
  ~TLuaBindingSet() { Unbind(); }
  TLuaBindingSet(const TLuaBindingSet&) = delete;
  TLuaBindingSet& operator=(const TLuaBindingSet&) = delete;

  // Binds the global name to the member of the object (arguments and result
  // converted as for every engine binding; a member taking the lua_State and
  // answering int reads and pushes itself). Names are at most 47 bytes.
  template <class Obj, class C, class R, class... A>
  void Bind(lua_State* L, const char* name, Obj* object, R (C::*member)(A...)) {
    Push<C, R (C::*)(A...), R, A...>(L, name, object, member);
  }
  template <class Obj, class C, class R, class... A>
  void Bind(lua_State* L, const char* name, Obj* object, R (C::*member)(A...) const) {
    Push<C, R (C::*)(A...) const, R, A...>(L, name, object, member);
  }

  // Every closure made so far goes dead. Nothing happens for a state that
  // is already closed.
  void Unbind();
  size_t Count() const { return closures_.size(); }

 private:
  template <class C, class F, class R, class... A>
  void Push(lua_State* L, const char* name, C* object, F member) {
    OwnedBindingDetail::TRecord<C, F> record{};
    record.header.alive = true;
    std::strncpy(record.header.globalName, name, sizeof(record.header.globalName) - 1);
    record.call.object = object;
    record.call.member = member;
    LuaBindingDetail::PushClosure(L, record, OwnedBindingDetail::Trampoline<C, F, R, A...>);
    Keep(L, name);
  }
  // Anchors the closure on top of the stack and pops it into the global.
  void Keep(lua_State* L, const char* name);

  std::vector<std::unique_ptr<TLuaObjectWrapper>> closures_;
};

}  // namespace RE50
