#include "core/prefs/prefs_storage.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "core/log/log.h"

namespace RE50 {

namespace {

// "RE50" in the header's application id marks a file as ours; the version
// tells this schema from later ones.
constexpr int32_t kApplicationId = 0x52453530;
constexpr int32_t kSchemaVersion = 1;

constexpr const char* kSchema[] = {
    "CREATE TABLE metaglobals(key TEXT NOT NULL PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID",
    "CREATE TABLE installations(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE)",
    "CREATE TABLE install_globals(installation INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY(installation, key)) WITHOUT ROWID",
    // Users are numbered by position within their installation; no unique
    // constraint, so that renumbering after a delete may pass through equal
    // positions.
    "CREATE TABLE users(id INTEGER PRIMARY KEY, installation INTEGER NOT NULL, position INTEGER NOT NULL)",
    "CREATE INDEX users_by_position ON users(installation, position)",
    "CREATE TABLE user_values(user INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    " PRIMARY KEY(user, key)) WITHOUT ROWID",
};

enum TStatementId : int {
  kGetMeta,
  kSetMeta,
  kFindInstall,
  kAddInstall,
  kListUsers,
  kAddUser,
  kRemoveUserValues,
  kRemoveUser,
  kRenumberUsers,
  kListGlobals,
  kSetGlobal,
  kListUserValues,
  kSetUserValue,
  kStatementCount
};

// Every value reaches SQL as a bound parameter, never as text in a query.
constexpr const char* kStatementSql[kStatementCount] = {
    "SELECT value FROM metaglobals WHERE key = ?1",
    "INSERT INTO metaglobals(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "SELECT id FROM installations WHERE key = ?1",
    "INSERT INTO installations(key) VALUES(?1)",
    "SELECT id FROM users WHERE installation = ?1 ORDER BY position",
    "INSERT INTO users(installation, position) VALUES(?1, ?2)",
    "DELETE FROM user_values WHERE user = ?1",
    "DELETE FROM users WHERE id = ?1",
    "UPDATE users SET position = position - 1 WHERE installation = ?1 AND position > ?2",
    "SELECT key, value FROM install_globals WHERE installation = ?1",
    "INSERT INTO install_globals(installation, key, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(installation, key) DO UPDATE SET value = excluded.value",
    "SELECT key, value FROM user_values WHERE user = ?1",
    "INSERT INTO user_values(user, key, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(user, key) DO UPDATE SET value = excluded.value",
};

// One use of a prepared statement: binds in order, and resets it afterwards
// so that it holds no lock and no value.
class TStatementUse {
public:
  explicit TStatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~TStatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;

