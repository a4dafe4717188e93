#pragma once
#include <lua5.1/lua.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RE50 {

class TScript;

// --- Conversions shared by the trampolines, wrappers and pop helpers ---

// The Lua number truncated toward zero. NaN gives 0 and numbers beyond the
// 32-bit range give its nearest end, so no conversion is ever undefined.
int32_t LuaToInt(lua_State* L, int index);
// Lua truthiness: nil and false are false, everything else true.
bool LuaToBool(lua_State* L, int index);
// Lua's to-string conversion for strings and numbers; any other type gives
// the empty string.
TString LuaToString(lua_State* L, int index);
// The number, or 0 for anything that is not one.
double LuaToNumber(lua_State* L, int index);
// The same clamping for a double already read.
int32_t ClampToInt(double value);

// Arguments taken strictly, for bound functions where a wrong type read as
// "" or 0 would act on the wrong thing (a deletion, a slot, an index, a
// flag). A parameter of one of these types is filled by the trampoline;
// the function checks `valid` and otherwise does nothing and says so
// (ReportLuaArgument).
// A Lua number holding an exact integer in the 32-bit range.
struct TLuaInteger {
  bool valid = false;
  int32_t value = 0;
};
// A boolean, or a number holding an exact integer (non-zero is true).
// `given` is false for nil and a missing argument.
struct TLuaFlag {
  bool valid = false;
  bool given = false;
  bool value = false;
};
// A Lua string; a number is not taken for one.
struct TLuaText {
  bool valid = false;
  TString value;
};
TLuaInteger LuaToExactInteger(lua_State* L, int index);
TLuaFlag LuaToFlag(lua_State* L, int index);
TLuaText LuaToText(lua_State* L, int index);
// Logs "ERROR: <function> needs <what>; nothing is done".
void ReportLuaArgument(const char* function, const char* what);

// Pushes t[key] for the table at tableIndex; metamethods run protected (a
// failing __index gives nil) and anything that is not a table gives nil.
// True when the pushed value is not nil.
bool PushLuaField(lua_State* L, int tableIndex, const char* key);

// Pop helpers: each reads the value on top of L. Nothing is popped from an
// empty stack.
// The number (Lua's conversion; anything else gives 0); pops it.
double PopLuaNumber(lua_State* L);
// The text (strings and numbers; anything else gives ""); pops it.
TString PopLuaString(lua_State* L);
// Elements 1 to 4 of the table on top (raw; missing or non-number ones give
// 0); pops the table. Any other value is popped and gives the fallback.
TColor PopLuaColor(lua_State* L, const TColor& fallback);
// nil, booleans and numbers (0 is false) are popped silently; a string is
// popped and logged and gives false; any other value stays, is logged and
// gives false.
bool PopLuaBool(lua_State* L);

// The engine reads and writes the globals it owns raw: a script's metatable
// on its globals (a "strict" mode that raises on unknown names) would
// otherwise raise outside any protected call and end the program.
// GetLuaGlobal pushes the value; SetLuaGlobal pops the value on top into it.
void GetLuaGlobal(lua_State* L, const char* name);
void SetLuaGlobal(lua_State* L, const char* name);

void LuaPush(lua_State* L, int32_t value);
void LuaPush(lua_State* L, bool value);
void LuaPush(lua_State* L, const TString& value);

// Sets the stack top of a state back to where it was when this was made,
// on every way out of a scope.
class TLuaStackTop {
 public:
  explicit TLuaStackTop(lua_State* L) : state(L), top(lua_gettop(L)) {}
  ~TLuaStackTop() { lua_settop(state, top); }
  TLuaStackTop(const TLuaStackTop&) = delete;
  TLuaStackTop& operator=(const TLuaStackTop&) = delete;

 private:
  lua_State* state;
  int top;
};

