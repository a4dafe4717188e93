// The metrics handler and its record file, on engine time moved by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/gamestate/scoutlook_handler.h"
#include "core/log/log.h"
#include "core/services/manual_timer.h"
#include "core/settings/settings.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

using Lines = std::vector<std::string>;
// Engine time is in milliseconds, so 30 minutes of it appear as 1800 seconds in a record.
constexpr uint32_t kMinute = 60000;

// Each test gets a player folder beside the module log, and SetLogDirectory points the log at that
// folder as well.
class MetricsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = std::filesystem::path(ModuleLogPath()).parent_path() / "player";
    std::filesystem::create_directories(folder_);
    SetLogDirectory(folder_.c_str());
  }

  // A handler told the player's folder, as the engine tells it at start-up.
  std::unique_ptr<TScoutlookHandler> Start() {
    auto handler = std::make_unique<TScoutlookHandler>();
    // Until this event the handler has no folder and writes neither records nor play time; a later
    // folder is ignored and logged.
    handler->HandleEvent("userdatadir", folder_.c_str());
    return handler;
  }

  // Sends the lines; answers which were taken ("1") or not ("0").
  static std::string Send(TGameStateHandler& handler, const std::vector<std::pair<std::string, std::string>>& lines) {
    // One character per line, in order: "101" means the first and third lines were taken.
    std::string taken;
    for (const auto& [key, value] : lines) {
      taken += handler.HandleEvent(key.c_str(), value.c_str()) ? "1" : "0";
    }
    return taken;
  }

  // The records, with each line's date and time replaced by "<when>".
  Lines Records(const std::string& file = "metrics.txt") const {
    const std::string text = ReadFile(folder_ / file);
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      // The lazy name group stops at the first comma that begins a day.month.year,hh:mm:ss pair,
      // so "LevelDone,<date>,<time>,3" becomes "LevelDone,<when>,3".
      static const std::regex when(R"(^([^\r]*?),\d\d\.\d\d\.\d\d\d\d,\d\d:\d\d:\d\d,)");
      lines.push_back(std::regex_replace(text.substr(start, end - start), when, "$1,<when>,"));
    }
    // A trailing record without CR LF would leave start short of the text's end.
    EXPECT_EQ(start, text.size()) << "every record ends in CR LF";
    return lines;
  }

  void WritePlayTime(uint32_t milliseconds) const {
    // Stored low byte first: 45 minutes, which is 2,700,000 ms or 0x002932E0, is written as E0 32
    // 29 00.
    const unsigned char bytes[4] = {static_cast<unsigned char>(milliseconds),
                                    static_cast<unsigned char>(milliseconds >> 8),
                                    static_cast<unsigned char>(milliseconds >> 16),
                                    static_cast<unsigned char>(milliseconds >> 24)};
    WriteFile(folder_ / "time.dat", std::string(reinterpret_cast<const char*>(bytes), 4));
  }

  // The file must be exactly four bytes long; they are read back in the order WritePlayTime writes
  // them.
  uint32_t ReadPlayTime() const {
    const std::string bytes = ReadFile(folder_ / "time.dat");
    EXPECT_EQ(bytes.size(), 4u);
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
      value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
  }

  std::filesystem::path folder_;
};

TEST_F(MetricsTest, AStatusBlockIsWrittenAtItsEnd) {
  // The handler starts at engine time 1000, and the status record comes 3500 ms later, so it shows
  // 3, the whole seconds since the start.
  TManualTimer timer(1000);
  auto handler = Start();
  EXPECT_EQ(Send(*handler, {{"score", "120"}, {"end-level", "x"}}), "00") << "an end line outside a block is a state";
  timer.Advance(3500);
  // Every line inside a block is taken, unknown keys and a nested begin-session included;
  // add-state score gives 120 unquoted, end-level gives "x", and a state never set gives an empty
  // quoted field.
  EXPECT_EQ(Send(*handler, {{"begin-status", "LevelDone"},
                            {"add-value", "v1.0"},
                            {"add-state", "score"},
                            {"add-state", "end-level"},
                            {"add-state", "never"},
                            {"unknown", "ignored but taken"},
                            {"begin-session", "no nesting"},
                            {"end-status", ""}}),
            "11111111");
  EXPECT_EQ(Records(), (Lines{"LevelDone,<when>,3,\"v1.0\",120,\"x\",\"\""}));
  // ParseState is back to 0 once the block ends.
  EXPECT_EQ(handler->ParseState(), 0);
}

