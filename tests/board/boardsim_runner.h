#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace RE50 {

struct TBoardSimRun {
  int status = -1;
  std::string output;
};

// Runs the shell command line and gathers its standard output and exit
// code.
inline TBoardSimRun RunCommand(const std::string& command) {
  TBoardSimRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), count);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace RE50
