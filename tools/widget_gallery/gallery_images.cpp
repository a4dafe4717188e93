// Makes the widget gallery's pictures at build time: the layer images of its
// push, toggle, radio and round buttons, the round button's click mask and
// an arrow whose flips and turns are easy to tell apart.
//   widget_gallery_images FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/demo_support/demo_renderer.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

using TPixelFunction = std::function<uint32_t(float x, float y)>;

std::string gFolder;
bool gFailed = false;

void Write(const std::string& name, int32_t width, int32_t height, const TPixelFunction& pixel) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = pixel(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
  }
  const std::string path = gFolder + "/" + name;
  if (!RE50::WriteDemoPng(path, pixels, width, height, false)) {
    std::fprintf(stderr, "widget_gallery_images: cannot write %s\n", path.c_str());
    gFailed = true;
  }
}

// A rounded panel of the colour with a light rim, transparent outside.
TPixelFunction Panel(int32_t width, int32_t height, uint32_t fill, uint32_t rim) {
  return [=](float x, float y) -> uint32_t {
    const float r = 10.0f;
    const float cx = std::fmin(std::fmax(x, r), static_cast<float>(width) - r);
    const float cy = std::fmin(std::fmax(y, r), static_cast<float>(height) - r);
    const float d = std::hypot(x - cx, y - cy);
    if (d > r) return 0;
    return d > r - 2.5f ? rim : fill;
  };
}

// A switch: a track with a knob on the left (off) or the right (on).
TPixelFunction Switch(bool on, bool hover) {
  const TPixelFunction track = Panel(120, 44, on ? 0xFF2E8B57u : 0xFF505862u, hover ? 0xFFFFFFFFu : 0xFFB0B8C0u);
  return [=](float x, float y) -> uint32_t {
    const float knobX = on ? 98.0f : 22.0f;
    if (std::hypot(x - knobX, y - 22.0f) < 15.0f) return hover ? 0xFFFFF8D0u : 0xFFE8E8E8u;
    return track(x, y);
  };
}

// A radio ring, with a dot when on.
TPixelFunction Radio(bool on, bool hover) {
  return [=](float x, float y) -> uint32_t {
    const float d = std::hypot(x - 18.0f, y - 18.0f);
    if (d > 17.0f) return 0;
    if (d > 14.0f) return hover ? 0xFFFFFFFFu : 0xFFA0B0C0u;
    if (on && d < 8.0f) return 0xFFFFC030u;
    return 0xFF283040u;
  };
}

// A disc: the round button's layers and (white on black) its mask.
TPixelFunction Disc(uint32_t inside, uint32_t outside) {
  return [=](float x, float y) -> uint32_t { return std::hypot(x - 32.0f, y - 32.0f) < 30.0f ? inside : outside; };
}

// An arrow pointing right, with a yellow dot in its top-left corner.
uint32_t Arrow(float x, float y) {
  if (std::hypot(x - 8.0f, y - 8.0f) < 6.0f) return 0xFFFFE040u;
  const bool shaft = x >= 10.0f && x < 62.0f && y >= 18.0f && y < 30.0f;
  const bool head = x >= 62.0f && x < 94.0f && std::fabs(y - 24.0f) < (94.0f - x) * 0.75f;
  return shaft || head ? 0xFFE05050u : 0xFF203040u;
}

// A plain upright strip of the slider's rail.
TPixelFunction Strip(uint32_t colour) {
  return [=](float x, float) -> uint32_t { return x > 2.0f && x < 8.0f ? colour : 0; };
}

}  // namespace

constexpr const char* kUsage =
    "usage: widget_gallery_images FOLDER\n"
    "Draws the widget gallery's pictures (buttons, slider pieces, masks) as PNG files into\n"
    "FOLDER. The build runs it for widget_gallery.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc != 2) return RE50::PrintUsage(kUsage, false);
  gFolder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(gFolder, error);
  Write("push_normal.png", 120, 44, Panel(120, 44, 0xFF2A5DA8u, 0xFF9CC0F0u));
  Write("push_pressed.png", 120, 44, Panel(120, 44, 0xFF183A70u, 0xFF6080B0u));
  Write("push_hover.png", 120, 44, Panel(120, 44, 0xFF3C7AD8u, 0xFFFFFFFFu));
  Write("toggle_off.png", 120, 44, Switch(false, false));
  Write("toggle_on.png", 120, 44, Switch(true, false));
  Write("toggle_off_hover.png", 120, 44, Switch(false, true));
  Write("toggle_on_hover.png", 120, 44, Switch(true, true));
  Write("radio_off.png", 36, 36, Radio(false, false));
  Write("radio_on.png", 36, 36, Radio(true, false));
  Write("radio_off_hover.png", 36, 36, Radio(false, true));
  Write("radio_on_hover.png", 36, 36, Radio(true, true));
  Write("round_normal.png", 64, 64, Disc(0xFFD07020u, 0));
  Write("round_pressed.png", 64, 64, Disc(0xFF904810u, 0));
  Write("round_hover.png", 64, 64, Disc(0xFFF09040u, 0));
  Write("round_mask.png", 64, 64, Disc(0xFFFFFFFFu, 0xFF000000u));
  Write("arrow.png", 96, 48, Arrow);
  Write("rail_cap.png", 10, 8, Strip(0xFF8090A0u));
  Write("rail_mid.png", 10, 8, Strip(0xFF506070u));
  Write("thumb.png", 24, 24, Panel(24, 24, 0xFF40A0E0u, 0xFFD0E8FFu));
  Write("thumb_hover.png", 24, 24, Panel(24, 24, 0xFF70C0FFu, 0xFFFFFFFFu));
  Write("game1.png", 32, 32, Panel(32, 32, 0xFF8040C0u, 0xFFE0C0FFu));
  Write("game2.png", 32, 32, Panel(32, 32, 0xFF40A060u, 0xFFC0FFD0u));
  Write("site.png", 80, 20, Panel(80, 20, 0xFF606060u, 0xFFC0C0C0u));
  return gFailed ? 1 : 0;
}
