#include "platform/renderer/dx_texture_data.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/assets/loader.h"
#include "core/base/thread_index.h"
#include "core/log/dx_error_text.h"
#include "core/log/log.h"
#include "platform/host/framework/device_types.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

namespace {

std::atomic<int32_t> g_alphaFormat{TDxTextureData::kFormatA8R8G8B8};
std::atomic<int32_t> g_opaqueFormat{TDxTextureData::kFormatX8R8G8B8};
std::atomic<int32_t> g_targetFormat{TDxTextureData::kFormatA8R8G8B8};

// Device textures given up off the main thread. What is still here when the
// program ends goes with the process: the record is never destroyed, since
// the loader thread may still hand textures over while exit() runs the
// static destructors.
struct TDeferredTextures {
  std::mutex mutex;
  std::vector<TGfxTexture*> textures;
};

TDeferredTextures& Deferred() {
  static TDeferredTextures& deferred = *new TDeferredTextures;
  return deferred;
}

bool OnMainThread() { return GetCurrentThreadIndex() == 0; }

// The loader thread gives up on device work once a display change or a
// device reset asked for the load in progress to be redone.
bool OnAbortedLoader() {
  TLoader* loader = TLoader::Get();
  return loader != nullptr && loader->IsLoaderThread() && loader->IsAbortRequested();
}

uint32_t RoundUpToPowerOfTwo(uint32_t value) {
  uint32_t result = 2;
  while (result < value) {
    result <<= 1;
  }
  return result;
}

// Frees a device texture where that is allowed: on the main thread through
// the device that made its objects, elsewhere later.
void ReleaseGfxTexture(TGfxTexture* texture) {
  if (texture == nullptr) {
    return;
  }
  if (!OnMainThread()) {
    TDeferredTextures& deferred = Deferred();
    std::lock_guard<std::mutex> lock(deferred.mutex);
    deferred.textures.push_back(texture);
    return;
  }
  TRendererImpl* backEnd = TRendererImpl::Instance();
  if (backEnd != nullptr && backEnd->GetDevice() != nullptr) {
    backEnd->GetDevice()->ReleaseTexture(texture);
  } else {
    delete texture;
  }
}

}  // namespace

std::unique_ptr<TTextureData> NewDxTextureData() { return std::make_unique<TDxTextureData>(); }

TDxTextureData::~TDxTextureData() { ReleaseDevice(); }

void TDxTextureData::FreeDeferredTextures() {
  if (!OnMainThread()) {
    return;
  }
  std::vector<TGfxTexture*> textures;
  {
    TDeferredTextures& deferred = Deferred();
    std::lock_guard<std::mutex> lock(deferred.mutex);
    textures.swap(deferred.textures);
  }
  for (TGfxTexture* texture : textures) {
    ReleaseGfxTexture(texture);
  }
}

bool TDxTextureData::ChooseFormats(const TDeviceCaps&) {
  g_alphaFormat.store(kFormatA8R8G8B8);
  g_opaqueFormat.store(kFormatX8R8G8B8);
  g_targetFormat.store(kFormatA8R8G8B8);
  return true;
}

int32_t TDxTextureData::AlphaFormat() { return g_alphaFormat.load(); }
int32_t TDxTextureData::OpaqueFormat() { return g_opaqueFormat.load(); }
int32_t TDxTextureData::RenderTargetFormat() { return g_targetFormat.load(); }

void TDxTextureData::ReleaseDevice() {
  FreeDeferredTextures();
  lockBuffer_.clear();
  TGfxTexture* texture = device_;
  device_ = nullptr;
  ReleaseGfxTexture(texture);
}

