/*
 * Implements the game session, held in one global pointer that CreateGameSession replaces and
 * DestroyGameSession clears. The constructor opens the preferences store and the hiscore client,
 * then selects game mode 0 and the stored current user, so the client learns the user's name and
 * the volumes are applied. Per-user values go through the store under the current-user record;
 * install-wide ones (current user, full screen, letterbox) go under the global record. Every
 * volume change ends in WriteFlashVolumes, which rewrites a small XML file and reloads it into the
 * string table. Filing a score switches the client's game mode to the one played and then back to
 * the session's.
 */
#include "game/session/game_session.h"

#include <string>
#include <string_view>

#include "core/engine/engine.h"
#include "core/files/file.h"
#include "core/gamestate/game_state.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/window_manager.h"
#include "game/audio/root_lua_state.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/session/app_state.h"

using RE50::TPrefsDB;
using RE50::TString;

namespace {

// The only session; CreateGameSession deletes any earlier one before assigning, so at most one
// exists at a time.
TGameSession* gSession = nullptr;

// The preference keys the session reads and writes, with their defaults.
constexpr const char* kCurrentUserKey = "curuser";
constexpr const char* kFullScreenKey = "fullscreen";
constexpr const char* kLetterboxKey = "letterbox";
constexpr const char* kNameKey = "name";
constexpr const char* kSoundLevelKey = "soundlevel";
constexpr const char* kMusicLevelKey = "musiclevel";
constexpr const char* kSoundOffKey = "soundoff";
constexpr const char* kPlayerDataKey = "playerdata";
constexpr const char* kCurrentPlanKey = "currentplan";
constexpr const char* kCurrentLevelKey = "currentlevel";
constexpr const char* kTipsKey = "Tips";
constexpr const char* kUserGameStateKey = "userGameState";
// The default sound and music level in thousandths: 750 gives a group volume of 0.75.
constexpr int32_t kDefaultLevel = 750;
// A player who never chose sees the picture with its shape kept (bars on a
// wide display); switching letterbox off stretches it over the display.
constexpr int32_t kDefaultLetterbox = 1;
// Levels are in thousandths; below this the group is silent.
constexpr int32_t kQuietestLevel = 50;
// The user game state that IsGameOver compares against.
constexpr int32_t kGameOverState = 4;

// Record selectors of the store: kGlobal for install-wide values, kCurrent for the current user's
// values.
constexpr int32_t kGlobal = TPrefsDB::kInstallGlobals;
constexpr int32_t kCurrent = TPrefsDB::kCurrentUser;

const char* const kGameModeIds[] = {"lumeris_gamemode1", "lumeris_gamemode2"};
const char* const kMedalIds[] = {"lumeris_medal1", "lumeris_medal2"};

// Returns the id for index 0 or 1 and an empty text for anything else, so an index coming from a
// script never reads past the two-entry arrays.
TString IdText(const char* const (&ids)[2], int32_t index) {
  return index == 0 || index == 1 ? TString(ids[index]) : TString();
}

// A player's name as the chooser's name box takes it: without the blanks
// typed before or after it.
TString WithoutSurroundingBlanks(const TString& name) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  // Works on the raw bytes and trims only ASCII blanks. Example: "  Ann \n" gives first 2 and last
  // 4, so FromBytes takes the 3 bytes "Ann". A name of only blanks gives npos and returns an empty
  // text.
  const std::string_view text(name.CStr(), static_cast<size_t>(name.ByteLength()));
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return TString();
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return TString::FromBytes(text.data() + first, last - first + 1);
}

// Logs every time no engine exists, then returns null; each display caller checks the result.
RE50::TEngine* Engine() {
  RE50::TEngine* engine = RE50::GetEngine();
  if (engine == nullptr) {
    RE50::LogWrite("ERROR: the game session has no engine for the display");
  }
  return engine;
}

// Levels below 50 are silent. For example 40 gives 0.0, 50 gives 0.05 and 1000 gives 1.0.
float VolumeOf(int32_t level) {
  return level < kQuietestLevel ? 0.0f : static_cast<float>(level) / 1000.0f;
}