TEST_F(MetricsTest, SessionBlocksOfOneNameMergeAndAreWrittenAtShutdown) {
  TManualTimer timer(0);
  auto handler = Start();
  // Both SessionData blocks go into one record, with their values in the order sent, and nothing
  // is written before Shutdown.
  Send(*handler, {{"begin-session", "SessionData"}, {"add-value", "1"}, {"end-session", ""},
                  {"begin-session", "Another"}, {"add-value", "a"}, {"end-session", ""},
                  {"begin-session", "SessionData"}, {"add-value", "2"}, {"end-session", ""}});
  EXPECT_TRUE(Records().empty());
  handler->Shutdown();
  // In name order.
  EXPECT_EQ(Records(), (Lines{"Another,<when>,0,\"a\"", "SessionData,<when>,0,1,2"}));
}

TEST_F(MetricsTest, ElapsedBlocksFollowThePlayTimeOfAllRuns) {
  struct TCase {
    uint32_t earlierMinutes;
    uint32_t firstWait;   // minutes of this run before an event
    bool writtenThen;
    uint32_t secondWait;  // more minutes, then another event
    bool writtenAtLast;
  };
  // A block is due when earlier play time plus this run reaches 30 minutes. With 20 earlier, the
  // tick at 29 is short and the later poll at 30 writes the block; with 29, the tick at 30 writes
  // it; with 45 it is never written.
  const std::vector<TCase> cases = {
      {45, 0, false, 60, false},  // already behind the player: skipped whole
      {20, 9, false, 1, true},    // due once earlier + this run reach 30
      {29, 1, true, 0, true},
  };
  for (const TCase& test : cases) {
    std::filesystem::remove(folder_ / "metrics.txt");
    // The play time of earlier runs, which the handler reads from time.dat.
    WritePlayTime(test.earlierMinutes * kMinute);
    TManualTimer timer(0);
    auto handler = Start();
    EXPECT_EQ(Send(*handler, {{"begin-elapsed 30", "Thirty"}, {"add-value", "v"}, {"end-elapsed", ""}}), "111");
    timer.Advance(test.firstWait * kMinute);
    handler->HandleEvent("tick", "1");
    EXPECT_EQ(Records().size(), test.writtenThen ? 1u : 0u) << test.earlierMinutes;
    timer.Advance(test.secondWait * kMinute);
    // A poll counts like an event for due blocks; the record's 1800 is the total play time of 30
    // minutes, in seconds.
    EXPECT_FALSE(handler->QueryMuteGame());
    // Written once, at the first poll or event at or after 30 minutes.
    EXPECT_EQ(Records(), test.writtenAtLast ? Lines{"Thirty,<when>,1800,\"v\""} : Lines{}) << test.earlierMinutes;
  }
}

TEST_F(MetricsTest, ElapsedBlocksWithoutPositiveMinutesAreReportedAndSkipped) {
  TManualTimer timer(0);
  auto handler = Start();
  // Zero, negative and missing minutes each give one error record at once, while the block's lines
  // are still taken and ParseState returns to 0.
  for (const char* key : {"begin-elapsed 0", "begin-elapsed -5", "begin-elapsed"}) {
    EXPECT_EQ(Send(*handler, {{key, "Bad"}, {"add-value", "lost"}, {"end-elapsed", ""}}), "111") << key;
    EXPECT_EQ(handler->ParseState(), 0) << key;
  }
  // A good block afterwards is unaffected, and no stale block collected
  // the lost lines.
  Send(*handler, {{"begin-elapsed 1", "One"}, {"add-value", "kept"}, {"end-elapsed", ""}});
  timer.Advance(kMinute);
  handler->HandleEvent("tick", "1");
  // The good block is written at the tick one minute in, with 60 seconds, after the three error
  // records.
  EXPECT_EQ(Records(), (Lines{"TScoutlookHandlerError,<when>,0,\"Incorrect time value in: begin-elapsed 0\"",
                              "TScoutlookHandlerError,<when>,0,\"Incorrect time value in: begin-elapsed -5\"",
                              "TScoutlookHandlerError,<when>,0,\"Incorrect time value in: begin-elapsed\"",
                              "One,<when>,60,\"kept\""}));
}

