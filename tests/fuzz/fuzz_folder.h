#pragma once
// The fuzz targets that write files work in a fresh temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace RE50 {

inline void EnterTemporaryFolder() {
  std::string pattern = "/tmp/re50-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) abort();
}

}  // namespace RE50