bool TDxTextureData::Create(uint32_t newWidth, uint32_t newHeight, bool) {
  FreeDeferredTextures();
  width = newWidth;
  height = newHeight;
  surfaceWidth = newWidth;
  surfaceHeight = newHeight;
  TRendererImpl* backEnd = TRendererImpl::Instance();
  if (!Has(kSlow) && backEnd != nullptr) {
    if (backEnd->NeedsPow2Textures()) {
      surfaceWidth = RoundUpToPowerOfTwo(surfaceWidth);
      surfaceHeight = RoundUpToPowerOfTwo(surfaceHeight);
    }
    if (backEnd->NeedsSquareTextures() && surfaceWidth != surfaceHeight) {
      surfaceWidth = surfaceHeight = std::max(surfaceWidth, surfaceHeight);
    }
  }
  // Making a texture again gives the old one back first.
  ReleaseGfxTexture(device_);
  device_ = nullptr;
  // A lost device gets its textures back through Restore after the reset.
  if (backEnd != nullptr && !backEnd->IsDeviceOk()) {
    return true;
  }
  const bool target = Has(kRenderTarget);
  // A new texture's pixels are all zero: it starts cleared.
  device_ = new TGfxTexture(static_cast<int32_t>(surfaceWidth), static_cast<int32_t>(surfaceHeight),
                            target, target || Has(kAlpha));
  device_->SetKeepPixelsAfterUpload(!CopyOnDeviceOnly());
  return true;
}

bool TDxTextureData::CopyOnDeviceOnly() const {
  // A picture of a file is loaded from it again after a device loss: once the
  // device holds its pixels a CPU copy would only double them. Pictures that
  // keep their pixels, are changed while shown, or are read on the loader
  // thread (the atlases' sources) keep theirs.
  return deviceCopyOnly_ || (name.NotEmpty() && !Has(kKeepPixels) && !Has(kDynamic) && !Has(kSlow));
}

void TDxTextureData::SetDeviceCopyOnly() {
  deviceCopyOnly_ = true;
  if (device_ != nullptr) {
    device_->SetKeepPixelsAfterUpload(false);
  }
}

bool TDxTextureData::Upload(uint32_t imageWidth, uint32_t imageHeight, const uint32_t* pixels) {
  if (device_ == nullptr || pixels == nullptr || OnAbortedLoader()) {
    return false;
  }
  const int32_t w = static_cast<int32_t>(imageWidth);
  const int32_t h = static_cast<int32_t>(imageHeight);
  device_->WritePixels(0, 0, w, h, pixels, w);
  // Filtering at the image's edge reads one texel beyond it: that texel
  // repeats the edge instead of showing the surface's padding.
  if (imageWidth < surfaceWidth && w > 0) {
    device_->WritePixels(w, 0, 1, h, pixels + (w - 1), w);
  }
  if (imageHeight < surfaceHeight && h > 0) {
    device_->WritePixels(0, h, w, 1, pixels + static_cast<size_t>(h - 1) * w, w);
  }
  return true;
}

void TDxTextureData::Clear() {
  if (device_ == nullptr || Has(kRenderTarget) || OnAbortedLoader()) {
    return;
  }
  const std::vector<uint32_t> zeros(static_cast<size_t>(width) * height, 0u);
  device_->WritePixels(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                       zeros.data(), static_cast<int32_t>(width));
}

bool TDxTextureData::Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) {
  if (device_ == nullptr) {
    return false;
  }
  FreeDeferredTextures();
  if (Has(kRenderTarget)) {
    // Read back through the device: main thread only, read only.
    TRendererImpl* backEnd = TRendererImpl::Instance();
    if (OnAbortedLoader() || !OnMainThread() || backEnd == nullptr || owner == nullptr ||
        !backEnd->ReadTargetPixels(owner->shared_from_this(), lockBuffer_)) {
      lockBuffer_.clear();
      return false;
    }
    pixels = lockBuffer_.data();
    pitch = static_cast<int32_t>(width);
    readOnly_ = true;
    lockedTarget_ = true;
    return true;
  }
  // A write-only lock of a texture with alpha hands out its pixels as they
  // are, as the device memory of such a texture is: a lock that writes part
  // of it keeps the rest.
  if (mode == 2 && !Has(kAlpha)) {
    lockBuffer_.assign(static_cast<size_t>(surfaceWidth) * surfaceHeight, 0u);
  } else {
    if (!device_->ReadPixels(lockBuffer_) && !ReadFromDevice()) {
      return false;
    }
    // A texture without alpha keeps none (it draws opaque): its pixels read
    // back with alpha 255 whatever the fourth byte holds.
    if (!Has(kAlpha)) {
      for (uint32_t& pixel : lockBuffer_) {
        pixel |= 0xFF000000u;
      }
    }
  }
  pixels = lockBuffer_.data();
  pitch = static_cast<int32_t>(surfaceWidth);
  readOnly_ = mode == 1;
  lockedTarget_ = false;
  return true;
}