TEST_F(MetricsTest, AnElapsedBlockDueWhileItIsDefinedIsWrittenWhole) {
  TManualTimer timer(0);
  auto handler = Start();
  timer.Advance(2 * kMinute);
  // "end-" closes the block as well; the block is already due (2 minutes against 1) but is written
  // only at the next event.
  EXPECT_EQ(Send(*handler, {{"begin-elapsed 1", "Late"}, {"add-value", "a"}, {"add-value", "b"}, {"end-", ""}}),
            "1111");
  EXPECT_TRUE(Records().empty());
  handler->HandleEvent("tick", "1");
  EXPECT_EQ(Records(), (Lines{"Late,<when>,120,\"a\",\"b\""}));
}

TEST_F(MetricsTest, ElapsedBlocksWaitUntilTheFolderIsKnown) {
  TManualTimer timer(0);
  TScoutlookHandler handler;
  // The level and the block are both kept before the folder is known.
  Send(handler, {{"level", "3"}, {"begin-elapsed 1", "Early"}, {"add-state", "level"}, {"end-elapsed", ""}});
  timer.Advance(2 * kMinute);
  handler.HandleEvent("tick", "1");
  handler.HandleEvent("userdatadir", folder_.c_str());
  // Learning the folder writes nothing by itself; the due block waits for the next event, then
  // shows 120 seconds and level 3.
  EXPECT_TRUE(Records().empty());
  handler.HandleEvent("tick", "2");
  EXPECT_EQ(Records(), (Lines{"Early,<when>,120,3"}));
}

TEST_F(MetricsTest, EveryStateIsAStopwatch) {
  TManualTimer timer(0);
  auto handler = Start();
  // QueryState answers "elapsed-time <name>" with that stopwatch's milliseconds right-aligned in
  // 12 characters, and gives any other key the answer passed in.
  auto reading = [&](const char* name) {
    return std::string(handler->QueryState((std::string("elapsed-time ") + name).c_str(), "stored"));
  };
  // Started at engine time 0, which once read as "stopped".
  handler->HandleEvent("SessionTime", "1");
  timer.Advance(2500);
  handler->HandleEvent("SessionTime", "0");
  timer.Advance(4000);
  EXPECT_EQ(reading("SessionTime"), "        2500");
  // add-timer records whole seconds: at 6500 ms the line holds 6, SessionTime's 2500 ms appears as
  // 2, and an unknown timer as 0.
  Send(*handler, {{"begin-status", "Timer"}, {"add-timer", "SessionTime"}, {"add-timer", "Never"}, {"end-", ""}});
  handler->HandleEvent("SessionTime", "1");
  timer.Advance(1000);
  EXPECT_EQ(reading("SessionTime"), "        3500") << "resumed from its reading";
  handler->HandleEvent("SessionTime", "yes");
  EXPECT_EQ(reading("SessionTime"), "        3500") << "a running one goes on";
  // "restart now" starts the stopwatch over from zero, so 500 ms later it reads 500.
  handler->HandleEvent("SessionTime", "restart now");
  timer.Advance(500);
  EXPECT_EQ(reading("SessionTime"), "         500");
  // Setting elapsed-time directly stores the value and leaves the stopwatch stopped.
  handler->HandleEvent("elapsed-time SessionTime", "90000");
  timer.Advance(500);
  EXPECT_EQ(reading("SessionTime"), "       90000") << "set by hand, stopped";
  EXPECT_EQ(reading("Fresh"), "           0");
  EXPECT_STREQ(handler->QueryState("level", "stored"), "stored");
  EXPECT_EQ(Records(), (Lines{"Timer,<when>,6,2,0"}));
}

