/*
 * The back end's device-facing side. It begins and ends scenes, and at a frame's end copies the
 * back buffer into a requested capture texture. It sets transforms and maps viewport and scissor
 * rectangles onto the device, adding the letterbox offset and the embedded window's scale. It
 * switches to and from render-target textures, saving the target, scissor and device target and
 * restoring them afterwards. Every draw runs PrepareDraw (pending state applied, vertex format
 * chosen), then the device call, then FinishDraw. Device events pause and resume the loader, reset
 * applied state and caches, and build or free the toon normalisation cube map. deviceLost_ blocks
 * drawing until a reset-done event.
 */
#include "platform/renderer/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "core/log/dx_error_text.h"
#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "platform/renderer/normalize_faces.h"

namespace RE50 {

// Set by the constructor; the destructor clears it only while it still points at that instance.
TRendererImpl* TRendererImpl::instance_ = nullptr;

namespace {

constexpr const char* kSourceFile = "rendererimpl";

// The device texture that draws a texture (an atlas image's page's).
TGfxTexture* DeviceTextureOf(const std::shared_ptr<TTexture>& texture) {
  if (!texture) {
    return nullptr;
  }
  // A texture that is its own page yields its own device texture; a null page yields none.
  std::shared_ptr<TTexture> page = texture->GetPageTexture();
  return page ? page->GetDeviceTexture() : nullptr;
}

}  // namespace

#define DEVICE_ERROR(result) ReportDeviceError((result), __LINE__)

TRendererImpl::TRendererImpl() {
  target_ = TRect();
  FillCaches();
  instance_ = this;
}

TRendererImpl::~TRendererImpl() {
  // The cube map is released, and a loader paused by a lost-device event is resumed, before the
  // instance pointer is cleared.
  ReleaseCubeMap();
  ResumeLoader();
  if (instance_ == this) {
    instance_ = nullptr;
  }
}

// Returns true on failure, so `if (DEVICE_ERROR(...))` reads as "if it failed". Through the macro,
// `line` is the caller's line. Out-of-video-memory is also reported to OnOutOfVideoMemory.
bool TRendererImpl::ReportDeviceError(uint32_t result, int line) const {
  if (result == DxResult::kOk) {
    return false;
  }
  if (result == DxResult::kOutOfVideoMemory) {
    OnOutOfVideoMemory();
  }
  LogDxError(result, kSourceFile, line);
  return true;
}

// ---------------------------------------------------------------- frame

bool TRendererImpl::BeginDraw() {
  if (device_ == nullptr || deviceLost_) {
    return false;
  }
  const uint32_t result = device_->BeginScene();
  // deviceLost_ makes BeginDraw, ApplyRenderState and PrepareDraw refuse to work until a kind-0
  // device event clears it.
  if (result == DxResult::kDeviceLost) {
    LogWrite("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
    deviceLost_ = true;
    return false;
  }
  return !DEVICE_ERROR(result);
}

void TRendererImpl::EndDraw(bool) {
  if (device_ == nullptr) {
    return;
  }
  DEVICE_ERROR(device_->EndScene());
  // The capture runs after EndScene. EndRenderTarget also comes here while the texture is still
  // the target, so TakeCapture returns early and the capture waits for the screen frame.
  TakeCapture();
}

void TRendererImpl::TakeCapture() {
  if (front_ == nullptr) {
    return;
  }
  std::shared_ptr<TTexture> capture = front_->GetCaptureTexture();
  if (!capture) {
    return;
  }
  if (capture->GetDeviceTexture() == nullptr) {
    LogWrite("Error getting the DX surface for a capture texture!");
    return;
  }
  // The back buffer is read only while it is the target; a capture asked
  // for inside a render target waits for the frame's end.
  if (device_->GetRenderTarget() != nullptr) {
    return;
  }
  // Only the overlap of the two sizes is copied. Example: a 1024-wide capture over an 800x600 back
  // buffer copies 600 rows of 800 pixels; source row r starts at r*800, target row r at r*pitch.
  const TPoint size = device_->BackBufferSize();
  std::vector<uint32_t> pixels;
  const uint32_t result = device_->ReadPixels(TRect(0, 0, size.x, size.y), pixels);
  if (DEVICE_ERROR(result)) {
    LogWrite("Failed to get a back buffer surface from DirectX");
    front_->SetCaptureTexture(nullptr);
    return;
  }
  const int32_t width = std::min<int32_t>(static_cast<int32_t>(capture->GetWidth()), size.x);
  const int32_t height = std::min<int32_t>(static_cast<int32_t>(capture->GetHeight()), size.y);
  uint32_t* target = nullptr;
  int32_t pitch = 0;
  // Mode 2 asks for a lock that does not read the old pixels back, since the rows copied here
  // overwrite them.
  if (capture->Lock(target, pitch, 2)) {
    for (int32_t row = 0; row < height; ++row) {
      std::memcpy(target + static_cast<size_t>(row) * pitch,
                  pixels.data() + static_cast<size_t>(row) * size.x, width * sizeof(uint32_t));
    }
    capture->Unlock();
  }
  // The request is dropped after a copy or a failed read. The early returns above leave it set: a
  // capture asked for while a render target is active is therefore taken at a later EndDraw.
  front_->SetCaptureTexture(nullptr);
}

bool TRendererImpl::Begin2d() {
  if (device_ != nullptr) {
    // 2D drawing turns specular and clipping off through the cached setter; Begin3d turns both
    // back on.
    SetRS(kRsSpecularEnable, 0);
    SetRS(kRsClipping, 0);
  }
  return true;
}

bool TRendererImpl::Begin3d() {
  if (device_ != nullptr) {
    SetRS(kRsSpecularEnable, 1);
    SetRS(kRsClipping, 1);
  }
  return true;
}

// ----------------------------------------------------------- transforms

void TRendererImpl::SetWorldMatrix(const TMat4& matrix) {
  if (device_ != nullptr) DEVICE_ERROR(device_->SetTransform(kTransformWorld, matrix));
}
void TRendererImpl::SetViewMatrix(const TMat4& matrix) {
  if (device_ != nullptr) DEVICE_ERROR(device_->SetTransform(kTransformView, matrix));
}
void TRendererImpl::SetProjectionMatrix(const TMat4& matrix) {
  if (device_ != nullptr) DEVICE_ERROR(device_->SetTransform(kTransformProjection, matrix));
}
TMat4 TRendererImpl::GetWorldMatrix() const {
  return device_ != nullptr ? device_->GetTransform(kTransformWorld) : TMat4();
}
TMat4 TRendererImpl::GetViewMatrix() const {
  return device_ != nullptr ? device_->GetTransform(kTransformView) : TMat4();
}
TMat4 TRendererImpl::GetProjectionMatrix() const {
  return device_ != nullptr ? device_->GetTransform(kTransformProjection) : TMat4();
}

void TRendererImpl::SetOrthoProjection(float nearZ, float farZ) {
  const TRect& v = viewport_;
  const TRect& t = target_;
  // Example: viewport (-10, 0, 650, 480) on target (0, 0, 640, 480) gives x0=10, w=640+10=650,
  // y0=0, h=480. The projection then spans x 10.5 to 650.5 and y 480.5 down to 0.5.
  const int32_t x0 = v.left < t.left ? t.left - v.left : 0;
  const int32_t y0 = v.top < t.top ? t.top - v.top : 0;
  const int32_t w = v.right > t.right ? t.right - v.left : v.right - v.left;
  const int32_t h = v.bottom > t.bottom ? t.bottom - v.top : v.bottom - v.top;
  // Half a pixel so that pixel centres fall on texel centres, y downward.
  SetProjectionMatrix(TMat4::Ortho(static_cast<float>(x0) + 0.5f, static_cast<float>(w) + 0.5f,
                                   static_cast<float>(h) + 0.5f, static_cast<float>(y0) + 0.5f,
                                   nearZ, farZ));
}

// ----------------------------------------------------------- rectangles

TPoint TRendererImpl::ScreenOffset() const {
  // Only the screen is letterboxed; a render-target texture gets no offset.
  return IsScreenTarget() ? LetterboxOffset() : TPoint();
}

void TRendererImpl::SetTargetSize(int32_t width, int32_t height) {
  target_ = TRect(0, 0, width, height);
  SetViewport(0, 0, width, height);
}

bool TRendererImpl::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const TRect previous = viewport_;
  viewport_ = TRect(left, top, right, bottom);
  if (device_ == nullptr) {
    return false;
  }
  const int32_t targetWidth = target_.Width();
  const int32_t targetHeight = target_.Height();
  const TPoint offset = ScreenOffset();
  // Example on a 640x480 target: SetViewport(-20, 10, 700, 500) gives l=0, t=10, r=640, b=480, so
  // the device viewport is 640 by 470 at (0, 10) plus the offset. If right is below left, the
  // width becomes 0 through max.
  const int32_t l = std::clamp(left, 0, std::max(targetWidth - 1, 0));
  const int32_t t = std::clamp(top, 0, std::max(targetHeight - 1, 0));
  const int32_t r = std::min(right, targetWidth);
  const int32_t b = std::min(bottom, targetHeight);
  TGfxViewport device;
  device.x = l + offset.x;
  device.y = t + offset.y;
  device.width = std::max(r, l) - l;
  device.height = std::max(b, t) - t;
  // When embedded, every value is scaled and rounded half up. With s=1.5, x=101 gives
  // floor(151.5+0.5)=152. If the scaled right or bottom edge lies past the client size (compared
  // back in unscaled units), width or height is cut so the edge lands on the scaled client size.
  if (hooks_.embedded && hooks_.embedded()) {
    const float s = hooks_.getViewportScale ? hooks_.getViewportScale() : 1.0f;
    auto scaled = [s](int32_t value) {
      return static_cast<int32_t>(std::floor(static_cast<float>(value) * s + 0.5f));
    };
    device.x = scaled(device.x);
    device.y = scaled(device.y);
    device.width = scaled(device.width);
    device.height = scaled(device.height);
    if (s != 0.0f && hooks_.clientSize) {
      const TPoint client = hooks_.clientSize();
      if (static_cast<float>(client.x) < static_cast<float>(device.x + device.width) / s) {
        device.width = scaled(client.x) - device.x;
      }
      if (static_cast<float>(client.y) < static_cast<float>(device.y + device.height) / s) {
        device.height = scaled(client.y) - device.y;
      }
    }
  }
  // On device failure the previous viewport_ is restored. With no device, the new viewport_ is
  // kept but false is returned.
  if (DEVICE_ERROR(device_->SetViewport(device))) {
    viewport_ = previous;
    return false;
  }
  return true;
}

void TRendererImpl::SetScissorRect(const TRect& rect) {
  scissor_ = rect;
  if (device_ == nullptr) {
    return;
  }
  const TPoint offset = ScreenOffset();
  DEVICE_ERROR(device_->SetScissorRect(TRect(rect.left + offset.x, rect.top + offset.y,
                                             rect.right + offset.x, rect.bottom + offset.y)));
  // The test is on only when the rectangle lies strictly inside the target on some side. On a
  // 640x480 target, (0, 0, 640, 480) turns it off and (0, 0, 320, 480) turns it on; a rectangle
  // reaching past the target turns it off.
  const bool inside = target_.left < rect.left || rect.right < target_.right ||
                      target_.top < rect.top || rect.bottom < target_.bottom;
  SetRS(kRsScissorTestEnable, inside ? 1 : 0);
}

void TRendererImpl::ClearDepth(float z) {
  if (device_ == nullptr) {
    return;
  }
  // The depth clear covers the whole target: the viewport is widened to the target size with the
  // same z range, then the caller's viewport is put back.
  const TGfxViewport saved = device_->GetViewport();
  TGfxViewport whole;
  whole.width = target_.Width();
  whole.height = target_.Height();
  whole.minZ = saved.minZ;
  whole.maxZ = saved.maxZ;
  DEVICE_ERROR(device_->SetViewport(whole));
  DEVICE_ERROR(device_->Clear(false, true, 0, z));
  DEVICE_ERROR(device_->SetViewport(saved));
}

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  if (!texture || !texture->IsRenderTarget()) {
    return false;
  }
  if (device_ == nullptr) {
    LogWrite("BeginRenderTarget called with no D3D device active.");
    return false;
  }
  TGfxTexture* surface = texture->GetDeviceTexture();
  if (surface == nullptr) {
    return false;
  }
  // EndRenderTarget restores the device target, target_ and scissor saved here. targetSaved_ marks
  // that target_ and scissor hold a valid save.
  savedRenderTarget_ = device_->GetRenderTarget();
  savedTarget_ = target_;
  targetSaved_ = true;
  const int32_t width = static_cast<int32_t>(texture->GetWidth());
  const int32_t height = static_cast<int32_t>(texture->GetHeight());
  target_.right = width;
  target_.bottom = height;
  if (front_ != nullptr) {
    front_->PushViewport(TRect(0, 0, width, height));
  }
  // Every render target texture has a depth buffer of its own on this device.
  DEVICE_ERROR(device_->SetRenderTarget(surface));
  // The screen's clip rectangle (and its letterbox offset) means nothing in
  // the texture: the whole target is drawn into until it is given back.
  savedScissor_ = scissor_;
  SetScissorRect(TRect(0, 0, width, height));
  if (front_ != nullptr) {
    front_->SetViewport(TRect(0, 0, width, height));
  } else {
    SetViewport(0, 0, width, height);
  }
  // The render target starts its own scene; EndRenderTarget ends it before switching back.
  return BeginDraw();
}

