/*
 * Registers the session's members as Lua functions for the screen scripts and wraps the ones whose
 * arguments need checking. Each Lua* wrapper reads the argument's valid flag first. On a bad
 * argument it reports the script function's name and what was expected through ReportLuaArgument,
 * and calls nothing. Otherwise it passes the plain value to the member of the same name without
 * the prefix. The index getters share ReadAtIndex, which returns a fallback value instead of
 * calling the member.
 */
#include "game/session/game_session.h"

#include "core/lua/lua_binding.h"

using RE50::ReportLuaArgument;
using RE50::TLuaFlag;
using RE50::TLuaInteger;
using RE50::TLuaText;
using RE50::TString;

// The Lua functions the screen scripts call, one list. Those that delete,
// pick a slot or an index, or set a flag take their arguments strictly: a
// script's nil, string or boolean in place of a number must not become
// player 0 or "off".
void TGameSession::BindLua(lua_State* L) {
  // Members bound directly, without a Lua* wrapper below, get no argument check from this file.
  lua_.Bind(L, "ToggleFullScreen", this, &TGameSession::ToggleFullScreen);
  lua_.Bind(L, "ToggleLetterbox", this, &TGameSession::ToggleLetterbox);
  lua_.Bind(L, "ToggleSoundMute", this, &TGameSession::ToggleSoundMute);
  lua_.Bind(L, "SetSound", this, &TGameSession::SetSound);
  lua_.Bind(L, "SetCurrentGameMode", this, &TGameSession::LuaSetCurrentGameMode);
  lua_.Bind(L, "IsGameOver", this, &TGameSession::IsGameOver);
  lua_.Bind(L, "GetNumUsers", this, &TGameSession::GetNumUsers);
  lua_.Bind(L, "CreateNewUser", this, &TGameSession::LuaCreateNewUser);
  lua_.Bind(L, "SetCurrentUser", this, &TGameSession::LuaSetCurrentUser);
  lua_.Bind(L, "ChangeCurrentUserName", this, &TGameSession::LuaChangeCurrentUserName);
  lua_.Bind(L, "DeleteUser", this, &TGameSession::LuaDeleteUser);
  lua_.Bind(L, "ResetCurrentUser", this, &TGameSession::ResetCurrentUser);
  lua_.Bind(L, "SetRelaxed", this, &TGameSession::LuaSetRelaxed);
  lua_.Bind(L, "IsNameInUse", this, &TGameSession::IsNameInUse);
  lua_.Bind(L, "GetCurrentUserName", this, &TGameSession::GetCurrentUserName);
  lua_.Bind(L, "QuitToMainMenu", this, &TGameSession::QuitToMainMenu);
  lua_.Bind(L, "LogHighScore", this, &TGameSession::LuaLogHighScore);
  lua_.Bind(L, "NumMedalsToSubmit", this, &TGameSession::NumMedalsToSubmit);
  lua_.Bind(L, "NumEarnedMedals", this, &TGameSession::NumEarnedMedals);
  lua_.Bind(L, "GetMedalName", this, &TGameSession::LuaGetMedalName);
  lua_.Bind(L, "GetMedalType", this, &TGameSession::LuaGetMedalType);
  lua_.Bind(L, "GetMedalGameMode", this, &TGameSession::LuaGetMedalGameMode);
  lua_.Bind(L, "GetMedalGameData", this, &TGameSession::LuaGetMedalGameData);
  lua_.Bind(L, "GetZTGameModeName", this, &TGameSession::LuaGetZTGameModeName);
  lua_.Bind(L, "GetZTMedalName", this, &TGameSession::LuaGetZTMedalName);
}

namespace {

// Shared wording for the reports: the text names what the script should have passed.
constexpr const char* kNumberNeeded = "a whole number";
constexpr const char* kNameNeeded = "a name (a string)";

// The member's answer for a valid index, else the fallback (logged).
template <typename R, typename Read>
R ReadAtIndex(const char* function, const TLuaInteger& index, R fallback, Read read) {
  if (!index.valid) {
    ReportLuaArgument(function, kNumberNeeded);
    return fallback;
  }
  // Only the kind of argument is checked here; the index goes to the member as it came, with no
  // range check in this file.
  return read(index.value);
}

}  // namespace

