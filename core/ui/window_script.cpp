#include "core/ui/window_script.h"

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/ui/message.h"

namespace RE50 {

namespace {

bool IsLuaIdentifier(const TString& name) {
  const char* text = name.CStr();
  if (text[0] == '\0' || (text[0] >= '0' && text[0] <= '9')) {
    return false;
  }
  for (const char* c = text; *c != '\0'; ++c) {
    const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_';
    if (!letter && !(*c >= '0' && *c <= '9')) {
      return false;
    }
  }
  return true;
}

}  // namespace

TWindowScript::TWindowScript(lua_State* existing) : TScript(existing) {
  RegisterMessageMetatable(state);
  RegisterWindowType("Window", &TWindow::Create);
}

TWindowScript::~TWindowScript() = default;

void TWindowScript::StopMovieKeepStack() {}

uint8_t TWindowScript::SetStringTableFlag(uint8_t value) {
  const uint8_t previous = stringTableFlag;
  stringTableFlag = value;
  return previous;
}

bool TWindowScript::RegisterWindowType(const TString& typeName, TWindowFactory factory) {
  // The name becomes Lua source: only identifiers get that far.
  if (!IsLuaIdentifier(typeName) || factory == nullptr) {
    LogWrite(TString::Format("ERROR: window type '%s' not registered: not a Lua name", typeName.CStr()));
    return false;
  }
  const TString text = TString::Format(
      "function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n"
      "\treturn function() DoWindow( table ) end end;",
      typeName.CStr(), typeName.CStr(), typeName.CStr());
  DoLuaString(text.CStr());
  windowTypes[typeName] = factory;
  return true;
}

TWindowFactory TWindowScript::FindWindowType(const TString& typeName) const {
  const auto it = windowTypes.find(typeName);
  return it != windowTypes.end() ? it->second : nullptr;
}

void TWindowScript::ResetCreationStack(TWindow* window) {
  creationStack.clear();
  creationStack.push_back(window);
}

void TWindowScript::PushCreationWindow(TWindow* window) {
  creationStack.push_back(window);
}

void TWindowScript::PopWindow() {
  if (creationStack.size() >= 2) {
    creationStack.pop_back();
  }
}

bool TWindowScript::OnScriptMessage(TMessage* message, TLuaFunction* command) {
  LogWrite(TString::Format("TWindowScript::OnScriptMessage dumps message[%p:%d:%s] command[%p] without "
                           "processing [no script host]",
                           static_cast<void*>(message), message != nullptr ? message->type : -1,
                           message != nullptr ? message->name.CStr() : "", static_cast<void*>(command)));
  delete message;
  delete command;
  return true;
}

}  // namespace RE50
