/*
 * Keeps enciphered preference values over TPrefsStorage. Construction opens the database file,
 * picks the installation key, queues it as "lastkey" and selects that installation's record,
 * committing when the record is new. GetValue sends each read to the global table, to a numbered
 * user, or to the current user named by "curuser" in the global table, and caches the current
 * user's stored values. Writes are enciphered with the same cipher and held by storage until a
 * commit point.
 */
#include "core/prefs/prefs_db.h"

#include <cstring>
#include <vector>

#include "core/base/format_values.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/prefs/prefs_storage.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {
constexpr char kDatabaseName[] = "user:prefsdb.dat";
constexpr char kInstallFileName[] = "install.txt";
constexpr char kLastKey[] = "lastkey";
constexpr char kUnknownInstall[] = "unknown";

// Text ends at its first zero byte.
TString TextOf(const uint8_t* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  // strnlen stops at size, so bytes with no zero give all size bytes.
  return TString::FromBytes(text, strnlen(text, size));
}

TPrefsStorage::TBytes TerminatedBytes(const TString& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.CStr());
  // The terminating zero is stored too, so TextOf stops there when the bytes are read back.
  return TPrefsStorage::TBytes(bytes, bytes + text.ByteLength() + 1);
}
}  // namespace

TPrefsDB::TPrefsDB(bool commitEnabled)
    : cipher_(GetConfig(ConfigKeyName(EConfigKey::EncryptionKey), "")),
      encryptionKey_(GetConfig(ConfigKeyName(EConfigKey::EncryptionKey), "")),
      commitEnabled_(commitEnabled),
      storage_(std::make_unique<TPrefsStorage>()),
      currentUserKey_("curuser") {
  // An empty key is only logged; construction goes on.
  if (encryptionKey_.IsEmpty()) {
    LogWrite("ERROR: No encryption key set before TPrefsDB construction!");
  }
  storage_->Open(ResolvePath(kDatabaseName, false));

  const TString installKey = ChooseInstallKey();
  // Queued before SelectInstallation and written only by a later commit.
  storage_->SetMetaValue(kLastKey, TerminatedBytes(installKey));
  // SelectInstallation answers true only when the key has no record yet; the commit then writes
  // the new record.
  if (storage_->SelectInstallation(installKey)) CommitIfEnabled();
}

// Pending changes are committed at destruction, when commits are enabled.
TPrefsDB::~TPrefsDB() { CommitIfEnabled(); }

TString TPrefsDB::ChooseInstallKey() {
  TFile file;
  if (file.Open(kInstallFileName, kOpenRead)) {
    const int32_t size = file.Size();
    if (size >= 1) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      const int32_t read = file.Read(bytes.data(), size);
      // A failed read (a negative count) gives empty text, which is still lowered and enciphered.
      TString name = TextOf(bytes.data(), static_cast<size_t>(read > 0 ? read : 0));
      name.ToLower();
      return cipher_.EncryptString(name);
    }
    // An empty file keeps the record of the previous run.
    const std::optional<TPrefsStorage::TBytes> last = storage_->GetMetaValue(kLastKey);
    // The stored last key is used as it stands; with none, the plain text "unknown" is used,
    // unenciphered.
    return last ? TextOf(last->data(), last->size()) : TString(kUnknownInstall);
  }
  TString name = GetConfig(ConfigKeyName(EConfigKey::InstallKey), "");
  name.ToLower();
  // With no install.txt, the "installkey" setting is lowered and enciphered, or "unknown" is
  // enciphered when the setting is empty.
  return cipher_.EncryptString(name.IsEmpty() ? TString(kUnknownInstall) : name);
}

void TPrefsDB::CommitIfEnabled() {
  // Commit's result is not checked here; a failure shows through SaveFailed.
  if (commitEnabled_) storage_->Commit();
}

int32_t TPrefsDB::GetCurrentUser() {
  if (currentUser_ == kCurrentUser) {
    const int32_t stored = GetInt(currentUserKey_, -1, kInstallGlobals);
    // No negative number but -1 names a user table, and a number past any
    // real count is damage, not a user to create.
    currentUser_ = stored < 0 || stored >= TPrefsStorage::kUserLimit ? -1 : stored;
    // The cached values may belong to the previous user.
    cache_.clear();
  }
  return currentUser_;
}

int32_t TPrefsDB::GetUserCount() { return storage_->UserCount(); }

