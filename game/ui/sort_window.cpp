#include "game/ui/sort_window.h"

#include <algorithm>
#include <iterator>

#include "core/ui/window_manager.h"
#include "game/ui/game_message.h"

using namespace RE50;

bool TSortWindow::OnMessage(TMessage* message) {
  (void)CastToGeneralMsg(message);
  return false;
}

void TSortWindow::AddChildSorted(TWindow* window, int32_t key) {
  if (window == nullptr) {
    return;
  }
  // After the last entry whose key is not larger.
  auto place = entries.end();
  while (place != entries.begin() && std::prev(place)->second > key) {
    --place;
  }
  TWindow* below = place == entries.begin() ? nullptr : std::prev(place)->first;
  const auto index = place - entries.begin();
  if (!AddChild(window, true)) {
    // Refused: AddChild has queued it for destruction.
    return;
  }
  entries.insert(entries.begin() + index, {window, key});
  // Without an entry below, the sibling null puts it at the back.
  window->PlaceAfterSibling(below);
}

void TSortWindow::RemoveChildNamed(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  const TString windowName = window->GetName();
  std::vector<TWindow*> matching;
  for (const auto& entry : entries) {
    if (entry.first->GetName() == windowName) {
      matching.push_back(entry.first);
    }
  }
  for (TWindow* child : matching) {
    RemoveChild(child);
    // The caller destroys the window it named; other windows of the same
    // name would have no owner left.
    if (child != window) {
      if (TWindowManager* manager = TWindowManager::Instance()) {
        manager->SafeDestroyWindow(child);
      } else {
        delete child;
      }
    }
  }
}

void TSortWindow::RemoveChild(TWindow* child) {
  std::erase_if(entries, [child](const auto& entry) { return entry.first == child; });
  TWindow::RemoveChild(child);
}