void TGameSession::LuaSetCurrentGameMode(TLuaInteger mode) {
  // Returning the report's call ends the function after logging, so a bad mode leaves the current
  // one unchanged.
  if (!mode.valid) return ReportLuaArgument("SetCurrentGameMode", kNumberNeeded);
  SetCurrentGameMode(mode.value);
}

// A bad name gives false, the same answer the script gets when CreateNewUser itself refuses.
bool TGameSession::LuaCreateNewUser(TLuaText name) {
  if (!name.valid) {
    ReportLuaArgument("CreateNewUser", kNameNeeded);
    return false;
  }
  return CreateNewUser(name.value);
}

void TGameSession::LuaSetCurrentUser(TLuaInteger slot) {
  // Same check as DeleteUser: a non-number must not select slot 0.
  if (!slot.valid) return ReportLuaArgument("SetCurrentUser", "a slot number");
  SetCurrentUser(slot.value);
}

void TGameSession::LuaChangeCurrentUserName(TLuaText name) {
  if (!name.valid) return ReportLuaArgument("ChangeCurrentUserName", kNameNeeded);
  ChangeCurrentUserName(name.value);
}

void TGameSession::LuaDeleteUser(TLuaInteger slot) {
  if (!slot.valid) return ReportLuaArgument("DeleteUser", "a slot number");
  DeleteUser(slot.value);
}

// The flag is reduced to 1 or 0 before it reaches SetRelaxed, so a flag given as 5 arrives as 1.
void TGameSession::LuaSetRelaxed(TLuaFlag relaxed) {
  if (!relaxed.valid) return ReportLuaArgument("SetRelaxed", "true, false or a whole number");
  SetRelaxed(relaxed.value ? 1 : 0);
}

// Only a medal that was passed but not understood spoils the call, and then nothing is logged at
// all. For example, LogHighScore(1200, true) logs 1200, while LogHighScore(1200, "yes") logs
// nothing.
void TGameSession::LuaLogHighScore(TLuaInteger score, TLuaFlag medal1, TLuaFlag medal2) {
  // A medal left out is a medal not earned.
  if (!score.valid || (medal1.given && !medal1.valid) || (medal2.given && !medal2.valid)) {
    return ReportLuaArgument("LogHighScore", "a whole score and two medal flags");
  }
  LogHighScore(score.value, medal1.value, medal2.value);
}

TString TGameSession::LuaGetMedalName(TLuaInteger index) {
  // A bad index gives an empty name.
  return ReadAtIndex("GetMedalName", index, TString(), [this](int32_t i) { return GetMedalName(i); });
}

int32_t TGameSession::LuaGetMedalType(TLuaInteger index) {
  // A bad index gives 0, which the script cannot tell apart from a member that answers 0.
  return ReadAtIndex("GetMedalType", index, int32_t{0}, [this](int32_t i) { return GetMedalType(i); });
}

TString TGameSession::LuaGetMedalGameMode(TLuaInteger index) {
  return ReadAtIndex("GetMedalGameMode", index, TString(), [this](int32_t i) { return GetMedalGameMode(i); });
}

TString TGameSession::LuaGetMedalGameData(TLuaInteger index) {
  return ReadAtIndex("GetMedalGameData", index, TString(), [this](int32_t i) { return GetMedalGameData(i); });
}

TString TGameSession::LuaGetZTGameModeName(TLuaInteger index) {
  return ReadAtIndex("GetZTGameModeName", index, TString(), [this](int32_t i) { return GetZTGameModeName(i); });
}

TString TGameSession::LuaGetZTMedalName(TLuaInteger index) {
  return ReadAtIndex("GetZTMedalName", index, TString(), [this](int32_t i) { return GetZTMedalName(i); });
}
