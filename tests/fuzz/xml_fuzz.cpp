#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/files/parser_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A parse deeper than the guard counted is a finding, not just a crash.
  if (!RE50::FeedXml(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