  TStatementUse& Bind(int64_t value) {
    Check(sqlite3_bind_int64(statement_, ++index_, value));
    return *this;
  }
  TStatementUse& Bind(const TString& text) {
    Check(sqlite3_bind_text(statement_, ++index_, text.CStr(), text.ByteLength(), SQLITE_TRANSIENT));
    return *this;
  }
  TStatementUse& Bind(const TPrefsStorage::TBytes& bytes) {
    // A null pointer would bind NULL, not an empty blob.
    Check(bytes.empty() ? sqlite3_bind_zeroblob(statement_, ++index_, 0)
                        : sqlite3_bind_blob(statement_, ++index_, bytes.data(), static_cast<int>(bytes.size()),
                                            SQLITE_TRANSIENT));
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code (also a failed bind).
  int Step() { return bindResult_ != SQLITE_OK ? bindResult_ : sqlite3_step(statement_); }
  bool Run() { return Step() == SQLITE_DONE; }

  int64_t ColumnInt(int column) { return sqlite3_column_int64(statement_, column); }
  TString ColumnText(int column) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return TString::FromBytes(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  TPrefsStorage::TBytes ColumnBytes(int column) {
    const uint8_t* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data == nullptr ? TPrefsStorage::TBytes() : TPrefsStorage::TBytes(data, data + size);
  }

private:
  void Check(int result) {
    if (bindResult_ == SQLITE_OK) bindResult_ = result;
  }

  sqlite3_stmt* statement_;
  int index_ = 0;
  int bindResult_ = SQLITE_OK;
};

// The single result of a pragma or count query; false when it failed.
bool QueryInt(sqlite3* db, const char* sql, int64_t& value, int& error) {
  sqlite3_stmt* statement = nullptr;
  error = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (error == SQLITE_OK) {
    error = sqlite3_step(statement);
    if (error == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
      error = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  return error == SQLITE_OK;
}

// Failures that say nothing about the file itself: another process holds
// it, the disk or the system failed. Anything else (not a database, damaged,
// an unsupported format, tables that are not ours) means the file cannot
// serve.
bool IsPassingTrouble(int error) {
  switch (error & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_AUTH:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
}

// The folder may be reached through links (a home folder kept on another
// disk), but the database refuses a path with a link anywhere in it: the
// folder is resolved first, so that only the file's own name is held to
// being no link. A folder that does not resolve is left as it is; the open
// then fails and says so.
std::string WithResolvedFolder(const std::string& path) {
  const std::filesystem::path given(path);
  char* folder = realpath(given.has_parent_path() ? given.parent_path().c_str() : ".", nullptr);
  if (folder == nullptr) {
    return path;
  }
  const std::string resolved = (std::filesystem::path(folder) / given.filename()).string();
  free(folder);
  return resolved;
}

// Opens (or makes) the file itself, without following a link at its name:
// a link planted there would have the store made, written and re-moded
// wherever it points. Only its owner may read the file, also one made before
// by other means; the mode is changed on the open file, so it is this file's.
// The descriptor is closed before the database opens the file: closing it
// later would drop the database's locks.
bool PrepareOwnFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == ELOOP) {
      LogFormat("ERROR: Preferences database %s is a link; it is not followed", path.c_str());
    } else {
      LogFormat("ERROR: Preferences database %s does not open: %s", path.c_str(), std::strerror(errno));
    }
    return false;
  }
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular) {
    LogFormat("ERROR: Preferences database %s is not a plain file", path.c_str());
  } else if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    LogFormat("ERROR: Preferences database %s keeps its mode: %s", path.c_str(), std::strerror(errno));
  }
  close(fd);
  return regular;
}

// Every commit makes a journal beside the file: a folder that takes no new
// file (read-only, full of inodes, immutable) keeps no change, though the
// file itself opens for writing.
bool FolderTakesFiles(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::string probe = (folder.empty() ? std::string(".") : folder) + "/.prefsdb-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    LogFormat("ERROR: Preferences folder %s cannot be written (%s); changes will not be kept",
              folder.c_str(), std::strerror(errno));
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace

TPrefsStorage::TPrefsStorage() = default;

TPrefsStorage::~TPrefsStorage() { Close(); }

void TPrefsStorage::Close() {
  for (sqlite3_stmt* statement : statements_) {
    sqlite3_finalize(statement);
  }
  statements_.clear();
  // A new file's tables are kept even when no commit came.
  if (tablesUncommitted_) Exec("COMMIT");
  tablesUncommitted_ = false;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

bool TPrefsStorage::Open(const TString& path) {
  Close();
  record_ = TRecord();
  pending_.clear();
  movedAsideTo_ = TString();
  keepsChanges_ = false;
  commitFailed_ = false;
  if (path.IsEmpty()) {
    LogWrite("ERROR: No folder for the preferences database; preferences last for this run only");
    OpenInMemory();
    return false;
  }
  const std::string file = WithResolvedFolder(path.CStr());
  TOpenResult result = OpenFile(file);
  if (result == TOpenResult::kDamaged) {
    Close();
    result = MoveAside(file) ? OpenFile(file) : TOpenResult::kFailed;
  }
  if (result != TOpenResult::kOpened) {
    Close();
    LogFormat("ERROR: Preferences database %s cannot be used; preferences last for this run only", path);
    OpenInMemory();
    return false;
  }
  keepsChanges_ = sqlite3_db_readonly(db_, "main") != 1 && FolderTakesFiles(file);
  return true;
}

TPrefsStorage::TOpenResult TPrefsStorage::Classify(const std::string& path, int error, const char* what) {
  LogFormat("ERROR: Preferences database %s %s: %s", path.c_str(), what,
            db_ != nullptr && (error & 0xFF) == SQLITE_ERROR ? sqlite3_errmsg(db_) : sqlite3_errstr(error));
  return IsPassingTrouble(error) ? TOpenResult::kFailed : TOpenResult::kDamaged;
}

TPrefsStorage::TOpenResult TPrefsStorage::OpenFile(const std::string& path) {
  if (!PrepareOwnFile(path)) {
    return TOpenResult::kFailed;
  }
  // No link is followed, not even one planted after the check above.
  int error = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                              nullptr);
  if (error != SQLITE_OK) {
    LogFormat("ERROR: Preferences database %s does not open: %s", path.c_str(), sqlite3_errstr(error));
    return TOpenResult::kFailed;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  sqlite3_stmt* check = nullptr;
  error = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  bool intact = true;
  while (error == SQLITE_OK) {
    const int step = sqlite3_step(check);
    if (step == SQLITE_ROW) {
      const unsigned char* line = sqlite3_column_text(check, 0);
      intact = intact && line != nullptr && std::string(reinterpret_cast<const char*>(line)) == "ok";
    } else {
      error = step == SQLITE_DONE ? SQLITE_OK : step;
      break;
    }
  }
  sqlite3_finalize(check);
  if (error != SQLITE_OK) return Classify(path, error, "is unreadable");
  if (!intact) return Classify(path, SQLITE_CORRUPT, "is unreadable");

  error = CreateSchemaIfEmpty(true);
  if (error != SQLITE_OK) return Classify(path, error, "cannot be set up");
  int64_t applicationId = 0;
  int64_t version = 0;
  if (!QueryInt(db_, "PRAGMA application_id", applicationId, error) ||
      !QueryInt(db_, "PRAGMA user_version", version, error)) {
    return Classify(path, error, "is unreadable");
  }
  if (applicationId != kApplicationId || version != kSchemaVersion) {
    LogFormat("ERROR: Preferences database %s holds other data", path.c_str());
    return TOpenResult::kDamaged;
  }
  // Our header over tables that are not ours fails here.
  if (!PrepareStatements()) return Classify(path, sqlite3_errcode(db_), "holds other tables");
  if (sqlite3_db_readonly(db_, "main") == 1) {
    LogFormat("ERROR: Preferences database %s is read-only; changes will not be kept", path.c_str());
  }
  return TOpenResult::kOpened;
}

bool TPrefsStorage::OpenInMemory() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK || CreateSchemaIfEmpty(false) != SQLITE_OK || !PrepareStatements()) {
    LogWrite("ERROR: Preferences cannot be kept even in memory");
    Close();
    return false;
  }
  return true;
}