// Appends one Row of two string cells with style "s21": the label first, then the value.
void AppendFlashRow(std::string& text, const char* label, const std::string& value) {
  const char* cellStart = "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">";
  const char* cellEnd = "</Data></Cell>\n";
  text += "<Row>\n";
  text += cellStart + std::string(label) + cellEnd;
  text += cellStart + value + cellEnd;
  text += "</Row>\n";
}

}  // namespace

TGameSession* CreateGameSession() {
  // Deleting first means the new session's bindings and store are never live beside an old one's.
  DestroyGameSession();
  gSession = new TGameSession(RootLuaState("ToggleFullScreen"));
  return gSession;
}

TGameSession* GetGameSession() {
  return gSession;
}

void DestroyGameSession() {
  delete gSession;
  gSession = nullptr;
}

TGameSession::TGameSession(lua_State* L) {
  // Without a Lua state the session still works, but the scripts get none of its functions.
  if (L != nullptr) {
    BindLua(L);
  }
  // The store and the client must exist before SetCurrentGameMode and SelectUser run, because both
  // use them.
  prefs_ = std::make_unique<TPrefsDB>(true);
  hiscores_ = std::make_unique<RE50::TZtHiscores>(true);
  SetCurrentGameMode(0);
  SelectUser(GetCurrentUser());
}

TGameSession::~TGameSession() = default;

// --- the store ---

TString TGameSession::TakeStorageNotice() {
  if (storageNoticeTaken_ || !prefs_) {
    return TString();
  }
  // The flag is set before the string-table check, so even a call that finds no table uses up the
  // notice and later calls return "".
  storageNoticeTaken_ = true;
  RE50::TStringTable* strings = RE50::GetStringTable();
  if (strings == nullptr) {
    return TString();
  }
  TString notice;
  const TString aside = prefs_->MovedAsideTo();
  if (aside.NotEmpty()) {
    notice = strings->Format("store-keptaside", RE50::EscapeRichText(aside));
  }
  const TString notSaved = TakeNotSavedNotice(*strings);
  // The two parts are joined by one space only when both are non-empty; either part alone is
  // returned as it is.
  notice += (notice.NotEmpty() && notSaved.NotEmpty() ? TString(" ") : TString()) + notSaved;
  return notice;
}

TString TGameSession::TakeSaveFailureNotice() {
  // Before the title the player has not seen the game yet: a save that
  // failed by then is told with the title's notice.
  RE50::TStringTable* strings = RE50::GetStringTable();
  // Returns "" until TakeStorageNotice has run, so a save that failed before the title is reported
  // in the title's notice instead.
  if (!storageNoticeTaken_ || !prefs_ || strings == nullptr) {
    return TString();
  }
  return TakeNotSavedNotice(*strings);
}

TString TGameSession::TakeNotSavedNotice(RE50::TStringTable& strings) {
  // A failed save of either the store or the hiscore file counts.
  const bool saveFailed = prefs_->SaveFailed() || (hiscores_ && hiscores_->SaveFailed());
  // Nothing is returned when the notice was already told, or when the store keeps changes and no
  // save failed. Otherwise the flag is set, so the notice is given once per session.
  if (notSavedTold_ || (prefs_->KeepsChanges() && !saveFailed)) {
    return TString();
  }
  notSavedTold_ = true;
  return strings.Format("store-notsaved", RE50::EscapeRichText(RE50::GetConfig("userdata", "")));
}

// --- display ---

void TGameSession::ApplyDisplaySettings() {
  // Full screen defaults to 1 when no preference is stored; letterbox defaults to
  // kDefaultLetterbox.
  const bool fullScreen = prefs_->GetInt(kFullScreenKey, 1, kGlobal) == 1;
  const bool letterbox = prefs_->GetInt(kLetterboxKey, kDefaultLetterbox, kGlobal) == 1;
  // The "vsync" setting is written before SetDisplay: "1" in full screen, "0" in a window.
  RE50::SetConfig("vsync", fullScreen ? "1" : "0");
  if (RE50::TEngine* engine = Engine()) {
    engine->SetDisplay(kDisplayWidth, kDisplayHeight, fullScreen, letterbox, 0);
  }
  ApplyVolumes();
}

