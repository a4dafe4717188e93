// Draws a layered sprite tree and a looping animation through the engine's
// sprites, animated textures and atlases.
//   sprite_demo [--screenshot FILE.png] [--frames N]
// The demo writes its own small assets folder (a strip of frames with its
// definition) into a temporary folder and reads it through the asset
// manager, whose loader thread packs the frames into an atlas. With
// --screenshot the back buffer of frame N (default 10) is saved as a PNG and
// the program ends; without it the window stays until it is closed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/asset_index.h"
#include "core/files/atomic_file.h"
#include "core/files/name_map.h"
#include "core/image/image_codecs.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/tasks/clock.h"
#include "platform/host/gfx/gfx_device.h"
#include "tools/demo_support/demo_renderer.h"
#include "tools/demo_support/demo_window.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

// The window size; Build and Draw both put the panel at half of each, (320, 240).
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// Build rejects the loaded animation unless it reports exactly this many frames, which confirms
// that the written definition was read back as written.
constexpr int32_t kFrames = 8;
// Each frame is a 48-pixel square, so the strip is 8 × 48 = 384 pixels wide and 48 tall.
constexpr int32_t kFrameSide = 48;

// A strip of frames: a disc whose bright spoke turns a little each frame.
bool WriteAnimationAssets(const std::string& folder) {
  const int32_t width = kFrames * kFrameSide;
  // The strip is stored row by row, 384 × 48 pixels, and starts at zero, so every pixel outside a
  // disc stays fully transparent.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * kFrameSide, 0);
  // A radius of 22 leaves a 2-pixel margin inside each 48-pixel frame.
  const float r = kFrameSide / 2.0f - 2.0f;
  for (int32_t f = 0; f < kFrames; ++f) {
    // The turn is f × 2π / 8, so frame 2 points a quarter turn from frame 0.
    const float angle = static_cast<float>(f) * 6.2831853f / kFrames;
    for (int32_t y = 0; y < kFrameSide; ++y) {
      for (int32_t x = 0; x < kFrameSide; ++x) {
        // Distances are measured from pixel centres to the frame centre, so pixel (0, 0) gives dx
        // = dy = -23.5.
        const float dx = static_cast<float>(x) + 0.5f - kFrameSide / 2.0f;
        const float dy = static_cast<float>(y) + 0.5f - kFrameSide / 2.0f;
        if (dx * dx + dy * dy > r * r) continue;
        // This rotates the point into the spoke's own axes. Only the half with along > 0 and
        // within 4 pixels across is lit, which gives a spoke 8 pixels wide from the centre to the
        // rim.
        const float along = dx * std::cos(angle) + dy * std::sin(angle);
        const float across = -dx * std::sin(angle) + dy * std::cos(angle);
        const bool spoke = along > 0 && std::fabs(across) < 4.0f;
        // The index is row y times the full strip width, plus the frame's offset f × 48, plus x.
        pixels[static_cast<size_t>(y) * width + f * kFrameSide + x] =
            spoke ? 0xFFFFE040u : 0xFF3060C0u;
      }
    }
  }
  // The folder/demo directory must already exist; main creates assets/demo before it calls this.
  if (!WriteDemoPng(folder + "/demo/spinner.png", pixels, width, kFrameSide, false)) {
    return false;
  }
  // The definition lists one rectangle per frame, laid out side by side, with the register point
  // at the frame centre (24, 24).
  std::string xml = "<anim name='spinner'><img name='spinner.png'/><framelist>";
  for (int32_t f = 0; f < kFrames; ++f) {
    xml += "<frame x='" + std::to_string(f * kFrameSide) + "' y='0' w='" +
           std::to_string(kFrameSide) + "' h='" + std::to_string(kFrameSide) + "' regx='" +
           std::to_string(kFrameSide / 2) + "' regy='" + std::to_string(kFrameSide / 2) + "'/>";
  }
  // The timeline is 640 ms long, which is 8 frames of 80 ms each.
  xml += "</framelist><timeline name='spin' frametime='80' totaltime='640'>";
  for (int32_t f = 0; f < kFrames; ++f) {
    // Keyframes count frames from 1. The first keyframe is named start so that the last one can
    // jump back to it.
    xml += "<keyframe frame='" + std::to_string(f + 1) + "'" + (f == 0 ? " name='start'" : "") +
           "/>";
  }
  // The closing keyframe jumps back to start, which makes the spin loop without end.
  xml += "<keyframe frame='1' time='0' jumpto='start'/></timeline></anim>";
  std::ofstream(folder + "/demo/spinner.xml") << xml;
  return true;
}

