/*
 * Checks the local hiscore client TZtHiscores and its saved file: ranking, one entry per user, the
 * table's size limit, medals, the user's best scores, deleting a user, credentials, and damaged
 * files. HiscoresTest builds on HiscoresFixture's scratch user folder and key. It writes files
 * with SealHiscoreText and reads them back with FileText, so the format is checked against the
 * cipher and CRC directly rather than only through the client. Most tests make a fresh client with
 * Make, which loads the file from disk again between steps. LocalRows reduces the local table to
 * rank, name and score rows for comparison.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/cipher/cipher.h"
#include "core/files/name_map.h"
#include "core/hiscores/hiscore_tables.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "tests/hiscores/hiscores_fixture.h"
#include "tests/support/child_process.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// The log line written when the stored CRC does not match the body. Several tests search the log
// for it, either present or absent.
constexpr const char* kChecksumLine = "HiScores: Checksum did not match! Ignoring saved score data.";

// One row of a table as the screens read it.
struct TRow {
  // Competition ranking: equal scores share a rank and the next score skips ahead, so 900, 800,
  // 800, 700 rank as 1, 2, 2, 4.
  int32_t rank;
  std::string name;
  int32_t score;
  // The defaulted comparison covers all three fields and lets EXPECT_EQ compare whole vectors of
  // rows.
  bool operator==(const TRow&) const = default;
};

// Lets gtest print a row readably when an expectation fails.
std::ostream& operator<<(std::ostream& out, const TRow& row) {
  return out << "{" << row.rank << ", " << row.name << ", " << row.score << "}";
}

std::vector<TRow> LocalRows(const TZtHiscores& hiscores) {
  std::vector<TRow> rows;
  // GetScoreTable(true) gives the number of rows in the local table of the current game mode and
  // is asked again on each pass.
  for (int32_t i = 0; i < hiscores.GetScoreTable(true); ++i) {
    int32_t rank = 0;
    int32_t score = 0;
    TString name;
    bool anonymous = false;
    EXPECT_TRUE(hiscores.GetScoreEntry(true, i, &rank, &name, &anonymous, &score, nullptr));
    EXPECT_TRUE(anonymous) << "local entries are always anonymous";
    rows.push_back({rank, name.CStr(), score});
  }
  return rows;
}

class HiscoresTest : public HiscoresFixture {
 protected:
  // The file written the way the format says, independently of the client:
  // the text and its NUL enciphered, then the enciphered CRC-32 of that.
  void WriteHiscoreFile(const std::string& text) { WriteBytes(FilePath(), SealHiscoreText(text, kKey)); }

  // The deciphered XML text of the file, without its NUL.
  std::string FileText() const {
    const std::string bytes = ReadBytes(FilePath());
    // A file of eight bytes or fewer has no body in front of the trailer, so it reads as empty
    // text.
    if (bytes.size() <= 8) {
      return "";
    }
    TCipher cipher(kKey);
    // The last eight bytes hold the enciphered CRC trailer, and only the body before them is
    // deciphered.
    const int length = static_cast<int>(bytes.size() - 8);
    // The first Decrypt call, with no output buffer, answers the size needed; the second call
    // fills the buffer.
    std::string plain(static_cast<size_t>(cipher.Decrypt(bytes.data(), length, nullptr, 0, false)), '\0');
    cipher.Decrypt(bytes.data(), length, plain.data(), static_cast<int>(plain.size()), false);
    // Building the string from c_str stops at the first NUL, which drops the text's own NUL and
    // any padding after it.
    return std::string(plain.c_str());
  }

};

TEST(HiscoreRankTest, EqualScoresShareARank) {
  const struct {
    std::vector<int32_t> scores;
    std::vector<int32_t> ranks;
  } cases[] = {
      {{900, 800, 800, 700}, {1, 2, 2, 4}},
      {{5, 5, 5}, {1, 1, 1}},
      {{9, 8, 7}, {1, 2, 3}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<THiscoreEntry> entries;
    for (int32_t score : c.scores) {
      THiscoreEntry entry;
      entry.score = score;
      entries.push_back(entry);
    }
    // The scores are given best first; each case checks the ranks assigned in that order, and an
    // empty list stays empty.
    RankEntries(entries);
    std::vector<int32_t> ranks;
    for (const THiscoreEntry& entry : entries) {
      ranks.push_back(entry.rank);
    }
    EXPECT_EQ(ranks, c.ranks);
  }
}

TEST_F(HiscoresTest, ScoresOfSeveralUsersAreRankedAndALaterEqualScoreStandsBelow) {
  auto hiscores = Make();
  const std::vector<std::pair<const char*, int32_t>> logged = {
      {"ann", 800}, {"bob", 900}, {"cid", 700}, {"dee", 800}};
  for (const auto& [user, score] : logged) {
    hiscores->SetOption(TZtHiscores::kOptionUser, user);
    // Without the one-per-user flag, each score adds a row. dee's 800 comes after ann's, so dee
    // stands below ann at the same rank.
    hiscores->LogScore(score, false, "");
  }
  EXPECT_EQ(LocalRows(*hiscores),
            (std::vector<TRow>{{1, "bob", 900}, {2, "ann", 800}, {2, "dee", 800}, {4, "cid", 700}}));
  // Another game mode has a table of its own.
  hiscores->SetOption(TZtHiscores::kOptionGameMode, "timed");
  EXPECT_EQ(hiscores->GetScoreTable(true), 0);
  // Index 0 of an empty table fails, and null output pointers are accepted.
  EXPECT_FALSE(hiscores->GetScoreEntry(true, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(HiscoresTest, OnePerUserKeepsTheBestEntryAndItsIdentity) {
  auto hiscores = Make();
  hiscores->LogScore(500, true, "");
  // Takes the 32 characters after guid=" in the saved text, which is the identity of ann's first
  // entry.
  const std::string firstGuid = FileText().substr(FileText().find("guid=\"") + 6, 32);
  hiscores->LogScore(700, true, "");
  EXPECT_EQ(LocalRows(*hiscores), (std::vector<TRow>{{1, "ann", 700}}));
  // The better score updates the existing entry, which keeps its guid, and its submit flag is
  // reset to 0.
  EXPECT_NE(FileText().find("score=\"700\" submit=\"0\" guid=\"" + firstGuid + "\""), std::string::npos)
      << FileText();

  // Not strictly better: nothing changes, but the file is written again.
  fs::remove(FilePath());
  hiscores->LogScore(700, true, "");
  EXPECT_EQ(LocalRows(*hiscores), (std::vector<TRow>{{1, "ann", 700}}));
  EXPECT_TRUE(fs::exists(FilePath()));

  // Without the flag a user may hold several entries.
  hiscores->LogScore(600, false, "");
  EXPECT_EQ(LocalRows(*hiscores), (std::vector<TRow>{{1, "ann", 700}, {2, "ann", 600}}));
}

TEST_F(HiscoresTest, AFullTableKeepsItsBestFiveHundred) {
  // Without the file: 500 synced saves would only make the test slow.
  auto hiscores = std::make_unique<TZtHiscores>(false);
  hiscores->SetOption(TZtHiscores::kOptionUser, "ann");
  hiscores->SetOption(TZtHiscores::kOptionGameMode, "classic");
  // This loop logs the 500 scores from 1000 down to 501, which fills the table.
  for (int32_t score = 1000; score > 500; --score) {
    hiscores->LogScore(score, false, "");
  }
  ASSERT_EQ(hiscores->GetScoreTable(true), kMaxLocalEntries);
  hiscores->LogScore(100, false, "");
  // 100 is below the lowest row (501), so it is dropped and the table stays as it was.
  EXPECT_EQ(LocalRows(*hiscores).back(), (TRow{500, "ann", 501})) << "a lower score is not recorded";
  // 2000 enters at the top, 501 falls off the bottom, and 502 becomes the last row at rank 500.
  hiscores->LogScore(2000, false, "");
  const std::vector<TRow> rows = LocalRows(*hiscores);
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front(), (TRow{1, "ann", 2000}));
  EXPECT_EQ(rows.back(), (TRow{500, "ann", 502})) << "the lowest entry dropped out";
  // A full table of one user with the flag: the user's best is replaced.
  hiscores->LogScore(3000, true, "");
  EXPECT_EQ(LocalRows(*hiscores).front(), (TRow{1, "ann", 3000}));
  EXPECT_EQ(hiscores->GetScoreTable(true), kMaxLocalEntries);
}

TEST_F(HiscoresTest, MedalsAreEarnedOncePerKind) {
  auto hiscores = Make();
  hiscores->AddMedal("gold", 0, "g1");
  // A repeat keeps the first data (g1). A kind 0 medal counts once per user whatever the mode, so
  // g3 is dropped. Kind 1 counts once per mode, so s3 is kept.
  hiscores->AddMedal("gold", 0, "g2");
  hiscores->AddMedal("speed", 1, "s1");
  hiscores->AddMedal("speed", 1, "s2");
  hiscores->SetOption(TZtHiscores::kOptionGameMode, "timed");
  hiscores->AddMedal("gold", 0, "g3");
  hiscores->AddMedal("speed", 1, "s3");
  EXPECT_EQ(hiscores->CountMedals(), 3);
  EXPECT_EQ(hiscores->CountUnsentMedals(), 3);

  const struct {
    const char* name;
    int32_t kind;
    const char* mode;
    const char* data;
  } expected[] = {{"gold", 0, "classic", "g1"}, {"speed", 1, "classic", "s1"}, {"speed", 1, "timed", "s3"}};
  for (int32_t i = 0; i < 3; ++i) {
    TString name, mode, data;
    int32_t kind = -1;
    ASSERT_TRUE(hiscores->GetMedal(i, &name, &kind, &mode, &data));
    EXPECT_EQ(std::string(name.CStr()), expected[i].name);
    EXPECT_EQ(kind, expected[i].kind);
    EXPECT_EQ(std::string(mode.CStr()), expected[i].mode);
    EXPECT_EQ(std::string(data.CStr()), expected[i].data);
  }
  // Indexes past the end and below zero both fail.
  EXPECT_FALSE(hiscores->GetMedal(3, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(hiscores->GetMedal(-1, nullptr, nullptr, nullptr, nullptr));
  hiscores->SetOption(TZtHiscores::kOptionUser, "bob");
  // Medals belong to a user, and bob has none.
  EXPECT_EQ(hiscores->CountMedals(), 0);
  EXPECT_FALSE(hiscores->GetMedal(0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(HiscoresTest, UserScoreKinds) {
  WriteHiscoreFile(
      "<score name=\"classic\">"
      "<row rank=\"1\" score=\"900\" submit=\"1\" name=\"ann\" gameData=\"a\" />"
      "<row rank=\"2\" score=\"800\" submit=\"0\" name=\"bob\" />"
      "<row rank=\"3\" score=\"700\" submit=\"0\" name=\"ann\" gameData=\"b\" />"
      "</score>");
  auto hiscores = Make();
  const struct {
    const char* user;
    int32_t kind;
    bool found;
    int32_t score;
    int32_t rank;
  } cases[] = {
      {"ann", TZtHiscores::kBestUnsent, true, 700, 3}, {"ann", TZtHiscores::kBestLocal, true, 900, 1},
      {"bob", TZtHiscores::kBestUnsent, true, 800, 2}, {"cid", TZtHiscores::kBestLocal, false, 0, 0},
      {"ann", TZtHiscores::kOnline, false, 0, 0},      {"ann", 3, false, 0, 0},
  };
  for (const auto& c : cases) {
    hiscores->SetOption(TZtHiscores::kOptionUser, c.user);
    int32_t score = 0;
    int32_t rank = 0;
    EXPECT_EQ(hiscores->GetUserScore(c.kind, &score, &rank, nullptr), c.found) << c.user << " " << c.kind;
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(rank, c.rank);
  }
}

TEST_F(HiscoresTest, DeletingAUserRemovesItsEntriesAndMedals) {
  WriteHiscoreFile(
      "<user player=\"ann\" name=\"annie\" pass=\"pw\" />"
      "<score name=\"classic\"><row rank=\"1\" score=\"9\" submit=\"0\" name=\"ann\" /></score>"
      "<score name=\"timed\"><row rank=\"1\" score=\"9\" submit=\"0\" name=\"bob\" />"
      "<row rank=\"2\" score=\"8\" submit=\"0\" name=\"ann\" /><row rank=\"3\" score=\"7\" submit=\"0\" name=\"cid\" />"
      "</score>"
      "<medals user=\"ann\"><medal medalname=\"gold\" type=\"game\" mode=\"\" gameData=\"\" submit=\"0\" /></medals>");
  {
    auto hiscores = Make();
    // Deleting ann removes her rows in every mode and her medals, and saves the file.
    hiscores->DeleteUser("ann");
    EXPECT_EQ(hiscores->GetScoreTable(true), 0);
    EXPECT_EQ(hiscores->CountMedals(), 0);
    EXPECT_TRUE(hiscores->GetUserCredentials(nullptr, nullptr)) << "the remembered account stays";
    hiscores->SetOption(TZtHiscores::kOptionGameMode, "timed");
    EXPECT_EQ(LocalRows(*hiscores), (std::vector<TRow>{{1, "bob", 9}, {2, "cid", 7}}));
  }
  // The classic table is now empty but is still written as an empty element.
  EXPECT_NE(FileText().find("<score name=\"classic\" />"), std::string::npos) << FileText();
  auto reloaded = Make();
  EXPECT_EQ(reloaded->GetScoreTable(true), 0) << "a table without rows is dropped on load";
  // Deleting a user who is not there still saves; this save drops the empty table.
  reloaded->DeleteUser("nobody");
  EXPECT_EQ(FileText().find("<score name=\"classic\" />"), std::string::npos) << "nor written again";
}

TEST_F(HiscoresTest, CredentialsNeverGiveThePassword) {
  WriteHiscoreFile("<user player=\"ann\" name=\"annie\" pass=\"s3cret-pass\" />");
  auto hiscores = Make();
  TString name, password, again;
  ASSERT_TRUE(hiscores->GetUserCredentials(&name, &password));
  EXPECT_EQ(std::string(name.CStr()), "annie");
  // The password returned is not the stored one. It is 32 bytes long and the same on a second
  // call.
  EXPECT_NE(std::string(password.CStr()), "s3cret-pass");
  EXPECT_EQ(password.ByteLength(), 32);
  ASSERT_TRUE(hiscores->GetUserCredentials(nullptr, &again));
  EXPECT_TRUE(again.Equals(password)) << "one stand-in for the run";
  hiscores->SetOption(TZtHiscores::kOptionUser, "bob");
  EXPECT_FALSE(hiscores->GetUserCredentials(&name, &password));
  // Logging a score forces a save and writes log lines. Neither the log nor the rewritten file may
  // contain the stored password's text.
  hiscores->LogScore(1, false, "");
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
  EXPECT_EQ(ReadBytes(FilePath()).find("s3cret"), std::string::npos);
}

TEST_F(HiscoresTest, TheFileRoundTrips) {
  {
    auto hiscores = Make();
    hiscores->LogScore(5, false, "");
    // An empty state for another profile, then names that need escaping.
    hiscores->SetOption(TZtHiscores::kOptionUser, "J\xc3\xb6rg <&\"'>");
    hiscores->SetOption(TZtHiscores::kOptionGameMode, "mode \xe2\x82\xac");
    hiscores->LogScore(42, true, "level=3&x<y");
    hiscores->AddMedal("star", 1, "d");
    hiscores->SetOption(TZtHiscores::kOptionUser, "bob");
    hiscores->AddMedal("moon", 0, "");
  }
  struct stat info {};
  ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds passwords";
  const std::string text = FileText();
  // rfind with position 0 tests for a prefix: the XML declaration, then the classic table with its
  // row indented four spaces.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<score name=\"classic\">\n    <row rank=\"1\" score=\"5\" submit=\"0\" guid=\"",
                       0),
            0u)
      << text;

  auto hiscores = Make("J\xc3\xb6rg <&\"'>", "mode \xe2\x82\xac");
  int32_t score = 0;
  TString data;
  ASSERT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestLocal, &score, nullptr, &data));
  EXPECT_EQ(score, 42);
  EXPECT_EQ(std::string(data.CStr()), "level=3&x<y");
  EXPECT_EQ(hiscores->CountMedals(), 1);
  hiscores->SetOption(TZtHiscores::kOptionUser, "bob");
  EXPECT_EQ(hiscores->CountMedals(), 1) << "both users' medals are restored";
  hiscores->SetOption(TZtHiscores::kOptionGameMode, "classic");
  EXPECT_EQ(hiscores->GetScoreTable(true), 1);
  // Saving what was loaded gives the same text.
  hiscores->DeleteUser("nobody");
  EXPECT_EQ(FileText(), text);
}

TEST_F(HiscoresTest, AnEmptyStateAndBareRowsRoundTrip) {
  // An empty state is saved as the XML declaration alone.
  Make()->DeleteUser("nobody");
  EXPECT_EQ(FileText(), "<?xml version=\"1.0\"?>\n");
  EXPECT_EQ(Make()->GetScoreTable(true), 0);

  WriteHiscoreFile("<score name=\"classic\"><row rank=\"1\" score=\"3\" submit=\"0\" /></score>");
  Make()->DeleteUser("nobody");
  // A row with no name or guid is written back as it was, without a guid added.
  EXPECT_NE(FileText().find("<row rank=\"1\" score=\"3\" submit=\"0\" />"), std::string::npos) << FileText();
  EXPECT_EQ(LocalRows(*Make()), (std::vector<TRow>{{1, "", 3}}));
  EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

TEST_F(HiscoresTest, WithoutTheFileFlagNothingIsWrittenNorMoved) {
  {
    TZtHiscores hiscores(false);
    hiscores.SetOption(TZtHiscores::kOptionGameMode, "classic");
    hiscores.LogScore(1, false, "");
  }
  EXPECT_FALSE(fs::exists(FilePath()));
  // A client without the file flag reads nothing, so even a garbage file is neither moved nor
  // renamed.
  WriteBytes(FilePath(), std::string(64, 'x'));
  TZtHiscores reader(false);
  EXPECT_TRUE(fs::exists(FilePath())) << "an unreadable file stays where it is";
  EXPECT_FALSE(fs::exists(UserFolder() / "hiscore.dat.bad"));
}

TEST_F(HiscoresTest, AMissingKeyIsLogged) {
  // With an empty key, the error is logged at construction, yet a score logged then still loads in
  // the next client.
  SetConfig("encryptionkey", "");
  Make()->LogScore(1, false, "");
  EXPECT_NE(Log().find("ERROR: No encryption key set before TZtHiscores construction!"), std::string::npos);
  EXPECT_EQ(LocalRows(*Make()), (std::vector<TRow>{{1, "ann", 1}})) << "the file still round-trips";
}

// A file the client cannot take is kept aside byte for byte; the next save
// starts a new one and never overwrites it.
TEST_F(HiscoresTest, AnUnreadableFileIsKeptAside) {
  std::string deep;
  // 100000 nested open tags, far deeper than the nesting limit allows.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* logLine;
  } cases[] = {
      {"one flipped byte",
       [&] {
         Make()->LogScore(7, false, "");
         std::string bytes = ReadBytes(FilePath());
         // Flipping one bit of the body makes the stored CRC disagree with it.
         bytes[5] ^= 0x01;
         WriteBytes(FilePath(), bytes);
       },
       kChecksumLine},
      {"a cut trailer",
       [&] {
         Make()->LogScore(7, false, "");
         std::string bytes = ReadBytes(FilePath());
         // Cutting three bytes off the end damages the trailer, which gives the same checksum
         // failure.
         WriteBytes(FilePath(), bytes.substr(0, bytes.size() - 3));
       },
       kChecksumLine},
      {"nesting past the limit", [&] { WriteHiscoreFile(deep); },
       "HiScores: the saved score data is nested too deeply. Ignoring saved score data."},
      {"a quoted '>' hiding nesting", [&] { WriteHiscoreFile("<a x=\"/>\"><b><c><d><e><f><g><h><i><j>"); },
       "HiScores: the saved score data is nested too deeply. Ignoring saved score data."},
      {"attributes behind a quoted pseudo-element",
       [&] {
         // The row's forty attributes come after a quote opened in a malformed tag, and they must
         // still be counted against the 32-attribute limit.
         std::string row = "<\" > <row rank=1";
         for (int i = 0; i < 40; ++i) row += " a" + std::to_string(i) + "=1";
         WriteHiscoreFile("<score name=\"classic\">" + row + "/> \"></score>");
       },
       "HiScores: the saved score data has an element of more than 32 attributes. Ignoring saved score data."},
      {"a file too large to be ours", [&] { fs::resize_file((WriteBytes(FilePath(), "x"), FilePath()), 33 << 20); },
       "HiScores: the saved score file is larger than 33554432 bytes. Ignoring saved score data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must produce its own .bad file, so the previous one is removed first.
    fs::remove(UserFolder() / "hiscore.dat.bad");
    c.make();
    // The damaged bytes are kept so the renamed file can be compared with them.
    const std::string bad = ReadBytes(FilePath());
    auto hiscores = Make();
    EXPECT_EQ(hiscores->GetScoreTable(true), 0);
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    // The new client moved the damaged file aside instead of leaving it in place.
    EXPECT_FALSE(fs::exists(FilePath()));
    // Compared as a whole; a difference is not printed (it may be 33 MiB).
    EXPECT_TRUE(ReadBytes(UserFolder() / "hiscore.dat.bad") == bad);
    // This save writes a new hiscore.dat and must leave the .bad file untouched.
    hiscores->LogScore(1, false, "");
    EXPECT_TRUE(ReadBytes(UserFolder() / "hiscore.dat.bad") == bad);
    EXPECT_EQ(LocalRows(*Make()), (std::vector<TRow>{{1, "ann", 1}}));
    // The next case starts without a hiscore file.
    fs::remove(FilePath());
  }
  EXPECT_TRUE(fs::exists(UserFolder() / "hiscore.dat.bad"));
}

// A file sealed with the key whose text ends inside a UTF-8 character (a
// four-byte lead byte as the last byte before the text's NUL, with no cipher
// padding after it): what comes before is read, and nothing past the buffer.
TEST_F(HiscoresTest, TextEndingInsideACharacterIsReadWithinItsBuffer) {
  Make()->LogScore(5, false, "");
  std::string text = FileText() + "<a>";
  while ((text.size() + 2) % 8 != 0) text += 'x';
  text += '\xF0';
  ASSERT_EQ((text.size() + 1) % 8, 0u) << "the text and its NUL fill the cipher's blocks";
  WriteHiscoreFile(text);
  // The rows before the trailing junk still load.
  EXPECT_EQ(LocalRows(*Make()), (std::vector<TRow>{{1, "ann", 5}}));
}

TEST_F(HiscoresTest, ASecondBadFileDoesNotReplaceTheFirst) {
  // A second damaged file goes to .bad2 because .bad is already taken.
  for (const char* name : {"hiscore.dat.bad", "hiscore.dat.bad2"}) {
    WriteBytes(FilePath(), std::string(64, 'x'));
    // Constructing the client is enough to move the file aside.
    Make();
    EXPECT_TRUE(fs::exists(UserFolder() / name)) << name;
  }
}

// A child saves in a loop and is killed at whatever point it reached: the
// file it leaves is the old one or the new one, and it loads.
TEST_F(HiscoresTest, AKillDuringSavesLeavesAFileThatLoads) {
  // The child saves in an endless loop and writes to signalFd after score 20, which tells the
  // parent it may kill the child at any later point.
  RunChildAndKill([this](int signalFd) {
    auto hiscores = Make();
    for (int32_t score = 1;; ++score) {
      hiscores->LogScore(score, false, "");
      if (score == 20) (void)!write(signalFd, "k", 1);
    }
  });
  auto hiscores = Make();
  // At least the save that held score 20 finished before the signal, so at least 20 rows load.
  EXPECT_GE(hiscores->GetScoreTable(true), 20);
  EXPECT_EQ(Log().find(kChecksumLine), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(UserFolder() / "hiscore.dat.bad"));
}

// A save that cannot replace the file (here a folder stands in its place)
// is reported, so that the player can be told; the scores stay in memory.
TEST_F(HiscoresTest, ASaveThatFailsIsReportedAndTheScoresStay) {
  auto hiscores = Make();
  hiscores->LogScore(10, false, "");
  // A successful save leaves the failure flag clear.
  EXPECT_FALSE(hiscores->SaveFailed());
  fs::remove(FilePath());
  // A folder at the file's path stops the save from replacing the file.
  fs::create_directories(FilePath() / "in the way");
  hiscores->LogScore(20, false, "");
  EXPECT_TRUE(hiscores->SaveFailed());
  // Both scores stay in memory even though the last save failed.
  EXPECT_EQ(LocalRows(*hiscores), (std::vector<TRow>{{1, "ann", 20}, {2, "ann", 10}}));
}

}  // namespace
}  // namespace RE50