TEST_F(MetricsTest, StopwatchesAndPlayTimeSurviveTheTimersLimits) {
  // 0xFFFFFF00 leaves room for only 255 more milliseconds before the play time would pass 32 bits.
  WritePlayTime(0xFFFFFF00u);
  TManualTimer timer(0);
  {
    auto handler = Start();
    handler->HandleEvent("Long", "1");
    // Past 2^31 ms (24.8 days) and past the 32-bit timer's wrap, read on
    // the way as the game's events would.
    for (int i = 0; i < 5; ++i) {
      // Five steps of 2^30 ms reach 5368709120 ms, the reading expected below.
      timer.Advance(1u << 30);
      handler->HandleEvent("tick", "1");
    }
    EXPECT_EQ(std::string(handler->QueryState("elapsed-time Long", "")), "  5368709120");
  }
  // Leaving the scope destroys the handler, which saves the play time clamped at 0xFFFFFFFF.
  EXPECT_EQ(ReadPlayTime(), 0xFFFFFFFFu) << "held at the top, not wrapped";

  // The next run reads it back and adds to it no further.
  auto again = Start();
  // A second handler, once destroyed, saves the clamped value unchanged.
  again.reset();
  EXPECT_EQ(ReadPlayTime(), 0xFFFFFFFFu);
}

TEST_F(MetricsTest, PlayTimeGrowsOverRuns) {
  // Each run's 1500 ms is added to the saved total, giving 1500 after the first run and 3000 after
  // the second; the timer's start at 500 does not count.
  TManualTimer timer(500);
  for (uint32_t run = 1; run <= 2; ++run) {
    auto handler = Start();
    timer.Advance(1500);
    handler.reset();
    EXPECT_EQ(ReadPlayTime(), run * 1500);
  }
}

TEST_F(MetricsTest, OnlyTheFirstFolderAndSingleFileNamesAreTaken) {
  TManualTimer timer(0);
  auto handler = Start();
  const std::string folder = folder_.string();
  // A second folder is refused and logged, and DataFolder keeps the first.
  handler->HandleEvent("userdatadir", "/tmp");
  EXPECT_EQ(std::string(handler->RecordFile().DataFolder().CStr()), folder);
  struct TCase {
    const char* name;
    const char* path;  // the output path after it ("" = unchanged)
  };
  // Only a bare .txt or .csv name in any letter case, with at most a leading slash, is accepted.
  // Paths, backslashes, an empty stem and the player's or engine's own files are refused and keep
  // the previous output.
  const std::vector<TCase> cases = {
      {"stats.txt", "/stats.txt"}, {"/other.csv", "/other.csv"}, {"../escape.txt", ""}, {"a/b.txt", ""},
      {"..", ""},                  {"/", ""},                    {"", ""},              {"a\\b", ""},
      // The player's and the engine's own files, and anything but text.
      {"hiscore.dat", ""},         {"prefsdb.dat", ""},          {"/time.dat", ""},     {"LogFile.txt", ""},
      {"hiscoreserver.txt", ""},   {"flashvolume.xml", ""},      {".txt", ""},          {"Stats.CSV", "/Stats.CSV"},
  };
  std::string expected = folder + "/metrics.txt";
  for (const TCase& test : cases) {
    // outputfile is never taken, so later handlers still hear it.
    EXPECT_FALSE(handler->HandleEvent("outputfile", test.name));
    if (*test.path != '\0') {
      expected = folder + test.path;
    }
    EXPECT_EQ(std::string(handler->RecordFile().OutputPath().CStr()), expected) << test.name;
  }
  const Lines log = LogMessages();
  EXPECT_GE(IndexOfPrefix(log, "ERROR: metrics: a later \"userdatadir\" (/tmp) is ignored"), 0);
  EXPECT_GE(IndexOfPrefix(log, "ERROR: metrics: \"outputfile\" must be one .txt or .csv file name of its own, not ../escape.txt"), 0);
  // The play-time file stays in the first folder whatever the output name.
  EXPECT_EQ(std::string(handler->RecordFile().PlayTimePath().CStr()), folder + "/time.dat");
}

