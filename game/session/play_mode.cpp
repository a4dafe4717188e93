#include "game/session/play_mode.h"

#include "game/data/player_data.h"
#include "game/session/game_session.h"

bool PlaysRelaxed() {
  const TPlayerData* player = GetPlayerData();
  if (player != nullptr && player->IsRelaxed()) return true;
  TGameSession* session = GetGameSession();
  return session != nullptr && session->GetCurrentPlan() == RE50::TString(kRelaxPlan);
}
