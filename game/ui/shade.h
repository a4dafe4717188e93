#pragma once
#include <cstdint>

#include "core/ui/window.h"
#include "game/ui/on_top_rule.h"

namespace RE50 {
class TImage;
}

// A dimming layer of two images ("shade1", "shade2").
class TShade : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TShade, TWindow)
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

 private:
  TOnTopRule rule;
  RE50::TImage* shade1 = nullptr;
  RE50::TImage* shade2 = nullptr;
};
