/*
 * A texture whose pixels live in a device texture it creates itself. Lock fills a CPU buffer: read
 * back from the device, zeroed for mode 2, or read through the renderer for a render target.
 * Unlock writes that buffer back unless the lock was read-only or the texture is a render target.
 * Fill writes one colour over the whole texture without locking. The destructor hands the device
 * texture to the current renderer's device when there is one, and deletes it directly otherwise.
 */
#include "platform/renderer/pixel_texture.h"

#include "platform/host/gfx/gfx_device.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

std::shared_ptr<TPixelTexture> TPixelTexture::Create(uint32_t width, uint32_t height, bool alpha,
                                                     bool renderTarget) {
  return std::make_shared<TPixelTexture>(width, height, alpha, renderTarget);
}

TPixelTexture::TPixelTexture(uint32_t width, uint32_t height, bool alpha, bool renderTarget)
    : width_(width),
      height_(height),
      renderTarget_(renderTarget),
      device_(new TGfxTexture(static_cast<int32_t>(width), static_cast<int32_t>(height),
                              renderTarget, alpha)) {}

TPixelTexture::~TPixelTexture() {
  // The device's objects for the texture go with the device that made them.
  TRendererImpl* backEnd = TRendererImpl::Instance();
  if (backEnd != nullptr && backEnd->GetDevice() != nullptr) {
    backEnd->GetDevice()->ReleaseTexture(device_);
  } else {
    delete device_;
  }
}

bool TPixelTexture::Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) {
  // Only one lock at a time. A render target accepts only mode 1, since Unlock never writes a
  // render target's buffer back.
  if (locked_ || (renderTarget_ && mode != 1)) {
    return false;
  }
  if (renderTarget_) {
    TRendererImpl* backEnd = TRendererImpl::Instance();
    if (backEnd == nullptr || !backEnd->ReadTargetPixels(shared_from_this(), lockBuffer_)) {
      return false;
    }
  } else if (mode == 2) {
    // Mode 2 skips the read-back: the buffer starts zeroed, and Unlock later writes it out whole.
    lockBuffer_.assign(static_cast<size_t>(width_) * height_, 0u);
  } else {
    device_->ReadPixels(lockBuffer_);
  }
  locked_ = true;
  lockMode_ = mode;
  pixels = lockBuffer_.data();
  // The buffer is tightly packed, so the pitch in pixels equals the width.
  pitch = static_cast<int32_t>(width_);
  return true;
}

void TPixelTexture::Unlock() {
  if (!locked_) {
    return;
  }
  locked_ = false;
  // Read-only locks (mode 1) are not written back, and neither are render targets. The buffer is
  // emptied in every case, so the next lock refills it.
  if (lockMode_ != 1 && !renderTarget_) {
    device_->WritePixels(0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_),
                         lockBuffer_.data(), static_cast<int32_t>(width_));
  }
  lockBuffer_.clear();
}

void TPixelTexture::Fill(uint32_t argb) {
  // A render target's pixels come from drawing, so Fill leaves them alone.
  if (renderTarget_) {
    return;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_, argb);
  device_->WritePixels(0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_),
                       pixels.data(), static_cast<int32_t>(width_));
}

}  // namespace RE50
