#pragma once
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {
class TWindowManager;
}

// Registers the game's window types by name with the window manager, so
// that screen scripts create them from their tables; the game's "TextEdit"
// replaces the engine's. A type whose class the game
// does not have yet makes a plain window, and says so in the log once.
void RegisterGameWindowTypes(RE50::TWindowManager& manager);

// The names RegisterGameWindowTypes registers, in its order.
std::vector<RE50::TString> GameWindowTypeNames();
