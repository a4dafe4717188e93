#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/lua/owned_binding.h"

struct lua_State;
namespace RE50 {
class TPrefsDB;
class TStringTable;
class TZtHiscores;
}  // namespace RE50

// The game's session: it owns the preferences store and the hiscore client,
// keeps the game mode, manages the players (user slots of the store), sets
// up the display and the volumes, and gives the screen scripts their Lua
// functions for all of that. One exists from the game's init to its
// shutdown. Main thread only.
class TGameSession {
 public:
  static constexpr int32_t kDisplayWidth = 800;
  static constexpr int32_t kDisplayHeight = 600;

  // Binds the Lua functions on the state when one is given, opens
  // "user:prefsdb.dat" and the hiscore file, selects game mode 0 and the
  // stored current user.
  explicit TGameSession(lua_State* L);
  // The Lua functions go dead: a later call logs and returns.
  ~TGameSession();
  TGameSession(const TGameSession&) = delete;
  TGameSession& operator=(const TGameSession&) = delete;

  // --- display ---
  // The 800 x 600 display, full screen and letterboxed as the preferences
  // say, vertical sync only in full screen; then the volumes.
  void ApplyDisplaySettings();
  // Switch and store; false (nothing stored) when the engine refuses.
  bool ToggleFullScreen();
  bool ToggleLetterbox();
  bool IsFullScreen() const;
  // Whether the game's window fits the desktop (else it plays full screen
  // only).
  bool CanPlayInWindow() const;
  bool IsLetterbox() const;
  // Stores whether the display is full screen now.
  void SaveFullScreen();

  // --- sound ---
  // Effect and music group volumes from the current user's levels (below 50
  // of 1000 is silence), the master volume from "soundoff"; then the Flash
  // volume file.
  void ApplyVolumes();
  bool IsSoundOff();
  // The master volume from "soundoff" and the game-state mute.
  void SetSound();
  void ToggleSoundMute();
  // Writes "user:flashvolume.xml" (the effective music and effect volumes in
  // percent, muted, full) and loads it into the string table.
  void WriteFlashVolumes();

  // --- users ---
  int32_t GetNumUsers();
  // The stored "curuser", -1 for none.
  int32_t GetCurrentUser();
  // Nothing for a slot at or past the count; a negative slot selects no
  // user. A real slot tells the hiscore client its name and applies its
  // volumes.
  void SelectUser(int32_t slot);
  // SelectUser, then the player data of the (maybe unchanged) current user.
  void SetCurrentUser(int32_t slot);
  // A new slot named so, with the sound values of a new player (the first
  // player keeps the volumes, the sound switch and the tips read while there
  // was none), selected, its player data started with three lives and every
  // plan fresh. The name is taken without the blanks around it; none is
  // made (false, and a log line) for a name that is then empty or the name
  // of a player already, as the chooser's name box would not take it.
  bool CreateNewUser(const RE50::TString& name);
  // Removes a slot (nothing outside 0 to count - 1) with its hiscores. The
  // current player stays current (one slot lower when he came after it), and
  // none when none was; when he is the one removed, the slot before it is
  // selected, or the last one.
  void DeleteUser(int32_t slot);
  // Without users nothing; else another play-through: the player data
  // loaded, one more win, the plans from their start, the game state 0.
  void ResetCurrentUser();
  // The player data's relaxed mode, saved.
  void SetRelaxed(int32_t relaxed);
  bool IsNameInUse(const RE50::TString& name);
  RE50::TString GetUserName(int32_t slot);
  RE50::TString GetCurrentUserName();
  void ChangeCurrentUserName(const RE50::TString& name);
  // False without users; else whether the current user's game state is 4.
  bool IsGameOver();

  // --- the current user's values (the global record while none is chosen) ---
  RE50::TString GetPlayerDataXml();
  void SetPlayerDataXml(const RE50::TString& xml);
  // A "playerdata" text that did not read, kept beside it so that the next
  // save does not leave the player's record unrecoverable.
  void KeepDamagedPlayerDataXml(const RE50::TString& xml);
  RE50::TString GetCurrentPlan();
  void SetCurrentPlan(const RE50::TString& plan);
  RE50::TString GetCurrentLevel();
  void SetCurrentLevel(const RE50::TString& level);
  RE50::TString GetTips();
  // Without commit the tips wait for the store's next commit point.
  void SetTips(const RE50::TString& tips, bool commit = true);
  // A commit point: the store writes the changes that wait.
  void CommitStore();
  int32_t GetUserGameState();
  void SetUserGameState(int32_t state);

