/*
 * An image window that hides while another modal window covers its screen. It checks the on-top
 * rule both when drawn and on its animation task. It claims key handling but declines every key.
 */
#pragma once
#include <cstdint>

#include "core/ui/image.h"
#include "game/ui/on_top_rule.h"

// An image shown only while its screen is on top.
class TPopBitmap : public RE50::TImage {
 public:
  RE50_WINDOW_CLASS(TPopBitmap, TImage)
  TPopBitmap() : TImage(true) {}
  bool OnAttached() override;
  void Init(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }

 private:
  void ApplyRule();
  TOnTopRule rule;
};
