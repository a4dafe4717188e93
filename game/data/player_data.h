#pragma once
#include <array>
#include <cstdint>

#include "core/base/engine_string.h"

// The preference keys of the game. The store keeps one global record and one
// record per user slot; while "curuser" is -1 the user keys go to the global
// record.
struct TPreferenceKey {
  const char* key;
  bool perUser;
  bool isInt;
  int32_t defaultInt;        // for integer keys
  const char* defaultText;   // for text keys
};

inline constexpr const char* kPrefCurrentUser = "curuser";
inline constexpr const char* kPrefFullScreen = "fullscreen";
inline constexpr const char* kPrefLetterbox = "letterbox";
inline constexpr const char* kPrefName = "name";
inline constexpr const char* kPrefSoundLevel = "soundlevel";
inline constexpr const char* kPrefMusicLevel = "musiclevel";
inline constexpr const char* kPrefSoundOff = "soundoff";
inline constexpr const char* kPrefPlayerData = "playerdata";
inline constexpr const char* kPrefDamagedPlayerData = "damagedplayerdata";
inline constexpr const char* kPrefCurrentPlan = "currentplan";
inline constexpr const char* kPrefCurrentLevel = "currentlevel";
inline constexpr const char* kPrefTips = "Tips";
inline constexpr const char* kPrefUserGameState = "userGameState";

// "userGameState" of a player who has seen the ending.
inline constexpr int32_t kUserGameOver = 4;

inline constexpr std::array<TPreferenceKey, 13> kPreferenceKeys = {{
    {kPrefCurrentUser, false, true, -1, ""},
    {kPrefFullScreen, false, true, 1, ""},
    {kPrefLetterbox, false, true, 1, ""},
    {kPrefName, true, false, 0, ""},
    {kPrefSoundLevel, true, true, 750, ""},
    {kPrefMusicLevel, true, true, 750, ""},
    {kPrefSoundOff, true, true, 0, ""},
    {kPrefPlayerData, true, false, 0, ""},
    {kPrefDamagedPlayerData, true, false, 0, ""},
    {kPrefCurrentPlan, true, false, 0, ""},
    {kPrefCurrentLevel, true, false, 0, ""},
    {kPrefTips, true, false, 0, ""},
    {kPrefUserGameState, true, true, 0, ""},
}};

// The key's entry in kPreferenceKeys, or null.
const TPreferenceKey* FindPreferenceKey(const char* key);

// The current player's lives and counters; one exists while the game runs.
// Its text form ("playerdata") carries the plans' progress as well.
class TPlayerData {
 public:
  // Stored lives never pass this.
  static constexpr int32_t kMaxLives = 99;
  static constexpr int32_t kFullLives = 30;

  // The player data XML of this record and of every plan's progress.
  void Write(RE50::TString& text) const;
  // Reads such a text. The four counters start from 0; lives, the relaxed
  // flag and the plans' progress change only where the text says, lives
  // kept within 0 to kMaxLives. A text that does not parse (cut short,
  // damaged) is logged and answers false: what it still holds is taken,
  // everything else starts from zero and every plan from a fresh progress.
  bool Read(const RE50::TString& text);
  // The text form kept as the current user's "playerdata" through the game
  // session (the global record while no user is chosen); nothing without a
  // session. Defined with the session (game/session). Load keeps a text
  // that does not read under the user's "damagedplayerdata" before a save
  // can write over it.
  void Save() const;
  void Load();

  void SetLives(int32_t lives);
  void SetLivesFull() { SetLives(kFullLives); }
  int32_t GetLives() const { return m_lives; }

  bool IsRelaxed() const { return m_relaxed; }
  void SetRelaxed(bool relaxed) { m_relaxed = relaxed; }
  void AddLevelPlayed() { ++m_levelsPlayed; }
  int32_t GetLevelsPlayed() const { return m_levelsPlayed; }
  void AddPartPurchased() { ++m_partsPurchased; }
  int32_t GetPartsPurchased() const { return m_partsPurchased; }
  void AddWin() { ++m_wins; }
  bool HasNoWins() const { return m_wins == 0; }
  int32_t GetWins() const { return m_wins; }
  void AddLevelLoss() { ++m_levelLosses; }
  void ClearLevelLosses() { m_levelLosses = 0; }
  int32_t GetLevelLosses() const { return m_levelLosses; }

 private:
  int32_t m_lives = 0;
  int32_t m_levelsPlayed = 0;
  int32_t m_partsPurchased = 0;
  int32_t m_wins = 0;
  int32_t m_levelLosses = 0;
  bool m_relaxed = false;
};

// The singleton: CreatePlayerData makes it once (all zero), GetPlayerData
// answers it or null, DestroyPlayerData deletes it.
TPlayerData* CreatePlayerData();
TPlayerData* GetPlayerData();
void DestroyPlayerData();
