/*
 * Opens one SDL window and GL context with a kSize-square back buffer for the whole suite, then
 * gives each test a fresh graphics device and renderer over it. The device reaches the back buffer
 * only through host callbacks that use the static host_, so SetUpTestSuite must succeed before any
 * SetUp. The helpers draw quads through the renderer singleton and read the back buffer back.
 */
#include "tests/render/gl_pixel_fixture.h"

#include <SDL.h>

#include "platform/host/window/gl_device.h"
#include "platform/host/window/host_window.h"

namespace RE50 {

THostWindow* GlPixelTest::window_ = nullptr;
TGlDevice* GlPixelTest::host_ = nullptr;

// A failed ASSERT returns from here early, leaving the later statics null.
void GlPixelTest::SetUpTestSuite() {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  window_ = new THostWindow();
  ASSERT_TRUE(window_->Create("render pixels", kSize, kSize)) << window_->LastError();
  host_ = new TGlDevice();
  ASSERT_TRUE(host_->Create(window_->Handle())) << host_->LastError();
  ASSERT_TRUE(host_->MakeBackBuffer(kSize, kSize, 0)) << host_->LastError();
}

// The device goes before the window it was created on, and SDL is shut down last.
void GlPixelTest::TearDownTestSuite() {
  delete host_;
  delete window_;
  host_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

void GlPixelTest::SetUp() {
  host_->BindBackBuffer();
  TGlGfxDevice::THost host;
  host.bindBackBuffer = [] { host_->BindBackBuffer(); };
  host.backBufferDepth = [](bool make) { return host_->DepthPlanes(make); };
  host.backBufferSize = [] { return TPoint(kSize, kSize); };
  device_ = std::make_unique<TGlGfxDevice>(host);
  ASSERT_TRUE(device_->Init()) << device_->LastError();
  StartRenderer(*device_, kSize, kSize);
}

// The renderer instance is destroyed before the device it draws through.
void GlPixelTest::TearDown() {
  TRenderer::DestroyInstance();
  device_.reset();
}

// EXPECT rather than ASSERT, since this returns a value.
std::vector<uint32_t> GlPixelTest::Read() {
  std::vector<uint32_t> pixels;
  EXPECT_EQ(device_->ReadPixels(TRect(0, 0, kSize, kSize), pixels), 0u);
  return pixels;
}

void GlPixelTest::Quad(float left, float top, float right, float bottom, uint32_t argb) {
  TColorVertex quad[4];
  MakeTestQuad(quad, left, top, right, bottom, argb);
  Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind2(quad, 4));
}

// Corners run top-left, top-right, bottom-right, bottom-left, so the fan of two triangles covers
// the rectangle.
void GlPixelTest::TransformedQuad(float left, float top, float right, float bottom) {
  TTransformedVertex quad[4];
  const float xs[4] = {left, right, right, left};
  const float ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = xs[i];
    quad[i].y = ys[i];
    quad[i].z = 0.5f;
    quad[i].rhw = 1.0f;
    quad[i].color = 0xFFFFFFFFu;
  }
  Renderer().DrawVertices(kPrimTriangleFan, TVertexSet::MakeKind3(quad, 4));
}

// Begin2d follows BeginDraw, and End undoes them in the reverse order.
void GlPixelTest::Begin() {
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
}

void GlPixelTest::End() {
  Renderer().End2d();
  Renderer().EndDraw(false);
}

}  // namespace RE50
