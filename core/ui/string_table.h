#pragma once
#include "core/base/engine_string.h"

namespace RE50 {

// The engine's table of labelled texts, filled from strings files
// (spreadsheet XML). The reader of the file format comes with the window
// system: for now a file is opened and checked for readability, and no rows
// are taken from it.
class TStringTable {
 public:
  TStringTable() = default;
  TStringTable(const TStringTable&) = delete;
  TStringTable& operator=(const TStringTable&) = delete;

  // Adds the file's rows to the table; false only when the file cannot be
  // opened, and the table is then unchanged.
  bool Load(const TString& path);
  // Empties the table, then Load.
  bool LoadReplacing(const TString& path);
  void Clear() {}
};

}  // namespace RE50