bool TGameSession::ToggleFullScreen() {
  const bool wasFullScreen = IsFullScreen();
  // Counted as an interruption even when the engine then refuses the switch.
  ++gInterruptCount;
  RE50::TEngine* engine = Engine();
  if (engine == nullptr || !engine->SetFullscreen(!wasFullScreen)) {
    return false;
  }
  // The preference is written only after the engine switched. ApplyDisplaySettings then reads it
  // back, so the stored and the shown state agree.
  prefs_->SetInt(kFullScreenKey, wasFullScreen ? 0 : 1, kGlobal, true);
  ApplyDisplaySettings();
  return true;
}

bool TGameSession::ToggleLetterbox() {
  const bool wasLetterbox = IsLetterbox();
  RE50::TEngine* engine = Engine();
  if (engine == nullptr || !engine->SetLetterbox(!wasLetterbox)) {
    return false;
  }
  prefs_->SetInt(kLetterboxKey, wasLetterbox ? 0 : 1, kGlobal, true);
  ApplyDisplaySettings();
  return true;
}

bool TGameSession::IsFullScreen() const {
  RE50::TEngine* engine = RE50::GetEngine();
  return engine != nullptr && engine->IsFullscreen();
}

bool TGameSession::CanPlayInWindow() const {
  RE50::TEngine* engine = RE50::GetEngine();
  return engine != nullptr && engine->WindowFitsDesktop();
}

bool TGameSession::IsLetterbox() const {
  RE50::TEngine* engine = RE50::GetEngine();
  return engine != nullptr && engine->IsLetterbox();
}

void TGameSession::SaveFullScreen() {
  prefs_->SetInt(kFullScreenKey, IsFullScreen() ? 1 : 0, kGlobal, true);
}

// --- sound ---

void TGameSession::ApplyVolumes() {
  if (RE50::TSoundManager* sound = RE50::TSoundManager::Instance()) {
    // Group 0 is the effects, group 1 the music; each is read from the current user's record with
    // the 750 default.
    sound->SetGroupVolume(0, VolumeOf(prefs_->GetInt(kSoundLevelKey, kDefaultLevel, kCurrent)));
    sound->SetGroupVolume(1, VolumeOf(prefs_->GetInt(kMusicLevelKey, kDefaultLevel, kCurrent)));
    sound->SetMasterVolume(prefs_->GetInt(kSoundOffKey, 0, kCurrent) == 0 ? 1.0f : 0.0f);
  }
  WriteFlashVolumes();
}

bool TGameSession::IsSoundOff() {
  return prefs_->GetInt(kSoundOffKey, 0, kCurrent) != 0;
}

void TGameSession::SetMasterFromMute(int32_t soundOff) {
  RE50::TGameState* state = RE50::TGameState::Instance();
  // Only a stored value of 1 mutes here, while IsSoundOff treats any nonzero value as off. The
  // game-state mute silences the master in either case.
  const bool muted = soundOff == 1 || (state != nullptr && state->QueryMuteGame());
  if (RE50::TSoundManager* sound = RE50::TSoundManager::Instance()) {
    sound->SetMasterVolume(muted ? 0.0f : 1.0f);
  }
  WriteFlashVolumes();
}

void TGameSession::SetSound() {
  SetMasterFromMute(prefs_->GetInt(kSoundOffKey, 0, kCurrent));
}

void TGameSession::ToggleSoundMute() {
  // Flips 0 to 1 and 1 to 0; any other stored value v becomes (v + 1) % 2, so 2 becomes 1.
  const int32_t soundOff = (prefs_->GetInt(kSoundOffKey, 0, kCurrent) + 1) % 2;
  prefs_->SetInt(kSoundOffKey, soundOff, kCurrent, true);
  SetMasterFromMute(soundOff);
}