void TRendererImpl::EndRenderTarget() {
  if (device_ == nullptr) {
    LogWrite("EndRenderTarget called with no D3D device active.");
    return;
  }
  EndDraw(false);
  DEVICE_ERROR(device_->SetRenderTarget(savedRenderTarget_));
  savedRenderTarget_ = nullptr;
  // target_ and the scissor are restored only if a BeginRenderTarget saved them; the device target
  // is restored in any case.
  if (targetSaved_) {
    target_ = savedTarget_;
    targetSaved_ = false;
    SetScissorRect(savedScissor_);
  }
  if (front_ != nullptr) {
    front_->PopViewport();
  }
}

bool TRendererImpl::ReadTargetPixels(const std::shared_ptr<TTexture>& texture,
                                     std::vector<uint32_t>& out) {
  // Cleared first, so every failure leaves `out` empty.
  out.clear();
  if (device_ == nullptr || !texture || texture->GetDeviceTexture() == nullptr) {
    return false;
  }
  TGfxTexture* previous = device_->GetRenderTarget();
  const TGfxViewport viewport = device_->GetViewport();
  // The texture becomes the target only for the read. The previous target and viewport come back
  // whether or not the read worked.
  if (DEVICE_ERROR(device_->SetRenderTarget(texture->GetDeviceTexture()))) {
    return false;
  }
  const bool ok = !DEVICE_ERROR(device_->ReadPixels(
      TRect(0, 0, static_cast<int32_t>(texture->GetWidth()),
            static_cast<int32_t>(texture->GetHeight())),
      out));
  DEVICE_ERROR(device_->SetRenderTarget(previous));
  DEVICE_ERROR(device_->SetViewport(viewport));
  // Setting a target reset the device's scissor rectangle too.
  SetScissorRect(scissor_);
  return ok;
}

