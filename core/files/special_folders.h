#pragma once
#include <cstddef>

namespace RE50 {

// The game's data folders, after the XDG base directories. Each writes a path
// ending in "/" into the caller's buffer and answers 0, the needed length
// when the buffer is too small, or -1 on failure. Folders the program creates
// get mode 0700.

// Per-user (common false): $XDG_DATA_HOME (else ~/.local/share) + publisher +
// game name, created when missing. All-users (common true): the first entry of
// $XDG_DATA_DIRS that already holds the game's folder, else the per-user one.
// The publisher is the setting "publisher" ("Zanthic" when absent; no level
// when empty). Neither name can add "/" or ".." to the path.
int GetAppDataFolder(bool common, const char* gameName, char* buffer, size_t size);

// The desktop from the user's xdg-user-dirs, else the per-user data folder of
// the game named by the setting "gamename".
int GetDesktopFolder(char* buffer, size_t size);

}  // namespace RE50