// --- Raising Lua errors without skipping destructors ---
//
// Lua 5.1 raises errors (and refuses yields) with longjmp, which skips the
// destructors of every C++ frame it crosses: strings leak, locks stay held.
// So an engine C function never raises one itself. It answers
// `return PushLuaError(L, ...)` (or kLuaRaiseError with the error value
// already on top), and the plain wrapper that Lua calls raises the error once
// the function's frame, and every object in it, is gone. The same wrapper
// turns C++ exceptions into Lua errors and lets a fiber's forced unwind pass.
// Argument checks of the luaL_check kind may still raise directly, but only
// before the function has made any object with a destructor.
//
// Every bound closure goes through the wrapper; a plain lua_CFunction gets it
// by being registered as GuardedLuaFunction<Function>.

// Answered by an engine C function: raise the value on top as a Lua error.
constexpr int kLuaRaiseError = std::numeric_limits<int>::min();

// Pushes the message (lua_pushfstring's formats) with the caller's position,
// as luaL_error makes it, and answers kLuaRaiseError.
int PushLuaError(lua_State* L, const char* format, ...);
// Pushes luaL_argerror's message for argument narg and answers kLuaRaiseError.
int PushLuaArgError(lua_State* L, int narg, const char* problem);

namespace LuaBindingDetail {

// kLuaYieldRequest - n, answered by YieldLuaCoroutine for a plain coroutine:
// the wrapper yields the top n values with lua_yield, which may itself raise.
constexpr int kLuaYieldRequest = std::numeric_limits<int>::min() / 2;

// Runs body(L). A C++ exception becomes the error value pushed and
// kLuaRaiseError: it must not unwind through Lua's C frames or out of a
// coroutine's fiber. A fiber's forced unwind goes on through.
int RunGuarded(lua_State* L, lua_CFunction body);

// Raises, or yields, only here, where no C++ object is in scope.
inline int Guarded(lua_State* L, lua_CFunction body) {
  const int results = RunGuarded(L, body);
  if (results == kLuaRaiseError) return lua_error(L);
  if (results <= kLuaYieldRequest) return lua_yield(L, kLuaYieldRequest - results);
  return results;
}

}  // namespace LuaBindingDetail

template <lua_CFunction Function>
int GuardedLuaFunction(lua_State* L) {
  return LuaBindingDetail::Guarded(L, Function);
}

// --- Binding engine functions as Lua C closures ---
//
// Each bound closure carries one upvalue, a full userdata holding the binding
// record (the function, or the object and the member function); a trampoline
// per signature reads it, converts the arguments from stack index 1 upward,
// calls, and pushes at most one result. A function taking a lua_State* and
// answering int is native: it reads and pushes itself and answers its result
// count, or what PushLuaError or YieldLuaCoroutine answered.

namespace LuaBindingDetail {

template <typename T>
using TPlain = std::remove_cvref_t<T>;

template <typename T>
TPlain<T> Get(lua_State* L, int index) {
  using U = TPlain<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return LuaToBool(L, index);
  } else if constexpr (std::is_same_v<U, int32_t>) {
    return LuaToInt(L, index);
  } else if constexpr (std::is_same_v<U, TString>) {
    return LuaToString(L, index);
  } else if constexpr (std::is_same_v<U, TLuaInteger>) {
    return LuaToExactInteger(L, index);
  } else if constexpr (std::is_same_v<U, TLuaFlag>) {
    return LuaToFlag(L, index);
  } else if constexpr (std::is_same_v<U, TLuaText>) {
    return LuaToText(L, index);
  } else {
    static_assert(sizeof(U) == 0, "no Lua conversion for this parameter type");
  }
}

template <typename... A, std::size_t... I>
std::tuple<TPlain<A>...> GetArgs([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
  return std::tuple<TPlain<A>...>(Get<A>(L, static_cast<int>(I) + 1)...);
}

template <typename R, typename Call>
int CallAndPush(lua_State* L, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    LuaPush(L, static_cast<TPlain<R>>(call()));
    return 1;
  }
}

template <typename Record>
Record* UpvalueRecord(lua_State* L) {
  return static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
}

template <typename R, typename... A>
struct TFunctionRecord {
  R (*function)(A...);
};

