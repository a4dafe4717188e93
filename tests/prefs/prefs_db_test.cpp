/*
 * Checks the preferences store TPrefsDB, which keeps values in an SQLite file named prefsdb.dat in
 * the user folder, split into installation records, their globals and numbered users. The fixture
 * points the file roots and the log at a fresh scratch folder and sets the configuration the store
 * reads when it is constructed, so each test sets "installkey", install.txt or the folder before
 * it calls Open. Helpers inspect the file behind the store's back: they read its installation keys
 * through a separate SQLite connection and count writing transactions from the header. Forked
 * processes stand in for a killed game or a second running copy.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "core/base/engine_string.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/small_disk.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// Shorthands for the store's special user numbers: kCurrent resolves to whatever user "curuser"
// selects, or to the globals while none is selected; kGlobals is the current installation record's
// globals.
constexpr int32_t kCurrent = TPrefsDB::kCurrentUser;
constexpr int32_t kGlobals = TPrefsDB::kInstallGlobals;

std::string ReadFile(const fs::path& path) {
  // A missing file leaves the stream failed, so the iterator range is empty and the result is "".
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Creates the file or truncates it, so a shorter content never keeps a tail from before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every test gets its own user folder and log in a fresh temporary folder,
// and leaves the process-wide settings, name map and log as it found them.
class PrefsDBTest : public ::testing::Test {
protected:
  void SetUp() override {
    // An empty path means the folder could not be made; the assert then stops the test before any
    // file root points nowhere.
    dir_ = MakeScratchFolder("re50-prefs", fs::temp_directory_path().string());
    ASSERT_FALSE(dir_.empty());
    // Roots and log are set before any store exists, because the store finds its file through the
    // roots when it is constructed.
    UseUserFolder(dir_);
    SetLogDirectory(dir_.c_str());
    // A non-empty key avoids the logged error that an empty key causes (see the last test).
    SetConfig("encryptionkey", "TestGameKey1");
    // An empty setting with no install.txt makes every run share the record keyed by the
    // enciphered "unknown".
    SetConfig("installkey", "");
  }

  void TearDown() override {
    // Registering "install.txt" with no data takes the memory file away, as one of the tests below
    // does in its middle.
    AddMemoryFile("install.txt", nullptr, 0);
    ClearNameMap();
    SetFileRoots("", "", "");
    SetLogDirectory("");
    SetConfig("encryptionkey", "");
    SetConfig("installkey", "");
    // The error_code overload of remove_all does not throw, so a folder that cannot be fully
    // removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The name map remembers where "user:" names went, so it is emptied too.
  static void UseUserFolder(const fs::path& folder) {
    ClearNameMap();
    SetFileRoots(folder.c_str(), folder.c_str(), folder.c_str());
  }

  // Registers the text as "install.txt"; it must outlive the database's
  // construction.
  void UseInstallFile(const std::string& text) {
    // Copied into a member so the pointer handed to AddMemoryFile stays valid after the argument
    // is gone.
    installText_ = text;
    // The size is passed explicitly, so a text with a zero byte inside is registered in full.
    AddMemoryFile("install.txt", installText_.data(), installText_.size());
  }

  // The tests show that with commitEnabled false neither a SetValue commit nor destruction writes
  // values; with true, destruction commits what is pending.
  static std::unique_ptr<TPrefsDB> Open(bool commitEnabled = true) { return std::make_unique<TPrefsDB>(commitEnabled); }

  fs::path DatabasePath() const { return dir_ / "prefsdb.dat"; }
  // Read anew on each call, so it holds every line logged up to that moment.
  std::string LogText() const { return ReadFile(GetLogPath().CStr()); }

  // The installation keys stored in the file, read straight from SQLite.
  std::set<std::string> StoredInstallKeys() const {
    std::set<std::string> keys;
    sqlite3* db = nullptr;
    // Read-only and on its own connection, so checking the keys never writes the file or changes
    // the store's state.
    EXPECT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM installations", -1, &query, nullptr), SQLITE_OK);
    while (sqlite3_step(query) == SQLITE_ROW) {
      // Each row is one installation record; the set also collapses equal keys, so size() counts
      // distinct records.
      keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return keys;
  }

  // SQLite's file change counter (big-endian at byte 24): one more for every
  // transaction that wrote the file.
  uint32_t WritingTransactions() const {
    const std::string bytes = ReadFile(DatabasePath());
    // A missing or empty file has no header and counts as zero transactions.
    if (bytes.size() < 28) return 0;
    uint32_t count = 0;
    // Four bytes folded high byte first: 00 00 00 02 gives ((0<<8|0)<<8|0)<<8|2 = 2.
    for (size_t i = 24; i < 28; ++i) count = (count << 8) | static_cast<uint8_t>(bytes[i]);
    return count;
  }

  // The scratch folder that serves as the user folder and the log folder; it is removed in
  // TearDown.
  fs::path dir_;
  // Backing storage for the in-memory install.txt.
  std::string installText_;
};

// A first start waits for the disk once: the new file's tables, its
// installation record and the first values go in one transaction.
TEST_F(PrefsDBTest, ANewFileIsWrittenByOneTransaction) {
  {
    auto db = Open();
    // Creating the file already counts as one transaction.
    EXPECT_EQ(WritingTransactions(), 1u);
    ASSERT_EQ(StoredInstallKeys().size(), 1u);
    db->SetValue("volume", "5", kGlobals, true);
    // Each SetValue with its commit flag set adds exactly one.
    EXPECT_EQ(WritingTransactions(), 2u);
  }
  // The reopened store finds the value from the first commit.
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("5"));
  EXPECT_EQ(WritingTransactions(), 2u) << "an opened file with its record is not written";
}

// Without commits the new file still gets its tables, at the latest when
// the store closes, and the next store finds them.
TEST_F(PrefsDBTest, ANewFileWithoutCommitsKeepsItsTables) {
  {
    auto db = Open(false);
    db->SetValue("volume", "5", kGlobals, true);
  }
  // Only the table creation reached the disk; the committed SetValue did not.
  EXPECT_EQ(WritingTransactions(), 1u);
  // No installation record was written, so the value had nowhere to be stored.
  EXPECT_TRUE(StoredInstallKeys().empty());
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("none"));
  // The next store, with commits on, adds the record when it opens.
  EXPECT_EQ(StoredInstallKeys().size(), 1u);
  EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

TEST_F(PrefsDBTest, RunsWithoutInstallFileOrKeyShareOneRecord) {
  Open()->SetValue("volume", "5", kGlobals, true);
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("5"));
  const std::set<std::string> keys = StoredInstallKeys();
  ASSERT_EQ(keys.size(), 1u);
  // Without install.txt and with an empty setting, the key is "unknown" enciphered under the
  // configured encryption key.
  EXPECT_EQ(*keys.begin(), TCipher(GetConfig("encryptionkey")).EncryptString("unknown").CStr());
}

TEST_F(PrefsDBTest, InstallKeySettingSelectsARecordIgnoringCase) {
  SetConfig("installkey", "C:\\GAMES\\VEXMOO~1");
  Open()->SetValue("volume", "7", kGlobals, true);
  // The same folder in lower case reaches the record written under upper case.
  SetConfig("installkey", "c:\\games\\vexmoo~1");
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("7"));
  // A different folder is a different record, so the default comes back.
  SetConfig("installkey", "D:\\OTHER");
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("none"));
  // The record keys are enciphered: the folder names are not in the file.
  EXPECT_EQ(ReadFile(DatabasePath()).find("VEXMOO"), std::string::npos);
  // Both cases are searched, so a case-folded copy of the name would be caught as well.
  EXPECT_EQ(ReadFile(DatabasePath()).find("vexmoo"), std::string::npos);
}

TEST_F(PrefsDBTest, InstallFileTextWinsOverTheSettingUpToItsZeroByte) {
  // Writes the value under the record for "Deluxe".
  SetConfig("installkey", "Deluxe");
  Open()->SetValue("volume", "3", kGlobals, true);
  SetConfig("installkey", "something else");
  // The explicit length 21 keeps the zero byte and the text after it in the memory file; only
  // "DELUXE" counts, which matches "Deluxe" ignoring case, and the setting "something else" is not
  // used.
  UseInstallFile(std::string("DELUXE\0trailing bytes", 21));
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("3"));
}

TEST_F(PrefsDBTest, EmptyInstallFileReusesTheRecordOfThePreviousRun) {
  // First run ever: no "lastkey" yet, so the record is keyed with the plain
  // text "unknown" (not the enciphered one that a run without the file uses).
  UseInstallFile("");
  Open()->SetValue("volume", "1", kGlobals, true);
  EXPECT_EQ(StoredInstallKeys().count("unknown"), 1u);

  // No install file and an empty setting select the enciphered "unknown" record, which differs
  // from the plain one, so the default is read.
  AddMemoryFile("install.txt", nullptr, 0);
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("none"));
  // A run with this setting becomes the previous run, whose record the next empty install file
  // reuses.
  SetConfig("installkey", "Retail");
  Open()->SetValue("volume", "2", kGlobals, true);

  UseInstallFile("");
  // The empty install file reuses the "Retail" record, not the first run's plain "unknown".
  EXPECT_EQ(Open()->GetValue("volume", "none", kGlobals), TString("2"));
}

TEST_F(PrefsDBTest, CurrentUserValuesUseTheGlobalsWhileNoUserIsSelected) {
  auto db = Open();
  // -1 means that no user is selected.
  EXPECT_EQ(db->GetCurrentUser(), -1);
  EXPECT_EQ(db->GetValue("volume", "default", kCurrent), TString("default"));
  db->SetValue("volume", "3", kGlobals, true);
  // With no user selected, kCurrent reads the globals.
  EXPECT_EQ(db->GetValue("volume", "default", kCurrent), TString("3"));
  db->SetValue("volume", "4", kCurrent, true);
  // A kCurrent write also lands in the globals, and no user is created for it.
  EXPECT_EQ(db->GetValue("volume", "", kGlobals), TString("4"));
  EXPECT_EQ(db->GetUserCount(), 0);
}

TEST_F(PrefsDBTest, SettingCurUserSelectsAUserAndWritingCreatesUsersUpToIt) {
  {
    auto db = Open();
    // Writing "curuser" into the globals is what selects user 2.
    db->SetInt("curuser", 2, kGlobals, true);
    EXPECT_EQ(db->GetCurrentUser(), 2);
    EXPECT_EQ(db->GetValue("name", "none", kCurrent), TString("none"));
    // User 5 lies past every user, and reading it returns the default.
    EXPECT_EQ(db->GetValue("name", "none", 5), TString("none"));
    EXPECT_EQ(db->GetUserCount(), 0) << "reading never adds users";

    db->SetValue("name", "Eve", kCurrent, true);
    // Writing user 2 creates users 0, 1 and 2, so the count is 3.
    EXPECT_EQ(db->GetUserCount(), 3);
    EXPECT_EQ(db->GetValue("name", "", 2), TString("Eve"));
    // User 0 exists but holds no "name".
    EXPECT_EQ(db->GetValue("name", "empty", 0), TString("empty"));
    // The user's value did not spill into the globals.
    EXPECT_EQ(db->GetValue("name", "global", kGlobals), TString("global"));
  }
  auto db = Open();
  // "curuser" was committed as a global value, so the new store selects user 2 again.
  EXPECT_EQ(db->GetCurrentUser(), 2);
  EXPECT_EQ(db->GetUserCount(), 3);
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("Eve"));
}

TEST_F(PrefsDBTest, WritingCurUserSwitchesTheCurrentUser) {
  auto db = Open();
  // Without commits the values stay in memory, which is enough for this store's reads.
  db->SetValue("name", "Ann", 0, false);
  db->SetValue("name", "Bob", 1, false);
  db->SetInt("curuser", 0, kGlobals, false);
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("Ann"));
  db->SetInt("curuser", 1, kGlobals, false);
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("Bob"));
  // kCurrent now means user 1, so user 0 keeps "Ann".
  db->SetValue("name", "Bea", kCurrent, false);
  EXPECT_EQ(db->GetValue("name", "", 1), TString("Bea"));
  EXPECT_EQ(db->GetValue("name", "", 0), TString("Ann"));
}

TEST_F(PrefsDBTest, AMissingKeyDoesNotCacheTheDefault) {
  auto db = Open();
  db->SetInt("curuser", 0, kGlobals, false);
  // Each miss returns the default of that very call, so the first default is not kept in place of
  // a value.
  EXPECT_EQ(db->GetValue("level", "first", kCurrent), TString("first"));
  EXPECT_EQ(db->GetValue("level", "second", kCurrent), TString("second"));
  EXPECT_EQ(db->GetInt("stars", 4, kCurrent), 4);
  EXPECT_EQ(db->GetInt("stars", 9, kCurrent), 9);
  // A write through the current user's number reaches the cache too.
  db->SetValue("level", "3", 0, false);
  // A write through user 0 while user 0 is current also updates what kCurrent reads.
  EXPECT_EQ(db->GetValue("level", "z", kCurrent), TString("3"));
}

TEST_F(PrefsDBTest, WritesForAnotherUserLeaveTheCurrentUsersValues) {
  auto db = Open();
  db->SetInt("curuser", 0, kGlobals, false);
  db->SetValue("name", "mine", kCurrent, false);
  // A write for user 1 leaves the values read through kCurrent for user 0.
  db->SetValue("name", "theirs", 1, false);
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("mine"));
  EXPECT_EQ(db->GetValue("name", "", 1), TString("theirs"));
}

TEST_F(PrefsDBTest, UserNumbersBelowMinusTwoAreRefused) {
  auto db = Open();
  db->SetValue("k", "global", kGlobals, false);
  // -3 is below both special numbers and is read as nothing, giving the default.
  EXPECT_EQ(db->GetValue("k", "default", -3), TString("default"));
  db->SetValue("k", "bad", -3, true);
  db->SetValue("k", "bad", -100, true);
  // The refused writes reached neither the globals nor a user.
  EXPECT_EQ(db->GetValue("k", "", kGlobals), TString("global"));
  EXPECT_EQ(db->GetUserCount(), 0);
  // Each refusal is logged with the user number it was given.
  EXPECT_NE(LogText().find("ERROR: TPrefsDB::SetValue refused for user -3"), std::string::npos);
}

TEST_F(PrefsDBTest, NegativeOrAbsurdCurUserMeansNoUser) {
  // A damaged "curuser" far past any real count must not make the next
  // write add users one by one up to it.
  for (int32_t stored : {-7, 10000, 2000000000}) {
    SCOPED_TRACE(stored);
    auto db = Open();
    db->SetInt("curuser", stored, kGlobals, true);
    // Negative values and values at or past the bound alike read as no user selected.
    EXPECT_EQ(db->GetCurrentUser(), -1);
    // With no user, kCurrent goes to the globals; a value of 2000000000 must not cause that many
    // users to be created.
    db->SetValue("volume", "2", kCurrent, true);
    EXPECT_EQ(db->GetValue("volume", "", kGlobals), TString("2"));
    EXPECT_EQ(db->GetUserCount(), 0);
  }
  auto db = Open();
  // The 2000000000 stored by the last pass is still there and still means no user.
  EXPECT_EQ(db->GetCurrentUser(), -1);
  db->SetValue("k", "v", 9999, false);
  // Writing user 9999 creates users 0 to 9999, so the count is 10000: 9999 is the highest number
  // accepted.
  EXPECT_EQ(db->GetUserCount(), 10000) << "the last number below the bound is a user";
  db->SetValue("k", "v", 10000, false);
  // User 10000 is refused and the count stays at 10000.
  EXPECT_EQ(db->GetUserCount(), 10000);
  EXPECT_EQ(db->GetValue("k", "default", 10000), TString("default"));
  EXPECT_NE(LogText().find("ERROR: TPrefsDB::SetValue refused for user 10000"), std::string::npos);
}

TEST_F(PrefsDBTest, GetIntReadsALeadingDecimalNumber) {
  struct {
    const char* stored;
    int32_t expected;
  } const cases[] = {{"abc", 0}, {"", 0}, {"42", 42}, {"-7", -7}, {"12abc", 12}, {" 5", 5}, {"2147483647", 2147483647}};
  auto db = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    db->SetValue("n", c.stored, kGlobals, false);
    EXPECT_EQ(db->GetInt("n", 99, kGlobals), c.expected);
  }
  // Only a missing key returns the default.
  EXPECT_EQ(db->GetInt("missing", -12, kGlobals), -12);
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  db->SetInt("n", -2147483647 - 1, kGlobals, false);
  EXPECT_EQ(db->GetValue("n", "", kGlobals), TString("-2147483648"));
}

// Three users named u0, u1, u2.
class PrefsDBUsersTest : public PrefsDBTest {
protected:
  void SetUp() override {
    PrefsDBTest::SetUp();
    // This store is destroyed at the end of SetUp and commits then, so each test's own Open finds
    // the three users.
    auto db = Open();
    for (int32_t user = 0; user < 3; ++user) {
      // Users 0, 1 and 2 are created in order, so the count is 3.
      db->SetValue("name", TString::Format("u%d", user), user, false);
    }
  }
};

TEST_F(PrefsDBUsersTest, DeletingOutOfRangeDoesNothing) {
  auto db = Open();
  // 5 and 3 are past the last user, and -1 and -2 are the special numbers, so none of them names a
  // user.
  for (int32_t user : {5, 3, -1, -2}) db->DeleteUser(user);
  EXPECT_EQ(db->GetUserCount(), 3);
}

TEST_F(PrefsDBUsersTest, DeletingRenumbersTheUsersAfterIt) {
  {
    auto db = Open();
    db->DeleteUser(0);
    // Users after the deleted one move down by one: u1 becomes 0 and u2 becomes 1.
    EXPECT_EQ(db->GetUserCount(), 2);
    EXPECT_EQ(db->GetValue("name", "", 0), TString("u1"));
    EXPECT_EQ(db->GetValue("name", "", 1), TString("u2"));
    EXPECT_EQ(db->GetValue("name", "gone", 2), TString("gone"));
    // A new user takes the next free number.
    db->SetValue("name", "u3", 2, false);
  }
  // The deletion and "u3" were kept by the commit at destruction.
  auto db = Open();
  ASSERT_EQ(db->GetUserCount(), 3);
  const char* expected[] = {"u1", "u2", "u3"};
  for (int32_t user = 0; user < 3; ++user) {
    EXPECT_EQ(db->GetValue("name", "", user), TString(expected[user]));
  }
  db->DeleteUser(1);
  // Deleting 1 of u1, u2 and u3 moves u3 down to 1.
  EXPECT_EQ(db->GetValue("name", "", 1), TString("u3"));
}

TEST_F(PrefsDBUsersTest, DeletingEmptiesTheCurrentUsersCache) {
  auto db = Open();
  db->SetInt("curuser", 1, kGlobals, false);
  // The read fills the current user's cache with "u1".
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("u1"));
  db->DeleteUser(0);
  // "curuser" still says 1, which is now the user that was number 2.
  EXPECT_EQ(db->GetCurrentUser(), 1);
  // Had the cache survived the deletion, this would still read "u1".
  EXPECT_EQ(db->GetValue("name", "", kCurrent), TString("u2"));
}

TEST_F(PrefsDBTest, KeysAndValuesWithQuotesAndNonAsciiTextSurviveReopening) {
  // The pairs cover SQL-like text, quotes, non-ASCII UTF-8, an empty value, a 10003-byte value and
  // printf-like text, all of which must come back byte for byte.
  const std::pair<std::string, std::string> pairs[] = {
      {"it's", "Don't \"quote\" me"},
      {"'; DROP TABLE users; --", "\"); DELETE FROM install_globals; --"},
      {"größe", "Größe über alles"},
      {"\xE5\x90\x8D\xE5\x89\x8D", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xB2"},
      {"empty", ""},
      {"long", std::string(10000, 'x') + "end"},
      {"percent", "100% %s %d"},
  };
  {
    auto db = Open();
    for (const auto& [key, value] : pairs) {
      db->SetValue(key.c_str(), value.c_str(), kGlobals, false);
      // Writing user 1 creates users 0 and 1, hence the count of 2 below.
      db->SetValue(key.c_str(), value.c_str(), 1, false);
    }
  }
  auto db = Open();
  for (const auto& [key, value] : pairs) {
    SCOPED_TRACE(key);
    EXPECT_EQ(db->GetValue(key.c_str(), "default", kGlobals), TString(value.c_str()));
    EXPECT_EQ(db->GetValue(key.c_str(), "default", 1), TString(value.c_str()));
  }
  EXPECT_EQ(db->GetUserCount(), 2);
}

TEST_F(PrefsDBTest, TheFileHoldsNoClearValue) {
  const std::string markers[] = {"GlobalMarkerValue", "UserMarkerValue", "Gr\xC3\xB6\xC3\x9F" "eMarker", "InstallName"};
  // The install name is a marker too, so the record key must not reveal it.
  SetConfig("installkey", markers[3].c_str());
  {
    auto db = Open();
    db->SetValue("volume", markers[0].c_str(), kGlobals, true);
    // Selects user 0, so "playername" goes to user 0.
    db->SetInt("curuser", 0, kGlobals, true);
    db->SetValue("playername", markers[1].c_str(), kCurrent, true);
    // User 3 is created along with users 1 and 2 before it.
    db->SetValue("title", markers[2].c_str(), 3, true);
  }
  // The raw bytes of the whole file, free pages and journal-free pages included.
  const std::string dump = ReadFile(DatabasePath());
  // Keys are stored as they are; the values only as cipher text.
  EXPECT_NE(dump.find("playername"), std::string::npos);
  for (std::string marker : markers) {
    EXPECT_EQ(dump.find(marker), std::string::npos) << marker;
    // Each marker is searched again in lower case.
    for (char& c : marker) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(dump.find(marker), std::string::npos) << marker;
  }
}

TEST_F(PrefsDBTest, ChangesReachTheFileOnlyAtCommitPoints) {
  {
    auto db = Open(false);
    // With commits off at construction, neither this commit flag nor destruction writes anything.
    db->SetValue("a", "1", kGlobals, true);
    db->SetValue("b", "1", 0, false);
  }
  {
    auto db = Open(false);
    EXPECT_EQ(db->GetValue("a", "none", kGlobals), TString("none"));
    // User 0 was never written either.
    EXPECT_EQ(db->GetUserCount(), 0);
  }
  {
    auto db = Open(true);
    // With commits on, destruction writes the uncommitted value.
    db->SetValue("a", "2", kGlobals, false);
  }
  EXPECT_EQ(Open()->GetValue("a", "none", kGlobals), TString("2")) << "destruction commits";
}

TEST_F(PrefsDBTest, AKillBetweenCommitsLosesOnlyWhatWasNotCommitted) {
  // The body runs in a child process that is killed with its store still open, so no destructor
  // commits.
  RunChildAndKill([](int signalFd) {
    TPrefsDB db(true);
    db.SetValue("kept", "yes", kGlobals, true);
    // Not committed, so the file still holds "yes".
    db.SetValue("kept", "changed", kGlobals, false);
    db.SetValue("lost", "yes", 4, false);
    // Killed with the database open: its destructor would commit.
    SignalAndAwaitKill(signalFd);
  });
  auto db = Open();
  EXPECT_EQ(db->GetValue("kept", "", kGlobals), TString("yes"));
  EXPECT_EQ(db->GetValue("lost", "none", 4), TString("none"));
  // Creating user 4 was not committed, so no user exists.
  EXPECT_EQ(db->GetUserCount(), 0);
  // No ".bad" file: the next store found the killed process's file sound.
  EXPECT_FALSE(fs::exists(dir_ / "prefsdb.dat.bad"));
  // Recovery left no error in the log.
  EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

// The child commits pairs of equal values as fast as it can and is killed at
// whatever point it has reached, during a commit or between two.
TEST_F(PrefsDBTest, AKillDuringCommitsLeavesACommittedState) {
  RunChildAndKill([](int signalFd) {
    TPrefsDB db(true);
    for (int32_t i = 1;; ++i) {
      // The first value waits in memory and goes to the file with the second one's commit, so the
      // two are equal in every committed state.
      db.SetInt("first", i, 0, false);
      db.SetInt("second", i, kGlobals, true);
      // After 50 commits the parent is told it may kill; hence "first" is at least 50. The (void)!
      // discards write's result.
      if (i == 50) (void)!write(signalFd, "k", 1);
    }
  });
  auto db = Open();
  const int32_t first = db->GetInt("first", -1, 0);
  EXPECT_GE(first, 50);
  // A kill during a commit shows either the old pair or the new one, never a mix.
  EXPECT_EQ(db->GetInt("second", -1, kGlobals), first);
  EXPECT_FALSE(fs::exists(dir_ / "prefsdb.dat.bad"));
}

// A prefs file whose third page is overwritten: a real database, damaged.
std::string DamagedDatabase(const fs::path& path) {
  {
    // Four users make the file at least three pages of 4096 bytes, which the EXPECT below checks.
    TPrefsDB db(true);
    for (int32_t user = 0; user < 4; ++user) db.SetValue("name", "someone", user, false);
  }
  std::string bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 3u * 4096);
  // Bytes 8192 to 12287 are overwritten with one fixed byte, destroying a page while the header
  // stays valid.
  std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\x5A');
  // The file is removed so the test writes these bytes back itself, at the moment it chooses.
  fs::remove(path);
  return bytes;
}

std::string ForeignDatabase(const fs::path& path) {
  sqlite3* db = nullptr;
  // A valid SQLite file with one unrelated table and one row.
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1)", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  std::string bytes = ReadFile(path);
  fs::remove(path);
  return bytes;
}

// A prefs file of ours whose header claims an SQLite schema format this
// library does not know.
std::string UnsupportedSchemaFormat(const fs::path& path) {
  { TPrefsDB(true).SetValue("name", "someone", 0, true); }
  std::string bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 48u);
  // Bytes 44 to 47 of the SQLite header are the schema format number, big-endian; they are set to
  // 9.
  bytes[44] = 0;
  bytes[45] = 0;
  bytes[46] = 0;
  bytes[47] = 9;
  fs::remove(path);
  return bytes;
}

// Our application id and schema version over tables that are not ours.
std::string OurHeaderOtherTables(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // Sets the header's application id and user version, but the table has columns of its own.
  sqlite3_exec(db,
               "CREATE TABLE metaglobals(key TEXT, other BLOB); PRAGMA application_id = 1380267312;"
               " PRAGMA user_version = 1",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string bytes = ReadFile(path);
  fs::remove(path);
  return bytes;
}

TEST_F(PrefsDBTest, DamagedOrForeignFilesAreMovedAsideAndAFreshOneStarted) {
  // Six kinds of files: no database, a bare header, a damaged page, someone else's tables, an
  // unknown schema format, and our header over other tables.
  const std::string contents[] = {
      std::string(5000, 'G') + "not a database",
      "SQLite format 3" + std::string(200, '\0'),
      DamagedDatabase(DatabasePath()),
      ForeignDatabase(DatabasePath()),
      UnsupportedSchemaFormat(DatabasePath()),
      OurHeaderOtherTables(DatabasePath()),
  };
  for (size_t i = 0; i < std::size(contents); ++i) {
    SCOPED_TRACE(i);
    // Each case starts with no file at the name; the previous one was removed at the end of its
    // pass.
    WriteFile(DatabasePath(), contents[i]);
    // Kept, not deleted: ".bad", then ".bad2" and so on; the store says
    // where, for the player.
    const fs::path aside = dir_ / (i == 0 ? std::string("prefsdb.dat.bad") : "prefsdb.dat.bad" + std::to_string(i + 1));
    {
      auto db = Open();
      // The fresh file takes values at once.
      db->SetValue("volume", "8", kGlobals, true);
      // Earlier ".bad" files stay, so case 0 gets ".bad", case 1 gets ".bad2" and case 5 gets
      // ".bad6".
      EXPECT_EQ(std::string(db->MovedAsideTo().CStr()), aside.string());
      // A fresh file serves, so unlike the cases without a folder the values are kept.
      EXPECT_TRUE(db->KeepsChanges());
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetValue("volume", "", kGlobals), TString("8"));
    // The second open finds a sound file and has nothing to report.
    EXPECT_EQ(reopened->MovedAsideTo(), TString()) << "nothing to tell the next time";
    reopened.reset();
    // The moved file keeps its exact bytes.
    EXPECT_EQ(ReadFile(aside), contents[i]);
    fs::remove(DatabasePath());
  }
  EXPECT_NE(LogText().find("moved aside"), std::string::npos);
  // The fallback to in-memory values was not needed in any case.
  EXPECT_EQ(LogText().find("preferences last for this run only"), std::string::npos) << LogText();
}

// A forked process that holds a database open and runs the steps it is sent
// one at a time, answering after each: a second running copy of the game.
class TPrefsProcess {
public:
  using TStep = std::function<void(TPrefsDB&)>;

  // The child opens its own store, writes "o", then for each step reads one byte, runs the step
  // and writes "s"; one last byte makes it close the store and leave. A failed read, such as a
  // pipe closed by the parent, ends it with status 3.
  explicit TPrefsProcess(std::vector<TStep> steps) {
    int toChild[2];
    int fromChild[2];
    // One pipe per direction, so orders and answers never cross.
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    // Both processes continue from here; pid_ is 0 only in the child.
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      {
        // Opening first means the parent's Wait below returns only once this copy's store is open.
        TPrefsDB db(true);
        (void)!write(fromChild[1], "o", 1);
        char order = 0;
        for (const TStep& step : steps) {
          if (read(toChild[0], &order, 1) != 1) _exit(3);
          step(db);
          (void)!write(fromChild[1], "s", 1);
        }
        if (read(toChild[0], &order, 1) != 1) _exit(3);
      }
      // _exit skips atexit handlers and stdio flushing, so the child does not run the test
      // framework's teardown.
      _exit(0);
    }
    // The parent closes the ends it does not use; with the child's write end closed, reading from_
    // sees end of file once the child dies.
    close(toChild[0]);
    close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
    // Waits for the child's "o".
    Wait();
  }

  // Runs the next step (or, after the last, closes the database and ends).
  void Next() {
    // One byte per step; the byte's value is not read.
    EXPECT_EQ(write(to_, "n", 1), 1);
  }
  void Wait() {
    char answer = 0;
    // A read of 0 bytes means end of file: the child exited or was killed.
    EXPECT_EQ(read(from_, &answer, 1), 1) << "the process died";
  }
  void Step() {
    // Step must be called once per step before Finish, or Finish's byte runs a step and the child
    // keeps waiting while waitpid waits for it.
    Next();
    Wait();
  }
  // Sends the last byte, waits for the child to leave, and returns its exit status, or -1 when it
  // did not exit normally.
  int Finish() {
    Next();
    int status = 0;
    waitpid(pid_, &status, 0);
    close(to_);
    close(from_);
    // A child killed by a signal is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  // The child's process id, or -1 when fork failed.
  pid_t pid_ = -1;
  // Write end of the pipe to the child.
  int to_ = -1;
  // Read end of the pipe from the child.
  int from_ = -1;
};

TEST_F(PrefsDBTest, TwoRunningCopiesWritingInTurnBothKeepTheirValues) {
  // Selecting user 0 before the children open makes kCurrent mean user 0 in both.
  Open()->SetInt("curuser", 0, kGlobals, true);
  // The steps alternate between the copies, so each commit works on a file the other has just
  // changed.
  TPrefsProcess first({
      [](TPrefsDB& db) { db.SetValue("first", "1", kGlobals, true); },
      [](TPrefsDB& db) { db.SetValue("volume", "3", kCurrent, true); },
      [](TPrefsDB& db) { db.SetValue("late", "first", 1, false); },
  });
  TPrefsProcess second({
      [](TPrefsDB& db) { db.SetValue("second", "2", kGlobals, true); },
      [](TPrefsDB& db) { db.SetValue("music", "4", kCurrent, true); },
      [](TPrefsDB& db) { db.SetValue("later", "second", 2, false); },
  });
  for (int round = 0; round < 3; ++round) {
    // Each Step returns only after that copy's step is done, so the writes never overlap.
    first.Step();
    second.Step();
  }
  // The third steps were not committed; the copies' destructors keep them here.
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_EQ(second.Finish(), 0);

  auto db = Open();
  EXPECT_EQ(db->GetValue("first", "", kGlobals), TString("1"));
  EXPECT_EQ(db->GetValue("second", "", kGlobals), TString("2"));
  // Both copies wrote user 0 through kCurrent, each a different key, and both values survive.
  EXPECT_EQ(db->GetValue("volume", "", 0), TString("3"));
  EXPECT_EQ(db->GetValue("music", "", 0), TString("4"));
  EXPECT_EQ(db->GetValue("late", "", 1), TString("first")) << "kept at the close";
  EXPECT_EQ(db->GetValue("later", "", 2), TString("second"));
  // Both copies used one installation record.
  EXPECT_EQ(StoredInstallKeys().size(), 1u);
  EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

TEST_F(PrefsDBTest, AnotherCopysLongCommitIsWaitedFor) {
  // A writer that holds the file's write lock for a moment does not make
  // this process's commit fail: it waits, then writes.
  auto db = Open();
  // A second connection to the same file, as another copy of the game would have.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once; the store was opened before, so its construction
  // is not held up.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread unlock([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Commits after 300 ms and so releases the lock.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  // This commit has to wait for the lock instead of failing.
  db->SetValue("volume", "5", kGlobals, true);
  unlock.join();
  sqlite3_close(other);
  db.reset();
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("5"));
  EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

TEST_F(PrefsDBTest, WithoutAUsableFolderValuesLastForTheRun) {
  // A regular file, so "plainfile/sub" can never be a folder.
  WriteFile(dir_ / "plainfile", "x");
  // Two unusable folders: a path below a regular file, and the empty path.
  for (const fs::path& folder : {dir_ / "plainfile" / "sub", fs::path()}) {
    SCOPED_TRACE(folder);
    UseUserFolder(folder);
    auto db = Open();
    EXPECT_FALSE(db->KeepsChanges());
    // Even in memory, "curuser" selects user 1.
    db->SetInt("curuser", 1, kGlobals, true);
    db->SetValue("volume", "6", kCurrent, true);
    EXPECT_EQ(db->GetValue("volume", "", 1), TString("6"));
    // The kCurrent write created users 0 and 1.
    EXPECT_EQ(db->GetUserCount(), 2);
  }
  EXPECT_NE(LogText().find("preferences last for this run only"), std::string::npos);
}

// A disk that fills up between commits: the commit that finds no room is
// reported, its values stay in memory, and the first commit after room came
// back writes them.
TEST_F(PrefsDBTest, ACommitOnAFullDiskIsReportedAndItsValuesWaitForRoom) {
  fs::create_directories(dir_ / "disk");
  // A file system of one megabyte mounted at the folder; mounting it needs privileges.
  TSmallDisk disk(dir_ / "disk", "1m");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "mounting a small file system needs root: " << std::strerror(errno);
  }
  UseUserFolder(dir_ / "disk");
  auto db = Open();
  db->SetValue("volume", "1", kGlobals, true);
  // The first commit found room.
  EXPECT_FALSE(db->SaveFailed());

  ASSERT_TRUE(disk.Fill());
  db->SetValue("volume", "2", kGlobals, true);
  // The flag is set by the commit that found the disk full.
  EXPECT_TRUE(db->SaveFailed());
  // The value still reads from memory.
  EXPECT_EQ(db->GetValue("volume", "", kGlobals), TString("2"));
  EXPECT_NE(LogText().find("disk is full"), std::string::npos) << LogText();

  disk.Empty();
  // This commit writes both "volume" and "music".
  db->SetValue("music", "3", kGlobals, true);
  EXPECT_TRUE(db->SaveFailed()) << "told once is enough: the flag stays";
  db.reset();
  auto reopened = Open();
  EXPECT_EQ(reopened->GetValue("volume", "", kGlobals), TString("2"));
  EXPECT_EQ(reopened->GetValue("music", "", kGlobals), TString("3"));
  // The flag belongs to one store and starts cleared.
  EXPECT_FALSE(reopened->SaveFailed());
}

TEST_F(PrefsDBTest, TheFileIsReadableByItsOwnerOnly) {
  Open()->SetValue("volume", "1", kGlobals, true);
  struct stat info {};
  ASSERT_EQ(stat(DatabasePath().c_str(), &info), 0);
  // Only the owner may read or write a newly created file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A wider mode set behind the store's back.
  ASSERT_EQ(chmod(DatabasePath().c_str(), 0644), 0);
  // The file still opens with the wider mode.
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("1"));
  ASSERT_EQ(stat(DatabasePath().c_str(), &info), 0);
  // Opening narrows the mode back to 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A link planted at the store's name is not followed: its target, an
// existing file or a missing path, is left as it is, the log says why, and
// the run goes on as with a store that cannot be opened.
TEST_F(PrefsDBTest, ALinkAtTheStoresNameIsNotFollowed) {
  const fs::path target = dir_ / "elsewhere" / "target.dat";
  fs::create_directories(target.parent_path());
  struct Case {
    const char* label;
    bool targetExists;
  };
  // Both cases must leave the link's target untouched.
  for (const Case c : {Case{"a link to an existing file", true}, Case{"a link to a missing path", false}}) {
    SCOPED_TRACE(c.label);
    // Clears the previous pass; removing a path that does not exist just returns false.
    fs::remove(DatabasePath());
    fs::remove(target);
    if (c.targetExists) {
      WriteFile(target, "someone else's");
      // A mode other than 0600 shows whether the store changed the target's mode.
      ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    }
    // The link occupies the store's file name.
    fs::create_symlink(target, DatabasePath());
    SetLogDirectory(dir_.c_str());
    auto db = Open();
    EXPECT_FALSE(db->KeepsChanges());
    db->SetValue("volume", "6", kGlobals, true);
    EXPECT_EQ(db->GetValue("volume", "", kGlobals), TString("6")) << "the values last for the run";
    db.reset();
    // An existing target keeps its bytes and mode.
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(target), "someone else's");
      struct stat info {};
      ASSERT_EQ(stat(target.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0644u);
    } else {
      // symlink_status does not follow the path, so nothing at all may have been created there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    // The link itself stays in place.
    EXPECT_TRUE(fs::is_symlink(DatabasePath()));
    const std::string log = LogText();
    // The message names the path and says that the link is not followed.
    EXPECT_NE(log.find("ERROR: Preferences database " + DatabasePath().string() + " is a link; it is not followed"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("preferences last for this run only"), std::string::npos) << log;
  }
}

// The folder itself may be reached through a link (a home folder kept on
// another disk): the store opens there and keeps its values.
TEST_F(PrefsDBTest, AFolderReachedThroughALinkServes) {
  fs::create_directories(dir_ / "real");
  // The user folder is a link to a real folder.
  fs::create_symlink(dir_ / "real", dir_ / "linked");
  UseUserFolder(dir_ / "linked");
  Open()->SetValue("volume", "4", kGlobals, true);
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("4"));
  // symlink_status shows a regular file, not a link, inside the real folder.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "real" / "prefsdb.dat")));
  EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

TEST_F(PrefsDBTest, AnEmptyEncryptionKeyIsLoggedAndTheDefaultKeyServes) {
  // The key is empty for both opens, so the same default key must enciphers and deciphers.
  SetConfig("encryptionkey", "");
  Open()->SetValue("volume", "9", kGlobals, true);
  // The missing key is logged once the store is constructed.
  EXPECT_NE(LogText().find("ERROR: No encryption key set before TPrefsDB construction!"), std::string::npos);
  // The value comes back, so the default key serves both for writing and for reading.
  EXPECT_EQ(Open()->GetValue("volume", "", kGlobals), TString("9"));
}

}  // namespace
}  // namespace RE50
