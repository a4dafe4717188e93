#pragma once
#include <cstdint>
#include <memory>

#include "core/base/class_id.h"
#include "core/base/engine_string.h"

struct lua_State;

namespace RE50 {

class TLuaObjectWrapper;
class TWindow;

// Message codes shared with the screen library script.
enum TMessageType : int32_t {
  kGeneric = 0,
  kCloseWindow = 1,       // pops the modal window named by the message
  kDefaultAction = 2,     // Enter or Escape without a default or cancel button
  kButtonPress = 3,
  kPressAnyKey = 4,       // "mouse:up", "raw:" and the key, when no window took them
  kQuitNow = 5,           // delivery ends the program
  kModalClosed = 6,       // named with the closed modal window's id string
  kTextEditChanged = 7,
  kCommandOnly = 8,
  kSliderValChanged = 9,
  kSliderMouseUp = 10,
  kSliderPageUp = 11,
  kSliderPageDown = 12,
  kLowMemoryWarning = 13,
  kUserMessageBase = 1000,
};

// A message posted to windows and scripts: a type code, a name and the
// window to offer it to first (not owned; cleared when that window is
// queued for destruction).
class TMessage {
 public:
  static const char* ClassId() { return "TMessage"; }
  static TMessage* Create() { return new TMessage(kGeneric, TString(), nullptr); }

  TMessage(int32_t type, const TString& name, TWindow* target) : type(type), name(name), target(target) {}
  virtual const char* GetClassName() const { return "TMessage"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TMessage::ClassId; }
  virtual bool IsA(TClassId classId) const { return IsKindOf(classId); }
  virtual ~TMessage() = default;
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  int32_t type;
  TString name;
  TWindow* target;
};

// The registry key of the metatable of message userdata.
inline constexpr const char* kMessageMetatable = "ztMessageMetatable";

// Makes the metatable of message userdata in the state's registry: "__gc"
// frees the message, "__index" answers "type" and "name".
void RegisterMessageMetatable(lua_State* L);
// Pushes a full userdata holding the message pointer (the userdata owns the
// message from then on).
void PushMessage(lua_State* L, TMessage* message);
// The message of the userdata at the index; null for nil. Anything else is a
// Lua argument error, so call it only from a Lua C function that holds no
// C++ object with a destructor yet.
TMessage* ToMessage(lua_State* L, int index);
// The same without raising: null for anything but a message userdata.
TMessage* PeekMessage(lua_State* L, int index);

// A posted message that stands for one made in Lua: it anchors the Lua
// value (which keeps the Lua-held message alive) and copies its type, name
// and target.
class TLuaMessageWrapper : public TMessage {
 public:
  RE50_CLASS_IDENTITY(TLuaMessageWrapper, TMessage)

  // Takes (and pops) the value on top of L, a message userdata; any other
  // value gives an empty message with nothing anchored.
  explicit TLuaMessageWrapper(lua_State* L);
  ~TLuaMessageWrapper() override;

  // The message the anchored Lua value holds, or null.
  TMessage* GetLuaMessage() const;
  // Pushes the anchored value; false when there is none.
  bool PushLuaValue() const;

 private:
  std::unique_ptr<TLuaObjectWrapper> anchor;
};

}  // namespace RE50
