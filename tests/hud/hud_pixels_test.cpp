// The part-shown picture and the fill meter drawn with OpenGL under Xvfb
// through the engine's own start-up, their render targets read back.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/image/image_codecs.h"
#include "core/render/texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/hud/fill_meter.h"
#include "game/hud/perc_image.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {
namespace {

// With 40 rows, the largest blue value GaugePixel gives is 39 * 6 = 234, which still fits in one
// byte.
constexpr int32_t kGaugeWidth = 12;
constexpr int32_t kGaugeHeight = 40;

// Row y of the gauge picture: opaque, its blue the row's number times 6.
uint32_t GaugePixel(int32_t y) {
  // Example: row 30 gives 0xff0000b4, blue 180, so each row can be told apart by its blue value.
  return 0xff000000u | static_cast<uint32_t>(y * 6);
}

// Every pixel of row y gets pixel(y), and the PNG is written with a stride of width * 4 bytes,
// with missing folders created. ASSERT_TRUE in a void function only returns from it, so a failed
// encode writes no file.
void WritePicture(const std::filesystem::path& path, int32_t width, int32_t height,
                  uint32_t (*pixel)(int32_t y)) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = pixel(y);
    }
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                        static_cast<size_t>(width) * 4, png));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

// The texture's pixels, row by row (0xAARRGGBB).
std::vector<uint32_t> ReadBack(const std::shared_ptr<TTexture>& texture) {
  std::vector<uint32_t> pixels;
  uint32_t* locked = nullptr;
  int32_t pitch = 0;
  // A null texture or a failed lock gives an empty vector, which makes the callers' size checks
  // fail. Pitch is added to a uint32_t pointer, so it counts pixels, and only width pixels per row
  // are kept, which drops any padding.
  if (texture != nullptr && texture->Lock(locked, pitch, 1)) {
    const int32_t width = static_cast<int32_t>(texture->GetWidth());
    for (int32_t y = 0; y < static_cast<int32_t>(texture->GetHeight()); ++y) {
      pixels.insert(pixels.end(), locked + y * pitch, locked + y * pitch + width);
    }
    texture->Unlock();
  }
  return pixels;
}

// The rows of the target that are opaque, by the first column.
std::vector<bool> OpaqueRows(const std::vector<uint32_t>& pixels, int32_t width) {
  std::vector<bool> rows;
  // One flag per row, taken from column 0 only, where an alpha above 0x80 counts as opaque.
  for (size_t at = 0; at < pixels.size(); at += static_cast<size_t>(width)) {
    rows.push_back((pixels[at] >> 24) > 0x80);
  }
  return rows;
}

int32_t CountOpaque(const std::vector<bool>& rows, size_t from, size_t to) {
  int32_t count = 0;
  // The range is half-open, [from, to), and is clipped to rows.size(), so a short or empty vector
  // counts as 0 instead of reading past its end.
  for (size_t y = from; y < to && y < rows.size(); ++y) {
    count += rows[y] ? 1 : 0;
  }
  return count;
}

template <class T>
T* MakeWindow(lua_State* L, TWindow* parent, const std::string& fields) {
  // The window is flagged and attached to its parent, then given Init and PostChildrenInit with a
  // style built from the Lua field text in that order.
  T* window = static_cast<T*>(T::Create());
  window->AddFlags(kNeedsInit | kNeedsPostChildrenInit);
  parent->AddChild(window);
  TTestStyle style(L, fields);
  window->Init(*style);
  window->PostChildrenInit(*style);
  return window;
}

