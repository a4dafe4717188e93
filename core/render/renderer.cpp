/*
 * Runs the single renderer, which Instance creates lazily together with its shared data, back end
 * and draw cache. A frame is a BeginDraw or BeginRenderTarget block that holds the data mutex
 * until its matching end, with a Begin2d or Begin3d mode nested inside. Draws pass through the
 * current effect chain, where each effect either batches its vertices into the draw cache or draws
 * them itself. Calls that change what a batch depends on (matrices, viewport, clip, effect, bound
 * page) flush the cache first, so queued vertices render under the state they were added with.
 */
#include "core/render/renderer.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/render/draw_cache.h"
#include "core/render/effect.h"
#include "core/render/texture_tracker.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

namespace {

TRenderer* g_renderer = nullptr;

int32_t ToInt(const TString& value) {
  return value.ToInt();
}

}  // namespace

namespace {

TOverlayTextMaker& OverlayTextMaker() {
  static TOverlayTextMaker maker;
  return maker;
}

}  // namespace

TRendererData::TRendererData() = default;

TRendererData::~TRendererData() {
  delete cache;
}

// Example: two images on one atlas page change boundTexture but resolve to the same page, so no
// flush happens. A slow texture binds as null, and null is what the caller gets back.
std::shared_ptr<TTexture> TRendererData::SetTexture(std::shared_ptr<TTexture> texture) {
  if (texture) {
    texture->EnsureReady();
    texture = texture->GetBindingTexture();
  }
  if (texture) {
    if (texture->IsSlow()) {
      texture.reset();
    }
  }
  if (texture != boundTexture) {
    // An atlas image resolves to its page: images of one page share a batch.
    std::shared_ptr<TTexture> resolved = texture ? texture->GetPageTexture() : nullptr;
    if (resolved != resolvedTexture) {
      cache->ChangeTexture();
      resolvedTexture = resolved;
    }
  }
  boundTexture = texture;
  return texture;
}

TRenderer& TRenderer::Instance() {
  if (g_renderer == nullptr) {
    g_renderer = new TRenderer();
  }
  return *g_renderer;
}

void TRenderer::DestroyInstance() {
  delete g_renderer;
  g_renderer = nullptr;
}

bool TRenderer::HasInstance() {
  return g_renderer != nullptr;
}

TRenderer::TRenderer() : data_(new TRendererData()), impl_(new TRendererImpl()) {
  impl_->SetFrontEnd(this);
  data_->cache = new TDrawCache(*data_, *impl_);
  data_->defaultEffect = T2dEffect::Create();
}

TRenderer::~TRenderer() {
  TTextureTracker::Instance().Reset();
  delete impl_;
  delete data_;
}

// ---------------------------------------------------------------- frame

bool TRenderer::BeginDraw() {
  if (data_->inDraw || data_->inRenderTarget) {
    // Locking again would nest the frame inside itself.
    LogWrite("BeginDraw called inside an open BeginDraw or BeginRenderTarget block");
    return false;
  }
  TTextureTracker::Instance().BeginFrame();
  data_->softwareCulling = IsEnabled("softwaretextureculling");
  // On success the mutex stays locked until EndDraw; when the back end refuses, it is released at
  // once.
  data_->mutex.Lock();
  data_->inDraw = impl_->BeginDraw();
  if (!data_->inDraw) {
    data_->mutex.Unlock();
  }
  return data_->inDraw;
}