// ---------------------------------------------------------------- draws

bool TRendererImpl::PrepareDraw(int32_t kind) {
  if (device_ == nullptr || deviceLost_) {
    return false;
  }
  ApplyRenderState();
  // Colored and transformed vertex kinds draw unlit; only transformed vertices get the
  // pre-transformed format.
  if (kind >= kVertexColored && kind <= kVertexTransformed) {
    SetRS(kRsLighting, 0);
    DEVICE_ERROR(device_->SetVertexFormat(kind == kVertexTransformed ? kFormatTransformed
                                                                     : kFormatColored));
    return true;
  }
  // Kind 0 (and every kind without a meaning): lit by the device.
  SetRS(kRsLighting, 1);
  const int32_t mode = applied_.slots[kSlotShading];
  // -1 is the reset value of applied_, and it draws like flat or smooth. Every other shading value
  // not handled above draws as wireframe.
  if (mode == -1 || mode == kShadingFlat || mode == kShadingSmooth) {
    DEVICE_ERROR(device_->SetVertexFormat(kFormatLit));
  } else if (mode == kShadingToon) {
    SetUpToon();
  } else {
    DEVICE_ERROR(device_->SetRenderState(kRsFillMode, kFillWireframe));
    DEVICE_ERROR(device_->SetVertexFormat(kFormatLit));
  }
  return true;
}

