#pragma once
#include <cstdint>
#include <ctime>

#include "core/base/engine_string.h"
#include "core/base/format_values.h"

namespace RE50 {

// The engine log: "logfile.txt" in the folder given to SetLogDirectory. Every
// line is "<local time as ctime writes it>: <message>\n". Past 102400 bytes the
// log goes on at 51200 after a wrap-around banner, so the first 50 KB of a run
// stay. Safe to call from any thread.

// With "__MEMORYMAX__=<n>" only records the memory limit n. Otherwise makes the
// folder (one level) when missing, keeps the old log there as
// "logfile.old.txt" (replacing the one before it) and starts a new one at
// offset 0. An empty text turns the log off.
void SetLogDirectory(const TString& text);
TString GetLogPath();
// Appends one line. The message is written as it is ("%" stays "%"). Silent
// when the log is off or the file cannot be written.
void LogWrite(const TString& message);

// Formats the values into the format (FormatValues, core/base/format_values.h)
// and writes the result as one line: LogFormat("ERROR: no file %s", name).
template <typename... Values>
void LogFormat(const TString& format, const Values&... values) {
  LogWrite(FormatValues(format, values...));
}

// For a condition that may come again and again (every sound started without
// a device): the first time writes the message as LogWrite does, later times
// only count. LogRepeatSummary writes, once for each such message that came
// more than once, how often it came; the engine calls it at shutdown. A new
// log (SetLogDirectory) starts the counts again.
void LogOnce(const TString& message);
void LogRepeatSummary();

int32_t GetLogCounter();
int32_t GetSecondLogCounter();
// The limit last given as "__MEMORYMAX__=<n>"; nothing in the engine acts on it.
int32_t GetLogMemoryLimit();

// The time as a log line starts with: "Sun Dec 13 10:00:00 2026" (local time).
TString LogTimeText(std::time_t when);

}  // namespace RE50
