#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tour/screen_checks.h"

namespace RE50 {

// A dialog's panel: a still picture at least this large, not the whole
// screen, that buttons or texts of its dialog (its parent's windows) are
// drawn over. Smaller pictures with a label (a counter's well, a timer)
// are widgets, not panels.
constexpr int32_t kPanelMinWidth = 200;
constexpr int32_t kPanelMinHeight = 80;

// The rules a dialog's panel keeps, each broken one a line of `faults`:
// - it is opaque: inside its rim, wherever nothing drawn later covers it,
//   the screen shows the panel's own colours, not what lies beneath;
// - it shows whole: no window it lies in cuts it;
// - the buttons and pictures of its dialog that lie on it stay inside its
//   rim (where the picture has one: a border of one colour all round),
//   clear of it by a pixel or two.
void CheckPanels(const TScreenShot& shot, const std::vector<TShownWindow>& windows,
                 const std::filesystem::path& assets, std::vector<std::string>& faults);

// Every shown text that draws a player's name draws it as it was typed:
// markup in a name is shown, never obeyed. `names` are the players' names.
void CheckNamesAsTyped(const std::vector<TShownWindow>& windows, const std::vector<std::string>& names,
                       std::vector<std::string>& faults);

// The names of the game's players, as they were typed.
std::vector<std::string> PlayerNames();

}  // namespace RE50
