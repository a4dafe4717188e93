#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/math_types.h"

namespace RE50 {
class TWindow;
struct TDecodedImage;
}

namespace RE50 {

// One frame as the player saw it: the back buffer's pixels (0xAARRGGBB, top
// row first) and the mouse.
struct TScreenShot {
  static constexpr int32_t kWidth = 800;
  static constexpr int32_t kHeight = 600;
  std::vector<uint32_t> pixels;
  TPoint mouse;
  bool Empty() const { return pixels.size() != static_cast<size_t>(kWidth) * kHeight; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
};

// The back buffer as it stands after the frame's draw.
TScreenShot ReadScreen(TPoint mouse);

// What the checks need to know of one shown window, in the order the frame
// drew it (the drawn part of the modal stack, bottom to top; each tree as
// the window manager draws it).
struct TShownWindow {
  TWindow* window = nullptr;
  std::string path;        // names from the modal window down, for reports
  TRect rect;              // on the screen
  bool button = false;     // takes clicks as a button
  bool covers = false;     // draws over what lies beneath (not a bare container)
  TRect drawn;             // where it draws: the rectangle, a text's letters
  TRect clip;              // what of it can show: its rectangle within its ancestors'
  bool picture = false;    // an image window: covers with its picture
  std::string source;      // the still picture it shows, as named in the assets; empty for none
  float alpha = 1.0f;
  bool plainScale = true;  // drawn 1:1 (no scale, flip or rotation)
};

// The shown windows of the frame just drawn.
std::vector<TShownWindow> ShownWindows();

// One broken rule: its text, and for a window off the screen, which window
// where (a window seen later elsewhere was on its way in).
struct TScreenFault {
  std::string text;
  bool offScreen = false;
  std::string path;
  TRect rect;
};

// The general rules every screen of the game keeps, on one shot and the
// windows shown with it: each broken rule is one line of the answer.
// `pointerGone` is a second shot with the mouse elsewhere (empty: the
// pointer is not checked) and `windowsThen` its windows: a window that
// moved between the two is on its way and not yet held to the screen's
// edges. `assets` is the folder the pictures come from.
std::vector<TScreenFault> CheckScreen(const TScreenShot& shot, const TScreenShot& pointerGone,
                                     const std::vector<TShownWindow>& windows,
                                     const std::vector<TShownWindow>& windowsThen,
                                     const std::filesystem::path& assets);

// What the rule files share.
// Two colours differ by more than the tolerance in a channel.
bool Differs(uint32_t a, uint32_t b, int32_t tolerance);
bool Contains(const TRect& r, int32_t x, int32_t y);
bool CoversScreen(const TRect& r);
std::string RectText(const TRect& r);
bool IsAncestor(const TWindow* ancestor, const TWindow* window);
// A shown window's still picture as the assets hold it (null when it is
// none or cannot be read); kept for the run.
const TDecodedImage* SourceImage(const std::filesystem::path& assets, const std::string& name);
// Whether a window drawn after the one at `index` covers the point.
bool CoveredLater(const std::vector<TShownWindow>& windows, size_t index, int32_t x, int32_t y);
// Whether the point lies where the shot's pointer may be drawn.
bool NearPointer(const TScreenShot& shot, int32_t x, int32_t y);

// The windows one per line (path, class, rectangle, what the checks know).
std::string DescribeWindows(const std::vector<TShownWindow>& windows);

// A point on the screen clear of every shown button, near the wanted one.
TPoint FreePoint(const std::vector<TShownWindow>& windows, TPoint wanted);

// The shot as a PNG file.
bool SaveShot(const TScreenShot& shot, const std::filesystem::path& file);
// The shot at a quarter of its size, for the contact sheet.
constexpr int32_t kThumbWidth = TScreenShot::kWidth / 4;
constexpr int32_t kThumbHeight = TScreenShot::kHeight / 4;
std::vector<uint32_t> Thumbnail(const TScreenShot& shot);
// The contact sheet of all shots, six a row in the order given, with the
// list of their names in a text file beside it (".txt").
bool SaveContactSheet(const std::vector<std::vector<uint32_t>>& thumbnails, const std::vector<std::string>& names,
                      const std::filesystem::path& file);

}  // namespace RE50
