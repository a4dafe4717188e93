/*
 * Resolves a path to its absolute form through realpath and frees its buffer; an empty or
 * unresolvable path answers empty.
 */
#include <climits>
#include <cstdlib>

#include "core/services/engine_services.h"

namespace RE50 {

TString ShortPathOf(const TString& path) {
  if (path.IsEmpty()) {
    return TString();
  }
  char* resolved = realpath(path.CStr(), nullptr);
  if (!resolved) {
    return TString();
  }
  TString result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace RE50
