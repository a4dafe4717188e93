#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"

// One token kind of "data/tokens.xml".
struct TTokenDefinition {
  RE50::TString name;
  int32_t type = -1;         // TTokenType, -1 for an unknown type name
  int32_t component = -1;    // component code for component tokens, else -1
  RE50::TString chargetype;  // the upgrade a charge token powers; empty otherwise
  int32_t chargepoints = 0;  // charge tokens only
  RE50::TString sprite;
  RE50::TString poof;
  int32_t points = 1;
};

// The token kinds in file order; a kind's index is its position. One table
// exists while the game runs, made by Load.
class TTokenTable {
 public:
  // Makes the table and reads the file the first time; later calls do
  // nothing. A file that cannot be read leaves the table empty (logged).
  static TTokenTable* Load(const RE50::TString& fileName);
  // The code of a token type or component name, compared case-sensitively;
  // -1 for none.
  static int32_t ParseType(const RE50::TString& name);
  static int32_t ParseComponent(const RE50::TString& name);

  // Appends the kinds of the file; false when it has none to give.
  bool Read(const RE50::TString& fileName);

  // Null outside the list: kind indices also come from scripts and saved
  // boards, so every caller checks.
  const TTokenDefinition* At(int32_t index) const;
  // The first kind of that name, -1 when none.
  int32_t IndexOf(const RE50::TString& name) const;
  int32_t Size() const { return static_cast<int32_t>(m_tokens.size()); }

 private:
  std::vector<TTokenDefinition> m_tokens;
};

// The table made by TTokenTable::Load, or null.
TTokenTable* GetTokenTable();
void DestroyTokenTable();