template <typename R, typename... A>
int PlainBody(lua_State* L) {
  auto* record = UpvalueRecord<TFunctionRecord<R, A...>>(L);
  auto args = GetArgs<A...>(L, std::index_sequence_for<A...>{});
  return CallAndPush<R>(L, [&]() -> R { return std::apply(record->function, std::move(args)); });
}

template <typename R, typename... A>
int PlainTrampoline(lua_State* L) {
  return Guarded(L, PlainBody<R, A...>);
}

inline int NativeBody(lua_State* L) { return UpvalueRecord<TFunctionRecord<int, lua_State*>>(L)->function(L); }

inline int NativeTrampoline(lua_State* L) { return Guarded(L, NativeBody); }

// The object pointer is stored already converted to the class that declares
// the member, which is the adjustment a member of a second base needs.
template <typename C, typename F>
struct TMemberRecord {
  C* object;
  F member;
};

// Calls the record's member with the arguments from the stack and pushes
// its result (a native member reads and pushes itself).
template <typename C, typename F, typename R, typename... A>
int CallMember(lua_State* L, const TMemberRecord<C, F>& record) {
  if constexpr (sizeof...(A) == 1 && (std::is_same_v<A, lua_State*> && ...)) {
    return (record.object->*record.member)(L);
  } else {
    auto args = GetArgs<A...>(L, std::index_sequence_for<A...>{});
    return CallAndPush<R>(L, [&]() -> R {
      return std::apply([&](auto&&... a) -> R { return (record.object->*record.member)(std::move(a)...); },
                        std::move(args));
    });
  }
}

template <typename C, typename F, typename R, typename... A>
int MemberBody(lua_State* L) {
  return CallMember<C, F, R, A...>(L, *UpvalueRecord<TMemberRecord<C, F>>(L));
}

template <typename C, typename F, typename R, typename... A>
int MemberTrampoline(lua_State* L) {
  return Guarded(L, MemberBody<C, F, R, A...>);
}

template <typename Record>
void PushClosure(lua_State* L, const Record& record, lua_CFunction trampoline) {
  static_assert(std::is_trivially_copyable_v<Record>);
  new (lua_newuserdata(L, sizeof(Record))) Record(record);
  lua_pushcclosure(L, trampoline, 1);
}

}  // namespace LuaBindingDetail

// Pushes a bound closure for a plain engine function.
template <typename R, typename... A>
void PushLuaFunction(lua_State* L, R (*function)(A...)) {
  using namespace LuaBindingDetail;
  if constexpr (std::is_same_v<R, int> && sizeof...(A) == 1 && (std::is_same_v<A, lua_State*> && ...)) {
    PushClosure(L, TFunctionRecord<int, lua_State*>{function}, NativeTrampoline);
  } else {
    PushClosure(L, TFunctionRecord<R, A...>{function}, PlainTrampoline<R, A...>);
  }
}

// Pushes a bound closure for a member function of an engine object. The
// object must outlive the closure's use.
template <typename C, typename Obj, typename R, typename... A>
void PushLuaMember(lua_State* L, Obj* object, R (C::*member)(A...)) {
  using F = R (C::*)(A...);
  using namespace LuaBindingDetail;
  PushClosure(L, TMemberRecord<C, F>{static_cast<C*>(object), member}, MemberTrampoline<C, F, R, A...>);
}

template <typename C, typename Obj, typename R, typename... A>
void PushLuaMember(lua_State* L, Obj* object, R (C::*member)(A...) const) {
  using F = R (C::*)(A...) const;
  using namespace LuaBindingDetail;
  PushClosure(L, TMemberRecord<C, F>{static_cast<C*>(object), member}, MemberTrampoline<C, F, R, A...>);
}

// Binds under a global name.
template <typename R, typename... A>
void BindLuaFunction(lua_State* L, const char* name, R (*function)(A...)) {
  PushLuaFunction(L, function);
  SetLuaGlobal(L, name);
}

