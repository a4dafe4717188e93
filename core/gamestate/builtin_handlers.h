#pragma once
#include <cstdint>

#include "core/gamestate/game_state.h"

namespace RE50 {

// The game-portal host link of the Qwix, Orbeno and Vendra portal modes. It
// does not talk to a host yet and takes no state.
class TQwixOrbenoHandler : public TGameStateHandler {
 public:
  enum class TPortal { Qwix, Orbeno, Vendra };
  explicit TQwixOrbenoHandler(TPortal portal) : portal(portal) {}
  bool HandleEvent(const char* key, const char* value) override;
  TPortal GetPortal() const { return portal; }

 private:
  TPortal portal;
};

// Each starts its portal mode by appending its portal handler.
void CreateQwixHandler();
void CreateOrbenoHandler();
void CreateVendraHandler();

// Milliseconds the portal host kept the game paused; 0 outside portal modes.
uint32_t PortalPausedTime();

}  // namespace RE50