bool TDxTextureData::ReadFromDevice() {
  TRendererImpl* backEnd = TRendererImpl::Instance();
  TGfxDevice* device = backEnd != nullptr ? backEnd->GetDevice() : nullptr;
  if (OnMainThread() && device != nullptr && device->ReadTexture(device_, lockBuffer_) == DxResult::kOk) {
    return true;
  }
  lockBuffer_.clear();
  LogFormat("TDxTextureData::Lock: the pixels of %s are on the device only and cannot be read here", name);
  return false;
}

void TDxTextureData::Unlock() {
  if (!readOnly_ && !lockedTarget_ && device_ != nullptr && !lockBuffer_.empty()) {
    Upload(surfaceWidth, surfaceHeight, lockBuffer_.data());
  }
  lockBuffer_.clear();
  lockBuffer_.shrink_to_fit();
  readOnly_ = false;
  lockedTarget_ = false;
}

bool TDxTextureData::CopyRegionTo(int32_t x, int32_t y, const TRect* rect,
                                  const std::shared_ptr<TTexture>& destination) {
  if (!destination || OnAbortedLoader()) {
    return false;
  }
  const TRect region =
      rect != nullptr ? *rect
                      : TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  uint32_t* source = nullptr;
  int32_t sourcePitch = 0;
  if (!Lock(source, sourcePitch, 1)) {
    return false;
  }
  uint32_t* target = nullptr;
  int32_t targetPitch = 0;
  if (!destination->Lock(target, targetPitch, 0)) {
    Unlock();
    return false;
  }
  // Bounds of both locks, whatever the caller clamped.
  const int32_t sourceRows = static_cast<int32_t>(lockBuffer_.size()) / std::max(sourcePitch, 1);
  const int32_t targetRows = static_cast<int32_t>(destination->GetHeight());
  for (int32_t row = std::max(region.top, 0); row < std::min(region.bottom, sourceRows); ++row) {
    const int32_t targetRow = y + row - region.top;
    if (targetRow < 0 || targetRow >= targetRows) {
      continue;
    }
    for (int32_t column = std::max(region.left, 0); column < std::min(region.right, sourcePitch);
         ++column) {
      const int32_t targetColumn = x + column - region.left;
      if (targetColumn >= 0 && targetColumn < targetPitch) {
        target[static_cast<size_t>(targetRow) * targetPitch + targetColumn] =
            source[static_cast<size_t>(row) * sourcePitch + column];
      }
    }
  }
  destination->Unlock();
  Unlock();
  return true;
}

void TDxTextureData::Restore() {
  if (name.NotEmpty() && !Has(kKeepPixels)) {
    return;
  }
  if (device_ == nullptr && !Create(width, height, true)) {
    LogWrite(TString::Format("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)",
                             static_cast<int32_t>(width), static_cast<int32_t>(height),
                             static_cast<int32_t>(surfaceWidth),
                             static_cast<int32_t>(surfaceHeight)));
    if (TRendererImpl* backEnd = TRendererImpl::Instance()) {
      backEnd->SetOption("failure", "texture:create");
    }
    return;
  }
  if (Has(kKeepPixels) && !keptPixels.empty()) {
    Upload(width, height, keptPixels.data());
  }
}

}  // namespace RE50
