/*
 * Answers whether play is relaxed and which plan is current, looking up the player data, session
 * and plan table on each call.
 */
#include "game/session/play_mode.h"

#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/session/game_session.h"

bool PlaysRelaxed() {
  const TPlayerData* player = GetPlayerData();
  if (player != nullptr && player->IsRelaxed()) return true;
  TGameSession* session = GetGameSession();
  // With no session, play counts as relaxed only if the player data says so.
  return session != nullptr && session->GetCurrentPlan() == RE50::TString(kRelaxPlan);
}

TPlanDefinition* CurrentPlan() {
  TGameSession* session = GetGameSession();
  const TPlanTable* plans = GetPlanTable();
  return session != nullptr && plans != nullptr ? plans->FindPlan(session->GetCurrentPlan()) : nullptr;
}
