#include "core/log/log.h"
#include "core/log/log_echo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace RE50 {
namespace {

// Past this write position the log goes back to kWrapOffset, so the first
// 50 KB of a run (start-up facts) always stay.
constexpr uint32_t kWrapLimit = 102400;
constexpr uint32_t kWrapOffset = 51200;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
constexpr char kMemoryMaxPrefix[] = "__MEMORYMAX__";
constexpr size_t kMemoryMaxPrefixLength = sizeof kMemoryMaxPrefix - 1;
constexpr char kLogFileName[] = "/logfile.txt";
// The previous run's log, kept so that a player who restarts after a fault
// can still send the log of the run that went wrong.
constexpr char kPreviousLogFileName[] = "/logfile.old.txt";

// The loader, sound and HTTP threads log too, so the writer is serialised:
// lines never interleave and the write position stays consistent.
struct TLogState {
  std::mutex lock;
  std::string path;  // empty: logging is off
  uint32_t writePosition = 0;
  int32_t memoryLimit = 0;
  int32_t memoryInUse = 0;
  int32_t peakMemory = 0;
  // LogOnce's messages with how often each came.
  std::map<std::string, uint64_t> repeats;
  TLogEcho echo;
};

// Never destroyed: the other threads may still log while exit() runs the
// static destructors.
TLogState& LogState() {
  static TLogState& state = *new TLogState;
  return state;
}

bool WriteAll(int fd, const std::string& bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TString LogTimeText(std::time_t when) {
  static constexpr const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
      local.tm_mon > 11) {
    return TString();
  }
  // The C library's ctime form, with English names whatever the locale.
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday], kMonths[local.tm_mon],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
  return TString(text);
}

namespace {

// The engine strings' report of a text they refused to make.
void LogRefusedText(const char* operation, int64_t bytes) {
  LogWrite(TString::Format("ERROR: %s refused a text of %lld bytes (texts stay below 2 GiB)", operation,
                           static_cast<long long>(bytes)));
}

}  // namespace

void SetLogDirectory(const TString& text) {
  TLogState& state = LogState();
  const char* bytes = text.CStr();
  if (std::strncmp(bytes, kMemoryMaxPrefix, kMemoryMaxPrefixLength) == 0) {
    // The number follows "__MEMORYMAX__="; a text that ends before it reads 0.
    const size_t length = std::strlen(bytes);
    const int32_t limit = length > kMemoryMaxPrefixLength ? std::atoi(bytes + kMemoryMaxPrefixLength + 1) : 0;
    std::lock_guard<std::mutex> guard(state.lock);
    state.memoryLimit = limit;
    return;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.writePosition = 0;
  state.repeats.clear();
  if (text.IsEmpty()) {
    state.path.clear();
    return;
  }
  mkdir(bytes, 0755);
  state.path = std::string(bytes) + kLogFileName;
  const std::string previous = std::string(bytes) + kPreviousLogFileName;
  // The rename replaces the log before it. Failing that (no log yet, or a
  // folder that refuses it) the new run still starts on an empty file.
  if (rename(state.path.c_str(), previous.c_str()) != 0) {
    unlink(state.path.c_str());
  }
  SetTextLimitReporter(&LogRefusedText);
}

TString GetLogPath() {
  TLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  return TString(state.path.c_str());
}

void SetLogEcho(TLogEcho echo) {
  TLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.echo = std::move(echo);
}

void LogWrite(const TString& message) {
  TLogState& state = LogState();
  TLogEcho echo;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    echo = state.echo;
  }
  // Outside the lock: an echo that prints may wait on locks of its own.
  if (echo) {
    echo(message);
  }

  std::string line = LogTimeText(std::time(nullptr)).CStr();
  line += ": ";
  line += message.CStr();
  line += '\n';

  std::lock_guard<std::mutex> guard(state.lock);
  if (state.path.empty()) {
    return;
  }
  const int fd = open(state.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return;
  }
  uint32_t position = state.writePosition;
  if (position > kWrapLimit) {
    position = kWrapOffset;
    line.insert(0, kWrapBanner);
  }
  if (WriteAll(fd, line, static_cast<off_t>(position))) {
    state.writePosition = position + static_cast<uint32_t>(line.size());
    // After a wrap the older, longer tail would otherwise stay behind the
    // newest line and read as if it came after it.
    if (ftruncate(fd, static_cast<off_t>(state.writePosition)) != 0) {
      // The line is written; a tail that could not be cut stays as it was.
    }
  }
  close(fd);
}

void LogOnce(const TString& message) {
  {
    TLogState& state = LogState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (++state.repeats[message.CStr()] > 1) {
      return;
    }
  }
  LogWrite(message);
}

void LogRepeatSummary() {
  std::map<std::string, uint64_t> repeats;
  {
    TLogState& state = LogState();
    std::lock_guard<std::mutex> guard(state.lock);
    repeats.swap(state.repeats);
  }
  for (const auto& [message, count] : repeats) {
    if (count > 1) {
      LogWrite(TString::Format("%s (logged once; it came %llu times)", message.c_str(),
                               static_cast<unsigned long long>(count)));
    }
  }
}

int32_t GetLogCounter() {
  TLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.memoryInUse;
}

int32_t GetSecondLogCounter() {
  TLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.peakMemory;
}

int32_t GetLogMemoryLimit() {
  TLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.memoryLimit;
}

}  // namespace RE50
