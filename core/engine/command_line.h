#pragma once
#include <utility>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

// The command line's switches are found by a plain, case-sensitive search
// anywhere in the text, as the game's launchers have always written them.

// The program's arguments after its name joined by single spaces: the one
// command-line text the engine reads.
TString JoinArguments(int argc, char** argv);

bool HasSwitch(const char* commandLine, const char* name);
// The text that starts `skip` characters after the switch and ends before the
// next blank; empty when the switch is absent or the text ends first.
TString SwitchValue(const char* commandLine, const char* name, int skip);

// The key=value pairs after "options=": pairs are joined by "&"; the last
// value ends at a blank, and the text after it is read on as further pairs
// while it does not start with a blank. A key without "=" ends the reading.
std::vector<std::pair<TString, TString>> ParseOptionPairs(const char* commandLine);

// The command line without the "--cheat" switch and its code, for the
// handlers of the game-state service, which may pass it on to other parties.
TString WithoutCheatCode(const char* commandLine);

// Whether an indexed name under the folder prefix ("user:", "common:") is a
// strings file of the engine: its file name begins with "string" and the
// name contains ".xml".
bool IsEngineStringFile(const TString& indexedName, const TString& prefix);
// Whether a top-level name of the asset index names a handler module to
// load: it contains ".ztmod", is not the built-in "scoutlook.ztmod", and
// lies in the assets folder itself (no folder prefix, no sub-folder).
bool IsHandlerModuleName(const TString& indexedName);

}  // namespace RE50
