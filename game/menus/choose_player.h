#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/ui/window.h"

// The player chooser's window (window type "ChoosePlayerWindow"): hands the
// list of players to the chooser's script and answers which of its six
// player buttons ("button0" to "button5", button k for player slot k) is on.
// The script owns the layout and the actions; the players are the
// session's. Its Lua functions SetPlayerChoices, GetCurrentSelectedUser and
// GetSelectedPlayerName are bound to the newest chooser.
class TChoosePlayer : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TChoosePlayer, RE50::TWindow)

  static constexpr int32_t kMaxShownPlayers = 6;

  TChoosePlayer();

  void PostChildrenInit(const RE50::TWindowStyle& style) override;

  // Calls the script's UpdatePlayerChoices(current, count, names) with the
  // current slot (-1 for none), the number of players and a table of the
  // first six names, all as Lua values.
  void SetPlayerChoices();
  // The lowest k whose "button<k>" is a button toggled on; -1 when none is.
  int32_t GetCurrentSelectedUser();
  // The name of that slot; "" when no button is on.
  RE50::TString GetSelectedPlayerName();
};
