#include "core/ui/window_script.h"

namespace RE50 {

TWindowScript::TWindowScript(lua_State* existing) : TScript(existing) {}

TWindowScript::~TWindowScript() = default;

void TWindowScript::StopMovieKeepStack() {}

uint8_t TWindowScript::SetStringTableFlag(uint8_t value) {
  const uint8_t previous = stringTableFlag;
  stringTableFlag = value;
  return previous;
}

}  // namespace RE50
