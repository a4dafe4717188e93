#pragma once
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "game/data/data_file.h"
#include "game/data/plan_progress.h"

namespace RE50 {
class TStringTable;
}

// One part of a plan, bought with components.
struct TPlanPart {
  // The part button's pictures, in this order.
  static constexpr int32_t kArtCount = 6;
  static constexpr std::array<const char*, kArtCount> kArtNames = {
      "disabled", "disabledhover", "enabled", "enabledhover", "enabledclick", "complete"};

  RE50::TString id;
  RE50::TString name;  // the id when the data gives none
  int32_t cost[kComponentCount] = {};
  int32_t artX = 0;
  int32_t artY = 0;
  RE50::TString art[kArtCount];
  int32_t platformX = 0;
  int32_t platformY = 0;
  int32_t platformZ = 0;
  RE50::TString platformArt;
};

// One plan of "data/plandata.xml" with the player's progress in it.
class TPlanDefinition {
 public:
  // Lives of a plan whose data gives fewer than one.
  static constexpr int32_t kDefaultLives = 3;
  // Lives after the plan screen's hidden key sequence.
  static constexpr int32_t kFullLives = 30;

  // A fresh progress (state 0, nothing bought) with the plan's lives.
  void ResetProgress();
  // Clears the progress but keeps its state; the plan's lives again.
  void ClearProgressKeepState();

  // The progress, or null before the first ResetProgress.
  TPlanProgress* Progress() { return m_progress.get(); }
  const TPlanProgress* Progress() const { return m_progress.get(); }

  // The progress's values; 0, false or nothing without a progress.
  int32_t GetState() const;
  void SetState(int32_t state);
  int32_t GetNextLevel() const;
  void SetNextLevel(int32_t index);
  int32_t GetScore() const;
  void SetScore(int32_t score);
  int32_t GetComponentCount(int32_t code) const;
  void SetComponentCount(int32_t code, int32_t value);
  bool HasPart(const RE50::TString& id) const;
  void AddPart(const RE50::TString& id);
  bool HasExecuted() const;
  void SetHasExecuted(bool executed);
  int32_t GetLives() const;
  void SetLives(int32_t lives);
  void SetLivesFull() { SetLives(kFullLives); }
  // False for no part; else whether every cost is covered by the counts.
  bool CanAffordPart(const TPlanPart* part) const;

  int32_t NumLevels() const { return static_cast<int32_t>(levels.size()); }
  // Empty outside the list.
  RE50::TString LevelNameAt(int32_t index) const;

  RE50::TString name;
  bool isDefault = false;
  std::vector<RE50::TString> levels;
  std::vector<RE50::TString> unlocks;
  RE50::TString description;
  RE50::TString comicswf;
  RE50::TString comicpic;
  int32_t lives = kDefaultLives;
  std::vector<TPlanPart> parts;

 private:
  std::unique_ptr<TPlanProgress> m_progress;
};

// The plans in file order. One table exists while the game runs, made by
// Load.
class TPlanTable {
 public:
  // Makes the table and reads the file the first time; later calls do
  // nothing. Descriptions are labels formatted through the string table
  // (kept as written when there is none). A file that cannot be read
  // leaves the table empty (logged).
  static TPlanTable* Load(const RE50::TString& fileName, const RE50::TStringTable* strings);

  // Appends the plans of the file; false when it has none to give. A plan
  // whose id an earlier plan has is refused (logged, kept as an empty entry).
  bool Read(const RE50::TString& fileName, const RE50::TStringTable* strings);
  // Why plans of the file were refused, one text each.
  const std::vector<RE50::TString>& Refusals() const { return m_refusals; }

  // The first plan of that name; null for none and for the empty name,
  // which an entry without an id carries but no player's choice means.
  TPlanDefinition* FindPlan(const RE50::TString& name) const;
  // The first plan whose state is current, or empty.
  RE50::TString CurrentPlanName() const;
  // True when every plan is complete (also for no plans).
  bool AllPlansComplete() const;
  void ResetAllProgress();

  // Appends one "PLAN" element a plan to parent.
  void WriteProgress(TiXmlElement& parent) const;
  // Fresh progress for every plan, then the "PLAN" elements fill those
  // they name.
  void ReadProgress(const TiXmlElement& plans);

  int32_t Size() const { return static_cast<int32_t>(m_plans.size()); }
  // Null outside the list.
  TPlanDefinition* At(int32_t index) const;

 private:
  std::vector<std::unique_ptr<TPlanDefinition>> m_plans;
  std::vector<RE50::TString> m_refusals;
};

// The table made by TPlanTable::Load, or null.
TPlanTable* GetPlanTable();
void DestroyPlanTable();