// Returns a texture of the given size, filled with argb and framed by a 2-pixel white border. If
// creation fails the result is null; if the lock fails the texture is returned unfilled.
std::shared_ptr<TTexture> SolidTexture(uint32_t width, uint32_t height, uint32_t argb) {
  std::shared_ptr<TSurfaceTexture> texture =
      TSurfaceTexture::CreateBlank(width, height, true, kTexturePlain, true);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (texture && texture->Lock(pixels, pitch, 2)) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // The test is written as x + 2 >= width rather than x >= width - 2, so the unsigned
        // subtraction cannot wrap when a side is smaller than 2.
        const bool edge = x < 2 || y < 2 || x + 2 >= width || y + 2 >= height;
        // Rows are pitch pixels apart, which can be more than width.
        pixels[y * static_cast<uint32_t>(pitch) + x] = edge ? 0xFFFFFFFFu : argb;
      }
    }
    texture->Unlock();
  }
  return texture;
}

// The tree: a panel with one card behind it (layer -1) and two in front
// (layers 1 and 2, half transparent), and spinners that play the animation.
struct TDemoScene {
  // The root has no texture of its own; it only carries the panel, and drawing it draws the whole
  // tree.
  std::shared_ptr<TSprite> root;
  std::shared_ptr<TSprite> panel;
  // The clock drives the spinners' playback. It is resumed straight after it is made so that time
  // advances from the first frame.
  std::shared_ptr<TClock> clock;
  std::vector<std::shared_ptr<TAnimatedSprite>> spinners;

  // Called once by the window's first callback, after main has scanned the assets and registered
  // the asset kinds. It returns false when the animation is missing or has the wrong frame count.
  bool Build() {
    std::shared_ptr<TAnimatedTexture> spinner = TAnimatedTexture::Get("demo/spinner", true);
    if (!spinner || spinner->FrameCount() != kFrames) {
      std::fprintf(stderr, "sprite_demo: the animation did not load\n");
      return false;
    }
    clock = TClock::Create();
    clock->Resume();
    root = TSprite::Create(0, nullptr);
    panel = TSprite::Create(0, SolidTexture(240, 160, 0xFF406040u));
    // Row 2 of the 3×3 transform holds the translation; here it puts the panel at the window
    // centre.
    panel->GetDrawSpec().transform.rows[2] = TVec3(kWidth / 2.0f, kHeight / 2.0f, 1.0f);
    root->AddChild(panel, false);
    const uint32_t colours[3] = {0xFFC04040u, 0xFF40A0C0u, 0xFFC0C040u};
    const int32_t layers[3] = {-1, 1, 2};
    for (int i = 0; i < 3; ++i) {
      std::shared_ptr<TSprite> card = TSprite::Create(layers[i], SolidTexture(120, 90, colours[i]));
      // Card offsets from the panel are (-110, -60), (0, -10) and (110, 40), so each card overlaps
      // the next.
      card->GetDrawSpec().transform.rows[2] =
          TVec3(-110.0f + 110.0f * static_cast<float>(i), -60.0f + 50.0f * static_cast<float>(i), 1.0f);
      // Only the in-front cards, on layers 1 and 2, are drawn at 75% alpha; the card behind stays
      // opaque.
      if (layers[i] > 0) card->GetDrawSpec().alpha = 0.75f;
      panel->AddChild(card, false);
    }
    for (int i = 0; i < 3; ++i) {
      std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(3);
      sprite->SetClock(clock);
      sprite->SetDrawable(spinner);
      // The scale (1, 1.5 and 2 for i = 0, 1, 2) is applied before the translation row is set, so
      // setting the row afterwards does not undo it.
      sprite->GetDrawSpec().transform.Scale(1.0f + 0.5f * static_cast<float>(i));
      sprite->GetDrawSpec().transform.rows[2] =
          TVec3(-160.0f + 160.0f * static_cast<float>(i), 120.0f, 1.0f);
      // The clock and the drawable are set first, so that the named timeline can be found and
      // timed when play starts.
      sprite->PlayAnimationByName("spin");
      panel->AddChild(sprite, false);
      spinners.push_back(sprite);
    }
    return true;
  }

