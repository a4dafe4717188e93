/*
 * The CPU side of a graphics device. Textures keep their pixels in memory under a stamp that
 * changes with every write, and hand dirty pixels or sub-rectangle patches to an uploader. After
 * upload they can give up their CPU copy. The device records transforms, lights and shader
 * constants, turning down what Direct3D 9 would. Pending depth clears are merged in a bounded
 * list, and free helpers convert between vertex and primitive counts. Each shown texture member
 * takes the texture's mutex, so writes and takes from different threads do not interleave.
 */
#include "platform/host/gfx/gfx_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/log/dx_error_text.h"

namespace RE50 {

bool TPendingDepthClears::Add(const TRect& area, float depth) {
  // Clears wholly under the new area are dropped first, since the new clear overwrites them.
  std::erase_if(clears_, [&area](const TClear& clear) { return area.ContainsRect(clear.area); });
  // New planes start at the far plane: a clear to it over nothing kept
  // changes nothing (a 2D game clears so every frame).
  const bool overlaps = std::any_of(clears_.begin(), clears_.end(), [&area](const TClear& clear) {
    const TRect common = TRect::Intersect(area, clear.area);
    return common.Width() > 0 && common.Height() > 0;
  });
  // Example: with an empty list, a clear to depth 1.0 stores nothing and returns true. With a 0.5
  // clear partly under the area, the far clear is stored so it overwrites that part.
  if (depth >= 1.0f && !overlaps) {
    return true;
  }
  // False means the clear could not be recorded at all; the list keeps at most kMax entries.
  if (clears_.size() >= kMax) {
    return false;
  }
  clears_.push_back(TClear{area, depth});
  return true;
}

namespace {

// Stamps for the textures' pixels, unique across every texture of the run,
// so a texture made where a freed one lived never looks unchanged.
uint64_t NextStamp() {
  // Relaxed ordering is enough because only uniqueness matters; counting from 1 means no texture
  // is stamped 0.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Negative sizes become 0. Render targets keep no CPU pixels, and others start zeroed.
TGfxTexture::TGfxTexture(int32_t width, int32_t height, bool renderTarget, bool alpha)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      renderTarget_(renderTarget),
      alpha_(alpha),
      stamp_(NextStamp()) {
  if (!renderTarget_) {
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
  }
}

TGfxTexture::TGfxTexture(int32_t edge, int32_t faces)
    : width_(std::max(edge, 0)),
      height_(std::max(edge, 0)),
      renderTarget_(false),
      alpha_(false),
      faces_(faces),
      stamp_(NextStamp()) {
  // Faces are stored one after another in pixels_, each width_ * height_ pixels.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * faces_, 0u);
}

TGfxTexture* TGfxTexture::NewCube(int32_t edge) {
  return new TGfxTexture(edge, 6);
}

TGfxTexture::~TGfxTexture() = default;

void TGfxTexture::WritePixels(int32_t x, int32_t y, int32_t width, int32_t height,
                              const uint32_t* pixels, int32_t pitch) {
  WriteFacePixels(0, x, y, width, height, pixels, pitch);
}

void TGfxTexture::WriteFacePixels(int32_t face, int32_t x, int32_t y, int32_t width,
                                  int32_t height, const uint32_t* pixels, int32_t pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Writes to render targets, with null pixels or to a face out of range are ignored without a
  // result.
  if (renderTarget_ || pixels == nullptr || face < 0 || face >= faces_) {
    return;
  }
  // The rectangle is clipped to the surface, and sourceRow skips the clipped part of the caller's
  // rows, with pitch counted in pixels. Example: x = -2, width 10 on a 6-wide texture gives left 0
  // and right 6, with each source row read from its column 2.
  const int32_t left = std::max(x, 0);
  const int32_t top = std::max(y, 0);
  const int32_t right = std::min(x + width, width_);
  const int32_t bottom = std::min(y + height, height_);
  if (right <= left || bottom <= top) {
    return;
  }
  // The stamp changes before the data does, so anything comparing stamps sees the texture as
  // changed.
  stamp_ = NextStamp();
  const auto sourceRow = [&](int32_t row) {
    return pixels + static_cast<size_t>(row - y) * pitch + (left - x);
  };
  // Only single-face textures qualify, so a device-only cube keeps collecting patches.
  const bool wholeSurface = faces_ == 1 && left == 0 && top == 0 && right == width_ && bottom == height_;
  if (onDeviceOnly_ && wholeSurface) {
    // The write replaces everything: the surface is whole again on the CPU
    // until its next upload.
    onDeviceOnly_ = false;
    patches_.clear();
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
  }
  // While the pixels live only on the device, pixels_ is empty, so the write is kept as a patch
  // for the uploader to apply.
  if (onDeviceOnly_) {
    TPatch patch;
    patch.face = face;
    patch.x = left;
    patch.y = top;
    patch.width = right - left;
    patch.height = bottom - top;
    patch.pixels.resize(static_cast<size_t>(patch.width) * static_cast<size_t>(patch.height));
    for (int32_t row = top; row < bottom; ++row) {
      std::copy(sourceRow(row), sourceRow(row) + patch.width,
                patch.pixels.begin() + static_cast<size_t>(row - top) * patch.width);
    }
    patches_.push_back(std::move(patch));
    return;
  }
  const size_t faceStart = static_cast<size_t>(face) * width_ * height_;
  for (int32_t row = top; row < bottom; ++row) {
    std::copy(sourceRow(row), sourceRow(row) + (right - left),
              pixels_.begin() + faceStart + static_cast<size_t>(row) * width_ + left);
  }
  // Marks pixels_ for the next TakeDirtyPixels.
  dirty_ = true;
}

uint64_t TGfxTexture::Stamp() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stamp_;
}

// After the pixels were given up on upload, out is emptied and the result is false.
bool TGfxTexture::ReadPixels(std::vector<uint32_t>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (onDeviceOnly_) {
    out.clear();
    return false;
  }
  out = pixels_;
  return true;
}

void TGfxTexture::SetKeepPixelsAfterUpload(bool keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  keepPixels_ = keep;
}

bool TGfxTexture::HasCpuPixels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !onDeviceOnly_;
}

// With keepPixels_ the caller gets a copy and the CPU pixels stay. Otherwise the pixels move into
// out and the texture becomes device-only, so later writes turn into patches.
bool TGfxTexture::TakeDirtyPixels(std::vector<uint32_t>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dirty_ || pixels_.empty()) {
    return false;
  }
  dirty_ = false;
  if (keepPixels_) {
    out = pixels_;
    return true;
  }
  out.swap(pixels_);
  // Swapping with a temporary releases the memory that out held before, which clear would keep.
  std::vector<uint32_t>().swap(pixels_);
  onDeviceOnly_ = true;
  return true;
}

