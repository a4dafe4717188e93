#include "game/data/level_table.h"

#include <tinyxml.h>

#include "core/log/log.h"
#include "game/data/data_file.h"

using RE50::TString;

namespace {

std::unique_ptr<TLevelTable>& LevelTableSingleton() {
  static std::unique_ptr<TLevelTable> table;
  return table;
}

void ReadLevelLists(const TiXmlElement& element, TLevelDefinition& level) {
  if (const TiXmlElement* upgrades = element.FirstChildElement("upgrades")) {
    level.activeUpgrades = AttributeInt(*upgrades, "active");
    for (const TiXmlElement* upgrade = upgrades->FirstChildElement("upgrade"); upgrade != nullptr;
         upgrade = upgrade->NextSiblingElement("upgrade")) {
      level.upgradeNames.push_back(AttributeText(*upgrade, "name"));
      level.upgradeTokens.push_back(AttributeText(*upgrade, "token"));
      level.upgradeOdds.push_back(AttributeInt(*upgrade, "odds"));
    }
  }
  if (const TiXmlElement* tokens = element.FirstChildElement("tokens")) {
    for (const TiXmlElement* token = tokens->FirstChildElement("token"); token != nullptr;
         token = token->NextSiblingElement("token")) {
      level.tokenNames.push_back(AttributeText(*token, "name"));
      level.tokenOdds.push_back(AttributeInt(*token, "odds"));
    }
  }
}

bool InWindow(int64_t x, int64_t y) { return x >= 0 && x < kLevelWindowWidth && y >= 0 && y < kLevelWindowHeight; }

// Why the level's slots do not fit the window, or nothing. A block size of
// 0 or below builds no board at all, and the board says so itself.
TString SlotRefusal(const TLevelDefinition& level) {
  if (level.blocksize > kLevelWindowHeight) {
    return TString::Format("level '%s' has block size %d; %d at the most", level.name.CStr(), level.blocksize,
                           kLevelWindowHeight);
  }
  if (!InWindow(level.gridx, level.gridy)) {
    return TString::Format("level '%s' has its grid at (%d, %d), outside the %dx%d window", level.name.CStr(),
                           level.gridx, level.gridy, kLevelWindowWidth, kLevelWindowHeight);
  }
  for (int32_t column = 0; column < kLevelGridSize && level.blocksize > 0; ++column) {
    for (int32_t row = 0; row < kLevelGridSize; ++row) {
      const int64_t x = level.gridx + int64_t{column} * level.blocksize;
      const int64_t y = level.gridy + int64_t{row} * level.blocksize;
      if ((level.cells[column][row] & kCellExists) != 0 && !InWindow(x, y)) {
        return TString::Format("level '%s' puts slot (%d, %d) at (%lld, %lld), outside the %dx%d window",
                               level.name.CStr(), column, row, static_cast<long long>(x), static_cast<long long>(y),
                               kLevelWindowWidth, kLevelWindowHeight);
      }
    }
  }
  return TString();
}

// Why the level's board (x, y, w, h: the window the board is drawn in and
// slides home to) does not fit the window, or nothing. The board's
// positions are worked out from these in 32 bits, so only a board inside
// the window keeps every one of them far from overflowing.
TString BoardRefusal(const TLevelDefinition& level) {
  const auto fits = [](int64_t at, int64_t size, int64_t extent) {
    return at >= 0 && size >= 0 && at + size <= extent;
  };
  if (fits(level.x, level.w, kLevelWindowWidth) && fits(level.y, level.h, kLevelWindowHeight)) {
    return TString();
  }
  return TString::Format("level '%s' has its board at x=%d y=%d w=%d h=%d, outside the %dx%d window",
                         level.name.CStr(), level.x, level.y, level.w, level.h, kLevelWindowWidth,
                         kLevelWindowHeight);
}

// Why a level cannot play as written, or nothing. The mask is read 15
// values a row whatever the grid says, so a wider grid would slide every row
// after the first.
TString LevelRefusal(const TLevelDefinition& level) {
  if (level.gridw > kLevelGridSize || level.gridh > kLevelGridSize) {
    return TString::Format("level '%s' has a %dx%d grid; the board has %d columns and rows at the most",
                           level.name.CStr(), level.gridw, level.gridh, kLevelGridSize);
  }
  if (level.time > kMaxLevelSeconds) {
    return TString::Format("level '%s' has time %d; %d seconds at the most", level.name.CStr(), level.time,
                           kMaxLevelSeconds);
  }
  // The board adds one entry to its token odds for every draw.
  const auto listed = static_cast<int64_t>(level.upgradeNames.size());
  if (level.activeUpgrades > listed) {
    return TString::Format("level '%s' has active %d, more than the %lld upgrades it lists", level.name.CStr(),
                           level.activeUpgrades, static_cast<long long>(listed));
  }
  const TString board = BoardRefusal(level);
  return board.NotEmpty() ? board : SlotRefusal(level);
}

std::unique_ptr<TLevelDefinition> ReadLevel(const TiXmlElement& element, const TString& name) {
  auto level = std::make_unique<TLevelDefinition>();
  level->name = name;
  level->x = AttributeInt(element, "x");
  level->y = AttributeInt(element, "y");
  level->w = AttributeInt(element, "w");
  level->h = AttributeInt(element, "h");
  level->gridx = AttributeInt(element, "gridx");
  level->gridy = AttributeInt(element, "gridy");
  level->gridw = AttributeInt(element, "gridw");
  level->gridh = AttributeInt(element, "gridh");
  level->blocksize = AttributeInt(element, "blocksize");
  level->time = AttributeInt(element, "time");
  level->music = AttributeText(element, "music");
  level->bg = AttributeText(element, "bg");
  level->image = AttributeText(element, "image");
  level->mask = AttributeText(element, "mask");
  ReadLevelMask(*level);
  ReadLevelLists(element, *level);
  return level;
}

}  // namespace

