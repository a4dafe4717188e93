#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/engine_string.h"

struct TUpgradeDefinition;
class TUpgradeTable;

// The upgrade slots of a level and their charges: which upgrade each of the
// six slots holds, how matched charge tokens fill them and when one is full
// enough to use. The level screen keeps one; tools that play a level without
// the screen keep one the same way, so both charge by the same rule.
class TUpgradeCharges {
 public:
  static constexpr int32_t kSlots = 6;
  static constexpr int32_t kFullCharge = 1000;

  // Fills the slots from the first six names of the level's upgrade list, in
  // order and without gaps; an upgrade that is not for relaxed play is left
  // out while relaxed, and a name the table lacks is left out and handed to
  // unknown (when set). Every charge starts at 0.
  void Fill(const std::vector<RE50::TString>& upgradeNames, const TUpgradeTable* table, bool relaxed,
            const std::function<void(const RE50::TString& name)>& unknown = {});
  // Empties every slot.
  void Clear();

  // The points of a matched charge token: every slot whose upgrade has that
  // charge type gains them (two slots of one charge type charge together), up
  // to full; charged(slot, full) is called for each such slot.
  void Add(int32_t points, const RE50::TString& chargeType,
           const std::function<void(int32_t slot, bool full)>& charged = {});
  // The upgrade of that id was used: the first slot holding it goes back to
  // 0. Answers that slot, or -1 when no slot holds it.
  int32_t Spend(const RE50::TString& id);

  // The first slot holding the upgrade of that id, or -1.
  int32_t SlotOf(const RE50::TString& id) const;
  // Null for an empty slot or one outside 0 to 5.
  const TUpgradeDefinition* Upgrade(int32_t slot) const;
  // 0 outside 0 to 5.
  int32_t Charge(int32_t slot) const;
  // Kept within 0 and full; nothing outside 0 to 5.
  void SetCharge(int32_t slot, int32_t charge);
  // The slot holds an upgrade whose charge is full: it may be armed.
  bool IsFull(int32_t slot) const;

 private:
  std::array<const TUpgradeDefinition*, kSlots> m_slots{};
  std::array<int32_t, kSlots> m_charges{};
};
