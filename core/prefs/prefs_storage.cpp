#include "core/prefs/prefs_storage.h"

#include <sqlite3.h>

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
  kGetGlobal,
  kSetGlobal,
  kGetUserValue,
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
    "SELECT value FROM install_globals WHERE installation = ?1 AND key = ?2",
    "INSERT INTO install_globals(installation, key, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(installation, key) DO UPDATE SET value = excluded.value",
    "SELECT value FROM user_values WHERE user = ?1 AND key = ?2",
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

bool IsDamage(int error) {
  const int primary = error & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

TPrefsStorage::TPrefsStorage() = default;

TPrefsStorage::~TPrefsStorage() { Close(); }

void TPrefsStorage::Close() {
  for (sqlite3_stmt* statement : statements_) {
    sqlite3_finalize(statement);
  }
  statements_.clear();
  // Closing with a transaction open rolls it back.
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
  inTransactionMode_ = false;
}

bool TPrefsStorage::Open(const TString& path) {
  Close();
  if (path.IsEmpty()) {
    LogWrite("ERROR: No folder for the preferences database; preferences last for this run only");
    OpenInMemory();
    return false;
  }
  const std::string file(path.CStr());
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
  return true;
}

TPrefsStorage::TOpenResult TPrefsStorage::OpenFile(const std::string& path) {
  int error = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (error != SQLITE_OK) {
    LogFormat("ERROR: Preferences database %s does not open: %s", path.c_str(), sqlite3_errstr(error));
    return TOpenResult::kFailed;
  }
  // The file is still empty here: only its owner may read what comes.
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ignored);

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
  if (error != SQLITE_OK || !intact) {
    const int code = error != SQLITE_OK ? error : SQLITE_CORRUPT;
    LogFormat("ERROR: Preferences database %s is unreadable: %s", path.c_str(), sqlite3_errstr(code));
    return IsDamage(code) ? TOpenResult::kDamaged : TOpenResult::kFailed;
  }

  int64_t tables = 0;
  int64_t applicationId = 0;
  int64_t version = 0;
  if (!QueryInt(db_, "SELECT count(*) FROM sqlite_schema", tables, error) ||
      !QueryInt(db_, "PRAGMA application_id", applicationId, error) ||
      !QueryInt(db_, "PRAGMA user_version", version, error)) {
    LogFormat("ERROR: Preferences database %s is unreadable: %s", path.c_str(), sqlite3_errstr(error));
    return IsDamage(error) ? TOpenResult::kDamaged : TOpenResult::kFailed;
  }
  if (tables == 0) {
    if (!CreateSchema()) {
      LogFormat("ERROR: Preferences database %s cannot be set up: %s", path.c_str(), sqlite3_errmsg(db_));
      return TOpenResult::kFailed;
    }
  } else if (applicationId != kApplicationId || version != kSchemaVersion) {
    LogFormat("ERROR: Preferences database %s holds other data", path.c_str());
    return TOpenResult::kDamaged;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {
    LogFormat("ERROR: Preferences database %s is read-only; changes will not be kept", path.c_str());
  }
  if (!PrepareStatements()) {
    LogFormat("ERROR: Preferences database %s: %s", path.c_str(), sqlite3_errmsg(db_));
    return TOpenResult::kFailed;
  }
  BeginTransaction();
  return TOpenResult::kOpened;
}

bool TPrefsStorage::OpenInMemory() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK || !CreateSchema() || !PrepareStatements()) {
    LogWrite("ERROR: Preferences cannot be kept even in memory");
    Close();
    return false;
  }
  BeginTransaction();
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

