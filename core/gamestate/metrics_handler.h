#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/gamestate/game_state.h"

namespace RE50 {

class TMetricsRecordFile;

// One value of a metrics record, read when the record is written.
class TGameStateValue {
 public:
  virtual ~TGameStateValue() = default;
  virtual TString GetValue(TMetricsRecordFile& file) const = 0;
};

// "add-state": the last value reported for a state ("" when none; nothing
// is inserted).
class TStatusValue : public TGameStateValue {
 public:
  explicit TStatusValue(const TString& key) : key(key) {}
  TString GetValue(TMetricsRecordFile& file) const override;

 private:
  TString key;
};

// "add-timer": a stopwatch's reading in whole seconds ("0" when there is no
// such stopwatch).
class TElapsedTimeValue : public TGameStateValue {
 public:
  explicit TElapsedTimeValue(const TString& name) : name(name) {}
  TString GetValue(TMetricsRecordFile& file) const override;

 private:
  TString name;
};

// "add-value": a fixed text.
class TConstValue : public TGameStateValue {
 public:
  explicit TConstValue(const TString& text) : text(text) {}
  TString GetValue(TMetricsRecordFile&) const override { return text; }

 private:
  TString text;
};

// A record the game defined: its name and its values in the order their
// lines arrived.
class TStatusBlock {
 public:
  virtual ~TStatusBlock() = default;

  TString name;
  std::vector<std::shared_ptr<TGameStateValue>> values;
};

// A named stopwatch. Running, its reading is `reading` plus the time since
// `start` (64-bit engine milliseconds, so neither time 0 nor a long run
// makes it look stopped).
struct TStopwatch {
  bool running = false;
  int64_t start = 0;
  int64_t reading = 0;
};

// What a metrics handler knows: its copy of the states, its stopwatches, the
// play time of earlier runs and where its files go.
class TMetricsRecordFile {
 public:
  // The run starts now.
  TMetricsRecordFile();

  // Milliseconds since the run started, read from the engine timer and
  // carried in 64 bits across the timer's 32-bit wrap (the handler reads it
  // at every event, query and poll; readings must come less than 24 days
  // apart).
  int64_t Now();
  // Earlier runs' play time plus this run's, in milliseconds, held at
  // 0xFFFFFFFF (the play-time file has 32 bits).
  uint32_t TotalPlayTime();

  // The stopwatch's current reading in milliseconds; false when none has
  // that name.
  bool ReadStopwatch(const TString& name, int64_t& milliseconds);
  // The reading, making a stopped stopwatch at 0 when there is none.
  int64_t Stopwatch(const TString& name);
  // Every state the handler keeps may serve as a stopwatch: "0" stops it,
  // "restart..." runs it from zero, anything else starts or resumes it; a
  // key "elapsed-time <name>" sets that stopwatch to the value, stopped.
  void ApplyStopwatchRule(const TString& key, const TString& value);

  // The data folder: the output and play-time paths follow it.
  void SetDataFolder(const TString& folder);
  // A file name below the data folder (one leading "/" allowed); false, and
  // nothing changes, for anything that is not a single file name ending in
  // ".txt" or ".csv", or that names a file the engine keeps there itself.
  bool SetOutputName(const TString& name);
  // From the play-time file; a missing or short file leaves the value.
  void ReadPlayTime();
  // The total play time to the play-time file, replacing it.
  void WritePlayTime();

  const TString& DataFolder() const { return dataFolder; }
  const TString& OutputPath() const { return outputPath; }
  const TString& PlayTimePath() const { return playTimePath; }
  uint32_t StoredPlayTime() const { return storedPlayTime; }

  std::map<TString, TString> status;
  std::map<TString, TStopwatch> timers;

 private:
  void UpdatePaths();

  uint32_t lastTimer;
  int64_t runTime = 0;
  uint32_t storedPlayTime = 0;
  TString dataFolder;
  TString outputName = "/metrics.txt";
  TString outputPath;
  TString playTimePath;
};

// The usage-metrics handler: keeps its own copy of every state, reads the
// block definitions the game sends ("begin-status", "begin-session",
// "begin-elapsed <minutes>", "add-state", "add-timer", "add-value",
// "end-...") and writes each record when it is due. How a record is written
// is the subclass's part. A subclass's destructor calls FinishRun, which
// writes through it.
class TMetricsGameStateHandler : public TGameStateHandler {
 public:
  TMetricsGameStateHandler() = default;

  bool HandleEvent(const char* key, const char* value) override;
  const char* QueryState(const char* key, const char* currentAnswer) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool QueryPaused() override;
  // Writes every session block, in name order.
  void Shutdown() override;

  virtual void WriteRecord(TStatusBlock& block, TMetricsRecordFile& file) = 0;
  virtual void ReportError(const TString& text) = 0;

  TMetricsRecordFile& RecordFile() { return file; }
  int32_t ParseState() const { return parseState; }

 protected:
  // The end of the run: due elapsed blocks, then the play-time file. Once.
  void FinishRun();

 private:
  enum : int32_t { kOutside = 0, kSession = 1, kStatus = 2, kElapsed = 3, kSkipping = 4 };

  // True when the line belongs to the block language and is taken.
  bool ParseLine(const TString& key, const TString& value);
  void BeginElapsed(const TString& key, const TString& value);
  void EndBlock();
  void RunDueElapsedBlocks();

  TMetricsRecordFile file;
  int32_t parseState = kOutside;
  bool active = false;
  bool dataFolderGiven = false;
  bool finished = false;
  TStatusBlock* currentBlock = nullptr;
  std::unique_ptr<TStatusBlock> pendingStatus;
  std::map<TString, TStatusBlock> sessionBlocks;
  std::map<int32_t, TStatusBlock> elapsedBlocks;
};

}  // namespace RE50
