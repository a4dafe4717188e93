#pragma once
#include "core/ui/window_spiders.h"

// Sets one alpha on the texts, images and animated sprites of a window
// tree: images and sprites pass it on to their children, buttons only to
// theirs; other windows are left alone with their subtrees.
class TWindowFader : public RE50::TWindowSpider {
 public:
  explicit TWindowFader(float alpha) : alpha(alpha) {}
  bool Visit(RE50::TWindow* window) override;

 private:
  float alpha;
};