bool TPrefsStorage::CreateSchema() {
  if (!Exec("BEGIN")) return false;
  bool created = true;
  for (const char* sql : kSchema) {
    created = created && Exec(sql);
  }
  created = created && Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str()) &&
            Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  if (!created) {
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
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

void TPrefsStorage::BeginTransaction() {
  inTransactionMode_ = true;
  if (!Exec("BEGIN")) LogFormat("ERROR: Preferences database: begin failed: %s", sqlite3_errmsg(db_));
}

void TPrefsStorage::Fail(const char* what) {
  LogFormat("ERROR: Preferences database: %s failed: %s", what, sqlite3_errmsg(db_));
  if (!inTransactionMode_ || recovering_ || sqlite3_get_autocommit(db_) == 0) return;
  // SQLite rolled the whole transaction back (a full disk, an I/O error):
  // start over from what the file holds.
  LogWrite("ERROR: Preferences database: uncommitted changes were lost");
  recovering_ = true;
  BeginTransaction();
  if (installId_ >= 0) {
    installId_ = -1;
    userIds_.clear();
    FindInstallation(true, nullptr);
  }
  recovering_ = false;
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::GetMetaValue(const TString& key) {
  if (db_ == nullptr) return std::nullopt;
  TStatementUse query(Statement(kGetMeta));
  const int result = query.Bind(key).Step();
  if (result == SQLITE_ROW) return query.ColumnBytes(0);
  if (result != SQLITE_DONE) Fail("reading a shared value");
  return std::nullopt;
}

void TPrefsStorage::SetMetaValue(const TString& key, const TBytes& value) {
  if (db_ == nullptr) return;
  if (!TStatementUse(Statement(kSetMeta)).Bind(key).Bind(value).Run()) Fail("writing a shared value");
}

bool TPrefsStorage::SelectInstallation(const TString& installKey) {
  installKey_ = installKey;
  installId_ = -1;
  userIds_.clear();
  bool added = false;
  if (db_ != nullptr) FindInstallation(true, &added);
  return added;
}

bool TPrefsStorage::FindInstallation(bool addMissing, bool* added) {
  {
    TStatementUse find(Statement(kFindInstall));
    const int result = find.Bind(installKey_).Step();
    if (result == SQLITE_ROW) {
      installId_ = find.ColumnInt(0);
    } else if (result != SQLITE_DONE) {
      Fail("finding the installation record");
      return false;
    }
  }
  if (installId_ < 0 && addMissing) {
    if (!TStatementUse(Statement(kAddInstall)).Bind(installKey_).Run()) {
      Fail("adding the installation record");
      return false;
    }
    installId_ = sqlite3_last_insert_rowid(db_);
    if (added != nullptr) *added = true;
  }
  return installId_ >= 0 && LoadUsers();
}

bool TPrefsStorage::LoadUsers() {
  userIds_.clear();
  TStatementUse list(Statement(kListUsers));
  list.Bind(installId_);
  int result;
  while ((result = list.Step()) == SQLITE_ROW) {
    userIds_.push_back(list.ColumnInt(0));
  }
  if (result != SQLITE_DONE) {
    Fail("reading the users");
    return false;
  }
  return true;
}

bool TPrefsStorage::AddUser() {
  if (!TStatementUse(Statement(kAddUser)).Bind(installId_).Bind(UserCount()).Run()) {
    Fail("adding a user");
    return false;
  }
  userIds_.push_back(sqlite3_last_insert_rowid(db_));
  return true;
}

std::optional<TPrefsStorage::TBytes> TPrefsStorage::ReadValue(int32_t table, const TString& key) {
  if (db_ == nullptr || installId_ < 0) return std::nullopt;
  if (table != kGlobalsTable && (table < 0 || table >= UserCount())) return std::nullopt;
  const bool global = table == kGlobalsTable;
  TStatementUse query(Statement(global ? kGetGlobal : kGetUserValue));
  const int result = query.Bind(global ? installId_ : userIds_[static_cast<size_t>(table)]).Bind(key).Step();
  if (result == SQLITE_ROW) return query.ColumnBytes(0);
  if (result != SQLITE_DONE) Fail("reading a value");
  return std::nullopt;
}

void TPrefsStorage::WriteValue(int32_t table, const TString& key, const TBytes& value) {
  if (db_ == nullptr || installId_ < 0) return;
  if (table != kGlobalsTable && table < 0) return;
  const bool global = table == kGlobalsTable;
  while (!global && UserCount() <= table) {
    if (!AddUser()) return;
  }
  TStatementUse write(Statement(global ? kSetGlobal : kSetUserValue));
  if (!write.Bind(global ? installId_ : userIds_[static_cast<size_t>(table)]).Bind(key).Bind(value).Run()) {
    Fail("writing a value");
  }
}

void TPrefsStorage::DeleteUser(int32_t user) {
  if (db_ == nullptr || user < 0 || user >= UserCount()) return;
  const int64_t id = userIds_[static_cast<size_t>(user)];
  // All three steps or none.
  if (!Exec("SAVEPOINT delete_user")) {
    Fail("deleting a user");
    return;
  }
  const bool deleted = TStatementUse(Statement(kRemoveUserValues)).Bind(id).Run() &&
                       TStatementUse(Statement(kRemoveUser)).Bind(id).Run() &&
                       TStatementUse(Statement(kRenumberUsers)).Bind(installId_).Bind(user).Run();
  if (!deleted) {
    Fail("deleting a user");
    // Undoes the steps that ran; when SQLite has already ended the whole
    // transaction the savepoint went with it and these do nothing.
    Exec("ROLLBACK TO delete_user");
    Exec("RELEASE delete_user");
    return;
  }
  Exec("RELEASE delete_user");
  userIds_.erase(userIds_.begin() + user);
}

void TPrefsStorage::Commit() {
  if (db_ == nullptr) return;
  if (!Exec("COMMIT")) {
    Fail("commit");
    return;
  }
  BeginTransaction();
}

}  // namespace RE50