void TRenderer::UpdateFrameStatistics() {
  TRendererData& d = *data_;
  const uint32_t now = GetTimer();
  // (frameIndex + 59) % 60 is the previous slot, so index 0 reads slot 59. On the very first frame
  // that slot still holds 0, so lastFrameMs is the whole timer value.
  d.lastFrameMs = static_cast<int32_t>(now - d.frameTimes[(d.frameIndex + 59) % 60]);
  d.frameTimes[d.frameIndex] = now;
  d.thrash[d.frameIndex] = TTextureTracker::Instance().GetFrameBytes();
  d.frameIndex = (d.frameIndex + 1) % 60;
  if (d.frameIndex != 0) {
    return;
  }
  const uint32_t span = now - d.frameTimes[0];
  if (span > 0) {
    // Sixty frames over the span in milliseconds: a span of 1000 ms gives 60 fps. A zero span
    // keeps the previous rate.
    d.framesPerSecond = 60000.0f / static_cast<float>(span);
  }
  // Runs only when the ring wraps, every 60th frame. After the first report, the thrash figures
  // refresh at most once a second.
  if (!d.reportedOnce || now - d.lastReport > 1000) {
    int64_t sum = 0;
    int32_t most = 0;
    for (int32_t value : d.thrash) {
      sum += value;
      most = std::max(most, value);
    }
    d.averageThrash = static_cast<float>(sum) / 60.0f;
    d.maxThrash = most;
    if (d.fpsReport) {
      // Thrash is counted in bytes and shown in kB by dividing by 1024; the virtualvram setting is
      // divided by 1048576 to show Mb.
      LogFormat("fps: %5.2f | avg thrash: %9.1fkB  max thrash: %dkB @ virtual VRAM capacity %dMb",
                static_cast<double>(d.framesPerSecond),
                static_cast<double>(d.averageThrash / 1024.0f), d.maxThrash / 1024,
                ToInt(GetConfig("virtualvram", "0")) / 1048576);
    }
    d.lastReport = now;
    d.reportedOnce = true;
  }
}

void TRenderer::SetOverlayTextMaker(TOverlayTextMaker maker) {
  OverlayTextMaker() = std::move(maker);
}

