/*
 * Runs a program through the shell with standard error merged into standard output, and collects
 * everything it prints along with how it exited.
 */
#include "tests/model3d/tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace RE50 {

TRun RunTool(const std::string& program, const std::string& arguments) {
  TRun run;
  const std::string command = program + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  // If the shell cannot be started, the run keeps exitCode -1 and empty output.
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, count);
  const int status = ::pclose(pipe);
  // A program ended by a signal, or a failed pclose, leaves the exit code at -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace RE50
