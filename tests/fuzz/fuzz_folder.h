#pragma once
// The fuzz targets that write files work in a fresh temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/scratch_folder.h"

namespace RE50 {

inline void EnterTemporaryFolder() {
  const std::string folder = MakeScratchFolder("re50-fuzz");
  if (folder.empty() || chdir(folder.c_str()) != 0) abort();
}

}  // namespace RE50