// Keeps a damaged or foreign file (and any journal beside it) under a new
// name, so that nothing is lost and a fresh database can start.
bool TPrefsStorage::MoveAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::string aside = path + ".bad";
  for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) {
    aside = path + ".bad" + std::to_string(n);
  }
  fs::rename(path, aside, error);
  if (error) {
    LogFormat("ERROR: Preferences database %s cannot be moved aside: %s", path.c_str(), error.message().c_str());
    return false;
  }
  LogFormat("ERROR: Preferences database %s moved aside to %s; starting a new one", path.c_str(), aside.c_str());
  movedAsideTo_ = TString(aside.c_str());
  // A journal left beside the old file would otherwise be played into the
  // new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (fs::exists(fs::symlink_status(path + suffix, error))) {
      fs::rename(path + suffix, aside + suffix, error);
      if (error) fs::remove(path + suffix, error);
    }
  }
  return true;
}

int TPrefsStorage::CreateSchemaIfEmpty(bool keepOpen) {
  int64_t tables = 0;
  int error = SQLITE_OK;
  if (!QueryInt(db_, "SELECT count(*) FROM sqlite_schema", tables, error)) return error;
  if (tables != 0) return SQLITE_OK;
  // Two copies of the game may start on a new file at once: the one that
  // gets the write lock second finds the tables made.
  if (!Exec("BEGIN IMMEDIATE")) return sqlite3_errcode(db_);
  bool created = QueryInt(db_, "SELECT count(*) FROM sqlite_schema", tables, error);
  if (created && tables == 0) {
    for (const char* sql : kSchema) {
      created = created && Exec(sql);
    }
    created = created && Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str()) &&
              Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    if (!created) error = sqlite3_errcode(db_);
  }
  if (!created) {
    Exec("ROLLBACK");
    return error;
  }
  if (keepOpen && tables == 0) {
    tablesUncommitted_ = true;
    return SQLITE_OK;
  }
  return Exec("COMMIT") ? SQLITE_OK : sqlite3_errcode(db_);
}

