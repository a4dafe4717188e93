// Draws blended, scissored quads through the renderer into a window.
//   render_demo [--screenshot FILE.png] [--frames N]
// With --screenshot the back buffer of frame N (default 3) is saved as a PNG
// and the program ends; without it the window stays until it is closed.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/image/image_codecs.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/host/gfx/gfx_device.h"
#include "tools/demo_support/demo_renderer.h"
#include "tools/demo_support/demo_window.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// Each corner is rotated about the rectangle's centre by `angle` radians. The ARGB value becomes a
// TColor, and the quad is given the full 0..1 UV range. The 4 vertices go to the renderer with a
// count of 6. With the default angle of 0 the corners stay where they were given.
void Quad(float left, float top, float right, float bottom, uint32_t argb, float angle = 0.0f) {
  TVec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const TVec2 centre((left + right) / 2, (top + bottom) / 2);
  for (TVec2& corner : corners) {
    const TVec2 d = corner - centre;
    // For angle π/2 an offset of (10, 0) becomes (0, 10). Since screen y grows downward, a
    // positive angle turns the quad clockwise.
    corner = TVec2(centre.x + d.x * std::cos(angle) - d.y * std::sin(angle),
                   centre.y + d.x * std::sin(angle) + d.y * std::cos(angle));
  }
  const TVec2 uv[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  TPackedColor packed;
  packed.FromRaw(argb);
  TColor color;
  color.FromPacked(packed);
  TColorVertex vertices[4];
  MakeQuad(vertices, corners, uv, color.a, color);
  TRenderer::Instance().DrawVertices(6, TVertexSet::MakeKind2(vertices, 4));
}

// The texture is a 32x32 checkerboard of 4-pixel squares. The parity of x/4 + y/4 picks the
// colour, so pixel (5, 2) gives 1 + 0 = 1 and is white. If Lock fails, the texture is returned
// unfilled.
std::shared_ptr<TPixelTexture> MakeChecker() {
  auto texture = TPixelTexture::Create(32, 32, true, false);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (texture->Lock(pixels, pitch, 2)) {
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 32; ++x) {
        // `pitch` is used here as a count of 32-bit pixels per row, not bytes.
        pixels[y * pitch + x] = ((x / 4 + y / 4) % 2) != 0 ? 0xFFFFFFFFu : 0xFF203040u;
      }
    }
    texture->Unlock();
  }
  return texture;
}

// The frame is drawn in a fixed order: clear, backdrop bands, one quad per blend mode, the framed
// and scissored spinning quads, the textured sprites, and last the fill after End2d. If BeginDraw
// fails, only the clear is done.
void DrawScene(TGfxDevice& device, float time, const std::shared_ptr<TPixelTexture>& checker) {
  TRenderer& renderer = TRenderer::Instance();
  device.Clear(true, true, 0xFF101828u, 1.0f);
  if (!renderer.BeginDraw()) {
    return;
  }
  renderer.Begin2d();
  std::shared_ptr<T2dEffect> effect = renderer.GetDefaultEffect();
  // A backdrop of horizontal bands.
  for (int32_t band = 0; band < 8; ++band) {
    // The green byte rises from 0x20 for band 0 to 0xAC for band 7, so band 7 is 0xFF00AC30.
    const uint32_t shade = static_cast<uint32_t>(0x20 + band * 0x14);
    Quad(0, band * 60.0f, kWidth, band * 60.0f + 60.0f, 0xFF000000u | (shade << 8) | 0x30);
  }
  // One quad per blend mode over the bands, with a white caption bar below.
  const uint32_t colours[7] = {0x80FF4040u, 0xFF40FF40u, 0x804080FFu, 0xFF606060u,
                               0xFFFFC040u, 0x80FF40FFu, 0x8040FFFFu};
  // `mode` is passed straight to the effect as blend modes 0 to 6. The quads are 70 wide at
  // 88-pixel steps, so mode 6 spans x 548 to 618, inside the 640-wide window.
  for (int32_t mode = 0; mode < 7; ++mode) {
    effect->SetBlendMode(mode);
    const float x = 20.0f + mode * 88.0f;
    Quad(x, 30, x + 70, 150, colours[mode]);
  }
  // The effect is the renderer's shared default, so its blend mode persists. Without this reset,
  // later quads would use mode 6.
  effect->SetBlendMode(kBlendNormal);
  // Spinning quads, scissored to a frame.
  const TRect clip(120, 200, 520, 420);
  // A white quad 2 pixels larger on each side, covered by a black one, leaves a 2-pixel white
  // border. Both are drawn before the clip is pushed, so the border is not cut away.
  Quad(static_cast<float>(clip.left) - 2, static_cast<float>(clip.top) - 2,
       static_cast<float>(clip.right) + 2, static_cast<float>(clip.bottom) + 2, 0xFFFFFFFFu);
  Quad(static_cast<float>(clip.left), static_cast<float>(clip.top),
       static_cast<float>(clip.right), static_cast<float>(clip.bottom), 0xFF000000u);
  renderer.PushClipRect(clip);
  for (int32_t i = 0; i < 6; ++i) {
    const float angle = time + i * 0.5f;
    // The last quad is centred at x 505 and spans 445 to 565, so the clip cuts it at its right
    // edge of 520.
    const float cx = 130.0f + i * 75.0f;
    effect->SetBlendMode(i % 2 == 0 ? kBlendAdditiveAlpha : kBlendNormal);
    // For i = 1 the colour is 0xA06070FF: each step adds 0x301000 to the green and red bytes.
    Quad(cx - 60, 250, cx + 60, 370, 0xA0000000u | (0x3060FF + i * 0x301000), angle);
  }
  effect->SetBlendMode(kBlendNormal);
  renderer.PopClipRect();
  // A 1:1 textured sprite and the same texture scaled up.
  effect->SetTexture(checker);
  // The two quads are 32 and 64 pixels square: the texture at its own size and at twice it. Filter
  // and texture are set back afterwards because the default effect is shared with every other
  // draw.
  effect->filter = 0;
  Quad(20, 200, 52, 232, 0xFFFFFFFFu);
  Quad(20, 250, 84, 314, 0xFFFFFFFFu);
  effect->SetTexture(nullptr);
  effect->filter = 1;
  renderer.End2d();
  // A fill at the end, as the overlay makes it: copies over everything.
  renderer.FillRect(TRect(560, 440, 620, 460), TColor(1.0f, 0.9f, 0.2f, 1.0f), nullptr);
  renderer.EndDraw(false);
}

}  // namespace

constexpr const char* kUsage =
    "usage: render_demo [--screenshot FILE.png] [--frames N]\n"
    "Draws blended, scissored quads through the renderer into a window.\n"
    "  --screenshot FILE   saves frame N (--frames, default 3) as a PNG and ends; without it the\n"
    "                      window stays until it is closed\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  // Without --frames, a screenshot is taken at frame 3.
  TDemoOptions options = ParseDemoOptions(argc, argv, 3);
  TDemoWindow window("render_demo", "Renderer demo", kWidth, kHeight);
  if (!window.Ok()) {
    return 1;
  }
  std::shared_ptr<TPixelTexture> checker;
  // The first callback makes the checker texture and the last releases it. The middle callback
  // draws each frame with the time Run passes, and that time turns the spinning quads.
  return window.Run(options, {[&] {
                                checker = MakeChecker();
                                return true;
                              },
                              [&](TGfxDevice& device, double time) {
                                DrawScene(device, static_cast<float>(time), checker);
                                return true;
                              },
                              [&] { checker.reset(); }});
}
