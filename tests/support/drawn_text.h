#pragma once
#include <string>

namespace RE50 {
class TWindow;

// The characters a text window draws, line by line (each line ends in a
// newline), markup taken away: what the player reads there. Empty for a
// window that is not a text or has no laid-out text.
std::string DrawnCharacters(const TWindow& window);

}  // namespace RE50
