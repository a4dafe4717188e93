// Glyphs rasterized per second by the vector drawer: cold (every glyph scan
// converted again) and from the run cache (runs replayed), written into the
// pixels of a texture through the software path, at three text sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"
#include "core/vecdraw/text_line.h"
#include "platform/renderer/pixel_texture.h"

namespace RE50 {
namespace {

constexpr const char* kSample = "The quick brown fox jumps over the lazy dog, 0123456789!";

struct TTextScene {
  TTextScene() {
    font.Load(std::vector<uint8_t>(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize()));
    target = TPixelTexture::Create(2048, 160, true, false);
    for (const char* text = kSample; *text != '\0';) {
      glyphs += font.FindGlyph(NextCodePoint(text)) >= 0 ? 1 : 0;
    }
  }

  // One line of the sample at an em of pixels (4 font units per pixel
  // quarter at 16 units to the em).
  void DrawLine(TZtMiniVecDraw& drawer, int64_t emPixels) {
    drawer.scaleX = drawer.scaleY = static_cast<float>(emPixels) / 4.0f;
    drawer.SetEffect(2.0f, 0.0f, target);
    DrawTextLine(drawer, font, kSample, 0, static_cast<int32_t>(emPixels) * 4);
    drawer.Flush();
  }

  TMiniVecFont font;
  std::shared_ptr<TPixelTexture> target;
  int64_t glyphs = 0;
};

TTextScene& Scene() {
  static TTextScene scene;
  return scene;
}

void BM_GlyphsCold(benchmark::State& state) {
  TTextScene& scene = Scene();
  TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
  drawer.PackColor(1, TColor(1, 1, 1, 1), 1.0f);
  for (auto _ : state) {
    drawer.RunCache().Clear();
    scene.DrawLine(drawer, state.range(0));
  }
  state.SetItemsProcessed(state.iterations() * scene.glyphs);
  state.SetLabel("glyphs");
}
BENCHMARK(BM_GlyphsCold)->Arg(12)->Arg(24)->Arg(48);

void BM_GlyphsFromCache(benchmark::State& state) {
  TTextScene& scene = Scene();
  TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
  drawer.PackColor(1, TColor(1, 1, 1, 1), 1.0f);
  drawer.RunCache().Clear();
  scene.DrawLine(drawer, state.range(0));
  for (auto _ : state) {
    scene.DrawLine(drawer, state.range(0));
  }
  state.SetItemsProcessed(state.iterations() * scene.glyphs);
  state.SetLabel("glyphs");
}
BENCHMARK(BM_GlyphsFromCache)->Arg(12)->Arg(24)->Arg(48);

}  // namespace
}  // namespace RE50
