#pragma once
#include <string>

namespace RE50 {

// One run of a command-line program as a user runs it.
struct TRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

TRun RunTool(const std::string& program, const std::string& arguments);
inline bool Has(const TRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

}  // namespace RE50