void TRendererImpl::FinishDraw() {
  // Fill mode is set directly, not through the cache. The solid fill is restored here only for
  // kShadingWireframeOnce.
  if (applied_.slots[kSlotShading] == kShadingWireframeOnce) {
    DEVICE_ERROR(device_->SetRenderState(kRsFillMode, kFillSolid));
    SetRS(kRsAntialiasedLineEnable, 0);
  }
}

void TRendererImpl::SetUpToon() {
  // The toon program reads position, normal and u, v: the lit layout.
  DEVICE_ERROR(device_->SetVertexFormat(kFormatLit));
  DEVICE_ERROR(device_->SetProgram(kProgramToon));
  // Slot value 1 gives linear filtering and every other value gives point filtering, whereas
  // ApplyRenderState leaves the filter unchanged for values other than 0 and 1.
  const uint32_t filter = applied_.slots[kSlotFilter] == 1 ? kFilterLinear : kFilterPoint;
  SetSS(0, kSampMinFilter, filter);
  SetSS(0, kSampMagFilter, filter);
  SetSS(0, kSampMipFilter, filter);

  const TMat4 world = device_->GetTransform(kTransformWorld);
  // World·view·projection is transposed and its rows fill vertex constants 0–3. The inverse
  // world's first three rows fill 4–6, and the light vector fills both 7 and 8.
  const TMat4 worldViewProjection =
      TMat4::Multiply(TMat4::Multiply(world, device_->GetTransform(kTransformView)),
                      device_->GetTransform(kTransformProjection))
          .Transposed();
  const TMat4 inverseWorld = world.Inverse();
  // Only light 0 counts: its reversed direction, and its diffuse colour.
  TVec4 toLight;
  TColor lightColor;
  // With no lights, the direction and colour stay default-constructed.
  if (!applied_.lights.empty()) {
    const TLightState& light = applied_.lights[0];
    toLight = TVec4(-light.direction.x, -light.direction.y, -light.direction.z, 1.0f);
    lightColor = light.diffuse;
  }
  const TVec4 vertexConstants[9] = {
      worldViewProjection.rows[0], worldViewProjection.rows[1], worldViewProjection.rows[2],
      worldViewProjection.rows[3], inverseWorld.rows[0],        inverseWorld.rows[1],
      inverseWorld.rows[2],        toLight,                     toLight};
  DEVICE_ERROR(device_->SetShaderConstants(kVertexConstants, 0, vertexConstants, 9));
  const TColor& diffuse = applied_.material.diffuse;
  // Pixel constants start at register 2: the material's diffuse colour with 0.4 in w, then light
  // 0's colour.
  const TVec4 pixelConstants[2] = {TVec4(diffuse.r, diffuse.g, diffuse.b, 0.4f),
                                   TVec4(lightColor.r, lightColor.g, lightColor.b, lightColor.a)};
  DEVICE_ERROR(device_->SetShaderConstants(kPixelConstants, 2, pixelConstants, 2));

  // Stage 3 multiplies the current colour by the bound texture and takes alpha from that texture.
  // Stage 2 holds the second texture and stage 0 holds the cube map.
  SetTSS(3, kTssColorOp, kOpModulate);
  SetTSS(3, kTssColorArg1, kArgCurrent);
  SetTSS(3, kTssColorArg2, kArgTexture);
  SetTSS(3, kTssAlphaOp, kOpSelectArg1);
  SetTSS(3, kTssAlphaArg1, kArgTexture);
  SetSS(3, kSampAddressU, kAddressWrap);
  SetSS(3, kSampAddressV, kAddressWrap);
  SetSS(3, kSampMinFilter, kFilterLinear);
  SetSS(3, kSampMagFilter, kFilterLinear);
  SetSS(3, kSampMipFilter, kFilterLinear);

  // Like a bound texture, the ramp is loaded before it is drawn with.
  if (pending_.secondTexture) {
    pending_.secondTexture->EnsureReady();
  }
  DEVICE_ERROR(device_->SetTexture(3, DeviceTextureOf(applied_.texture)));
  DEVICE_ERROR(device_->SetTexture(2, DeviceTextureOf(pending_.secondTexture)));
  DEVICE_ERROR(device_->SetTexture(0, cube_));
  // Stage 0 holds the cube map now, not the bound texture: the next draw
  // must send its texture again, also when it is the same one or none.
  applied_.deviceTexture.reset();
  cubeOnStageZero_ = true;
}

