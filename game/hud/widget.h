#pragma once
#include "core/ui/window.h"

// The base of the game's HUD widgets: a window with an optional background
// picture (style key "bg") that names itself after its widget type once its
// children exist, and is shown or hidden with one call.
class TWidget : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TWidget, RE50::TWindow)

  // The background picture becomes the first child, below every child the
  // script adds.
  void Init(const RE50::TWindowStyle& style) override;
  // The window's name becomes the widget type, so screens find the widget
  // by it whatever the script called it.
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnTaskAnimate() override { return true; }

  virtual RE50::TString GetWidgetType() const { return "WIDGET"; }
  // Input and drawing go together for a HUD part.
  virtual void SetShown(bool shown);
};
