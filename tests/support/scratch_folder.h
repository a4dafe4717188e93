#pragma once
// A fresh, empty folder of its own for a test or a benchmark.
#include <stdlib.h>

#include <string>

namespace RE50 {

// Makes "<parent>/<name>-XXXXXX" with a unique ending; answers its path, or
// an empty string when it cannot be made. Removing it is the caller's.
inline std::string MakeScratchFolder(const std::string& name, const std::string& parent = "/tmp") {
  std::string pattern = parent + "/" + name + "-XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace RE50
