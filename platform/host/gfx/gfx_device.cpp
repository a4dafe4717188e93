#include "platform/host/gfx/gfx_device.h"

#include <algorithm>

namespace RE50 {

TGfxTexture::TGfxTexture(int32_t width, int32_t height, bool renderTarget, bool alpha)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      renderTarget_(renderTarget),
      alpha_(alpha) {
  if (!renderTarget_) {
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
  }
}

TGfxTexture::~TGfxTexture() = default;

void TGfxTexture::WritePixels(int32_t x, int32_t y, int32_t width, int32_t height,
                              const uint32_t* pixels, int32_t pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pixels_.empty() || pixels == nullptr) {
    return;
  }
  const int32_t left = std::max(x, 0);
  const int32_t top = std::max(y, 0);
  const int32_t right = std::min(x + width, width_);
  const int32_t bottom = std::min(y + height, height_);
  for (int32_t row = top; row < bottom; ++row) {
    const uint32_t* source = pixels + static_cast<size_t>(row - y) * pitch + (left - x);
    std::copy(source, source + std::max(right - left, 0),
              pixels_.begin() + static_cast<size_t>(row) * width_ + left);
  }
  dirty_ = true;
}

void TGfxTexture::ReadPixels(std::vector<uint32_t>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out = pixels_;
}

bool TGfxTexture::TakeDirtyPixels(std::vector<uint32_t>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dirty_ || pixels_.empty()) {
    return false;
  }
  dirty_ = false;
  out = pixels_;
  return true;
}

void TGfxTexture::ForgetDevice() {
  std::lock_guard<std::mutex> lock(mutex_);
  handle_ = 0;
  frameBuffer_ = 0;
  depthBuffer_ = 0;
  dirty_ = true;
}

TPoint TGfxDevice::TargetSize(TGfxTexture* target) const {
  return target != nullptr ? TPoint(target->Width(), target->Height()) : BackBufferSize();
}

bool TGfxDevice::StoreTransform(TGfxTransform kind, const TMat4& matrix) {
  switch (kind) {
    case kTransformWorld:
      world_ = matrix;
      return true;
    case kTransformView:
      view_ = matrix;
      return true;
    case kTransformProjection:
      projection_ = matrix;
      return true;
  }
  return false;
}

TMat4 TGfxDevice::GetTransform(TGfxTransform kind) const {
  switch (kind) {
    case kTransformWorld:
      return world_;
    case kTransformView:
      return view_;
    case kTransformProjection:
      return projection_;
  }
  return TMat4();
}

uint32_t PrimitiveCount(TGfxPrimitive type, uint32_t count) {
  switch (type) {
    case kPrimPointList:
      return count;
    case kPrimLineList:
      return count / 2;
    case kPrimLineStrip:
      return count > 0 ? count - 1 : 0;
    case kPrimTriangleList:
      return count / 3;
    case kPrimTriangleStrip:
    case kPrimTriangleFan:
      return count > 1 ? count - 2 : 0;
  }
  return count;
}

uint32_t VertexCountFor(TGfxPrimitive type, uint32_t primitives) {
  switch (type) {
    case kPrimPointList:
      return primitives;
    case kPrimLineList:
      return primitives * 2;
    case kPrimLineStrip:
      return primitives + 1;
    case kPrimTriangleList:
      return primitives * 3;
    case kPrimTriangleStrip:
    case kPrimTriangleFan:
      return primitives + 2;
  }
  return primitives;
}

}  // namespace RE50
