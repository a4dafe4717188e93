#include "game/session/game_session.h"

// The Lua functions the screen scripts call, one list.
void TGameSession::BindLua(lua_State* L) {
  lua_.Bind(L, "ToggleFullScreen", this, &TGameSession::ToggleFullScreen);
  lua_.Bind(L, "ToggleLetterbox", this, &TGameSession::ToggleLetterbox);
  lua_.Bind(L, "ToggleSoundMute", this, &TGameSession::ToggleSoundMute);
  lua_.Bind(L, "SetSound", this, &TGameSession::SetSound);
  lua_.Bind(L, "SetCurrentGameMode", this, &TGameSession::SetCurrentGameMode);
  lua_.Bind(L, "IsGameOver", this, &TGameSession::IsGameOver);
  lua_.Bind(L, "GetNumUsers", this, &TGameSession::GetNumUsers);
  lua_.Bind(L, "CreateNewUser", this, &TGameSession::CreateNewUser);
  lua_.Bind(L, "SetCurrentUser", this, &TGameSession::SetCurrentUser);
  lua_.Bind(L, "ChangeCurrentUserName", this, &TGameSession::ChangeCurrentUserName);
  lua_.Bind(L, "DeleteUser", this, &TGameSession::DeleteUser);
  lua_.Bind(L, "ResetCurrentUser", this, &TGameSession::ResetCurrentUser);
  lua_.Bind(L, "SetRelaxed", this, &TGameSession::SetRelaxed);
  lua_.Bind(L, "IsNameInUse", this, &TGameSession::IsNameInUse);
  lua_.Bind(L, "GetCurrentUserName", this, &TGameSession::GetCurrentUserName);
  lua_.Bind(L, "QuitToMainMenu", this, &TGameSession::QuitToMainMenu);
  lua_.Bind(L, "LogHighScore", this, &TGameSession::LogHighScore);
  lua_.Bind(L, "NumMedalsToSubmit", this, &TGameSession::NumMedalsToSubmit);
  lua_.Bind(L, "NumEarnedMedals", this, &TGameSession::NumEarnedMedals);
  lua_.Bind(L, "GetMedalName", this, &TGameSession::GetMedalName);
  lua_.Bind(L, "GetMedalType", this, &TGameSession::GetMedalType);
  lua_.Bind(L, "GetMedalGameMode", this, &TGameSession::GetMedalGameMode);
  lua_.Bind(L, "GetMedalGameData", this, &TGameSession::GetMedalGameData);
  lua_.Bind(L, "GetZTGameModeName", this, &TGameSession::GetZTGameModeName);
  lua_.Bind(L, "GetZTMedalName", this, &TGameSession::GetZTMedalName);
}
