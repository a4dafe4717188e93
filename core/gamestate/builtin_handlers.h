#pragma once
#include <cstdint>

#include "core/gamestate/game_state.h"
#include "core/gamestate/portal_link.h"

namespace RE50 {

// The game-state handler of the portal switches: it turns the game's states
// into the portal link's calls, takes the host's numbered messages
// ("windowmessage"), says which portal the game runs under ("systemmode")
// and answers the game's polls from the portal state. The switch that made
// it sets the link's flavour; "-vendra" alone sets none, so the link stays
// silent.
class TQwixOrbenoHandler : public TGameStateHandler {
 public:
  bool HandleEvent(const char* key, const char* value) override;
  const char* QueryState(const char* key, const char* currentAnswer) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool QueryPaused() override;

  bool IsVendra() const { return vendra; }

 private:
  void ReadCommandLine(const TString& commandLine);

  bool vendra = false;
};

// Each starts its portal mode by appending a portal handler.
void CreateQwixHandler();
void CreateOrbenoHandler();
void CreateVendraHandler();

}  // namespace RE50
