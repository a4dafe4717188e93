#pragma once

#include <cstdint>
#include <map>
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
// The selected record is read into memory, and changes wait there until a
// commit point. A new file's tables are written by its first commit (or by
// Close), in the same transaction as the changes, so that a first start
// waits for the disk once; until then its write lock stays taken, and a
// second copy starting on the same new file waits for it. Past that no
// transaction stays open between commit points: Commit
// writes the waiting changes in one short BEGIN IMMEDIATE transaction (with
// a busy timeout, so another running copy of the game that is committing
// only delays it), then reads the record back, with what other processes
// committed meanwhile. Two processes that write in turn thus both keep their
// values; a process killed between commits loses only what was not
// committed. A commit that cannot get the file keeps the changes for the
// next one.
//
// Every failure is logged; a file that is damaged or not ours is moved aside
// and a fresh one started, and when no file can be used the values live in
// memory for the run.
class TPrefsStorage {
public:
  using TBytes = std::vector<uint8_t>;

  // How long a commit waits for another process's commit to end.
  static constexpr int kBusyTimeoutMs = 5000;
  // User numbers at or above this are refused: no real installation has
  // that many players, and a damaged number must not add users one by one.
  static constexpr int32_t kUserLimit = 10000;

  TPrefsStorage();
  ~TPrefsStorage();  // closes; changes not committed are dropped
  TPrefsStorage(const TPrefsStorage&) = delete;
  TPrefsStorage& operator=(const TPrefsStorage&) = delete;

  // Opens or creates the file (mode 0600); an empty path gives a database in
  // memory. False when only the memory fallback could be opened.
  bool Open(const TString& path);

  std::optional<TBytes> GetMetaValue(const TString& key);
  void SetMetaValue(const TString& key, const TBytes& value);

  // Reads the installation record of the key; true when the file has none
  // yet (it is added at the next commit).
  bool SelectInstallation(const TString& installKey);

  // Table kGlobalsTable or a user number. Reading never adds users; writing
  // to a user at or beyond UserCount adds empty users up to it.
  static constexpr int32_t kGlobalsTable = -1;
  std::optional<TBytes> ReadValue(int32_t table, const TString& key) const;
  void WriteValue(int32_t table, const TString& key, const TBytes& value);

  int32_t UserCount() const { return static_cast<int32_t>(record_.users.size()); }
  // Removes a user and its values; the users after it move down by one.
  void DeleteUser(int32_t user);

  // Writes the waiting changes; false (logged) when they could not be, in
  // which case they wait for the next commit.
  bool Commit();
  // Whether a commit has failed since the file was opened (a full disk, a
  // file that went away): the player may have to hear that progress was not
  // saved, though a later commit may still write it.
  bool CommitFailed() const { return commitFailed_; }

  // What the last Open had to do, for telling the player: where a damaged
  // file was moved (empty: none was), and whether changes reach the disk
  // at all (false: in memory, a read-only file or a folder that cannot be
  // written).
  const TString& MovedAsideTo() const { return movedAsideTo_; }
  bool KeepsChanges() const { return keepsChanges_; }

private:
  using TTable = std::map<TString, TBytes>;
  struct TRecord {
    TTable globals;
    std::vector<TTable> users;
  };
  // A change waiting for the next commit, replayed there in order.
  struct TChange {
    enum class TKind { kMeta, kGlobal, kUser, kDeleteUser, kAddInstallation } kind;
    int32_t user = 0;
    TString key;
    TBytes value;
  };
  enum class TOpenResult { kOpened, kDamaged, kFailed };

  TOpenResult OpenFile(const std::string& path);
  TOpenResult Classify(const std::string& path, int error, const char* what);
  bool OpenInMemory();
  bool MoveAside(const std::string& path);
  // An SQLite result code. With keepOpen, tables made here stay in an open
  // write transaction for the first Commit (or Close) to finish.
  int CreateSchemaIfEmpty(bool keepOpen);
  bool PrepareStatements();
  void Close();
  bool Exec(const char* sql);
  sqlite3_stmt* Statement(int id) const;
  void Fail(const char* what);
  // The id of the selected installation, -1 when the file has none; with
  // add, one is added when missing (inside a write transaction).
  bool FindInstallation(bool add, int64_t& id);
  bool LoadUserIds(int64_t installation, std::vector<int64_t>& ids);
  bool LoadRecord(int64_t installation, TRecord& record);
  bool LoadTable(int statement, int64_t owner, TTable& table);
  bool Apply(const TChange& change, int64_t installation, std::vector<int64_t>& userIds);

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  TString movedAsideTo_;
  bool keepsChanges_ = false;
  bool commitFailed_ = false;
  // A new file's tables wait in the open transaction of its first commit.
  bool tablesUncommitted_ = false;
  TString installKey_;
  TRecord record_;
  std::vector<TChange> pending_;
};

}  // namespace RE50
