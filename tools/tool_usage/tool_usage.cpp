/*
 * Shared command-line helpers: a scan for a help flag, and a usage printer whose output stream and
 * exit code depend on whether help was asked for.
 */
#include "tools/tool_usage/tool_usage.h"

#include <cstring>

namespace RE50 {

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int PrintUsage(const char* usage, bool asked) {
  std::fputs(usage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

}  // namespace RE50
