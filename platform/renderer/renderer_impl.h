#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/render/render_state.h"
#include "core/render/texture.h"
#include "core/render/vertex_set.h"
#include "platform/host/gfx/gfx_device.h"

namespace RE50 {

class TRenderer;

// What the back end asks of the platform and the asset loader. Every member
// may stay empty: then the screen has no letterbox, the platform is not
// embedded, the scale is 1 and the loader is not paused.
struct TRendererHostHooks {
  std::function<TPoint()> letterboxOffset;
  std::function<bool()> embedded;
  std::function<float()> getViewportScale;
  std::function<void(float)> setViewportScale;
  std::function<TPoint()> clientSize;
  // The pointer relative to the client area, and moving it there.
  std::function<TPoint()> cursorPosition;
  std::function<void(int32_t x, int32_t y)> moveCursor;
  // False when there is no graphics system at all ("gfxnull").
  std::function<bool()> hasGraphics;
  // Pauses the asset loader (it finishes its job and takes no new one) and
  // lets it go on again.
  std::function<void()> pauseLoader;
  std::function<void()> resumeLoader;
};

// The device half of the renderer: keeps the state callers asked for
// (pending) and the state the device holds (applied) and sends only the
// difference before each draw; frames, transforms, viewport and scissor,
// render targets, captures, the cursor and the device's life. It draws
// through a TGfxDevice (OpenGL, or the recorder in tests); without one every
// frame start and draw fails quietly.
class TRendererImpl {
 public:
  static TRendererImpl* Instance() { return instance_; }

  TRendererImpl();
  ~TRendererImpl();
  TRendererImpl(const TRendererImpl&) = delete;
  TRendererImpl& operator=(const TRendererImpl&) = delete;

  // The device in use (not owned); null when there is none. What the back
  // end made on the device before (the cube map) is given back to it first.
  void SetDevice(TGfxDevice* device) {
    ReleaseCubeMap();
    device_ = device;
  }
  // The same with a device the back end keeps until it is replaced or freed.
  void AdoptDevice(std::unique_ptr<TGfxDevice> device) {
    ReleaseCubeMap();
    ownedDevice_ = std::move(device);
    device_ = ownedDevice_.get();
  }
  void FreeDevice() {
    ReleaseCubeMap();
    device_ = nullptr;
    ownedDevice_.reset();
  }
  TGfxDevice* GetDevice() const { return device_; }
  // Logs a device's failing answer with the line that got it (an
  // out-of-memory answer also frees what the renderer can spare); true
  // when the result is a failure.
  bool ReportDeviceError(uint32_t result, int line) const;
  void SetFrontEnd(TRenderer* frontEnd) { front_ = frontEnd; }
  TRendererHostHooks& Hooks() { return hooks_; }

  // Frame and mode.
  bool BeginDraw();
  void EndDraw(bool flag);
  bool Begin2d();
  bool Begin3d();
  void End2d() {}
  void End3d() {}
  void AfterEndDraw(bool) {}

  // Transforms.
  void SetWorldMatrix(const TMat4& matrix);
  void SetViewMatrix(const TMat4& matrix);
  void SetProjectionMatrix(const TMat4& matrix);
  TMat4 GetWorldMatrix() const;
  TMat4 GetViewMatrix() const;
  TMat4 GetProjectionMatrix() const;
  void SetOrthoProjection(float nearZ, float farZ);

  // Targets and rectangles.
  void SetTargetSize(int32_t width, int32_t height);
  bool SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
  TRect GetViewport() const { return viewport_; }
  // The letterbox offset as the platform gives it, (0, 0) without one.
  TPoint LetterboxOffset() const { return hooks_.letterboxOffset ? hooks_.letterboxOffset() : TPoint(); }
  // True when the platform is embedded, with the scale from game pixels to
  // the host's (1 when it gives none); false otherwise, the scale set all the
  // same.
  bool EmbeddedViewportScale(float& scale) const {
    scale = hooks_.getViewportScale ? hooks_.getViewportScale() : 1.0f;
    return hooks_.embedded && hooks_.embedded();
  }
  void SetScissorRect(const TRect& rect);
  void ClearDepth(float z);
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  bool IsScreenTarget() const { return !targetSaved_; }

  // Pending state; the next draw applies it.
  void SetShadingMode(int32_t mode) { pending_.slots[kSlotShading] = mode; }
  void SetBlendMode(int32_t mode) { pending_.slots[kSlotBlend] = mode; }
  void SetFilter(int32_t filter) { pending_.slots[kSlotFilter] = filter; }
  void SetAddressMode(int32_t u, int32_t v, int32_t stage);
  void SetCullMode(int32_t mode) { pending_.slots[kSlotCull] = mode; }
  void SetDepthWrite(bool on) { pending_.depthWrite = on ? 1 : 0; }
  void SetDepthTest(bool on) { pending_.depthTest = on ? 1 : 0; }
  void SetColorWrite(bool on) { pending_.colorWrite = on ? 1 : 0; }
  void SetAlphaWrite(bool on) { pending_.alphaWrite = on ? 1 : 0; }
  void SetAlphaRef(int32_t reference) { pending_.alphaRef = reference; }
  void SetAmbient(const TColor& color) { pending_.ambient = color; }
  void SetMaterial(const TMaterial& material) { pending_.material = material; }
  // Grows the light list with default lights up to the index; numbers
  // outside 0..kMaxLights-1 are refused with a log line.
  void SetLight(int32_t index, const TLightState& light);
  // Colours compared float by float, and the power.
  static bool SameMaterial(const TMaterial& a, const TMaterial& b) { return a == b; }
  // The toon path's ramp texture (the second texture).
  void SetShadingTexture(const std::shared_ptr<TTexture>& texture) {
    pending_.secondTexture = texture;
  }
  // Grows the stage list with default stages up to the index; numbers
  // outside 0..kMaxTextureStages-1 are ignored.
  void SetTextureStage(int32_t index, const TTextureStage& stage);
  const TRenderState& GetPendingState() const { return pending_; }
  const TRenderState& GetAppliedState() const { return applied_; }
  // Forgets what the device holds, so the next draw sends everything again.
  void ResetAppliedState();

