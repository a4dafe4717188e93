#pragma once
#include <cstdint>

#include "core/lua/script.h"

struct lua_State;

namespace RE50 {

// The root window script: the Lua state shared by the screens and the game.
// It also carries the string-table-ready flag, which the window manager
// reaches through SetScriptFlag.
class TWindowScript : public TScript {
 public:
  // With null, opens a new Lua state of its own.
  explicit TWindowScript(lua_State* existing = nullptr);
  ~TWindowScript() override;

  // Stops the script's movie when one plays, keeping the Lua stack as it
  // was. No movie host exists yet, so there is never one playing.
  void StopMovieKeepStack();

  uint8_t GetStringTableFlag() const { return stringTableFlag; }
  // Answers the previous value.
  uint8_t SetStringTableFlag(uint8_t value);

 private:
  uint8_t stringTableFlag = 0;
};

}  // namespace RE50