void TRendererImpl::DrawVertices(int32_t type, const TVertexSet& set) {
  // An empty set returns before any state is applied.
  if (set.GetCount() <= 0 || !PrepareDraw(set.GetKind())) {
    return;
  }
  const TGfxPrimitive primitive = static_cast<TGfxPrimitive>(type);
  const uint32_t result =
      device_->DrawPrimitiveUP(primitive, PrimitiveCount(primitive, set.GetCount()),
                               set.GetVertices(), set.GetStride());
  // Running out of memory is only logged here, so OnOutOfVideoMemory is not called for this draw.
  if (result == DxResult::kOutOfVideoMemory) {
    LogWrite("DrawVertices out of video memory");
  } else {
    DEVICE_ERROR(result);
  }
  FinishDraw();
}

void TRendererImpl::DrawIndexedVertices(int32_t type, const TVertexSet& set,
                                        const uint16_t* indices, int32_t indexCount) {
  if (set.GetCount() <= 0 || indexCount <= 0 || !PrepareDraw(set.GetKind())) {
    return;
  }
  const TGfxPrimitive primitive = static_cast<TGfxPrimitive>(type);
  // The primitive count comes from the index count; the vertex range covers the whole set.
  DEVICE_ERROR(device_->DrawIndexedPrimitiveUP(
      primitive, 0, static_cast<uint32_t>(set.GetCount()),
      PrimitiveCount(primitive, static_cast<uint32_t>(indexCount)), indices, set.GetVertices(),
      set.GetStride()));
  FinishDraw();
}

