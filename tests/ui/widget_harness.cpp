/*
 * Makes widgets for the tests the way the scripting host makes them, and writes fixture files. A
 * window from its factory gets both init flags, is attached under its parent, then gets Init and
 * PostChildrenInit from a style parsed from Lua text. Other helpers find a link's point in a text
 * window and write PNG files and strings sheets for tests to put among the assets.
 */
#include "tests/ui/widget_harness.h"

#include <vector>

#include "core/image/image_codecs.h"
#include "core/ui/text_widget.h"

namespace RE50 {

TWindow* WidgetTest::MakeWindow(TWindowFactory factory, const std::string& fields, TWindow* parent) {
  TWindow* window = CreateFromClassId(factory);
  if (window == nullptr) {
    ADD_FAILURE() << "no window made";
    return nullptr;
  }
  window->AddFlags(kNeedsInit | kNeedsPostChildrenInit);
  (parent != nullptr ? parent : &Screen())->AddChild(window);
  // The style and its Lua table end with this call, once both initialisations have run.
  TTestStyle style(L(), fields);
  window->Init(*style);
  window->PostChildrenInit(*style);
  return window;
}

TText* WidgetTest::MakeText(const std::string& fields, TWindow* parent) {
  return Make<TText>(fields, parent);
}

TPoint WidgetTest::LinkPoint(const TText& text, const std::string& id) {
  TPoint point;
  if (!text.FindLinkPoint(id.c_str(), point)) {
    ADD_FAILURE() << "no link " << id;
  }
  return point;
}

void WidgetTest::WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
                          const std::function<uint32_t(int32_t x, int32_t y)>& pixel) {
  // Row-major with a stride of width times 4 bytes, as EncodePng is told below.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = pixel(x, y);
    }
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                        static_cast<size_t>(width) * 4, png));
  WriteFile(path, std::string(png.begin(), png.end()));
}

std::string WidgetTest::StringsSheet(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string xml = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
  // Labels and texts go in unescaped, so any markup in them becomes part of the sheet.
  for (const auto& [label, text] : rows) {
    xml += "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
           text + "</Data></Cell></Row>\n";
  }
  return xml + "</Table></Worksheet></Workbook>\n";
}

}  // namespace RE50
