/*
 * Counts a run's tips from two sides: `Frame` installs the popup manager's observer once the
 * manager exists, which counts queued tips that have a popup by id, and follows the level under
 * the popups, clearing the per-level list when it changes. `Shown` adds each popup shot to that
 * list while the level is under way.
 */
#include "tests/tour/tip_rules.h"

#include "core/engine/engine.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/level/gamescreen.h"
#include "game/popup/popup_manager.h"

namespace RE50 {
namespace {

// The level screen of the topmost screen below the popups' dialog, or null
// (another screen, or the level-end dialog over the level).
const TGamescreen* LevelUnderPopups() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  if (manager == nullptr) return nullptr;
  const std::vector<TModalWindow*> stack = manager->ModalStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // The popups' own dialog is passed over, so a level under a tip still counts as the level.
    if ((*it)->GetName() == TString("popupdlg")) continue;
    // Only the topmost other screen decides; without a "gamescreen" child the answer is null.
    return CastToGamescreen((*it)->FindChild("gamescreen"));
  }
  return nullptr;
}

}  // namespace

void TTipRules::Frame() {
  if (!listening_) {
    if (TPopupManager* popups = GetPopupManager()) {
      listening_ = true;
      popups->SetObserver([this](const TString& id, bool tip) {
        TPopupManager* manager = GetPopupManager();
        if (!tip || manager == nullptr || manager->FindPopup(id) == nullptr) return;
        // Comparing with 2 reports each id once, however often it comes after.
        if (++asked_[id.CStr()] == 2) faults_.push_back("the tip \"" + std::string(id.CStr()) + "\" came twice");
      });
    }
  }
  const TGamescreen* level = LevelUnderPopups();
  if (level != level_) {
    level_ = level;
    beforeMove_.clear();
  }
}

void TTipRules::Shown(const std::string& shot) {
  if (level_ == nullptr || level_->HasEnded() || level_->GetTips().IsOpen()) return;
  beforeMove_.push_back(shot);
  // Equality fires once per level, on the fourth shot, naming all four.
  if (beforeMove_.size() == kBeforeFirstMove + 1) {
    std::string shots;
    for (const std::string& name : beforeMove_) shots += (shots.empty() ? "" : ", ") + name;
    faults_.push_back("more than " + std::to_string(kBeforeFirstMove) + " tips before the first move: " + shots);
  }
}

}  // namespace RE50
