#include "core/gamestate/metrics_handler.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/files/atomic_file.h"
#include "core/log/log.h"
#include "core/services/engine_services.h"

namespace RE50 {

namespace {

constexpr uint32_t kMillisecondsPerMinute = 60000;
constexpr std::string_view kElapsedTimeKey = "elapsed-time";

bool StartsWith(const TString& text, std::string_view prefix) {
  return std::string_view(text.CStr()).starts_with(prefix);
}

// The stopwatch a key "elapsed-time <name>" names: one separator after the
// word.
TString ElapsedTimeName(const TString& key) {
  return key.Substring(static_cast<int32_t>(kElapsedTimeKey.size()) + 1);
}

// One file name, with at most a leading "/": nothing that climbs or names a
// folder.
bool IsSingleFileName(std::string_view name) {
  if (name.starts_with('/')) {
    name.remove_prefix(1);
  }
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

// Records are appended to the file, so it must be a text file of the
// metrics' own: never one of the player's scores, preferences or the
// engine's other files.
bool IsMetricsFileName(std::string_view name) {
  if (name.starts_with('/')) {
    name.remove_prefix(1);
  }
  const std::string lowered = Lowered(name);
  static constexpr std::string_view kSuffixes[] = {".txt", ".csv"};
  static constexpr std::string_view kEngineFiles[] = {"logfile.txt", "hiscoreserver.txt", "install.txt"};
  const bool textFile = std::any_of(std::begin(kSuffixes), std::end(kSuffixes), [&](std::string_view suffix) {
    return lowered.size() > suffix.size() && lowered.ends_with(suffix);
  });
  return textFile && std::find(std::begin(kEngineFiles), std::end(kEngineFiles), lowered) == std::end(kEngineFiles);
}

}  // namespace

// --- values ---

TString TStatusValue::GetValue(TMetricsRecordFile& file) const {
  const auto found = file.status.find(key);
  return found != file.status.end() ? found->second : TString();
}

TString TElapsedTimeValue::GetValue(TMetricsRecordFile& file) const {
  int64_t milliseconds = 0;
  if (!file.ReadStopwatch(name, milliseconds)) {
    return "0";
  }
  return TString::Format("%lld", static_cast<long long>(milliseconds / 1000));
}

// --- the record file ---

TMetricsRecordFile::TMetricsRecordFile() : lastTimer(GetTimer()) {}

int64_t TMetricsRecordFile::Now() {
  const uint32_t timer = GetTimer();
  // A step back (the timer set back, a portal pause taken off) does not
  // turn back the run's clock.
  const int32_t step = TimeDiff(timer, lastTimer);
  if (step > 0) {
    runTime += step;
  }
  lastTimer = timer;
  return runTime;
}

uint32_t TMetricsRecordFile::TotalPlayTime() {
  const int64_t total = static_cast<int64_t>(storedPlayTime) + Now();
  return total >= 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

bool TMetricsRecordFile::ReadStopwatch(const TString& name, int64_t& milliseconds) {
  const auto found = timers.find(name);
  if (found == timers.end()) {
    return false;
  }
  const TStopwatch& watch = found->second;
  milliseconds = watch.running ? watch.reading + (Now() - watch.start) : watch.reading;
  return true;
}

int64_t TMetricsRecordFile::Stopwatch(const TString& name) {
  int64_t milliseconds = 0;
  if (!ReadStopwatch(name, milliseconds)) {
    timers[name] = TStopwatch();
  }
  return milliseconds;
}

void TMetricsRecordFile::ApplyStopwatchRule(const TString& key, const TString& value) {
  TStopwatch& watch = timers[key];
  if (StartsWith(key, kElapsedTimeKey)) {
    // A reading set by hand: stopped at that many milliseconds.
    TStopwatch& named = timers[ElapsedTimeName(key)];
    named = TStopwatch();
    named.reading = std::max(0, std::atoi(value.CStr()));
    return;
  }
  if (value.Equals("0")) {
    if (watch.running) {
      watch.reading += Now() - watch.start;
      watch.running = false;
    }
  } else if (StartsWith(value, "restart")) {
    watch.running = true;
    watch.reading = 0;
    watch.start = Now();
  } else if (!watch.running) {
    watch.running = true;
    watch.start = Now();
  }
}

void TMetricsRecordFile::SetDataFolder(const TString& folder) {
  dataFolder = folder;
  UpdatePaths();
}

bool TMetricsRecordFile::SetOutputName(const TString& name) {
  if (!IsSingleFileName(name.CStr()) || !IsMetricsFileName(name.CStr())) {
    return false;
  }
  outputName = StartsWith(name, "/") ? name : TString("/") + name;
  UpdatePaths();
  return true;
}

void TMetricsRecordFile::UpdatePaths() {
  // Without a data folder the names would land at the top of the file
  // system: nothing is written then.
  if (dataFolder.IsEmpty()) {
    outputPath = TString();
    playTimePath = TString();
    return;
  }
  outputPath = dataFolder + outputName;
  playTimePath = dataFolder + "/time.dat";
}

void TMetricsRecordFile::ReadPlayTime() {
  if (playTimePath.IsEmpty()) {
    return;
  }
  FILE* in = std::fopen(playTimePath.CStr(), "rb");
  if (in == nullptr) {
    return;
  }
  unsigned char bytes[4];
  if (std::fread(bytes, 1, sizeof(bytes), in) == sizeof(bytes)) {
    storedPlayTime = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  } else {
    LogFormat("ERROR: the play-time file %s is damaged; earlier play is not counted", playTimePath);
  }
  std::fclose(in);
}

void TMetricsRecordFile::WritePlayTime() {
  if (playTimePath.IsEmpty()) {
    return;
  }
  const uint32_t total = TotalPlayTime();
  const unsigned char bytes[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                                  static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 24)};
  WriteFileAtomically(playTimePath.CStr(), bytes, sizeof(bytes));
}

// --- the handler ---

bool TMetricsGameStateHandler::HandleEvent(const char* keyText, const char* valueText) {
  RunDueElapsedBlocks();
  const TString key(keyText);
  const TString value(valueText);
  if (ParseLine(key, value)) {
    return true;
  }
  if (key.Equals("commondatadir")) {
    return false;
  }
  if (key.Equals("userdatadir")) {
    // Scripts may report any state: the folder is the engine's, which comes
    // first.
    if (dataFolderGiven) {
      LogFormat("ERROR: metrics: a later \"userdatadir\" (%s) is ignored", value);
      return false;
    }
    dataFolderGiven = true;
    file.SetDataFolder(value);
    file.ReadPlayTime();
    active = true;
    return false;
  }
  if (key.Equals("outputfile")) {
    if (!file.SetOutputName(value)) {
      LogFormat("ERROR: metrics: \"outputfile\" must be one .txt or .csv file name of its own, not %s; ignored",
                value);
      return false;
    }
    file.ReadPlayTime();
    active = true;
    return false;
  }
  file.ApplyStopwatchRule(key, value);
  file.status[key] = value;
  return false;
}

bool TMetricsGameStateHandler::ParseLine(const TString& key, const TString& value) {
  if (parseState == kOutside) {
    if (key.Equals("begin-status")) {
      pendingStatus = std::make_unique<TStatusBlock>();
      pendingStatus->name = value;
      currentBlock = pendingStatus.get();
      parseState = kStatus;
      return true;
    }
    if (key.Equals("begin-session")) {
      currentBlock = &sessionBlocks[value];
      currentBlock->name = value;
      parseState = kSession;
      return true;
    }
    if (StartsWith(key, "begin-elapsed")) {
      BeginElapsed(key, value);
      return true;
    }
    return false;
  }
  // Inside a block every line is taken, also the ones ignored; blocks do not
  // nest.
  if (StartsWith(key, "end-")) {
    EndBlock();
    return true;
  }
  if (parseState == kSkipping || currentBlock == nullptr) {
    return true;
  }
  if (key.Equals("add-state")) {
    currentBlock->values.push_back(std::make_shared<TStatusValue>(value));
  } else if (key.Equals("add-timer")) {
    currentBlock->values.push_back(std::make_shared<TElapsedTimeValue>(value));
  } else if (key.Equals("add-value")) {
    currentBlock->values.push_back(std::make_shared<TConstValue>(value));
  }
  return true;
}

void TMetricsGameStateHandler::BeginElapsed(const TString& key, const TString& value) {
  // "begin-elapsed <minutes>": one separator after the word.
  const int32_t minutes = key.ToInt(14);
  if (minutes <= 0) {
    // Its lines have nowhere to go: the whole block is passed over.
    ReportError(TString("Incorrect time value in: ") + key);
    parseState = kSkipping;
    currentBlock = nullptr;
    return;
  }
  // Only earlier runs count here: a block defined again after it was written
  // in this run is written again.
  if (file.StoredPlayTime() / kMillisecondsPerMinute < static_cast<uint32_t>(minutes)) {
    currentBlock = &elapsedBlocks[minutes];
    currentBlock->name = value;
    parseState = kElapsed;
  } else {
    parseState = kSkipping;
    currentBlock = nullptr;
  }
}

void TMetricsGameStateHandler::EndBlock() {
  if (parseState == kStatus && pendingStatus) {
    WriteRecord(*pendingStatus, file);
  }
  pendingStatus.reset();
  currentBlock = nullptr;
  parseState = kOutside;
}

void TMetricsGameStateHandler::RunDueElapsedBlocks() {
  // Every event, query and poll passes here: reading the clock each time
  // carries it across the engine timer's wrap.
  file.Now();
  while (active && !elapsedBlocks.empty()) {
    const auto first = elapsedBlocks.begin();
    if (file.TotalPlayTime() / kMillisecondsPerMinute < static_cast<uint32_t>(first->first)) {
      return;
    }
    // A block still being defined waits for its end line: written now it
    // would lose its last lines, and its lines would go to a freed block.
    if (&first->second == currentBlock) {
      return;
    }
    // Taken out first: writing may reach back into this handler.
    TStatusBlock block = std::move(first->second);
    elapsedBlocks.erase(first);
    WriteRecord(block, file);
  }
}

const char* TMetricsGameStateHandler::QueryState(const char* keyText, const char* currentAnswer) {
  RunDueElapsedBlocks();
  const TString key(keyText);
  if (!StartsWith(key, kElapsedTimeKey)) {
    return currentAnswer;
  }
  // One answer buffer for every metrics handler: the service copies it at
  // once.
  static TString answer;
  answer = TString::Format("%12lld", static_cast<long long>(file.Stopwatch(ElapsedTimeName(key))));
  return answer.CStr();
}

bool TMetricsGameStateHandler::QueryRestartMode() {
  RunDueElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
  RunDueElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
  RunDueElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryPaused() {
  RunDueElapsedBlocks();
  return false;
}

void TMetricsGameStateHandler::Shutdown() {
  for (auto& [name, block] : sessionBlocks) {
    WriteRecord(block, file);
  }
  TGameStateHandler::Shutdown();
}

void TMetricsGameStateHandler::FinishRun() {
  if (finished) {
    return;
  }
  finished = true;
  RunDueElapsedBlocks();
  file.WritePlayTime();
}

}  // namespace RE50
