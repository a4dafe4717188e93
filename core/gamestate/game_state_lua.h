#pragma once

namespace RE50 {

// Registers "GetState", "_SetState", "QueryMuteGame", "QueryRestartMode" and
// "QueryJumpToMenu" in the root window script's Lua state (nothing without
// one). Each finds the service when it is called, so a script that outlives
// the service gets "" or false instead of reaching a deleted one.
void RegisterGameStateLuaFunctions();

}  // namespace RE50
