/*
 * Keeps the token kinds read from an XML file in one process-wide table, held by a function-local
 * static unique_ptr. Load builds and reads the table on its first call only. GetTokenTable answers
 * it, or null before Load or after DestroyTokenTable; after a destroy, Load builds and reads it
 * anew. Read passes each child of the "tokens" root through ReadToken and appends it, so a kind's
 * index is its position in the file. At looks kinds up by index, IndexOf by name.
 */
#include "game/data/token_table.h"

#include <memory>

#include "game/data/data_file.h"

using RE50::TString;

namespace {

std::unique_ptr<TTokenTable>& TokenTableSingleton() {
  static std::unique_ptr<TTokenTable> table;
  return table;
}

TTokenDefinition ReadToken(const TiXmlElement& element) {
  TTokenDefinition token;
  token.name = AttributeText(element, "name");
  const TString points = AttributeText(element, "points");
  // An empty or missing points text gives 1; any other text goes through ToInt, so a non-numeric
  // value gets whatever ToInt gives.
  token.points = points.IsEmpty() ? 1 : points.ToInt();
  token.type = TTokenTable::ParseType(AttributeText(element, "type"));
  // The component and charge fields are read only for their own type; other kinds keep -1, an
  // empty string and 0.
  if (token.type == kTokenComponent) {
    token.component = TTokenTable::ParseComponent(AttributeText(element, "component"));
  }
  if (token.type == kTokenCharge) {
    token.chargetype = AttributeText(element, "chargetype");
    token.chargepoints = AttributeInt(element, "chargepoints");
  }
  token.sprite = AttributeText(element, "sprite");
  token.poof = AttributeText(element, "poof");
  return token;
}

}  // namespace

TTokenTable* TTokenTable::Load(const TString& fileName) {
  std::unique_ptr<TTokenTable>& table = TokenTableSingleton();
  if (!table) {
    table = std::make_unique<TTokenTable>();
    // Read's result is dropped: a failed read still returns the empty table, and later calls never
    // read again.
    table->Read(fileName);
  }
  return table.get();
}

int32_t TTokenTable::ParseType(const TString& name) { return CodeOfName(kTokenTypeNames, name); }

int32_t TTokenTable::ParseComponent(const TString& name) { return CodeOfName(kComponentNames, name); }

bool TTokenTable::Read(const TString& fileName) {
  TiXmlDocument document;
  const TiXmlElement* tokens = LoadDataRoot(document, fileName, "tokens");
  if (tokens == nullptr) {
    return false;
  }
  // Every child counts, whatever its tag.
  for (const TiXmlElement* element = tokens->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    m_tokens.push_back(ReadToken(*element));
  }
  return true;
}

const TTokenDefinition* TTokenTable::At(int32_t index) const {
  // The range check comes before the cast, since a negative index would wrap to a huge size_t.
  if (index < 0 || index >= Size()) {
    return nullptr;
  }
  return &m_tokens[static_cast<size_t>(index)];
}

int32_t TTokenTable::IndexOf(const TString& name) const {
  // A linear scan that returns the first match, so a repeated name always gives its earliest
  // index.
  for (size_t i = 0; i < m_tokens.size(); ++i) {
    if (m_tokens[i].name == name) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

TTokenTable* GetTokenTable() { return TokenTableSingleton().get(); }

void DestroyTokenTable() { TokenTableSingleton().reset(); }
