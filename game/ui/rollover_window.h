#pragma once

#include "core/base/engine_string.h"
#include "core/ui/window.h"

// Shows another window of its modal window (named by "activate", with the
// text "text" when that is a text window) while the mouse is over it.
class TRolloverWindow : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TRolloverWindow, TWindow)
  ~TRolloverWindow() override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnMouseMove(const RE50::TPoint& point) override;
  bool OnMouseLeave() override;

  bool IsHovering() const { return hovering; }

 private:
  void ShowTarget(bool show);
  void StopHovering();

  RE50::TString activate;
  RE50::TString text;
  bool hovering = false;
};
