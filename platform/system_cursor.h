#pragma once

namespace RE50 {

// The name under which the built-in mouse pointer image is found.
inline constexpr const char* kSystemCursorName = "__systemcursor__.png";

// Registers the built-in pointer image as the memory file
// "__systemcursor__.png", unless such a file exists already. The asset
// index calls it while it is built.
void RegisterSystemCursor();

}  // namespace RE50