// Out is emptied in either case; patches leave in the order they were written.
bool TGfxTexture::TakePatches(std::vector<TPatch>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out.clear();
  if (patches_.empty()) {
    return false;
  }
  out.swap(patches_);
  return true;
}

// The device's objects are gone. A device-only texture gets zeroed pixels back because its
// contents existed only there, and the dirty flag and new stamp force a full upload next time.
void TGfxTexture::ForgetDevice() {
  std::lock_guard<std::mutex> lock(mutex_);
  handle_ = 0;
  frameBuffer_ = 0;
  depthBuffer_ = 0;
  pendingDepthClears_.Reset();
  depthPlanesFailed_ = false;
  if (onDeviceOnly_) {
    onDeviceOnly_ = false;
    patches_.clear();
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * faces_, 0u);
  }
  dirty_ = true;
  stamp_ = NextStamp();
}

TPoint TGfxDevice::TargetSize(TGfxTexture* target) const {
  // A null target stands for the back buffer.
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
  // A kind outside the three stores nothing.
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

const TGfxLight* TGfxDevice::GetLight(uint32_t index) const {
  // A valid index whose light was never set still gives null.
  return index < kGfxLights && lightSet_[index] ? &lights_[index] : nullptr;
}

bool TGfxDevice::IsLightEnabled(uint32_t index) const {
  return index < kGfxLights && lightEnabled_[index];
}

namespace {

bool IsZero(const TVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// What Direct3D 9 turns down in SetLight.
bool IsValidLight(const TGfxLight& light) {
  const bool directional = light.type == kLightDirectional;
  if (light.type != kLightPoint && light.type != kLightSpot && !directional) {
    return false;
  }
  if (light.type != kLightPoint && IsZero(light.direction)) {
    return false;
  }
  if (directional) {
    return true;
  }
  // Written as a negation so that a NaN range is also turned down.
  if (!(light.range >= 0.0f && light.range <= std::sqrt(std::numeric_limits<float>::max()))) {
    return false;
  }
  if (!(light.attenuation0 >= 0.0f && light.attenuation1 >= 0.0f && light.attenuation2 >= 0.0f)) {
    return false;
  }
  // Attenuation that is all zero is turned down, as is any negative factor.
  if (light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f) {
    return false;
  }
  if (light.type == kLightSpot) {
    constexpr float kPi = 3.14159265f;
    // A spot cone needs 0 <= theta <= phi <= pi.
    return light.theta >= 0.0f && light.theta <= light.phi && light.phi <= kPi;
  }
  return true;
}

}  // namespace

uint32_t TGfxDevice::StoreLight(uint32_t index, const TGfxLight& light) {
  if (index >= kGfxLights || !IsValidLight(light)) {
    return DxResult::kInvalidCall;
  }
  lights_[index] = light;
  lightSet_[index] = true;
  return DxResult::kOk;
}

uint32_t TGfxDevice::StoreLightEnable(uint32_t index, bool enable) {
  if (index >= kGfxLights) {
    return DxResult::kInvalidCall;
  }
  // Switching on a light never set gives it Direct3D's default light.
  if (enable && !lightSet_[index]) {
    lights_[index] = TGfxLight();
    lights_[index].diffuse = TColor(1.0f, 1.0f, 1.0f, 0.0f);
    lights_[index].direction = TVec3(0.0f, 0.0f, 1.0f);
    lightSet_[index] = true;
  }
  lightEnabled_[index] = enable;
  return DxResult::kOk;
}

uint32_t TGfxDevice::StoreShaderConstants(TGfxConstantBank bank, uint32_t start,
                                          const TVec4* values, uint32_t count) {
  // Start is checked first, so kGfxConstants - start cannot wrap, and the count test then keeps
  // start + count inside the bank without overflow.
  if (bank > kPixelConstants || values == nullptr || start >= kGfxConstants ||
      count > kGfxConstants - start) {
    return DxResult::kInvalidCall;
  }
  std::copy(values, values + count, constants_[bank] + start);
  return DxResult::kOk;
}

TVec4 TGfxDevice::GetShaderConstant(TGfxConstantBank bank, uint32_t index) const {
  return bank <= kPixelConstants && index < kGfxConstants ? constants_[bank][index] : TVec4();
}

uint32_t TGfxDevice::DrawSlottedPrimitiveUP(uint32_t, const void*, uint32_t, const uint8_t*,
                                           uint32_t) {
  // Always turned down, whatever the arguments.
  return DxResult::kInvalidCall;
}

void TGfxDevice::ForgetTexture(TGfxTexture* texture) {
  // Every slot holding the texture is cleared, as is the target, so the device keeps no pointer to
  // it.
  for (TGfxTexture*& held : textures_) {
    if (held == texture) {
      held = nullptr;
    }
  }
  if (target_ == texture) {
    target_ = nullptr;
  }
}

// Leftover vertices are dropped. Example: 7 vertices as a triangle list give 2 triangles, and 5 as
// a strip give 3.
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

// The inverse of PrimitiveCount for whole primitives: 3 strip triangles need 5 vertices.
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