  // Called every frame with the window's time in seconds.
  void Draw(TGfxDevice& device, float time) {
    TRenderer& renderer = TRenderer::Instance();
    device.Clear(true, true, 0xFF101828u, 1.0f);
    // If BeginDraw fails, only the clear has happened this frame.
    if (!renderer.BeginDraw()) return;
    if (renderer.Begin2d()) {
      // The transform is rebuilt from identity each frame, so the sway of ±0.1 rad, following
      // sin(time), does not add up from frame to frame.
      panel->GetDrawSpec().transform = TMat3();
      panel->GetDrawSpec().transform.Rotate(0.1f * std::sin(time));
      panel->GetDrawSpec().transform.rows[2] = TVec3(kWidth / 2.0f, kHeight / 2.0f, 1.0f);
      root->Draw(TDrawSpec(), -1);
      renderer.End2d();
    }
    renderer.EndDraw(false);
  }
};

}  // namespace

constexpr const char* kUsage =
    "usage: sprite_demo [--screenshot FILE.png] [--frames N]\n"
    "Draws a layered sprite tree and a looping animation packed into an atlas by the loader thread.\n"
    "  --screenshot FILE   saves frame N (--frames, default 10) as a PNG and ends; without it the\n"
    "                      window stays until it is closed\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  // The frame to capture defaults to 10 when --frames is not given.
  TDemoOptions options = ParseDemoOptions(argc, argv, 10);
  // The demo's own assets folder, in a temporary working folder.
  TDemoWorkFolder work("sprite_demo");
  if (!work.Ok()) {
    return 1;
  }
  // This folder is relative to the current folder. It must exist before WriteAnimationAssets
  // writes into assets/demo.
  std::filesystem::create_directories("assets/demo");
  if (!WriteAnimationAssets("assets")) {
    std::fprintf(stderr, "sprite_demo: cannot write the demo's assets\n");
    return 1;
  }
  // The folder is indexed before the asset manager is made, so the name "demo/spinner" can be
  // found when Build asks for it.
  ScanAssetFolder("assets", TString());

  TDemoWindow window("sprite_demo", "Sprite demo", kWidth, kHeight);
  if (!window.Ok()) {
    return 1;
  }
  auto manager = std::make_unique<TAssetManager>();
  // Both asset kinds are registered before Run calls Build, which asks for the animated texture.
  RegisterTextureAssetKinds(*manager);
  RegisterAnimationAssetKinds(*manager);
  TDemoScene scene;
  // Run takes three callbacks: build once, draw each frame, and tear down. Each frame calls
  // PumpLoader before drawing, so the atlas packed on the loader thread can reach the sprites. The
  // teardown replaces the scene with an empty one and releases its sprites while the window still
  // exists.
  return window.Run(options, {[&] { return scene.Build(); },
                              [&](TGfxDevice& device, double time) {
                                manager->PumpLoader();
                                scene.Draw(device, static_cast<float>(time));
                                return true;
                              },
                              [&] { scene = TDemoScene(); }});
}