void TRendererImpl::DrawSlottedVertices(const TVertexSet& set,
                                        const std::shared_ptr<TTexture>* others,
                                        int32_t otherCount, const uint8_t* slots) {
  if (set.GetCount() <= 0 || !PrepareDraw(set.GetKind())) {
    return;
  }
  // Extra textures are bound to stages 1 to otherCount, leaving stage 0 to the applied texture;
  // the device is told otherCount+1 slots. The vertex count is read as a triangle list.
  for (int32_t i = 0; i < otherCount; ++i) {
    DEVICE_ERROR(device_->SetTexture(static_cast<uint32_t>(i + 1),
                                     others[i] ? others[i]->GetDeviceTexture() : nullptr));
  }
  DEVICE_ERROR(device_->DrawSlottedPrimitiveUP(
      PrimitiveCount(kPrimTriangleList, static_cast<uint32_t>(set.GetCount())), set.GetVertices(),
      set.GetStride(), slots, static_cast<uint32_t>(otherCount + 1)));
  FinishDraw();
}

uint32_t TRendererImpl::MaxTextureSlots() const {
  // With no device, one texture slot and zero primitives are reported.
  return device_ != nullptr ? device_->MaxTextureSlots() : 1;
}

uint32_t TRendererImpl::MaxPrimitiveCount() const {
  return device_ != nullptr ? device_->MaxPrimitiveCount() : 0;
}
bool TRendererImpl::NeedsSquareTextures() const {
  return device_ != nullptr && device_->NeedsSquareTextures();
}
bool TRendererImpl::NeedsPow2Textures() const {
  return device_ != nullptr && device_->NeedsPow2Textures();
}

void TRendererImpl::SetOption(const TString& key, const TString& value) {
  // Only "failure" is handled; other keys are ignored.
  if (key == "failure") {
    LogFormat("DirectX Failure: %s", value);
  }
}

TString TRendererImpl::GetOption(const TString& key) const {
  if (key == "gfxnull") {
    // "gfxnull" answers "1" when the host reports no graphics or the config's shutdown value is
    // "1". Every other key answers an empty string.
    const bool none = (hooks_.hasGraphics && !hooks_.hasGraphics()) ||
                      GetConfig("shutdown", "") == "1";
    return none ? "1" : "0";
  }
  return TString();
}

// --------------------------------------------------------------- cursor

void TRendererImpl::SetCursor(const std::shared_ptr<TTexture>& texture, int32_t hotX,
                              int32_t hotY) {
  if (!texture || device_ == nullptr) {
    return;
  }
  // The texture is made ready so the read-only lock has pixels. Rows are then packed by the lock's
  // pitch into a tight image: with pitch 64 and width 32, row r is copied from r*64 to r*32.
  texture->EnsureReady();
  if (texture->GetDeviceTexture() == nullptr) {
    LogWrite("ERROR setting cursor: Cursor surface null.");
    return;
  }
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!texture->Lock(pixels, pitch, 1)) {
    LogWrite("ERROR setting cursor: GetSurfaceLevel failed.");
    DEVICE_ERROR(DxResult::kInvalidCall);
    return;
  }
  const int32_t width = static_cast<int32_t>(texture->GetWidth());
  const int32_t height = static_cast<int32_t>(texture->GetHeight());
  std::vector<uint32_t> image(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(image.data() + static_cast<size_t>(row) * width,
                pixels + static_cast<size_t>(row) * pitch, width * sizeof(uint32_t));
  }
  texture->Unlock();
  DEVICE_ERROR(device_->SetCursorImage(image.data(), width, height, hotX, hotY));
}

TPoint TRendererImpl::GetCursorPosition() const {
  // The host gives screen coordinates; removing the letterbox offset puts them in target
  // coordinates.
  TPoint position = hooks_.cursorPosition ? hooks_.cursorPosition() : TPoint();
  const TPoint offset = ScreenOffset();
  position.x -= offset.x;
  position.y -= offset.y;
  return position;
}

TPoint TRendererImpl::SetCursorPosition(int32_t x, int32_t y) {
  // x == -1 only queries the position, without moving the cursor.
  if (x != -1 && device_ != nullptr && hooks_.moveCursor) {
    hooks_.moveCursor(x, y);
  }
  return GetCursorPosition();
}

// ----------------------------------------------------------------- fill

