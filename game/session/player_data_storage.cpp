// The player data's storage: its text form under the current user's
// "playerdata" in the session's preferences store.
#include "game/data/player_data.h"
#include "game/session/game_session.h"

void TPlayerData::Save() const {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return;
  }
  RE50::TString text;
  Write(text);
  session->SetPlayerDataXml(text);
}

void TPlayerData::Load() {
  if (TGameSession* session = GetGameSession()) {
    const RE50::TString text = session->GetPlayerDataXml();
    if (!Read(text)) {
      session->KeepDamagedPlayerDataXml(text);
    }
  }
}
