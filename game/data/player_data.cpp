/*
 * Keeps the single player record and turns it, together with every plan's progress from the plan
 * table, into and out of the player data XML text. Write builds a document with a "player" element
 * holding lives, the relaxed flag and four counters, followed by a sibling "plans" element filled
 * by the plan table, and prints it to text. Read parses the text, accepting a partial parse, and
 * restores those values and the plans' progress. Both need the plan table to exist, since without
 * it progress is neither written nor read.
 */
#include "game/data/player_data.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "game/data/data_file.h"
#include "game/data/plan_table.h"

using RE50::TString;

namespace {

std::unique_ptr<TPlayerData>& PlayerDataSingleton() {
  static std::unique_ptr<TPlayerData> data;
  return data;
}

}  // namespace

// A linear search comparing with strcmp, so key must not be null.
const TPreferenceKey* FindPreferenceKey(const char* key) {
  for (const TPreferenceKey& entry : kPreferenceKeys) {
    if (std::strcmp(entry.key, key) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

void TPlayerData::Write(TString& text) const {
  TiXmlDocument document;
  // The document has two top-level elements, "player" and "plans", and Read looks each one up on
  // its own with FirstChildElement.
  TiXmlElement& player = AppendChildElement(document, "player");
  XmlSetAttribute(player, "version", 1);
  XmlSetAttribute(player, "lives", m_lives);
  XmlSetAttribute(player, "relaxed", m_relaxed ? 1 : 0);
  XmlSetAttribute(player, "levelsplayed", m_levelsPlayed);
  XmlSetAttribute(player, "partspurchased", m_partsPurchased);
  XmlSetAttribute(player, "wins", m_wins);
  XmlSetAttribute(player, "levellosses", m_levelLosses);
  TiXmlElement& plans = AppendChildElement(document, "plans");
  if (const TPlanTable* table = GetPlanTable()) {
    table->WriteProgress(plans);
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  text = TString::FromBytes(printer.CStr(), printer.Size());
}

bool TPlayerData::Read(const TString& text) {
  TiXmlDocument document("playerdata");
  // An empty text is not damaged: the document stays empty, so lives, the relaxed flag and
  // progress keep their current values and only the counters reset.
  const bool damaged =
      text.NotEmpty() &&
      !RE50::ParseXmlText(document, text.CStr(), static_cast<size_t>(text.ByteLength()), TIXML_DEFAULT_ENCODING);
  if (damaged) {
    // TinyXML keeps every element it read before the break, and those are
    // this player's own. What the text no longer holds must not come from
    // whoever was loaded before: it starts from nothing.
    RE50::LogFormat("ERROR: player data could not be read (%s); what was read of it is kept",
                    TString(document.ErrorDesc()));
    m_lives = 0;
    m_relaxed = false;
    if (TPlanTable* table = GetPlanTable()) {
      table->ResetAllProgress();
    }
  }
  // The counters are zeroed on every read, even for an undamaged text that has no "player"
  // element.
  m_levelsPlayed = 0;
  m_partsPurchased = 0;
  m_wins = 0;
  m_levelLosses = 0;
  if (const TiXmlElement* player = document.FirstChildElement("player")) {
    // Stored lives never leave 0..99; a value outside was written by hand or
    // damaged, and would overflow once a level is lost or a life won.
    m_lives = std::clamp(AttributeInt(*player, "lives"), 0, kMaxLives);
    // Only the exact value 1 turns relaxed mode on.
    m_relaxed = AttributeInt(*player, "relaxed") == 1;
    m_levelsPlayed = AttributeInt(*player, "levelsplayed");
    m_partsPurchased = AttributeInt(*player, "partspurchased");
    m_wins = AttributeInt(*player, "wins");
    m_levelLosses = AttributeInt(*player, "levellosses");
  }
  if (const TiXmlElement* plans = document.FirstChildElement("plans")) {
    if (TPlanTable* table = GetPlanTable()) {
      table->ReadProgress(*plans);
    }
  }
  return !damaged;
}

// For example, 100 or 250 are stored as 99; values below 100 are stored as given.
void TPlayerData::SetLives(int32_t lives) { m_lives = lives >= 100 ? kMaxLives : lives; }

TPlayerData* CreatePlayerData() {
  std::unique_ptr<TPlayerData>& data = PlayerDataSingleton();
  if (!data) {
    data = std::make_unique<TPlayerData>();
  }
  return data.get();
}

TPlayerData* GetPlayerData() { return PlayerDataSingleton().get(); }

void DestroyPlayerData() { PlayerDataSingleton().reset(); }
