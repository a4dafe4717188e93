/*
 * Changes into a fresh scratch folder once at start, then hands each fuzz input, as a string, to
 * FeedPack.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/files/parser_inputs.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RE50::EnterTemporaryFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RE50::FeedPack(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
