/*
 * Keeps a level's upgrade slots and their charges as two parallel six-entry arrays indexed by
 * slot. Fill clears both and packs the known upgrades into the first slots, Add charges every slot
 * of a charge type, and Spend empties one. The getters and SetCharge check the slot range first,
 * so an out-of-range slot reads as empty and is never written.
 */
#include "game/level/upgrade_charges.h"

#include <algorithm>

#include "game/data/upgrade_table.h"

using RE50::TString;

namespace {

bool Inside(int32_t slot) { return slot >= 0 && slot < TUpgradeCharges::kSlots; }

}  // namespace

void TUpgradeCharges::Fill(const std::vector<TString>& upgradeNames, const TUpgradeTable* table, bool relaxed,
                           const std::function<void(const TString& name)>& unknown) {
  Clear();
  size_t next = 0;
  // Only the first six names are read, and next never passes i, so it stays below kSlots even when
  // no name is skipped.
  const size_t listed = std::min<size_t>(upgradeNames.size(), kSlots);
  for (size_t i = 0; i < listed; ++i) {
    const TUpgradeDefinition* upgrade = table != nullptr ? table->Find(upgradeNames[i]) : nullptr;
    if (upgrade == nullptr) {
      // Skipped, so that the slots after it have no gap.
      if (unknown) unknown(upgradeNames[i]);
      continue;
    }
    // A relaxed skip also leaves no gap, but it is not reported to unknown: with names A, B and C
    // and B nonrelax, relaxed play puts A in slot 0 and C in slot 1.
    if (upgrade->nonrelax && relaxed) continue;
    m_slots[next++] = upgrade;
  }
}

void TUpgradeCharges::Clear() {
  m_slots = {};
  m_charges = {};
}

void TUpgradeCharges::Add(int32_t points, const TString& chargeType,
                          const std::function<void(int32_t slot, bool full)>& charged) {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const TUpgradeDefinition* upgrade = m_slots[static_cast<size_t>(slot)];
    if (upgrade == nullptr || upgrade->chargetype != chargeType) continue;
    // Points come from a data file: a sum is kept in 64 bits before it is
    // held within 0 and full.
    const int64_t sum = static_cast<int64_t>(m_charges[static_cast<size_t>(slot)]) + points;
    // For example, a charge of 900 plus 250 gives a sum of 1150: 1000 is stored and full is
    // reported. A charge of 100 with -300 points stores 0. Full is judged on the sum, not on the
    // stored value.
    m_charges[static_cast<size_t>(slot)] = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kFullCharge));
    if (charged) charged(slot, sum >= kFullCharge);
  }
}

int32_t TUpgradeCharges::Spend(const TString& id) {
  const int32_t slot = SlotOf(id);
  // Only the first matching slot is emptied; a second slot holding the same id keeps its charge.
  if (slot >= 0) m_charges[static_cast<size_t>(slot)] = 0;
  return slot;
}

int32_t TUpgradeCharges::SlotOf(const TString& id) const {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const TUpgradeDefinition* upgrade = m_slots[static_cast<size_t>(slot)];
    if (upgrade != nullptr && upgrade->id == id) return slot;
  }
  return -1;
}

const TUpgradeDefinition* TUpgradeCharges::Upgrade(int32_t slot) const {
  return Inside(slot) ? m_slots[static_cast<size_t>(slot)] : nullptr;
}

int32_t TUpgradeCharges::Charge(int32_t slot) const {
  return Inside(slot) ? m_charges[static_cast<size_t>(slot)] : 0;
}

void TUpgradeCharges::SetCharge(int32_t slot, int32_t charge) {
  if (Inside(slot)) m_charges[static_cast<size_t>(slot)] = std::clamp(charge, 0, kFullCharge);
}

// Both checks are needed because SetCharge also writes the charge of an empty slot.
bool TUpgradeCharges::IsFull(int32_t slot) const { return Upgrade(slot) != nullptr && Charge(slot) >= kFullCharge; }
