#pragma once

#include "core/base/engine_string.h"
#include "core/ui/window.h"

// Shows exactly one of its children, the one named by the state.
class TStateWindow : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TStateWindow, TWindow)
  void PostChildrenInit(const RE50::TWindowStyle& style) override;

  // Children of another name are hidden and disabled; the matching child
  // becomes the current one (an unknown name keeps the previous one).
  void SetState(const RE50::TString& newState);
  RE50::TString GetState() const { return state; }
  // The window of the name in the current state child, that child itself
  // included; null without a current child.
  RE50::TWindow* FindInState(const RE50::TString& windowName);
  RE50::TWindow* GetCurrent() const { return current; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

 private:
  RE50::TString state;
  RE50::TString defaultState;
  RE50::TWindow* current = nullptr;
};
