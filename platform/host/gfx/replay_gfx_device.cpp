/*
 * Records a frame's device calls as one flat byte stream and later plays them to the wrapped
 * device, or passes calls straight through. BeginFrame clears calls_ and writes kPrepare. Each
 * setter or draw then either appends a one-byte TCommand and its arguments with Put and PutBytes,
 * or calls device_ at once (outside a frame, or after GoDirect). EndFrame compares calls_ byte for
 * byte with shown_ and plays the frame through Play, which reads the stream back with TCallReader.
 * Each writer and its Play case must read and write the same fields in the same order and sizes,
 * or every later command in the stream is misread.
 */
#include "platform/host/gfx/replay_gfx_device.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "core/log/dx_error_text.h"

namespace RE50 {

// The one byte that opens each written call; Play switches on it to know which fields follow.
enum TReplayGfxDevice::TCommand : uint8_t {
  kPrepare,
  kEndScene,
  kClear,
  kViewport,
  kScissor,
  kTransform,
  kRenderState,
  kStageState,
  kSamplerState,
  kTexture,
  kVertexFormat,
  kLight,
  kLightEnable,
  kMaterial,
  kProgram,
  kConstants,
  kDraw,
  kDrawIndexed,
  kDrawSlotted,
};

namespace {

// Reads back what TReplayGfxDevice::Put wrote, in the same order.
class TCallReader {
 public:
  // Keeps a reference, so the vector must outlive the reader and must not change while it is read.
  explicit TCallReader(const std::vector<uint8_t>& calls) : calls_(calls) {}
  bool AtEnd() const { return at_ >= calls_.size(); }
  template <typename T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    // memcpy rather than a cast because values sit at any byte offset, for example a uint32_t
    // right after a one-byte command.
    std::memcpy(&value, calls_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  // Bytes written by PutBytes; they stay in place until the calls are cleared.
  const uint8_t* GetBytes(size_t size) {
    const uint8_t* bytes = calls_.data() + at_;
    at_ += size;
    return bytes;
  }

 private:
  const std::vector<uint8_t>& calls_;
  size_t at_ = 0;
};

}  // namespace

TReplayGfxDevice::TReplayGfxDevice(std::unique_ptr<TGfxDevice> device)
    : device_(std::move(device)) {
  // Starts from the device's viewport, so viewport_ is right even before any SetViewport call.
  viewport_ = device_->GetViewport();
}

TReplayGfxDevice::~TReplayGfxDevice() = default;

// ---------------------------------------------------------------- frames

void TReplayGfxDevice::BeginFrame(std::function<void()> prepare) {
  // Runs when Play meets kPrepare, not now.
  prepare_ = std::move(prepare);
  writing_ = true;
  direct_ = false;
  calls_.clear();
  // Every stream opens with kPrepare, so the callback runs before any written call and counts in
  // the comparison as one byte.
  Put(kPrepare);
}

bool TReplayGfxDevice::EndFrame() {
  // EndFrame without BeginFrame draws nothing and reports no change.
  if (!writing_) {
    return false;
  }
  writing_ = false;
  if (direct_) {
    // Played as it came: the back buffer holds no frame written down.
    direct_ = false;
    // Clearing shown_ makes the next frame play even if its calls match the last one.
    Forget();
    return true;
  }
  // A byte-for-byte match with the frame the back buffer holds. Example: frame A played the first
  // time sets shownPlays_ to 1; the same A in the next frame is played again and sets it to 2;
  // from the third A on the frame is left out, framesLeftOut_ grows and false is returned.
  if (calls_ == shown_) {
    if (shownPlays_ >= 2) {
      ++framesLeftOut_;
      return false;
    }
    Play(calls_);
    ++shownPlays_;
    return true;
  }
  Play(calls_);
  // swap keeps the new frame as shown_ without copying; calls_ holds the old bytes until the next
  // BeginFrame clears them.
  shown_.swap(calls_);
  shownPlays_ = 1;
  return true;
}

void TReplayGfxDevice::Forget() {
  shown_.clear();
  shownPlays_ = 0;
}

void TReplayGfxDevice::GoDirect() {
  // Outside a frame, or when the frame is already direct, nothing is written to play.
  if (!Writing()) {
    return;
  }
  // Plays and empties what was written, so later calls in the frame reach device_ after it and in
  // order; EndFrame then sees direct_ set.
  Play(calls_);
  calls_.clear();
  direct_ = true;
}

void TReplayGfxDevice::Play(const std::vector<uint8_t>& calls) {
  TCallReader reader(calls);
  uint32_t failure = DxResult::kOk;
  // Keeps only the first result other than kOk; later errors in the same play are dropped, and
  // playResult_ ends as kOk when every call succeeded.
  const auto note = [&failure](uint32_t result) {
    if (failure == DxResult::kOk) {
      failure = result;
    }
  };
  while (!reader.AtEnd()) {
    // Each case reads its fields in the order the matching writer put them.
    switch (reader.Get<TCommand>()) {
      case kPrepare:
        if (prepare_) {
          prepare_();
        }
        break;
      case kEndScene:
        note(device_->EndScene());
        break;
      case kClear: {
        // Fields go into locals first because the order in which call arguments are evaluated is
        // unspecified; only the last Get may sit inside the call.
        const bool color = reader.Get<bool>();
        const bool depth = reader.Get<bool>();
        const uint32_t argb = reader.Get<uint32_t>();
        note(device_->Clear(color, depth, argb, reader.Get<float>()));
        break;
      }
      case kViewport:
        note(device_->SetViewport(reader.Get<TGfxViewport>()));
        break;
      case kScissor:
        note(device_->SetScissorRect(reader.Get<TRect>()));
        break;
      case kTransform: {
        const TGfxTransform kind = reader.Get<TGfxTransform>();
        note(device_->SetTransform(kind, reader.Get<TMat4>()));
        break;
      }
      case kRenderState: {
        const TGfxRenderState state = reader.Get<TGfxRenderState>();
        note(device_->SetRenderState(state, reader.Get<uint32_t>()));
        break;
      }
      case kStageState: {
        const uint32_t stage = reader.Get<uint32_t>();
        const TGfxStageState type = reader.Get<TGfxStageState>();
        note(device_->SetTextureStageState(stage, type, reader.Get<uint32_t>()));
        break;
      }
      case kSamplerState: {
        const uint32_t sampler = reader.Get<uint32_t>();
        const TGfxSamplerState type = reader.Get<TGfxSamplerState>();
        note(device_->SetSamplerState(sampler, type, reader.Get<uint32_t>()));
        break;
      }
      case kTexture: {
        const uint32_t stage = reader.Get<uint32_t>();
        TGfxTexture* texture = reader.Get<TGfxTexture*>();
        reader.Get<uint64_t>();  // the stamp, for comparing frames only
        note(device_->SetTexture(stage, texture));
        break;
      }
      case kVertexFormat:
        note(device_->SetVertexFormat(reader.Get<TGfxVertexFormat>()));
        break;
      case kLight: {
        const uint32_t index = reader.Get<uint32_t>();
        note(device_->SetLight(index, reader.Get<TGfxLight>()));
        break;
      }
      case kLightEnable: {
        const uint32_t index = reader.Get<uint32_t>();
        note(device_->LightEnable(index, reader.Get<bool>()));
        break;
      }
      case kMaterial:
        note(device_->SetMaterial(reader.Get<TGfxMaterial>()));
        break;
      case kProgram:
        note(device_->SetProgram(reader.Get<TGfxProgram>()));
        break;
      case kConstants: {
        const TGfxConstantBank bank = reader.Get<TGfxConstantBank>();
        const uint32_t start = reader.Get<uint32_t>();
        const uint32_t count = reader.Get<uint32_t>();
        TVec4 values[kGfxConstants];
        // The count written ahead of the values sets how many bytes follow; they are copied into a
        // local array before the call.
        std::memcpy(values, reader.GetBytes(count * sizeof(TVec4)), count * sizeof(TVec4));
        note(device_->SetShaderConstants(bank, start, values, count));
        break;
      }
      case kDraw: {
        const TGfxPrimitive type = reader.Get<TGfxPrimitive>();
        const uint32_t primitives = reader.Get<uint32_t>();
        const uint32_t stride = reader.Get<uint32_t>();
        const uint32_t bytes = reader.Get<uint32_t>();
        // The vertex pointer points into the calls vector itself, and bytes is the size the writer
        // computed, so nothing is derived again here.
        note(device_->DrawPrimitiveUP(type, primitives, reader.GetBytes(bytes), stride));
        break;
      }
      case kDrawSlotted: {
        const uint32_t primitives = reader.Get<uint32_t>();
        const uint32_t stride = reader.Get<uint32_t>();
        const uint32_t slotCount = reader.Get<uint32_t>();
        const uint32_t vertexCount = reader.Get<uint32_t>();
        // One slot byte per vertex comes first, then vertexCount * stride vertex bytes, the order
        // DrawSlottedPrimitiveUP wrote them in.
        const uint8_t* slots = reader.GetBytes(vertexCount);
        const uint8_t* vertices = reader.GetBytes(static_cast<size_t>(vertexCount) * stride);
        note(device_->DrawSlottedPrimitiveUP(primitives, vertices, stride, slots, slotCount));
        break;
      }
      case kDrawIndexed: {
        const TGfxPrimitive type = reader.Get<TGfxPrimitive>();
        const uint32_t minIndex = reader.Get<uint32_t>();
        const uint32_t vertexCount = reader.Get<uint32_t>();
        const uint32_t primitives = reader.Get<uint32_t>();
        const uint32_t stride = reader.Get<uint32_t>();
        const uint32_t indexCount = reader.Get<uint32_t>();
        const uint32_t vertexBytes = reader.Get<uint32_t>();
        // Indices were written first; both stay in the calls' own memory.
        const uint8_t* indexBytes = reader.GetBytes(indexCount * sizeof(uint16_t));
        const uint8_t* vertices = reader.GetBytes(vertexBytes);
        // Copied out because the indices' offset in the stream need not be aligned for uint16_t;
        // an empty vector skips the memcpy.
        std::vector<uint16_t> indices(indexCount);
        if (indexCount > 0) {
          std::memcpy(indices.data(), indexBytes, indexCount * sizeof(uint16_t));
        }
        note(device_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitives,
                                             indices.data(), vertices, stride));
        break;
      }
    }
  }
  // Set after each play, so it describes only the latest Play, including the partial one made by
  // GoDirect.
  playResult_ = failure;
}

// ---------------------------------------------------------------- writing

void TReplayGfxDevice::Put(TCommand command) { Put<uint8_t>(command); }

template <typename T>
void TReplayGfxDevice::Put(const T& value) {
  // Rejects types that cannot be copied and compared as raw bytes.
  static_assert(std::is_trivially_copyable_v<T>);
  PutBytes(&value, sizeof(T));
}

void TReplayGfxDevice::PutBytes(const void* bytes, size_t size) {
  // Empty copies are skipped, so a zero-count call with a null pointer writes nothing.
  if (size == 0) {
    return;
  }
  const size_t at = calls_.size();
  // Grows by the new size, then copies into the old end.
  calls_.resize(at + size);
  std::memcpy(calls_.data() + at, bytes, size);
}

// ---------------------------------------------------------------- the calls

uint32_t TReplayGfxDevice::BeginScene() {
  // Asked at once: a lost device must be known before the frame is drawn.
  return device_->BeginScene();
}

// BeginScene goes straight to the device while EndScene is written, so on replay the played
// kEndScene closes the scene opened directly.
uint32_t TReplayGfxDevice::EndScene() {
  if (!Writing()) {
    return device_->EndScene();
  }
  Put(kEndScene);
  // A written call answers kOk now; a failure the device finds later shows in LastPlayResult.
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::Clear(bool color, bool depth, uint32_t argb, float z) {
  if (!Writing()) {
    return device_->Clear(color, depth, argb, z);
  }
  Put(kClear);
  Put(color);
  Put(depth);
  Put(argb);
  Put(z);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetViewport(const TGfxViewport& viewport) {
  if (!Writing()) {
    const uint32_t result = device_->SetViewport(viewport);
    // Outside a frame viewport_ is read back from the device, so it holds what the device kept.
    viewport_ = device_->GetViewport();
    return result;
  }
  // While writing, negative sizes are refused here and nothing is written.
  if (viewport.width < 0 || viewport.height < 0) {
    return DxResult::kInvalidArg;
  }
  viewport_ = viewport;
  Put(kViewport);
  Put(viewport);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetScissorRect(const TRect& rect) {
  if (!Writing()) {
    return device_->SetScissorRect(rect);
  }
  Put(kScissor);
  Put(rect);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetTransform(TGfxTransform kind, const TMat4& matrix) {
  // StoreTransform runs in both modes; if it refuses, neither the device nor the stream sees the
  // call.
  if (!StoreTransform(kind, matrix)) {
    return DxResult::kInvalidArg;
  }
  if (!Writing()) {
    return device_->SetTransform(kind, matrix);
  }
  Put(kTransform);
  Put(kind);
  Put(matrix);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetRenderState(TGfxRenderState state, uint32_t value) {
  if (!Writing()) {
    return device_->SetRenderState(state, value);
  }
  // The range check is made only while writing; outside a frame the device judges the value.
  // Values at or past kGfxRenderStates are refused.
  if (static_cast<uint32_t>(state) >= kGfxRenderStates) {
    return DxResult::kInvalidArg;
  }
  Put(kRenderState);
  Put(state);
  Put(value);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetTextureStageState(uint32_t stage, TGfxStageState type,
                                                uint32_t value) {
  if (!Writing()) {
    return device_->SetTextureStageState(stage, type, value);
  }
  Put(kStageState);
  Put(stage);
  Put(type);
  Put(value);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetSamplerState(uint32_t sampler, TGfxSamplerState type,
                                           uint32_t value) {
  if (!Writing()) {
    return device_->SetSamplerState(sampler, type, value);
  }
  Put(kSamplerState);
  Put(sampler);
  Put(type);
  Put(value);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetTexture(uint32_t stage, TGfxTexture* texture) {
  // StoreTexture runs in both modes, before the direct branch.
  StoreTexture(stage, texture);
  if (!Writing()) {
    return device_->SetTexture(stage, texture);
  }
  Put(kTexture);
  Put(stage);
  // The pointer itself is written, and Play hands the same pointer back, so the texture must live
  // until the frame is played; ReleaseTexture plays first through GoDirect.
  Put(texture);
  // Pixels written since the last frame make the same call draw anew.
  Put(texture != nullptr ? texture->Stamp() : uint64_t{0});
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetVertexFormat(TGfxVertexFormat format) {
  // format_ follows every call, written or direct.
  format_ = format;
  if (!Writing()) {
    return device_->SetVertexFormat(format);
  }
  Put(kVertexFormat);
  Put(format);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetLight(uint32_t index, const TGfxLight& light) {
  const uint32_t result = StoreLight(index, light);
  if (!Writing() || result != DxResult::kOk) {
    // While writing, a refused store returns its own answer and nothing is written; outside a
    // frame the device's answer is returned and the store's result is ignored.
    return Writing() ? result : device_->SetLight(index, light);
  }
  Put(kLight);
  Put(index);
  Put(light);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::LightEnable(uint32_t index, bool enable) {
  const uint32_t result = StoreLightEnable(index, enable);
  if (!Writing() || result != DxResult::kOk) {
    return Writing() ? result : device_->LightEnable(index, enable);
  }
  Put(kLightEnable);
  Put(index);
  Put(enable);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetMaterial(const TGfxMaterial& material) {
  material_ = material;
  if (!Writing()) {
    return device_->SetMaterial(material);
  }
  Put(kMaterial);
  Put(material);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetProgram(TGfxProgram program) {
  if (!Writing()) {
    const uint32_t result = device_->SetProgram(program);
    program_ = device_->GetProgram();
    return result;
  }
  // While writing, only kProgramFixed and kProgramToon are accepted, and program_ takes the
  // accepted value.
  if (program != kProgramFixed && program != kProgramToon) {
    return DxResult::kInvalidArg;
  }
  program_ = program;
  Put(kProgram);
  Put(program);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::SetShaderConstants(TGfxConstantBank bank, uint32_t start,
                                              const TVec4* values, uint32_t count) {
  const uint32_t result = StoreShaderConstants(bank, start, values, count);
  if (!Writing() || result != DxResult::kOk) {
    // Same pattern as SetLight: a refused store while writing returns its result; outside a frame
    // the device answers.
    return Writing() ? result : device_->SetShaderConstants(bank, start, values, count);
  }
  Put(kConstants);
  Put(bank);
  Put(start);
  Put(count);
  // count * sizeof(TVec4) bytes follow the header; Play reads count first to know how many bytes
  // to take.
  PutBytes(values, count * sizeof(TVec4));
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::DrawPrimitiveUP(TGfxPrimitive type, uint32_t primitiveCount,
                                           const void* vertices, uint32_t stride) {
  // A null vertex pointer goes to the device at once, even inside a frame, so the device's own
  // answer comes back and nothing is written.
  if (!Writing() || vertices == nullptr) {
    return device_->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
  // The byte count is derived once here from VertexCountFor and stored, so Play needs no primitive
  // rules.
  const uint32_t bytes = VertexCountFor(type, primitiveCount) * stride;
  Put(kDraw);
  Put(type);
  Put(primitiveCount);
  Put(stride);
  Put(bytes);
  PutBytes(vertices, bytes);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::DrawSlottedPrimitiveUP(uint32_t primitiveCount, const void* vertices,
                                                  uint32_t stride, const uint8_t* slots,
                                                  uint32_t slotCount) {
  // Calls the stream cannot hold (null pointers, slotCount 0 or above the device's
  // MaxTextureSlots) go to the device at once for its own answer.
  if (!Writing() || vertices == nullptr || slots == nullptr || slotCount < 1 ||
      slotCount > device_->MaxTextureSlots()) {
    return device_->DrawSlottedPrimitiveUP(primitiveCount, vertices, stride, slots, slotCount);
  }
  // Slotted draws are triangle lists, so the vertex count follows from primitiveCount alone.
  const uint32_t vertexCount = VertexCountFor(kPrimTriangleList, primitiveCount);
  Put(kDrawSlotted);
  Put(primitiveCount);
  Put(stride);
  Put(slotCount);
  Put(vertexCount);
  // One slot byte per vertex.
  PutBytes(slots, vertexCount);
  PutBytes(vertices, static_cast<size_t>(vertexCount) * stride);
  return DxResult::kOk;
}

uint32_t TReplayGfxDevice::DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex,
                                                  uint32_t vertexCount, uint32_t primitiveCount,
                                                  const uint16_t* indices, const void* vertices,
                                                  uint32_t stride) {
  if (!Writing() || indices == nullptr || vertices == nullptr) {
    return device_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                           vertices, stride);
  }
  // The number of indices the primitives use, found the same way as a plain draw's vertex count.
  const uint32_t indexCount = VertexCountFor(type, primitiveCount);
  // Vertices are copied from index 0 up to the last usable one. Example: minIndex 2, vertexCount 4
  // and stride 24 give (2 + 4) * 24 = 144 bytes.
  const uint32_t vertexBytes = (minIndex + vertexCount) * stride;
  Put(kDrawIndexed);
  Put(type);
  Put(minIndex);
  Put(vertexCount);
  Put(primitiveCount);
  Put(stride);
  Put(indexCount);
  Put(vertexBytes);
  // Indices go before vertices, the order Play reads them in.
  PutBytes(indices, indexCount * sizeof(uint16_t));
  PutBytes(vertices, vertexBytes);
  return DxResult::kOk;
}

void TReplayGfxDevice::ReleaseTexture(TGfxTexture* texture) {
  // A call written down may still name the texture.
  GoDirect();
  ForgetTexture(texture);
  // The texture is freed only after the written calls have been played.
  device_->ReleaseTexture(texture);
}

uint32_t TReplayGfxDevice::SetRenderTarget(TGfxTexture* target) {
  // The written calls must reach the old target before the target changes.
  GoDirect();
  const uint32_t result = device_->SetRenderTarget(target);
  // Both are read back from the device after the change rather than taken from the argument.
  target_ = device_->GetRenderTarget();
  viewport_ = device_->GetViewport();
  return result;
}

uint32_t TReplayGfxDevice::ReadPixels(const TRect& rect, std::vector<uint32_t>& out) {
  // Played first so the pixels read include every call made so far in the frame.
  GoDirect();
  return device_->ReadPixels(rect, out);
}

uint32_t TReplayGfxDevice::ReadTexture(TGfxTexture* texture, std::vector<uint32_t>& out) {
  // Played first so the texture's pixels include every call made so far in the frame.
  GoDirect();
  return device_->ReadTexture(texture, out);
}

uint32_t TReplayGfxDevice::SetCursorImage(const uint32_t* pixels, int32_t width, int32_t height,
                                          int32_t hotX, int32_t hotY) {
  // The pointer is the window's, not part of the back buffer.
  return device_->SetCursorImage(pixels, width, height, hotX, hotY);
}

}  // namespace RE50
