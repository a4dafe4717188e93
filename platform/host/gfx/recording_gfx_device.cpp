/*
 * Implements the graphics device interface without drawing anything. Each call appends a text line
 * to calls_, and each draw also stores a TRecordedDraw with copies of its vertex, index and slot
 * bytes plus the format, program and textures current at that moment. Setters keep only the state
 * that later draws or read-backs use. Read-backs return zero pixels or the texture's own data, and
 * scene and draw results come from beginSceneResult_ and drawResult_. CallsStartingWith filters
 * the recorded lines by prefix.
 */
#include "platform/host/gfx/recording_gfx_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/log/dx_error_text.h"

namespace RE50 {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Messages longer than 255 characters are cut off by vsnprintf, which still ends the buffer with a
// terminator.
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

TRecordingGfxDevice::TRecordingGfxDevice(int32_t width, int32_t height)
    : width_(width), height_(height) {
  // The viewport starts at the full width and height, with its other fields at TGfxViewport's
  // defaults.
  viewport_.width = width;
  viewport_.height = height;
}

TRecordingGfxDevice::~TRecordingGfxDevice() = default;

std::vector<std::string> TRecordingGfxDevice::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  for (const std::string& call : calls_) {
    // Only the first prefix.size() characters are compared, so a call shorter than the prefix
    // never matches and an empty prefix matches every call.
    if (call.compare(0, prefix.size(), prefix) == 0) {
      result.push_back(call);
    }
  }
  return result;
}

uint32_t TRecordingGfxDevice::BeginScene() {
  Record("BeginScene");
  return beginSceneResult_;
}

uint32_t TRecordingGfxDevice::EndScene() {
  Record("EndScene");
  return 0;
}

uint32_t TRecordingGfxDevice::Clear(bool color, bool depth, uint32_t argb, float z) {
  // The colour prints as eight hex digits, so opaque red 0xffff0000 appears as ffff0000.
  Record(Format("Clear color=%d depth=%d %08x z=%g", color ? 1 : 0, depth ? 1 : 0, argb,
                static_cast<double>(z)));
  return 0;
}

uint32_t TRecordingGfxDevice::SetViewport(const TGfxViewport& viewport) {
  Record(Format("Viewport %d %d %d %d", viewport.x, viewport.y, viewport.width, viewport.height));
  viewport_ = viewport;
  return 0;
}

uint32_t TRecordingGfxDevice::SetScissorRect(const TRect& rect) {
  Record(Format("Scissor %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom));
  return 0;
}

uint32_t TRecordingGfxDevice::SetTransform(TGfxTransform kind, const TMat4& matrix) {
  Record(Format("Transform %u", static_cast<uint32_t>(kind)));
  StoreTransform(kind, matrix);  // the recorder answers success for any kind
  return 0;
}

uint32_t TRecordingGfxDevice::SetRenderState(TGfxRenderState state, uint32_t value) {
  Record(Format("RS %u=%u", static_cast<uint32_t>(state), value));
  return 0;
}

uint32_t TRecordingGfxDevice::SetTextureStageState(uint32_t stage, TGfxStageState type,
                                                   uint32_t value) {
  Record(Format("TSS %u %u=%u", stage, static_cast<uint32_t>(type), value));
  return 0;
}

uint32_t TRecordingGfxDevice::SetSamplerState(uint32_t sampler, TGfxSamplerState type,
                                              uint32_t value) {
  Record(Format("SS %u %u=%u", sampler, static_cast<uint32_t>(type), value));
  return 0;
}

uint32_t TRecordingGfxDevice::SetTexture(uint32_t stage, TGfxTexture* texture) {
  Record(Format("Texture %u %s", stage,
                texture == nullptr ? "none" : texture->IsCube() ? "cube" : "set"));
  StoreTexture(stage, texture);
  return 0;
}

uint32_t TRecordingGfxDevice::SetVertexFormat(TGfxVertexFormat format) {
  Record(Format("Format %x", static_cast<uint32_t>(format)));
  format_ = format;
  // Choosing a vertex format returns to the fixed-function path. Draws after it record
  // kProgramFixed until SetProgram picks another program.
  program_ = kProgramFixed;
  return 0;
}

uint32_t TRecordingGfxDevice::SetLight(uint32_t index, const TGfxLight& light) {
  Record(Format("Light %u type=%u", index, static_cast<uint32_t>(light.type)));
  return StoreLight(index, light);
}

uint32_t TRecordingGfxDevice::LightEnable(uint32_t index, bool enable) {
  Record(Format("Light %u %s", index, enable ? "on" : "off"));
  return StoreLightEnable(index, enable);
}

uint32_t TRecordingGfxDevice::SetMaterial(const TGfxMaterial& material) {
  Record("Material");
  material_ = material;
  return 0;
}

uint32_t TRecordingGfxDevice::SetProgram(TGfxProgram program) {
  Record(Format("Program %u", static_cast<uint32_t>(program)));
  program_ = program;
  return 0;
}

uint32_t TRecordingGfxDevice::SetShaderConstants(TGfxConstantBank bank, uint32_t start,
                                                 const TVec4* values, uint32_t count) {
  Record(Format("Constants %u %u n=%u", static_cast<uint32_t>(bank), start, count));
  return StoreShaderConstants(bank, start, values, count);
}

TRecordedDraw& TRecordingGfxDevice::AddDraw(TGfxPrimitive type, uint32_t primitiveCount,
                                            uint32_t vertexCount, uint32_t stride) {
  // The returned reference points into draws_, and each caller fills in the rest before another
  // draw is added.
  TRecordedDraw& draw = draws_.emplace_back();
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.vertexCount = vertexCount;
  draw.stride = stride;
  draw.format = format_;
  draw.program = program_;
  // texture keeps stage 0 alone, while textures receives every stage, both as set when the draw is
  // made.
  draw.texture = textures_[0];
  std::copy(std::begin(textures_), std::end(textures_), std::begin(draw.textures));
  return draw;
}

uint32_t TRecordingGfxDevice::DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount,
                                              const void* vertices, uint32_t stride) {
  Record(Format("Draw %d prims=%u", static_cast<int32_t>(type), primitiveCount));
  TRecordedDraw& draw =
      AddDraw(type, primitiveCount, VertexCountFor(type, primitiveCount), stride);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  // vertexCount * stride bytes are copied from the start, so the caller's buffer may change after
  // the call without altering the record.
  draw.vertices.assign(bytes, bytes + static_cast<size_t>(draw.vertexCount) * stride);
  return drawResult_;
}

uint32_t TRecordingGfxDevice::DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex,
                                                     uint32_t vertexCount,
                                                     uint32_t primitiveCount,
                                                     const uint16_t* indices,
                                                     const void* vertices, uint32_t stride) {
  Record(Format("DrawIndexed %d prims=%u verts=%u", static_cast<int32_t>(type), primitiveCount,
                vertexCount));
  TRecordedDraw& draw = AddDraw(type, primitiveCount, vertexCount, stride);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  // Only vertices minIndex through minIndex + vertexCount - 1 are copied: with minIndex 4,
  // vertexCount 3 and stride 24, that is bytes 96 to 167. The indices keep their original values,
  // so index i names copied vertex i - minIndex.
  draw.vertices.assign(bytes + static_cast<size_t>(minIndex) * stride,
                       bytes + static_cast<size_t>(minIndex + vertexCount) * stride);
  // The number of indices kept is the vertex count that the primitive count implies for this type,
  // as in unindexed draws.
  draw.indices.assign(indices, indices + VertexCountFor(type, primitiveCount));
  return drawResult_;
}