TEST_F(EngineTest, PartShownPicturesAndFillMetersRenderIntoTheirTargets) {
  WritePicture(AssetsFolder() / "gauge.png", kGaugeWidth, kGaugeHeight, &GaugePixel);
  WritePicture(AssetsFolder() / "fill.png", 20, 50, [](int32_t) { return 0xffffffffu; });

  std::vector<uint32_t> gaugeQuarter;
  std::vector<uint32_t> gaugeEmpty;
  std::vector<uint32_t> gaugeBand;
  std::vector<bool> fullFill, redFill, emptyFill;
  TColor fullTint, redTint;
  // The hook runs on every update, but the work is done only on the first. Results are copied into
  // captured variables because they are checked after RunEngine returns.
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TWindowManager* manager = GetWindowManager(GetEngine());
    ASSERT_NE(manager, nullptr);
    lua_State* L = manager->GetScript()->GetState();
    // The test game installs no screen: a window of its own holds the parts.
    std::unique_ptr<TWindow> holder = std::make_unique<TWindow>();
    TWindow* screen = holder.get();

    TPercImage* gauge = MakeWindow<TPercImage>(L, screen, "image='gauge.png'");
    // A fill of 1 of 4 is a quarter of the 40 rows, or 10 rows.
    gauge->SetFillV(1, 4);
    gauge->Rebuild();
    gaugeQuarter = ReadBack(gauge->GetTexture());
    gauge->SetFillV(4, 4);
    // With a full fill, only source rows 10 to 30 are left to show.
    gauge->SetSourceRect(TRect(0, 10, kGaugeWidth, 30));
    gauge->Rebuild();
    gaugeBand = ReadBack(gauge->GetTexture());
    // A maximum of 0 leaves nothing filled.
    gauge->SetFillV(3, 0);
    gauge->Rebuild();
    gaugeEmpty = ReadBack(gauge->GetTexture());

    TWidgetFillMeter* meter =
        MakeWindow<TWidgetFillMeter>(L, screen, "w=20, h=50, meterY1=0, meterY2=50, layers={fill='fill.png'}");
    auto target = [meter] { return meter->GetLayerDrawable(TWidgetFillMeter::kFill); };
    // 44999 / 90000 is just under half, which gives the red tint.
    meter->SetFill(44999, 90000);
    redFill = OpaqueRows(ReadBack(target()), 20);
    redTint = meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour;
    meter->SetFill(90000, 90000);
    fullFill = OpaqueRows(ReadBack(target()), 20);
    fullTint = meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour;
    // A zero maximum should leave the target empty.
    meter->SetFill(5, 0);
    emptyFill = OpaqueRows(ReadBack(target()), 20);
  };
  // Ending after three updates makes RunEngine return, and 0 is its expected result.
  GameRecord().quitAfterUpdates = 3;
  LoadSettings();
  ASSERT_EQ(RunEngine(""), 0);

  // "set-fill-v"(1, 4): the top 10 rows show the picture's bottom 10 rows.
  ASSERT_EQ(gaugeQuarter.size(), static_cast<size_t>(kGaugeWidth * kGaugeHeight));
  for (int32_t y = 0; y < kGaugeHeight; ++y) {
    // Each row is sampled in its middle column.
    const uint32_t pixel = gaugeQuarter[static_cast<size_t>(y * kGaugeWidth + kGaugeWidth / 2)];
    if (y < 10) {
      EXPECT_EQ(pixel >> 24, 0xffu) << "row " << y;
      // Target row y shows picture row y + 30. For example, row 0 expects GaugePixel(30)'s blue of
      // 180, with a tolerance of 2 for sampling.
      EXPECT_NEAR(static_cast<int>(pixel & 0xff), static_cast<int>(GaugePixel(y + 30) & 0xff), 2) << "row " << y;
    } else {
      EXPECT_EQ(pixel >> 24, 0u) << "row " << y;
    }
  }
  // A rectangle inside the picture shows just its rows, in place.
  const std::vector<bool> band = OpaqueRows(gaugeBand, kGaugeWidth);
  EXPECT_EQ(CountOpaque(band, 0, 10), 0);
  // Source rows 10 to 29 stay in place, so 20 rows are opaque.
  EXPECT_EQ(CountOpaque(band, 10, 30), 20);
  EXPECT_EQ(CountOpaque(band, 30, kGaugeHeight), 0);
  // Without a maximum the picture is empty.
  ASSERT_EQ(gaugeEmpty.size(), gaugeQuarter.size());
  EXPECT_EQ(CountOpaque(OpaqueRows(gaugeEmpty, kGaugeWidth), 0, kGaugeHeight), 0);

  ASSERT_EQ(fullFill.size(), 50u);
  EXPECT_EQ(CountOpaque(fullFill, 0, 50), 50);
  EXPECT_EQ(fullTint.g, 1.0f);
  // 49 %: 24 of 50 rows from the bottom up, tinted red.
  EXPECT_EQ(CountOpaque(redFill, 0, 26), 0);
  // 44999 * 50 / 90000 is 24.9995, and the 24 expected rows show that the filled height rounds
  // down.
  EXPECT_EQ(CountOpaque(redFill, 26, 50), 24);
  EXPECT_EQ(redTint.r, 1.0f);
  EXPECT_EQ(redTint.g, 0.0f);
  EXPECT_EQ(CountOpaque(emptyFill, 0, 50), 0);
}

}  // namespace
}  // namespace RE50
