#pragma once

#include "core/base/engine_string.h"
#include "core/ui/window.h"

// Shows another window of its modal window (named by "activate", with the
// text "text" when that is a text window) while the mouse is over it.
class TRolloverWindow : public RE50::TWindow {
 public:
  static const char* ClassId() { return "TRolloverWindow"; }
  static RE50::TWindow* Create() { return new TRolloverWindow(); }
  ~TRolloverWindow() override;
  const char* GetClassName() const override { return "TRolloverWindow"; }
  bool IsKindOf(RE50::TClassId classId) const override {
    return classId == &TRolloverWindow::ClassId || TWindow::IsKindOf(classId);
  }
  bool IsA(RE50::TClassId classId) const override { return IsKindOf(classId); }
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