  // --- game mode, scores and medals ---
  static constexpr int32_t kSchemingMode = 0;
  static constexpr int32_t kRelaxedMode = 1;
  // 0 or 1; anything else changes nothing.
  void SetCurrentGameMode(int32_t mode);
  int32_t GetGameMode() const { return gameMode_; }
  // The hiscore client answers from the tables of that mode (0 or 1) until
  // the next call, as the hiscore screen browses them; the mode scores are
  // filed under stays.
  void ShowHiscoresOf(int32_t mode);
  // Files the score (and medals) under the current game mode.
  void LogHighScore(int32_t score, bool medal1, bool medal2);
  // Files it under the mode it was played in (0 or 1; anything else logs
  // and files nothing), whatever table was browsed last.
  void LogHighScore(int32_t score, bool medal1, bool medal2, int32_t playedMode);
  int32_t NumMedalsToSubmit();
  int32_t NumEarnedMedals();
  RE50::TString GetMedalName(int32_t index);
  int32_t GetMedalType(int32_t index);
  RE50::TString GetMedalGameMode(int32_t index);
  RE50::TString GetMedalGameData(int32_t index);
  // The id texts for 0 and 1, "" for anything else.
  RE50::TString GetZTGameModeName(int32_t index);
  RE50::TString GetZTMedalName(int32_t index);

  // What the player must hear about the saved games, each thing once: that
  // a damaged store was kept aside (and where), and that progress cannot be
  // saved (a folder that cannot be written, or a save that failed so far).
  // The text to show, "" when there is nothing to tell or it was told
  // already. The title asks first.
  RE50::TString TakeStorageNotice();
  // During play: once the title has asked, that progress cannot be saved,
  // when a save has failed since (a full disk) and the player was not told
  // yet; else "".
  RE50::TString TakeSaveFailureNotice();

  // Closes every modal window above the bottom screen.
  void QuitToMainMenu();

  RE50::TPrefsDB* GetPrefs() { return prefs_.get(); }
  RE50::TZtHiscores* GetHiscores() { return hiscores_.get(); }

 private:
  // The Lua functions of the screen scripts (game_session_lua.cpp), with
  // the Lua faces of those that take their arguments strictly.
  void BindLua(lua_State* L);
  void LuaSetCurrentGameMode(RE50::TLuaInteger mode);
  bool LuaCreateNewUser(RE50::TLuaText name);
  void LuaSetCurrentUser(RE50::TLuaInteger slot);
  void LuaChangeCurrentUserName(RE50::TLuaText name);
  void LuaDeleteUser(RE50::TLuaInteger slot);
  void LuaSetRelaxed(RE50::TLuaFlag relaxed);
  void LuaLogHighScore(RE50::TLuaInteger score, RE50::TLuaFlag medal1, RE50::TLuaFlag medal2);
  RE50::TString LuaGetMedalName(RE50::TLuaInteger index);
  int32_t LuaGetMedalType(RE50::TLuaInteger index);
  RE50::TString LuaGetMedalGameMode(RE50::TLuaInteger index);
  RE50::TString LuaGetMedalGameData(RE50::TLuaInteger index);
  RE50::TString LuaGetZTGameModeName(RE50::TLuaInteger index);
  RE50::TString LuaGetZTMedalName(RE50::TLuaInteger index);
  void SetMasterFromMute(int32_t soundOff);
  void StartFresh();
  // The text that progress cannot be saved, when that is so and was not
  // told yet; marks it told.
  RE50::TString TakeNotSavedNotice(RE50::TStringTable& strings);

  static constexpr int32_t kStartLives = 3;

  RE50::TLuaBindingSet lua_;
  std::unique_ptr<RE50::TPrefsDB> prefs_;
  std::unique_ptr<RE50::TZtHiscores> hiscores_;
  int32_t gameMode_ = 0;
  bool storageNoticeTaken_ = false;
  bool notSavedTold_ = false;
};

// Deletes the session there is and makes a new one on the root window
// script's Lua state.
TGameSession* CreateGameSession();
TGameSession* GetGameSession();
void DestroyGameSession();