void TGameSession::WriteFlashVolumes() {
  if (!prefs_) {
    return;
  }
  RE50::TSoundManager* sound = RE50::TSoundManager::Instance();
  // The 0 to 1 group volumes become whole percent by truncation, for example 0.75 gives 75; with
  // no sound manager both are 0.
  const int32_t music = sound != nullptr ? static_cast<int32_t>(sound->GetGroupVolume(1) * 100.0f) : 0;
  const int32_t effects = sound != nullptr ? static_cast<int32_t>(sound->GetGroupVolume(0) * 100.0f) : 0;
  std::string text;
  AppendFlashRow(text, "FLASH_musicvolume", std::to_string(music));
  AppendFlashRow(text, "FLASH_soundvolume", std::to_string(effects));
  AppendFlashRow(text, "FLASH_soundmuted", IsSoundOff() ? "1" : "0");
  AppendFlashRow(text, "FLASH_fullvolume", "100");
  text += "\t\t";
  // The file is replaced as a whole; on failure the string table keeps the values it loaded last.
  if (!RE50::WriteFileReplacing("user:flashvolume.xml", text.data(), text.size())) {
    // Written at every volume change: a full disk would say so at each.
    RE50::LogOnce("ERROR: could not write user:flashvolume.xml");
    return;
  }
  if (RE50::TStringTable* strings = RE50::GetStringTable()) {
    strings->Load("user:flashvolume.xml");
  }
}

// --- users ---

int32_t TGameSession::GetNumUsers() {
  return prefs_->GetUserCount();
}

int32_t TGameSession::GetCurrentUser() {
  return prefs_->GetInt(kCurrentUserKey, -1, kGlobal);
}

void TGameSession::SelectUser(int32_t slot) {
  // A slot at or past the count is ignored entirely: nothing is stored and nothing is told to the
  // client.
  if (slot >= GetNumUsers()) {
    return;
  }
  // Every negative slot means no user: the store would read -2 as "the
  // current user" and never answer it. The slot already stored is not
  // written again: each start selects it, and a commit waits for the disk.
  const int32_t stored = slot < 0 ? -1 : slot;
  if (GetCurrentUser() != stored) {
    prefs_->SetInt(kCurrentUserKey, stored, kGlobal, true);
  }
  // Only a real slot updates the client's user name and the volumes; selecting no user leaves the
  // client with the name it had.
  if (slot >= 0) {
    hiscores_->SetOption(RE50::TZtHiscores::kOptionUser, GetUserName(slot));
    ApplyVolumes();
  }
}

void TGameSession::SetCurrentUser(int32_t slot) {
  SelectUser(slot);
  // The player data is loaded even when SelectUser ignored the slot, so it reloads the user who is
  // current.
  if (TPlayerData* player = GetPlayerData()) {
    player->Load();
  }
}

bool TGameSession::CreateNewUser(const TString& typed) {
  const TString name = WithoutSurroundingBlanks(typed);
  if (name.IsEmpty()) {
    RE50::LogWrite("CreateNewUser: no player is made without a name");
    return false;
  }
  if (IsNameInUse(name)) {
    RE50::LogWrite(TString::Format("CreateNewUser: \"%s\" is a player's name already; no player is made", name.CStr()));
    return false;
  }
  // The tips read and the sound chosen while no player was chosen were read
  // and chosen by the one making this player: they stay theirs. (Those
  // values live in the global record then.)
  const bool fromNoPlayer = GetCurrentUser() < 0;
  const TString tipsSeen = fromNoPlayer ? GetTips() : TString();
  const auto carried = [&](const char* key, int32_t newPlayers) {
    return fromNoPlayer ? prefs_->GetInt(key, newPlayers, kCurrent) : newPlayers;
  };
  const int32_t soundLevel = carried(kSoundLevelKey, kDefaultLevel);
  const int32_t musicLevel = carried(kMusicLevelKey, kDefaultLevel);
  const int32_t soundOff = carried(kSoundOffKey, 0);
  // The new slot is appended after the last one: with two players it is slot 2.
  const int32_t slot = GetNumUsers();
  // The values go straight into the new slot's record, each committed, before that slot becomes
  // current.
  prefs_->SetValue(kNameKey, name, slot, true);
  prefs_->SetInt(kSoundLevelKey, soundLevel, slot, true);
  prefs_->SetInt(kMusicLevelKey, musicLevel, slot, true);
  prefs_->SetInt(kSoundOffKey, soundOff, slot, true);
  if (tipsSeen.NotEmpty()) prefs_->SetValue(kTipsKey, tipsSeen, slot, true);
  // Selecting the slot loads its player data, which starts out empty.
  SetCurrentUser(slot);
  // The new player's record is empty, and reading it keeps the flag of the
  // player loaded before: relaxed play was that player's choice. A new
  // player plays against the clock.
  if (TPlayerData* player = GetPlayerData()) {
    player->SetRelaxed(false);
  }
  StartFresh();
  return true;
}

