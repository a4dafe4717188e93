// A test hook library: replaces the command line before the engine reads it.
#include <cstdint>

extern "C" int32_t TestHook(const char** commandLine) {
  static const char kReplaced[] = "options=hooked=1 --stringtest";
  *commandLine = kReplaced;
  return 0;
}
