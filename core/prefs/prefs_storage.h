#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/engine_string.h"

struct sqlite3;
struct sqlite3_stmt;

namespace RE50 {

// The SQLite side of the preferences database. One file holds the values
// shared by all installations ("metaglobals") and one record per
// installation with its global key/value table and its users, numbered from
// 0 in order, each with a key/value table of its own. Values are opaque
// bytes here (the caller enciphers them).
//
// One transaction is always open: Commit ends it and opens the next, so a
// process killed between commits loses only what was not committed, and
// closing without a commit drops it. Every failure is logged; a file that is
// damaged or not ours is moved aside and a fresh one started, and when no
// file can be used the values live in memory for the run.
class TPrefsStorage {
public:
  using TBytes = std::vector<uint8_t>;

  TPrefsStorage();
  ~TPrefsStorage();  // closes without committing
  TPrefsStorage(const TPrefsStorage&) = delete;
  TPrefsStorage& operator=(const TPrefsStorage&) = delete;

  // Opens or creates the file (mode 0600); an empty path gives a database in
  // memory. False when only the memory fallback could be opened.
  bool Open(const TString& path);

  std::optional<TBytes> GetMetaValue(const TString& key);
  void SetMetaValue(const TString& key, const TBytes& value);

  // Finds the installation record of the key, or adds it; true when added.
  bool SelectInstallation(const TString& installKey);

  // Table kGlobalsTable or a user number. Reading never adds users; writing
  // to a user at or beyond UserCount adds empty users up to it.
  static constexpr int32_t kGlobalsTable = -1;
  std::optional<TBytes> ReadValue(int32_t table, const TString& key);
  void WriteValue(int32_t table, const TString& key, const TBytes& value);

  int32_t UserCount() const { return static_cast<int32_t>(userIds_.size()); }
  // Removes a user row and its values; the users after it move down by one.
  void DeleteUser(int32_t user);

  void Commit();

private:
  enum class TOpenResult { kOpened, kDamaged, kFailed };

  TOpenResult OpenFile(const std::string& path);
  bool OpenInMemory();
  bool MoveAside(const std::string& path);
  bool CreateSchema();
  bool PrepareStatements();
  void Close();
  bool Exec(const char* sql);
  sqlite3_stmt* Statement(int id) const;
  // Logs a failed step. When SQLite ended the open transaction with it, a
  // new one is begun and the selected record read again.
  void Fail(const char* what);
  void BeginTransaction();
  bool FindInstallation(bool addMissing, bool* added);
  bool LoadUsers();
  bool AddUser();

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  bool inTransactionMode_ = false;  // a transaction is kept open from now on
  bool recovering_ = false;
  TString installKey_;
  int64_t installId_ = -1;
  std::vector<int64_t> userIds_;  // the selected record's users, in number order
};

}  // namespace RE50