// A new play-through for the current user: three lives, every plan from its
// start, saved.
void TGameSession::StartFresh() {
  TPlayerData* player = GetPlayerData();
  if (player == nullptr) {
    return;
  }
  player->SetLives(kStartLives);
  if (TPlanTable* plans = GetPlanTable()) {
    plans->ResetAllProgress();
  }
  player->Save();
}

void TGameSession::ResetCurrentUser() {
  TPlayerData* player = GetPlayerData();
  // Without players, or without player data, nothing is reset or counted.
  if (GetNumUsers() == 0 || player == nullptr) {
    return;
  }
  player->Load();
  // The reset counts as a win before the game state and the progress are cleared.
  player->AddWin();
  SetUserGameState(0);
  StartFresh();
}

void TGameSession::SetRelaxed(int32_t relaxed) {
  if (TPlayerData* player = GetPlayerData()) {
    player->SetRelaxed(relaxed != 0);
    player->Save();
  }
}

void TGameSession::DeleteUser(int32_t slot) {
  const int32_t count = GetNumUsers();
  if (slot < 0 || slot >= count) {
    RE50::LogWrite(TString::Format("DeleteUser: there is no user %d of %d", slot, count));
    return;
  }
  const int32_t current = GetCurrentUser();
  // The hiscores are removed by name before the store slot goes, while GetUserName can still read
  // that slot.
  hiscores_->DeleteUser(GetUserName(slot));
  prefs_->DeleteUser(slot);
  // Removing another player leaves the current one current, in the slot he
  // has moved to, and none current when none was; only the current player's
  // removal chooses another for the player.
  int32_t next = current >= 0 && current < count ? current : -1;
  if (current == slot) {
    next = slot - 1;
    if (next < 0) {
      next = GetNumUsers() - 1;
    }
  } else if (current > slot) {
    --next;
  }
  SetCurrentUser(next);
}

bool TGameSession::IsNameInUse(const TString& name) {
  const int32_t count = GetNumUsers();
  for (int32_t slot = 0; slot < count; ++slot) {
    // Slots are checked in order, stopping at the first slot whose stored name equals the text.
    if (GetUserName(slot) == name) {
      return true;
    }
  }
  return false;
}

TString TGameSession::GetUserName(int32_t slot) {
  return prefs_->GetValue(kNameKey, "", slot);
}

TString TGameSession::GetCurrentUserName() {
  return GetUserName(GetCurrentUser());
}

void TGameSession::ChangeCurrentUserName(const TString& name) {
  // Written into the current record, and committed at once.
  prefs_->SetValue(kNameKey, name, kCurrent, true);
}

bool TGameSession::IsGameOver() {
  return GetNumUsers() > 0 && GetUserGameState() == kGameOverState;
}

// --- the current user's values ---

TString TGameSession::GetPlayerDataXml() {
  return prefs_->GetValue(kPlayerDataKey, "", kCurrent);
}

void TGameSession::SetPlayerDataXml(const TString& xml) {
  prefs_->SetValue(kPlayerDataKey, xml, kCurrent, true);
}

void TGameSession::KeepDamagedPlayerDataXml(const TString& xml) {
  prefs_->SetValue(kPrefDamagedPlayerData, xml, kCurrent, true);
}

TString TGameSession::GetCurrentPlan() {
  return prefs_->GetValue(kCurrentPlanKey, "", kCurrent);
}

void TGameSession::SetCurrentPlan(const TString& plan) {
  prefs_->SetValue(kCurrentPlanKey, plan, kCurrent, true);
}

TString TGameSession::GetCurrentLevel() {
  return prefs_->GetValue(kCurrentLevelKey, "", kCurrent);
}

void TGameSession::SetCurrentLevel(const TString& level) {
  prefs_->SetValue(kCurrentLevelKey, level, kCurrent, true);
}

TString TGameSession::GetTips() {
  return prefs_->GetValue(kTipsKey, "", kCurrent);
}

void TGameSession::SetTips(const TString& tips, bool commit) {
  prefs_->SetValue(kTipsKey, tips, kCurrent, commit);
}

