#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/render/render_state.h"
#include "core/render/texture.h"
#include "core/render/vertex_set.h"
#include "core/threads/mutex.h"

namespace RE50 {

class TDrawCache;
class TEffect;
class T2dEffect;
class TRendererImpl;

// The debug overlay's text. The rich-text layout that draws it lives above
// the renderer, so the engine installs a maker for it; without one the
// overlay shows only its box.
class TOverlayText {
 public:
  virtual ~TOverlayText() = default;
  virtual void SetText(const TString& text) = 0;
  // Draws at the top-left corner of the target, inside a 2D block.
  virtual void Draw() = 0;
};
using TOverlayTextMaker = std::function<std::unique_ptr<TOverlayText>()>;

// The renderer's shared state.
struct TRendererData {
  TRendererData();
  ~TRendererData();
  TRendererData(const TRendererData&) = delete;
  TRendererData& operator=(const TRendererData&) = delete;

  // Binds a texture for drawing: loads it, drops slow textures, and flushes
  // the draw cache when the texture the device will hold changes. Answers
  // the texture that is now bound.
  std::shared_ptr<TTexture> SetTexture(std::shared_ptr<TTexture> texture);

  // Frame statistics.
  static constexpr int kFrames = 60;
  int32_t thrash[kFrames] = {};
  int32_t frameIndex = 0;
  float framesPerSecond = 0.0f;
  float averageThrash = 0.0f;
  int32_t maxThrash = 0;
  int32_t lastFrameMs = 0;
  uint32_t frameTimes[kFrames] = {};
  uint32_t lastReport = 0;
  bool reportedOnce = false;

  // Whether 2D textures skip quads wholly outside the clip rectangle
  // ("softwaretextureculling"): read once a frame, at BeginDraw, since
  // asking the settings store for every sprite took its lock each time.
  bool softwareCulling = false;

  bool debugOverlay = false;
  TString overlayText;  // the overlay's text, formatted every frame it is on
  std::unique_ptr<TOverlayText> overlay;  // made on first use, kept until the renderer goes

  std::shared_ptr<TTexture> boundTexture;
  std::shared_ptr<TTexture> resolvedTexture;
  std::shared_ptr<TTexture> captureTexture;
  std::vector<TRect> clipStack;
  std::vector<TRect> viewportStack;
  int32_t targetWidth = 0;
  int32_t targetHeight = 0;
  bool in2d = false;
  bool in3d = false;
  bool inDraw = false;
  bool inRenderTarget = false;
  // The "fps:" lines are for developers: off unless the setting "fps" asks.
  bool fpsReport = false;
  bool viewIsIdentity = false;
  bool worldIsIdentity = false;
  bool projectionIs2d = false;
  bool backEndIn2d = false;
  // Read for its ambient colour and its texture stages, which the 3D
  // effects pass on after their own.
  TRenderState ownState;
  TDrawCache* cache = nullptr;
  TMutex mutex;
  std::shared_ptr<TEffect> effect;
  std::shared_ptr<T2dEffect> defaultEffect;
};

// The renderer all drawing goes through: frame discipline (a draw block
// with a 2D or a 3D mode inside), the effect chain, the draw cache, clip and
// viewport stacks, fills, captures and frame statistics.
class TRenderer {
 public:
  static TRenderer& Instance();
  static void DestroyInstance();
  static bool HasInstance();

  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  TRendererData& Data() { return *data_; }
  TRendererImpl& BackEnd() { return *impl_; }

  // Frame and targets.
  bool BeginDraw();
  void EndDraw(bool flag);
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  bool Begin2d();
  void End2d();
  bool Begin3d();
  void End3d();
  bool In2d() const { return data_->in2d; }
  bool SoftwareCulling() const { return data_->softwareCulling; }
  bool In3d() const { return data_->in3d; }
  bool IsDrawing() const { return data_->inDraw || data_->inRenderTarget; }
  bool IsScreenTarget() const { return !data_->inRenderTarget; }

  // Transforms.
  void SetWorldMatrix(const TMat4& matrix);
  void SetViewMatrix(const TMat4& matrix);
  void SetProjectionMatrix(const TMat4& matrix);
  void SetOrthoProjection(float nearZ, float farZ);
  TMat4 GetWorldMatrix() const;
  TMat4 GetViewMatrix() const;
  TMat4 GetProjectionMatrix() const;

  // Rectangles.
  void SetViewport(const TRect& rect);
  void PushViewport(const TRect& rect);
  void PopViewport();
  TRect GetViewport() const;
  // Where the game's picture starts in the back buffer (the letterbox) while
  // the screen is drawn; (0, 0) inside a render target.
  TPoint GetLetterboxOffset() const;
  // True when the program is embedded in a host that scales it, with that
  // scale; false otherwise.
  bool GetViewportScale(float& scale) const;
  void PushClipRect(const TRect& rect);
  void PopClipRect();
  TRect GetClipRect() const;
  void ClearDepth(float z);

  // Effects and textures.
  void SetEffect(const std::shared_ptr<TEffect>& effect);
  std::shared_ptr<TEffect> GetEffect() const { return data_->effect; }
  std::shared_ptr<T2dEffect> GetDefaultEffect() const { return data_->defaultEffect; }
  TColor GetDefaultAmbient() const { return data_->ownState.ambient; }
  // Accepted only for a texture of the capture size (the target width and
  // height options) that is not a render target, because the capture writes
  // through Lock; null clears the request.
  void SetCaptureTexture(const std::shared_ptr<TTexture>& texture);
  std::shared_ptr<TTexture> GetCaptureTexture() const { return data_->captureTexture; }

  // Draws.
  void DrawVertices(int32_t type, const TVertexSet& set);
  void DrawIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                           int32_t indexCount);
  void FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& texture);

  // Options and overlay.
  void SetOption(const TString& key, const TString& value);
  TString GetOption(const TString& key) const;
  void ToggleDebugOverlay() { data_->debugOverlay = !data_->debugOverlay; }
  // How the overlay's text is made (empty: no text).
  static void SetOverlayTextMaker(TOverlayTextMaker maker);

 private:
  TRenderer();
  ~TRenderer();
  void DrawThroughEffects(int32_t type, const TVertexSet& set, const uint16_t* indices,
                          int32_t indexCount, const char* name);
  void UpdateFrameStatistics();
  void DrawDebugOverlay();

  TRendererData* data_;
  TRendererImpl* impl_;
};

// Calls Begin2d and, when that began, End2d at the end of the scope.
class T2dDrawScope {
 public:
  T2dDrawScope() : began_(TRenderer::Instance().Begin2d()) {}
  ~T2dDrawScope() { End(); }
  T2dDrawScope(const T2dDrawScope&) = delete;
  T2dDrawScope& operator=(const T2dDrawScope&) = delete;
  void End() {
    if (began_) {
      TRenderer::Instance().End2d();
      began_ = false;
    }
  }

 private:
  bool began_;
};

}  // namespace RE50
