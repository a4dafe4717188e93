#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/math_types.h"

namespace RE50 {

// Where one image lies on an atlas page. Before packing the placement is
// (0, 0, width, height); a rotated image lies turned a quarter turn, so its
// placement is as wide as the image is high.
class TImageInfo {
 public:
  TImageInfo() = default;
  TImageInfo(int32_t width, int32_t height) : placement(0, 0, width, height) {}
  virtual ~TImageInfo() = default;

  // Swaps the placement's axes back and clears the rotated mark, so the
  // record can be offered to a larger page afresh.
  void TurnBack();

  TRect placement;
  bool rotated = false;
};

using TImageInfoList = std::vector<std::unique_ptr<TImageInfo>>;

// Packs the records into a page of the given size with a binary tree of free
// rectangles, largest images first; an image may be turned a quarter turn to
// fit. Packed images keep one empty pixel row or column between them.
// Afterwards the list holds the placed records (in tree order) followed by
// the refused ones (in the order they were refused). Answers the number
// placed.
int32_t PackImages(const TRect& page, TImageInfoList& records);

}  // namespace RE50