bool TPrefsStorage::PrepareStatements() {
  statements_.assign(kStatementCount, nullptr);
  for (int i = 0; i < kStatementCount; ++i) {
    if (sqlite3_prepare_v3(db_, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[static_cast<size_t>(i)],
                           nullptr) != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

bool TPrefsStorage::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3_stmt* TPrefsStorage::Statement(int id) const { return statements_[static_cast<size_t>(id)]; }

void TPrefsStorage::Fail(const char* what) {
  // Every change commits: a full disk fails each one the same way.
  LogOnce(FormatValues("ERROR: Preferences database: %s failed: %s", what, sqlite3_errmsg(db_)));
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetMetaValue(const TString& key) {
  for (auto change = pending_.rbegin(); change != pending_.rend(); ++change) {
    if (change->kind == TChange::TKind::kMeta && change->key == key) return change->value;
  }
  if (db_ == nullptr) return std::nullopt;
  TStatementUse query(Statement(kGetMeta));
  const int result = query.Bind(key).Step();
  if (result == SQLITE_ROW) return query.ColumnBytes(0);
  if (result != SQLITE_DONE) Fail("reading a shared value");
  return std::nullopt;
}

void TPrefsStorage::SetMetaValue(const TString& key, const TBytes& value) {
  pending_.push_back(TChange{TChange::TKind::kMeta, 0, key, value});
}

bool TPrefsStorage::SelectInstallation(const TString& installKey) {
  installKey_ = installKey;
  record_ = TRecord();
  if (db_ == nullptr) return false;
  int64_t id = -1;
  // One read transaction, so the record is read as one state of the file
  // (a new file's is open already).
  const bool ownTransaction = !tablesUncommitted_;
  if (ownTransaction && !Exec("BEGIN")) {
    Fail("reading the preferences");
    return false;
  }
  const bool read = FindInstallation(false, id) && (id < 0 || LoadRecord(id, record_));
  if (ownTransaction) Exec("COMMIT");
  if (!read) return false;
  if (id >= 0) return false;
  pending_.push_back(TChange{TChange::TKind::kAddInstallation, 0, TString(), TBytes()});
  return true;
}

bool TPrefsStorage::FindInstallation(bool add, int64_t& id) {
  id = -1;
  {
    TStatementUse find(Statement(kFindInstall));
    const int result = find.Bind(installKey_).Step();
    if (result == SQLITE_ROW) {
      id = find.ColumnInt(0);
      return true;
    }
    if (result != SQLITE_DONE) {
      Fail("finding the installation record");
      return false;
    }
  }
  if (!add) return true;
  if (!TStatementUse(Statement(kAddInstall)).Bind(installKey_).Run()) {
    Fail("adding the installation record");
    return false;
  }
  id = sqlite3_last_insert_rowid(db_);
  return true;
}

bool TPrefsStorage::LoadUserIds(int64_t installation, std::vector<int64_t>& ids) {
  ids.clear();
  TStatementUse list(Statement(kListUsers));
  list.Bind(installation);
  int result;
  while ((result = list.Step()) == SQLITE_ROW) {
    ids.push_back(list.ColumnInt(0));
  }
  if (result != SQLITE_DONE) {
    Fail("reading the users");
    return false;
  }
  return true;
}

bool TPrefsStorage::LoadTable(int statement, int64_t owner, TTable& table) {
  table.clear();
  TStatementUse list(Statement(statement));
  list.Bind(owner);
  int result;
  while ((result = list.Step()) == SQLITE_ROW) {
    table[list.ColumnText(0)] = list.ColumnBytes(1);
  }
  if (result != SQLITE_DONE) {
    Fail("reading values");
    return false;
  }
  return true;
}

bool TPrefsStorage::LoadRecord(int64_t installation, TRecord& record) {
  std::vector<int64_t> ids;
  if (!LoadUserIds(installation, ids) || !LoadTable(kListGlobals, installation, record.globals)) return false;
  record.users.assign(ids.size(), TTable());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!LoadTable(kListUserValues, ids[i], record.users[i])) return false;
  }
  return true;
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::ReadValue(int32_t table, const TString& key) const {
  const TTable* values = nullptr;
  if (table == kGlobalsTable) {
    values = &record_.globals;
  } else if (table >= 0 && table < UserCount()) {
    values = &record_.users[static_cast<size_t>(table)];
  }
  if (values == nullptr) return std::nullopt;
  const auto found = values->find(key);
  if (found == values->end()) return std::nullopt;
  return found->second;
}

void TPrefsStorage::WriteValue(int32_t table, const TString& key, const TBytes& value) {
  if (table == kGlobalsTable) {
    record_.globals[key] = value;
    pending_.push_back(TChange{TChange::TKind::kGlobal, 0, key, value});
    return;
  }
  if (table < 0) return;
  if (table >= kUserLimit) {
    LogFormat("ERROR: Preferences database: user %d refused (users are numbered below %d)", table, kUserLimit);
    return;
  }
  if (table >= UserCount()) record_.users.resize(static_cast<size_t>(table) + 1);
  record_.users[static_cast<size_t>(table)][key] = value;
  pending_.push_back(TChange{TChange::TKind::kUser, table, key, value});
}

void TPrefsStorage::DeleteUser(int32_t user) {
  if (user < 0 || user >= UserCount()) return;
  record_.users.erase(record_.users.begin() + user);
  pending_.push_back(TChange{TChange::TKind::kDeleteUser, user, TString(), TBytes()});
}

bool TPrefsStorage::Apply(const TChange& change, int64_t installation, std::vector<int64_t>& userIds) {
  switch (change.kind) {
    case TChange::TKind::kAddInstallation:
      return true;  // the record was found or added before
    case TChange::TKind::kMeta:
      return TStatementUse(Statement(kSetMeta)).Bind(change.key).Bind(change.value).Run();
    case TChange::TKind::kGlobal:
      return TStatementUse(Statement(kSetGlobal)).Bind(installation).Bind(change.key).Bind(change.value).Run();
    case TChange::TKind::kUser: {
      while (static_cast<int32_t>(userIds.size()) <= change.user) {
        if (!TStatementUse(Statement(kAddUser)).Bind(installation).Bind(static_cast<int64_t>(userIds.size())).Run()) {
          return false;
        }
        userIds.push_back(sqlite3_last_insert_rowid(db_));
      }
      const int64_t id = userIds[static_cast<size_t>(change.user)];
      return TStatementUse(Statement(kSetUserValue)).Bind(id).Bind(change.key).Bind(change.value).Run();
    }
    case TChange::TKind::kDeleteUser: {
      // Another process may have deleted users meanwhile.
      if (change.user >= static_cast<int32_t>(userIds.size())) return true;
      const int64_t id = userIds[static_cast<size_t>(change.user)];
      if (!TStatementUse(Statement(kRemoveUserValues)).Bind(id).Run() ||
          !TStatementUse(Statement(kRemoveUser)).Bind(id).Run() ||
          !TStatementUse(Statement(kRenumberUsers)).Bind(installation).Bind(change.user).Run()) {
        return false;
      }
      userIds.erase(userIds.begin() + change.user);
      return true;
    }
  }
  return false;
}

bool TPrefsStorage::Commit() {
  if (db_ == nullptr || pending_.empty()) return true;
  // The write lock is taken at once, so the transaction never has to give
  // way half-way; a busy file is waited for up to the timeout. A new file's
  // transaction holds it already, and its tables are written with the
  // changes.
  if (!tablesUncommitted_ && !Exec("BEGIN IMMEDIATE")) {
    Fail("commit (changes kept for the next commit)");
    commitFailed_ = true;
    return false;
  }
  int64_t installation = -1;
  std::vector<int64_t> userIds;
  bool written = FindInstallation(true, installation) && LoadUserIds(installation, userIds);
  for (size_t i = 0; written && i < pending_.size(); ++i) {
    written = Apply(pending_[i], installation, userIds);
    if (!written) Fail("writing a change");
  }
  // Read back inside the transaction: the record as it now stands, with
  // what other processes committed before.
  TRecord stored;
  written = written && LoadRecord(installation, stored);
  if (!written || !Exec("COMMIT")) {
    if (written) Fail("commit (changes kept for the next commit)");
    Exec("ROLLBACK");
    commitFailed_ = true;
    if (tablesUncommitted_) {
      // The new tables went with the changes: they are made again on
      // their own, for the next commit to write into.
      tablesUncommitted_ = false;
      CreateSchemaIfEmpty(false);
    }
    return false;
  }
  tablesUncommitted_ = false;
  record_ = std::move(stored);
  pending_.clear();
  return true;
}

}  // namespace RE50