void TGameSession::CommitStore() {
  prefs_->Commit();
}

int32_t TGameSession::GetUserGameState() {
  return prefs_->GetInt(kUserGameStateKey, 0, kCurrent);
}

void TGameSession::SetUserGameState(int32_t state) {
  prefs_->SetInt(kUserGameStateKey, state, kCurrent, true);
}

// --- game mode, scores and medals ---

void TGameSession::SetCurrentGameMode(int32_t mode) {
  // Any other mode leaves both gameMode_ and the client's mode unchanged.
  if (mode != 0 && mode != 1) {
    return;
  }
  gameMode_ = mode;
  ShowHiscoresOf(mode);
}

void TGameSession::ShowHiscoresOf(int32_t mode) {
  if (mode == 0 || mode == 1) {
    hiscores_->SetOption(RE50::TZtHiscores::kOptionGameMode, kGameModeIds[mode]);
  }
}

void TGameSession::LogHighScore(int32_t score, bool medal1, bool medal2) {
  LogHighScore(score, medal1, medal2, gameMode_);
}

void TGameSession::LogHighScore(int32_t score, bool medal1, bool medal2, int32_t playedMode) {
  if (playedMode != 0 && playedMode != 1) {
    RE50::LogWrite(TString::Format("ERROR: a score of %d for game mode %d, which does not exist, is not kept", score,
                                   playedMode));
    return;
  }
  // The client files under the mode it was told last, which a browsed table
  // may have changed: it is told the mode played, and the session's own
  // mode again afterwards.
  ShowHiscoresOf(playedMode);
  // Game mode 0 keeps one best entry per player.
  hiscores_->LogScore(score, playedMode != 1, "");
  if (medal1) {
    // The medals go in slots 0 and 1 under the ids of kMedalIds, each with the same fixed data
    // text.
    hiscores_->AddMedal(kMedalIds[0], 0, "12345");
  }
  if (medal2) {
    hiscores_->AddMedal(kMedalIds[1], 1, "12345");
  }
  ShowHiscoresOf(gameMode_);
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    // The game state records the score whichever mode it was filed under.
    state->SetStateInt("LastGameHiScore", score);
  }
}

int32_t TGameSession::NumMedalsToSubmit() {
  return hiscores_->CountUnsentMedals();
}

int32_t TGameSession::NumEarnedMedals() {
  return hiscores_->CountMedals();
}

TString TGameSession::GetMedalName(int32_t index) {
  TString name;
  // Each medal accessor asks GetMedal for one field and passes null for the others; a failed
  // lookup gives the empty value or 0.
  return hiscores_->GetMedal(index, &name, nullptr, nullptr, nullptr) ? name : TString();
}

int32_t TGameSession::GetMedalType(int32_t index) {
  int32_t kind = 0;
  return hiscores_->GetMedal(index, nullptr, &kind, nullptr, nullptr) ? kind : 0;
}

TString TGameSession::GetMedalGameMode(int32_t index) {
  TString mode;
  return hiscores_->GetMedal(index, nullptr, nullptr, &mode, nullptr) ? mode : TString();
}

TString TGameSession::GetMedalGameData(int32_t index) {
  TString data;
  return hiscores_->GetMedal(index, nullptr, nullptr, nullptr, &data) ? data : TString();
}

TString TGameSession::GetZTGameModeName(int32_t index) {
  return IdText(kGameModeIds, index);
}

TString TGameSession::GetZTMedalName(int32_t index) {
  return IdText(kMedalIds, index);
}

void TGameSession::QuitToMainMenu() {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (manager == nullptr) {
    return;
  }
  // Pops from the top while the top modal has a parent, so the parentless bottom screen stays. The
  // top is fetched again after each pop.
  for (RE50::TModalWindow* top = manager->GetTopModal(); top != nullptr && top->GetParent() != nullptr;
       top = manager->GetTopModal()) {
    manager->DoPopModal(top->GetIdString());
    // A window the manager would not pop would hold the loop for ever.
    if (manager->GetTopModal() == top) {
      RE50::LogWrite(TString::Format("ERROR: QuitToMainMenu could not close %s", top->GetIdString().CStr()));
      break;
    }
  }
}
