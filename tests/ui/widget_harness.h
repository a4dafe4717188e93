#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/window_script.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {

class TText;

// The window harness with helpers for the widgets: windows made from a Lua
// style the way the scripting host makes them, the spot of a link in a text
// and strings files.
class WidgetTest : public UiTest {
 protected:
  lua_State* L() { return Manager().GetScript()->GetState(); }

  // A window from its factory, put under the parent (the screen when null)
  // and initialised from the style's fields as a script's table would:
  // Init, then the children's turn, then PostChildrenInit.
  TWindow* MakeWindow(TWindowFactory factory, const std::string& fields, TWindow* parent = nullptr);
  template <class T>
  T* Make(const std::string& fields, TWindow* parent = nullptr) {
    return static_cast<T*>(MakeWindow(&T::Create, fields, parent));
  }
  TText* MakeText(const std::string& fields, TWindow* parent = nullptr);

  // A point inside the link in the text window's coordinates (fails the test
  // when the text has no such link).
  static TPoint LinkPoint(const TText& text, const std::string& id);
  // A PNG of the size whose pixels (0xAARRGGBB) come from the function.
  static void WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
                       const std::function<uint32_t(int32_t x, int32_t y)>& pixel);
  // A strings file with one row per (label, text).
  static std::string StringsSheet(const std::vector<std::pair<std::string, std::string>>& rows);
};

}  // namespace RE50
