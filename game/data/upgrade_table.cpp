/*
 * Keeps the upgrades read from an XML file in one process-wide table, a std::map keyed by id held
 * by a function-local static unique_ptr. Load builds and reads the table once. GetUpgradeTable
 * answers it, or null, and DestroyUpgradeTable releases it. Read skips children with no id and has
 * ReadUpgrade fill each of the others. ReadUpgrade puts a default in place of any missing cursor,
 * hot spot or charge type. Find looks an upgrade up by id, and All gives the whole map in id
 * order, not file order.
 */
#include "game/data/upgrade_table.h"

#include <memory>

#include "game/data/data_file.h"

using RE50::TString;

namespace {

std::unique_ptr<TUpgradeTable>& UpgradeTableSingleton() {
  static std::unique_ptr<TUpgradeTable> table;
  return table;
}

// An integer attribute with a default for an empty or missing text.
int32_t IntOr(const TiXmlElement& element, const char* name, int32_t fallback) {
  const TString text = AttributeText(element, name);
  // Only an empty text takes the fallback; a present but non-numeric text goes through ToInt
  // instead.
  return text.IsEmpty() ? fallback : text.ToInt();
}

TString TextOr(const TiXmlElement& element, const char* name, const TString& fallback) {
  const TString text = AttributeText(element, name);
  return text.IsEmpty() ? fallback : text;
}

TUpgradeDefinition ReadUpgrade(const TiXmlElement& element, const TString& id) {
  TUpgradeDefinition upgrade;
  upgrade.id = id;
  upgrade.cursor = TextOr(element, "cursor", TUpgradeTable::kDefaultCursor);
  upgrade.cursorX = IntOr(element, "cursorx", kDefaultCursorHotSpotX);
  upgrade.cursorY = IntOr(element, "cursory", kDefaultCursorHotSpotY);
  // With no chargetype attribute, an upgrade is powered by charge tokens whose chargetype equals
  // its own id.
  upgrade.chargetype = TextOr(element, "chargetype", id);
  // Any nonzero value sets the flag, so "2" counts as true just like "1".
  upgrade.blockbuster = AttributeInt(element, "blockbuster") != 0;
  upgrade.nonrelax = AttributeInt(element, "nonrelax") != 0;
  upgrade.name = AttributeText(element, "name");
  upgrade.description = AttributeText(element, "description");
  upgrade.use = AttributeText(element, "use");
  upgrade.invbaricon = AttributeText(element, "invbaricon");
  upgrade.var1 = AttributeFloat(element, "var1");
  return upgrade;
}

}  // namespace

TUpgradeTable* TUpgradeTable::Load(const TString& fileName) {
  std::unique_ptr<TUpgradeTable>& table = UpgradeTableSingleton();
  if (!table) {
    table = std::make_unique<TUpgradeTable>();
    table->Read(fileName);
  }
  return table.get();
}

bool TUpgradeTable::Read(const TString& fileName) {
  TiXmlDocument document;
  const TiXmlElement* upgrades = LoadDataRoot(document, fileName, "upgrades");
  if (upgrades == nullptr) {
    return false;
  }
  for (const TiXmlElement* element = upgrades->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const TString id = AttributeText(*element, "id");
    // An element without an id is dropped, because it would have an empty map key.
    if (id.IsEmpty()) {
      continue;
    }
    // Assignment replaces any earlier upgrade with the same id, so the last one in the file wins.
    m_upgrades[id] = ReadUpgrade(*element, id);
  }
  return true;
}

const TUpgradeDefinition* TUpgradeTable::Find(const TString& id) const {
  const auto found = m_upgrades.find(id);
  // A pointer into the std::map stays valid through later inserts until the table is destroyed.
  return found != m_upgrades.end() ? &found->second : nullptr;
}

TUpgradeTable* GetUpgradeTable() { return UpgradeTableSingleton().get(); }

void DestroyUpgradeTable() { UpgradeTableSingleton().reset(); }
