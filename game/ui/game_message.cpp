/*
 * Creates game messages on the heap and delivers them to windows. Also binds one Lua global that
 * sends a game message to a screen. The Lua closure carries a window binding record as its
 * upvalue. The screen clears that record's window pointer when it goes, so the call body checks
 * the pointer before every send.
 */
#include "game/ui/game_message.h"

#include <cstring>

#include "core/lua/lua_binding.h"
#include "core/ui/window.h"
#include "core/ui/window_binding.h"

using namespace RE50;

TGeneralMsg* CreateGeneralMsg(const TString& text, int32_t value, int32_t value2, const TString& text2) {
  // The caller owns the new message; SendGeneralMsg hands it straight to DeliverMessage.
  auto* message = new TGeneralMsg();
  message->text = text;
  message->value = value;
  message->value2 = value2;
  message->text2 = text2;
  return message;
}

TModalMsg* CreateModalMsg(const TString& text, int32_t value, int32_t value2) {
  auto* message = new TModalMsg();
  message->text = text;
  message->value = value;
  message->value2 = value2;
  return message;
}

TGeneralMsg* CastToGeneralMsg(TMessage* message) {
  // The null check runs before IsKindOf, so a null message gives null without a call on it.
  return message != nullptr && message->IsKindOf(&TGeneralMsg::ClassId) ? static_cast<TGeneralMsg*>(message)
                                                                         : nullptr;
}

void SendGeneralMsg(TWindow* window, const TString& text, int32_t value, int32_t value2, const TString& text2) {
  TWindow::DeliverMessage(window, CreateGeneralMsg(text, value, value2, text2));
}

namespace {

// Laid out as every window binding record, so that the screen clears the
// window pointer (and the global) when it goes.
struct TSendModalRecord {
  WindowBindingDetail::TWindowBindingHeader header;
};

int SendModalMessageBody(lua_State* L) {
  auto* record = LuaBindingDetail::UpvalueRecord<TSendModalRecord>(L);
  if (record->header.window == nullptr) {
    WindowBindingDetail::ReportDeadBinding(record->header);
    return 0;
  }
  // Lua argument 1 becomes the message name and argument 2 the first integer; value2 is always 0
  // and text2 always empty.
  const TString text = LuaToString(L, 1);
  const int32_t value = LuaToInt(L, 2);
  SendGeneralMsg(record->header.window, text, value, 0, TString());
  return 0;
}

int SendModalMessageTrampoline(lua_State* L) { return LuaBindingDetail::Guarded(L, SendModalMessageBody); }

}  // namespace

void RegisterSendModalMessage(lua_State* L, TWindow* screen) {
  if (L == nullptr || screen == nullptr) {
    return;
  }
  static constexpr const char* kName = "SendModalMessage";
  TSendModalRecord record{};
  record.header.window = screen;
  // The record is zero-initialised and at most size minus one bytes are copied, so the name stays
  // terminated.
  std::strncpy(record.header.globalName, kName, sizeof(record.header.globalName) - 1);
  LuaBindingDetail::PushClosure(L, record, SendModalMessageTrampoline);
  // The closure pushed above is bound under kName for this screen.
  WindowBindingDetail::BindForWindow(L, kName, screen);
}
