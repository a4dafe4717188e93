/*
 * Keeps the local side of the hiscore client: scores go into per-game-mode tables and medals into
 * per-user lists, both held in THiscoreImpl, and every change is followed by SaveFile. The current
 * user and game mode set through SetOption choose which table and medal list each call reads or
 * writes, so they must be set before scores are logged or read. Getters fill only the outputs that
 * are not null, and answer false or 0 when the table, list or index is missing. GetUserScore also
 * matches online entries to local ones through each entry's guid.
 */
#include "core/hiscores/hiscores.h"

#include <algorithm>
#include <utility>

#include "core/hiscores/hiscore_impl.h"
#include "core/log/log.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"

namespace RE50 {
namespace {

// Lets every getter accept null for any output the caller does not want.
template <typename T>
void SetIf(T* output, const T& value) {
  if (output != nullptr) {
    *output = value;
  }
}

void FillScore(const THiscoreEntry& entry, int32_t* score, int32_t* rank, TString* data) {
  SetIf(score, entry.score);
  SetIf(rank, entry.rank);
  SetIf(data, entry.data);
}

}  // namespace

// Made once per run, so a script can hand it back to a submission without
// ever holding the real password.
const TString& PasswordStandIn() {
  static const TString standIn = GuidString();
  return standIn;
}

// Null until LogScore creates the current mode's table on its first score; until then readers
// answer 0 or false.
THiscoreTable* THiscoreImpl::CurrentTable() {
  auto found = localTables.find(currentGameMode);
  return found != localTables.end() ? &found->second : nullptr;
}

const THiscoreTable* THiscoreImpl::CurrentTable() const {
  auto found = localTables.find(currentGameMode);
  return found != localTables.end() ? &found->second : nullptr;
}

// Null until AddMedal first creates a list for the current user.
const THiscoreMedalList* THiscoreImpl::CurrentMedals() const {
  auto found = medals.find(currentUser);
  return found != medals.end() ? &found->second : nullptr;
}

TZtHiscores::TZtHiscores(bool fileEnabled) {
  // A missing key is only logged: construction goes on and the impl is made with the empty key.
  const TString key = GetConfig(ConfigKeyName(EConfigKey::EncryptionKey), "");
  if (key.IsEmpty()) {
    LogWrite("ERROR: No encryption key set before TZtHiscores construction!");
  }
  m_impl = std::make_unique<THiscoreImpl>(key, fileEnabled);
  // No server is known: until "hiscoreserver.txt" names one, requests fail
  // with the default error text.
  m_impl->gameHandle = GetConfig(ConfigKeyName(EConfigKey::ZtGameHandle), "");
  // Falls back to the game name when no separate handle is configured.
  if (m_impl->gameHandle.IsEmpty()) {
    m_impl->gameHandle = GetConfig(ConfigKeyName(EConfigKey::GameName), "");
  }
  m_impl->version = GetConfig(ConfigKeyName(EConfigKey::Version), "");
  LoadFile();
  m_impl->OpenServerDll("");
  m_impl->ReadServerSettings();
}

TZtHiscores::~TZtHiscores() = default;

void TZtHiscores::SetOption(int32_t kind, const TString& value) {
  switch (kind) {
    case kOptionLanguage:
      // Once languageFixed is set, every later language option is dropped.
      if (!m_impl->languageFixed) {
        m_impl->language = value;
      }
      break;
    case kOptionUser:
      m_impl->currentUser = value;
      // Clearing this keeps a new user from taking over the last user's account name, which
      // GetUserScore falls back on.
      m_impl->submittedAccountName = TString();
      break;
    case kOptionGameMode:
      m_impl->currentGameMode = value;
      break;
    default:
      break;
  }
}

void TZtHiscores::LogScore(int32_t score, bool onePerUser, const TString& gameData) {
  THiscoreImpl& impl = *m_impl;
  THiscoreEntry entry;
  entry.score = score;
  entry.name = impl.currentUser;
  entry.data = gameData;
  entry.version = impl.version;
  // Each score gets a fresh guid; GetUserScore uses it to tell which online entry is this user's.
  entry.guid = GuidString();

  THiscoreTable* table = impl.CurrentTable();
  if (table == nullptr) {
    // On a mode's first score, operator[] creates the table; a lone entry is rank 1, so no ranking
    // pass is needed.
    THiscoreTable& created = impl.localTables[impl.currentGameMode];
    created.name = impl.currentGameMode;
    entry.rank = 1;
    created.entries.push_back(std::move(entry));
    SaveFile();
    return;
  }
  std::vector<THiscoreEntry>& entries = table->entries;
  // Example: the user holds 500; logging 500 or 400 only saves, while logging 600 erases the 500
  // entry and inserts 600 under its guid.
  if (onePerUser) {
    auto own = std::find_if(entries.begin(), entries.end(),
                            [&](const THiscoreEntry& old) { return old.name.Equals(impl.currentUser); });
    if (own != entries.end()) {
      if (own->score >= score) {
        // Not strictly better: nothing changes, but the file is written as
        // after every logged score.
        SaveFile();
        return;
      }
      // The better score takes over the entry's identity, so the server
      // sees the same entry improved.
      entry.guid = own->guid;
      entries.erase(own);
    }
  }
  // Ranks are recomputed only when InsertEntry answers true.
  if (InsertEntry(entries, std::move(entry))) {
    RankEntries(entries);
  }
  SaveFile();
}

void TZtHiscores::AddMedal(const TString& medalName, int32_t kind, const TString& gameData) {
  THiscoreImpl& impl = *m_impl;
  THiscoreMedalList& list = impl.medals[impl.currentUser];
  // Kind 0 is stored as "game" and any other kind as "type"; GetMedal maps "game" back to 0 and
  // everything else to 1.
  const TString per = kind != 0 ? "type" : "game";
  for (const THiscoreMedal& medal : list) {
    if (!medal.name.Equals(medalName) || !medal.per.Equals(per)) {
      continue;
    }
    // A per-mode medal is earned again in another game mode.
    if (kind != 1 || medal.gameMode.Equals(impl.currentGameMode)) {
      return;
    }
  }
  // A new medal starts unsent, so CountUnsentMedals counts it.
  list.push_back(THiscoreMedal{medalName, per, impl.currentGameMode, gameData, false});
  SaveFile();
}

void TZtHiscores::DeleteUser(const TString& user) {
  for (auto& [mode, table] : m_impl->localTables) {
    std::vector<THiscoreEntry>& entries = table.entries;
    // remove_if moves the kept entries forward; only tables that lost entries are trimmed and
    // reranked.
    const auto removed = std::remove_if(entries.begin(), entries.end(),
                                        [&](const THiscoreEntry& entry) { return entry.name.Equals(user); });
    if (removed != entries.end()) {
      entries.erase(removed, entries.end());
      RankEntries(entries);
    }
  }
  m_impl->medals.erase(user);
  // Saves even when the user had nothing to remove.
  SaveFile();
}

int32_t TZtHiscores::GetScoreTable(bool local) const {
  if (!local) {
    return m_impl->onlineTable.Count();
  }
  const THiscoreTable* table = m_impl->CurrentTable();
  return table != nullptr ? table->Count() : 0;
}

bool TZtHiscores::GetScoreEntry(bool local, int32_t index, int32_t* rank, TString* name, bool* anonymous,
                                int32_t* score, TString* data) const {
  // The online table is a member, so only the local choice can be null.
  const THiscoreTable* table = local ? m_impl->CurrentTable() : &m_impl->onlineTable;
  if (table == nullptr || index < 0 || index >= table->Count()) {
    return false;
  }
  // The bounds check above keeps the index at 0 or more and below Count, so the size_t cast keeps
  // its value.
  const THiscoreEntry& entry = table->entries[static_cast<size_t>(index)];
  SetIf(rank, entry.rank);
  SetIf(name, entry.name);
  SetIf(anonymous, entry.anonymous);
  SetIf(score, entry.score);
  SetIf(data, entry.data);
  return true;
}

bool TZtHiscores::IsScoreEntrySubmitted(bool local, int32_t index) const {
  const THiscoreTable* table = local ? m_impl->CurrentTable() : &m_impl->onlineTable;
  if (table == nullptr || index < 0 || index >= table->Count()) {
    return false;
  }
  return table->entries[static_cast<size_t>(index)].submitted;
}

bool TZtHiscores::GetUserScore(int32_t kind, int32_t* score, int32_t* rank, TString* data) const {
  const THiscoreImpl& impl = *m_impl;
  const THiscoreTable* local = impl.CurrentTable();
  // Walks the table from its top and returns the user's first entry found; kBestUnsent passes over
  // entries that are already submitted.
  if (kind == kBestUnsent || kind == kBestLocal) {
    if (local == nullptr) {
      return false;
    }
    for (const THiscoreEntry& entry : local->entries) {
      if (entry.name.Equals(impl.currentUser) && (kind == kBestLocal || !entry.submitted)) {
        FillScore(entry, score, rank, data);
        return true;
      }
    }
    return false;
  }
  if (kind != kOnline) {
    return false;
  }
  const std::vector<THiscoreEntry>& online = impl.onlineTable.entries;
  // A stored own index into the online table is used as it stands; without one, the entry is
  // searched by account name.
  if (impl.ownOnlineIndex >= 0 && impl.ownOnlineIndex < impl.onlineTable.Count()) {
    FillScore(online[static_cast<size_t>(impl.ownOnlineIndex)], score, rank, data);
    return true;
  }
  // The name to look for is the remembered account, else the account of the last submission, else
  // the profile name itself.
  TString account = impl.currentUser;
  if (auto user = impl.users.find(impl.currentUser); user != impl.users.end()) {
    account = user->second.name;
  } else if (impl.submittedAccountName.NotEmpty()) {
    account = impl.submittedAccountName;
  }
  if (local == nullptr) {
    return false;
  }
  // An online entry is the user's when a local entry carries its identity;
  // the local walk stops below the online score, where it cannot be.
  for (const THiscoreEntry& entry : online) {
    if (!entry.name.Equals(account)) {
      continue;
    }
    for (const THiscoreEntry& mine : local->entries) {
      if (mine.guid.Equals(entry.guid)) {
        FillScore(entry, score, rank, data);
        return true;
      }
      // Example: online 800 against local 900, 800, 700: each guid is compared in turn, and 700 is
      // the last one checked because 700 < 800 ends the walk.
      if (mine.score < entry.score) {
        break;
      }
    }
  }
  return false;
}

int32_t TZtHiscores::CountMedals() const {
  const THiscoreMedalList* list = m_impl->CurrentMedals();
  return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
}

int32_t TZtHiscores::CountUnsentMedals() const {
  const THiscoreMedalList* list = m_impl->CurrentMedals();
  if (list == nullptr) {
    return 0;
  }
  // Counts across all game modes of the current user, since medals are kept per user, not per
  // mode.
  return static_cast<int32_t>(
      std::count_if(list->begin(), list->end(), [](const THiscoreMedal& medal) { return !medal.submitted; }));
}

bool TZtHiscores::GetMedal(int32_t index, TString* name, int32_t* kind, TString* gameMode, TString* data) const {
  const THiscoreMedalList* list = m_impl->CurrentMedals();
  if (list == nullptr || index < 0 || index >= static_cast<int32_t>(list->size())) {
    return false;
  }
  const THiscoreMedal& medal = (*list)[static_cast<size_t>(index)];
  SetIf(name, medal.name);
  SetIf(kind, medal.per.Equals("game") ? 0 : 1);
  SetIf(gameMode, medal.gameMode);
  SetIf(data, medal.data);
  return true;
}

bool TZtHiscores::GetUserCredentials(TString* name, TString* password) const {
  auto user = m_impl->users.find(m_impl->currentUser);
  if (user == m_impl->users.end()) {
    return false;
  }
  SetIf(name, user->second.name);
  SetIf(password, PasswordStandIn());
  return true;
}

}  // namespace RE50
