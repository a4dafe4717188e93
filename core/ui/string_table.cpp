#include "core/ui/string_table.h"

#include "core/files/file.h"

namespace RE50 {

bool TStringTable::Load(const TString& path) {
  TFile file;
  return file.Open(path, 0);
}

bool TStringTable::LoadReplacing(const TString& path) {
  Clear();
  return Load(path);
}

}  // namespace RE50
