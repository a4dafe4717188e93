/*
 * Shows one child at a time: PostChildrenInit applies the style's "default" state once the
 * children exist, and RemoveChild clears the current pointer so FindInState never searches a
 * removed child.
 */
#include "game/ui/state_window.h"

#include "core/lua/window_style.h"

using namespace RE50;

void TStateWindow::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  defaultState = style.GetString("default", "");
  SetState(defaultState);
}

void TStateWindow::SetState(const TString& newState) {
  state = newState;
  for (TWindow* child : WindowsIn(children)) {
    const bool match = child->GetName() == newState;
    child->SetEnabled(match);
    child->SetVisible(match);
    if (match) {
      // With duplicate names, the last matching child becomes current.
      current = child;
    }
  }
}

TWindow* TStateWindow::FindInState(const TString& windowName) {
  return current == nullptr ? nullptr : current->FindChild(windowName, -1);
}

void TStateWindow::RemoveChild(TWindow* child) {
  if (child == current) {
    current = nullptr;
  }
  TWindow::RemoveChild(child);
}
