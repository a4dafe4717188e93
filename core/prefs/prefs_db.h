#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/base/engine_string.h"
#include "core/cipher/cipher.h"

namespace RE50 {

class TPrefsStorage;

// The per-user state that must survive between runs: the current user, each
// user's values and the values global to the installation, kept in
// "user:prefsdb.dat" with every value enciphered. The installation record is
// chosen once, at construction, from "install.txt" or the setting
// "installkey".
//
// User numbers: kCurrentUser (-2) is the user named by "curuser",
// kInstallGlobals (-1) the installation's global table, 0 and above a user.
// Changes reach the file only at commit points, and only while commits are
// enabled: a write asked to commit, DeleteUser, a new installation record and
// destruction. Used from the main thread only.
class TPrefsDB {
public:
  static constexpr int32_t kCurrentUser = -2;
  static constexpr int32_t kInstallGlobals = -1;

  explicit TPrefsDB(bool commitEnabled);
  ~TPrefsDB();
  TPrefsDB(const TPrefsDB&) = delete;
  TPrefsDB& operator=(const TPrefsDB&) = delete;

  TString GetValue(const TString& key, const TString& defaultValue, int32_t user);
  // The value read as a decimal integer; text that is no number gives 0.
  int32_t GetInt(const TString& key, int32_t defaultValue, int32_t user);
  void SetValue(const TString& key, const TString& value, int32_t user, bool commit);
  void SetInt(const TString& key, int32_t value, int32_t user, bool commit);

  // The user named by "curuser", or -1 when there is none.
  int32_t GetCurrentUser();
  int32_t GetUserCount();
  // A commit point: the changes waiting are written (when commits are on).
  void Commit() { CommitIfEnabled(); }
  // Removes user 0 <= user < GetUserCount(); later users move down by one.
  void DeleteUser(int32_t user);

  // What opening the file had to do (TPrefsStorage): where a damaged file
  // was kept (empty: nowhere), and whether changes reach the disk.
  TString MovedAsideTo() const;
  bool KeepsChanges() const;
  // Whether a commit point failed to reach the disk during this run (the
  // changes wait in memory for the next one).
  bool SaveFailed() const;

private:
  // Reads from the global table (kInstallGlobals) or a user's; found tells
  // whether the key has a row there.
  TString ReadValue(int32_t table, const TString& key, const TString& defaultValue, bool* found);
  void WriteValue(int32_t table, const TString& key, const TString& value);
  TString ChooseInstallKey();
  void CommitIfEnabled();

  TCipher cipher_;
  TString encryptionKey_;
  bool commitEnabled_;
  std::unique_ptr<TPrefsStorage> storage_;
  TString currentUserKey_;
  int32_t currentUser_ = kCurrentUser;  // not read yet
  std::map<TString, TString> cache_;    // the current user's values read or written
};

}  // namespace RE50