void ReadLevelMask(TLevelDefinition& level) {
  const TString& mask = level.mask;
  const int32_t length = mask.Length();
  int32_t position = 0;
  for (int32_t row = 0; row < kLevelGridSize; ++row) {
    for (int32_t column = 0; column < kLevelGridSize; ++column) {
      int32_t value = 0;
      if (column < level.gridw && row < level.gridh && position < length) {
        const int32_t comma = mask.Find(',', 0, position);
        // The number ends at the comma, so reading from the position gives
        // the value between the two; a value that starts with the comma is 0.
        value = mask.ToInt(position);
        position = comma >= 0 ? comma + 1 : 0;
      }
      level.cells[column][row] = value;
    }
  }
}

TLevelTable* TLevelTable::Create(const TString& fileName) {
  std::unique_ptr<TLevelTable>& table = LevelTableSingleton();
  if (!table) {
    table = std::make_unique<TLevelTable>(fileName);
  }
  return table.get();
}

std::unique_ptr<TLevelDefinition> TLevelTable::GetLevel(const TString& name, TString* refusal) const {
  const auto found = m_levels.find(name);
  if (found != m_levels.end()) {
    return std::make_unique<TLevelDefinition>(found->second);
  }
  return Load(name, refusal);
}

std::unique_ptr<TLevelDefinition> TLevelTable::Load(const TString& name, TString* refusal) const {
  TiXmlDocument document;
  const TiXmlElement* levels = LoadDataRoot(document, m_fileName, "levels");
  if (levels == nullptr) {
    return nullptr;
  }
  // Every child counts, whatever its tag; the first of that name wins.
  for (const TiXmlElement* element = levels->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (AttributeText(*element, "name") != name) {
      continue;
    }
    std::unique_ptr<TLevelDefinition> level = ReadLevel(*element, name);
    const TString fault = LevelRefusal(*level);
    if (fault.IsEmpty()) {
      return level;
    }
    RE50::LogFormat("ERROR: game data %s: %s; the level is not played", m_fileName, fault);
    if (refusal != nullptr) {
      *refusal = fault;
    }
    return nullptr;
  }
  return nullptr;
}

std::vector<TString> TLevelTable::LevelNames() const {
  std::vector<TString> names;
  TiXmlDocument document;
  const TiXmlElement* levels = LoadDataRoot(document, m_fileName, "levels");
  if (levels == nullptr) {
    return names;
  }
  for (const TiXmlElement* element = levels->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    names.push_back(AttributeText(*element, "name"));
  }
  return names;
}

TLevelTable* GetLevelTable() { return LevelTableSingleton().get(); }

void DestroyLevelTable() { LevelTableSingleton().reset(); }