void TRendererImpl::FillTextureRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const TColor& color,
                                    const std::shared_ptr<TTexture>& texture) {
  // Empty or inverted rectangles draw nothing.
  if (!(left < right && top < bottom)) {
    return;
  }
  TPackedColor packed;
  packed.FromColor(color);
  if (texture) {
    // Only the part of the rectangle that lies on the surface is written.
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(pixels, pitch, 0)) {
      return;
    }
    // Example: a 100x50 texture and rectangle (-5, 40, 120, 60) fill rows 40–49, columns 0–99. A
    // rectangle lying right of the texture gives x0 > x1, and max keeps the range empty.
    const int32_t x0 = std::max(left, 0);
    const int32_t y0 = std::max(top, 0);
    const int32_t x1 = std::min<int32_t>(right, static_cast<int32_t>(texture->GetWidth()));
    const int32_t y1 = std::min<int32_t>(bottom, static_cast<int32_t>(texture->GetHeight()));
    for (int32_t y = y0; y < y1; ++y) {
      std::fill(pixels + static_cast<size_t>(y) * pitch + x0,
                pixels + static_cast<size_t>(y) * pitch + std::max(x1, x0), packed.value);
    }
    texture->Unlock();
    return;
  }
  if (front_ == nullptr) {
    return;
  }
  const bool screen = IsScreenTarget();
  // Screen rectangles are scaled with lround, which rounds halves away from zero, unlike
  // SetViewport's floor(+0.5).
  if (screen && hooks_.embedded && hooks_.embedded() && hooks_.getViewportScale) {
    const float s = hooks_.getViewportScale();
    auto scaled = [s](int32_t value) {
      return static_cast<int32_t>(std::lround(static_cast<float>(value) * s));
    };
    left = scaled(left);
    top = scaled(top);
    right = scaled(right);
    bottom = scaled(bottom);
  }
  // The caller's pending state comes back at the end, also when BeginDraw fails. Its texture,
  // blend, alpha test and depth settings therefore survive the fill's overrides.
  const TRenderState saved = pending_;
  bool begunDraw = false;
  if (!front_->IsDrawing()) {
    if (!front_->BeginDraw()) {
      pending_ = saved;
      return;
    }
    begunDraw = true;
  }
  const bool was2d = front_->In2d();
  const bool was3d = front_->In3d();
  TMat4 view;
  TMat4 world;
  TMat4 projection;
  // A 3D pass is closed for the fill, and its three matrices are saved and set again afterwards.
  if (was3d) {
    view = front_->GetViewMatrix();
    world = front_->GetWorldMatrix();
    projection = front_->GetProjectionMatrix();
    front_->End3d();
  }
  // A target other than the screen is filled at scale 1; the scale in force
  // before comes back afterwards.
  float previousScale = 1.0f;
  if (!screen && hooks_.getViewportScale && hooks_.setViewportScale) {
    previousScale = hooks_.getViewportScale();
    hooks_.setViewportScale(1.0f);
  }
  bool begun2d = false;
  if (!was2d) {
    begun2d = front_->Begin2d();
  }
  // Vertices are relative to the viewport's top-left corner, since the device viewport already
  // starts there.
  const float dx = static_cast<float>(viewport_.left);
  const float dy = static_cast<float>(viewport_.top);
  TColorVertex quad[4];
  const float xs[4] = {static_cast<float>(left), static_cast<float>(right),
                       static_cast<float>(right), static_cast<float>(left)};
  const float ys[4] = {static_cast<float>(top), static_cast<float>(top),
                       static_cast<float>(bottom), static_cast<float>(bottom)};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = xs[i] - dx;
    quad[i].y = ys[i] - dy;
    quad[i].z = 0.1f;
    quad[i].color = packed.value;
  }
  // The fill is untextured and drawn with kBlendCopy, so colour is written as given and alpha
  // follows the alpha-write flag. Alpha test and depth are off.
  pending_.texture.reset();
  pending_.slots[kSlotBlend] = kBlendCopy;
  pending_.alphaRef = 0;
  pending_.depthWrite = 0;
  pending_.depthTest = 0;
  DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind2(quad, 4));
  if (begun2d) {
    front_->End2d();
  }
  if (!screen && hooks_.setViewportScale) {
    hooks_.setViewportScale(previousScale);
  }
  if (was3d) {
    front_->Begin3d();
    front_->SetViewMatrix(view);
    front_->SetWorldMatrix(world);
    front_->SetProjectionMatrix(projection);
  }
  // Only the frame and 2D pass begun here are ended here.
  if (begunDraw) {
    front_->EndDraw(false);
  }
  pending_ = saved;
}

// -------------------------------------------------------- device events

void TRendererImpl::ResumeLoader() {
  if (loaderPaused_) {
    loaderPaused_ = false;
    if (hooks_.resumeLoader) {
      hooks_.resumeLoader();
    }
  }
}

