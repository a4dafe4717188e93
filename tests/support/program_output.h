#pragma once
#include <cstdio>
#include <string>

namespace RE50 {

// Runs a program of the build with its arguments (a shell command line) for
// at most two minutes and answers what it wrote to standard output and
// standard error. A whole run on Mesa's software GL leaves records of an
// unloaded driver module that LeakSanitizer cannot name, so the program's
// leak check is off; the leak check is the in-process tests' job.
inline std::string RunProgramOutput(const std::string& commandLine) {
  const std::string command = "env ASAN_OPTIONS=detect_leaks=0 timeout 120 " + commandLine + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "";
  }
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    output += buffer;
  }
  pclose(pipe);
  return output;
}

}  // namespace RE50