template <typename Obj, typename F>
void BindLuaMember(lua_State* L, const char* name, Obj* object, F member) {
  PushLuaMember(L, object, member);
  SetLuaGlobal(L, name);
}

// Binds as a field of the table at tableIndex.
template <typename R, typename... A>
void BindLuaFunctionField(lua_State* L, int tableIndex, const char* name, R (*function)(A...)) {
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  PushLuaFunction(L, function);
  lua_setfield(L, tableIndex, name);
}

template <typename Obj, typename F>
void BindLuaMemberField(lua_State* L, int tableIndex, const char* name, Obj* object, F member) {
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  PushLuaMember(L, object, member);
  lua_setfield(L, tableIndex, name);
}

// --- Lua values held from the engine ---

// Anchors one Lua value in the registry under the wrapper's own address, so
// the value lives as long as the wrapper. A wrapper remembers whether its
// state is still open: once the state is closed every operation does nothing
// (pushes push nothing, getters answer their defaults).
class TLuaObjectWrapper {
 public:
  // Anchors the value on top of L's stack and pops it.
  explicit TLuaObjectWrapper(lua_State* L);
  virtual ~TLuaObjectWrapper();
  TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

  // Pushes the anchored value; false (nothing pushed) when the state is closed.
  bool Push() const;
  // The state the wrapper works on: the main thread of its Lua state (a
  // coroutine may be collected long before the wrapper goes), or null once
  // the state is closed.
  lua_State* GetState() const;
  bool IsStateOpen() const { return stateOpen && *stateOpen; }

 protected:
  // A second anchor of the value another wrapper holds.
  TLuaObjectWrapper(const TLuaObjectWrapper& other, int);

 private:
  void Anchor(lua_State* L);

  lua_State* state = nullptr;
  std::shared_ptr<const bool> stateOpen;
};

class TLuaFunction : public TLuaObjectWrapper {
 public:
  explicit TLuaFunction(lua_State* L) : TLuaObjectWrapper(L) {}

  // Calls the function with no arguments. With a script (the `_SCRIPT` of the
  // state) the call goes through the script's RunFunction on its current state,
  // so it runs on the script's coroutine and may start one; the results stay on
  // that state's stack. Without one it runs in protected mode with `_ALERT` as
  // message handler and its result is dropped. Nothing happens when the value
  // is not a function or the state is closed.
  void Call(int resultCount);
};

class TLuaTable : public TLuaObjectWrapper {
 public:
  explicit TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}
  // A second, independent anchor of the same value.
  TLuaTable(const TLuaTable& other) : TLuaObjectWrapper(other, 0) {}

  // Push table[key]: true with the value left on the stack when it is not
  // nil; otherwise nothing is left and the answer is false.
  bool PushField(const TString& key) const;
  bool PushAt(double index) const;

  TString GetString(const TString& key, const TString& fallback) const;
  TString GetStringAt(double index, const TString& fallback) const;
  double GetNumber(const TString& key, double fallback) const;
  double GetNumberAt(double index, double fallback) const;
  int32_t GetInt(const TString& key, int32_t fallback) const;
  // A new wrapper of the entry when it is a table, else null; the caller owns it.
  TLuaTable* GetTableAt(double index) const;
  // Elements 1 to 4 of a table entry as red, green, blue, alpha, each falling
  // back to the default's component; the default for anything else.
  TColor GetColorAt(double index, const TColor& fallback) const;
  // The # length of the anchored value.
  int32_t GetLength() const;
  // Hands the wrapper to the script of its state, which deletes it at its
  // next entry into Lua. Without a script nothing changes.
  void AttachToScript();
};

// The script a state belongs to (its `_SCRIPT` global), or null.
TScript* FindLuaScript(lua_State* L);

// Gives a state the record through which wrappers see when it is closed and
// find its main thread (which outlives every coroutine). Called by the owner
// of a state; a state nobody registered is registered by its first wrapper.
// Given a coroutine, only the record is made.
void RegisterLuaStateLife(lua_State* L);

}  // namespace RE50
