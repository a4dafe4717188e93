/*
 * Builds the plan list from the plans data file and holds each plan's progress, which is written
 * to and read from the player data XML. Load makes the single table and reads the file once. Read
 * turns every child of the root into an entry, parsing plans with ReadPlan and ReadPart. Each
 * TPlanDefinition owns a TPlanProgress made by ResetProgress, and its getters and setters forward
 * to it, falling back to 0 or false when there is none. WriteProgress emits one "PLAN" per entry
 * keyed by name, and ReadProgress resets every progress and then fills the plans it finds by ID.
 */
#include "game/data/plan_table.h"

#include "core/log/log.h"
#include "core/ui/string_table.h"
#include "game/data/token_table.h"

using RE50::TString;

namespace {

// A function-local static, so the table exists only after Load and is dropped by DestroyPlanTable.
std::unique_ptr<TPlanTable>& PlanTableSingleton() {
  static std::unique_ptr<TPlanTable> table;
  return table;
}

// The texts of the children of that tag of the first child named listTag.
std::vector<TString> ReadTextList(const TiXmlElement& element, const char* listTag, const char* itemTag) {
  std::vector<TString> texts;
  // Only the first list element is used, and only its children with itemTag.
  if (const TiXmlElement* list = element.FirstChildElement(listTag)) {
    for (const TiXmlElement* item = list->FirstChildElement(itemTag); item != nullptr;
         item = item->NextSiblingElement(itemTag)) {
      texts.push_back(ElementText(*item));
    }
  }
  return texts;
}

TPlanPart ReadPart(const TiXmlElement& element) {
  TPlanPart part;
  part.id = AttributeText(element, "id");
  part.name = AttributeText(element, "name");
  if (part.name.IsEmpty()) {
    part.name = part.id;
  }
  if (const TiXmlElement* costs = element.FirstChildElement("costs")) {
    for (const TiXmlElement* cost = costs->FirstChildElement("cost"); cost != nullptr;
         cost = cost->NextSiblingElement("cost")) {
      // A type for which ParseComponent answers -1 is skipped; when a type repeats, the last cost
      // wins.
      const int32_t code = TTokenTable::ParseComponent(AttributeText(*cost, "type"));
      if (code != -1) {
        part.cost[code] = AttributeInt(*cost, "value");
      }
    }
  }
  if (const TiXmlElement* art = element.FirstChildElement("planart")) {
    part.artX = AttributeInt(*art, "x");
    part.artY = AttributeInt(*art, "y");
    // kArtNames gives the attribute name for each art slot, in the same order as art.
    for (int32_t i = 0; i < TPlanPart::kArtCount; ++i) {
      part.art[i] = AttributeText(*art, TPlanPart::kArtNames[static_cast<size_t>(i)]);
    }
  }
  if (const TiXmlElement* platform = element.FirstChildElement("platformart")) {
    part.platformX = AttributeInt(*platform, "x");
    part.platformY = AttributeInt(*platform, "y");
    part.platformZ = AttributeInt(*platform, "z");
    part.platformArt = AttributeText(*platform, "art");
  }
  return part;
}

void ReadPlan(const TiXmlElement& element, const TString& id, const RE50::TStringTable* strings,
              TPlanDefinition& plan) {
  plan.name = id;
  // Only the exact value 1 marks the default plan.
  plan.isDefault = AttributeInt(element, "default") == 1;
  const TString description = AttributeText(element, "description");
  // No description is no label: formatting it would show the missing text.
  plan.description = strings != nullptr && description.NotEmpty() ? strings->Format(description) : description;
  plan.comicswf = AttributeText(element, "comicswf");
  plan.comicpic = AttributeText(element, "comicpic");
  const int32_t lives = AttributeInt(element, "lives");
  // For example, lives 0 or -2 become kDefaultLives (3), while 5 stays 5.
  plan.lives = lives < 1 ? TPlanDefinition::kDefaultLives : lives;
  plan.levels = ReadTextList(element, "levels", "level");
  if (const TiXmlElement* parts = element.FirstChildElement("parts")) {
    for (const TiXmlElement* part = parts->FirstChildElement("part"); part != nullptr;
         part = part->NextSiblingElement("part")) {
      plan.parts.push_back(ReadPart(*part));
    }
  }
  plan.unlocks = ReadTextList(element, "unlocks", "unlock");
  // The progress is made last so that it takes the lives read above; until this call the plan has
  // no progress.
  plan.ResetProgress();
}

}  // namespace

