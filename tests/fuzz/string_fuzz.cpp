/*
 * Feeds each fuzz input to FeedString and aborts when it returns false, so a false result counts
 * as a finding.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/base/string_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!RE50::FeedString(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
