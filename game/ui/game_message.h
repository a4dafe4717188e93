#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/message.h"

struct lua_State;

namespace RE50 {
class TWindow;
}

// The game's window message: a game message name ("set-score",
// "gb-stop") with two integers, a second text and a screen point. Senders
// hand it at once to TWindow::DeliverMessage, which owns it from then on.
class TGeneralMsg : public RE50::TMessage {
 public:
  RE50_CLASS_IDENTITY(TGeneralMsg, TMessage)
  static RE50::TMessage* Create() { return new TGeneralMsg(); }

  TGeneralMsg() : TMessage(RE50::kGeneric, "TGeneralMsg", nullptr) {}

  RE50::TString text;
  RE50::TString text2;
  int32_t value = 0;
  int32_t value2 = 0;
  RE50::TPoint point;
  RE50::TPoint point2;
};

// A smaller record with the same first fields; nothing in the game sends
// one.
class TModalMsg : public RE50::TMessage {
 public:
  RE50_CLASS_IDENTITY(TModalMsg, TMessage)
  static RE50::TMessage* Create() { return new TModalMsg(); }

  TModalMsg() : TMessage(RE50::kGeneric, "TModalMsg", nullptr) {}

  RE50::TString text;
  int32_t value = 0;
  int32_t value2 = 0;
};

TGeneralMsg* CreateGeneralMsg(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2);
TModalMsg* CreateModalMsg(const RE50::TString& text, int32_t value, int32_t value2);
// The message as a game message, or null (also for null).
TGeneralMsg* CastToGeneralMsg(RE50::TMessage* message);

// Builds the game message and delivers it to the window at once.
void SendGeneralMsg(RE50::TWindow* window, const RE50::TString& text, int32_t value = 0, int32_t value2 = 0,
                    const RE50::TString& text2 = RE50::TString());

// Binds the Lua global "SendModalMessage"(text, value) to the screen: a
// later screen rebinds it, and a call after the screen has gone logs one
// line and does nothing.
void RegisterSendModalMessage(lua_State* L, RE50::TWindow* screen);