// --- TPlanDefinition ---------------------------------------------------------

void TPlanDefinition::ResetProgress() {
  // Replaces the whole record, so the state also returns to kNotReached.
  m_progress = std::make_unique<TPlanProgress>();
  m_progress->lives = lives;
}

void TPlanDefinition::ClearProgressKeepState() {
  if (m_progress) {
    // Clear sets lives to 0, so they are set back to the plan's own lives right after.
    m_progress->Clear();
    m_progress->lives = lives;
  }
}

int32_t TPlanDefinition::GetState() const { return m_progress ? m_progress->state : 0; }

void TPlanDefinition::SetState(int32_t state) {
  if (m_progress) {
    m_progress->state = state;
  }
}

int32_t TPlanDefinition::GetNextLevel() const { return m_progress ? m_progress->nextlevel : 0; }

void TPlanDefinition::SetNextLevel(int32_t index) {
  if (m_progress) {
    m_progress->nextlevel = index;
  }
}

int32_t TPlanDefinition::GetScore() const { return m_progress ? m_progress->score : 0; }

void TPlanDefinition::SetScore(int32_t score) {
  if (m_progress) {
    m_progress->score = score;
  }
}

int32_t TPlanDefinition::GetComponentCount(int32_t code) const {
  return m_progress ? m_progress->GetComponentCount(code) : 0;
}

void TPlanDefinition::SetComponentCount(int32_t code, int32_t value) {
  if (m_progress) {
    m_progress->SetComponentCount(code, value);
  }
}

bool TPlanDefinition::HasPart(const TString& id) const { return m_progress && m_progress->HasPart(id); }

void TPlanDefinition::AddPart(const TString& id) {
  if (m_progress) {
    m_progress->AddPart(id);
  }
}

bool TPlanDefinition::HasExecuted() const { return m_progress && m_progress->hasexecuted; }

void TPlanDefinition::SetHasExecuted(bool executed) {
  if (m_progress) {
    m_progress->hasexecuted = executed;
  }
}

int32_t TPlanDefinition::GetLives() const { return m_progress ? m_progress->lives : 0; }

void TPlanDefinition::SetLives(int32_t value) {
  if (m_progress) {
    m_progress->lives = value;
  }
}

// Without a progress every count reads 0, so only a part whose costs are all 0 or less passes.
bool TPlanDefinition::CanAffordPart(const TPlanPart* part) const {
  if (part == nullptr) {
    return false;
  }
  for (int32_t code = 0; code < kComponentCount; ++code) {
    // For example, cost {2,0,1,0} against counts {3,0,0,5} fails at code 2.
    if (part->cost[code] > GetComponentCount(code)) {
      return false;
    }
  }
  return true;
}

TString TPlanDefinition::LevelNameAt(int32_t index) const {
  if (index < 0 || index >= NumLevels()) {
    return TString();
  }
  return levels[static_cast<size_t>(index)];
}

// --- TPlanTable --------------------------------------------------------------

TPlanTable* TPlanTable::Load(const TString& fileName, const RE50::TStringTable* strings) {
  // Only the first call reads; later calls ignore fileName and strings and return the same table.
  std::unique_ptr<TPlanTable>& table = PlanTableSingleton();
  if (!table) {
    table = std::make_unique<TPlanTable>();
    // Read's result is not kept, so an unreadable file leaves the table empty.
    table->Read(fileName, strings);
  }
  return table.get();
}