uint32_t TRecordingGfxDevice::DrawSlottedPrimitiveUP(uint32_t primitiveCount,
                                                     const void* vertices, uint32_t stride,
                                                     const uint8_t* slots, uint32_t slotCount) {
  Record(Format("DrawSlotted prims=%u slots=%u", primitiveCount, slotCount));
  // The call is recorded before this check, so a rejected draw still appears in calls_ but adds no
  // TRecordedDraw.
  if (slotCount < 1 || slotCount > maxSlots_ || vertices == nullptr || slots == nullptr) {
    return DxResult::kInvalidCall;
  }
  // Slotted draws are always triangle lists, and one slot byte is kept for each vertex.
  TRecordedDraw& draw = AddDraw(kPrimTriangleList, primitiveCount,
                                VertexCountFor(kPrimTriangleList, primitiveCount), stride);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  draw.vertices.assign(bytes, bytes + static_cast<size_t>(draw.vertexCount) * stride);
  draw.slots.assign(slots, slots + draw.vertexCount);
  draw.slotCount = slotCount;
  return drawResult_;
}

void TRecordingGfxDevice::ReleaseTexture(TGfxTexture* texture) {
  // Releasing is not recorded as a call, and a null texture is ignored.
  if (texture == nullptr) {
    return;
  }
  // ForgetTexture runs while the pointer is still valid; the device then frees the texture itself.
  ForgetTexture(texture);
  delete texture;
}

uint32_t TRecordingGfxDevice::SetRenderTarget(TGfxTexture* target) {
  Record(Format("Target %s", target == nullptr ? "backbuffer" : "texture"));
  target_ = target;
  // Retargeting resets the viewport to the default origin and the new target's full size, so an
  // earlier SetViewport does not carry over.
  const TPoint size = TargetSize(target);
  viewport_ = TGfxViewport();
  viewport_.width = size.x;
  viewport_.height = size.y;
  return 0;
}

uint32_t TRecordingGfxDevice::ReadPixels(const TRect& rect, std::vector<uint32_t>& out) {
  Record(Format("ReadPixels %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom));
  // Returns width times height zeros, with each side clamped at zero: a 10 by 4 rect gives 40
  // entries and an inverted one gives none.
  out.assign(static_cast<size_t>(std::max(rect.Width(), 0)) * std::max(rect.Height(), 0), 0u);
  return 0;
}

uint32_t TRecordingGfxDevice::ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) {
  Record("ReadTexture");
  // Returns kInvalidCall for a null texture, for a render target, or when the texture's own
  // ReadPixels fails. out is cleared first.
  out.clear();
  // Nothing is uploaded here: the texture's own pixels are what it holds.
  return texture != nullptr && !texture->IsRenderTarget() && texture->ReadPixels(out) ? 0 : DxResult::kInvalidCall;
}

uint32_t TRecordingGfxDevice::SetCursorImage(const uint32_t* pixels, int32_t width,
                                             int32_t height, int32_t hotX, int32_t hotY) {
  // A null image is logged as the arrow cursor, and the call always reports success.
  Record(Format("Cursor %s %dx%d hot %d %d", pixels == nullptr ? "arrow" : "image", width, height,
                hotX, hotY));
  return 0;
}

}  // namespace RE50