// Kind 4 (once per run of 4s) pauses the loader and frees the cube map. Kind 3 also frees it. Kind
// 1 resumes the loader, sends the viewport again, switches lights off and resets applied state and
// caches. Kind 0 straight after 1 builds the cube map, and any kind 0 clears deviceLost_. Example:
// StartRendererOnDevice's 2, 1, 0 resets state and then builds the cube.
void TRendererImpl::OnDeviceEvent(int32_t kind) {
  if (kind == 1) {
    ResumeLoader();
  }
  if (kind == 0 && lastDeviceEvent_ == 1) {
    BuildCubeMap();
  }
  if (kind == 4 && lastDeviceEvent_ != 4) {
    CreateResourceQuery(false);
    if (!loaderPaused_) {
      if (hooks_.pauseLoader) {
        hooks_.pauseLoader();
      }
      loaderPaused_ = true;
    }
  }
  if (kind == 3) {
    CreateResourceQuery(false);
  }
  lastDeviceEvent_ = kind;
  if (kind == 1) {
    SetViewport(target_.left, target_.top, target_.right, target_.bottom);
    if (device_ != nullptr) {
      // Lights are switched off for every pending index because applied_.Reset() makes ApplyLights
      // send each of them again.
      for (size_t i = 0; i < pending_.lights.size(); ++i) {
        DEVICE_ERROR(device_->LightEnable(static_cast<uint32_t>(i), false));
      }
    }
    applied_.Reset();
    FillCaches();
  }
  if (kind == 0) {
    // Drawing goes on once the device is back.
    deviceLost_ = false;
  }
  if (kind == 3 || kind == 4) {
    ReleaseCubeMap();
  }
}

// The cube map is made once per device life: a second reset-done event
// keeps it. Its faces are PNG files in the program, reached as memory files.
void TRendererImpl::BuildCubeMap() {
  // cube_ is nulled by ReleaseCubeMap, so a build after a release makes a new map.
  if (cube_ != nullptr || device_ == nullptr) {
    return;
  }
  cube_ = TGfxTexture::NewCube(kNormalizeFaceEdge);
  for (int32_t face = 0; face < kNormalizeFaceCount; ++face) {
    // The faces are registered as memory files first, so LoadPng can open them by name.
    AddMemoryFile(kNormalizeFaces[face].name, kNormalizeFaces[face].png,
                  kNormalizeFaces[face].size);
  }
  for (int32_t face = 0; face < kNormalizeFaceCount; ++face) {
    TDecodedImage image;
    if (!LoadPng(kNormalizeFaces[face].name, image)) {
      continue;  // a face that cannot be read stays black
    }
    // A face larger than the edge is clipped; its rows are read with the image's own width as
    // pitch.
    const int32_t width = std::min<int32_t>(static_cast<int32_t>(image.width), kNormalizeFaceEdge);
    const int32_t height =
        std::min<int32_t>(static_cast<int32_t>(image.height), kNormalizeFaceEdge);
    cube_->WriteFacePixels(face, 0, 0, width, height, image.pixels.data(),
                           static_cast<int32_t>(image.width));
  }
}

void TRendererImpl::ReleaseCubeMap() {
  if (cube_ == nullptr) {
    return;
  }
  // With a device, the device frees the cube map; otherwise it is deleted here.
  if (device_ != nullptr) {
    device_->ReleaseTexture(cube_);
  } else {
    delete cube_;
  }
  cube_ = nullptr;
}

int32_t TRendererImpl::AddTextureBytes(int32_t delta) {
  // Safe against concurrent callers, and clamps at zero: 100 with delta -150 gives 0. A failed
  // exchange reloads `current` and recomputes. The new total is returned.
  int32_t current = textureBytes_.load();
  int32_t next = 0;
  do {
    next = current + delta;
    if (next < 0) {
      next = 0;
    }
  } while (!textureBytes_.compare_exchange_weak(current, next));
  return next;
}

// OpenGL keeps no resource-manager statistics: asking for them says so.
void TRendererImpl::CreateResourceQuery(bool create) {
  // The device events pass false, so they log nothing.
  if (create) {
    LogWrite("Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're "
             "running the debug DX libs.");
  }
}

void TRendererImpl::ReportResourceStats() {}

// The device is set before the target size so that SetViewport reaches it. Events 2, 1, 0 then run
// the reset path, resetting state and building the cube map, before the front end's clip rectangle
// and viewport are pushed.
void StartRendererOnDevice(TGfxDevice& device, int32_t width, int32_t height) {
  TRenderer& renderer = TRenderer::Instance();
  renderer.BackEnd().SetDevice(&device);
  renderer.BackEnd().SetTargetSize(width, height);
  for (int event : {2, 1, 0}) {
    renderer.BackEnd().OnDeviceEvent(event);
  }
  renderer.SetOption("initcache", "1");
  renderer.PushClipRect(TRect(0, 0, width, height));
  renderer.SetViewport(TRect(0, 0, width, height));
  renderer.PushViewport(renderer.GetViewport());
}

}  // namespace RE50