TEST_F(MetricsTest, WithoutAFolderNothingIsWrittenAnywhere) {
  TManualTimer timer(0);
  {
    TScoutlookHandler handler;
    handler.HandleEvent("outputfile", "stray-metrics.txt");
    Send(handler, {{"begin-status", "S"}, {"end-status", ""}});
    // With no folder the output path stays empty even after an outputfile name.
    EXPECT_TRUE(handler.RecordFile().OutputPath().IsEmpty());
  }
  // Neither the records nor the play time fall back to the root folder.
  EXPECT_FALSE(std::filesystem::exists("/stray-metrics.txt"));
  EXPECT_FALSE(std::filesystem::exists("/time.dat"));
}

TEST_F(MetricsTest, FieldsAreQuotedUnlessTheyBeginWithADigit) {
  // Quotes are always doubled. A field stays bare only if it starts with a digit and holds no
  // comma, CR or LF, so "-5" and the empty string are quoted.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"125", "125"},         {"12,5", "\"12,5\""}, {"1\"2", "1\"\"2"},         {"", "\"\""},
      {"abc", "\"abc\""},     {"-5", "\"-5\""},     {"1\n2", "\"1\n2\""},       {"3\r", "\"3\r\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
  };
  for (const auto& [value, field] : cases) {
    EXPECT_EQ(std::string(CsvField(value.c_str()).CStr()), field) << value;
  }
  std::tm when{};
  // tm_mon counts from 0 and tm_year from 1900, as the day.month.year in the expected line shows.
  when.tm_mday = 5;
  when.tm_mon = 2;
  when.tm_year = 126;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  // The record name and the seconds go out as given; only the values pass through CsvField.
  EXPECT_EQ(std::string(CsvRecordLine("A,b\"c", {}, when, 42).CStr()), "A,b\"c,05.03.2026,07:08:09,42\r\n");
  EXPECT_EQ(std::string(CsvRecordLine("R", {"x", "7"}, when, 0).CStr()), "R,05.03.2026,07:08:09,0,\"x\",7\r\n");
}

TEST_F(MetricsTest, AnOutputThatCannotBeWrittenIsAbsorbed) {
  TManualTimer timer(0);
  // A folder where the file should be: refused even to root.
  std::filesystem::create_directories(folder_ / "metrics.txt");
  auto handler = Start();
  EXPECT_EQ(Send(*handler, {{"begin-status", "A"}, {"end-status", ""}, {"begin-status", "B"}, {"end-status", ""}}),
            "1111");
  const Lines log = LogMessages();
  const std::string line = "ERROR: metrics record not written to " + folder_.string() + "/metrics.txt";
  const int first = IndexOfPrefix(log, line);
  EXPECT_GE(first, 0);
  // Two failed records produce a single log line.
  EXPECT_EQ(IndexOfPrefix(Lines(log.begin() + first + 1, log.end()), line), -1) << "logged once";
  // The handler goes on working.
  handler->HandleEvent("outputfile", "other.txt");
  Send(*handler, {{"begin-status", "C"}, {"end-status", ""}});
  EXPECT_EQ(Records("other.txt"), (Lines{"C,<when>,0"}));
}