TString TPrefsDB::MovedAsideTo() const { return storage_->MovedAsideTo(); }

bool TPrefsDB::KeepsChanges() const { return storage_->KeepsChanges(); }

bool TPrefsDB::SaveFailed() const { return storage_->CommitFailed(); }

TString TPrefsDB::GetValue(const TString& key, const TString& defaultValue, int32_t user) {
  // Users below kCurrentUser, or at or past the limit, get the default.
  if (user < kCurrentUser || user >= TPrefsStorage::kUserLimit) return defaultValue;
  if (user == kInstallGlobals) return ReadValue(kInstallGlobals, key, defaultValue, nullptr);
  const int32_t current = GetCurrentUser();
  if (user >= 0 && user != current) return ReadValue(user, key, defaultValue, nullptr);
  // The current user's value, or while no user is selected the global one.
  if (current == -1) return ReadValue(kInstallGlobals, key, defaultValue, nullptr);
  if (key != currentUserKey_) {
    const auto cached = cache_.find(key);
    // An empty cached value is read again from storage. The "curuser" key itself is never served
    // from the cache.
    if (cached != cache_.end() && cached->second.NotEmpty()) return cached->second;
  }
  bool found = false;
  TString value = ReadValue(current, key, defaultValue, &found);
  // A default is the caller's, not a stored value: caching it would hand it
  // to a later read that gives another default.
  if (found) cache_[key] = value;
  return value;
}

int32_t TPrefsDB::GetInt(const TString& key, int32_t defaultValue, int32_t user) {
  // The default travels as decimal text through GetValue: a default of 5 with no stored row reads
  // back as "5", which gives 5.
  return GetValue(key, FormatValues("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetValue(const TString& key, const TString& value, int32_t user, bool commit) {
  if (user < kCurrentUser || user >= TPrefsStorage::kUserLimit) {
    LogFormat("ERROR: TPrefsDB::SetValue refused for user %d", user);
    return;
  }
  // Only a global write skips reading "curuser".
  const int32_t current = user == kInstallGlobals ? -1 : GetCurrentUser();
  if (user >= 0 && user != current) {
    WriteValue(user, key, value);
  } else if (user != kInstallGlobals && current != -1) {
    WriteValue(current, key, value);
    // The cache takes the written value, so the next GetValue answers without decrypting.
    cache_[key] = value;
  } else {
    // "curuser" may have changed: read it again on next use.
    currentUser_ = kCurrentUser;
    WriteValue(kInstallGlobals, key, value);
  }
  if (commit) CommitIfEnabled();
}

void TPrefsDB::SetInt(const TString& key, int32_t value, int32_t user, bool commit) {
  SetValue(key, FormatValues("%d", value), user, commit);
}

void TPrefsDB::DeleteUser(int32_t user) {
  // DeleteUser shifts user numbers, so the whole cache is dropped below.
  if (user < 0 || user >= GetUserCount()) return;
  storage_->DeleteUser(user);
  // The cached values may belong to a user that moved or is gone.
  cache_.clear();
  CommitIfEnabled();
}

TString TPrefsDB::ReadValue(int32_t table, const TString& key, const TString& defaultValue, bool* found) {
  const std::optional<TPrefsStorage::TBytes> stored = storage_->ReadValue(table, key);
  if (!stored) return defaultValue;
  if (found != nullptr) *found = true;
  // Deciphering never grows the data, so the cipher text's size suffices.
  std::vector<uint8_t> plain(stored->size() + 1);
  const int32_t size = static_cast<int32_t>(stored->size());
  if (cipher_.Decrypt(stored->data(), size, plain.data(), static_cast<int32_t>(plain.size()), false) != 0) {
    return TString();
  }
  return TextOf(plain.data(), static_cast<size_t>(cipher_.GetLastLength()));
}

void TPrefsDB::WriteValue(int32_t table, const TString& key, const TString& value) {
  const int32_t length = value.ByteLength();
  // The first call, with no output, asks for the size; the second fills the buffer. A non-positive
  // size, or a failing second call, writes no row and logs nothing.
  const int32_t needed = cipher_.Encrypt(value.CStr(), length, nullptr, 0, false);
  TPrefsStorage::TBytes cipherText(static_cast<size_t>(needed > 0 ? needed : 0));
  if (needed <= 0 || cipher_.Encrypt(value.CStr(), length, cipherText.data(), needed, false) != 0) return;
  storage_->WriteValue(table, key, cipherText);
}

}  // namespace RE50