void TRenderer::DrawDebugOverlay() {
  TRendererData& d = *data_;
  d.overlayText = FormatValues(
      "Lumeris Version %d.%d.%d.%d %s<br>%4.1f FPS<tab pos='75'>%dms<tab pos='140'>Sprites: "
      "%d<br>Mem: %dkB<tab pos='140'>AvgTexThrash: %dkB<br>MaxMem: %dkB<tab "
      "pos='140'>MaxTexThrash: %dkB<br>",
      5, 0, 4, 4, IsEnabled("cheatmode") ? "CHEAT" : "", static_cast<double>(d.framesPerSecond),
      d.lastFrameMs, ToInt(GetConfig("current_sprite_count", "0")), GetLogCounter() / 1024,
      static_cast<int32_t>(d.averageThrash) / 1024, GetSecondLogCounter() / 1024,
      d.maxThrash / 1024);
  // If a 2D or 3D mode is still open, Begin2d refuses, the overlay draws in that mode, and End2d
  // is skipped.
  const bool began = Begin2d();
  FillRect(TRect(0, 0, 320, 64), TColor(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
  // The overlay is made once, on the first draw after a maker is installed; without a maker only
  // the box is filled.
  if (d.overlay == nullptr && OverlayTextMaker()) {
    d.overlay = OverlayTextMaker()();
  }
  if (d.overlay != nullptr) {
    d.overlay->SetText(d.overlayText);
    d.overlay->Draw();
  }
  if (began) {
    End2d();
  }
}

void TRenderer::EndDraw(bool flag) {
  // The pending batch draws before the statistics and the overlay, and all of them before the back
  // end closes the frame.
  data_->cache->Flush();
  UpdateFrameStatistics();
  if (data_->debugOverlay) {
    DrawDebugOverlay();
  }
  impl_->EndDraw(flag);
  const bool wasDrawing = data_->inDraw;
  data_->inDraw = false;
  // The mutex is released only if a block was open, so an EndDraw without a successful BeginDraw
  // leaves it alone; EndRenderTarget unlocks on the same rule.
  if (wasDrawing) {
    data_->mutex.Unlock();
  }
  impl_->AfterEndDraw(flag);
}

bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  data_->cache->Flush();
  if (data_->inDraw || data_->inRenderTarget) {
    return false;
  }
  data_->softwareCulling = IsEnabled("softwaretextureculling");
  data_->mutex.Lock();
  data_->inRenderTarget = true;
  const bool began = impl_->BeginRenderTarget(texture);
  // Both flags mirror the back end's answer, so a render target counts as a draw block for
  // Begin2d, Begin3d and the draws.
  data_->inRenderTarget = began;
  data_->inDraw = began;
  if (!began) {
    data_->mutex.Unlock();
  }
  ClearDepth(1.0f);
  return data_->inRenderTarget;
}

void TRenderer::EndRenderTarget() {
  data_->cache->Flush();
  impl_->EndRenderTarget();
  const bool held = data_->inRenderTarget || data_->inDraw;
  data_->inRenderTarget = false;
  data_->inDraw = false;
  if (held) {
    data_->mutex.Unlock();
  }
}

bool TRenderer::Begin2d() {
  TRendererData& d = *data_;
  if (d.in2d) {
    LogWrite("Begin2d called when already in Begin2d state");
    return false;
  }
  if (d.in3d) {
    LogWrite("Begin2d called when already in Begin3d state");
    return false;
  }
  if (!d.inDraw && !d.inRenderTarget) {
    LogWrite("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // The default effect is set before in2d turns true, because SetEffect ignores calls while in 2D.
  SetEffect(d.defaultEffect);
  T2dEffect& effect = *d.defaultEffect;
  // Marks the effect changed only when a field really differs, so repeated Begin2d calls with the
  // same state leave changed untouched.
  auto set = [&effect](auto& field, auto value) {
    if (field != value) {
      field = value;
      effect.changed = true;
    }
  };
  set(effect.colorWrite, true);
  set(effect.alphaWrite, true);
  set(effect.addressU, 0);
  set(effect.addressV, 0);
  effect.SetBlendMode(kBlendNormal);
  set(effect.filter, 1);
  set(effect.depthTest, false);
  set(effect.depthWrite, false);
  set(effect.cullMode, 1);
  // SetViewMatrix and SetWorldMatrix clear their identity flags, so each flag is set after the
  // call. Any later matrix set clears it again, which makes the next Begin2d reset that matrix.
  if (!d.viewIsIdentity) {
    SetViewMatrix(TMat4());
    d.viewIsIdentity = true;
  }
  if (!d.worldIsIdentity) {
    SetWorldMatrix(TMat4());
    d.worldIsIdentity = true;
  }
  if (!d.backEndIn2d) {
    d.backEndIn2d = impl_->Begin2d();
  }
  d.in2d = d.backEndIn2d;
  // SetOrthoProjection, SetProjectionMatrix and viewport changes clear projectionIs2d, so the next
  // Begin2d rebuilds the 2D projection.
  if (!d.projectionIs2d) {
    SetOrthoProjection(0.0f, 1.0f);
    d.projectionIs2d = true;
  }
  return d.in2d;
}

void TRenderer::End2d() {
  TRendererData& d = *data_;
  if (!d.in2d) {
    LogWrite("End2d called when not in Begin2d state");
  }
  if (!d.inDraw && !d.inRenderTarget) {
    LogWrite("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
  }
  impl_->End2d();
  if (!d.viewIsIdentity) {
    SetViewMatrix(TMat4());
  }
  if (!d.worldIsIdentity) {
    SetWorldMatrix(TMat4());
  }
  d.in2d = false;
}

bool TRenderer::Begin3d() {
  TRendererData& d = *data_;
  if (d.in2d) {
    LogWrite("Begin3d called when already in Begin2d state");
    return false;
  }
  if (d.in3d) {
    LogWrite("Begin3d called when already in Begin3d state");
    return false;
  }
  if (!d.inDraw && !d.inRenderTarget) {
    LogWrite("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // backEndIn2d survives End2d, so only this reset makes the next Begin2d call the back end's
  // Begin2d again. The three identity sets each flush and clear their flags.
  d.backEndIn2d = false;
  SetViewMatrix(TMat4());
  SetWorldMatrix(TMat4());
  SetProjectionMatrix(TMat4());
  d.in3d = impl_->Begin3d();
  return d.in3d;
}

void TRenderer::End3d() {
  TRendererData& d = *data_;
  if (!d.in3d) {
    LogWrite("End3d called when not in Begin3d state");
  }
  if (!d.inDraw && !d.inRenderTarget) {
    LogWrite("Calling End3d after EndDraw or EndRenderTarget!");
  }
  impl_->End3d();
  SetWorldMatrix(TMat4());
  SetViewMatrix(TMat4());
  d.in3d = false;
}

// ----------------------------------------------------------- transforms

void TRenderer::SetWorldMatrix(const TMat4& matrix) {
  // Each setter flushes so queued vertices draw under the old matrix. It clears the identity flag
  // without comparing, so even setting the identity counts as a change.
  data_->cache->Flush();
  data_->worldIsIdentity = false;
  impl_->SetWorldMatrix(matrix);
}

void TRenderer::SetViewMatrix(const TMat4& matrix) {
  data_->cache->Flush();
  data_->viewIsIdentity = false;
  impl_->SetViewMatrix(matrix);
}

void TRenderer::SetProjectionMatrix(const TMat4& matrix) {
  data_->cache->Flush();
  data_->projectionIs2d = false;
  impl_->SetProjectionMatrix(matrix);
}

void TRenderer::SetOrthoProjection(float nearZ, float farZ) {
  data_->cache->Flush();
  data_->projectionIs2d = false;
  impl_->SetOrthoProjection(nearZ, farZ);
}

TMat4 TRenderer::GetWorldMatrix() const { return impl_->GetWorldMatrix(); }
TMat4 TRenderer::GetViewMatrix() const { return impl_->GetViewMatrix(); }
TMat4 TRenderer::GetProjectionMatrix() const { return impl_->GetProjectionMatrix(); }

// ----------------------------------------------------------- rectangles

void TRenderer::SetViewport(const TRect& rect) {
  std::vector<TRect>& stack = data_->viewportStack;
  // The first viewport seeds the stack; after that the top entry is overwritten, and only a
  // different rectangle flushes and invalidates the 2D projection. The back end is set on every
  // call.
  if (stack.empty()) {
    stack.push_back(rect);
    data_->projectionIs2d = false;
    data_->cache->Flush();
  } else if (stack.back() != rect) {
    data_->projectionIs2d = false;
    data_->cache->Flush();
    stack.back() = rect;
  }
  impl_->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect) {
  // The current viewport is pushed, then SetViewport overwrites that new top with rect, so the
  // entry below it is what PopViewport returns to. The bottom entry is never popped.
  data_->viewportStack.push_back(impl_->GetViewport());
  SetViewport(rect);
}

void TRenderer::PopViewport() {
  std::vector<TRect>& stack = data_->viewportStack;
  if (stack.size() < 2) {
    return;
  }
  SetViewport(stack[stack.size() - 2]);
  stack.pop_back();
}

TRect TRenderer::GetViewport() const {
  return impl_->GetViewport();
}

TPoint TRenderer::GetLetterboxOffset() const {
  return IsScreenTarget() ? impl_->LetterboxOffset() : TPoint();
}

bool TRenderer::GetViewportScale(float& scale) const {
  return impl_->EmbeddedViewportScale(scale);
}

void TRenderer::PushClipRect(const TRect& rect) {
  data_->cache->Flush();
  data_->clipStack.push_back(rect);
  impl_->SetScissorRect(rect);
}

void TRenderer::PopClipRect() {
  std::vector<TRect>& stack = data_->clipStack;
  if (stack.size() < 2) {
    return;
  }
  data_->cache->Flush();
  stack.pop_back();
  impl_->SetScissorRect(stack.back());
}

TRect TRenderer::GetClipRect() const {
  return data_->clipStack.empty() ? TRect() : data_->clipStack.back();
}

void TRenderer::ClearDepth(float z) {
  data_->cache->Flush();
  impl_->ClearDepth(z);
}

// ------------------------------------------------- effects and textures

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect) {
  // Effects cannot be changed inside a 2D block; the default effect set by Begin2d stays until
  // End2d.
  if (data_->in2d) {
    return;
  }
  // Only a different effect pointer flushes here; changes made to the same effect are caught by
  // TakeChange when drawing.
  if (effect != data_->effect) {
    data_->cache->Flush();
  }
  data_->effect = effect;
}

void TRenderer::SetCaptureTexture(const std::shared_ptr<TTexture>& texture) {
  // A texture that fails any test is ignored and leaves an earlier request in place; only null
  // clears it.
  if (!texture) {
    data_->captureTexture.reset();
    return;
  }
  if (static_cast<int32_t>(texture->GetWidth()) == data_->targetWidth &&
      static_cast<int32_t>(texture->GetHeight()) == data_->targetHeight &&
      texture->GetDeviceTexture() != nullptr && !texture->IsRenderTarget()) {
    data_->captureTexture = texture;
  }
}

// ---------------------------------------------------------------- draws

void TRenderer::DrawThroughEffects(int32_t type, const TVertexSet& set, const uint16_t* indices,
                                   int32_t indexCount, const char* name) {
  TRendererData& d = *data_;
  if (!d.in2d && !d.in3d) {
    LogFormat("%s called when not in Begin2d or Begin3d state", name);
  }
  if (!d.effect) {
    return;
  }
  if (d.effect->TakeChange()) {
    d.cache->Flush();
  }
  // Each effect in the chain is one pass. It binds its own texture, then either queues the
  // vertices (Apply true) or draws them through DrawOwn.
  for (std::shared_ptr<TEffect> effect = d.effect; effect; effect = effect->GetNext()) {
    impl_->SetBoundTexture(d.SetTexture(effect->GetTexture()));
    if (effect->Apply(*impl_, d)) {
      if (indices != nullptr) {
        d.cache->AddIndexedVertices(type, set, indices, indexCount);
      } else {
        d.cache->AddVertices(type, set);
      }
    } else {
      if (d.cache->IsChangingTexture()) {
        d.cache->Flush();  // the batch before goes first, as it was
      }
      effect->DrawOwn(d, type, set, indices, indexCount);
    }
    // Passes are flushed apart so each draws as its own batch. After the last pass the batch stays
    // open for following draws with the same state.
    if (!effect->GetNext()) {
      break;
    }
    d.cache->Flush();
  }
}

void TRenderer::DrawVertices(int32_t type, const TVertexSet& set) {
  DrawThroughEffects(type, set, nullptr, 0, "DrawVertices");
}

void TRenderer::DrawIndexedVertices(int32_t type, const TVertexSet& set, const uint16_t* indices,
                                    int32_t indexCount) {
  DrawThroughEffects(type, set, indices, indexCount, "DrawIndexedVertices");
}

void TRenderer::FillRect(const TRect& rect, const TColor& color,
                         const std::shared_ptr<TTexture>& texture) {
  data_->cache->Flush();
  // A render-target texture is filled by drawing into it. The viewport and clip are pushed to its
  // whole size, and the fill repeats with no texture inside a render-target block.
  // BeginRenderTarget refuses inside an open block, so this path succeeds only outside BeginDraw.
  if (texture && texture->IsRenderTarget()) {
    const TRect whole(0, 0, static_cast<int32_t>(texture->GetWidth()),
                      static_cast<int32_t>(texture->GetHeight()));
    PushViewport(whole);
    PushClipRect(whole);
    if (BeginRenderTarget(texture)) {
      FillRect(rect, color, nullptr);
      EndRenderTarget();
    } else {
      LogWrite("Attempt to draw to a render target texture with FillRect, and "
               "BeginRenderTarget() failed");
    }
    PopClipRect();
    PopViewport();
    return;
  }
  if (texture) {
    impl_->FillTextureRect(rect.left, rect.top, rect.right, rect.bottom, color, texture);
    return;
  }
  // On screen, rect is relative to the viewport. With the viewport at (100, 50), rect (0, 0, 10,
  // 10) becomes (100, 50, 110, 60) before it is cut to the viewport.
  const TRect viewport = impl_->GetViewport();
  TRect moved(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
              rect.bottom + viewport.top);
  moved = TRect::Intersect(moved, viewport);
  // Rectangles wholly past the target size are dropped and the rest are clamped to it. With the
  // width and height options unset (0), anything starting right of 0 is dropped.
  if (moved.left > data_->targetWidth || moved.top > data_->targetHeight || moved.right < 0 ||
      moved.bottom < 0) {
    return;
  }
  moved.left = std::max(moved.left, 0);
  moved.top = std::max(moved.top, 0);
  moved.right = std::min(moved.right, data_->targetWidth);
  moved.bottom = std::min(moved.bottom, data_->targetHeight);
  impl_->FillTextureRect(moved.left, moved.top, moved.right, moved.bottom, color, nullptr);
}

// -------------------------------------------------------------- options

void TRenderer::SetOption(const TString& key, const TString& value) {
  // initcache only reinitialises the draw cache and is not passed on. fps, width and height are
  // recorded here and, like every other key, forwarded to the back end.
  if (key == "initcache") {
    data_->cache->Init();
    return;
  }
  if (key == "fps") {
    data_->fpsReport = ToInt(value) != 0;
  } else if (key == "width") {
    data_->targetWidth = ToInt(value);
  } else if (key == "height") {
    data_->targetHeight = ToInt(value);
  }
  impl_->SetOption(key, value);
}

TString TRenderer::GetOption(const TString& key) const {
  return impl_->GetOption(key);
}

}  // namespace RE50
