/*
 * Checks the engine log end to end. Each line gets a ctime-style time and ": " before the message.
 * Setting the directory again moves the current file to logfile.old.txt. LogOnce writes a
 * condition once and LogRepeatSummary reports its count. An echo callback hears messages without
 * the time. Once the file passes a size limit, it keeps its first part, writes a banner and
 * carries on after it. The fixture points the log at a scratch folder per test and turns it off
 * afterwards; the last tests check the time text under UTC and the error text for DxResult codes.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log/dx_error_text.h"
#include "core/log/log_echo.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// Lines that start at or before kWrapLimit are written where they fall. The first line that would
// start beyond it cuts the file to its first kWrapOffset bytes, appends kBanner and is written
// after the banner.
constexpr size_t kWrapLimit = 102400;
constexpr size_t kWrapOffset = 51200;
// The wrap tests expect these exact bytes at kWrapOffset.
const std::string kBanner = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
// "Sun Dec 13 10:00:00 2026: "
constexpr size_t kPrefixLength = 26;
// Group 1 captures the message after the ctime prefix; the day field allows a leading space, as in
// "Jan  1".
const std::regex kLinePattern(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}: (.*))");

// Reads in binary so the bytes compared are exactly those in the file, line feeds included.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A trailing line feed adds no empty line: "a\nb\n" and "a\nb" both give {"a", "b"}, and empty
// text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each test logs into a fresh folder of its own.
class LogTest : public ::testing::Test {
 protected:
  // The "logs" folder is not made here; the first test checks that SetLogDirectory creates it.
  void SetUp() override {
    m_root = MakeScratchFolder("re50-log");
    ASSERT_FALSE(m_root.empty());
    m_folder = m_root / "logs";
    SetLogDirectory(m_folder.c_str());
  }
  void TearDown() override {
    // Turning the log off first stops later writes from going to a folder that is about to be
    // removed.
    SetLogDirectory("");
    fs::remove_all(m_root);
  }
  fs::path LogFile() const { return m_folder / "logfile.txt"; }
  std::string Contents() const { return ReadFile(LogFile()); }

  fs::path m_root;
  fs::path m_folder;
};

TEST_F(LogTest, TheFirstLineStartsAtOffsetZeroWithTheTimeAndAColon) {
  EXPECT_EQ(GetLogPath(), TString((m_folder / "logfile.txt").c_str()));
  EXPECT_TRUE(fs::is_directory(m_folder));
  LogWrite("Engine started");
  const std::string text = Contents();
  std::smatch match;
  // Requires exactly one line ending in a line feed, with nothing before or after it.
  ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(([^\n]*)\n)")));
  const std::string line = match[1];
  ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << line;
  EXPECT_EQ(match[1], "Engine started");
  // 14 is the length of "Engine started".
  EXPECT_EQ(line.size(), kPrefixLength + 14);
}

TEST_F(LogTest, TheMessageIsWrittenAsItIs) {
  // LogWrite does no formatting, so the % sequences must come through untouched; only LogFormat
  // expands its arguments.
  LogWrite("value %d and 100% done %s");
  LogFormat("ERROR: %s failed with %d", "load", -3);
  const std::vector<std::string> lines = SplitLines(Contents());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(kPrefixLength), "value %d and 100% done %s");
  EXPECT_EQ(lines[1].substr(kPrefixLength), "ERROR: load failed with -3");
}

TEST_F(LogTest, ANewDirectoryKeepsTheOldLogBesideAndStartsAtZero) {
  LogWrite("previous run");
  // Setting the same directory again moves the current log to logfile.old.txt, so no logfile.txt
  // exists until the next write.
  SetLogDirectory(m_folder.c_str());
  EXPECT_FALSE(fs::exists(LogFile()));
  LogWrite("this run");
  const std::vector<std::string> lines = SplitLines(Contents());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(kPrefixLength), "this run");
  const std::vector<std::string> previous = SplitLines(ReadFile(m_folder / "logfile.old.txt"));
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(previous[0].substr(kPrefixLength), "previous run");
}

// Only the one run before is kept: the log before it is replaced, and a
// start without a log of its own leaves the kept one alone.
TEST_F(LogTest, OnlyTheRunBeforeIsKept) {
  const fs::path old = m_folder / "logfile.old.txt";
  LogWrite("first run");
  SetLogDirectory(m_folder.c_str());
  LogWrite("second run");
  SetLogDirectory(m_folder.c_str());
  LogWrite("third run");
  std::vector<std::string> previous = SplitLines(ReadFile(old));
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(previous[0].substr(kPrefixLength), "second run");

  // A run that wrote nothing leaves no log to keep.
  SetLogDirectory(m_folder.c_str());
  // The first call above moved the "third run" log aside; this one finds no log and must leave the
  // old file as it is.
  SetLogDirectory(m_folder.c_str());
  EXPECT_FALSE(fs::exists(LogFile()));
  previous = SplitLines(ReadFile(old));
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_EQ(previous[0].substr(kPrefixLength), "third run");
}

TEST_F(LogTest, ARepeatedConditionIsLoggedOnceAndCountedAtTheEnd) {
  for (int i = 0; i < 150; ++i) {
    LogOnce("Warning: no device");
    if (i == 0) {
      // A condition that came only once gets no summary line.
      LogOnce("ERROR: other");
    }
  }
  // Plain writes are neither held back nor counted, so both copies appear.
  LogWrite("plain");
  LogWrite("plain");
  // The summary line gives the total of 150, including the first one written.
  LogRepeatSummary();
  std::vector<std::string> messages;
  for (const std::string& line : SplitLines(Contents())) {
    messages.push_back(line.substr(kPrefixLength));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Warning: no device", "ERROR: other", "plain", "plain",
                                                "Warning: no device (logged once; it came 150 times)"}));
  // The counts went with the summary, and a new log starts them again.
  LogRepeatSummary();
  // Size 1 shows the second summary wrote nothing, and that the new log wrote the condition again
  // because its count started over.
  SetLogDirectory(m_folder.c_str());
  LogOnce("Warning: no device");
  EXPECT_EQ(SplitLines(Contents()).size(), 1u);
}

// A tool that keeps no log file still hears the messages, each once as
// written, without the time; the file gets them as before.
TEST_F(LogTest, AnEchoHearsEveryMessageWithTheLogFileOnOrOff) {
  std::vector<std::string> heard;
  SetLogEcho([&heard](const TString& message) { heard.push_back(message.CStr()); });
  LogFormat("ERROR: %s failed", "import");
  LogOnce("Warning: once");
  // The repeat is neither written nor echoed.
  LogOnce("Warning: once");
  SetLogDirectory("");
  // With the file off, the echo still hears the message.
  LogWrite("with the file off");
  SetLogEcho(nullptr);
  // Neither the echo nor a file receives this one, so the file holds two lines.
  LogWrite("after the echo ended");
  EXPECT_EQ(heard, (std::vector<std::string>{"ERROR: import failed", "Warning: once", "with the file off"}));
  const std::vector<std::string> lines = SplitLines(Contents());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(kPrefixLength), "ERROR: import failed");
  EXPECT_EQ(lines[1].substr(kPrefixLength), "Warning: once");
}

TEST_F(LogTest, TheMemoryLimitTextSetsTheLimitAndLeavesThePath) {
  const TString path = GetLogPath();
  struct Case {
    const char* text;
    int32_t limit;
  };
  // A missing or empty number after the marker gives a limit of 0.
  const Case cases[] = {{"__MEMORYMAX__=1000", 1000}, {"__MEMORYMAX__=536870912", 536870912},
                        {"__MEMORYMAX__", 0}, {"__MEMORYMAX__=", 0}};
  for (const Case& c : cases) {
    // Text beginning with the marker sets the limit instead of changing the directory.
    SetLogDirectory(c.text);
    EXPECT_EQ(GetLogMemoryLimit(), c.limit) << c.text;
    EXPECT_EQ(GetLogPath(), path) << c.text;
  }
  EXPECT_EQ(GetLogCounter(), 0);
  EXPECT_EQ(GetSecondLogCounter(), 0);
}

TEST_F(LogTest, NoFolderOrAnUnwritableOneDropsLinesSilently) {
  SetLogDirectory("");
  // An empty directory means no path, and writes are dropped.
  EXPECT_EQ(GetLogPath(), TString());
  LogWrite("nowhere");

  // A plain file where the folder should be: neither folder nor log appear.
  const fs::path blocker = m_root / "blocker";
  std::ofstream(blocker) << "x";
  // A folder cannot be made where a plain file stands; the write is dropped and the file is left
  // unchanged.
  SetLogDirectory(blocker.c_str());
  LogWrite("dropped");
  EXPECT_EQ(ReadFile(blocker), "x");
  EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(LogTest, ALineStartingAtTheLimitIsWrittenThereAndTheNextWrapsAfterTheBanner) {
  // Lines of 100 bytes: 26 for the time, 73 of message, the line feed.
  const std::string filler(73, 'a');
  size_t position = 0;
  int count = 0;
  // Lines start at 0, 100, ... 102400, so 1025 lines are written and position ends at 102500.
  while (position <= kWrapLimit) {
    LogWrite(filler.c_str());
    position += 100;
    ++count;
  }
  // The last line started at 102400 and ends beyond it.
  EXPECT_EQ(position, kWrapLimit + 100);
  const std::string before = Contents();
  ASSERT_EQ(before.size(), position);

  // This write starts past the limit, so it wraps: 51200 bytes (512 whole lines) are kept, then
  // the banner, then this line.
  LogWrite("after the wrap");
  const std::string text = Contents();
  EXPECT_EQ(text.substr(0, kWrapOffset), before.substr(0, kWrapOffset));
  EXPECT_EQ(text.substr(kWrapOffset, kBanner.size()), kBanner);
  const std::string rest = text.substr(kWrapOffset + kBanner.size());
  std::smatch match;
  // Exactly one line after the banner means the old lines from 51200 onwards are gone.
  ASSERT_TRUE(std::regex_match(rest, match, std::regex(R"(([^\n]*)\n)"))) << "old lines stayed behind the newest";
  EXPECT_EQ(match[1].str().substr(kPrefixLength), "after the wrap");
  // 15 is "after the wrap" plus its line feed.
  EXPECT_EQ(text.size(), kWrapOffset + kBanner.size() + kPrefixLength + 15);

  // Further lines follow on from there, without another banner until the
  // limit is passed again.
  LogWrite("next");
  const std::string later = Contents();
  // Searching past the first banner finds no second one.
  EXPECT_EQ(later.find(kBanner, kWrapOffset + 1), std::string::npos);
  EXPECT_EQ(later.substr(later.size() - 5), "next\n");
}

TEST_F(LogTest, FourThreadsWritingAcrossAWrapLeaveOnlyWholeLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // The 20000 lines, 41 to 44 bytes each, pass the limit many times, so the file wraps over
        // and over during the run.
        LogFormat("thread %d line %d", t, i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::string text = Contents();
  const size_t longestLine = kPrefixLength + std::string("thread 3 line 4999").size() + 1;
  // The bound allows one banner and one longest line past the limit.
  EXPECT_LE(text.size(), kWrapLimit + kBanner.size() + longestLine);
  ASSERT_GT(text.size(), kWrapOffset + kBanner.size());
  EXPECT_EQ(text.substr(kWrapOffset, kBanner.size()), kBanner);
  // A final line feed shows that no half-written line ends the file.
  ASSERT_EQ(text.back(), '\n');

  const std::regex message(R"(thread ([0-3]) line ([0-9]+))");
  auto checkLines = [&](const std::vector<std::string>& lines, std::map<int, int>& lastLine) {
    for (const std::string& line : lines) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << line;
      const std::string body = match[1];
      ASSERT_TRUE(std::regex_match(body, match, message)) << line;
      const int thread = std::stoi(match[1]);
      const int number = std::stoi(match[2]);
      // Each thread's lines keep their order.
      if (lastLine.count(thread)) {
        EXPECT_GT(number, lastLine[thread]);
      }
      lastLine[thread] = number;
    }
  };
  // The kept first part: whole lines up to the cut at the banner.
  std::vector<std::string> head = SplitLines(text.substr(0, kWrapOffset));
  // The cut at kWrapOffset can fall inside a line, so the last piece of the head may be partial
  // and is dropped.
  head.pop_back();
  std::map<int, int> headOrder;
  checkLines(head, headOrder);
  // After the banner: only whole lines, the newest last.
  const std::vector<std::string> tail = SplitLines(text.substr(kWrapOffset + kBanner.size()));
  std::map<int, int> tailOrder;
  checkLines(tail, tailOrder);
  EXPECT_FALSE(tail.empty());
  bool someThreadFinished = false;
  for (const auto& [thread, last] : tailOrder) someThreadFinished |= last == kLines - 1;
  EXPECT_TRUE(someThreadFinished);
}

TEST(LogTimeTextTest, HasTheCtimeForm) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  // Fixing TZ to UTC makes the texts independent of the machine's zone; the old value is put back
  // afterwards.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t when;
    const char* text;
  };
  const Case cases[] = {
      {0, "Thu Jan  1 00:00:00 1970"},
      {1797156000, "Sun Dec 13 10:00:00 2026"},
      {951782400, "Tue Feb 29 00:00:00 2000"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeText(c.when), TString(c.text)) << c.when;
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(DxErrorTextTest, NamesTheCodeAndDescribesIt) {
  const TString outOfMemory = DXErrorText(DxResult::kOutOfVideoMemory);
  EXPECT_EQ(outOfMemory.FindString("D3DERR_OUTOFVIDEOMEMORY: "), 0);
  // The name plus ": " is 25 characters, so a longer text carries a description after it.
  EXPECT_GT(outOfMemory.Length(), 25);
  EXPECT_EQ(DXErrorText(DxResult::kDeviceLost).FindString("D3DERR_DEVICELOST: "), 0);
  EXPECT_EQ(DXErrorText(DxResult::kFail).FindString("E_FAIL: "), 0);
}

TEST(DxErrorTextTest, DifferentCodesGiveDifferentTexts) {
  // Two neighbouring unknown codes are included, so unknown codes must still give texts that
  // differ.
  const uint32_t codes[] = {DxResult::kOk,           DxResult::kFail,           DxResult::kOutOfMemory,
                            DxResult::kInvalidArg,   DxResult::kOutOfVideoMemory, DxResult::kDriverInternalError,
                            DxResult::kDeviceLost,   DxResult::kDeviceNotReset, DxResult::kNotAvailable,
                            DxResult::kInvalidCall,  0x12345678u,              0x12345679u};
  for (uint32_t a : codes) {
    for (uint32_t b : codes) {
      if (a != b) {
        EXPECT_NE(DXErrorText(a), DXErrorText(b)) << std::hex << a << " " << b;
      }
    }
  }
  // An unknown code's text contains its value in hex; FindString gives a position of 0 or more
  // when the text is found.
  EXPECT_GE(DXErrorText(0x12345678u).FindString("12345678"), 0);
}

}  // namespace
}  // namespace RE50