// A link planted at the output's name is not followed: its target, present
// or missing, is left as it is, the log says why, and the handler goes on.
TEST_F(MetricsTest, ALinkAtTheOutputsNameIsNotFollowed) {
  namespace fs = std::filesystem;
  // The target lies outside the player folder, so the test can see whether anything reached it.
  const fs::path target = folder_.parent_path() / "elsewhere.txt";
  struct Case {
    const char* label;
    bool targetExists;
  };
  for (const Case c : {Case{"a link to an existing file", true}, Case{"a link to a missing path", false}}) {
    SCOPED_TRACE(c.label);
    fs::remove(folder_ / "metrics.txt");
    fs::remove(folder_ / "other.txt");
    fs::remove(target);
    if (c.targetExists) {
      WriteFile(target, "someone else's\n");
      // These permissions are checked after the run to show that the handler changed nothing on
      // the target.
      fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    fs::create_symlink(target, folder_ / "metrics.txt");
    SetLogDirectory(folder_.c_str());
    TManualTimer timer(0);
    auto handler = Start();
    Send(*handler, {{"begin-status", "A"}, {"end-status", ""}});
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(target), "someone else's\n");
      EXPECT_EQ(fs::status(target).permissions(),
                fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    } else {
      // No file was created at the link's missing target.
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    EXPECT_TRUE(fs::is_symlink(folder_ / "metrics.txt"));
    EXPECT_GE(IndexOf(LogMessages(), "ERROR: metrics record not written to " + folder_.string() +
                                         "/metrics.txt: it is a link, which is not followed"),
              0);
    // After the refusal the handler still writes to a new output name.
    handler->HandleEvent("outputfile", "other.txt");
    Send(*handler, {{"begin-status", "B"}, {"end-status", ""}});
    EXPECT_EQ(Records("other.txt"), (Lines{"B,<when>,0"}));
  }
}

// Only the player may read the records, also in a file made before.
TEST_F(MetricsTest, TheOutputIsThePlayersAlone) {
  namespace fs = std::filesystem;
  WriteFile(folder_ / "older.txt", "");
  // The older file starts out readable by others.
  fs::permissions(folder_ / "older.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  TManualTimer timer(0);
  auto handler = Start();
  Send(*handler, {{"begin-status", "A"}, {"end-status", ""}});
  handler->HandleEvent("outputfile", "older.txt");
  Send(*handler, {{"begin-status", "B"}, {"end-status", ""}});
  for (const char* name : {"metrics.txt", "older.txt"}) {
    // The new file and the reused one both end up readable and writable by the owner only.
    EXPECT_EQ(fs::status(folder_ / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
  EXPECT_EQ(Records("older.txt"), (Lines{"B,<when>,0"}));
}

TEST_F(MetricsTest, TheComputersSpecificationsCloseTheRun) {
  struct TCase {
    std::string specs;
    Lines records;
    bool logged;
  };
  // Each child element of the root gives one field name and its text, and an empty or nested
  // element gives an empty value; <specs/> still writes both records, with no fields.
  const std::vector<TCase> cases = {
      {"<specs><Cpu>x86</Cpu><Ram>8,192</Ram><Empty/><Nested><a>1</a></Nested></specs>",
       {"ComputerSpecFields,<when>,0,\"Cpu\",\"Ram\",\"Empty\",\"Nested\"",
        "ComputerSpecs,<when>,0,\"x86\",\"8,192\",\"\",\"\""},
       false},
      {"<specs/>", {"ComputerSpecFields,<when>,0", "ComputerSpecs,<when>,0"}, false},
      {"", {}, false},
      {"not <xml", {}, true},
  };
  for (const TCase& test : cases) {
    std::filesystem::remove(folder_ / "metrics.txt");
    // The specifications come from the specs config value and are recorded when the handler is
    // destroyed.
    SetConfig("specs", test.specs.c_str());
    TManualTimer timer(0);
    auto handler = Start();
    handler.reset();
    EXPECT_EQ(Records(), test.records) << test.specs;
    EXPECT_EQ(IndexOf(LogMessages(),
                      "ERROR: metrics: the computer specifications are not an XML document; not recorded") >= 0,
              test.logged)
        << test.specs;
    // The handler sets getspecs to the player folder whether or not any specifications were
    // recorded.
    EXPECT_EQ(std::string(GetConfig("getspecs", "").CStr()), folder_.string());
  }
}

}  // namespace
}  // namespace RE50