bool TPlanTable::Read(const TString& fileName, const RE50::TStringTable* strings) {
  TiXmlDocument document;
  const TiXmlElement* plans = LoadDataRoot(document, fileName, "plans");
  if (plans == nullptr) {
    return false;
  }
  for (const TiXmlElement* element = plans->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    // The entry is made before the id check, so a refused or id-less plan is still pushed with
    // default fields and no progress.
    auto plan = std::make_unique<TPlanDefinition>();
    const TString id = AttributeText(*element, "id");
    // Progress is stored by id, so a second plan of one id would be read
    // into the first on every load: it is refused, and like an entry without
    // an id it stays in the list (its "PLAN" keeps the places of the
    // progress file) but holds nothing.
    if (id.NotEmpty() && FindPlan(id) != nullptr) {
      const TString refusal = TString::Format("plan id '%s' is used by two plans; the second is not read", id.CStr());
      RE50::LogFormat("ERROR: game data %s: %s", fileName, refusal);
      m_refusals.push_back(refusal);
    } else if (id.NotEmpty()) {
      ReadPlan(*element, id, strings, *plan);
    }
    m_plans.push_back(std::move(plan));
  }
  return true;
}

TPlanDefinition* TPlanTable::FindPlan(const TString& name) const {
  // No player's choice is empty: a new player's empty "currentplan" must
  // not land on an id-less entry, whose empty level list the level screen
  // would divide by.
  if (name.IsEmpty()) {
    return nullptr;
  }
  for (const auto& plan : m_plans) {
    // Read refuses repeated ids, so the first match is the only one.
    if (plan->name == name) {
      return plan.get();
    }
  }
  return nullptr;
}

TString TPlanTable::CurrentPlanName() const {
  for (const auto& plan : m_plans) {
    // If the data marks several plans as current, the earliest in file order wins.
    if (plan->GetState() == TPlanProgress::kCurrent) {
      return plan->name;
    }
  }
  return TString();
}

bool TPlanTable::AllPlansComplete() const {
  for (const auto& plan : m_plans) {
    // An id-less or refused entry reads state 0 unless it is set through At, so its presence keeps
    // this false.
    if (plan->GetState() != TPlanProgress::kComplete) {
      return false;
    }
  }
  return true;
}

void TPlanTable::ResetAllProgress() {
  for (const auto& plan : m_plans) {
    // Entries that were never read by ReadPlan get a progress here as well.
    plan->ResetProgress();
  }
}

void TPlanTable::WriteProgress(TiXmlElement& parent) const {
  for (const auto& plan : m_plans) {
    TiXmlElement& element = AppendChildElement(parent, "PLAN");
    // Id-less and refused entries write an empty ID; FindPlan answers null for that, so
    // ReadProgress skips them.
    XmlSetAttribute(element, "ID", plan->name);
    if (const TPlanProgress* progress = plan->Progress()) {
      progress->Write(element);
    }
  }
}

void TPlanTable::ReadProgress(const TiXmlElement& plans) {
  // Resetting first means that a plan with no "PLAN" element starts fresh instead of keeping the
  // previously loaded player's progress.
  ResetAllProgress();
  // The first "PLAN", then every element after it, whatever its tag.
  for (const TiXmlElement* element = plans.FirstChildElement("PLAN"); element != nullptr;
       element = element->NextSiblingElement()) {
    TPlanDefinition* plan = FindPlan(AttributeText(*element, "ID"));
    if (plan != nullptr && plan->Progress() != nullptr) {
      // Clearing before reading means a later "PLAN" with the same ID replaces, rather than merges
      // with, an earlier one's components and parts.
      plan->Progress()->Clear();
      plan->Progress()->Read(element);
    }
  }
}

TPlanDefinition* TPlanTable::At(int32_t index) const {
  if (index < 0 || index >= Size()) {
    return nullptr;
  }
  return m_plans[static_cast<size_t>(index)].get();
}

TPlanTable* GetPlanTable() { return PlanTableSingleton().get(); }

void DestroyPlanTable() { PlanTableSingleton().reset(); }
