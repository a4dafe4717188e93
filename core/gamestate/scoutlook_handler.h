#pragma once
#include <ctime>
#include <vector>

#include "core/base/engine_string.h"
#include "core/gamestate/metrics_handler.h"

namespace RE50 {

// The publisher's usage-metrics handler: every record becomes one line of
// comma-separated values appended to the output file ("metrics.txt" in the
// user data folder): name, local date and time, total play seconds, then the
// record's values. At the end of the run it also writes the computer's
// specifications as two records, "ComputerSpecFields" and "ComputerSpecs".
class TScoutlookHandler : public TMetricsGameStateHandler {
 public:
  TScoutlookHandler() = default;
  // The end of the run: due elapsed records, the play-time file, then the
  // specification records.
  ~TScoutlookHandler() override;

  void WriteRecord(TStatusBlock& block, TMetricsRecordFile& file) override;
  void ReportError(const TString& text) override;
  void AppendCsvRecord(const TString& name, const std::vector<TString>& values);

 private:
  void WriteComputerSpecRecords();

  // The output that last failed, so that a lost folder is logged once.
  TString failedOutput;
};

// A value as one field: quotes doubled, and the whole in quotes unless it
// begins with a digit and holds no comma or line break.
TString CsvField(const TString& value);
// One record line, ending in "\r\n": the name unchanged, the date and time
// of `when`, the play seconds and each value as a field.
TString CsvRecordLine(const TString& name, const std::vector<TString>& values, const std::tm& when,
                      uint32_t playSeconds);

}  // namespace RE50
