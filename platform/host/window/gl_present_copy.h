#pragma once
#include <cstdint>

#include "core/base/math_types.h"

namespace RE50 {

// Copies the back buffer's colour texture into the window's frame buffer as
// one quad drawn by a small program of its own, scaled (bilinear) or one to
// one, with the picture's top row at the top of the given rectangle.
//
// A scaled or flipped glBlitFramebuffer is a draw too, with shaders the
// driver builds for it: Mesa's software driver compiles half a dozen of them
// with LLVM on the first such blit, about 50 ms before the first picture.
// This program's two are small, and the draw leaves every GL state as it
// found it, so the graphics device's own record of the state stays true.
//
// Made and used with the device's context current; deleted with it current.
class TGlPresentCopy {
 public:
  TGlPresentCopy() = default;
  ~TGlPresentCopy();
  TGlPresentCopy(const TGlPresentCopy&) = delete;
  TGlPresentCopy& operator=(const TGlPresentCopy&) = delete;

  // Draws the texture (its size is width x height) into the frame buffer
  // bound for drawing, over `target`, a rectangle in window coordinates
  // with the origin at the top left of a window windowHeight rows high.
  // False when the context cannot (before GL 3.3, or the program did not
  // build): the caller copies some other way, and every later call is false.
  bool Draw(uint32_t texture, int32_t width, int32_t height, const TRect& target,
            int32_t windowHeight);

 private:
  bool Build();

  uint32_t program_ = 0;
  uint32_t vertexArray_ = 0;
  uint32_t linearSampler_ = 0;
  uint32_t nearestSampler_ = 0;
  int32_t flipLocation_ = -1;
  int32_t pictureLocation_ = -1;
  bool clipControl_ = false;  // the context knows clip origins
  bool failed_ = false;
};

}  // namespace RE50
