/*
 * Reports only changes in whether the window's modal parent is the top modal, so callers set
 * visibility once per change rather than every frame.
 */
#include "game/ui/on_top_rule.h"

#include "core/ui/window.h"
#include "core/ui/window_manager.h"

using namespace RE50;

bool TOnTopRule::Changes(const TWindow& window, bool& showNow) {
  TWindowManager* manager = TWindowManager::Instance();
  if (manager == nullptr) {
    return false;
  }
  const bool screenOnTop = window.GetModalParent() == manager->GetTopModal();
  if (screenOnTop == onTop) {
    return false;
  }
  onTop = screenOnTop;
  showNow = screenOnTop;
  return true;
}