  void SetBoundTexture(const std::shared_ptr<TTexture>& texture) { pending_.texture = texture; }
  const std::shared_ptr<TTexture>& GetBoundTexture() const { return pending_.texture; }

  // Draws; primitive types as TGfxPrimitive.
  void DrawVertices(int32_t type, const TVertexSet& set);
  void DrawIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                           int32_t indexCount);
  // A triangle list of several textures: the bound texture on stage 0, the
  // others' pages on stages 1 and up, and slots[i] the stage of vertex i.
  void DrawSlottedVertices(const TVertexSet& set, const std::shared_ptr<TTexture>* others,
                           int32_t otherCount, const uint8_t* slots);
  uint32_t MaxTextureSlots() const;

  // The pending settings a draw of unlit vertices depends on besides its
  // texture, as one value that can be compared and put back.
  struct TDrawSettings {
    int32_t values[kSlotCount + 5] = {};
    bool operator==(const TDrawSettings& o) const;
  };
  TDrawSettings GetDrawSettings() const;
  void SetDrawSettings(const TDrawSettings& settings);

  uint32_t MaxPrimitiveCount() const;
  bool NeedsSquareTextures() const;
  bool NeedsPow2Textures() const;

  void SetOption(const TString& key, const TString& value);
  TString GetOption(const TString& key) const;

  void SetCursor(const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY);
  TPoint GetCursorPosition() const;
  TPoint SetCursorPosition(int32_t x, int32_t y);

  void FillTextureRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const TColor& color, const std::shared_ptr<TTexture>& texture);

  void OnDeviceEvent(int32_t kind);
  bool IsDeviceOk() const { return !deviceLost_; }
  // The normalisation cube map the toon path samples: made at a reset-done
  // event, freed when the device is lost or destroyed.
  TGfxTexture* GetCubeMap() const { return cube_; }
  int32_t AddTextureBytes(int32_t delta);
  void CreateResourceQuery(bool create);
  void ReportResourceStats();

  // Reads a render-target texture's pixels (rows top down, pitch = width).
  bool ReadTargetPixels(const std::shared_ptr<TTexture>& texture, std::vector<uint32_t>& out);

 private:
  static TRendererImpl* instance_;

  void ApplyRenderState();
  void ApplyLights();
  bool PrepareDraw(int32_t kind);
  void SetUpToon();
  // After a draw: the one-draw wireframe gives the fill back.
  void FinishDraw();
  void BuildCubeMap();
  void ReleaseCubeMap();
  bool ApplyBlendMode(int32_t mode);
  void ApplyCombiners();
  uint32_t SetRS(TGfxRenderState state, uint32_t value);
  uint32_t SetTSS(uint32_t stage, TGfxStageState type, uint32_t value);
  uint32_t SetSS(uint32_t sampler, TGfxSamplerState type, uint32_t value);
  void FillCaches();
  void TakeCapture();
  // Where the screen's picture starts in the back buffer (the letterbox);
  // none while a render target is drawn into.
  TPoint ScreenOffset() const;
  // Lets the asset loader go on when the back end paused it.
  void ResumeLoader();

  TGfxDevice* device_ = nullptr;
  std::unique_ptr<TGfxDevice> ownedDevice_;
  TRenderer* front_ = nullptr;
  TRendererHostHooks hooks_;
  bool deviceLost_ = false;
  TRenderState pending_;
  TRenderState applied_;
  TRect target_;
  TRect savedTarget_;
  bool targetSaved_ = false;
  TGfxTexture* savedRenderTarget_ = nullptr;
  TRect viewport_;
  TRect scissor_;
  TRect savedScissor_;  // the screen's, while a render target is drawn into
  bool loaderPaused_ = false;
  int32_t lastDeviceEvent_ = -1;
  std::atomic<int32_t> textureBytes_{0};
  // Last values sent for render states, stage states and sampler states
  // (unit * 64 + type for units 0-3); 0xCDCDCDCD is "unknown".
  std::array<uint32_t, 256> renderStateCache_{};
  std::array<uint32_t, 256> stageStateCache_{};
  std::array<uint32_t, 256> samplerStateCache_{};
  bool badLightLogged_ = false;
  TGfxTexture* cube_ = nullptr;
  bool cubeOnStageZero_ = false;  // a toon draw left the cube map on stage 0
};

// Starts the renderer on a device of the caller's (the recording device of
// benchmarks and headless tools): the device with a target of the size, its
// creation, reset and restore as the framework would report them, the draw
// cache, and the whole target as the viewport, pushed, and the clip.
void StartRendererOnDevice(TGfxDevice& device, int32_t width, int32_t height);

}  // namespace RE50
