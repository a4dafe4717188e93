#pragma once
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/lua/lua_binding.h"

namespace RE50 {

// Reads a window's style: a Lua table whose missing entries come from the
// current default style (the global `gCurrentDefaultStyle`) and its "parent"
// chain.
class TWindowStyle {
 public:
  // The wrapper is not owned; the window code keeps it alive.
  explicit TWindowStyle(TLuaObjectWrapper* table) : table(table) {}
  virtual ~TWindowStyle() = default;

  // With the style table on top of L: true with the found value left on top,
  // else false with the stack as it was. Looks in the table on top (the
  // global named key when that is not a table), then with useDefault in
  // `gCurrentDefaultStyle` and its "parent" chain, else along the style's
  // own "parent" chain.
  static bool Find(lua_State* L, const TString& key, bool useDefault);

  double GetNumber(const TString& key, double fallback) const;
  TString GetString(const TString& key, const TString& fallback) const;
  TColor GetColor(const TString& key, const TColor& fallback) const;
  bool GetBool(const TString& key, bool fallback) const;
  // New wrappers of the found value, whatever its type; null when none.
  TLuaTable* GetTable(const TString& key) const;
  TLuaFunction* GetFunction(const TString& key) const;

 private:
  // Pushes the style table and finds the key on the wrapper's own state;
  // null when nothing was found (the stack is then as it was).
  lua_State* Lookup(const TString& key) const;

  TLuaObjectWrapper* table;
};

}  // namespace RE50
